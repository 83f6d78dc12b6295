/*
 * Writes an amount as words by splitting it into integer and fraction digits, wording the integer
 * in groups of three and joining the parts with the two names. With the default names, 1234.5
 * gives "U.S. DOLLARS ONE THOUSAND TWO HUNDRED AND THIRTY-FOUR AND CENTS FIFTY ONLY".
 */
#include "core/tools/FloatToEnglish.h"

#include "platform/Exception.h"
#include "platform/QVText.h"

#include <cmath>

namespace {

// Indexed by the number itself; the empty text for 0 lets callers see that a group has no words.
const char* const kOnes[] = {"",         "ONE",     "TWO",     "THREE",     "FOUR",     "FIVE",    "SIX",
                             "SEVEN",    "EIGHT",   "NINE",    "TEN",       "ELEVEN",   "TWELVE",  "THIRTEEN",
                             "FOURTEEN", "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
// Indexed by the tens digit; 0 and 1 stay empty because kOnes covers everything below 20.
const char* const kTens[] = {"", "", "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};

// Words of a group of up to three digits; empty for 0.
QString groupWords(int n) {
    // n must lie between 0 and 999, since it indexes the tables unchecked.
    if (n < 20)
        return QString::fromLatin1(kOnes[n]);
    if (n < 100) {
        QString s = QString::fromLatin1(kTens[n / 10]);
        if (n % 10)
            s += QLatin1Char('-') + QString::fromLatin1(kOnes[n % 10]);
        return s;
    }
    QString s = QString::fromLatin1(kOnes[n / 100]) + QStringLiteral(" HUNDRED");
    // 305 gives "THREE HUNDRED AND FIVE", 300 just "THREE HUNDRED".
    if (n % 100 > 0)
        s += QStringLiteral(" AND") + QLatin1Char(' ') + groupWords(n % 100);
    return s;
}

QString orDefault(const QString& name, const char* fallback) {
    return name.trimmed().isEmpty() ? QString::fromLatin1(fallback) : name;
}

} // namespace

FloatToEnglish::FloatToEnglish(const QString& currencyName, const QString& hundredthName)
    : CurrencyName(orDefault(currencyName, "U.S. DOLLARS")), HundredthName(orDefault(hundredthName, "CENTS")) {}

QString FloatToEnglish::ToEnglish(double value) const {
    // NaN would pass the range test below, as its comparisons are false, and then reach the
    // integer cast.
    if (!std::isfinite(value))
        throw Exception(QStringLiteral("数字超出范围,无法转化为英文"));
    if (value < 0)
        return QStringLiteral("MINUS ") + ToEnglish(-value);
    const QString s = qv::floatToStr(value);
    const double whole = std::trunc(value);
    // Twelve digits are the four groups that kScales can name.
    if (whole >= 1e12)
        throw Exception(QStringLiteral("数字超出范围,无法转化为英文"));
    // The integer part in 64 bits: a 32-bit split goes wrong from 2^31 on.
    const qint64 ip = qint64(whole);
    const bool hasFraction = value != whole;
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    QString intDigits, fracDigits;
    if (ip > 0 && hasFraction) {
        // A text without a point is all integer digits and leaves no hundredths.
        intDigits = point < 0 ? s : s.left(point);
        fracDigits = point < 0 ? QString() : s.mid(point + 1);
    } else if (ip > 0) {
        intDigits = QString::number(ip);
    } else if (hasFraction && point >= 0) {
        fracDigits = s.mid(point + 1);
    }

    QString intWords;
    if (!intDigits.isEmpty()) {
        static const char* const kScales[] = {"", " THOUSAND ", " MILLION ", " BILLION "};
        // Groups of three digits from the right; a group of three zeros has neither words nor scale.
        for (int g = 0; g < 4 && !intDigits.isEmpty(); ++g) {
            const QString part = intDigits.right(3);
            intDigits.chop(part.size());
            const int n = part.toInt();
            if (n == 0)
                continue;
            // Lower groups come first, so each new one goes in front: 1000005 yields "FIVE", skips
            // 000, then gives "ONE MILLION FIVE".
            intWords = groupWords(n) + QString::fromLatin1(kScales[g]) + intWords;
        }
    }
    QString fracWords;
    if (!fracDigits.isEmpty()) {
        // A single digit means tenths: .5 becomes "50", FIFTY and not FIVE.
        if (fracDigits.size() == 1)
            fracDigits += QLatin1Char('0');
        // Further digits are cut, not rounded: .129 gives TWELVE.
        fracWords = groupWords(fracDigits.left(2).toInt());
    }
    if (!intWords.isEmpty() && !fracWords.isEmpty())
        return CurrencyName + QLatin1Char(' ') + intWords + QStringLiteral(" AND ") + HundredthName + QLatin1Char(' ') +
               fracWords + QStringLiteral(" ONLY");
    if (!intWords.isEmpty())
        return CurrencyName + QLatin1Char(' ') + intWords + QStringLiteral(" ONLY");
    if (!fracWords.isEmpty())
        return HundredthName + QLatin1Char(' ') + fracWords + QStringLiteral(" ONLY");
    // Reached for zero and for amounts below one hundredth, such as 0.004.
    return QStringLiteral("ZERO");
}
