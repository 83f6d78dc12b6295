// The REST answers' text is laid out as jsoncpp's styled writer lays it out, byte for byte: each
// value of the table is written both ways and compared.
#include "web/common/QVWebRestDispatch.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Gives the expected side of each comparison. StyledWriter ends its text with a line break, so the
// text under test needs one as well to compare equal.
std::string byJsoncpp(const Json::Value& value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // jsoncpp marks this class as deprecated; the push and pop around it keep that warning
    // switched on for the rest of the file.
    Json::StyledWriter writer;
    return writer.write(value);
#pragma GCC diagnostic pop
}

Json::Value parsed(const char* text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    // newCharReader() hands over a raw pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const std::string s(text);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns one.
    EXPECT_TRUE(reader->parse(s.data(), s.data() + s.size(), &value, &errors)) << errors;
    return value;
}

// Starts from arrayValue, so an empty list gives [] and not null.
Json::Value array(std::initializer_list<Json::Value> items) {
    Json::Value a(Json::arrayValue);
    for (const Json::Value& item : items)
        a.append(item);
    return a;
}

} // namespace

TEST(QVWebRestStyled, LaysOutEveryValueAsJsoncppsStyledWriter) {
    Json::Value order;
    order["result"] = "ok";
    Json::Value set;
    set["CODE"] = "DATA";
    set["ERI"] = "QVDEMO.ORDER.EDITHEAD";
    // Indexing a null value turns it into an object or array on the way, so "rows" becomes an
    // array with an object in it.
    set["rows"][0]["amount"] = "80";
    set["rows"][0]["memo"] = "备注 \"引号\" \\ 斜线";
    set["rows"][1] = Json::Value(Json::objectValue);
    order["DATASETS"].append(set);
    order["DATASETS"].append(Json::Value(Json::objectValue));

    // 25 items are enough to break the line by their number alone: the writer reckons three
    // columns an item, and 25 * 3 = 75 reaches its margin of 74.
    Json::Value longRow(Json::arrayValue);
    for (int i = 0; i < 25; ++i)
        longRow.append(i);
    Json::Value withComment = parsed(R"({"a" : 1})");
    withComment["a"].setComment(std::string("// note"), Json::commentAfterOnSameLine);
    Json::Value nulInValue;
    // The length is given because a plain literal would end at the NUL and leave just "x".
    nulInValue["a"] = Json::Value(std::string("x\0y", 3));
    Json::Value nulInName;
    // Two separate members whose names agree up to the NUL; neither may replace the other.
    nulInName[std::string("a\0b", 3)] = 1;
    nulInName["a"] = 2;
    // Values only jsoncpp's writer lays out, found deep inside what is otherwise written directly.
    Json::Value nulInShortArray;
    nulInShortArray["rows"] = array({1, Json::Value(std::string("x\0y", 3))});
    Json::Value commentInLongArray;
    commentInLongArray["b"] = longRow;
    // The assignment above copied longRow, so this comment does not reach the uncommented longRow
    // case. It sits on the last item, where a search that stops early would miss it.
    commentInLongArray["b"][24].setComment(std::string("// last"), Json::commentAfterOnSameLine);
    Json::Value commentOnEmptyMember = parsed(R"({"a" : {"b" : {}}})");
    commentOnEmptyMember["a"]["b"].setComment(std::string("// empty"), Json::commentBefore);
    Json::Value commentAtTop(Json::objectValue);
    commentAtTop.setComment(std::string("// top"), Json::commentBefore);

    // The two margin cases differ by one character: brackets and their spaces take 4 columns and
    // the quotes 2, so 67 letters make 73 and stay on one line, while 68 make 74 and break. The
    // texts to escape include bytes that are not valid UTF-8, such as a three-byte character cut
    // after its second byte.
    const struct {
        const char* what;
        Json::Value value;
    } cases[] = {
        {"an order's answer", order},
        {"empty object", Json::Value(Json::objectValue)},
        {"empty array", Json::Value(Json::arrayValue)},
        {"null, text, boolean at the top", Json::Value()},
        {"text at the top", Json::Value("x")},
        {"boolean", Json::Value(true)},
        {"numbers", array({Json::Value(-7), Json::Value(std::numeric_limits<Json::UInt64>::max()),
                           Json::Value(std::numeric_limits<Json::Int64>::min()), Json::Value(0.1), Json::Value(2.0),
                           Json::Value(-0.0), Json::Value(1e300), Json::Value(std::nan(""))})},
        {"short array on one line",
         array({1, "a", Json::Value(), Json::Value(Json::arrayValue), Json::Value(Json::objectValue)})},
        {"array just short of the margin", array({std::string(67, 'x')})},
        {"array at the margin", array({std::string(68, 'x')})},
        {"array of many items", longRow},
        {"array holding an object", parsed(R"([1, {"a" : [2, 3]}, [[]], [4]])")},
        {"nested objects and arrays", parsed(R"({"b" : {"c" : [], "d" : {}}, "a" : [[1, 2], {"e" : null}]})")},
        {"texts to escape",
         array({"\b\f\n\r\t\x01\x1f\x7f", "汉字", "\xf0\x9f\x98\x80", "\xff\xfe", "\xe6\xb1", "a/b", "é"})},
        {"names to escape", parsed(R"({"名称" : 1, "q\"uote" : 2, "tab\t" : 3, "" : 4})")},
        {"a comment", withComment},
        {"a NUL byte in a text", nulInValue},
        {"a NUL byte in a name", nulInName},
        {"a NUL byte in an item of a short array", nulInShortArray},
        {"a comment on an item of a long array", commentInLongArray},
        {"a comment on an empty member", commentOnEmptyMember},
        {"a comment on an empty object at the top", commentAtTop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares texts and not values, so the NaN item, which is unequal to itself, can still
        // match.
        EXPECT_EQ(QVWebRest::styled(c.value), byJsoncpp(c.value));
    }
}
