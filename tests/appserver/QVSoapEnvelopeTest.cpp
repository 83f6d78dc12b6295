// SOAP envelopes as both ends of the web-service invoker write and read them.
#include "TestDatabases.h"
#include "tests/TestErrors.h"

#include "appserver/invoker/QVSoapEnvelope.h"

#include <pugixml.hpp>

#include <functional>
#include <sstream>

// Checks the envelope code by writing messages, reading them back, and comparing bytes and errors
// with independently built expectations. A message is an operation, its namespace and an ordered
// list of named text parts; write turns it into bytes, and read turns the bytes back or throws, a
// fault arriving as an error with the fault's text. The written bytes are held against fixed wire
// text, against pugixml's output and against an escaper spelled out byte by byte. Reading is held
// against readGeneral, which must give the same outcome for usual and malformed input alike. The
// tests share no state, so their order does not matter.
TEST(QVSoapEnvelope, TextsComeBackAsWritten) {
    QVSoapMessage m;
    m.operation = "ExeCommandsResponse";
    m.nameSpace = "urn:QVWebInvokerModual-IQVWebInvokerModual";
    // The second value is itself markup with an ampersand, a carriage return and non-ASCII
    // letters, so it survives only if writing escapes exactly what reading undoes.
    m.parts = {{"return", "-1"}, {"asResults", "<RESULTS A=\"1\">&amp;\r\n\t中文</RESULTS>"}, {"asMessage", ""}};
    const QByteArray written = QVSoapEnvelope::write(m);
    // Document style, literal: parts are plain elements, without encoding rules or types.
    EXPECT_FALSE(written.contains("encodingStyle"));
    EXPECT_FALSE(written.contains("xsi:type"));
    const QVSoapMessage back = QVSoapEnvelope::read(written);
    EXPECT_EQ(back.operation, m.operation);
    EXPECT_EQ(back.nameSpace, m.nameSpace);
    // The size must stop the test when it differs, because the loop below indexes the parts read
    // back by position.
    ASSERT_EQ(back.parts.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.parts[i].name, m.parts[i].name);
        // An empty part may come back as a null text. QString compares null and empty as equal, so
        // asMessage passes here either way; the outcome strings of a later test tell the two
        // apart.
        EXPECT_EQ(back.parts[i].value, m.parts[i].value);
    }
    // A part that was not written must be reported as absent, not as present with an empty text.
    EXPECT_FALSE(back.has("asPath"));
}

TEST(QVSoapEnvelope, FaultsAndForeignTexts) {
    // The first three inputs fail alike: no document, a root that is not an envelope, and an
    // envelope whose body holds no operation. In the last one the error is the fault's own text,
    // with the entity reference left as the literal characters a&x;b.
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
    // A fault travels as a thrown error: writeFault escapes the angle brackets, and read throws
    // with the text unescaped again.
    EXPECT_EQ(errorText([&] { QVSoapEnvelope::read(QVSoapEnvelope::writeFault("SOAP-ENV:Server", "出错 <1>")); }),
              "出错 <1>");
}

// The bytes on the wire, as peers of the web service have always received them.
TEST(QVSoapEnvelope, WrittenBytesAreTheWireText) {
    // There is no line break between the declaration and the root element, nor anywhere else in
    // the frame. The comparison is byte for byte, so even added whitespace would fail it.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><SOAP-ENV:Envelope "
                            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>";
    const QByteArray tail = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    QVSoapMessage answer;
    answer.operation = "ExeCommandsResponse";
    answer.nameSpace = "urn:QVWebInvokerModual-IQVWebInvokerModual";
    // The value already contains an escaped ampersand, which has to be escaped once more: &amp;
    // goes out as &amp;amp;. A carriage return becomes &#13; because an XML parser would otherwise
    // turn it into a line feed, while line feed and tab stay raw in a text.
    answer.parts = {
        {"return", "-1"}, {"asResults", "<RESULTS A=\"1\">&amp;\r\n\t中文 'q' > x\r</RESULTS>"}, {"asMessage", ""}};
    // Without parts the operation is one self-closed element, whereas a part with an empty text
    // keeps separate start and end tags, as asMessage shows.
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
    // Builds the expected bytes through a pugixml tree, so they owe nothing to the writer under
    // test.
    const auto reference = [](const QVSoapMessage& m) {
        pugi::xml_document doc;
        // The declaration is added by hand to carry the encoding; pugixml's default one states
        // only the version.
        pugi::xml_node decl = doc.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "utf-8";
        pugi::xml_node env = doc.append_child("SOAP-ENV:Envelope");
        env.append_attribute("xmlns:SOAP-ENV") = "http://schemas.xmlsoap.org/soap/envelope/";
        // The name is passed as a C string and so ends at the first NUL. An operation of NUL
        // followed by Exe therefore leaves just the prefix NS1:, the same as an empty operation.
        pugi::xml_node op = env.append_child("SOAP-ENV:Body").append_child(("NS1:" + m.operation).toUtf8().constData());
        op.append_attribute("xmlns:NS1") = m.nameSpace.toUtf8().constData();
        for (const QVSoapPart& p : m.parts)
            op.append_child(p.name.toUtf8().constData()).text().set(p.value.toUtf8().constData());
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
        // pugixml leaves a carriage return raw in texts and names, so it is replaced afterwards
        // across the whole output.
        return QByteArray::fromStdString(out.str()).replace("\r", "&#13;");
    };
    // Holds characters 1 to 127. NUL is left out because it would end the text at once and hide
    // the rest; it has cases of its own.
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
        {"an operation without a name", "", "urn:x", "asParams", "v"},
        {"an operation behind a NUL", QString(QChar(0)) + "Exe", "urn:x", "asParams", "v"},
        {"lone surrogates, one ending a text and one starting a name", "ExeCommands", "urn:x",
         QString(QChar(0xDC00)) + "p", "v" + QString(QChar(0xD800))},
        {"no parts", "enterprises", "urn:a&b\"c>'", QString(), QString()},
    };
    for (const auto& c : cases) {
        QVSoapMessage m;
        m.operation = c.operation;
        m.nameSpace = c.nameSpace;
        // Null and empty differ here: a null part name means a message without parts, an empty one
        // means a part that has no name.
        if (!c.partName.isNull())
            m.parts = {{c.partName, c.value}, {"asMessage", ""}};
        EXPECT_EQ(QVSoapEnvelope::write(m), reference(m)) << c.name;
    }
}

// The usual form is read by a direct scan; every text, of that form or near it, reads as the
// general parser reads it: the same operation, namespace and parts (a text-less part as a null
// text), or the same error.
TEST(QVSoapEnvelope, DirectReadingGivesWhatTheGeneralParserGives) {
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><SOAP-ENV:Envelope "
                            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>";
    const QByteArray tail = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    // Wraps the given parts in an otherwise well-formed envelope, so a case built with it varies
    // only what stands inside the operation.
    const auto op = [&](const QByteArray& parts) {
        return head + "<NS1:ExeCommands xmlns:NS1=\"urn:x\">" + parts + "</NS1:ExeCommands>" + tail;
    };
    // Some numbers mark borders: 55296 is 0xD800, the first surrogate, and 1114112 is 0x110000,
    // one past the last code point. The 38 bytes dropped in the case of another declaration are
    // the length of the usual declaration, so the new one takes its place.
    const struct {
        const char* name;
        // A byte array rather than a C string, because some texts hold a NUL and their size must
        // be kept.
        QByteArray text;
    } cases[] = {
        {"plain parts", op("<a>1</a><b>x y</b>")},
        {"empty and self-closed parts", op("<a></a><b/><c>v</c>")},
        {"no parts", head + "<NS1:enterprises xmlns:NS1=\"urn:x\"/>" + tail},
        {"the predefined entities", op("<a>&lt;&gt;&amp;&quot;&apos;&amp;lt;</a>")},
        {"decimal references", op("<a>&#13;&#9;&#10;&#1;&#65;&#233;&#20013;&#128512;&#00065;</a>")},
        {"references out of range", op("<a>&#0;</a>")},
        {"a surrogate reference", op("<a>&#55296;</a>")},
        {"a reference past the last character", op("<a>&#1114112;</a>")},
        {"a long reference", op("<a>&#0000000000065;</a>")},
        {"hexadecimal references", op("<a>&#x41;&#X41;&#xd;</a>")},
        {"unknown and broken entities", op("<a>&x;&amp&;&#;&#a;</a>")},
        {"a raw carriage return", op("<a>1\r\n2\r3</a>")},
        {"line feeds and tabs", op("<a>\n1\t2\n</a>")},
        {"whitespace alone", op("<a> \n\t</a><b>x</b>")},
        {"whitespace around a reference", op("<a> &#32; </a>")},
        {"UTF-8 and broken UTF-8", op("<a>中文 é \xff\xfe \xe4\xb8</a>")},
        {"control characters", op("<a>\x01\x1f\x7f</a>")},
        {"a NUL in a text", op(QByteArray("<a>1\0002</a>", 11))},
        {"a NUL in the namespace", head + QByteArray("<NS1:op xmlns:NS1=\"u\0v\"><a>1</a></NS1:op>", 39) + tail},
        {"a closing bracket in a text", op("<a>]]> > x</a>")},
        {"CDATA", op("<a><![CDATA[<b>]]></a>")},
        {"a comment", op("<a>1<!-- c -->2</a>")},
        {"a nested element", op("<a><b>1</b></a>")},
        {"whitespace between parts", op("<a>1</a>\n<b>2</b>")},
        {"an attribute on a part", op("<a x=\"1\">1</a>")},
        {"a prefixed part", op("<p:a xmlns:p=\"urn:p\">1</p:a>")},
        {"names with dots, dashes and digits", op("<a.b>1</a.b><a-b>2</a-b><a1>3</a1>")},
        {"a mismatched end tag", op("<a>1</b>")},
        {"an unclosed part", op("<a>1")},
        {"another prefix on the operation", head + "<m:op xmlns:m=\"urn:x\"><a>1</a></m:op>" + tail},
        {"the namespace in single quotes", head + "<NS1:op xmlns:NS1='urn:x'><a>1</a></NS1:op>" + tail},
        {"escapes in the namespace", head + "<NS1:op xmlns:NS1=\"u&amp;v&#9;\"><a>1</a></NS1:op>" + tail},
        {"a tab in the namespace", head + "<NS1:op xmlns:NS1=\"u\tv\"><a>1</a></NS1:op>" + tail},
        {"an operation end of another name", head + "<NS1:op xmlns:NS1=\"u\"><a>1</a></NS1:po>" + tail},
        {"a second attribute", head + "<NS1:op xmlns:NS1=\"u\" x=\"1\"><a>1</a></NS1:op>" + tail},
        {"a line feed after the envelope", op("<a>1</a>") + "\n"},
        {"a comment after the envelope", op("<a>1</a>") + "<!-- c -->"},
        {"text after the envelope", op("<a>1</a>") + "x"},
        {"a cut envelope", op("<a>1</a>").chopped(5)},
        {"a fault", head +
                        "<SOAP-ENV:Fault><faultcode>c</faultcode><faultstring>f &amp; g</faultstring>"
                        "</SOAP-ENV:Fault>" +
                        tail},
        {"another declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + op("<a>\xe9</a>").mid(38)},
        {"a byte order mark", "\xef\xbb\xbf" + op("<a>1</a>")},
        {"the same part twice", op("<a>1</a><a>2</a>")},
    };
    // Flattens a read into one string so that results and errors compare alike. Parts a with text
    // 1 and b with no text give ExeCommands|urn:x, then a=1 and b~ on lines of their own. The ~
    // marks a null text, which plain QString equality would not tell from an empty one.
    const auto outcome = [](const std::function<QVSoapMessage()>& read) {
        QString out;
        try {
            const QVSoapMessage m = read();
            out = m.operation + '|' + m.nameSpace;
            for (const QVSoapPart& p : m.parts)
                out += '\n' + p.name + (p.value.isNull() ? "~" : "=") + p.value;
        } catch (const Exception& e) {
            out = "error: " + e.message();
        }
        return out;
    };
    for (const auto& c : cases) {
        const QString direct = outcome([&] { return QVSoapEnvelope::read(c.text); });
        // The general parser gets an array with a buffer of its own, sharing no bytes with the
        // table's text, and the explicit size keeps any NUL inside it.
        const QString general =
            outcome([&] { return QVSoapEnvelope::readGeneral(QByteArray(c.text.constData(), c.text.size())); });
        EXPECT_EQ(direct, general) << c.name;
    }
    // The usual form read straight, without the general parser's help.
    EXPECT_EQ(outcome([&] { return QVSoapEnvelope::read(op("<a>&lt;x&gt;&#13;</a><b></b>")); }),
              QString("ExeCommands|urn:x\na=<x>\r\nb~"));
}

// Texts are encoded from their UTF-16 units as QString::toUtf8 encodes them, escaped as they go.
TEST(QVSoapEnvelope, TextsAreEncodedAsToUtf8EncodesThem) {
    // One character beyond 16 bits, held as two UTF-16 units that must be encoded together as four
    // UTF-8 bytes.
    const QString pair = QString::fromUtf16(u"\U0001F600");
    const QString high(QChar(0xD800)), low(QChar(0xDC00));
    // Eight letters, so that in the cases below the characters needing care fall right at the edge
    // of a run of eight, or inside one.
    const QString long8 = "abcdefgh";
    const struct {
        const char* name;
        QString value;
    } cases[] = {
        {"two- and three-byte characters", "é中ß€"},
        {"a surrogate pair", pair + "x" + pair},
        {"a lone high surrogate before a character", high + "x"},
        {"a lone high surrogate at the end", "x" + high},
        {"two high surrogates then a low one", high + high + low},
        {"a low surrogate before a high one", low + high},
        {"runs of eight around every escape", long8 + "&" + long8 + "<" + long8 + ">" + long8 + "\"" + long8 + "\r" +
                                                  long8 + "\t" + long8 + "\n" + long8 + QChar(0x7F) + long8},
        {"a long text with a character at each end", "中" + long8.repeated(20) + "é"},
        {"control characters after a run", long8 + QChar(1) + QChar(31) + long8},
        {"a NUL after a run", long8 + long8 + QChar(0) + long8},
        {"a NUL inside a run of eight", "abcd" + QString(QChar(0)) + long8 + "&"},
        {"quotes in a text and closing brackets in an attribute", long8 + "\"" + long8 + ">" + long8},
    };
    for (const auto& c : cases) {
        QVSoapMessage m;
        m.operation = "op";
        m.nameSpace = c.value;
        // The same value serves as namespace, as part text and as part name, since attribute, text
        // and name each follow different escaping rules.
        m.parts = {{"asParams", c.value}, {c.value, "v"}};
        QByteArray text = c.value.toUtf8();
        // Written text ends at its first NUL, so the expectation is cut there too: abcd, NUL,
        // abcdefgh becomes abcd.
        if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
            text.truncate(nul);
        // The two contexts differ: > is escaped only in texts, the double quote only in
        // attributes, and tab and line feed only in attributes. References have two digits, so
        // character 1 becomes &#01; and character 31 becomes &#31;.
        const auto escape = [&](bool attribute) {
            QByteArray out;
            for (const char ch : text) {
                // Where char is signed, the bytes of non-ASCII letters are negative and would pass
                // the test for being below 32; the unsigned copy keeps them out.
                const auto u = static_cast<unsigned char>(ch);
                if (ch == '&')
                    out += "&amp;";
                else if (ch == '<')
                    out += "&lt;";
                else if (ch == '>' && !attribute)
                    out += "&gt;";
                else if (ch == '"' && attribute)
                    out += "&quot;";
                else if (u < 32 && (attribute || (ch != '\t' && ch != '\n')))
                    out += "&#" + QByteArray::number(u / 10) + QByteArray::number(u % 10) + ";";
                else
                    out += ch;
            }
            return out;
        };
        // Names are not escaped apart from the carriage return, and an element without a name is
        // written as :anonymous.
        const QByteArray name = text.isEmpty() ? QByteArray(":anonymous") : QByteArray(text).replace("\r", "&#13;");
        const QByteArray want = "<NS1:op xmlns:NS1=\"" + escape(true) + "\"><asParams>" + escape(false) +
                                "</asParams><" + name + ">v</" + name + "></NS1:op>";
        // Only the operation element is looked for, since the frame around it does not depend on
        // the value.
        EXPECT_TRUE(QVSoapEnvelope::write(m).contains(want)) << c.name << "\n" << QVSoapEnvelope::write(m).constData();
        // The part named after the value goes before reading back: with & or < standing raw in its
        // tag the envelope would not be well-formed.
        m.parts.removeLast();
        // Compared with the decoded bytes rather than the original value, because lone surrogates
        // and anything after a NUL do not survive writing.
        EXPECT_EQ(QVSoapEnvelope::read(QVSoapEnvelope::write(m)).value("asParams"), QString::fromUtf8(text)) << c.name;
    }
}
