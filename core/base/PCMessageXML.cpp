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

void appendEscaped(QString& out, const QString& text, bool attribute) {
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype run = 0; // start of the pending run of plain characters
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (!special(c, attribute))
            continue;
        out.append(QStringView(s + run, i - run));
        switch (c) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default:
            out += QLatin1String("&#");
            out += QString::number(int(c));
            out += QLatin1Char(';');
        }
        run = i + 1;
    }
    out.append(QStringView(s + run, n - run));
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

pugi::xml_node PCMessageXML::parse(pugi::xml_document& doc, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The parser gets its own copy of the buffer and keeps it with the document. A text made
    // only of blanks is kept when it is all an element holds (a return value of blanks).
    pugi::xml_parse_result r =
        doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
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
    return XMLNode(node.child(name)).Text();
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
