#pragma once
// Matching element names and codes of definition and parameter documents the way qv::upTrim
// compares them (trimmed of blanks and controls, in upper case), straight on the parser's UTF-8
// text: walking a document no longer makes two texts for every child it passes. A text with any
// character outside ASCII is compared through qv::upTrim itself, whose case mapping may change
// its length.
#include "core/base/XMLNode.h"
#include "platform/QVText.h"

#include <QLatin1StringView>
#include <QStringView>

#include <cstring>

namespace qv {

namespace detail {

// qv::upTrim of the UTF-8 text against want, itself in upper case or, when upperWant, ASCII of
// any case that is compared in upper case.
template <typename View> bool upTrimEquals(const char* utf8, View want, bool upperWant) {
    const char* a = utf8;
    while (*a && static_cast<unsigned char>(*a) <= ' ')
        ++a;
    const char* b = a + std::strlen(a);
    while (b > a && static_cast<unsigned char>(b[-1]) <= ' ')
        --b;
    auto upper = [](char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c; };
    qsizetype i = 0;
    for (const char* p = a; p < b; ++p, ++i) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            const QString text = upTrim(XMLNode::fromUtf8(utf8));
            if (!upperWant)
                return text == want;
            if (text.size() != want.size())
                return false;
            for (qsizetype k = 0; k < text.size(); ++k)
                if (text[k].unicode() != upper(char16_t(want[k].unicode())))
                    return false;
            return true;
        }
        // Every character maps to at least one: a longer text cannot shrink to want.
        if (i >= want.size())
            return false;
        const char16_t w = char16_t(want[i].unicode());
        if (upper(char16_t(c)) != (upperWant ? upper(w) : w))
            return false;
    }
    return i == want.size();
}

} // namespace detail

// Whether qv::upTrim of the UTF-8 text (as XMLNode reads it) equals want.
template <typename View> bool upTrimEquals(const char* utf8, View want) {
    return detail::upTrimEquals(utf8, want, false);
}

// Whether qv::upTrim of the UTF-8 text equals qv::upTrim of the code, without making the latter
// when the code is ASCII (codes of definitions are mostly written in lower case).
inline bool upTrimEqualsCode(const char* utf8, QStringView code) {
    while (!code.isEmpty() && code.front().unicode() <= u' ')
        code = code.mid(1);
    while (!code.isEmpty() && code.back().unicode() <= u' ')
        code.chop(1);
    for (const QChar c : code)
        if (c.unicode() >= 0x80)
            return detail::upTrimEquals(utf8, QStringView(upTrim(code.toString())), false);
    return detail::upTrimEquals(utf8, code, true);
}

// Whether the node is an element whose name, trimmed and in upper case, is name.
inline bool isElementNamed(const XMLNode& node, QLatin1StringView name) {
    return node.IsElement() && upTrimEquals(node.node().name(), name);
}
inline bool isElementNamed(const XMLNode& node, QStringView name) {
    return node.IsElement() && upTrimEquals(node.node().name(), name);
}

// Whether the attribute (exactly that name, missing read as empty), trimmed and in upper case,
// is want.
template <typename View> bool attributeUpTrimIs(const XMLNode& node, const char* attribute, View want) {
    return upTrimEquals(node.node().attribute(attribute).value(), want);
}

// Whether the attribute (exactly that name, missing read as empty) is the code, both trimmed and
// in upper case.
inline bool attributeIsCode(const XMLNode& node, const char* attribute, QStringView code) {
    return upTrimEqualsCode(node.node().attribute(attribute).value(), code);
}

} // namespace qv
