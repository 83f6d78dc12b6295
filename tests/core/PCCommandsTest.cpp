#include "core/base/PCCommands.h"
#include "core/base/PCException.h"
#include "core/base/PCMessageXML.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A batch as the client facade fills it: two commands, client information, flags, session.
void fill(PCCommands& b) {
    b.InTran = true;
    b.ErrorContinue = false;
    b.SetERI(" fin.voucher.edit ");
    b.SessionID = "sess-1";
    b.ClientInfoList->SetValue("_USERID", "u1");
    b.ClientInfoList->SetValue("_USERCODE", "Z01");
    b.ClientInfoList->SetValue("_USERNAME", "张三 <admin> & \"co\"");
    b.ClientInfoList->SetValue("_HOSTNAME", "host-a");
    PCValueList params;
    params.SetValue("asParam", "<DATASET><ALIAS>a&b</ALIAS></DATASET>");
    params.SetValue("note", "line1\nline2\ttab");
    b.AddItem(-1, "DATASET", "FIN.VOUCHER.LIST", "QUERY", "Retrieve", " a ~ b ~~c", params.GetValuesStr());
    PCCommand* second = b.AddItem(-1, "SYS", "_PP.APP.SVRAPP", "", "getEntityDefByCache", "", "");
    second->SetParams("asEntityCode", "x'y\"z");
}

void expectSameCommand(const PCCommand* a, const PCCommand* b) {
    EXPECT_EQ(a->SN, b->SN);
    EXPECT_EQ(a->ERI, b->ERI);
    EXPECT_EQ(a->Action, b->Action);
    EXPECT_EQ(a->Verb, b->Verb);
    EXPECT_EQ(a->ServiceName, b->ServiceName);
    EXPECT_EQ(a->getIDs(), b->getIDs());
    EXPECT_EQ(a->IDs->Count(), b->IDs->Count());
    ASSERT_EQ(a->ParamList->GetCount(), b->ParamList->GetCount());
    for (int i = 0; i < a->ParamList->GetCount(); ++i) {
        EXPECT_EQ(a->ParamList->GetValueNameByIndex(i), b->ParamList->GetValueNameByIndex(i));
        EXPECT_EQ(a->ParamList->GetValueByIndex(i), b->ParamList->GetValueByIndex(i));
    }
}

void expectSameBatch(const PCCommands& a, const PCCommands& b) {
    EXPECT_EQ(a.InTran, b.InTran);
    EXPECT_EQ(a.ErrorContinue, b.ErrorContinue);
    EXPECT_EQ(a.ERI, b.ERI);
    EXPECT_EQ(a.SessionID, b.SessionID);
    EXPECT_EQ(a.ClientInfoList->GetValuesStr(), b.ClientInfoList->GetValuesStr());
    ASSERT_EQ(a.GetCommandCount(), b.GetCommandCount());
    for (int i = 0; i < a.GetCommandCount(); ++i)
        expectSameCommand(a.GetCommandByIndex(i), b.GetCommandByIndex(i));
}

} // namespace

TEST(PCCommands, RoundTripThroughTheCompressedTransport) {
    PCCommands sent;
    fill(sent);
    const QString wire = PCTools::CompressStrForWS(sent.GetStr());
    PCCommands received(PCTools::DeCompressStrForWS(wire));
    expectSameBatch(sent, received);
    EXPECT_EQ(received.ERI, "FIN");
    EXPECT_TRUE(received.InTran);
    const PCCommand* c = received.GetCommandByIndex(0);
    EXPECT_EQ(c->IDs->Count(), 4);
    EXPECT_EQ(c->getIDs(), "a~b~~c");
    EXPECT_EQ(c->GetParams("ASPARAM"), "<DATASET><ALIAS>a&b</ALIAS></DATASET>");
    EXPECT_EQ(c->GetParams("note"), "line1\nline2\ttab");
    EXPECT_EQ(c->GetUserName(), "张三 <admin> & \"co\"");
    EXPECT_EQ(received.GetCommandByIndex(1)->GetParams("asEntityCode"), "x'y\"z");
    // Written again, the text is the same.
    EXPECT_EQ(received.GetStr(), sent.GetStr());
}

TEST(PCCommands, WireFormat) {
    PCCommands b;
    b.SetERI("fin");
    PCCommand* c = b.AddItem(-1, "DATASET", "FIN.V.L", "A", "Retrieve", "1~2", "");
    const QString text = b.GetStr();
    EXPECT_TRUE(text.startsWith("<COMMANDS INTRAN=\"FALSE\" ERRORCONTINUE=\"FALSE\" ERI=\"FIN\" SESSION=\"\">"
                                "<CLIENTINFOS>&lt;?xml"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("<COMMAND CMDSN=\"" + c->SN +
                              "\" ERI=\"FIN.V.L\" ACTION=\"A\" VERB=\"Retrieve\" IDS=\"1~2\" SERVICENAME=\"DATASET\">"
                              "<PARAMS>&lt;?xml"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("</PARAMS></COMMAND></COMMANDS>"));
    EXPECT_FALSE(text.contains("<VALUES")); // nested texts travel escaped, never as markup
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$")
                    .match(c->SN)
                    .hasMatch())
        << c->SN.toStdString();
    EXPECT_NE(c->SN, b.AddItem(-1, "", "", "", "", "", "")->SN);
}

TEST(PCCommands, AttributesAndTextsKeepEveryCharacter) {
    PCCommands sent;
    sent.SessionID = "a\tb\nc\r\"d\" <e> & 'f' 中";
    PCCommand* c = sent.AddItem(-1, "S\t1", "M.E", "x\ny", "v", "", "");
    c->SN = "{sn}\x01";
    PCCommands received(sent.GetStr());
    EXPECT_EQ(received.SessionID, sent.SessionID);
    const PCCommand* r = received.GetCommandByIndex(0);
    EXPECT_EQ(r->ServiceName, "S\t1");
    EXPECT_EQ(r->Action, "x\ny");
    EXPECT_EQ(r->SN, "{sn}\x01");
}

TEST(PCCommands, ReadingRules) {
    const QString values = "&lt;VALUES&gt;&lt;X&gt;1&lt;/X&gt;&lt;/VALUES&gt;";
    const QString text = "<COMMANDS INTRAN=\" true \" ERI=\" fin \" SESSION=\" s \">"
                         "<CLIENTINFOS>" +
                         values +
                         "</CLIENTINFOS>"
                         "<OTHER/>"
                         "<COMMAND VERB=\"v\"><PARAMS>" +
                         values +
                         "</PARAMS></COMMAND>"
                         "<command CMDSN=\"k\" IDS=\" x \"><PARAMS>" +
                         values +
                         "</PARAMS></command>"
                         "<COMMAND><PARAMS>" +
                         values +
                         "</PARAMS></COMMAND>"
                         "</COMMANDS>";
    PCCommands b(text);
    EXPECT_TRUE(b.InTran);
    EXPECT_FALSE(b.ErrorContinue); // missing
    EXPECT_EQ(b.ERI, "FIN");
    EXPECT_EQ(b.SessionID, " s ");
    ASSERT_EQ(b.GetCommandCount(), 3);
    EXPECT_EQ(b.GetCommandByIndex(0)->SN, ""); // no CMDSN
    EXPECT_EQ(b.GetCommandByIndex(1)->getIDs(), "x");
    EXPECT_EQ(b.GetCommandBySN(""), b.GetCommandByIndex(0));
    EXPECT_EQ(b.GetCommandBySN("K"), b.GetCommandByIndex(1));
    EXPECT_EQ(b.GetCommandBySN("none"), nullptr);
    EXPECT_EQ(b.GetCommandByIndex(3), nullptr);
    EXPECT_EQ(b.GetCommandByIndex(-1), nullptr);

    // The empty text changes nothing but the commands; a blank one is the parser's error.
    b.SetStr("");
    EXPECT_EQ(b.GetCommandCount(), 0);
    EXPECT_TRUE(b.InTran);
    EXPECT_EQ(b.SessionID, " s ");
    EXPECT_EQ(b.ClientInfoList->GetPropValue("X"), "1");
    EXPECT_THROW(b.SetStr(" "), Exception);
}

// The flags of a batch read as the platform reads a true text, both of them.
TEST(PCCommands, FlagsReadAsTrueTexts) {
    const char* const flags[] = {"TRUE",  "true", " TrUe ", "&#9;true&#10;", "&#1;TRUE",   "1", "yes", "TRUE1", "TRU",
                                 "FALSE", "",     " ",      "T RUE",         "\xc3\xbeRUE"};
    for (const char* flag : flags) {
        const QString text = QString::fromUtf8(flag);
        PCCommands b(QStringLiteral("<COMMANDS INTRAN=\"%1\" ERRORCONTINUE=\"%1\"><CLIENTINFOS>&lt;VALUES/&gt;"
                                    "</CLIENTINFOS></COMMANDS>")
                         .arg(text));
        PCMessageXML::Document doc;
        // The document keeps views into the text it read: the text must outlive them.
        const QString message = QStringLiteral("<A V=\"%1\"/>").arg(text);
        doc.readMessage(message);
        const bool expected = qv::isTrueText(doc.attribute(0, QLatin1StringView("V")).toString());
        EXPECT_EQ(b.InTran, expected) << flag;
        EXPECT_EQ(b.ErrorContinue, expected) << flag;
    }
}

TEST(PCCommands, MalformedBatchesAreRefused) {
    const QString values = "&lt;VALUES/&gt;";
    const QString cases[] = {
        "<COMMANDS><COMMAND><PARAMS>" + values + "</PARAMS></COMMAND></COMMANDS>",  // no CLIENTINFOS
        "<COMMANDS><CLIENTINFOS></CLIENTINFOS></COMMANDS>",                         // empty CLIENTINFOS
        "<COMMANDS><CLIENTINFOS>" + values + "</CLIENTINFOS><COMMAND/></COMMANDS>", // no PARAMS
        "<COMMANDS><CLIENTINFOS>" + values + "</CLIENTINFOS><COMMAND><PARAMS/></COMMAND></COMMANDS>",
        "<COMMANDS><CLIENTINFOS>" + values + "</CLIENTINFOS>",            // not well-formed
        "<COMMANDS><CLIENTINFOS>&lt;VALUES&gt;</CLIENTINFOS></COMMANDS>", // inner text not well-formed
        "<COMMANDS><CLIENTINFOS>" + values +
            "</CLIENTINFOS><COMMAND><PARAMS>&lt;VALUES&gt;&lt;A&gt;</PARAMS>"
            "</COMMAND></COMMANDS>", // parameters not well-formed
    };
    for (const QString& t : cases)
        EXPECT_THROW(PCCommands b(t), Exception) << t.toStdString();

    // Commands read before a bad one stay.
    PCCommands b;
    EXPECT_THROW(b.SetStr("<COMMANDS><CLIENTINFOS>" + values + "</CLIENTINFOS><COMMAND><PARAMS>" + values +
                          "</PARAMS></COMMAND><COMMAND/></COMMANDS>"),
                 Exception);
    EXPECT_EQ(b.GetCommandCount(), 1);
}

// The commands are built while the batch text is read, yet the batch reads as when its commands
// are read after the whole text: in their order, whatever stands between them or after them (the
// client information too), each once when the text goes to the XML parser only at its end.
TEST(PCCommands, CommandsReadAsAfterTheWholeText) {
    PCCommands sent;
    fill(sent);
    sent.AddItem(-1, "DATASET", "FIN.VOUCHER.LIST", "SAVE", "Update", "3", "");
    const QString text = sent.GetStr();
    const qsizetype infosEnd = text.indexOf("</CLIENTINFOS>") + 14;
    const QString infos = text.mid(text.indexOf("<CLIENTINFOS>"), infosEnd - text.indexOf("<CLIENTINFOS>"));
    QString moved = text;
    moved.remove(text.indexOf("<CLIENTINFOS>"), infos.size());
    moved.insert(moved.lastIndexOf("</COMMANDS>"), infos);
    QString between = text;
    between.replace("</COMMAND><COMMAND", "</COMMAND><OTHER><COMMAND/></OTHER><COMMAND");
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"as written", text},
        {"client information last", moved},
        {"other elements between", between},
        {"a comment at the end", QString(text).replace("</COMMANDS>", "<!-- c --></COMMANDS>")},
        {"character data at the end", QString(text).replace("</COMMANDS>", "<X><![CDATA[x]]></X></COMMANDS>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PCCommands read;
        fill(read); // replaced
        read.SetStr(c.text);
        expectSameBatch(read, sent);
        EXPECT_EQ(read.children().size(), sent.GetCommandCount());
        EXPECT_EQ(read.GetStr(), text);
    }
}

// A batch whose text or client information fails keeps no command, even one read before the
// failing part; a failing command fails once the client information read well, and the commands
// before it stay. The error is the one that reading the commands after the whole text gives.
TEST(PCCommands, FailuresAsWhenCommandsAreReadAfterTheText) {
    const QString values = "&lt;VALUES/&gt;";
    const QString good = "<COMMAND CMDSN=\"g\"><PARAMS>" + values + "</PARAMS></COMMAND>";
    const QString bad = "<COMMAND CMDSN=\"b\"><PARAMS><X/></PARAMS></COMMAND>";
    const QString badInfos = "<CLIENTINFOS>&lt;VALUES&gt;</CLIENTINFOS>";
    const QString goodInfos = "<CLIENTINFOS>" + values + "</CLIENTINFOS>";
    auto messageOf = [](const QString& text, int& left) {
        PCCommands b;
        fill(b);
        try {
            b.SetStr(text);
        } catch (const std::exception& e) {
            left = b.GetCommandCount();
            return qv::messageOf(e);
        }
        left = b.GetCommandCount();
        return QStringLiteral("no error");
    };
    int left = 0;
    const QString infosError = messageOf("<COMMANDS>" + badInfos + "</COMMANDS>", left);
    const QString commandError = messageOf("<COMMANDS>" + goodInfos + bad + "</COMMANDS>", left);
    // The XML parser's own error for a text that is not well-formed.
    auto textError = [](const QString& text) {
        PCMessageXML::Document doc;
        try {
            doc.readMessage(text);
        } catch (const std::exception& e) {
            return qv::messageOf(e);
        }
        return QStringLiteral("no error");
    };
    ASSERT_NE(infosError, "no error");
    ASSERT_NE(commandError, "no error");
    const struct {
        const char* name;
        QString text;
        QString error;
        int left;
    } cases[] = {
        {"client information after commands", "<COMMANDS>" + good + good + badInfos + "</COMMANDS>", infosError, 0},
        {"client information after a bad command", "<COMMANDS>" + good + bad + badInfos + "</COMMANDS>", infosError, 0},
        {"no client information", "<COMMANDS>" + good + good + "</COMMANDS>", messageOf("<COMMANDS/>", left), 0},
        {"bad command between good ones", "<COMMANDS>" + good + good + bad + good + goodInfos + "</COMMANDS>",
         commandError, 2},
        {"bad text after commands", "<COMMANDS>" + goodInfos + good + good + "<COMMANDS>", {}, 0},
        {"bad command in a bad text", "<COMMANDS>" + goodInfos + good + bad + "<COMMANDS>", {}, 0},
    };
    for (const auto& c : cases) {
        const QString error = c.error.isNull() ? textError(c.text) : c.error;
        ASSERT_NE(error, "no error") << c.name;
        EXPECT_EQ(messageOf(c.text, left).toStdString(), error.toStdString()) << c.name;
        EXPECT_EQ(left, c.left) << c.name;
    }
}

// The lists of a read command are built when first used; changed then, they are written as
// changed, and the commands left alone are written as they were read. Small, large and foreign
// (beyond the plain values form) parameter texts alike.
TEST(PCCommands, ListsOfReadCommandsChangedAndWrittenAgain) {
    PCCommands sent;
    fill(sent);
    sent.AddItem(-1, "S", "M.E", "", "v", "7", "")->SetParams("big", QString(5000, QChar(u'<')));
    sent.AddItem(-1, "S", "M.E", "", "v", "8", "<VALUES A='1'><X>1</X></VALUES>");
    const QString text = sent.GetStr();
    const struct {
        const char* name;
        std::function<void(PCCommand*)> change;
    } cases[] = {
        {"nothing", [](PCCommand*) {}},
        {"identifier added", [](PCCommand* c) { c->IDs->Add("z"); }},
        {"parameter set", [](PCCommand* c) { c->SetParams("ASPARAM", "new"); }},
        {"parameter added", [](PCCommand* c) { c->SetParams("added", "1"); }},
        {"parameter deleted",
         [](PCCommand* c) {
             if (c->ParamList->GetCount() > 0)
                 c->ParamList->DeleteName(c->ParamList->GetValueNameByIndex(0));
         }},
        {"lists replaced",
         [](PCCommand* c) {
             c->IDs = new PCStringList("q~r", "~");
             c->ParamList = new PCValueList;
             c->SetParams("only", "this");
         }},
    };
    for (const auto& k : cases)
        for (int changed = 0; changed < sent.GetCommandCount(); ++changed) {
            PCCommands read(text);
            PCCommands expected(text);
            for (PCCommands* b : {&read, &expected})
                for (int i = 0; i < b->GetCommandCount(); ++i)
                    if (i == changed) {
                        // `expected` sees its lists before the change, `read` only through it.
                        if (b == &expected)
                            expectSameCommand(b->GetCommandByIndex(i), sent.GetCommandByIndex(i));
                        k.change(b->GetCommandByIndex(i));
                    }
            const QString again = read.GetStr();
            EXPECT_EQ(again, expected.GetStr()) << k.name << " " << changed;
            if (std::string(k.name) == "nothing") {
                EXPECT_EQ(again, text);
            }
            PCCommands reread(again);
            expectSameBatch(reread, expected);
        }
}

// Read commands keep what they read whatever becomes of the batch text afterwards: a string of
// its own that is changed or let go (the commands hold it), or raw characters that their owner
// overwrites (the commands hold copies).
TEST(PCCommands, ReadCommandsOutliveTheirText) {
    PCCommands sent;
    fill(sent);
    const QString text = sent.GetStr();
    const struct {
        const char* name;
        bool raw;
        bool letGo; // else overwritten in place
    } cases[] = {
        {"own string changed", false, false}, {"own string let go", false, true}, {"raw characters", true, false}};
    for (const auto& k : cases) {
        std::vector<char16_t> chars(text.utf16(), text.utf16() + text.size());
        QString given = k.raw ? QString::fromRawData(reinterpret_cast<const QChar*>(chars.data()), text.size())
                              : QString(text.constData(), text.size());
        PCCommands read(given);
        if (k.raw)
            std::fill(chars.begin(), chars.end(), u'#');
        else if (k.letGo)
            given = QString();
        else
            given.fill(u'#');
        ASSERT_EQ(read.GetCommandCount(), sent.GetCommandCount()) << k.name;
        for (int i = 0; i < sent.GetCommandCount(); ++i) {
            const PCCommand* expected = sent.GetCommandByIndex(i);
            const PCCommand* got = read.GetCommandByIndex(i);
            for (int p = 0; p < expected->ParamList->GetCount(); ++p) {
                const QString name = expected->ParamList->GetValueNameByIndex(p);
                EXPECT_EQ(got->GetParams(name), expected->GetParams(name)) << k.name << " " << i;
            }
            expectSameCommand(got, expected);
        }
        EXPECT_EQ(read.GetStr(), text) << k.name;
    }
}

// The serial numbers of a batch's commands are read into blocks they share: each stays its own
// string, ends where its text ends, outlives the batch and changes alone.
TEST(PCCommands, SerialNumbersReadAsTheirOwnStrings) {
    const QString guid = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    const struct {
        const char* name;
        QString cmdsn; // the CMDSN attribute as written; a null string leaves it out
    } cases[] = {
        {"a GUID", guid},
        {"empty", QStringLiteral("")},
        {"missing", QString()},
        {"one character", QStringLiteral("7")},
        {"CJK and a surrogate pair", QStringLiteral("序号-\U0001F600-一")},
        {"escaped markup", QStringLiteral("<&\"'>")},
        {"longer than a GUID", QString(100, u'S')},
        {"at the longest kept together", QString(64, u'K')},
        {"one past it", QString(65, u'L')},
    };
    const auto escaped = [](const QString& values) {
        QString out;
        PCMessageXML::appendText(out, values);
        return out;
    };
    for (const auto& k : cases) {
        // Several commands in one batch, so that the block is shared and grows past its first size.
        constexpr int kCommands = 70;
        QString text = QStringLiteral("<COMMANDS ERI=\"FIN\"><CLIENTINFOS>") + escaped(PCValueList().GetValuesStr()) +
                       QStringLiteral("</CLIENTINFOS>");
        std::vector<QString> expected;
        for (int i = 0; i < kCommands; ++i) {
            const QString sn = k.cmdsn.isNull() ? QString() : k.cmdsn + (i % 2 ? QString::number(i) : QString());
            expected.push_back(sn);
            QString attr;
            if (!sn.isNull())
                PCMessageXML::appendAttr(attr, u"CMDSN", sn);
            text += QStringLiteral("<COMMAND") + attr + QStringLiteral(" ERI=\"FIN.A.B\" VERB=\"V\"><PARAMS>") +
                    escaped(PCValueList().GetValuesStr()) + QStringLiteral("</PARAMS></COMMAND>");
        }
        text += QStringLiteral("</COMMANDS>");
        std::vector<QString> kept;
        {
            PCCommands read(text);
            ASSERT_EQ(read.GetCommandCount(), kCommands) << k.name;
            for (int i = 0; i < kCommands; ++i) {
                const QString& sn = read.GetCommandByIndex(i)->SN;
                EXPECT_EQ(sn, expected[size_t(i)]) << k.name << " " << i;
                EXPECT_EQ(sn.isNull(), expected[size_t(i)].isNull()) << k.name << " " << i;
                if (!sn.isNull()) {
                    EXPECT_EQ(sn.utf16()[sn.size()], u'\0') << k.name << " " << i;
                }
                EXPECT_NE(read.GetCommandBySN(expected[size_t(i)]), nullptr) << k.name << " " << i;
            }
            // One changed in place (appended to, and overwritten) leaves its neighbours as they are.
            read.GetCommandByIndex(3)->SN += QStringLiteral("-changed");
            read.GetCommandByIndex(4)->SN.fill(u'#');
            expected[3] += QStringLiteral("-changed");
            expected[4].fill(u'#');
            for (int i = 0; i < kCommands; ++i) {
                EXPECT_EQ(read.GetCommandByIndex(i)->SN, expected[size_t(i)]) << k.name << " " << i;
                kept.push_back(read.GetCommandByIndex(i)->SN);
            }
        }
        // Kept beyond the batch, and the last of a block changed once its neighbours are gone.
        for (int i = 0; i < kCommands; ++i)
            EXPECT_EQ(kept[size_t(i)], expected[size_t(i)]) << k.name << " " << i;
        QString last = kept.back();
        kept.clear();
        last += QStringLiteral("+");
        EXPECT_EQ(last, expected.back() + QStringLiteral("+")) << k.name;
    }
}

// A read command answers a parameter before its list is made as the list answers it.
TEST(PCCommands, ParametersReadBeforeTheirListIsMade) {
    PCCommands sent;
    sent.SetERI("M");
    sent.AddItem(-1, "S", "M.E", "", "v", "",
                 "<VALUES><AB>1</AB><AB>2</AB><lower>x</lower><E/><ASID>42</ASID></VALUES>");
    sent.AddItem(-1, "S", "M.E", "", "v", "", "<VALUES/>");
    const QString text = sent.GetStr();
    // Names of printable ASCII are answered from what was read; the others by the list, made then.
    const struct {
        const char* name;
        bool withoutList;
    } names[] = {{"AB", true}, {"ab", true},   {"aB\x7f", true}, {"lower", true},    {"LOWER", true}, {"e", true},
                 {"E", true},  {"asID", true}, {"ASID", true},   {"missing", true},  {" ab ", false}, {"aB\t", false},
                 {"", false},  {" ", false},   {"a b", false},   {"\xc3\xa4", false}};
    for (int command = 0; command < sent.GetCommandCount(); ++command)
        for (const auto& [name, withoutList] : names) {
            PCCommands fresh(text);
            PCCommands built(text);
            built.GetCommandByIndex(command)->ParamList.Ptr();
            const QString n = QString::fromUtf8(name);
            const QString expected = built.GetCommandByIndex(command)->GetParams(n);
            const QString got = fresh.GetCommandByIndex(command)->GetParams(n);
            EXPECT_EQ(got, expected) << command << " '" << name << "'";
            EXPECT_EQ(got.isNull(), expected.isNull()) << command << " '" << name << "'";
            // Reading made the list only when it had to, and changed nothing the list holds.
            EXPECT_EQ(fresh.GetCommandByIndex(command)->ParamList.made() == nullptr, withoutList) << name;
            EXPECT_EQ(fresh.GetCommandByIndex(command)->ParamList->GetPropValue(n), expected) << name;
            EXPECT_EQ(fresh.GetStr(), text);
        }
}

// Commands whose parameters are read with the batch text, read after it, or built at once (large
// ones) stand side by side in a batch; each answers its own parameters, before and after its list
// is made, whether the batch text is a string of its own or raw characters of the caller.
TEST(PCCommands, ParametersOfEveryReadingInOneBatch) {
    const QString large(17000, u'x');
    const struct {
        QString params; // as it stands between <PARAMS> and </PARAMS>
        std::vector<std::pair<const char*, QString>> values;
    } commands[] = {
        {"&lt;VALUES&gt;&lt;A&gt;1&lt;/A&gt;&lt;B&gt;two&lt;/B&gt;&lt;/VALUES&gt;", {{"A", "1"}, {"B", "two"}}},
        {"&lt;VALUES&gt;&lt;C&gt;&#65;&lt;/C&gt;&lt;/VALUES&gt;", {{"C", "A"}}}, // a reference of the batch text
        {"&lt;VALUES&gt;&lt;D&gt;" + large + "&lt;/D&gt;&lt;/VALUES&gt;", {{"D", large}}},
        {"&lt;VALUES/&gt;", {}},
        {"&lt;VALUES&gt;&lt;A&gt;3&lt;/A&gt;&lt;E&gt;&amp;lt;x&amp;gt;&lt;/E&gt;&lt;/VALUES&gt;",
         {{"A", "3"}, {"E", "<x>"}}},
        // A CR of the values text reads as a line feed.
        {"&lt;VALUES&gt;&lt;C&gt;a&#13;b&lt;/C&gt;&lt;B&gt;2&lt;/B&gt;&lt;/VALUES&gt;", {{"C", "a\nb"}, {"B", "2"}}},
        {"&lt;VALUES&gt;&lt;B&gt;last&lt;/B&gt;&lt;/VALUES&gt;", {{"B", "last"}}},
    };
    QString text = "<COMMANDS ERI=\"M\"><CLIENTINFOS>&lt;VALUES/&gt;</CLIENTINFOS>";
    for (const auto& c : commands)
        text += "<COMMAND VERB=\"v\"><PARAMS>" + c.params + "</PARAMS></COMMAND>";
    text += "</COMMANDS>";
    for (const bool raw : {false, true}) {
        std::vector<char16_t> chars(text.utf16(), text.utf16() + text.size());
        const QString given = raw ? QString::fromRawData(reinterpret_cast<const QChar*>(chars.data()), text.size())
                                  : QString(text.constData(), text.size());
        PCCommands read(given);
        PCCommands listed(given);
        ASSERT_EQ(read.GetCommandCount(), int(std::size(commands))) << raw;
        for (int i = 0; i < read.GetCommandCount(); ++i) {
            listed.GetCommandByIndex(i)->ParamList.Ptr();
            for (const char* name : {"A", "B", "C", "D", "E"}) {
                QString expected;
                for (const auto& [n, v] : commands[i].values)
                    if (QLatin1String(n) == QLatin1String(name))
                        expected = v;
                EXPECT_EQ(read.GetCommandByIndex(i)->GetParams(name), expected) << raw << " " << i << " " << name;
                EXPECT_EQ(listed.GetCommandByIndex(i)->ParamList->GetPropValue(name), expected)
                    << raw << " " << i << " " << name;
            }
            EXPECT_EQ(listed.GetCommandByIndex(i)->ParamList->GetCount(), int(commands[i].values.size())) << raw << i;
        }
    }
}

// A command's attributes are read by name, in whatever order and number they stand.
TEST(PCCommands, CommandAttributesInAnyOrder) {
    const struct {
        const char* attributes;
        const char* expected; // SN|ERI|Action|Verb|IDs|ServiceName
    } cases[] = {
        {R"(CMDSN="1" ERI="M.E" ACTION="a" VERB="v" IDS="x~y" SERVICENAME="S")", "1|M.E|a|v|x~y|S"},
        {R"(SERVICENAME="S" IDS="x~y" VERB="v" ACTION="a" ERI="M.E" CMDSN="1")", "1|M.E|a|v|x~y|S"},
        {R"(CMDSN="1" ERI="M.E" VERB="v" ACTION="a" IDS="x~y" SERVICENAME="S")", "1|M.E|a|v|x~y|S"},
        {R"(CMDSN="1" ERI="M.E" VERB="v" IDS="x~y" SERVICENAME="S")", "1|M.E||v|x~y|S"},
        {R"(CMDSN="1" ERI="M.E" ACTION="a" VERB="v" IDS="x~y" SERVICENAME="S" X="z")", "1|M.E|a|v|x~y|S"},
        {R"(X="z" ERI="M.E" ACTION="a" VERB="v" IDS="x~y" SERVICENAME="S")", "|M.E|a|v|x~y|S"},
        {R"(cmdsn="1" eri="M.E" action="a" verb="v" ids="x~y" servicename="S")", "|||||"},
        {R"(CMDSN="1" ERI="M.E" ACTION="a" VERB="v" IDS="x~y" SERVICENAMES="S")", "1|M.E|a|v|x~y|"},
        {"", "|||||"},
        // In the written order but cut short, or a name repeated: the first of a name counts.
        {R"(CMDSN="1" ERI="M.E")", "1|M.E||||"},
        {R"(CMDSN="1" CMDSN="2" ERI="M.E" ACTION="a" VERB="v" IDS="x~y" SERVICENAME="S")", "1|M.E|a|v|x~y|S"},
        {R"(CMDSN="1" ERI="M.E" ERI="N.F" ACTION="a")", "1|M.E|a|||"},
        {R"(CMDSN="1" ERI="M.E" ACTION="a" VERB="v" IDS="x~y" SERVICENAME="S" CMDSN="2")", "1|M.E|a|v|x~y|S"},
    };
    for (const auto& c : cases) {
        // Twice, so that the second command is read with the first one before it.
        const QString command =
            QStringLiteral("<COMMAND %1><PARAMS>&lt;VALUES/&gt;</PARAMS></COMMAND>").arg(QLatin1String(c.attributes));
        const QString text = "<COMMANDS><CLIENTINFOS>&lt;VALUES/&gt;</CLIENTINFOS>" + command + command + "</COMMANDS>";
        PCCommands b(text);
        ASSERT_EQ(b.GetCommandCount(), 2) << c.attributes;
        for (int i = 0; i < 2; ++i) {
            const PCCommand* k = b.GetCommandByIndex(i);
            const QString got = QStringList{k->SN, k->ERI, k->Action, k->Verb, k->getIDs(), k->ServiceName}.join('|');
            EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.attributes << " " << i;
        }
    }
}

// The client information is read with the batch text as the value list reads the text on its
// own, whatever form it has.
TEST(PCCommands, ClientInformationReadAsTheListReadsIt) {
    PCValueList written;
    written.SetValue("_USERID", "u1");
    written.SetValue("_USERNAME", "张三 <a> & \"b\"\r\nc");
    written.SetValue("_EMPTY", "");
    QString writtenText;
    written.appendValuesStrAsText(writtenText);
    const QString cases[] = {
        writtenText,
        "&lt;VALUES/&gt;",
        "&lt;VALUES&gt;&lt;_USERID&gt;u&lt;/_USERID&gt;&lt;/VALUES&gt;",
        "&lt;VALUES&gt;&#13;\n &lt;A&gt;1&lt;/A&gt;\n&lt;B/&gt;&lt;/VALUES&gt;",
        "&lt;VALUES&gt;&lt;A&gt;&amp;lt;b&amp;gt; &amp;amp;&amp;#65;&lt;/A&gt;&lt;/VALUES&gt;",
        "&lt;VALUES&gt;&lt;A&gt;  &lt;/A&gt;&lt;A&gt;twice&lt;/A&gt;&lt;/VALUES&gt;",
        "&lt;INFO&gt;&lt;A&gt;1&lt;/A&gt;&lt;/INFO&gt;",
        "&lt;VALUES X=\"1\"&gt;&lt;A&gt;1&lt;/A&gt;&lt;/VALUES&gt;",
        "&lt;VALUES&gt;&lt;A&gt;&lt;B&gt;1&lt;/B&gt;&lt;/A&gt;&lt;/VALUES&gt;",
        "&lt;VALUES&gt;&lt;A&gt;&lt;![CDATA[x&lt;y]]&gt;&lt;/A&gt;&lt;/VALUES&gt;",
        "&lt;?xml version=\"1.0\"?&gt;&lt;VALUES&gt;&lt;A&gt;1&lt;/A&gt;&lt;/VALUES&gt;",
        "&lt;?xml version=\"1.0\" encoding=\"GB2312\"?&gt;&lt;VALUES&gt;&lt;A&gt;1&lt;/A&gt;&lt;/VALUES&gt;",
        "&lt;?xml version=\"1.0\" encoding=\"GB2312\"?&gt;&#13;\n&lt;VALUES&gt;&lt;A&gt;1&lt;/A&gt;&lt;/VALUES&gt;",
        "&lt;?xml version=\"1.0\" encoding=\"GB2312\"?&gt;x&lt;VALUES/&gt;",
        "&lt;?xml version=\"1.0\" encoding=\"GB2312\" ?&gt;&lt;VALUES/&gt;",
        "&lt;VALUES&gt;&lt;A&gt;" + QString(17000, u'x') + "&lt;/A&gt;&lt;/VALUES&gt;",
        "&lt;VALUES&gt;&lt;A&gt;1&lt;/A&gt;&lt;/VALUES&gt;&lt;VALUES/&gt;",
        "&lt;VALUES&gt;&lt;A&gt;1&lt;/B&gt;&lt;/VALUES&gt;",
        "&lt;VALUES&gt;",
        " &lt;VALUES/&gt; ",
        "",
    };
    for (const QString& infos : cases) {
        const QString text = "<COMMANDS ERI=\"M\"><CLIENTINFOS>" + infos +
                             "</CLIENTINFOS><COMMAND VERB=\"v\"><PARAMS>&lt;VALUES/&gt;</PARAMS></COMMAND></COMMANDS>";
        PCMessageXML::Document doc;
        doc.readMessage(text);
        const QString decoded = doc.text(doc.child(0, QLatin1StringView("CLIENTINFOS"))).toString();
        // As the list reads a text held elsewhere (an empty one is no values text).
        std::optional<PCValueList> expected(std::in_place);
        try {
            expected->setValuesStr(decoded);
        } catch (const Exception&) {
            expected.reset();
        }
        if (!expected) {
            EXPECT_THROW(PCCommands b(text), Exception) << infos.left(200).toStdString();
            continue;
        }
        PCCommands read(text);
        EXPECT_EQ(read.ClientInfoList->GetValuesStr(), expected->GetValuesStr()) << infos.left(200).toStdString();
        ASSERT_EQ(read.ClientInfoList->GetCount(), expected->GetCount()) << infos.left(200).toStdString();
        // A value or the error that reading it raises.
        auto valueAt = [](const PCValueList& list, int i) {
            try {
                return list.GetValueNameByIndex(i) + "=" + list.GetValueByIndex(i);
            } catch (const Exception& e) {
                return QString::fromUtf8(e.what());
            }
        };
        for (int i = 0; i < expected->GetCount(); ++i)
            EXPECT_EQ(valueAt(*read.ClientInfoList, i), valueAt(*expected, i)) << infos.left(200).toStdString();
        // And the batch is written as it was read.
        PCCommands again(read.GetStr());
        EXPECT_EQ(again.GetStr(), read.GetStr()) << infos.left(200).toStdString();
    }
}

// Batches read one after another on a thread each keep their own texts, while the batches read
// before them live on and after they are gone.
TEST(PCCommands, BatchesReadOneAfterAnotherKeepTheirOwnTexts) {
    const struct {
        const char* eri;
        const char* expectedEri;
        const char* service;
        const char* verb;
        const char* action;
        const char* param; // the value of A as it stands escaped in the batch text
        const char* expectedParam;
        const char* user;
    } batches[] = {
        {" fin.x ", "FIN.X", "DATASET", "Retrieve", "QUERY", "&amp;amp;1", "&1", "&amp;lt;u1&amp;gt;"},
        {"fin.x", "FIN.X", "DATASET", "Retrieve", "QUERY", "2", "2", "u2"},
        {"hr", "HR", "SYS", "Login", "", "&amp;lt;3&amp;gt;", "<3>", "u3"},
        {"HR", "HR", "SYS", "Login", "", "&#65;", "A", ""},
        {"", "", "", "", "", "", "", "u5"},
        {"fin.x", "FIN.X", "DATASET", "Retrieve", "QUERY", "2", "2", "u2"},
    };
    auto textOf = [](const auto& b) {
        return QStringLiteral(
                   "<COMMANDS ERI=\"%1\"><CLIENTINFOS>&lt;VALUES&gt;&lt;_USERID&gt;%2&lt;/_USERID&gt;&lt;/"
                   "VALUES&gt;</CLIENTINFOS><COMMAND ERI=\"%1.E\" ACTION=\"%3\" VERB=\"%4\" SERVICENAME=\"%5\">"
                   "<PARAMS>&lt;VALUES&gt;&lt;A&gt;%6&lt;/A&gt;&lt;/VALUES&gt;</PARAMS></COMMAND></COMMANDS>")
            .arg(QString::fromUtf8(b.eri), QString::fromUtf8(b.user), QString::fromUtf8(b.action),
                 QString::fromUtf8(b.verb), QString::fromUtf8(b.service), QString::fromUtf8(b.param));
    };
    auto check = [](const PCCommands& read, const auto& b, size_t at) {
        EXPECT_EQ(read.ERI, QString::fromUtf8(b.expectedEri)) << at;
        EXPECT_EQ(read.ClientInfoList->GetPropValue("_USERID"),
                  QString::fromUtf8(b.user).replace("&amp;lt;", "<").replace("&amp;gt;", ">"))
            << at;
        ASSERT_EQ(read.GetCommandCount(), 1) << at;
        const PCCommand* c = read.GetCommandByIndex(0);
        EXPECT_EQ(c->ERI, QString::fromUtf8(b.eri) + ".E") << at;
        EXPECT_EQ(c->ServiceName, QString::fromUtf8(b.service)) << at;
        EXPECT_EQ(c->Verb, QString::fromUtf8(b.verb)) << at;
        EXPECT_EQ(c->Action, QString::fromUtf8(b.action)) << at;
        EXPECT_EQ(c->GetParams("A"), QString::fromUtf8(b.expectedParam)) << at;
    };
    std::vector<std::unique_ptr<PCCommands>> living;
    for (size_t i = 0; i < std::size(batches); ++i) {
        living.push_back(std::make_unique<PCCommands>(textOf(batches[i])));
        // Every other batch is let go at once: the next one is read after it is gone.
        for (size_t k = 0; k < living.size(); ++k)
            check(*living[k], batches[k], k);
        if (i % 2 == 1)
            living.back() = std::make_unique<PCCommands>(textOf(batches[i]));
    }
    for (size_t k = 0; k < living.size(); ++k) {
        check(*living[k], batches[k], k);
        EXPECT_EQ(living[k]->GetCommandByIndex(0)->ParamList->GetPropValue("A"),
                  QString::fromUtf8(batches[k].expectedParam))
            << k;
    }
}

TEST(PCCommands, ItemsAndErrors) {
    PCCommands b;
    PCCommand* first = b.AddItem(-1, "S", "M.E", "", "v1", "", "");
    PCCommand* second = b.AddItem(-1, "S", "M.E", "", "v2", "", "");
    PCCommand* front = b.AddItem(0, "S", "M.E", "", "v0", "", "");
    PCCommand* beyond = b.AddItem(99, "S", "M.E", "", "v3", "", "");
    ASSERT_EQ(b.GetCommandCount(), 4);
    EXPECT_EQ(b.GetCommandByIndex(0), front);
    EXPECT_EQ(b.GetCommandByIndex(1), first);
    EXPECT_EQ(b.GetCommandByIndex(3), beyond);
    EXPECT_EQ(b.GetCommandBySN(second->SN.toLower()), second);
    EXPECT_EQ(first->Batch, &b);
    EXPECT_EQ(first->parent(), &b);

    // A bad parameters text frees the new command and leaves the batch as it was.
    EXPECT_THROW(b.AddItem(-1, "S", "M.E", "", "v", "", "<broken"), Exception);
    EXPECT_EQ(b.GetCommandCount(), 4);
    PCCommand* blank = b.AddItem(-1, " "); // a blank text makes an empty command with a new SN
    EXPECT_EQ(blank->SN.size(), 38);
    EXPECT_EQ(b.GetCommandCount(), 5);

    for (int bad : {-1, 5}) {
        try {
            b.DeleteItem(bad);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), "错误项目所有无法删除命令");
        }
    }
    b.DeleteItem(0);
    EXPECT_EQ(b.GetCommandByIndex(0), first);
    b.Clear();
    EXPECT_EQ(b.GetCommandCount(), 0);
}

TEST(PCCommand, SetStrAndValidity) {
    PCCommand c("", "", "");
    try {
        c.SetStr("  \r\n");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "非法命令内容");
    }
    c.SetStr("<COMMAND CMDSN='{1}' ERI='M.E' VERB='Retrieve' IDS='a~b'><PARAMS>&lt;VALUES&gt;&lt;P&gt;v&lt;/P&gt;"
             "&lt;/VALUES&gt;</PARAMS></COMMAND>");
    EXPECT_EQ(c.SN, "{1}");
    EXPECT_EQ(c.GetParams("p"), "v");
    EXPECT_EQ(c.Action, "");

    struct Case {
        QString verb, eri;
        bool valid;
    } cases[] = {{"Retrieve", "M.E", true},
                 {"Retrieve", "M", false},
                 {" ", "M.E", false},
                 {"Retrieve", " ", false},
                 {"x", "M.E.A", true}};
    for (const auto& k : cases) {
        PCCommand cmd(k.eri, "", k.verb);
        EXPECT_EQ(cmd.GetIsValid(), k.valid) << k.verb.toStdString() << "/" << k.eri.toStdString();
    }
    PCCommand v("M.E", "", " retrieve ");
    EXPECT_TRUE(v.isSameVerb("RETRIEVE"));
    EXPECT_FALSE(v.isSameVerb("Update"));
}

TEST(PCCommand, TokensAndClientInformation) {
    PCCommands b;
    b.ClientInfoList->SetValue("_USERCODE", "Z01");
    b.ClientInfoList->SetValue("SHARED", "from client");
    PCCommand* c = b.AddItem(-1, "S", "M.E.A", "act", "vb", "a~b", "");
    c->SetParams("SHARED", "from param");
    c->SetParams("P1", "p");

    PCExpTkParser* parser = c->GetTkParser();
    EXPECT_EQ(parser, c->GetTkParser());
    struct Case {
        QString token;
        PCVariantArray args;
        QString value;
    } cases[] = {
        {" _id ", {PCVariant(1)}, "b"},
        {"_ERI", {}, "M.E.A"},
        {"_action", {}, "act"},
        {"_VERB", {}, "vb"},
        {"_SN", {}, c->SN},
        {"shared", {}, "from client"},
        {"p1", {}, "p"},
        {"_USERCODE", {}, "Z01"},
    };
    for (auto& k : cases) {
        bool handled = false;
        PCVariant v = parser->GetValueOfToken(k.token, k.args, handled);
        EXPECT_TRUE(handled) << k.token.toStdString();
        EXPECT_EQ(v.toString(), k.value) << k.token.toStdString();
    }
    PCVariantArray none;
    bool handled = false;
    PCVariant count = c->GetValueOfToken("_CMDIDCOUNT", none, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(count.type(), PCVariant::Type::Int32);
    EXPECT_EQ(count.toInt(), 2);

    handled = false;
    EXPECT_TRUE(c->GetValueOfToken("unknown", none, handled).isEmpty());
    EXPECT_FALSE(handled);

    PCVariantArray two{PCVariant(2)};
    try {
        c->GetValueOfToken("_ID", two, handled);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "错误函数调用_ID越界");
    }
    EXPECT_THROW(c->GetValueOfToken("_ID", none, handled), Exception);

    EXPECT_EQ(c->GetUserCode(), "Z01");
    EXPECT_EQ(c->GetUserID(), "");

    // A command on its own has no client information: parameters answer, nothing else.
    PCCommand alone("M.E", "", "v");
    alone.SetParams("SHARED", "param only");
    handled = false;
    EXPECT_EQ(alone.GetValueOfToken("SHARED", none, handled).toString(), "param only");
    EXPECT_TRUE(handled);
    EXPECT_EQ(alone.GetUserCode(), "");
    EXPECT_EQ(alone.GetUserID(), "");
    EXPECT_EQ(alone.GetUserName(), "");
    EXPECT_EQ(alone.HHostName(), "");
    EXPECT_EQ(alone.SN, "");
}

TEST(PCCommand, PublishedProperties) {
    PCCommands b;
    b.ClientInfoList->SetValue("_HOSTNAME", "h");
    PCCommand* c = b.AddItem(-1, "S", "M.E", "a", "v", "1~2", "");
    EXPECT_EQ(c->property("IDs").toString(), "1~2");
    EXPECT_EQ(c->property("HostName").toString(), "h");
    EXPECT_EQ(c->property("SN").toString(), c->SN);
    EXPECT_TRUE(c->setProperty("Verb", "Update"));
    EXPECT_EQ(c->Verb, "Update");
    EXPECT_EQ(c->property("ParamList").value<QObject*>(), c->ParamList.Ptr());
    EXPECT_TRUE(b.setProperty("ERI", "crm.customer"));
    EXPECT_EQ(b.ERI, "CRM");
}

// A read batch makes its commands when first asked for one of them, or for anything that needs
// them: then all of them, in their order, each once, the batch's children and items as if made
// while reading (a large command among them is made at once). Whatever the first access, the
// batch answers as one whose commands were made while reading.
TEST(PCCommands, ReadCommandsMadeOnFirstUseAsIfMadeWhileReading) {
    PCCommands sent;
    fill(sent);
    sent.AddItem(-1, "S", "M.E", "", "big", "9", "")->SetParams("big", QString(20000, QChar(u'x')));
    sent.AddItem(-1, "S", "M.E", "", "after", "", "<VALUES A='1'><X>1</X></VALUES>");
    sent.AddItem(-1, "S", "M.E", "", "last", "1~2", "");
    const QString text = sent.GetStr();
    const int n = sent.GetCommandCount();
    const auto added = [](const char* sn) {
        return QStringLiteral("<COMMAND CMDSN='%1' VERB='v'><PARAMS>&lt;VALUES/&gt;</PARAMS></COMMAND>").arg(sn);
    };
    const struct {
        const char* name;
        std::function<void(PCCommands&)> first;
        int count;    // commands afterwards
        bool inFront; // a command added in front: the last child all the same
    } cases[] = {
        {"the last by index", [n](PCCommands& b) { b.GetCommandByIndex(n - 1); }, n, false},
        {"one by SN", [&](PCCommands& b) { b.GetCommandBySN(sent.GetCommandByIndex(2)->SN.toLower()); }, n, false},
        {"an index outside", [n](PCCommands& b) { EXPECT_EQ(b.GetCommandByIndex(n), nullptr); }, n, false},
        {"the item list", [](PCCommands& b) { b.Commands->Count(); }, n, false},
        {"the text", [](PCCommands& b) { b.GetStr(); }, n, false},
        {"a command added in front", [&](PCCommands& b) { b.AddItem(0, added("front")); }, n + 1, true},
        {"a command added", [&](PCCommands& b) { b.AddItem(-1, added("back")); }, n + 1, false},
        {"a command deleted", [](PCCommands& b) { b.DeleteItem(1); }, n - 1, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        PCCommands read(text);
        ASSERT_EQ(read.GetCommandCount(), n);
        k.first(read);
        ASSERT_EQ(read.GetCommandCount(), k.count);
        QObjectList commands;
        for (int i = 0; i < k.count; ++i) {
            PCCommand* c = read.GetCommandByIndex(i);
            ASSERT_NE(c, nullptr) << i;
            EXPECT_EQ(c->parent(), &read) << i;
            EXPECT_EQ(c->Batch, &read) << i;
            EXPECT_EQ(read.Commands->Objects(i), c) << i;
            EXPECT_EQ(read.Commands->Strings(i), c->SN) << i;
            EXPECT_EQ(read.GetCommandBySN(c->SN), c) << i;
            commands.append(c);
        }
        QObjectList children = commands;
        if (k.inFront)
            children.move(0, children.size() - 1);
        EXPECT_EQ(read.children(), children);
        // Asked again, the same objects.
        for (int i = 0; i < k.count; ++i)
            EXPECT_EQ(read.GetCommandByIndex(i), commands[i]) << i;
        // The same batch as one whose commands were all asked for at once, changed alike.
        PCCommands expected(text);
        for (int i = 0; i < n; ++i)
            expected.GetCommandByIndex(i);
        k.first(expected);
        EXPECT_EQ(read.GetStr(), expected.GetStr());
        expectSameBatch(read, expected);
        if (k.count == n) {
            EXPECT_EQ(read.GetStr(), text);
            expectSameBatch(read, sent);
        }
    }
    // Read again or cleared before any command is made, a batch keeps nothing of the first text.
    PCCommands again(text);
    again.SetStr(PCCommands().GetStr());
    EXPECT_EQ(again.GetCommandCount(), 0);
    EXPECT_TRUE(again.children().isEmpty());
    again.SetStr(text);
    again.Clear();
    EXPECT_EQ(again.GetCommandCount(), 0);
    EXPECT_EQ(again.GetCommandByIndex(0), nullptr);
    EXPECT_TRUE(again.children().isEmpty());
}
