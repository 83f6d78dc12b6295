// The wire texts of value lists, command batches and result batches, held against what an earlier
// build wrote and read (tests/fixtures/batchtext). written.json: objects built here, the text they
// were written as, and how that text read back. read.json: texts of other writers (odd spacing,
// quotes, entities, comments, CDATA, declarations, malformed texts) and what reading them gave.
// Both ways hold: what is written now is byte for byte what was written then, and every text
// reads to the same values, errors and rewritten text as it did then.
#include "core/base/PCMessageXML.h"
#include "core/base/PCCommands.h"
#include "core/base/PCException.h"
#include "core/base/PCResults.h"
#include "core/base/PCValueList.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

const QString kFixtures = QStringLiteral(QV_SOURCE_DIR "/tests/fixtures/batchtext/");

// ---- what an object holds, as one text --------------------------------------------------------

QString errorLine(const std::exception& e) {
    QString kind = QStringLiteral("Exception");
    if (dynamic_cast<const XMLError*>(&e))
        kind = QStringLiteral("XMLError");
    else if (dynamic_cast<const PCException*>(&e))
        kind = QStringLiteral("PCException");
    else if (dynamic_cast<const ListIndexError*>(&e))
        kind = QStringLiteral("ListIndexError");
    return QStringLiteral("ERROR ") + kind + QStringLiteral(": ") + qv::messageOf(e) + QLatin1Char('\n');
}

template <typename F> QString guarded(F&& f) {
    try {
        return f();
    } catch (const std::exception& e) {
        return errorLine(e);
    }
}

QString dumpValues(const PCValueList& l, const QString& indent = QString()) {
    QString out = indent + QStringLiteral("count %1\n").arg(l.GetCount());
    for (int i = 0; i < l.GetCount(); ++i) {
        const QString name = guarded([&] { return l.GetValueNameByIndex(i); });
        out += indent + QStringLiteral("[%1] ").arg(i) + name + QStringLiteral(" = ") +
               guarded([&] { return l.GetValueByIndex(i); }) + QStringLiteral(" | by name: ") +
               guarded([&] { return l.GetPropValue(name); }) + QLatin1Char('\n');
    }
    return out;
}

// The text an object writes after reading the given one: only told when it differs.
QString rewritten(const QString& read, const QString& written) {
    return read == written ? QStringLiteral("rewritten: same\n")
                           : QStringLiteral("rewritten: ") + written + QLatin1Char('\n');
}

QString dumpCommand(const PCCommand& c) {
    return QStringList{c.SN,   c.ERI,         c.Action,
                       c.Verb, c.ServiceName, QString::number(c.IDs->Count()) + QLatin1Char(':') + c.getIDs()}
               .join(QLatin1Char('|')) +
           QLatin1Char('\n') + dumpValues(*c.ParamList, QStringLiteral("  "));
}

QString dumpCommands(const PCCommands& b, const QString& read) {
    QString out = QStringLiteral("intran %1 errorcontinue %2 eri %3 session %4\n")
                      .arg(b.InTran)
                      .arg(b.ErrorContinue)
                      .arg(b.ERI, b.SessionID);
    out += dumpValues(*b.ClientInfoList, QStringLiteral("  "));
    for (int i = 0; i < b.GetCommandCount(); ++i)
        out += dumpCommand(*b.GetCommandByIndex(i));
    return out + rewritten(read, b.GetStr());
}

QString dumpResult(const PCResult& r) {
    return QStringList{r.CmdSN, QString::number(r.Succeed), r.ReturnValue,
                       QString::number(r.MessageList->Count()) + QLatin1Char(':') + r.MessageList->GetSeparatorString()}
               .join(QLatin1Char('|')) +
           QLatin1Char('\n') + dumpValues(*r.ValueList, QStringLiteral("  "));
}

QString dumpResults(const PCResults& b, const QString& read) {
    QString out = QStringLiteral("succeed %1\n").arg(b.Succeed);
    for (int i = 0; i < b.GetCount(); ++i)
        out += dumpResult(*b.GetItemsByIndex(i));
    return out + rewritten(read, b.GetStr());
}

// Reading a text of each kind: the outcome (error included) and the state it left.
QString readAs(const QString& kind, const QString& text) {
    if (kind == QLatin1String("values")) {
        QString out = QStringLiteral("constructed: ") + guarded([&] {
                          const PCValueList l(text);
                          return dumpValues(l) + rewritten(text, l.GetValuesStr());
                      });
        PCValueList l;
        l.SetValue(QStringLiteral("BEFORE"), QStringLiteral("x"));
        out += QStringLiteral("loaded: ") + guarded([&] {
                   l.SetValuesStr(text);
                   return QStringLiteral("ok\n");
               });
        out += QStringLiteral("count %1 text ").arg(l.GetCount()) + l.GetValuesStr() + QLatin1Char('\n');
        out += QStringLiteral("added: ") + guarded([&] {
                   l.SetValue(QStringLiteral("ADDED"), QStringLiteral("a<b"));
                   l.SetValue(QStringLiteral("x"), QStringLiteral("second"));
                   return l.GetPropValue(QStringLiteral("X")) + QStringLiteral(" text ") + l.GetValuesStr();
               });
        return out;
    }
    if (kind == QLatin1String("commands")) {
        PCCommands b;
        const QString outcome = guarded([&] {
            b.SetStr(text);
            return QStringLiteral("ok\n");
        });
        return outcome + dumpCommands(b, text);
    }
    if (kind == QLatin1String("command")) {
        PCCommands b;
        return guarded([&] {
            const PCCommand* c = b.AddItem(-1, text);
            return dumpCommand(*c) + rewritten(text, c->GetStr());
        });
    }
    if (kind == QLatin1String("results")) {
        PCResults b(nullptr);
        const QString outcome = guarded([&] {
            b.SetStr(text);
            return QStringLiteral("ok\n");
        });
        return outcome + dumpResults(b, text);
    }
    PCResults b(nullptr);
    return guarded([&] {
        const PCResult* r = b.AddItem(-1, text);
        return dumpResult(*r) + rewritten(text, r->GetStr());
    });
}

// ---- objects built here and written --------------------------------------------------------------

QString allControls() {
    QString s;
    for (int c = 1; c < 32; ++c)
        s += QChar(c);
    return s + QChar(127);
}

void fillTricky(PCValueList& l) {
    l.SetValue(QStringLiteral("EMPTY"), QString());
    l.SetValue(QStringLiteral("BLANKS"), QStringLiteral("   "));
    l.SetValue(QStringLiteral("LEADING"), QStringLiteral(" x "));
    l.SetValue(QStringLiteral("CRLF"), QStringLiteral("a\r\nb\rc\nd\r\n"));
    l.SetValue(QStringLiteral("TAB"), QStringLiteral("\tx\t"));
    l.SetValue(QStringLiteral("QUOTES"), QStringLiteral("\"double\" 'single'"));
    l.SetValue(QStringLiteral("MARKUP"), QStringLiteral("<a href=\"x\">&amp; & < > ]]></a>"));
    l.SetValue(QStringLiteral("ENTITYLIKE"), QStringLiteral("&lt; &#13; &#x41; &unknown;"));
    l.SetValue(QStringLiteral("CHINESE"), QStringLiteral("中文 名称：张三，金额￥12.50"));
    l.SetValue(QStringLiteral("中文名"), QStringLiteral("值"));
    l.SetValue(QStringLiteral("CONTROLS"), allControls());
    l.SetValue(QStringLiteral("EMOJI"), QStringLiteral("😀 𠀋"));
    l.SetValue(QStringLiteral(" a.b-c_1 "), QStringLiteral("dotted name"));
}

void fillNested(PCValueList& l) {
    PCValueList inner;
    fillTricky(inner);
    PCValueList middle;
    middle.SetValue(QStringLiteral("INNER"), inner.GetValuesStr());
    middle.SetValue(QStringLiteral("NOTE"), QStringLiteral("a\r\nb"));
    l.SetValue(QStringLiteral("_USERCODE"), QStringLiteral("Z01"));
    l.SetValue(QStringLiteral("__SUBSESSIONS"), middle.GetValuesStr());
    l.SetValue(QStringLiteral("AFTER"), QStringLiteral("after"));
}

void fillBatch(PCCommands& b) {
    b.InTran = true;
    b.SetERI(QStringLiteral(" fin.voucher "));
    b.SessionID = QStringLiteral("s\t\"<&>'\r\n中\x01");
    b.ClientInfoList->SetValue(QStringLiteral("_USERID"), QStringLiteral("1001"));
    b.ClientInfoList->SetValue(QStringLiteral("_USERNAME"), QStringLiteral("张三 <admin> & \"co\""));
    b.ClientInfoList->SetValue(QStringLiteral("_HOSTNAME"), QStringLiteral("host-a"));
    b.ClientInfoList->SetValue(QStringLiteral("ISDEBUG"), QString());
    PCValueList tricky;
    fillTricky(tricky);
    PCCommand* c = b.AddItem(-1, QStringLiteral("DATASET"), QStringLiteral("FIN.VOUCHER.LIST"), QStringLiteral("QUERY"),
                             QStringLiteral("Retrieve"), QStringLiteral(" a ~ b ~~c"), tricky.GetValuesStr());
    c->SN = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    c = b.AddItem(-1, QStringLiteral("S\t1"), QStringLiteral("M.E"), QStringLiteral("x\r\ny\n"),
                  QStringLiteral("v \"q\" <&> '\x02'"), QString(), QString());
    c->SN = QStringLiteral("{00000000-0000-0000-0000-000000000002}");
    c = b.AddItem(-1, QStringLiteral("SYS"), QStringLiteral("_PP.APP.SVRAPP"), QString(), QStringLiteral("x"),
                  QStringLiteral("1"), QString());
    c->SN = QStringLiteral("{00000000-0000-0000-0000-000000000003}");
    PCValueList nested;
    fillNested(nested);
    c->SetParams(QStringLiteral("asSession"), nested.GetValuesStr());
    PCCommands inner;
    inner.ClientInfoList->SetValue(QStringLiteral("_USERID"), QStringLiteral("7"));
    inner.AddItem(-1, QStringLiteral("S"), QStringLiteral("M.E"), QString(), QStringLiteral("v"), QString(), QString())
        ->SetParams(QStringLiteral("P"), QStringLiteral("a\r\n<b>&amp;"));
    inner.GetCommandByIndex(0)->SN = QStringLiteral("{inner}");
    c->SetParams(QStringLiteral("asBatch"), inner.GetStr());
}

void fillResults(PCResults& b) {
    PCCommand c1(QStringLiteral("M.E"), QString(), QStringLiteral("v"));
    c1.SN = QStringLiteral("{00000000-0000-0000-0000-00000000000A}");
    PCResult* r = b.AddItem(-1, &c1);
    r->ReturnValue = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<DATASET0><ROW A=\"1&amp;2\" "
                                    "B='x'>text\r\nmore\x03</ROW></DATASET0>\r\n");
    fillTricky(*r->ValueList);
    PCCommand c2(QStringLiteral("M.E"), QString(), QStringLiteral("v"));
    c2.SN = QStringLiteral("{sn \"2\" <&>}");
    r = b.AddItem(-1, &c2);
    r->MessageList->Add(QStringLiteral("第一条 错误"));
    r->MessageList->Add(QStringLiteral("second <&> \"q\"\r\nline"));
    r->SetSucceed(false);
    r = b.AddItem(-1, &c1);
    PCValueList nested;
    fillNested(nested);
    r->ValueList->SetValue(QStringLiteral("NESTED"), nested.GetValuesStr());
    r->ReturnValue = QStringLiteral("   ");
    b.AddItem(-1, &c2)->ReturnValue = QStringLiteral("\t\r\n");
}

struct Written {
    const char* name;
    const char* kind;
    std::function<QString()> write;
};

const std::vector<Written>& writtenCases() {
    static const std::vector<Written> cases = {
        {"empty list", "values", [] { return PCValueList().GetValuesStr(); }},
        {"tricky values", "values",
         [] {
             PCValueList l;
             fillTricky(l);
             return l.GetValuesStr();
         }},
        {"nested values", "values",
         [] {
             PCValueList l;
             fillNested(l);
             return l.GetValuesStr();
         }},
        {"loaded foreign list changed", "values",
         [] {
             PCValueList l(QStringLiteral("<OTHER A='1'><x>1</x>text<![CDATA[<c>]]><Y><Z/></Y></OTHER>"));
             l.SetValue(QStringLiteral("new"), QStringLiteral("a\r\n<b>"));
             return l.GetValuesStr();
         }},
        {"loaded list changed", "values",
         [] {
             PCValueList l(QStringLiteral("<?xml version='1.0'?>\n<VALUES>\n <A>1</A>\n <B/>\n</VALUES>"));
             l.SetValue(QStringLiteral("a"), QStringLiteral("one"));
             l.SetValue(QStringLiteral("C"), QStringLiteral("&"));
             l.DeleteName(QStringLiteral("B"));
             return l.GetValuesStr();
         }},
        {"empty batch", "commands", [] { return PCCommands().GetStr(); }},
        {"batch", "commands",
         [] {
             PCCommands b;
             fillBatch(b);
             return b.GetStr();
         }},
        {"command", "command",
         [] {
             PCCommands b;
             fillBatch(b);
             return b.GetCommandByIndex(0)->GetStr();
         }},
        {"empty results", "results", [] { return PCResults(nullptr).GetStr(); }},
        {"results", "results",
         [] {
             PCResults b(nullptr);
             fillResults(b);
             return b.GetStr();
         }},
        {"result", "result",
         [] {
             PCResults b(nullptr);
             fillResults(b);
             return b.GetItemsByIndex(0)->GetStr();
         }},
    };
    return cases;
}

QJsonArray loadFixture(const QString& name) {
    QFile f(kFixtures + name);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name.toStdString();
        return {};
    }
    return QJsonDocument::fromJson(f.readAll()).array();
}

} // namespace

// The readers keep views into the text they read, so the compiler refuses a temporary text.
template <class Text> constexpr bool readsMessage = requires(PCMessageXML::Document& d, Text&& t) {
    d.readMessage(std::forward<Text>(t));
};
template <class Text> constexpr bool readsValues = requires(PCMessageXML::Document& d, Text&& t) {
    d.readValues(std::forward<Text>(t));
};
template <class Text>
constexpr bool readsNamedTexts = requires(PCMessageXML::Document& d, Text&& t, QStringView& root,
                                          QVarLengthArray<PCMessageXML::Document::NamedText, 8>& texts) {
    d.readNamedTexts(std::forward<Text>(t), root, texts);
};
template <class Text>
constexpr bool readsPlain = requires(PCMessageXML::Document& d, Text&& t, QStringView& root,
                                     QVarLengthArray<PCValueList::View, 8>& entries) {
    PCValueList::readPlain(d, std::forward<Text>(t), root, entries);
};
static_assert(readsMessage<const QString&> && readsMessage<QStringView> && !readsMessage<QString>);
static_assert(readsValues<const QString&> && readsValues<QStringView> && !readsValues<QString>);
static_assert(readsNamedTexts<const QString&> && readsNamedTexts<QStringView> && !readsNamedTexts<QString>);
static_assert(readsPlain<const QString&> && readsPlain<QStringView> && !readsPlain<QString>);

// Empty texts compare equal whether null or not: a null view's pointer is never compared.
TEST(PCMessageXML, SameTextsIncludingNullOnes) {
    const QString empty = QStringLiteral("");
    const QString abc = QStringLiteral("abc");
    const struct {
        QStringView a;
        QStringView b;
        bool same;
    } cases[] = {
        {QStringView(), QStringView(), true},
        {QStringView(), empty, true},
        {empty, QStringView(), true},
        {QStringView(), abc, false},
        {abc, QStringView(), false},
        {abc, u"abc", true},
        {abc, u"abd", false},
        {QStringView(abc).first(2), u"ab", true},
        {abc, u"ab", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PCMessageXML::same(c.a, c.b), c.same)
            << c.a.toString().toStdString() << "|" << c.b.toString().toStdString();
}

// Escaping a whole text gives what escaping it one character at a time gives, whatever its length
// (short texts are written at once, longer ones counted first), however densely it needs escapes,
// and after whatever a writer already holds, or in place; a null string that is given nothing
// stays null.
TEST(PCMessageXML, TextsEscapedWholeAsCharacterByCharacter) {
    const QString dense = QStringView(u"\u0001&<>\"\r\t\n\u001f").toString(); // every one escaped somewhere
    const QString mixed = QStringView(u"ab&c\"d 值😀<x>\u0002").toString();
    // Long plain runs before one escape: the text before the first escape stays as it is.
    const QString lateEscape = QStringLiteral("abcdefghij").repeated(20) + QLatin1Char('<');
    const struct {
        const char* name;
        const PCMessageXML::Escaping* escaping;
    } escapings[] = {{"text", &PCMessageXML::kText},
                     {"attribute", &PCMessageXML::kAttribute},
                     {"value", &PCMessageXML::kValue},
                     {"value in text", &PCMessageXML::kValueInText}};
    const qsizetype lengths[] = {0, 1, 7, 8, 9, 63, 64, 65, 66, 300, 5000};
    const QString before[] = {QString(), QStringLiteral("<A>"), QString(4000, u'x')};
    for (const auto& e : escapings)
        for (const QString& pattern : {dense, mixed, QStringLiteral("plain"), lateEscape})
            for (qsizetype length : lengths)
                for (const QString& held : before) {
                    QString text;
                    while (text.size() < length)
                        text += pattern;
                    text.truncate(length);
                    QString expected = held;
                    for (QChar c : text)
                        PCMessageXML::appendEscaped(expected, QStringView(&c, 1), *e.escaping);
                    QString whole = held;
                    PCMessageXML::appendEscaped(whole, text, *e.escaping);
                    EXPECT_EQ(whole, expected) << e.name << " " << length << " after " << held.size();
                    // Several texts through one writer, which grows as they come.
                    QString pieces = held;
                    {
                        PCMessageXML::Writer writer(pieces);
                        for (int i = 0; i < 3; ++i)
                            PCMessageXML::appendEscaped(writer, text, *e.escaping);
                    }
                    EXPECT_EQ(pieces, held + expected.mid(held.size()).repeated(3)) << e.name << " " << length;
                    // Escaped within its own buffer between a head and a tail; a string sharing
                    // the buffer keeps its text.
                    const QString kept(text.constData(), text.size());
                    QString own = kept;
                    own.detach();
                    PCMessageXML::escapeInPlace(own, *e.escaping, held, u"</A>");
                    EXPECT_EQ(own, expected + QStringLiteral("</A>")) << e.name << " in place " << length;
                    QString shared = text;
                    PCMessageXML::escapeInPlace(shared, *e.escaping, held, u"</A>");
                    EXPECT_EQ(shared, expected + QStringLiteral("</A>")) << e.name << " in place, shared " << length;
                    EXPECT_EQ(text, kept) << e.name << " " << length;
                }
    QString null;
    PCMessageXML::appendText(null, QString());
    { PCMessageXML::Writer writer(null); }
    EXPECT_TRUE(null.isNull());
}

TEST(PCMessageXML, TextsWrittenByEarlierBuilds) {
    const QJsonArray fixture = loadFixture(QStringLiteral("written.json"));
    ASSERT_EQ(fixture.size(), qsizetype(writtenCases().size()));
    for (qsizetype i = 0; i < fixture.size(); ++i) {
        const Written& w = writtenCases()[size_t(i)];
        const QJsonObject o = fixture[i].toObject();
        ASSERT_EQ(o["name"].toString(), QString::fromUtf8(w.name));
        const QString text = o["text"].toString();
        EXPECT_EQ(w.write(), text) << w.name;
        EXPECT_EQ(readAs(o["kind"].toString(), text), o["read"].toString()) << w.name;
    }
}

TEST(PCMessageXML, TextsOfOtherWritersReadAsBefore) {
    for (const QJsonValue& c : loadFixture(QStringLiteral("read.json"))) {
        const QJsonObject o = c.toObject();
        const QString kind = o["kind"].toString();
        const QString text = o["text"].toString();
        EXPECT_EQ(readAs(kind, text), o["read"].toString()) << kind.toStdString() << ": " << text.toStdString();
    }
}

// A batch writes each value list straight into its text in one pass: the same characters as the
// list's own text escaped as element text, for plain lists and for loaded texts kept as documents.
TEST(PCMessageXML, ValuesWrittenInOnePassAsTheirTextEscaped) {
    PCValueList tricky;
    fillTricky(tricky);
    PCValueList nested;
    fillNested(nested);
    PCValueList noContent;
    EXPECT_THROW(noContent.SetValuesStr(QString()), XMLError);
    PCValueList foreign(QStringLiteral("<OTHER A='1'><X>1\r\n</X><![CDATA[<c>]]></OTHER>"));
    for (const PCValueList* l : {&tricky, &nested, &noContent, &foreign}) {
        QString oneLayer;
        PCMessageXML::appendText(oneLayer, l->GetValuesStr());
        QString onePass;
        l->appendValuesStrAsText(onePass);
        EXPECT_EQ(onePass, oneLayer);
    }
}

// U+FEFF at the start of a value, name or attribute is a character like any other, kept both on
// the quick path and when a comment sends the text through the XML library.
TEST(PCMessageXML, ALeadingZeroWidthNoBreakSpaceIsKept) {
    const QString v = QChar(0xFEFF) + QStringLiteral("x");
    PCValueList plain;
    plain.SetValue(QStringLiteral("A"), v);
    PCValueList kept(QStringLiteral("<VALUES a='1'/>")); // held as a document
    kept.SetValue(QStringLiteral("A"), v);
    for (const PCValueList* l : {&plain, &kept}) {
        EXPECT_EQ(l->GetPropValue(QStringLiteral("A")), v);
        EXPECT_EQ(PCValueList(l->GetValuesStr()).GetPropValue(QStringLiteral("A")), v);
    }
    EXPECT_EQ(PCValueList(QStringLiteral("<VALUES><A><!-- c -->") + v + QStringLiteral("</A></VALUES>"))
                  .GetPropValue(QStringLiteral("A")),
              v);

    PCCommands sent;
    sent.AddItem(-1, v, v, v, v, v, QString())->SN = v;
    for (const QString& text :
         {sent.GetStr(), sent.GetStr().replace(QStringLiteral("<PARAMS>"), QStringLiteral("<!-- c --><PARAMS>"))}) {
        PCCommands received(text);
        const PCCommand* c = received.GetCommandByIndex(0);
        EXPECT_EQ(QStringList({c->SN, c->ServiceName, c->ERI, c->Action, c->Verb, c->getIDs()}), QStringList(6, v));
    }
    PCResults results(nullptr);
    PCCommand command(QStringLiteral("M.E"), QString(), QString());
    results.AddItem(-1, &command)->ReturnValue = v;
    EXPECT_EQ(PCResults(results.GetStr(), nullptr).GetItemsByIndex(0)->ReturnValue, v);
}

// A values text in the system's own form is read straight into names and texts; whatever that
// reading accepts, the element reader reads to the same root, names and texts (null or not), and
// whatever it leaves is left to the element reader.
TEST(PCMessageXML, NamedTextsReadAsTheElementsRead) {
    const struct {
        const char16_t* text;
        bool direct; // read without elements
    } cases[] = {
        {u"<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<VALUES><A>1</A><B/><C></C></VALUES>\r\n", true},
        {u"<VALUES/>", true},
        {u"  <VALUES >\n <A >x &amp; &lt;y&gt; &#13;&#x41;</A>\t<B />  </VALUES>  ", true},
        {u"<values><a>  </a><b> x </b><c>a\r\nb\rc</c></values>", true},
        {u"<V><中>值</中></V>", true},
        {u"<VALUES><A>1</A><A>2</A></VALUES>", true},
        {u"<VALUES a=\"1\"><A>1</A></VALUES>", false},
        {u"<VALUES><A b='2'>1</A></VALUES>", false},
        {u"<VALUES><A><B/></A></VALUES>", false},
        {u"<VALUES>text<A>1</A></VALUES>", false},
        {u"<VALUES><A>1<!-- c --></A></VALUES>", false},
        {u"<VALUES><A><![CDATA[x]]></A></VALUES>", false},
        {u"<VALUES><A>1</B></VALUES>", false},
        {u"<VALUES><A>1</A>", false},
        {u"<VALUES><A>&unknown;</A></VALUES>", false},
        {u"<VALUES></VALUES><X/>", false},
        {u"", false},
    };
    for (const auto& c : cases) {
        const QStringView text(c.text);
        PCMessageXML::Document direct;
        QStringView root;
        QVarLengthArray<PCMessageXML::Document::NamedText, 8> named;
        const bool read = direct.readNamedTexts(text, root, named);
        EXPECT_EQ(read, c.direct) << text.toString().toStdString();
        if (!read)
            continue;
        PCMessageXML::Document elements;
        ASSERT_TRUE(elements.readValues(text));
        EXPECT_EQ(elements.element(0).name, root);
        int i = 0;
        for (int e = elements.element(0).firstChild; e >= 0; e = elements.element(e).nextSibling, ++i) {
            ASSERT_LT(i, named.size());
            EXPECT_EQ(elements.element(e).name, named[i].name);
            EXPECT_EQ(elements.element(e).text, named[i].text);
            EXPECT_EQ(elements.element(e).text.isNull(), named[i].text.isNull());
        }
        EXPECT_EQ(i, named.size());
    }
}

// A values text escaped as an element's text is read with its message in one pass when it stands
// in the writers' form; it then reads to what decoding the text and reading that gives (root,
// names, texts null or not, the decoded length), and the element's text is still that decoded
// text. Any other text is left to be decoded and read again, and a malformed message fails alike.
TEST(PCMessageXML, EscapedValuesTextsReadWithTheirMessage) {
    PCValueList written;
    written.SetValue("asParam", "<DATASET><ALIAS>a&b</ALIAS></DATASET>");
    written.SetValue("blank", "  ");
    written.SetValue("empty", "");
    written.SetValue("lines", "a\r\nb\rc\nd\ttab \"q\" 'a'");
    written.SetValue("controls", QStringView(u"\u0001\u001f x").toString());
    written.SetValue("中文名", QStringView(u"值 😀 &lt;").toString());
    QString writersForm;
    written.appendValuesStrAsText(writersForm);

    const struct {
        QString params; // as it stands between <P> and </P>
        bool oneRead;
    } cases[] = {
        {writersForm, true},
        {"&lt;VALUES/&gt;", true},
        {"&lt;VALUES /&gt;&#13;\n", true},
        {"&lt;?xml version=\"1.0\"?&gt;&#13;\n&lt;V&gt;&lt;A&gt;x&lt;/A&gt;&lt;/V&gt;&#13;\n", true},
        {"&lt;??&gt;&lt;V&gt;&lt;A&gt;x&lt;/A &gt;&lt;/V&gt;", true},
        {"&lt;?xml version=\"1.0\" encoding=\"GB2312\"?>&lt;V/&gt;", true},
        {"&lt;?xml version=\"1.0\" encoding=\"GB2312\"??&gt;&lt;V/&gt;", true},
        {"&lt;?xml version=\"1.0\" encoding=\"GB2312\"?x?&gt;&lt;V/&gt;", true},
        {"&lt;?xml version=\"1.0\" encoding=\"GB2312\" ?&gt;&lt;V/&gt;", true},
        {"&lt;V>&lt;A>1&lt;/A>&lt;B/>&lt;/V>", true},
        {"&lt;V&gt;&lt;A&gt;&gt; &quot; &apos; > \" '&lt;/A&gt;&lt;/V&gt;", true},
        {"&lt;V&gt;&lt;A&gt;&amp;#13;&amp;#x41;&amp;#1;&amp;amp;&amp;lt;&amp;quot;&lt;/A&gt;&lt;/V&gt;", true},
        {"&lt;V&gt;&lt;A&gt; \t\n&lt;/A&gt;&lt;B&gt; x &lt;/B&gt;&lt;C&gt;&lt;/C&gt;&lt;/V&gt;", true},
        {"&lt;V&gt;&lt;名😀&gt;😀&lt;/名😀&gt;&lt;/V&gt;", true},
        {"&lt;V&gt;&lt;A&gt;&#65;&lt;/A&gt;&lt;/V&gt;", false},                      // a reference of the message text
        {"&lt;V&gt;&lt;A&gt;a&#13;b&lt;/A&gt;&lt;/V&gt;", false},                    // a CR of the inner text
        {"&lt;V&gt;&lt;A&gt;a\r\nb&lt;/A&gt;&lt;/V&gt;", false},                     // a CR of the message text
        {" &lt;VALUES/&gt;", false},                                                 // blanks before
        {"&lt;VALUES a=\"1\"/&gt;", false},                                          // attributes
        {"&lt;V&gt;&lt;A&gt;&lt;B/&gt;&lt;/A&gt;&lt;/V&gt;", false},                 // nested
        {"&lt;V&gt;x&lt;A/&gt;&lt;/V&gt;", false},                                   // text beside elements
        {"&lt;V&gt;&lt;A&gt;1&lt;/B&gt;&lt;/V&gt;", false},                          // mismatched
        {"&lt;V&gt;&lt;A&gt;1", false},                                              // unfinished
        {"&lt;V&gt;&lt;A&gt;&amp;unknown;&lt;/A&gt;&lt;/V&gt;", false},              // unknown inner reference
        {"&lt;V&gt;&lt;A&gt;&amp;#0;&lt;/A&gt;&lt;/V&gt;", false},                   // inner reference to NUL
        {"&lt;V/&gt;x", false},                                                      // text after the root
        {"&lt;V/&gt;&#1;", false},                                                   // trimmed, not blank
        {"&lt;?xml ?&gt;", false},                                                   // no root
        {"&lt;?xml version=\"1.0\" encoding=\"GB2312\"?", false},                    // unfinished
        {"&lt;?xml version=\"1.0\" encoding=\"GB2312\"?&amp;&gt;&lt;V/&gt;", false}, // no "?>" before the reference
        {"&lt;!-- c --&gt;&lt;V/&gt;", false},                                       // a comment
        {"", false},
        {"&lt;V/&gt;<X/>", false},                                                   // elements beside the text
        {"&lt;V&gt;&lt;A&gt;&unknown;&lt;/A&gt;&lt;/V&gt;", false},                  // the message is malformed
        {"&lt;V&gt;&lt;A&gt;1&lt;/A&gt;&lt;/V&gt;</Q>", false},                      // the message is malformed
        {"&lt;V&gt;&lt;A&gt;" + QString(600, u'x') + "&lt;/A&gt;&lt;/V&gt;", false}, // beyond the limit
    };
    auto named = [](QStringView root, const PCMessageXML::Document::NamedText* texts, qsizetype count) {
        QString out = root.toString() + QLatin1Char('\n');
        for (qsizetype i = 0; i < count; ++i)
            out += texts[i].name.toString() + QLatin1Char('=') +
                   (texts[i].text.isNull() ? QStringLiteral("(null)") : texts[i].text.toString()) + QLatin1Char('\n');
        return out;
    };
    // What a document gives for the P element: its text and that text read as a values text.
    auto outcome = [&](PCMessageXML::Document& doc, bool oneRead) {
        const int p = doc.child(0, QLatin1StringView("P"));
        const QString text = guarded([&] { return doc.text(p).toString() + QLatin1Char('\n'); });
        PCMessageXML::Document::ValuesText read;
        if (oneRead && doc.valuesRead(p, read))
            return text + QString::number(read.size) + QLatin1Char('\n') + named(read.rootName, read.texts, read.count);
        PCMessageXML::Document reader;
        QStringView root;
        QVarLengthArray<PCMessageXML::Document::NamedText, 8> texts;
        if (text.startsWith(QStringLiteral("ERROR")) || !reader.readNamedTexts(doc.text(p), root, texts))
            return text + QStringLiteral("not read\n");
        return text + QString::number(doc.text(p).size()) + QLatin1Char('\n') +
               named(root, texts.constData(), texts.size());
    };
    for (const auto& c : cases) {
        const QString message = "<C><P>" + c.params + "</P><Q/></C>";
        PCMessageXML::Document once;
        PCMessageXML::Document twice;
        const QString onceRead = guarded([&] {
            once.readMessage(message, QLatin1StringView("P"), 512);
            return QStringLiteral("ok\n");
        });
        const QString twiceRead = guarded([&] {
            twice.readMessage(message);
            return QStringLiteral("ok\n");
        });
        ASSERT_EQ(onceRead, twiceRead) << message.toStdString();
        if (onceRead != QStringLiteral("ok\n"))
            continue;
        PCMessageXML::Document::ValuesText read;
        EXPECT_EQ(once.valuesRead(once.child(0, QLatin1StringView("P")), read), c.oneRead) << message.toStdString();
        EXPECT_EQ(outcome(once, true).toStdString(), outcome(twice, false).toStdString()) << message.toStdString();
    }

    // The limit holds for the decoded text: one of exactly that length is read at once.
    const QString message = "<C><P>" + writersForm + "</P></C>";
    PCMessageXML::Document twice;
    twice.readMessage(message);
    const qsizetype size = twice.text(twice.child(0, QLatin1StringView("P"))).size();
    for (const qsizetype limit : {size, size - 1}) {
        PCMessageXML::Document once;
        once.readMessage(message, QLatin1StringView("P"), limit);
        PCMessageXML::Document::ValuesText read;
        EXPECT_EQ(once.valuesRead(once.child(0, QLatin1StringView("P")), read), limit == size) << limit;
    }
}

// A reader of the root's children is told of each child once it is read whole, in order, and
// sees it as the whole document would show it. The children it drops are gone from the document,
// which links those it keeps as if the others had never stood there; after it stops it is told of
// nothing more. A text that goes to the XML parser half way tells it to start again, and nothing
// more: the document then holds every child.
TEST(PCMessageXML, ChildrenToldAsTheyAreRead) {
    using Next = PCMessageXML::Document::ChildReader::Next;
    // An element as one text: name, attribute A, and its text or its P child's values text.
    auto describe = [](const PCMessageXML::Document& doc, int e) {
        QString out = doc.element(e).name.toString() + QLatin1Char('[') +
                      doc.attribute(e, QLatin1StringView("A")).toString() + QLatin1Char(']');
        const int p = doc.child(e, QLatin1StringView("P"));
        if (p < 0)
            return out + doc.text(e).toString();
        PCMessageXML::Document::ValuesText read;
        if (doc.valuesRead(p, read))
            return out + read.rootName.toString() + QLatin1Char('/') + QString::number(read.count);
        // Read by the XML parser: the values text as it is.
        const QString text = doc.text(p).toString();
        PCMessageXML::Document values;
        QStringView root;
        QVarLengthArray<PCMessageXML::Document::NamedText, 8> named;
        if (values.readNamedTexts(text, root, named))
            return out + root.toString() + QLatin1Char('/') + QString::number(named.size());
        return out + text;
    };
    auto children = [&](const PCMessageXML::Document& doc) {
        QStringList out;
        for (int c = doc.element(0).firstChild; c >= 0; c = doc.element(c).nextSibling)
            out += describe(doc, c);
        return out.join(QLatin1Char(' '));
    };
    struct Teller final : PCMessageXML::Document::ChildReader {
        std::function<QString(int)> describe;
        std::function<Next(int)> decide;
        QStringList told;
        Next readChild(int element) override {
            told += describe(element);
            return decide(told.size() - 1);
        }
        void restart() override { told += QStringLiteral("restart"); }
    };
    const QString body = "<A A=\"a\"><P>&lt;V&gt;&lt;N&gt;1&lt;/N&gt;&lt;/V&gt;</P></A>"
                         "<B A=\"b\"/>t"
                         "<A A=\"c\"><Q><A A=\"inner\"/></Q><P>x &amp;lt; y</P></A>"
                         "<B A=\"d\">x&amp;y</B>";
    const QString all = "A[a]V/1 B[b] A[c]x &lt; y B[d]x&y";
    const struct {
        const char* name;
        QString text;
        std::function<Next(int)> decide; // by the child's place among those told
        QString told;
        QString left;
    } cases[] = {
        {"all kept", "<R X=\"1\">" + body + "</R>", [](int) { return Next::Keep; }, all, all},
        {"all dropped", "<R X=\"1\">" + body + "</R>", [](int) { return Next::Drop; }, all, ""},
        {"every other dropped", "<R X=\"1\">" + body + "</R>", [](int i) { return i % 2 ? Next::Keep : Next::Drop; },
         all, "B[b] B[d]x&y"},
        {"last dropped", "<R X=\"1\">" + body + "</R>", [](int i) { return i == 3 ? Next::Drop : Next::Keep; }, all,
         "A[a]V/1 B[b] A[c]x &lt; y"},
        {"stopped", "<R X=\"1\">" + body + "</R>", [](int i) { return i == 1 ? Next::Stop : Next::Drop; },
         "A[a]V/1 B[b]", "B[b] A[c]x &lt; y B[d]x&y"},
        {"parsed at the end", "<R X=\"1\">" + body + "<!-- c --></R>", [](int) { return Next::Drop; }, all + " restart",
         all},
        {"no children", "<R X=\"1\"/>", [](int) { return Next::Drop; }, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PCMessageXML::Document doc;
        Teller teller;
        teller.describe = [&](int e) { return describe(doc, e); };
        teller.decide = c.decide;
        doc.readMessage(c.text, std::span<const QLatin1StringView>(std::array{QLatin1StringView("P")}), 512, &teller);
        EXPECT_EQ(teller.told.join(QLatin1Char(' ')), c.told);
        EXPECT_EQ(children(doc), c.left);
        EXPECT_EQ(doc.attribute(0, QLatin1StringView("X")), u"1");
    }
}

namespace {

// The elements of a read document as one text: names, the attributes of the names asked for,
// texts (of elements without children), children, nested in brackets.
QString tree(const PCMessageXML::Document& doc, int e = 0) {
    QString out = doc.element(e).name.toString();
    for (const char* a : {"A", "B", "C"}) {
        const QStringView v = doc.attribute(e, QLatin1StringView(a));
        if (!v.isNull())
            out += QStringLiteral(" %1=\"%2\"").arg(QLatin1StringView(a), v.toString());
    }
    if (doc.element(e).firstChild < 0)
        return out + QLatin1Char('[') + doc.text(e).toString() + QLatin1Char(']');
    out += QLatin1Char('{');
    for (int c = doc.element(e).firstChild; c >= 0; c = doc.element(c).nextSibling)
        out += tree(doc, c) + QLatin1Char(' ');
    return out + QLatin1Char('}');
}

} // namespace

// A message read in place, its texts and attribute values decoded over themselves once the whole
// text is known to be read so, reads as it reads beside its text: the same elements, attributes
// and texts, and a text beyond the reader still goes whole, unchanged, to the parser (or is
// refused by it alike). A text still shared with its caller is left as the caller has it.
TEST(PCMessageXML, MessagesReadInPlaceAsBesideTheirText) {
    QString large;
    for (int i = 0; large.size() < 100000; ++i)
        large += QStringLiteral("行%1 &amp;lt;b&amp;gt; &#13;\r\n😀 ").arg(i);
    const QString cases[] = {
        "<R A=\"1\"><X>plain</X><Y/></R>",
        "<R A=\"a &amp; b&#10;c\" B='&quot;x&apos;'><X C=\"\t\r\n\">&lt;v&gt; 中文 😀</X></R>",
        "<R><X>a\r\nb\rc&#x41;&#65;</X><Y>  </Y><Z> \t</Z><W>x</W></R>",
        "<?xml version=\"1.0\"?>\r\n<R><X>" + large + "</X><Y>&lt;after&gt;</Y></R>",
        "<R><X>&amp;</X><!-- a comment: the parser reads the rest --><Y>&lt;</Y></R>",
        "<R><X>&lt;</X><Y><![CDATA[<raw>]]></Y></R>",
        "<R><X>" + large + "</X><Y>&nbsp;</Y></R>",
        "<R A=\"&amp;\"><X>&lt;</X><Y>never closed</R>",
        "<R><X>&#0;</X></R>",
        "<R><X>x</X></R><R/>",
        "<R><X>text<Y A='&lt;'/>more &amp; more</X></R>",
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.left(80).toStdString());
        QString beside, inPlace;
        try {
            PCMessageXML::Document doc;
            doc.readMessage(text);
            beside = tree(doc);
        } catch (const std::exception& e) {
            beside = QStringLiteral("error: ") + QString::fromUtf8(e.what());
        }
        const QString pristine(text.constData(), text.size()); // a copy of its own
        for (const bool shared : {false, true}) {
            QString handed = shared ? text : pristine;
            if (!shared)
                handed.detach();
            try {
                PCMessageXML::Document doc;
                doc.readMessageInPlace(std::move(handed));
                inPlace = tree(doc);
            } catch (const std::exception& e) {
                inPlace = QStringLiteral("error: ") + QString::fromUtf8(e.what());
            }
            EXPECT_EQ(inPlace, beside) << "shared: " << shared;
            EXPECT_EQ(text, pristine) << "shared: " << shared;
        }
    }
}

// Whether a values text reads in place (and whether a value list takes it) is told without
// spoiling it, as reading it in place tells.
TEST(PCMessageXML, ValuesToldToReadInPlaceAsTheyRead) {
    const char16_t* const cases[] = {
        u"<VALUES><A>1</A><B/></VALUES>",
        u" <?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<VALUES><A>a &amp; &lt;b&gt;\r\n😀</A></VALUES> ",
        u"<VALUES/>",
        u"<VALUES K=\"1\"><A>1</A></VALUES>",
        u"<VALUES><A K='x'>1</A></VALUES>",
        u"<VALUES><A><B/></A></VALUES>",
        u"<VALUES><A>1<!-- c --></A></VALUES>",
        u"<VALUES><A>&nbsp;</A></VALUES>",
        u"<VALUES><A>1</A>",
        u"<VALUES><A>&#0;</A></VALUES>",
        u"",
    };
    for (const char16_t* c : cases) {
        const QString text = QString::fromUtf16(c);
        SCOPED_TRACE(text.toStdString());
        PCMessageXML::Document told, read;
        const bool tells = told.readsInPlace(text);
        QString spoilt(text.constData(), text.size());
        EXPECT_EQ(tells, read.readValuesInPlace(std::move(spoilt)));
        PCValueList list;
        EXPECT_EQ(PCValueList::takesValuesStr(text), list.takeValuesStr(QString(text.constData(), text.size())));
    }
}
