#include "core/base/PCMessageXML.h"

#include "platform/QVText.h"

#include <cstring>

namespace {

// Extra characters that escaping adds for each code below 0x40 (index 0x40 stands for every
// code above): 0 for characters written as they are. Element text keeps tab and line feed as
// they are; attribute values escape them too, and the double quote.
struct EscapeTable {
    quint8 extra[0x41];
    constexpr EscapeTable(bool attribute) : extra() {
        for (int c = 0; c < 0x20; ++c)
            extra[c] = c < 10 ? 3 : 4; // "&#9;", "&#13;"
        if (!attribute) {
            extra[int('\t')] = 0;
            extra[int('\n')] = 0;
        }
        extra[int('&')] = 4;
        extra[int('<')] = 3;
        extra[int('>')] = 3;
        if (attribute)
            extra[int('"')] = 5;
    }
};
constexpr EscapeTable kTextTable(false);
constexpr EscapeTable kAttrTable(true);

inline int extraOf(const EscapeTable& t, char16_t c) {
    return t.extra[c < 0x40 ? c : 0x40];
}

void appendEscaped(QString& out, const QString& text, bool attribute) {
    const EscapeTable& table = attribute ? kAttrTable : kTextTable;
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype extra = 0;
    for (qsizetype i = 0; i < n; ++i) // branch-free count, so markup-heavy texts stay fast
        extra += extraOf(table, s[i]);
    if (extra == 0) {
        out.append(text);
        return;
    }
    // One allocation, then everything written in place: nested message texts are large and
    // full of markup.
    const qsizetype start = out.size();
    out.resize(start + n + extra);
    char16_t* o = reinterpret_cast<char16_t*>(out.data()) + start;
    auto put = [&o](const char* lit) {
        while (*lit)
            *o++ = char16_t(*lit++);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (!extraOf(table, c)) {
            *o++ = c; // runs between references are short in markup: no call per run
            continue;
        }
        switch (c) {
        case u'&':
            put("&amp;");
            break;
        case u'<':
            put("&lt;");
            break;
        case u'>':
            put("&gt;");
            break;
        case u'"':
            put("&quot;");
            break;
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

void PCMessageXML::appendText(QString& out, const QString& text) {
    appendEscaped(out, text, false);
}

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
    pugi::xml_parse_result r = doc.load_buffer_inplace(
        buffer.data(), size_t(buffer.size()), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!r)
        throw XMLError(
            QStringLiteral("XML解析错误:%1 (位置 %2)").arg(QString::fromUtf8(r.description())).arg(r.offset));
    pugi::xml_node root = doc.document_element();
    if (!root)
        throw XMLError(QStringLiteral("XML解析错误:没有根元素"));
    return root;
}

bool PCMessageXML::readBool(const pugi::xml_node& node, const char* name) {
    return qv::isTrueText(attr(node, name));
}

QString PCMessageXML::attr(const pugi::xml_node& node, const char* name) {
    return QString::fromUtf8(node.attribute(name).value());
}

QString PCMessageXML::childText(const pugi::xml_node& node, const char* name) {
    const pugi::xml_node c = node.child(name);
    const pugi::xml_node first = c.first_child();
    // The usual case, one text and nothing else, converted once; anything else by the general rule.
    if (first && !first.next_sibling() && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata))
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
