#include "appserver/invoker/QVSoapEnvelope.h"

#include "platform/Exception.h"

#include <pugixml.hpp>

#include <cstring>
#include <string>

namespace {

const char* const kEnvelopeNS = "http://schemas.xmlsoap.org/soap/envelope/";

// The name without its prefix, in the parsed bytes.
const char* localOf(const pugi::xml_node& n) {
    const char* name = n.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

QString localName(const pugi::xml_node& n) {
    return QString::fromUtf8(localOf(n));
}

bool isNamed(const pugi::xml_node& n, const char* local) {
    return std::strcmp(localOf(n), local) == 0;
}

// The namespace an element's prefix stands for, looked up through its ancestors.
QString namespaceOf(const pugi::xml_node& n) {
    const char* name = n.name();
    const char* colon = std::strchr(name, ':');
    std::string attr = "xmlns";
    if (colon)
        attr.append(":").append(name, std::size_t(colon - name));
    for (pugi::xml_node p = n; p; p = p.parent())
        if (const pugi::xml_attribute a = p.attribute(attr.c_str()))
            return QString::fromUtf8(a.value());
    return QString();
}

pugi::xml_node firstElement(const pugi::xml_node& n) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            return c;
    return pugi::xml_node();
}

pugi::xml_node childNamed(const pugi::xml_node& n, const char* local) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && isNamed(c, local))
            return c;
    return pugi::xml_node();
}

QString textOf(const pugi::xml_node& n) {
    QString out;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += QString::fromUtf8(c.value());
    return out;
}

// The bytes written as they are in a text and in an attribute value.
struct PlainBytes {
    bool bytes[256];
    constexpr explicit PlainBytes(bool attribute) : bytes() {
        for (int c = 0; c < 256; ++c)
            bytes[c] = c >= 32 ? c != '&' && c != '<' && (attribute ? c != '"' : c != '>')
                               : !attribute && (c == '\t' || c == '\n');
    }
};
constexpr PlainBytes kPlainInText(false);
constexpr PlainBytes kPlainInAttribute(true);

// The envelope is written straight into its bytes, as a general XML writer writes such a
// document without indentation: names as they are, an attribute value with &, <, " and control
// characters escaped, a text with &, <, > and control characters but tab and line feed escaped
// (control characters as two-digit character references; an element without a name as
// ":anonymous"). A carriage return anywhere is written
// as "&#13;", since a raw one would be read back as a line feed. A text ends at its first NUL.
class EnvelopeWriter {
public:
    EnvelopeWriter() {
        out_.reserve(1024);
        out_.append("<?xml version=\"1.0\" encoding=\"utf-8\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"");
        out_.append(kEnvelopeNS);
        out_.append("\"><SOAP-ENV:Body>");
    }

    void open(const QByteArray& name) {
        out_.append('<');
        raw(name);
    }
    void attribute(const char* name, const QByteArray& value) {
        out_.append(' ').append(name).append("=\"");
        escaped(value, true);
        out_.append('"');
    }
    // Closes the start tag of an element that has content.
    void content() { out_.append('>'); }
    void close(const QByteArray& name) {
        out_.append("</");
        raw(name);
        out_.append('>');
    }
    void closeEmpty() { out_.append("/>"); }
    // An element with a text.
    void element(const QByteArray& name, const QByteArray& text) {
        open(name);
        content();
        escaped(text, false);
        close(name);
    }
    void reserve(qsizetype more) { out_.reserve(out_.size() + more); }

    QByteArray finish() {
        out_.append("</SOAP-ENV:Body></SOAP-ENV:Envelope>");
        return std::move(out_);
    }

private:
    // The bytes up to the first NUL.
    static qsizetype lengthOf(const QByteArray& bytes) {
        const void* nul = std::memchr(bytes.constData(), 0, size_t(bytes.size()));
        return nul ? qsizetype(static_cast<const char*>(nul) - bytes.constData()) : bytes.size();
    }
    void raw(const QByteArray& name) {
        const qsizetype n = lengthOf(name);
        // A nameless element as that writer names it.
        if (n == 0) {
            out_.append(":anonymous");
            return;
        }
        const char* p = name.constData();
        qsizetype from = 0;
        for (qsizetype i = 0; i < n; ++i)
            if (p[i] == '\r') {
                out_.append(p + from, i - from).append("&#13;");
                from = i + 1;
            }
        out_.append(p + from, n - from);
    }
    void escaped(const QByteArray& text, bool attribute) {
        const bool* plain = attribute ? kPlainInAttribute.bytes : kPlainInText.bytes;
        const qsizetype n = lengthOf(text);
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text.constData());
        // Room for the longest escape of every byte, given back at the end.
        const qsizetype at = out_.size();
        out_.resize(at + 6 * n);
        char* const begin = out_.data() + at;
        char* d = begin;
        qsizetype i = 0;
        for (;;) {
            const qsizetype from = i;
            while (i < n && plain[p[i]])
                ++i;
            std::memcpy(d, p + from, size_t(i - from));
            d += i - from;
            if (i == n)
                break;
            const unsigned char c = p[i++];
            const char* with;
            switch (c) {
            case '&':
                with = "&amp;";
                break;
            case '<':
                with = "&lt;";
                break;
            case '>':
                with = "&gt;";
                break;
            case '"':
                with = "&quot;";
                break;
            default:
                *d++ = '&';
                *d++ = '#';
                *d++ = char('0' + c / 10);
                *d++ = char('0' + c % 10);
                *d++ = ';';
                continue;
            }
            while (*with)
                *d++ = *with++;
        }
        out_.truncate(at + qsizetype(d - begin));
    }

    QByteArray out_;
};

} // namespace

QString QVSoapMessage::value(const QString& name) const {
    for (const QVSoapPart& p : parts)
        if (p.name == name)
            return p.value;
    return QString();
}

bool QVSoapMessage::has(const QString& name) const {
    for (const QVSoapPart& p : parts)
        if (p.name == name)
            return true;
    return false;
}

QByteArray QVSoapEnvelope::write(const QVSoapMessage& message) {
    EnvelopeWriter out;
    const QByteArray operation = QByteArrayLiteral("NS1:") + message.operation.toUtf8();
    out.open(operation);
    out.attribute("xmlns:NS1", message.nameSpace.toUtf8());
    if (message.parts.isEmpty()) {
        out.closeEmpty();
        return out.finish();
    }
    out.content();
    qsizetype length = 0;
    for (const QVSoapPart& p : message.parts)
        length += 2 * p.name.size() + p.value.size() + 5;
    out.reserve(length + 64);
    for (const QVSoapPart& p : message.parts)
        out.element(p.name.toUtf8(), p.value.toUtf8());
    out.close(operation);
    return out.finish();
}

QByteArray QVSoapEnvelope::writeFault(const QString& faultCode, const QString& faultString) {
    EnvelopeWriter out;
    const QByteArray fault = QByteArrayLiteral("SOAP-ENV:Fault");
    out.open(fault);
    out.content();
    out.element(QByteArrayLiteral("faultcode"), faultCode.toUtf8());
    out.element(QByteArrayLiteral("faultstring"), faultString.toUtf8());
    out.close(fault);
    return out.finish();
}

QVSoapMessage QVSoapEnvelope::read(const QByteArray& text) {
    return read(QByteArray(text.constData(), text.size()));
}

QVSoapMessage QVSoapEnvelope::read(QByteArray&& text) {
    pugi::xml_document doc;
    // Without parse_doctype a DOCTYPE is skipped, and no entity but the predefined ones and
    // character references is ever expanded. The text is parsed where it lies.
    const pugi::xml_parse_result parsed =
        text.isEmpty()
            ? pugi::xml_parse_result()
            : doc.load_buffer_inplace(text.data(), size_t(text.size()), pugi::parse_default, pugi::encoding_auto);
    const pugi::xml_node env = firstElement(doc);
    const pugi::xml_node body = parsed && env && isNamed(env, "Envelope") ? childNamed(env, "Body") : pugi::xml_node();
    const pugi::xml_node op = firstElement(body);
    if (!op)
        throw Exception(QStringLiteral("错误的SOAP消息"));
    if (isNamed(op, "Fault"))
        throw Exception(textOf(childNamed(op, "faultstring")));
    QVSoapMessage message;
    message.operation = localName(op);
    message.nameSpace = namespaceOf(op);
    message.parts.reserve(8);
    for (pugi::xml_node c = op.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            message.parts.append(QVSoapPart{localName(c), textOf(c)});
    return message;
}
