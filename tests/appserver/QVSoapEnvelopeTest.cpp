// SOAP envelopes as both ends of the web-service invoker write and read them.
#include "TestDatabases.h"
#include "tests/TestErrors.h"

#include "appserver/invoker/QVSoapEnvelope.h"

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
