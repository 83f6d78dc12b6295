// SOAP envelopes as both ends of the web-service invoker write and read them.
#include "TestDatabases.h"
#include "tests/TestErrors.h"

#include "appserver/invoker/QVSoapEnvelope.h"

#include <pugixml.hpp>

#include <sstream>

TEST(QVSoapEnvelope, TextsComeBackAsWritten) {
    QVSoapMessage m;
    m.operation = "ExeCommandsResponse";
    m.nameSpace = "urn:QVWebInvokerModual-IQVWebInvokerModual";
    m.parts = {{"return", "-1"}, {"asResults", "<RESULTS A=\"1\">&amp;\r\n\t中文</RESULTS>"}, {"asMessage", ""}};
    const QByteArray written = QVSoapEnvelope::write(m);
    // Document style, literal: parts are plain elements, without encoding rules or types.
    EXPECT_FALSE(written.contains("encodingStyle"));
    EXPECT_FALSE(written.contains("xsi:type"));
    const QVSoapMessage back = QVSoapEnvelope::read(written);
    EXPECT_EQ(back.operation, m.operation);
    EXPECT_EQ(back.nameSpace, m.nameSpace);
    ASSERT_EQ(back.parts.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.parts[i].name, m.parts[i].name);
        EXPECT_EQ(back.parts[i].value, m.parts[i].value);
    }
    EXPECT_FALSE(back.has("asPath"));
}

TEST(QVSoapEnvelope, FaultsAndForeignTexts) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "错误的SOAP消息"},
        {"<html><body>502</body></html>", "错误的SOAP消息"},
        {"<s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Body/></s:Envelope>", "错误的SOAP消息"},
        // An entity of a DTD is never expanded.
        {"<!DOCTYPE e [<!ENTITY x 'expanded'>]><e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'>"
         "<e:Body><e:Fault><faultcode>c</faultcode><faultstring>a&x;b</faultstring></e:Fault></e:Body></e:Envelope>",
         "a&x;b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorText([&] { QVSoapEnvelope::read(QByteArray(c.text)); }), QString::fromUtf8(c.error)) << c.text;
    EXPECT_EQ(errorText([&] { QVSoapEnvelope::read(QVSoapEnvelope::writeFault("SOAP-ENV:Server", "出错 <1>")); }),
              "出错 <1>");
}

// The bytes on the wire, as peers of the web service have always received them.
TEST(QVSoapEnvelope, WrittenBytesAreTheWireText) {
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><SOAP-ENV:Envelope "
                            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>";
    const QByteArray tail = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    QVSoapMessage answer;
    answer.operation = "ExeCommandsResponse";
    answer.nameSpace = "urn:QVWebInvokerModual-IQVWebInvokerModual";
    answer.parts = {
        {"return", "-1"}, {"asResults", "<RESULTS A=\"1\">&amp;\r\n\t中文 'q' > x\r</RESULTS>"}, {"asMessage", ""}};
    QVSoapMessage noParts;
    noParts.operation = "enterprises";
    noParts.nameSpace = "urn:a&b\"c";
    const struct {
        const char* name;
        QByteArray written;
        QByteArray want;
    } cases[] = {
        {"parts with markup, carriage returns and an empty one", QVSoapEnvelope::write(answer),
         "<NS1:ExeCommandsResponse xmlns:NS1=\"urn:QVWebInvokerModual-IQVWebInvokerModual\"><return>-1</return>"
         "<asResults>&lt;RESULTS A=\"1\"&gt;&amp;amp;&#13;\n\t中文 'q' &gt; x&#13;&lt;/RESULTS&gt;</asResults>"
         "<asMessage></asMessage></NS1:ExeCommandsResponse>"},
        {"no parts, a namespace to escape", QVSoapEnvelope::write(noParts),
         "<NS1:enterprises xmlns:NS1=\"urn:a&amp;b&quot;c\"/>"},
        {"fault", QVSoapEnvelope::writeFault("SOAP-ENV:Server", "出错 <1>\r\n&"),
         "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>出错 &lt;1&gt;&#13;\n&amp;</faultstring>"
         "</SOAP-ENV:Fault>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written, head + c.want + tail) << c.name;
}

// The envelope's bytes are those a general XML writer gives for the same document without
// indentation (a carriage return then written as a character reference), whatever the names
// and texts hold: every character below 128, text past a NUL, a nameless element, lone surrogates.
TEST(QVSoapEnvelope, WrittenBytesAreThoseOfAGeneralXmlWriter) {
    const auto reference = [](const QVSoapMessage& m) {
        pugi::xml_document doc;
        pugi::xml_node decl = doc.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "utf-8";
        pugi::xml_node env = doc.append_child("SOAP-ENV:Envelope");
        env.append_attribute("xmlns:SOAP-ENV") = "http://schemas.xmlsoap.org/soap/envelope/";
        pugi::xml_node op = env.append_child("SOAP-ENV:Body").append_child(("NS1:" + m.operation).toUtf8().constData());
        op.append_attribute("xmlns:NS1") = m.nameSpace.toUtf8().constData();
        for (const QVSoapPart& p : m.parts)
            op.append_child(p.name.toUtf8().constData()).text().set(p.value.toUtf8().constData());
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
        return QByteArray::fromStdString(out.str()).replace("\r", "&#13;");
    };
    QString every;
    for (char16_t c = 1; c < 128; ++c)
        every += QChar(c);
    const struct {
        const char* name;
        QString operation, nameSpace, partName, value;
    } cases[] = {
        {"every character below 128 in a text", "ExeCommands", "urn:x", "asParams", every + "中文"},
        {"every character below 128 in the namespace", "ExeCommands", every, "asParams", "v"},
        {"carriage returns in names", "Exe\rCommands", "urn:x", "as\rParams", "v"},
        {"a text past a NUL", "ExeCommands", "urn:x", "asParams", QString("ab") + QChar(0) + "cd"},
        {"a nameless part", "ExeCommands", "urn:x", "", "v"},
        {"lone surrogates, one ending a text and one starting a name", "ExeCommands", "urn:x",
         QString(QChar(0xDC00)) + "p", "v" + QString(QChar(0xD800))},
        {"no parts", "enterprises", "urn:a&b\"c>'", QString(), QString()},
    };
    for (const auto& c : cases) {
        QVSoapMessage m;
        m.operation = c.operation;
        m.nameSpace = c.nameSpace;
        if (!c.partName.isNull())
            m.parts = {{c.partName, c.value}, {"asMessage", ""}};
        EXPECT_EQ(QVSoapEnvelope::write(m), reference(m)) << c.name;
    }
}
