#pragma once
// Answers laid out as jsoncpp's styled writer lays them out, written straight into their text
// without a tree of values: objects whose members are texts, null, such objects or arrays of
// them. A tree of jsoncpp values costs a map node, a name copy and a value per member; the REST
// answers of one record are made of a hundred such members or more.
#include <QAnyStringView>
#include <QStringView>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace PCJsonStyled {

// jsoncpp's widest line of one short array.
inline constexpr std::size_t kRightMargin = 74;

// The members of an object: each name with its value as laid out at the members' indentation.
using Members = std::vector<std::pair<std::string, std::string>>;

// Appends the text quoted as jsoncpp's writers quote it. False, with nothing appended, for a text
// holding a NUL byte, which jsoncpp's styled writer quotes its own way.
bool appendQuoted(std::string& out, std::string_view text);
// The same for a text in UTF-16, as its UTF-8 form would be quoted.
bool appendQuoted(std::string& out, QStringView text);
// The same for a text in Latin-1, UTF-8 or UTF-16 (a table's text in place).
bool appendQuotedAny(std::string& out, QAnyStringView text);

// Appends the object of these members, its closing brace at the indentation: the members in
// jsoncpp's order (byte order of the names), a later member of a name replacing an earlier one;
// "{}" when there are none.
void appendObject(std::string& out, std::size_t indent, const Members& members);

// Appends a line end and the indentation.
void newLine(std::string& out, std::size_t indent);

// Appends the array of these items, each laid out at the items' indentation (indent + 3) and
// each "null" or a non-empty object or array: on one line when short and all null, as jsoncpp
// lays out short arrays of plain values; "[]" when there are none.
void appendArray(std::string& out, std::size_t indent, const std::vector<std::string>& items);

} // namespace PCJsonStyled

// The object of a whole answer, its members given one by one, already laid out at the first level
// of indentation.
class PCJsonStyledObject {
public:
    // Sets the member; a later value for a name replaces the earlier one.
    void setMember(std::string name, std::string styledValue);
    bool empty() const { return members_.empty(); }
    void clear() { members_.clear(); }
    // The text Json::StyledWriter writes for the object, its last line end included.
    std::string text() const;

private:
    PCJsonStyled::Members members_;
};
