#include "core/base/PCMessageXML.h"

#include "platform/QVText.h"

#include <cstring>

namespace {

// Characters that need a reference: which ones depends on where the text goes.
inline bool special(char16_t c, bool attribute) {
    if (c >= 0x3f) // beyond '>': nothing to escape (fast path for letters and non-ASCII)
        return false;
    switch (c) {
    case u'&':
    case u'<':
    case u'>': return true;
    case u'"': return attribute;
    case u'\n':
    case u'\t': return attribute;
    default: return c < 0x20;
    }
}

// Length of the reference that replaces c ("&#9;" to "&#31;" for control characters).
inline qsizetype escapedLength(char16_t c) {
    switch (c) {
    case u'&': return 5;
    case u'<':
    case u'>': return 4;
    case u'"': return 6;
    default: return c < 10 ? 4 : 5;
    }
}

void appendEscaped(QString& out, const QString& text, bool attribute) {
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype extra = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (special(s[i], attribute))
            extra += escapedLength(s[i]) - 1;
    if (extra == 0) {
        out.append(text);
        return;
    }
    // One allocation, then the characters written in place: nested message texts are large
    // and full of markup, so appending piece by piece would dominate writing a batch.
    const qsizetype start = out.size();
    out.resize(start + n + extra);
    char16_t* o = reinterpret_cast<char16_t*>(out.data()) + start;
    auto put = [&o](const char* lit) {
        while (*lit)
            *o++ = char16_t(*lit++);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (!special(c, attribute)) {
            *o++ = c;
            continue;
        }
        switch (c) {
        case u'&': put("&amp;"); break;
        case u'<': put("&lt;"); break;
        case u'>': put("&gt;"); break;
        case u'"': put("&quot;"); break;
        default:
            *o++ = u'&';
            *o++ = u'#';
            if (c >= 10)
                *o++ = char16_t(u'0' + c / 10);
            *o++ = char16_t(u'0' + c % 10);
            *o++ = u';';
        }
    }
}

} // namespace

void PCMessageXML::appendText(QString& out, const QString& text) { appendEscaped(out, text, false); }

void PCMessageXML::appendAttr(QString& out, const char* name, const QString& value) {
    out += QLatin1Char(' ');
    out += QLatin1String(name);
    out += QLatin1String("=\"");
    appendEscaped(out, value, true);
    out += QLatin1Char('"');
}

void PCMessageXML::appendElement(QString& out, const char* name, const QString& text) {
    out += QLatin1Char('<');
    out += QLatin1String(name);
    out += QLatin1Char('>');
    appendEscaped(out, text, false);
    out += QLatin1String("</");
    out += QLatin1String(name);
    out += QLatin1Char('>');
}

pugi::xml_node PCMessageXML::parse(pugi::xml_document& doc, QByteArray& buffer, const QString& text) {
    buffer = text.toUtf8();
    // Parsed in place: the document points into the buffer. A text made only of blanks is kept
    // when it is all an element holds (a return value of blanks).
    pugi::xml_parse_result r = doc.load_buffer_inplace(buffer.data(), size_t(buffer.size()),
                                                       pugi::parse_default | pugi::parse_ws_pcdata_single,
                                                       pugi::encoding_utf8);
    if (!r)
        throw XMLError(QStringLiteral("XML解析错误:%1 (位置 %2)").arg(QString::fromUtf8(r.description())).arg(r.offset));
    pugi::xml_node root = doc.document_element();
    if (!root)
        throw XMLError(QStringLiteral("XML解析错误:没有根元素"));
    return root;
}

bool PCMessageXML::readBool(const pugi::xml_node& node, const char* name) {
    return qv::trimStr(attr(node, name)).toUpper() == QLatin1String("TRUE");
}

QString PCMessageXML::attr(const pugi::xml_node& node, const char* name) {
    return QString::fromUtf8(node.attribute(name).value());
}

QString PCMessageXML::childText(const pugi::xml_node& node, const char* name) {
    const pugi::xml_node c = node.child(name);
    const pugi::xml_node first = c.first_child();
    // The usual case, one text and nothing else, converted once; anything else by the general rule.
    if (first && !first.next_sibling() &&
        (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata))
        return QString::fromUtf8(first.value());
    return XMLNode(c).Text();
}

bool PCMessageXML::isBlank(QStringView text) {
    for (QChar c : text)
        if (c.unicode() > ' ')
            return false;
    return true;
}

bool PCMessageXML::isNamed(const pugi::xml_node& node, const char* upperName) {
    if (node.type() != pugi::node_element)
        return false;
    const char* n = node.name();
    if (std::strlen(n) != std::strlen(upperName))
        return false;
    for (; *n; ++n, ++upperName)
        if ((*n >= 'a' && *n <= 'z' ? *n - 32 : *n) != *upperName)
            return false;
    return true;
}
