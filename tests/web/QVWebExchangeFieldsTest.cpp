// A form body or query text taken apart into its fields: "&" between fields, "=" between name
// and value, "+" a blank, "%XX" a byte, the bytes read as GB18030.
#include "web/common/QVWebExchange.h"

#include <gtest/gtest.h>

// Runs each text in the table through QVWebExchange::parseFields and compares the resulting list
// by position, so the order of the fields counts as well as their content.
TEST(QVWebExchangeFields, TakesAFormTextApart) {
    using Fields = QList<std::pair<QString, QString>>;
    const struct {
        const char* what;
        QByteArray text;
        // A null QString() stands for a field without "=", "" for one with nothing after it:
        // "&&a&b=&=c&" gives a null, b empty and c under an empty name, the empty parts dropped.
        Fields fields;
    } cases[] = {
        {"nothing", "", {}},
        {"plain fields", "a=1&b=two", {{"a", "1"}, {"b", "two"}}},
        {"blanks and escaped bytes",
         "asParams=%7B%22PARAM%22%3A%221%22%7D&q=a+b%2Bc",
         {{"asParams", R"({"PARAM":"1"})"}, {"q", "a b+c"}}},
        {"an escaped name", "a%20b=1", {{"a b", "1"}}},
        {"GB18030 bytes escaped and raw",
         QByteArray("n=%D6%D0&m=") + QByteArray("\xce\xc4"),
         {{"n", QStringLiteral("中")}, {"m", QStringLiteral("文")}}},
        {"empty parts and a field without value", "&&a&b=&=c&", {{"a", QString()}, {"b", ""}, {"", "c"}}},
        {"the first equals sign parts name and value", "a=b=c", {{"a", "b=c"}}},
        {"a percent sign without two bytes after it", "a=50%&b=%4", {{"a", "50%"}, {"b", "%4"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Fields fields = QVWebExchange::parseFields(c.text);
        // Ends the whole test on a mismatch, since the loop below indexes both lists by one size.
        ASSERT_EQ(fields.size(), c.fields.size());
        for (qsizetype i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i].first, c.fields[i].first) << i;
            EXPECT_EQ(fields[i].second, c.fields[i].second) << i;
            // QString's == takes null and empty as equal, so only this check tells "a" from "a=".
            EXPECT_EQ(fields[i].second.isNull(), c.fields[i].second.isNull()) << i;
        }
    }
}
