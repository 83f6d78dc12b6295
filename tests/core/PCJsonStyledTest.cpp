// Objects and arrays laid out straight into text are what jsoncpp's styled writer makes of the
// same tree, byte for byte.
#include "core/data/PCJsonStyled.h"

#include <QString>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The expected text for the comparisons. jsoncpp marks this writer as deprecated, so the warning
// is turned off around this one call.
std::string byJsoncpp(const Json::Value& value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return Json::StyledWriter().write(value);
#pragma GCC diagnostic pop
}

// The value laid out by the straight writer, its closing line at the indentation.
std::string laidOut(const Json::Value& value, std::size_t indent) {
    std::string out;
    if (value.isNull()) {
        out = "null";
    } else if (value.isString()) {
        EXPECT_TRUE(PCJsonStyled::appendQuoted(out, value.asString()));
    } else if (value.isObject()) {
        PCJsonStyled::Members members;
        // jsoncpp yields the members already sorted by name, so this path does not test sorting;
        // the test of repeated names does.
        for (auto it = value.begin(); it != value.end(); ++it)
            members.emplace_back(it.name(), laidOut(*it, indent + 3));
        PCJsonStyled::appendObject(out, indent, members);
    } else {
        std::vector<std::string> items;
        for (const Json::Value& item : value)
            items.push_back(laidOut(item, indent + 3));
        PCJsonStyled::appendArray(out, indent, items);
    }
    return out;
}

Json::Value parsed(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

// Each item is four characters wide, so the count alone sets the length of the array's line.
Json::Value nulls(int count) {
    Json::Value a(Json::arrayValue);
    for (int i = 0; i < count; ++i)
        a.append(Json::Value());
    return a;
}

} // namespace

TEST(PCJsonStyled, LaysOutAsJsoncppsStyledWriter) {
    Json::Value escapes(Json::objectValue);
    escapes["quote"] = "a \"b\" \\ c / d";
    // The explicit length covers the eight characters and leaves out the literal's closing NUL.
    escapes["controls"] = std::string("\t\n\r\b\f\x01\x1f\x7f", 8);
    escapes["chinese"] = "名称 备注";
    escapes["beyond the plane"] = "\xF0\x9F\x98\x80";
    escapes["latin"] = "\xC3\xA9\xC2\xA0";
    escapes["empty"] = "";
    escapes["名"] = "名 as a name";
    escapes["nothing"] = Json::Value();

    Json::Value page(Json::objectValue);
    page["CODE"] = "head";
    page["COUNT"] = "0";
    // Differs from COUNT only in case and must stay a separate member, with capitals sorted first.
    page["count"] = "0";
    page["rows"] = Json::Value();
    // A copy, so page keeps its null rows. The first append then turns the null in the copy into
    // an array.
    Json::Value withRows = page;
    withRows["rows"].append(escapes);
    withRows["rows"].append(Json::Value());
    withRows["rows"].append(parsed(R"({"b" : "1", "B" : "2", "a" : "3", "ab" : "4", "aa" : "5"})"));

    struct Case {
        const char* name;
        Json::Value value;
    };
    const Case cases[] = {
        {"no member", Json::Value(Json::objectValue)},
        {"texts to escape and null", escapes},
        {"a page without rows", page},
        {"a page with rows", withRows},
        {"one null", parsed(R"({"rows" : [null]})")},
        {"eleven nulls on one line",
         [] {
             // On one line this is 4 for the brackets and their blanks, 10 * 2 for the separators
             // and 11 * 4 for the items: 68 characters, still under the writer's margin of 74.
             Json::Value v;
             v["rows"] = nulls(11);
             return v;
         }()},
        {"twelve nulls on lines",
         [] {
             // One more item makes 4 + 11 * 2 + 12 * 4 = 74, which reaches the margin, so each
             // item goes on a line of its own.
             Json::Value v;
             v["rows"] = nulls(12);
             return v;
         }()},
        {"twenty-five nulls",
         [] {
             Json::Value v;
             v["rows"] = nulls(25);
             return v;
         }()},
        {"no item", parsed(R"({"DATASETS" : [], "result" : "ok"})")},
        {"nested",
         [&] {
             Json::Value v;
             v["DATASETS"].append(withRows);
             v["DATASETS"].append(page);
             v["result"] = "ok";
             return v;
         }()},
        {"arrays in arrays", parsed(R"({"a" : [[null, null], [{"x" : "1"}], null]})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PCJsonStyledObject object;
        for (auto it = c.value.begin(); it != c.value.end(); ++it)
            object.setMember(it.name(), laidOut(*it, 3));
        EXPECT_EQ(object.text(), byJsoncpp(c.value));
    }
}

TEST(PCJsonStyled, LaterMembersOfANameReplaceEarlierOnes) {
    std::string out;
    // Members are given out of order and twice each. The output is sorted by name and holds the
    // last value of each: a is 4, b is 3. appendObject adds no line break at the end, unlike
    // text() below.
    PCJsonStyled::appendObject(out, 0, {{"b", "\"1\""}, {"a", "\"2\""}, {"b", "\"3\""}, {"a", "\"4\""}});
    EXPECT_EQ(out, "{\n   \"a\" : \"4\",\n   \"b\" : \"3\"\n}");

    PCJsonStyledObject object;
    object.setMember("result", "\"error\"");
    object.setMember("DATASETS", "[]");
    object.setMember("result", "\"ok\"");
    EXPECT_EQ(object.text(), "{\n   \"DATASETS\" : [],\n   \"result\" : \"ok\"\n}\n");
}

TEST(PCJsonStyled, QuotesUtf16TextsAsJsoncppQuotesTheirUtf8) {
    struct Case {
        const char* name;
        QString text;
    };
    // The two halves of one character beyond the 16-bit range. Alone or swapped they are not valid
    // UTF-16, and quoting must then give the same result as quoting what toUtf8 makes of them.
    const QChar high(char16_t(0xD83D));
    const QChar low(char16_t(0xDE00));
    const Case cases[] = {
        {"empty", QString()},
        {"plain", QStringLiteral("ORD-0001 / x")},
        {"quote and backslash", QStringLiteral("a \"b\" \\ c")},
        {"controls", QString::fromUtf8("\t\n\r\b\f\x01\x1f\x7f")},
        {"chinese", QStringLiteral("名称 备注")},
        {"plain, then chinese, then plain", QStringLiteral("ab名c\"")},
        {"latin", QString::fromUtf8("\xC3\xA9\xC2\xA0\xC2\x80\xDF\xBF")},
        {"last of the plane", QString(QChar(char16_t(0xFFFF))) + QChar(char16_t(0xE000))},
        {"beyond the plane", QString::fromUtf8("x\xF0\x9F\x98\x80\xF4\x8F\xBF\xBFy")},
        {"a lone high half at the end", QStringLiteral("a") + high},
        {"a lone high half before a letter", QString(high) + QStringLiteral("b")},
        {"a lone low half", QString(low) + QStringLiteral("名")},
        {"halves in the wrong order", QString(low) + high},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray utf8 = c.text.toUtf8();
        // Starts with content, to show that quoting appends and does not overwrite.
        std::string out = "x";
        EXPECT_TRUE(PCJsonStyled::appendQuoted(out, QStringView(c.text)));
        // valueToQuotedString reads up to the first NUL, so texts that contain one cannot be
        // compared this way and have their own test.
        EXPECT_EQ(out, "x" + Json::valueToQuotedString(utf8.constData()));
    }
}

TEST(PCJsonStyled, ATextWithANulIsLeftToTheTree) {
    std::string out = "x";
    // The length is given because a plain literal would end at the NUL.
    EXPECT_FALSE(PCJsonStyled::appendQuoted(out, std::string_view("a\0b", 3)));
    EXPECT_EQ(out, "x");
    for (const QString& text : {QString(QChar(u'\0')), QStringLiteral("名") + QChar(u'\0'),
                                QStringLiteral("a\tb") + QChar(u'\0') + QStringLiteral("c")}) {
        // In the last text the NUL comes after a tab that needs an escape, so whatever was written
        // before the NUL was met has to be taken back.
        EXPECT_FALSE(PCJsonStyled::appendQuoted(out, QStringView(text)));
        EXPECT_EQ(out, "x");
    }
}

// A text where a table keeps it (Latin-1, short or long, beyond ASCII too; UTF-8; UTF-16) is
// quoted as the same text in UTF-16 is; one holding a NUL is refused with nothing appended.
TEST(PCJsonStyled, QuotesTextsInPlaceAsTheSameTextsInUtf16) {
    const QByteArray latin1[] = {
        QByteArray(),
        QByteArray("plain"),
        QByteArray("a \"b\" \\ \t\x01\x7f"),
        QByteArray("caf\xE9 \xA0\xFF"),
        QByteArray(300, 'x') + QByteArray("\xE9\""),
        QByteArray(256, '\xE9'),
    };
    for (const QByteArray& bytes : latin1) {
        const QString text = QString::fromLatin1(bytes);
        SCOPED_TRACE(text.left(20).toStdString());
        std::string want = "x";
        // The expected text comes from the UTF-16 route, which the test against jsoncpp's own
        // quoting covers.
        ASSERT_TRUE(PCJsonStyled::appendQuoted(want, QStringView(text)));
        const QByteArray utf8 = text.toUtf8();
        // The three views own nothing: bytes, utf8 and text must outlive the loop. For a text such
        // as 256 times é they differ in size, 256 bytes in Latin-1 against 512 in UTF-8, yet the
        // quoted result is the same.
        for (const QAnyStringView view : {QAnyStringView(QLatin1StringView(bytes)),
                                          QAnyStringView(QUtf8StringView(utf8)), QAnyStringView(QStringView(text))}) {
            std::string out = "x";
            EXPECT_TRUE(PCJsonStyled::appendQuotedAny(out, view));
            EXPECT_EQ(out, want);
        }
    }
    std::string out = "x";
    EXPECT_FALSE(PCJsonStyled::appendQuotedAny(out, QLatin1StringView("a\0b", 3)));
    EXPECT_EQ(out, "x");
}
