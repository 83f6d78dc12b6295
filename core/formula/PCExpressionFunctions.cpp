// The built-in functions of the formula language. Every argument has been evaluated before the call.
#include "core/base/PCStringList.h"
#include "core/formula/PCExpression.h"
#include "core/formula/PCExpressionNode.h"
#include "core/formula/PCFormulaValues.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "platform/QVText.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

// EXECSCRIPT's runner, installed by the script folder.
std::atomic<PCExpression::ScriptRunner> scriptRunner{nullptr};

// The ids link builtinTable to the switch in callBuiltin, so a new function needs an entry here,
// in the table and in the switch. They start at 0, which leaves -1 free to mean an unknown name.
enum Builtin {
    fIF,
    fABS,
    fISZERO,
    fISNULL,
    fISEMPTY,
    fROUND,
    fROUNDUP,
    fROUNDDOWN,
    fNULL,
    fSTR,
    fFORMATDT,
    fRIGHT,
    fLEFT,
    fTRIM,
    fUPPER,
    fLOWER,
    fDOUBLE,
    fINT,
    fSTRTODATE,
    fZERO,
    fPOWER,
    fRMB,
    fNOW,
    fDATEADD,
    fDATESUB,
    fQUOTEDSTR,
    fVALUEOF,
    fCHOOSE,
    fREPLACECHAR,
    fREPLACE,
    fPOS,
    fSUBSTR,
    fSUBWORD,
    fLENGTH,
    fMOD,
    fEXECSCRIPT,
    fCOMB,
    fVALUELIST,
    fENMONEY,
};

// Built on the first call and only read afterwards, so threads can share it. Keys are upper-case,
// and lookups must use upper-case names too.
const QHash<QString, int>& builtinTable() {
    static const QHash<QString, int> table = {
        {QStringLiteral("IF"), fIF},
        {QStringLiteral("ABS"), fABS},
        {QStringLiteral("ISZERO"), fISZERO},
        {QStringLiteral("ISNULL"), fISNULL},
        {QStringLiteral("ISEMPTY"), fISEMPTY},
        {QStringLiteral("ROUND"), fROUND},
        {QStringLiteral("ROUNDUP"), fROUNDUP},
        {QStringLiteral("ROUNDDOWN"), fROUNDDOWN},
        {QStringLiteral("NULL"), fNULL},
        {QStringLiteral("STR"), fSTR},
        {QStringLiteral("FORMATDT"), fFORMATDT},
        {QStringLiteral("RIGHT"), fRIGHT},
        {QStringLiteral("LEFT"), fLEFT},
        {QStringLiteral("TRIM"), fTRIM},
        {QStringLiteral("UPPER"), fUPPER},
        {QStringLiteral("LOWER"), fLOWER},
        {QStringLiteral("DOUBLE"), fDOUBLE},
        {QStringLiteral("INT"), fINT},
        {QStringLiteral("STRTODATE"), fSTRTODATE},
        {QStringLiteral("ZERO"), fZERO},
        {QStringLiteral("POWER"), fPOWER},
        {QStringLiteral("RMB"), fRMB},
        {QStringLiteral("NOW"), fNOW},
        {QStringLiteral("DATEADD"), fDATEADD},
        {QStringLiteral("DATESUB"), fDATESUB},
        {QStringLiteral("QUOTEDSTR"), fQUOTEDSTR},
        {QStringLiteral("VALUEOF"), fVALUEOF},
        {QStringLiteral("CHOOSE"), fCHOOSE},
        {QStringLiteral("REPLACECHAR"), fREPLACECHAR},
        {QStringLiteral("REPLACE"), fREPLACE},
        {QStringLiteral("POS"), fPOS},
        {QStringLiteral("SUBSTR"), fSUBSTR},
        {QStringLiteral("SUBWORD"), fSUBWORD},
        {QStringLiteral("LENGTH"), fLENGTH},
        {QStringLiteral("MOD"), fMOD},
        {QStringLiteral("EXECSCRIPT"), fEXECSCRIPT},
        {QStringLiteral("COMB"), fCOMB},
        {QStringLiteral("VALUELIST"), fVALUELIST},
        {QStringLiteral("ENMONEY"), fENMONEY},
    };
    return table;
}

// Places of ROUND, ROUNDUP and ROUNDDOWN: the second argument truncated, 0 without one.
int places(const PCVariantArray& a) {
    if (a.size() < 2)
        return 0;
    // Truncation drops a fraction in the count, so 2.9 means 2 places. A negative count works left
    // of the decimal point: -2 means hundreds.
    double d = std::trunc(pcformula::number(a.arg(1)));
    // The bound keeps 10 to the power of places a finite, non-zero double and keeps the cast to
    // int in range.
    return int(qBound(-300.0, d, 300.0));
}

// A whole double as the narrowest integer value that holds it.
PCVariant wholeValue(double t) {
    // Expects a value without a fraction, as the cast would cut one off. 3000000000 does not fit
    // here and becomes a qint64 below.
    if (t >= std::numeric_limits<qint32>::min() && t <= std::numeric_limits<qint32>::max())
        return PCVariant(int(t));
    // 9.2e18 lies just under 2^63, about 9.223e18, so the cast cannot overflow. Larger values stay
    // double.
    if (std::fabs(t) < 9.2e18)
        return PCVariant(qint64(t));
    return PCVariant(t);
}

QString twoDigits(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// Date-time format directives: y yy yyyy, m mm mmm mmmm (minutes after h), d dd ddd dddd, h hh,
// n nn, s ss, z zzz, am/pm, a/p, ampm; "/" is the date separator "-", ":" the time separator;
// text between quotes is copied.
QString formatDateTime(const QString& format, double serial) {
    QDateTime dt = qv::fromSerial(serial);
    const QDate d = dt.date();
    const QTime t = dt.time();
    const QLocale c = QLocale::c();
    QString out;
    const qsizetype n = format.size();
    // Set by an h run and cleared by a run of any other letter. It makes the mm of hh:mm mean
    // minutes, while an mm without hours before it means the month.
    bool lastWasHour = false;
    // Length of the run of one character from i, ignoring case, so Yyyy is a single run of 4.
    auto runOf = [&](qsizetype i) {
        qsizetype j = i;
        while (j < n && format.at(j).toUpper() == format.at(i).toUpper())
            ++j;
        return j - i;
    };
    // Has to be known before the walk, because an h usually stands ahead of the marker that makes
    // it a 12-hour value.
    bool twelveHour = format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                      format.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
                      format.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    for (qsizetype i = 0; i < n;) {
        const QChar ch = format.at(i);
        const char16_t u = ch.toUpper().unicode();
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            qsizetype j = format.indexOf(ch, i + 1);
            // An unclosed quote copies everything up to the end of the format.
            if (j < 0)
                j = n;
            out += format.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        // The markers are matched before runs are measured; any other a is copied by the default
        // case. Their continue leaves lastWasHour alone, so an m after h am/pm still means
        // minutes.
        if (u == 'A') {
            if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
                out += t.hour() < 12 ? QLatin1String("am") : QLatin1String("pm");
                i += 5;
                continue;
            }
            if (format.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
                out += t.hour() < 12 ? QLatin1String("a") : QLatin1String("p");
                i += 3;
                continue;
            }
            if (format.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
                out += t.hour() < 12 ? QLatin1String("AM") : QLatin1String("PM");
                i += 4;
                continue;
            }
        }
        qsizetype len = runOf(i);
        switch (u) {
        case 'Y':
            // One or two letters give the last two digits, three or more give four: 2024 is
            // written as 24 or 2024.
            out += len <= 2 ? twoDigits(d.year() % 100) : QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            break;
        case 'M':
            // Only m and mm change their meaning after hours; longer runs remain month names.
            if (lastWasHour && len <= 2)
                out += len == 1 ? QString::number(t.minute()) : twoDigits(t.minute());
            else if (len == 1)
                out += QString::number(d.month());
            else if (len == 2)
                out += twoDigits(d.month());
            else
                out += c.monthName(d.month(), len == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case 'D':
            if (len == 1)
                out += QString::number(d.day());
            else if (len == 2)
                out += twoDigits(d.day());
            else if (len == 3)
                out += c.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += c.dayName(d.dayOfWeek(), QLocale::LongFormat);
            break;
        case 'H': {
            int h = t.hour();
            // Hours 0 and 12 are both written as 12, and 15 becomes 3.
            if (twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += len == 1 ? QString::number(h) : twoDigits(h);
            break;
        }
        case 'N':
            out += len == 1 ? QString::number(t.minute()) : twoDigits(t.minute());
            break;
        case 'S':
            out += len == 1 ? QString::number(t.second()) : twoDigits(t.second());
            break;
        case 'Z':
            // Padding starts at three letters: 7 milliseconds are 7 with z and 007 with zzz.
            out += len >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0')) : QString::number(t.msec());
            break;
        case '/':
            out += QString(len, QLatin1Char('-'));
            break;
        default:
            out += format.mid(i, len);
            break;
        }
        if (ch.isLetter()) // separators between hour and minutes keep "m" meaning minutes
            lastWasHour = (u == 'H');
        i += len;
    }
    return out;
}

// Accepts a whole 32-bit number with blanks around it; empty text or 1.5 raises an error that
// quotes the text as given.
qint32 strToIntStrict(const QString& s) {
    bool ok = false;
    qint32 v = s.trimmed().toInt(&ok);
    if (!ok)
        throw VariantConversionError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

PCVariant strToDate(const PCVariantArray& a) {
    const QString s = pcformula::text(a.arg(0));
    // Blank text is no error and gives the integer 0, which is not a date-time value.
    if (qv::trimStr(s).isEmpty())
        return PCVariant(0);
    // Without a pattern the whole text goes to the general parser and may carry a time. With one,
    // only day, month and year are taken.
    if (a.size() < 2) {
        double serial = 0;
        if (!qv::parseDateTime(qv::trimStr(s), serial))
            throw VariantConversionError(QStringLiteral("'%1' is not a valid date and time").arg(s));
        return PCVariant::dateTime(serial);
    }
    const QString p = a.arg(1).toString();
    // The parts are converted day first, so with several bad parts the error is about the day.
    int day = strToIntStrict(PCTools::GetPatternPart(s, p, QStringLiteral("DD")));
    int month = strToIntStrict(PCTools::GetPatternPart(s, p, QStringLiteral("MM")));
    int year = strToIntStrict(PCTools::GetPatternPart(s, p, QStringLiteral("YYYY")));
    QDate d(year, month, day);
    // Catches parts that are numbers but make no calendar day, such as 31, 2 and 2024.
    if (!d.isValid())
        throw VariantConversionError(QStringLiteral("Invalid argument to date encode"));
    return PCVariant::dateTime(qv::toSerial(d));
}

// Day number of a value for DateSub: dates and date texts by their day, others as integers.
qint64 dayNumber(const PCVariant& v) {
    // floor drops the time of day: 45000.75 counts as day 45000.
    if (v.isDateTime() || v.isString())
        return qint64(std::floor(v.toDateTime()));
    return v.toInt64();
}

} // namespace

// The pointer is atomic, so it can be set while other threads evaluate formulas. Storing null
// makes EXECSCRIPT raise its error again.
void PCExpression::setScriptRunner(ScriptRunner runner) {
    scriptRunner.store(runner);
}

// The name must already be trimmed and upper-cased; a result of -1 means it is no built-in
// function.
int PCExpressionBuiltinId(const QString& upperName) {
    return builtinTable().value(upperName, -1);
}

// The id must come from PCExpressionBuiltinId. VALUEOF, CHOOSE and COMB evaluate further formula
// texts through the nested GetValueOfExp, which works with this evaluator's resolvers.
PCVariant PCExpression::callBuiltin(int id, PCVariantArray& a) {
    using namespace pcformula;
    switch (Builtin(id)) {
    case fIF:
        if (a.size() != 3)
            throw Exception(QStringLiteral("错误函数参数"));
        return truth(a.arg(0)) ? a.arg(1) : a.arg(2);
    case fABS: {
        const PCVariant& x = a.arg(0);
        // A value not below zero goes back as it came, keeping its type.
        return compare(PCExpressionPos::tkGreaterEqual, x, PCVariant(0)) ? x : negate(x);
    }
    case fISZERO:
        if (a.size() != 2)
            throw Exception(QStringLiteral("isZero 必须有两个参数"));
        // The first argument is returned as given and not as the number it was tested as:
        // ISZERO(3, 5) is 3 and ISZERO(0, 5) is 5.
        return number(a.arg(0)) == 0 ? a.arg(1) : a.arg(0);
    case fISNULL:
        // One argument makes this a test with a Boolean result; with two, the second replaces an
        // unassigned first.
        if (a.size() == 1)
            return PCVariant(a.arg(0).isUnassigned());
        return a.arg(0).isUnassigned() ? a.arg(1) : a.arg(0);
    case fISEMPTY:
        return PCVariant(a.arg(0).isUnassigned() || text(a.arg(0)).isEmpty());
    case fROUND:
        if (a.isEmpty())
            throw Exception(QStringLiteral("ROUND必须指定参数"));
        return PCVariant(roundA(number(a.arg(0)), places(a)));
    case fROUNDUP:
    case fROUNDDOWN: {
        if (a.isEmpty())
            throw Exception(id == fROUNDUP ? QStringLiteral("ROUNDUP必须指定参数")
                                           : QStringLiteral("ROUNDDOWN必须指定参数"));
        const double p = std::pow(10.0, places(a));
        // The scaled value is read at 15 significant digits (1.1 * 100 is 110, not 110.00000000000001),
        // and truncated in double, which holds whole numbers far beyond 32 bits.
        const double s = round15(number(a.arg(0)) * p);
        double t = std::trunc(s);
        // ROUNDUP(1.231, 2) scales to 123.1, truncates to 123, steps to 124 and returns 1.24;
        // ROUNDDOWN returns 1.23. The comparison keeps exact values in place: ROUNDUP(1.1, 2)
        // stays 1.1.
        if (id == fROUNDUP && s != t)
            t += s > 0 ? 1 : -1; // away from zero, on both sides
        return PCVariant(t / p);
    }
    case fNULL:
        return PCVariant();
    case fSTR:
        return PCVariant(text(a.arg(0)));
    case fFORMATDT: {
        double d = dateTime(a.arg(0));
        // Serial 0 counts as no date, so the 0 that STRTODATE gives for blank text is written as
        // empty text.
        if (d == 0)
            return PCVariant(QString());
        return PCVariant(formatDateTime(a.arg(1).toString(), d));
    }
    case fRIGHT: {
        QString s = text(a.arg(0));
        // QString::right and QString::left return the whole text for a negative count, so it is
        // raised to 0 to give an empty result.
        int n = qMax(0, a.arg(1).toInt());
        return PCVariant(s.right(n));
    }
    case fLEFT: {
        QString s = text(a.arg(0));
        int n = qMax(0, a.arg(1).toInt());
        return PCVariant(s.left(n));
    }
    case fTRIM:
        return PCVariant(qv::trimStr(text(a.arg(0))));
    case fUPPER:
        return PCVariant(text(a.arg(0)).toUpper());
    case fLOWER:
        return PCVariant(text(a.arg(0)).toLower());
    case fDOUBLE:
        return PCVariant(number(a.arg(0)));
    case fINT:
        // Cuts towards zero, so -2.7 becomes -2, and the result is an integer value wherever one
        // can hold it.
        return wholeValue(std::trunc(number(a.arg(0))));
    case fSTRTODATE:
        return strToDate(a);
    case fZERO:
        return PCVariant(number(a.arg(0)) == 0 ? 0 : 1);
    case fPOWER: {
        // Converted in a statement of its own, so with two bad arguments the error is about the
        // base.
        double base = number(a.arg(0));
        return PCVariant(std::pow(base, number(a.arg(1))));
    }
    case fRMB:
        return PCVariant(PCTools::NumToRMBStr(number(a.arg(0))));
    case fNOW:
        return PCVariant::dateTime(qv::nowSerial());
    case fDATEADD: {
        const PCVariant& d = a.arg(0);
        if (d.isUnassigned())
            return PCVariant(0);
        const PCVariant& n = a.arg(1);
        // No amount leaves the date unchanged, whereas a missing date above gives 0. The amount
        // counts days and may have a fraction: 0.5 adds twelve hours.
        if (n.isUnassigned())
            return d;
        return PCVariant::dateTime(d.toDateTime() + n.toDouble());
    }
    case fDATESUB: {
        const PCVariant& x = a.arg(0);
        const PCVariant& y = a.arg(1);
        if (x.isUnassigned() || y.isUnassigned())
            return PCVariant(0);
        // Counts from the first argument to the second, so a later second date is positive.
        // Between dates only days matter: 23:00 to 01:00 the next morning is 1.
        return wholeValue(double(dayNumber(y) - dayNumber(x)));
    }
    case fQUOTEDSTR: {
        QString s = text(a.arg(0));
        // Inner quotes are doubled before the outer ones are added: it's becomes 'it''s'.
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        return PCVariant(QLatin1Char('\'') + s + QLatin1Char('\''));
    }
    case fVALUEOF:
        // The argument's value is itself a formula text, so this is a second evaluation.
        return GetValueOfExp(a.arg(0).toString());
    // Items are formula texts, evaluated only when their turn comes, so unlike IF an unused result
    // is not run. CHOOSE(2, '1="a"', '2="b"', '"c"') tries key 1, matches key 2 and returns b.
    case fCHOOSE: {
        const PCVariant& x = a.arg(0);
        for (qsizetype i = 1; i < a.size(); ++i) {
            const QString item = a.arg(i).toString();
            // An item without = is the default and ends the search, so items after it are not
            // looked at.
            if (!item.contains(QLatin1Char('=')))
                return GetValueOfExp(item);
            QString key, result;
            PCTools::SeparateStr(item, QLatin1Char('='), key, result);
            if (compare(PCExpressionPos::tkEqual, x, GetValueOfExp(key)))
                return GetValueOfExp(result);
        }
        throw Exception(QStringLiteral("Choose 函数没有满足条件的值可以返回"));
    }
    case fREPLACECHAR: {
        QString s = a.arg(0).toString(), set = a.arg(1).toString(), r = a.arg(2).toString();
        return PCVariant(PCTools::ReplaceChar(s, set, r));
    }
    case fREPLACE: {
        QString s = a.arg(0).toString(), o = a.arg(1).toString(), r = a.arg(2).toString();
        return PCVariant(PCTools::ReplaceStr(s, o, r));
    }
    case fPOS: {
        const QString s = text(a.arg(0));
        const QString sub = text(a.arg(1));
        qsizetype i = s.indexOf(sub);
        // Counts from 1, with 0 for not found, and measures the text before the match with
        // qv::gbLength, the measure SUBSTR uses too. POS('abc', 'c') has ab before the match and
        // gives 3.
        return PCVariant(int(i < 0 ? 0 : qv::gbLength(s.left(i)) + 1));
    }
    case fSUBSTR: {
        const QString s = text(a.arg(0));
        qint32 from = integer(a.arg(1));
        qint32 count = integer(a.arg(2));
        // A start below 1 is moved to 1 without shortening the count, so SUBSTR('abcd', 0, 2)
        // gives ab. Starts past the end and counts below 1 give empty text.
        if (from < 1)
            from = 1;
        if (count < 1 || from > qv::gbLength(s))
            return PCVariant(QString());
        return PCVariant(qv::gbMid(s, from - 1, count));
    }
    case fSUBWORD: {
        QString t = text(a.arg(0));
        const QString d = text(a.arg(1));
        const qint32 n = integer(a.arg(2));
        // Arguments from the fourth on are further delimiters, rewritten to the main one so that a
        // single split is enough: SUBWORD('a;b,c', ',', 2, ';') splits a,b,c and gives b. Blank
        // ones, a lone space included, are skipped.
        for (qsizetype i = 3; i < a.size(); ++i) {
            const QString w = text(a.arg(i));
            if (!qv::trimStr(w).isEmpty())
                t = PCTools::ReplaceStr(t, w, d);
        }
        PCStringList list;
        list.Separator = d;
        list.SetSeparatorString(t);
        // Words are numbered from 1, while Strings is indexed from 0. A number past the last word
        // gives empty text.
        if (n >= 1 && n > list.Count())
            return PCVariant(QString());
        return PCVariant(list.Strings(n - 1));
    }
    case fLENGTH:
        return PCVariant(int(qv::gbLength(text(a.arg(0)))));
    case fMOD: {
        const qint32 x = integer(a.arg(0));
        const qint32 y = integer(a.arg(1));
        if (y == 0)
            throw Exception(QStringLiteral("被零除"));
        // The smallest 32-bit integer % -1 overflows in C++, and a remainder by -1 is 0 anyway.
        // Otherwise the sign follows the first argument: MOD(-7, 3) is -1.
        return PCVariant(y == -1 ? 0 : x % y);
    }
    case fEXECSCRIPT: {
        // Loaded once, so the pointer that is tested is also the one that is called.
        const ScriptRunner run = scriptRunner.load();
        if (!run)
            throw Exception(QStringLiteral("无法创建脚本对象"));
        return run(a.arg(0).toString());
    }
    case fCOMB: {
        const QString t = qv::trimStr(text(a.arg(0))).toUpper();
        if (t.isEmpty())
            return PCVariant(QString());
        // Collects each letter A to Z once, in order of first appearance, which is also the order
        // of the result.
        QString letters;
        for (QChar c : t)
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z') && !letters.contains(c))
                letters += c;
        QStringList items;
        // Evaluates the formula once per letter, with that letter as 1 and the others as 0. 2A+3B
        // becomes 2*1+3*0 for A and 2*0+3*1 for B, giving A2,B3. Each letter needs a factor before
        // it, since its replacement starts with *.
        for (QChar l : letters) {
            QString copy = t;
            for (QChar o : letters)
                copy = PCTools::ReplaceStr(copy, QString(o), o == l ? QStringLiteral("*1") : QStringLiteral("*0"));
            items << QString(l) + text(GetValueOfExp(copy));
        }
        return PCVariant(items.join(QLatin1Char(',')));
    }
    case fVALUELIST: {
        QStringList parts;
        for (const PCVariant& v : a) {
            QString s = qv::trimStr(text(v));
            // Blank values are left out along with their comma, so 'a', '' and 'b' give a,b.
            if (!s.isEmpty())
                parts << s;
        }
        return PCVariant(parts.join(QLatin1Char(',')));
    }
    case fENMONEY:
        // The two texts are used only when exactly three arguments are given; with two, the second
        // is ignored.
        if (a.size() == 3)
            return PCVariant(PCTools::enMoney(number(a.arg(0)), text(a.arg(1)), text(a.arg(2))));
        return PCVariant(PCTools::enMoney(number(a.arg(0)), QString(), QString()));
    }
    // Each case above returns or throws, so only an id without a case gets here.
    return PCVariant();
}
