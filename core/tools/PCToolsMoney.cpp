// Amounts in words and the small numeric helpers that go with them.
#include "core/tools/FloatToEnglish.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <cmath>

namespace {

const char* const kDigits[] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};

QString digitWord(int d) {
    return QString::fromUtf8(kDigits[d]);
}

// Unit of decimal position i (0 = units): positions repeat every eight, 万 at 4 and 亿 at 8 and 16.
QString unitWord(int i) {
    static const char* const kUnits[] = {"", "拾", "佰", "仟", "万", "拾", "佰", "仟"};
    // Has to come before the table: position 8 would otherwise take slot 0, the empty unit of
    // position 0. Position 12 takes slot 4, 万.
    if (i > 0 && i % 8 == 0)
        return QStringLiteral("亿");
    return QString::fromUtf8(kUnits[i % 8]);
}

} // namespace

// Splits the amount into a whole part and two decimal digits, then spells each: 1234.56 gives
// 壹仟贰佰叁拾肆圆伍角陆分.
QString PCTools::NumToRMBStr(double amount) {
    QString sign;
    double x = amount;
    if (!(x >= 0)) {
        sign = QStringLiteral("负");
        x = -x;
    }
    // Half a hundredth is added so that the truncations below round: 0.996 becomes 1.001 and reads
    // 壹圆整.
    const double sum = x + 0.005;
    const double w = std::trunc(sum);
    const double f = sum - w;
    const int j = int(f * 10);
    const int k = int(f * 100) - j * 10;

    QString fraction;
    if (j == 0 && k == 0) {
        fraction = QStringLiteral("整");
    } else {
        fraction = digitWord(j);
        if (j != 0)
            fraction += QStringLiteral("角");
        // The zero for missing tenths is kept only after a whole part: 5.07 ends in 零柒分, while
        // 0.07 gives 零圆柒分.
        if (w == 0 && j == 0)
            fraction.clear();
        if (k != 0)
            fraction += digitWord(k) + QStringLiteral("分");
    }

    const QString digits = qv::floatToStr(w);
    QString words;
    bool groupHasDigit = false;
    bool zeroPending = false;
    for (qsizetype n = 0; n < digits.size(); ++n) {
        const int i = int(digits.size() - 1 - n);
        const QChar c = digits.at(n);
        if (c == QLatin1Char(' '))
            continue;
        if (c.unicode() < '0' || c.unicode() > '9') {
            words = QStringLiteral("输入含非数字字符!");
            break;
        }
        const int d = c.unicode() - '0';
        if (d != 0) {
            if (zeroPending)
                words += digitWord(0);
            words += digitWord(d) + unitWord(i);
            groupHasDigit = true;
        } else {
            if (i % 8 == 0)
                words += unitWord(i);
            // On a zero, 万 is written only when its group already had a digit: 100000 gives 壹拾万,
            // while 100000000 gives 壹亿 without 万.
            if (i % 8 == 4 && groupHasDigit)
                words += unitWord(i);
        }
        if (i % 8 == 0)
            groupHasDigit = false;
        // A run of zeros inside four positions is spoken once, before the next digit: 1001 gives
        // 壹仟零壹. A zero at the end of the four drops it, so 105000 gives 壹拾万伍仟.
        zeroPending = d == 0 && i % 4 != 0;
    }
    if (words.isEmpty())
        words = digitWord(0);
    return sign + words + QStringLiteral("圆") + fraction;
}

QString PCTools::enMoney(double amount, const QString& currencyName, const QString& hundredthName) {
    FloatToEnglish converter(currencyName, hundredthName);
    return converter.ToEnglish(roundA(amount, 2));
}

double PCTools::roundA(double x, int places) {
    const double p = std::pow(10.0, places);
    // Product and half in extended precision, the sum rounded to a double, then truncated.
    const long double scaled = static_cast<long double>(x) * p;
    // Halves go away from zero: with one place, 1.25 becomes 13 and then 1.3, and -1.25 becomes
    // -1.3.
    const double b = static_cast<double>(x > 0 ? scaled + 0.5L : scaled - 0.5L);
    // The limit lies just below the largest qint64, about 9.22e18, so the cast cannot overflow.
    // Infinities and NaN also come back unchanged.
    if (!std::isfinite(b) || std::fabs(b) >= 9.2e18)
        return x; // already whole at that scale
    const qint64 t = static_cast<qint64>(b);
    return double(t) * 1.0 / p;
}

QString PCTools::hexToStr(const void* data, int length) {
    // Unsigned bytes keep 0xFF as "FF"; a plain char could widen it to a negative number.
    const auto* bytes = static_cast<const unsigned char*>(data);
    QString out;
    out.reserve(qMax(0, length) * 2);
    for (int i = 0; i < length; ++i)
        out += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).right(2);
    return out.toUpper();
}
