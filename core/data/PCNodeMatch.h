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

// Whether qv::upTrim of the UTF-8 text (as XMLNode reads it) equals want.
template <typename View> bool upTrimEquals(const char* utf8, View want) {
    const char* a = utf8;
    while (*a && static_cast<unsigned char>(*a) <= ' ')
        ++a;
    const char* b = a + std::strlen(a);
    while (b > a && static_cast<unsigned char>(b[-1]) <= ' ')
        --b;
    qsizetype i = 0;
    for (const char* p = a; p < b; ++p, ++i) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80)
            return upTrim(XMLNode::fromUtf8(utf8)) == want;
        // Every character maps to at least one: a longer text cannot shrink to want.
        if (i >= want.size())
            return false;
        const char16_t u = (c >= 'a' && c <= 'z') ? char16_t(c - ('a' - 'A')) : char16_t(c);
        if (u != char16_t(want[i].unicode()))
            return false;
    }
    return i == want.size();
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

} // namespace qv
