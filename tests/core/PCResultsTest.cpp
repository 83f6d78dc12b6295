/*
 * Tests PCResults, a batch of answers to a batch of commands, through its XML text and its item
 * list. Batches are filled by AddItem from a command or from text, written with GetStr or TakeStr,
 * and read back by a constructor or SetStr. The large-text tests compare two ways of reading or
 * writing the same data, so they need no hand-written expected text. Lists inside results and
 * batches are made on first use, which several tests depend on: Ptr() and -> make a list, while
 * made() only looks for one.
 */
#include "core/base/PCResults.h"
#include "core/base/PCCommands.h"
#include "core/base/PCException.h"
#include "core/base/PCMessageXML.h"
#include "core/base/PCValueList.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"

#include <QVariant>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The ASSERT returns from this helper alone: with differing counts the item loop is skipped, while
// the calling test goes on. Value and message lists are compared through their text form, which
// covers their order as well as their content.
void expectSameResults(const PCResults& a, const PCResults& b) {
    EXPECT_EQ(a.Succeed, b.Succeed);
    ASSERT_EQ(a.GetCount(), b.GetCount());
    for (int i = 0; i < a.GetCount(); ++i) {
        const PCResult* x = a.GetItemsByIndex(i);
        const PCResult* y = b.GetItemsByIndex(i);
        EXPECT_EQ(x->CmdSN, y->CmdSN);
        EXPECT_EQ(x->Succeed, y->Succeed);
        EXPECT_EQ(x->ReturnValue, y->ReturnValue);
        EXPECT_EQ(x->ValueList->GetValuesStr(), y->ValueList->GetValuesStr());
        EXPECT_EQ(x->MessageList->GetSeparatorString(), y->MessageList->GetSeparatorString());
    }
}

} // namespace

TEST(PCResults, RoundTripWithTheFailureRule) {
    PCCommands request;
    PCCommand* c1 = request.AddItem(-1, "DATASET", "FIN.V.L", "", "Retrieve", "", "");
    PCCommand* c2 = request.AddItem(-1, "DATASET", "FIN.V.L", "", "Update", "", "");

    PCResults sent(&request);
    // A batch counts as succeeded while it has no results.
    EXPECT_TRUE(sent.Succeed);
    PCResult* r1 = sent.AddItem(-1, c1);
    r1->SetSucceed(true);
    // This value is itself XML with an escape in it, so it must come back with "&amp;" intact
    // after being escaped once more inside the message. XML parsing turns a raw CR LF into LF, so
    // the "\r\n" survives only if the writer escapes the CR.
    r1->ReturnValue = "<?xml version=\"1.0\"?>\r\n<DATASET0><ROW A=\"1&amp;2\"/></DATASET0>";
    r1->SetValues("count", "1");
    PCResult* r2 = sent.AddItem(-1, c2);
    r2->SetSucceed(true);
    r2->MessageList->Add("第一条 错误");
    r2->MessageList->Add("second");
    // One result turning to failed pulls the whole batch to failed, although this result had been
    // marked as succeeded just before.
    r2->SetSucceed(false);
    EXPECT_FALSE(sent.Succeed);
    r2->SetSucceed(true); // the batch stays failed
    r1->SetSucceed(true);
    EXPECT_FALSE(sent.Succeed);
    // Failed again, so that the text written below carries one succeeded and one failed result
    // under a failed batch.
    r2->SetSucceed(false);

    // The text goes through the web service compression and back before it is read, so the Chinese
    // message and the line breaks are checked across that step too.
    PCResults received(PCTools::DeCompressStrForWS(PCTools::CompressStrForWS(sent.GetStr())), &request);
    expectSameResults(sent, received);
    EXPECT_EQ(received.Request, &request);
    EXPECT_FALSE(received.Succeed);
    // The SN is looked up in lower case here and unchanged below; both must find their result,
    // since the lookup ignores case.
    EXPECT_EQ(received.GetItemsBySN(c1->SN.toLower())->ReturnValue, r1->ReturnValue);
    EXPECT_EQ(received.GetItemsBySN(c2->SN)->MessageList->Count(), 2);
    EXPECT_EQ(received.GetItemsBySN(c1->SN)->MessageList->Count(), 0);
    // Stored as "count" and asked for as "COUNT": value names are matched without regard to case.
    EXPECT_EQ(received.GetItemsBySN(c1->SN)->GetValues("COUNT"), "1");
    // Writing what was read gives the same text again, so reading adds and loses nothing that the
    // text can show.
    EXPECT_EQ(received.GetStr(), sent.GetStr());

    // Reading a text sets the flag back to what the text says; removing results does not.
    PCResults ok(&request);
    // The failed result sets the batch to failed first, so the TRUE expected after SetStr can come
    // only from the text. The flag is read with its blanks trimmed and its case ignored: ' true '
    // counts as TRUE.
    ok.AddItem(-1, c1)->SetSucceed(false);
    ok.SetStr("<RESULTS SUCCEED=' true '/>");
    EXPECT_TRUE(ok.Succeed);
    ok.AddItem(-1, c1)->SetSucceed(false);
    // Clear drops the failed result but not the failure it caused.
    ok.Clear();
    EXPECT_FALSE(ok.Succeed);
}

TEST(PCResults, WireFormat) {
    PCResults b(nullptr);
    // The input uses single quotes, blanks around the messages and no XML declaration in the
    // values text, none of which the writer produces. The checks below thus show what reading
    // normalises.
    PCResult* r = b.AddItem(-1, "<RESULT CMDSN='k' SUCCEED='TRUE'><RETURNVALUE>a&lt;b</RETURNVALUE>"
                                "<VALUES>&lt;VALUES/&gt;</VALUES><MESSAGE> m1 ~m2~ </MESSAGE></RESULT>");
    EXPECT_EQ(r->ReturnValue, "a<b");
    // " m1 ~m2~ " is split at "~" into " m1 ", "m2" and " ". The blanks are trimmed, but the empty
    // last part still counts as a message, which makes three.
    EXPECT_EQ(r->MessageList->Count(), 3);
    EXPECT_EQ(r->MessageList->Strings(0), "m1");
    const QString text = b.GetStr();
    // The values are a whole XML document stored as escaped text inside VALUES, so the declaration
    // written for them shows up as "&lt;?xml".
    EXPECT_TRUE(text.startsWith("<RESULTS SUCCEED=\"TRUE\"><RESULT CMDSN=\"k\" SUCCEED=\"TRUE\">"
                                "<RETURNVALUE>a&lt;b</RETURNVALUE><VALUES>&lt;?xml"))
        << text.toStdString();
    // The three messages are joined by "~" again; the closing "~" stands for the empty third one,
    // so the count survives another reading.
    EXPECT_TRUE(text.endsWith("</VALUES><MESSAGE>m1~m2~</MESSAGE></RESULT></RESULTS>")) << text.toStdString();
}

TEST(PCResults, ReadingRulesAndMalformedResults) {
    // VALUES is the one element a result cannot do without, and its content is an escaped document
    // of its own. This is the smallest one that is accepted.
    const QString values = "<VALUES>&lt;VALUES/&gt;</VALUES>";
    // A batch built from an empty text has no results and counts as failed, unlike one built from
    // a request alone, which starts as succeeded.
    PCResults b(QString(), nullptr);
    EXPECT_FALSE(b.Succeed);
    EXPECT_EQ(b.GetCount(), 0);

    // OTHER is passed over without an error, and the lower-case <result> is read like <RESULT>.
    // That leaves two items, the first with no CMDSN, SUCCEED or RETURNVALUE.
    b.SetStr("<RESULTS SUCCEED='TRUE'><OTHER/><RESULT>" + values +
             "<MESSAGE/></RESULT><result CMDSN='x' "
             "SUCCEED='true'><RETURNVALUE>   </RETURNVALUE>" +
             values + "<MESSAGE>a~b</MESSAGE></result></RESULTS>");
    EXPECT_TRUE(b.Succeed);
    ASSERT_EQ(b.GetCount(), 2);
    EXPECT_FALSE(b.GetItemsByIndex(0)->Succeed); // missing SUCCEED
    EXPECT_EQ(b.GetItemsByIndex(0)->ReturnValue, "");
    EXPECT_EQ(b.GetItemsByIndex(0)->CmdSN, "");
    EXPECT_TRUE(b.GetItemsByIndex(1)->Succeed);
    // A return value of blanks alone is kept as it stands; it is neither trimmed nor taken as
    // missing.
    EXPECT_EQ(b.GetItemsByIndex(1)->ReturnValue, "   ");
    // Asking for an index equal to the count gives a null pointer, whereas DeleteItem throws for
    // such an index.
    EXPECT_EQ(b.GetItemsByIndex(2), nullptr);
    EXPECT_EQ(b.GetItemsBySN("X"), b.GetItemsByIndex(1));

    // A blank text empties the batch but says nothing about success, so the TRUE read from the
    // text before stays.
    b.SetStr("  ");
    EXPECT_EQ(b.GetCount(), 0);
    EXPECT_TRUE(b.Succeed);

    try {
        b.AddItem(-1, QString(" "));
        // Reached only if AddItem did not throw. Without it the test would pass silently, because
        // the message check sits in the handler.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "必须指定结果对应的命令");
    }
    const QString bad[] = {
        "<RESULT><MESSAGE/></RESULT>",                  // no VALUES
        "<RESULT><VALUES></VALUES><MESSAGE/></RESULT>", // empty VALUES
        "<RESULT>" + values + "<MESSAGE/>",             // not well-formed
    };
    // The batch was emptied above and each of these texts is refused, so the count of 0 after the
    // loop shows that a refused result leaves no half-read item behind.
    for (const QString& t : bad)
        EXPECT_THROW(b.AddItem(-1, t), Exception) << t.toStdString();
    EXPECT_EQ(b.GetCount(), 0);

    // Like RETURNVALUE and SUCCEED, a missing MESSAGE is not set: no messages.
    PCResult* noMessage = b.AddItem(-1, "<RESULT CMDSN='m'>" + values + "</RESULT>");
    EXPECT_EQ(noMessage->MessageList->Count(), 0);
    EXPECT_EQ(noMessage->CmdSN, "m");
    noMessage->MessageList->Add("old");
    // Reading into a result that is already in use replaces its content: "old" must go although
    // the new text has no MESSAGE that could overwrite it.
    noMessage->SetStr("<RESULT>" + values + "</RESULT>");
    EXPECT_EQ(noMessage->MessageList->Count(), 0);
    b.Clear();

    // Results read before a bad one stay.
    EXPECT_THROW(b.SetStr("<RESULTS><RESULT>" + values + "<MESSAGE/></RESULT><RESULT/></RESULTS>"), Exception);
    EXPECT_EQ(b.GetCount(), 1);
}

// A result whose lists were never asked for writes what one whose lists are there but empty writes.
TEST(PCResults, ListsNotAskedForAreWrittenEmpty) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. They get the
        // result by reference and ask for its lists, so the lists exist by the time the text is
        // written.
        void (*touch)(PCResult&);
    };
    const Case cases[] = {
        {"values asked for", [](PCResult& r) { r.ValueList.Ptr(); }},
        {"messages asked for", [](PCResult& r) { r.MessageList.Ptr(); }},
        {"both asked for", [](PCResult& r) { r.ValueList->GetCount(), r.MessageList->Count(); }},
        {"values set and cleared",
         [](PCResult& r) {
             r.SetValues("A", "1");
             r.ValueList->DeleteName("A");
         }},
    };
    PCCommand c("M.E", "", "v");
    c.SN = "sn";
    // Only ReturnValue is set on this result and neither list is asked for, so its text serves as
    // the expected one for the cases below.
    PCResults untouched(nullptr);
    untouched.AddItem(-1, &c)->ReturnValue = "x";
    const QString expected = untouched.GetStr();
    for (const Case& k : cases) {
        PCResults touched(nullptr);
        PCResult* r = touched.AddItem(-1, &c);
        r->ReturnValue = "x";
        k.touch(*r);
        EXPECT_EQ(touched.GetStr(), expected) << k.name;
    }
    // Reading the text back and writing it before asking for any list closes the circle: a result
    // read with empty lists gives the same text as well.
    PCResults read(expected, nullptr);
    EXPECT_EQ(read.GetStr(), expected);
    EXPECT_EQ(read.GetItemsByIndex(0)->ValueList->GetCount(), 0);
    EXPECT_EQ(read.GetItemsByIndex(0)->MessageList->Count(), 0);
}

TEST(PCResults, Items) {
    PCCommand c("M.E", "", "v");
    c.SN = "sn";
    PCResults b(nullptr);
    PCResult* a = b.AddItem(-1, &c);
    EXPECT_TRUE(a->Succeed);
    EXPECT_EQ(a->CmdSN, "sn");
    EXPECT_EQ(a->Results, &b);
    // The order grows as follows: a; then a, end; then front, a, end; then front, a, end, beyond.
    // An index past the end, like -1, appends instead of failing.
    PCResult* end = b.AddItem(1, &c); // index == count: the end
    PCResult* front = b.AddItem(0, &c);
    PCResult* beyond = b.AddItem(7, &c);
    EXPECT_EQ(b.GetItemsByIndex(0), front);
    EXPECT_EQ(b.GetItemsByIndex(2), end);
    EXPECT_EQ(b.GetItemsByIndex(3), beyond);
    // Deleting is stricter than adding: with 4 items the valid indexes are 0 to 3, and -1 does not
    // stand for the last item.
    EXPECT_THROW(b.DeleteItem(4), ListIndexError);
    EXPECT_THROW(b.DeleteItem(-1), ListIndexError);
    EXPECT_EQ(b.GetCount(), 4);
    b.DeleteItem(0);
    EXPECT_EQ(b.GetItemsByIndex(0), a);
    // The three items left all carry "sn", so the lookup gives the first of them in batch order.
    EXPECT_EQ(b.GetItemsBySN("SN"), a);
    // The members can also be reached by name through Qt's property system, and the list found
    // that way is the same object as the member's.
    EXPECT_EQ(a->property("ReturnValue").toString(), "");
    EXPECT_EQ(a->property("MessageList").value<QObject*>(), a->MessageList.Ptr());
}

// Every item of a batch, made or read, is the batch's child while it is in the batch, and is
// neither child nor item once deleted: the batch owns its items through that link.
TEST(PCResults, BatchesKeepTheirItemsAsChildren) {
    PCCommands made;
    made.AddItem(-1, "S", "M.E", "", "v1", "", "");
    made.AddItem(-1, "S", "M.E", "", "v2", "", "");
    PCCommands read(made.GetStr());
    PCResults answered(&made);
    answered.AddItem(-1, made.GetCommandByIndex(0));
    answered.AddItem(-1, made.GetCommandByIndex(1));
    // Its request is the batch that was read, so all four batches hold two items and can go
    // through the same checks.
    PCResults readAnswer(answered.GetStr(), &read);
    struct Case {
        const char* name;
        // The batch is held as a plain QObject because the checks look at parent() and children().
        // Whatever depends on the batch type goes through the two functions, which refer to the
        // batches above and must not outlive them.
        QObject* batch;
        std::function<QObject*(int)> item;
        std::function<void(int)> remove;
    };
    const Case cases[] = {
        {"commands made", &made, [&](int i) { return made.GetCommandByIndex(i); }, [&](int i) { made.DeleteItem(i); }},
        {"commands read", &read, [&](int i) { return read.GetCommandByIndex(i); }, [&](int i) { read.DeleteItem(i); }},
        {"results made", &answered, [&](int i) { return answered.GetItemsByIndex(i); },
         [&](int i) { answered.DeleteItem(i); }},
        {"results read", &readAnswer, [&](int i) { return readAnswer.GetItemsByIndex(i); },
         [&](int i) { readAnswer.DeleteItem(i); }},
    };
    for (const Case& c : cases) {
        QObject* first = c.item(0);
        QObject* second = c.item(1);
        ASSERT_NE(first, nullptr) << c.name;
        ASSERT_NE(second, nullptr) << c.name;
        EXPECT_EQ(first->parent(), c.batch) << c.name;
        EXPECT_EQ(second->parent(), c.batch) << c.name;
        // The comparison is of the whole child list: the children stand in item order, and the
        // batch has no child that is not an item.
        EXPECT_EQ(c.batch->children(), (QObjectList{first, second})) << c.name;
        c.remove(0);
        EXPECT_EQ(c.batch->children(), QObjectList{second}) << c.name;
        // Deleting index 0 moves the second item down to it, and it is the same object as before,
        // not a new one.
        EXPECT_EQ(c.item(0), second) << c.name;
    }
}

// Both batches free their items from the last to the first, whichever way they are emptied.
TEST(PCResults, BatchesFreeTheirItemsLastFirst) {
    struct Case {
        const char* name;
        std::function<void(QStringList&)> run; // fills a batch with items 1, 2, 3 and frees them
    } cases[] = {
        {"commands Clear",
         [](QStringList& freed) {
             PCCommands b;
             // Each item reports its number at the moment it is destroyed. sn is captured by value
             // because it changes with the loop, and freed by reference because it belongs to the
             // caller and outlives the batch.
             for (const char* sn : {"1", "2", "3"})
                 QObject::connect(b.AddItem(-1, QStringLiteral("<COMMAND CMDSN='%1'><PARAMS>&lt;VALUES/&gt;</PARAMS>"
                                                               "</COMMAND>")
                                                    .arg(sn)),
                                  &QObject::destroyed, [&freed, sn] { freed << sn; });
             b.Clear();
         }},
        {"commands SetStr and destructor",
         [](QStringList& freed) {
             PCCommands b;
             for (const char* sn : {"1", "2", "3"}) {
                 PCCommand* c = b.AddItem(-1, "S", "M.E", "", "v", "", "");
                 QObject::connect(c, &QObject::destroyed, [&freed, sn] { freed << sn; });
             }
             // The empty text frees the first three items here. The "|" put in after it separates
             // them from the second three, which stay in the batch until its destructor runs at
             // the end of the lambda.
             b.SetStr(QString());
             freed << "|";
             for (const char* sn : {"1", "2", "3"})
                 QObject::connect(b.AddItem(-1, "S", "M.E", "", "v", "", ""), &QObject::destroyed,
                                  [&freed, sn] { freed << sn; });
         }},
        {"results Clear, SetStr and destructor",
         [](QStringList& freed) {
             PCCommand c("M.E", "", "v");
             PCResults b(nullptr);
             // Round 0 empties the batch with Clear and round 1 with SetStr. Round 2 leaves its
             // items in place, so its "|" comes before they are freed by the destructor.
             for (int round = 0; round < 3; ++round) {
                 for (const char* sn : {"1", "2", "3"})
                     QObject::connect(b.AddItem(-1, &c), &QObject::destroyed, [&freed, sn] { freed << sn; });
                 if (round == 0)
                     b.Clear();
                 else if (round == 1)
                     b.SetStr("<RESULTS/>");
                 freed << "|";
             }
         }},
    };
    // These stand in the order of cases and are matched by index, so a new case needs its entry at
    // the same place. The two "|" in a row in the last one belong to rounds 1 and 2: nothing is
    // freed between them.
    const QStringList expected[] = {
        {"3", "2", "1"},
        {"3", "2", "1", "|", "3", "2", "1"},
        {"3", "2", "1", "|", "3", "2", "1", "|", "|", "3", "2", "1"},
    };
    // freed is made before the batch inside run and lives on after it, so the destructor of the
    // batch can still write to it.
    for (size_t i = 0; i < std::size(cases); ++i) {
        QStringList freed;
        cases[i].run(freed);
        EXPECT_EQ(freed, expected[i]) << cases[i].name;
    }
}

// A result's values text is read on in the buffer its message was decoded into, and its largest
// value taken from there: every value must come out as the value list reads the values text on
// its own, whatever the form, and a values text beyond the plain form must still be read (or
// refused) as the value list reads it.
TEST(PCResults, ValuesOfALargeResultReadAsTheValueListReadsThem) {
    // Passes 100000 characters with a mix of Chinese text, markup characters, both quotes, tab, CR
    // LF and a character that takes two UTF-16 units. The running number makes the pieces differ,
    // so a shifted or repeated piece would show.
    QString large;
    for (int i = 0; large.size() < 100000; ++i)
        large += QStringLiteral("行%1 a&b <c> \"q\" 'p' \t\r\n😀 ").arg(i);
    PCValueList written;
    // Small values stand before and after the large one, so taking the large one out must not
    // disturb its neighbours or their order.
    written.SetValue("FIRST", "1 & 2");
    written.SetValue("DATA", large);
    written.SetValue("LAST", "<end>\r\n");
    const QString plain = written.GetValuesStr();
    // Escaped once, as a value stands inside a values text. The loop below escapes the whole
    // values text again for the message, so a "<" in the data becomes "&lt;" here and "&amp;lt;"
    // there.
    QString escapedLarge;
    PCMessageXML::appendEscaped(escapedLarge, large, PCMessageXML::kValue);
    struct Case {
        const char* name;
        QString values; // the values text of the result
    };
    const Case cases[] = {
        {"plain, the large value among others", plain},
        {"plain, the large value alone", "<VALUES><DATA>" + escapedLarge + "</DATA></VALUES>"},
        {"two large values", "<VALUES><A>" + escapedLarge + "</A><B>" + escapedLarge + "x</B></VALUES>"},
        {"root with an attribute", "<VALUES KIND='x'><DATA>" + escapedLarge + "</DATA></VALUES>"},
        {"a comment inside", "<VALUES><!-- c --><DATA>" + escapedLarge + "</DATA></VALUES>"},
        {"a reference the reader leaves to the parser",
         "<VALUES><DATA>" + escapedLarge + "&#x41;&#65;</DATA><B>&#9;</B></VALUES>"},
        {"malformed after the large value", "<VALUES><DATA>" + escapedLarge + "</DATA><B></VALUES>"},
        {"an unknown entity", "<VALUES><DATA>" + escapedLarge + "&nbsp;</DATA></VALUES>"},
    };
    for (const Case& c : cases) {
        QString message = "<RESULTS SUCCEED=\"TRUE\"><RESULT CMDSN=\"a\" SUCCEED=\"TRUE\"><VALUES>";
        PCMessageXML::appendText(message, c.values);
        message += "</VALUES><MESSAGE>m</MESSAGE></RESULT></RESULTS>";
        // The reference is the value list reading the same text on its own. If it throws, the
        // batch has to throw too, so the malformed cases need no separate list of expected
        // outcomes.
        PCValueList expected;
        bool refused = false;
        try {
            expected.SetValuesStr(c.values);
        } catch (const std::exception&) {
            refused = true;
        }
        try {
            PCResults read(message, nullptr);
            // Getting this far means that the batch accepted the text, which is wrong if the value
            // list refused it. The handler below covers the reverse: an exception is right only
            // for a refused text.
            ASSERT_FALSE(refused) << c.name;
            ASSERT_EQ(read.GetCount(), 1) << c.name;
            const PCResult* r = read.GetItemsByIndex(0);
            EXPECT_EQ(r->MessageList->GetSeparatorString(), "m") << c.name;
            ASSERT_EQ(r->ValueList->GetCount(), expected.GetCount()) << c.name;
            // Names and values are compared one by one as well as through the text, so a failure
            // names the case and the value that differs.
            for (int i = 0; i < expected.GetCount(); ++i) {
                EXPECT_EQ(r->ValueList->GetValueNameByIndex(i), expected.GetValueNameByIndex(i)) << c.name;
                EXPECT_EQ(r->ValueList->GetValueByIndex(i), expected.GetValueByIndex(i)) << c.name << " " << i;
            }
            EXPECT_EQ(r->ValueList->GetValuesStr(), expected.GetValuesStr()) << c.name;
        } catch (const std::exception& e) {
            EXPECT_TRUE(refused) << c.name << ": " << e.what();
        }
    }
    // The same text read twice in one batch: the second result is read as the first.
    PCValueList reference;
    reference.SetValuesStr(plain);
    // Both results go into one batch from equal texts, so anything left over from reading the
    // first would show in the second.
    PCResults twice(nullptr);
    for (int i = 0; i < 2; ++i) {
        QString text = "<RESULT CMDSN=\"a\" SUCCEED=\"TRUE\"><VALUES>";
        PCMessageXML::appendText(text, plain);
        text += "</VALUES></RESULT>";
        const PCResult* r = twice.AddItem(-1, text);
        EXPECT_EQ(r->GetValues("DATA"), reference.GetPropValue("DATA"));
        EXPECT_EQ(r->ValueList->GetValuesStr(), reference.GetValuesStr());
    }
}

// A results text handed over is read in place, its last result's large values text taken from
// it: every result must read as from a text kept by its caller (return values, escaped
// attributes, messages, every value), whether its values text is taken, read beside it (beyond
// the plain form) or the whole text goes to the parser; a text refused is refused alike.
TEST(PCResults, AHandedOverTextReadsAsAKeptOne) {
    // The pieces contain "<d a=...", which looks like an element once it is unescaped. Escaped
    // data must still be read as plain characters.
    QString large;
    for (int i = 0; large.size() < 100000; ++i)
        large += QStringLiteral("客户%1 <d a=\"x\"/> & 'q' \r\n😀 ").arg(i);
    PCValueList data;
    data.SetValue("DATA", large);
    data.SetValue("EMPTY", "");
    // Both the name and the value hold Chinese characters, so element names beyond ASCII are
    // covered as well.
    data.SetValue("名", "值 & <v>");
    PCValueList small;
    small.SetValue("A", "1 < 2");
    auto valuesText = [](const QString& values) {
        QString text;
        PCMessageXML::appendText(text, values);
        return text;
    };
    auto result = [&](const QString& sn, const QString& values, const QString& rest = QString()) {
        // sn goes unescaped into the attribute, the return value and the message, so a caller
        // passes it already escaped, as in "a&amp;b&#10;&quot;c". rest is put inside the RESULT,
        // after its MESSAGE. The "\r\n" in the return value is raw on purpose of the check further
        // down, which expects it to be read as "\n".
        return "<RESULT CMDSN=\"" + sn + "\" SUCCEED=\"TRUE\"><RETURNVALUE>r&amp;" + sn + "\r\n</RETURNVALUE><VALUES>" +
               valuesText(values) + "</VALUES><MESSAGE>m" + sn + "</MESSAGE>" + rest + "</RESULT>";
    };
    QString escapedLarge;
    PCMessageXML::appendEscaped(escapedLarge, large, PCMessageXML::kValue);
    // A large return value, as the data-set service answers a retrieval.
    auto answered = [&](const QString& sn, const QString& values) {
        // Unlike in the lambda above, the return value is escaped by appendText, so its CR LF
        // pairs must come back unchanged. The sn at its end makes a cut-off tail visible.
        QString text = "<RESULT CMDSN=\"" + sn + "\" SUCCEED=\"TRUE\"><RETURNVALUE>";
        PCMessageXML::appendText(text, large + sn);
        return text + "</RETURNVALUE><VALUES>" + valuesText(values) + "</VALUES><MESSAGE>m" + sn +
               "</MESSAGE></RESULT>";
    };
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"a large value with CJK, references and an empty one",
         "<RESULTS SUCCEED=\"TRUE\">" + result("1", data.GetValuesStr()) + "</RESULTS>"},
        {"no values", "<RESULTS SUCCEED=\"TRUE\">" + result("1", PCValueList().GetValuesStr()) + "</RESULTS>"},
        {"the large value last of two results", "<RESULTS SUCCEED=\"TRUE\">" + result("1", small.GetValuesStr()) +
                                                    result("2", data.GetValuesStr()) + "</RESULTS>"},
        {"the large value first, a small one last", "<RESULTS SUCCEED=\"FALSE\">" + result("1", data.GetValuesStr()) +
                                                        result("2", small.GetValuesStr()) + "</RESULTS>"},
        {"other elements after the last result",
         "<RESULTS SUCCEED=\"TRUE\">" + result("1", data.GetValuesStr()) + "<OTHER>x&amp;y</OTHER><OTHER/></RESULTS>"},
        {"escaped attributes",
         "<RESULTS SUCCEED=\"TRUE\">" + result("a&amp;b&#10;&quot;c", data.GetValuesStr()) + "</RESULTS>"},
        {"values with an attribute: read beside the text",
         "<RESULTS SUCCEED=\"TRUE\">" + result("1", "<VALUES KIND='x'><DATA>" + escapedLarge + "</DATA></VALUES>") +
             "</RESULTS>"},
        {"values with a comment: read beside the text",
         "<RESULTS SUCCEED=\"TRUE\">" + result("1", "<VALUES><!-- c --><DATA>" + escapedLarge + "</DATA></VALUES>") +
             "</RESULTS>"},
        {"a comment in the message: the parser reads it",
         "<RESULTS SUCCEED=\"TRUE\">" + result("1", data.GetValuesStr(), "<!-- c -->") + "</RESULTS>"},
        {"malformed after the large value",
         "<RESULTS SUCCEED=\"TRUE\">" + result("1", data.GetValuesStr()) + "<RESULT></RESULTS>"},
        {"a large return value", "<RESULTS SUCCEED=\"TRUE\">" + answered("1", small.GetValuesStr()) + "</RESULTS>"},
        {"a large return value beside a large values text",
         "<RESULTS SUCCEED=\"TRUE\">" + answered("1", data.GetValuesStr()) + "</RESULTS>"},
        {"a large return value first, a small result last", "<RESULTS SUCCEED=\"TRUE\">" +
                                                                answered("1", small.GetValuesStr()) +
                                                                result("2", small.GetValuesStr()) + "</RESULTS>"},
        {"a large return value last, malformed after it",
         "<RESULTS SUCCEED=\"TRUE\">" + answered("1", small.GetValuesStr()) + "<RESULT></RESULTS>"},
        {"malformed values text", "<RESULTS SUCCEED=\"TRUE\">" +
                                      result("1", "<VALUES><DATA>" + escapedLarge + "</DATA><B></VALUES>") +
                                      "</RESULTS>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Held by pointers because a constructor that throws leaves its pointer null, and that
        // null is what tells a refused text from an accepted one.
        std::unique_ptr<PCResults> kept, handed;
        QString keptError, handedError;
        try {
            // c.text is const here, so it is read as a text the caller keeps and is still whole
            // for the copy below.
            kept = std::make_unique<PCResults>(c.text, nullptr);
        } catch (const std::exception& e) {
            keptError = QString::fromUtf8(e.what());
        }
        // QString copies share one buffer. Building the copy from the characters gives it a buffer
        // of its own, so it can be handed over without a second owner and c.text stays out of
        // reach.
        QString copy(c.text.constData(), c.text.size());
        try {
            handed = std::make_unique<PCResults>(std::move(copy), nullptr);
        } catch (const std::exception& e) {
            handedError = QString::fromUtf8(e.what());
        }
        // Both strings are empty when both texts were accepted, so this line covers that case too;
        // otherwise the two ways must report the same error text.
        EXPECT_EQ(handedError, keptError);
        // Stops the test if only one of the two accepted the text, since the comparisons below use
        // both objects.
        ASSERT_EQ(bool(handed), bool(kept));
        if (!kept)
            continue;
        expectSameResults(*handed, *kept);
        for (int i = 0; i < kept->GetCount(); ++i)
            for (int v = 0; v < kept->GetItemsByIndex(i)->ValueList->GetCount(); ++v)
                EXPECT_EQ(handed->GetItemsByIndex(i)->ValueList->GetValueByIndex(v),
                          kept->GetItemsByIndex(i)->ValueList->GetValueByIndex(v));
    }
    // The value itself, not only as the two read alike.
    QString text = "<RESULTS SUCCEED=\"TRUE\">" + result("1", data.GetValuesStr()) + "</RESULTS>";
    // text is given up here and is not used again. This part compares with the original data,
    // because two ways of reading could agree and still both be wrong.
    PCResults read(std::move(text), nullptr);
    EXPECT_EQ(read.GetItemsByIndex(0)->GetValues("DATA"), large);
    EXPECT_EQ(read.GetItemsByIndex(0)->GetValues("名"), "值 & <v>");
    // An empty value must still be listed. GetValues alone gives no proof of that, so the name is
    // asked for as well.
    EXPECT_TRUE(read.GetItemsByIndex(0)->ValueList->ExistName("EMPTY"));
    EXPECT_EQ(read.GetItemsByIndex(0)->GetValues("EMPTY"), "");
    EXPECT_EQ(read.GetItemsByIndex(0)->MessageList->GetSeparatorString(), "m1");
    // The text holds "r&amp;1" and a raw CR LF: the reference becomes "&", and XML line-end
    // handling turns CR LF into a single "\n".
    EXPECT_EQ(read.GetItemsByIndex(0)->ReturnValue, "r&1\n");
    QString answer = "<RESULTS SUCCEED=\"TRUE\">" + answered("1", small.GetValuesStr()) + "</RESULTS>";
    PCResults readAnswer(std::move(answer), nullptr);
    // Here the CR LF pairs inside large were escaped by the writer, so they come back whole,
    // unlike the raw pair in the check above.
    EXPECT_EQ(readAnswer.GetItemsByIndex(0)->ReturnValue, large + "1");
    EXPECT_EQ(readAnswer.GetItemsByIndex(0)->GetValues("A"), "1 < 2");
    EXPECT_EQ(readAnswer.GetItemsByIndex(0)->MessageList->GetSeparatorString(), "m1");
}

// A batch that takes its results' text writes exactly what GetStr writes of the same results,
// whether a large value is escaped within its own buffer (escapes at its very ends, beside other
// values and results, the longer of two) or the text is written as GetStr writes it (a value
// another string shares, none long enough, a list beyond the plain form); the results are gone
// after, and a string that shared a value keeps its text.
TEST(PCResults, ATakenTextIsTheTextWritten) {
    // At 300000 characters or more this lies above the 256 * 1024 = 262144 used below. It also
    // holds the control character U+0001, which the two ways of writing must treat alike.
    QString large;
    for (int i = 0; large.size() < 300000; ++i)
        large += QStringLiteral("QUJD+/=%1\r\n<a&b> \"q\" 'p' 中文 \t\u0001😀").arg(i);
    // Begins with "&" and ends with "<", so the first and the last character both grow when
    // escaped. An error at either end of the buffer would show there.
    const QString edged = "&" + large + "\r\n<";
    const QString plainLarge(400000, u'A');
    // 262144 characters that all need escaping: at five characters for "&amp;" they grow to
    // 1310720, so the text needs far more room than the value had. One case below uses this length
    // and another one character less, 262143.
    const QString atThreshold(256 * 1024, u'&');
    // The test keeps this string while results hold copies of it, so its buffer has more than one
    // owner when the text is taken.
    const QString shared = large + "x";
    struct Case {
        const char* name;
        // Run twice per case, on two separate batches, so it must put the same content into
        // whatever batch it gets.
        std::function<void(PCResults&)> fill;
    };
    PCCommands request;
    for (int i = 0; i < 3; ++i)
        request.AddItem(-1, "DATASET", "FIN.V.L", "", "Retrieve", "", "");
    auto result = [&request](PCResults& rs, const char* sn) {
        // The letter picks the command: "a" gives index 0, "b" 1 and "c" 2, so the three commands
        // in request allow no letter beyond "c".
        PCResult* r = rs.AddItem(-1, request.GetCommandByIndex(sn[0] - 'a'));
        r->SetSucceed(true);
        return r;
    };
    const Case cases[] = {
        {"a large value among others",
         [&](PCResults& rs) {
             result(rs, "a")->ReturnValue = "<ok & done>";
             PCResult* r = result(rs, "b");
             r->SetValues("FIRST", "1 & 2");
             r->SetValues("DATA", large);
             r->SetValues("LAST", "<end>\r\n");
             r->MessageList->Add("消息");
             result(rs, "c")->SetValues("N", "3");
         }},
        {"escapes at both ends", [&](PCResults& rs) { result(rs, "a")->SetValues("DATA", edged); }},
        {"nothing to escape", [&](PCResults& rs) { result(rs, "a")->SetValues("DATA", plainLarge); }},
        {"just long enough", [&](PCResults& rs) { result(rs, "a")->SetValues("DATA", atThreshold); }},
        {"just too short",
         [&](PCResults& rs) { result(rs, "a")->SetValues("DATA", atThreshold.first(256 * 1024 - 1)); }},
        {"two large values",
         [&](PCResults& rs) {
             result(rs, "a")->SetValues("A", large);
             PCResult* r = result(rs, "b");
             r->SetValues("B", edged);
             r->SetValues("C", plainLarge);
         }},
        {"a shared value", [&](PCResults& rs) { result(rs, "a")->SetValues("DATA", shared); }},
        {"no values, a large return value", [&](PCResults& rs) { result(rs, "a")->ReturnValue = large; }},
        {"a large return value among others",
         [&](PCResults& rs) {
             result(rs, "a")->SetValues("A", "<a>");
             PCResult* r = result(rs, "b");
             r->ReturnValue = edged;
             r->SetValues("B", "1 & 2");
             r->MessageList->Add("消息");
         }},
        {"a return value shorter than a large value",
         [&](PCResults& rs) {
             // The return value has 262144 characters and DATA at least 300000, so both are long
             // and the value is the longer one. The next case swaps the two.
             PCResult* r = result(rs, "a");
             r->ReturnValue = atThreshold;
             r->SetValues("DATA", large);
         }},
        {"a return value longer than a large value",
         [&](PCResults& rs) {
             PCResult* r = result(rs, "a");
             r->ReturnValue = large;
             r->SetValues("DATA", atThreshold);
         }},
        {"a shared return value", [&](PCResults& rs) { result(rs, "a")->ReturnValue = shared; }},
        {"no results", [](PCResults&) {}},
        {"a failed result",
         [&](PCResults& rs) {
             result(rs, "a")->SetValues("DATA", large);
             PCResult* r = result(rs, "b");
             r->MessageList->Add("失败 <x>");
             r->SetSucceed(false);
         }},
        {"a list beyond the plain form",
         [&](PCResults& rs) {
             // The attribute on the root is what takes this list beyond the plain form. The value
             // is long as well, so its length alone must not decide how the text is written.
             result(rs, "a")->ValueList->SetValuesStr("<VALUES KIND='x'><DATA>" + QString(300000, u'b') +
                                                      "&amp;</DATA></VALUES>");
         }},
    };
    for (const Case& c : cases) {
        PCResults taken(nullptr), written(nullptr);
        c.fill(taken);
        c.fill(written);
        // Values made on their own, as a service makes them, share nothing but the one meant to.
        for (int i = 0; i < taken.GetCount(); ++i) {
            // Taken by reference so that the member itself is replaced. After fill, the members
            // share buffers with large, edged and the other strings above; rebuilding them from
            // their characters gives each a buffer of its own. A value equal to shared is left
            // alone, as that case needs the second owner.
            QString& answer = taken.GetItemsByIndex(i)->ReturnValue;
            if (answer != shared)
                answer = QString(answer.constData(), answer.size());
            // made() gives null for a list not asked for yet, so looking here does not create one
            // and the case "no values" stays as it was filled.
            if (PCValueList* values = taken.GetItemsByIndex(i)->ValueList.made())
                for (int v = 0; v < values->GetCount(); ++v) {
                    const QString value = values->GetValueByIndex(v);
                    if (value != shared)
                        values->SetValue(values->GetValueNameByIndex(v), QString(value.constData(), value.size()));
                }
        }
        // The expected text comes from the second batch, because taking the text empties the
        // first.
        const QString expected = written.GetStr();
        EXPECT_EQ(taken.TakeStr(), expected) << c.name;
        EXPECT_EQ(taken.GetCount(), 0) << c.name;
        // The results are gone, but the batch keeps its flag: after the failed result both batches
        // still say failed.
        EXPECT_EQ(taken.Succeed, written.Succeed) << c.name;
    }
    // The copies taken into results had this string's buffer in common. Had one been escaped in
    // place, the text here would have changed with it.
    EXPECT_EQ(shared, large + "x");
}

// The item lists of both batches are made when first asked for, from the items added or read
// before, and are the same list afterwards: items added, inserted or deleted through the batch
// then show in the list in their order, and the batch finds them as before.
TEST(PCResults, ItemListsMadeWhenFirstAskedFor) {
    PCCommand c("M.E", "", "v");
    c.SN = "sn-a";
    const auto commandText = [](const QString& sn) {
        return QStringLiteral("<COMMAND CMDSN='%1'><PARAMS>&lt;VALUES/&gt;</PARAMS></COMMAND>").arg(sn);
    };
    PCCommands sentBatch;
    for (const char* sn : {"sn-a", "sn-b"})
        sentBatch.AddItem(-1, commandText(sn));
    PCResults sentResults(nullptr);
    sentResults.AddItem(-1, &c);
    // The command is used again with another SN. The first result is not affected, because it took
    // the SN over when it was added.
    c.SN = "sn-b";
    sentResults.AddItem(-1, &c);
    // Gives command and result batches one set of operations, so the steps below are written once
    // for both. The functions refer to a batch and do not own it.
    struct Batch {
        std::function<int()> count;
        std::function<QObject*(int)> item;
        std::function<QObject*(const QString&)> bySN;
        std::function<QObject*(int, const QString&)> insert; // an item of the SN at the index
        std::function<void(int)> remove;
        std::function<PCStringList*()> list;
    };
    PCCommands madeCommands;
    for (const char* sn : {"sn-a", "sn-b"})
        madeCommands.AddItem(-1, commandText(sn));
    PCCommands readCommands(sentBatch.GetStr());
    PCResults madeResults(nullptr);
    for (const char* sn : {"sn-a", "sn-b"}) {
        c.SN = sn;
        madeResults.AddItem(-1, &c);
    }
    PCResults readResults(sentResults.GetStr(), nullptr);
    auto commandsOf = [&](PCCommands& b) {
        // Capturing the reference b by reference binds to the batch that was passed in, not to the
        // parameter, so the functions remain usable after this lambda returns, for as long as that
        // batch lives. commandText is captured by copy.
        return Batch{[&b] { return b.GetCommandCount(); },
                     [&b](int i) { return b.GetCommandByIndex(i); },
                     [&b](const QString& sn) { return b.GetCommandBySN(sn); },
                     [&b, commandText](int i, const QString& sn) { return b.AddItem(i, commandText(sn)); },
                     [&b](int i) { b.DeleteItem(i); },
                     [&b] { return b.Commands.Ptr(); }};
    };
    auto resultsOf = [&](PCResults& b) {
        return Batch{[&b] { return b.GetCount(); },
                     [&b](int i) { return b.GetItemsByIndex(i); },
                     [&b](const QString& sn) { return b.GetItemsBySN(sn); },
                     [&b](int i, const QString& sn) {
                         // This command is gone as soon as the insert returns. The lookups by SN
                         // further down still work, because the result holds the SN itself.
                         PCCommand command("M.E", "", "v");
                         command.SN = sn;
                         return b.AddItem(i, &command);
                     },
                     [&b](int i) { b.DeleteItem(i); },
                     [&b] { return b.Items.Ptr(); }};
    };
    const struct {
        const char* name;
        Batch batch;
    } batches[] = {
        {"commands made", commandsOf(madeCommands)},
        {"commands read", commandsOf(readCommands)},
        {"results made", resultsOf(madeResults)},
        {"results read", resultsOf(readResults)},
    };
    for (const auto& k : batches) {
        SCOPED_TRACE(k.name);
        const Batch& b = k.batch;
        // These items are fetched before the list is first asked for, and the list must then hold
        // the same objects and not copies. The lookup with "SN-B" ignores case at this stage too.
        QObject* a = b.item(0);
        QObject* second = b.item(1);
        EXPECT_EQ(b.bySN("SN-B"), second);
        PCStringList* list = b.list();
        ASSERT_NE(list, nullptr);
        // Asking again gives the same list, so a pointer to it stays usable while items come and
        // go.
        EXPECT_EQ(b.list(), list);
        ASSERT_EQ(list->Count(), 2);
        EXPECT_EQ(list->Objects(0), a);
        EXPECT_EQ(list->Objects(1), second);
        EXPECT_EQ(list->Strings(0), "sn-a");
        EXPECT_EQ(list->Strings(1), "sn-b");
        // From a, second the order becomes front, a, second and then front, a, second, back. The
        // list was made before both calls, so it has to be kept up to date from here on.
        QObject* front = b.insert(0, "sn-front");
        QObject* back = b.insert(-1, "sn-back");
        EXPECT_EQ(b.list(), list);
        ASSERT_EQ(list->Count(), 4);
        EXPECT_EQ(list->Objects(0), front);
        EXPECT_EQ(list->Objects(3), back);
        EXPECT_EQ(list->Strings(0), "sn-front");
        EXPECT_EQ(b.bySN("SN-BACK"), back);
        // Index 1 is a, so front, second, back remain. From here a points to a deleted object and
        // is not used again.
        b.remove(1);
        EXPECT_EQ(b.count(), 3);
        EXPECT_EQ(list->Count(), 3);
        EXPECT_EQ(b.item(0), front);
        EXPECT_EQ(b.item(1), second);
        EXPECT_EQ(b.bySN("sn-a"), nullptr);
        // With three items left, index 3 is just past the end and gives null instead of throwing.
        EXPECT_EQ(b.item(3), nullptr);
    }
    // Before its list is made, a result batch refuses an index outside as the list refuses it.
    PCResults fresh(nullptr);
    fresh.AddItem(-1, &c);
    // With one item, index 1 equals the count and is already outside. The refusal must leave the
    // item in place, as the count below shows.
    EXPECT_THROW(fresh.DeleteItem(1), ListIndexError);
    EXPECT_THROW(fresh.DeleteItem(-1), ListIndexError);
    EXPECT_EQ(fresh.GetCount(), 1);
    // Adding, counting and refused deletes all work without the list, so none of them may create
    // it as a side effect.
    EXPECT_EQ(fresh.Items.made(), nullptr);
    // The call through -> is what makes the list; its result is not needed. The same wrong index
    // is then tried again, so the exception is the same with and without the list.
    fresh.Items->Count();
    EXPECT_NE(fresh.Items.made(), nullptr);
    EXPECT_THROW(fresh.DeleteItem(1), ListIndexError);
}
