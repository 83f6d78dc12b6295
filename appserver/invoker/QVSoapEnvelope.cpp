#include "appserver/invoker/QVSoapEnvelope.h"

#include "platform/Exception.h"

#include <pugixml.hpp>

#include <cstring>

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
    const QString name = QString::fromUtf8(n.name());
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    const QByteArray attr = colon < 0 ? QByteArray("xmlns") : QByteArray("xmlns:") + name.left(colon).toUtf8();
    for (pugi::xml_node p = n; p; p = p.parent())
        if (const pugi::xml_attribute a = p.attribute(attr.constData()))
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

// The document with the envelope and its body; the caller fills the body.
pugi::xml_node newBody(pugi::xml_document& doc) {
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node env = doc.append_child("SOAP-ENV:Envelope");
    env.append_attribute("xmlns:SOAP-ENV") = kEnvelopeNS;
    return env.append_child("SOAP-ENV:Body");
}

// The document's bytes, written straight into the array.
class ByteWriter : public pugi::xml_writer {
public:
    explicit ByteWriter(QByteArray& bytes) : bytes_(bytes) {}
    void write(const void* data, size_t size) override {
        bytes_.append(static_cast<const char*>(data), qsizetype(size));
    }

private:
    QByteArray& bytes_;
};

QByteArray bytesOf(const pugi::xml_document& doc) {
    QByteArray bytes;
    ByteWriter out(bytes);
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    // A raw carriage return in text would be read back as a line feed.
    if (bytes.contains('\r'))
        bytes.replace('\r', "&#13;");
    return bytes;
}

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
    pugi::xml_document doc;
    pugi::xml_node body = newBody(doc);
    pugi::xml_node op = body.append_child(("NS1:" + message.operation).toUtf8().constData());
    op.append_attribute("xmlns:NS1") = message.nameSpace.toUtf8().constData();
    for (const QVSoapPart& p : message.parts) {
        pugi::xml_node part = op.append_child(p.name.toUtf8().constData());
        part.text().set(p.value.toUtf8().constData());
    }
    return bytesOf(doc);
}

QByteArray QVSoapEnvelope::writeFault(const QString& faultCode, const QString& faultString) {
    pugi::xml_document doc;
    pugi::xml_node fault = newBody(doc).append_child("SOAP-ENV:Fault");
    fault.append_child("faultcode").text().set(faultCode.toUtf8().constData());
    fault.append_child("faultstring").text().set(faultString.toUtf8().constData());
    return bytesOf(doc);
}

QVSoapMessage QVSoapEnvelope::read(const QByteArray& text) {
    pugi::xml_document doc;
    // Without parse_doctype a DOCTYPE is skipped, and no entity but the predefined ones and
    // character references is ever expanded.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.constData(), size_t(text.size()), pugi::parse_default, pugi::encoding_auto);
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
    for (pugi::xml_node c = op.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            message.parts.append(QVSoapPart{localName(c), textOf(c)});
    return message;
}
