#pragma once
// Money amounts in English upper-case words, with a currency name and a name for the hundredth part.
#include <QString>

class FloatToEnglish {
public:
    // A name that is empty or only blanks takes its default ("U.S. DOLLARS", "CENTS").
    FloatToEnglish(const QString& currencyName = QString(), const QString& hundredthName = QString());

    // The words of an amount; "ZERO" for nothing at all. Integer parts of more than twelve digits
    // raise "数字超出范围,无法转化为英文".
    QString ToEnglish(double value) const;

    QString CurrencyName;
    QString HundredthName;
};
