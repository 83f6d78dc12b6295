/*
 * Writes JSON as indented text straight into a string, three spaces a level, without building a
 * value tree. Values come in as finished text and are copied unchanged, so a nested object or
 * array must already be laid out for the depth at which it is placed. The quoting functions take
 * UTF-8, UTF-16 or Latin-1; they refuse a text with a NUL by returning false and leave the output
 * as it was. PCJsonStyledObject gathers named values and has them laid out as an outermost object,
 * ended by a line feed.
 */
#include "core/data/PCJsonStyled.h"

#include <QByteArray>
#include <QString>

#include <json/writer.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <type_traits>

namespace PCJsonStyled {

namespace {

// True when the bytes can stand between quotes unchanged. The cast matters where char is signed:
// bytes from 0x80 up would otherwise compare as negative numbers.
bool plain(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\')
            return false;
    }
    return true;
}

} // namespace

void newLine(std::string& out, std::size_t indent) {
    out += '\n';
    out.append(indent, ' ');
}

bool appendQuoted(std::string& out, std::string_view text) {
    // Tested before anything is appended. The escaping call below takes a C string and would
    // silently cut the text at the NUL.
    if (text.find('\0') != std::string_view::npos)
        return false;
    if (plain(text)) {
        out += '"';
        out.append(text);
        out += '"';
    } else {
        out += Json::valueToQuotedString(std::string(text).c_str());
    }
    return true;
}

bool appendQuoted(std::string& out, QStringView text) {
    const qsizetype size = text.size();
    const char16_t* chars = text.utf16();
    qsizetype plainEnd = 0;
    while (plainEnd < size) {
        const char16_t c = chars[plainEnd];
        if (c < 0x20 || c >= 0x80 || c == u'"' || c == u'\\')
            break;
        ++plainEnd;
    }
    const std::size_t at = out.size();
    if (plainEnd == size) {
        // Plain ASCII goes over as it stands.
        out.resize(at + std::size_t(size) + 2);
        // Taken after the resize, which may move the buffer.
        char* to = out.data() + at;
        *to++ = '"';
        for (qsizetype i = 0; i < size; ++i)
            *to++ = char(chars[i]);
        *to = '"';
        return true;
    }
    // The rest escaped from the UTF-16 units themselves, as jsoncpp escapes the UTF-8 form: every
    // character beyond ASCII as \u and its UTF-16 units in lower-case hex.
    static constexpr char kHex[] = "0123456789abcdef";
    const auto hex = [&](char16_t unit) {
        const char escaped[6] = {
            '\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
        out.append(escaped, sizeof escaped);
    };
    // Six characters a unit is the longest escape, plus two quotes, so the appends below do not
    // reallocate.
    out.reserve(at + std::size_t(size) * 6 + 2);
    out += '"';
    for (qsizetype i = 0; i < plainEnd; ++i)
        out += char(chars[i]);
    for (qsizetype i = plainEnd; i < size; ++i) {
        const char16_t c = chars[i];
        if (c >= 0x80) {
            if (c >= 0xD800 && c < 0xE000) {
                if (c < 0xDC00 && i + 1 < size && chars[i + 1] >= 0xDC00 && chars[i + 1] < 0xE000) {
                    hex(c);
                    hex(chars[++i]);
                    continue;
                }
                // A lone half of a pair: quoted as its UTF-8 form quotes.
                out.resize(at);
                // The other overload writes the whole text again with its own opening quote, hence
                // the cut back to the starting length just before.
                const QByteArray utf8 = text.toUtf8();
                return appendQuoted(out, std::string_view(utf8.constData(), std::size_t(utf8.size())));
            }
            hex(c);
            continue;
        }
        switch (c) {
        case u'\0':
            out.resize(at);
            return false;
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20)
                hex(c);
            else
                out += char(c);
        }
    }
    out += '"';
    return true;
}

bool appendQuotedAny(std::string& out, QAnyStringView text) {
    return text.visit([&out](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QStringView>) {
            return appendQuoted(out, view);
        } else if constexpr (std::is_same_v<View, QUtf8StringView>) {
            return appendQuoted(out, std::string_view(view.data(), std::size_t(view.size())));
        } else {
            // Latin-1: widened as it is quoted in UTF-16, short texts on the stack.
            char16_t wide[256];
            if (view.size() <= qsizetype(std::size(wide))) {
                // Through unsigned char, so that 0xE9 widens to U+00E9 and is not sign-extended to
                // 0xFFE9.
                std::transform(view.data(), view.data() + view.size(), wide,
                               [](char c) { return char16_t(static_cast<unsigned char>(c)); });
                return appendQuoted(out, QStringView(wide, view.size()));
            }
            // Held in a named variable because the view passed on points into it.
            const QString made = view.toString();
            return appendQuoted(out, QStringView(made));
        }
    });
}

// Writes the members sorted by name, each name once with its last value. The values must be laid
// out for indent + 3; the opening brace goes wherever the output stands, without an indent of its
// own.
void appendObject(std::string& out, std::size_t indent, const Members& members) {
    if (members.empty()) {
        out += "{}";
        return;
    }
    // Equal names keep their order, so the last of a run is the one kept. Objects here have a
    // dozen members at most: sorted in place by insertion.
    std::vector<std::size_t> order(members.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Only a strictly smaller name moves forward. Names b, a, b give the order 1, 0, 2; member 0
    // is then skipped below because the next entry has the same name.
    for (std::size_t i = 1; i < order.size(); ++i) {
        const std::size_t moving = order[i];
        std::size_t j = i;
        for (; j > 0 && members[moving].first < members[order[j - 1]].first; --j)
            order[j] = order[j - 1];
        order[j] = moving;
    }
    // Room for the whole object at once: its values are laid out already, and an answer's
    // outer objects hold every row of it.
    std::size_t total = out.size() + indent + 3;
    // The 10 counts comma, line feed, three more spaces, two quotes and the three characters of
    // the separator. Names that need escapes take more, and the string then simply grows.
    for (const auto& [name, value] : members)
        total += name.size() + value.size() + indent + 10;
    out.reserve(total);
    out += '{';
    bool first = true;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& [name, value] = members[order[i]];
        if (i + 1 < order.size() && members[order[i + 1]].first == name)
            continue;
        if (!first)
            out += ',';
        first = false;
        newLine(out, indent + 3);
        appendQuoted(out, name);
        out += " : ";
        out += value;
    }
    newLine(out, indent);
    out += '}';
}

void appendArray(std::string& out, std::size_t indent, const std::vector<std::string>& items) {
    const std::size_t size = items.size();
    if (size == 0) {
        out += "[]";
        return;
    }
    bool multiLine = size * 3 >= kRightMargin;
    // Brackets with their inner spaces take 4, each separator 2: three nulls make 4 + 4 + 12 = 20.
    // An empty array has returned already, so size - 1 cannot wrap around.
    std::size_t length = 4 + (size - 1) * 2;
    // An item other than null settles the layout at once, so the one-line form is left to short
    // arrays of nulls.
    for (std::size_t i = 0; i < size && !multiLine; ++i) {
        multiLine = items[i] != "null";
        length += items[i].size();
    }
    if (!multiLine && length < kRightMargin) {
        out += "[ ";
        for (std::size_t i = 0; i < size; ++i) {
            if (i > 0)
                out += ", ";
            out += items[i];
        }
        out += " ]";
        return;
    }
    // Exact, not a guess: each item counts a comma, and the one the first item lacks pays for the
    // closing bracket.
    std::size_t total = out.size() + 2 + indent;
    for (const std::string& item : items)
        total += item.size() + indent + 5;
    out.reserve(total);
    out += '[';
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0)
            out += ',';
        newLine(out, indent + 3);
        out += items[i];
    }
    newLine(out, indent);
    out += ']';
}

} // namespace PCJsonStyled

// Setting a name again replaces its value instead of adding a second entry. The value is kept as
// given, so it must be valid styled text already.
void PCJsonStyledObject::setMember(std::string name, std::string styledValue) {
    for (auto& member : members_)
        if (member.first == name) {
            member.second = std::move(styledValue);
            return;
        }
    members_.emplace_back(std::move(name), std::move(styledValue));
}

std::string PCJsonStyledObject::text() const {
    std::string out;
    std::size_t size = 8;
    for (const auto& member : members_)
        size += member.first.size() + member.second.size() + 10;
    // Leaves room for the final line feed too, so that adding it does not copy the finished text.
    out.reserve(size);
    PCJsonStyled::appendObject(out, 0, members_);
    out += '\n';
    return out;
}
