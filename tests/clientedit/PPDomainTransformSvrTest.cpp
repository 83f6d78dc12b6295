// The transform service on the sample enterprise in process on SQLite: the selected orders (or the
// rows of a data set the packet carries) grouped into a RESULTS document, handed to the action's
// edit commands, and the sample's delivery note made from an order through the global commands.
#include "tests/client/DataSetTestWorld.h"

#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/processing/PPDomainTransformSvr.h"
#include "core/data/PCDataSetParams.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <gtest/gtest.h>

namespace {

// The transform with its edit commands noted instead of run, one failing when asked.
class NotingTransformSvr : public PPDomainTransformSvr {
public:
    using PPDomainTransformSvr::PPDomainTransformSvr;
    // What one edit command was given, held by value so a test can check it after the transform
    // has returned.
    struct Run {
        QString eri, action, verb, content, sourceERI, sourceAction;
        int type;
        bool envIsThis;
    };
    // In the order the commands came. No helper empties it, so a test that transforms again clears
    // it first when it counts the new runs.
    QList<Run> runs;
    // The verb whose command is to fail. Empty, as at the start, lets each command pass.
    QString failingVerb;

protected:
    // Notes the command before it may throw, so a failing command is counted too: a failure of the
    // first leaves one run, a failure of the second leaves two.
    void runEditCommand(PPCommand* command, PPDataPack* packet) override {
        // The values fill Run by position. The first six are all strings, so two of them swapped
        // would still compile and only the checks would show it.
        runs << Run{command->DomainERI, command->ActionCode,  command->Verb,     packet->Content,
                    packet->SourceERI,  packet->SourceAction, int(packet->Type), command->EnvService == this};
        if (!failingVerb.isEmpty() && command->IsSameVerb(failingVerb))
            throw Exception(QStringLiteral("命令失败"));
    }
};

const char* const kSource = ".ORDER.TRANSSRC";

// The test's own transform actions, on an attribute TRTEST of the order.
const struct {
    // Stored as both the code and the name of the action, and passed to Transform to choose it.
    const char* code;
    // The text is put between single quotes in the insert statement as it stands, so a definition
    // must not contain a single quote; its XML attributes use double quotes.
    const char* def;
} kActions[] = {
    {"NOTRANSFORM", "<ACTION RIGHT=\"FALSE\"/>"},
    {"NODATASET", "<ACTION RIGHT=\"FALSE\"><TRANSFORM SOURCEDS=\".ORDER.TRANSSRC\"/></ACTION>"},
    {"GROUPED", "<ACTION RIGHT=\"FALSE\"><TRANSFORM SOURCEDS=\".ORDER.TRANSSRC\" ALIAS=\"DEFAULT\" "
                "GROUPBY=\" customerid~lineno \"><DATASET CODE=\"DATA\"><FIELD CODE=\"customerid\" "
                "EXPRESSION=\"customerid\"/><FIELD CODE=\"ecode\" EXPRESSION=\"ecode\"/><FIELD CODE=\"ecode\" "
                "EXPRESSION=\"product\"/><DATASET CODE=\"LINES\"><FIELD CODE=\"product\" EXPRESSION=\"product\"/>"
                "<FIELD CODE=\"qty\" EXPRESSION=\"qty\"/></DATASET></DATASET></TRANSFORM></ACTION>"},
    {"FLAT", "<ACTION RIGHT=\"FALSE\"><TRANSFORM SOURCEDS=\".ORDER.TRANSSRC\" ALIAS=\"DEFAULT\"><DATASET "
             "CODE=\"LINES\"><FIELD CODE=\"product\" EXPRESSION=\"product\"/></DATASET></TRANSFORM></ACTION>"},
    {"TWONESTED", "<ACTION RIGHT=\"FALSE\"><TRANSFORM SOURCEDS=\".ORDER.TRANSSRC\" ALIAS=\"DEFAULT\" "
                  "GROUPBY=\"orderid\"><DATASET CODE=\"DATA\"><FIELD CODE=\"ecode\" EXPRESSION=\"ecode\"/>"
                  "<DATASET CODE=\"FIRST\"><FIELD CODE=\"product\" EXPRESSION=\"product\"/></DATASET>"
                  "<DATASET CODE=\"SECOND\"><FIELD CODE=\"qty\" EXPRESSION=\"qty\"/></DATASET></DATASET>"
                  "</TRANSFORM></ACTION>"},
    {"FROMPACKET", "<ACTION RIGHT=\"FALSE\"><TRANSFORM DSTYPE=\" dataset \" GROUPBY=\"product=D\"><DATASET "
                   "CODE=\"LINES\"><FIELD CODE=\"product\" EXPRESSION=\"product\"/></DATASET></TRANSFORM>"
                   "</ACTION>"},
    {"BYPARAM", "<ACTION RIGHT=\"FALSE\"><TRANSFORM SOURCEDS=\".ORDER.TRPARAM\" ALIAS=\"DEFAULT\"><DATASET "
                "CODE=\"LINES\"><FIELD CODE=\"product\" EXPRESSION=\"product\"/></DATASET></TRANSFORM></ACTION>"},
    {"TWOCMDS", "<ACTION RIGHT=\"FALSE\"><TRANSFORM SOURCEDS=\".ORDER.TRANSSRC\" ALIAS=\"DEFAULT\"><DATASET "
                "CODE=\"LINES\"><FIELD CODE=\"product\" EXPRESSION=\"product\"/></DATASET></TRANSFORM><EDITCOMMAND>"
                "<COMMANDS><CMD VERB=\"EdtNewWithContent\" DOMAIN=\".DELIVERY.EDIT\" ACTION=\"NEW\"/><NOTE/>"
                "<cmd VERB=\"EdtSecond\" DOMAIN=\"OTHER.X.EDIT\" ACTION=\"MODIFY\"/></COMMANDS></EDITCOMMAND>"
                "</ACTION>"},
};

// Each test gets the sample enterprise with the attribute TRTEST, the parameter source TRPARAM and
// the actions of kActions added. Tests mostly call transform, which turns an exception into its
// message, then read the document through results and the noted commands through svr->runs.
class PPDomainTransformSvrTest : public DataSetWorld {
protected:
    // The definitions are inserted before the login and before the order entity is fetched, so
    // they are in the tables when the market's metadata is asked for them.
    void SetUp() override {
        DataSetWorld::SetUp();
        // A skip in the base SetUp returns only from that function. Without this check the inserts
        // and the login would go on in a world that was not set up.
        if (IsSkipped())
            return;
        // The ID 9130 ties the parts together: the actions inserted below name it as their
        // attributeid, and the service is made with the same code, TRTEST.
        exec(QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, estatus) "
                            "values (9130, 2, 'TRTEST', '转换测试', '<ATTRIBUTE TYPE=\"PS\" "
                            "PROGID=\"PPDomainTransformSvr\" SVRERI=\".ORDER.TRTEST\"/>', 1)"));
        // The order lines read through a parameter named like the ID column.
        exec(QStringLiteral(
            "insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, estatus) values (9131, 2, "
            "'TRPARAM', '参数来源', '<ATTRIBUTE TYPE=\"DS\" PROGID=\"PPDOMAINDATASETSVR\"><RETRIEVE><SQL>select "
            "t_orderline.orderid, t_orderline.product from t_orderline where t_orderline.product = :orderid</SQL>"
            "<IDCOLS>orderid</IDCOLS><COLUMNS><COL CODE=\"orderid\" DBNAME=\"t_orderline.orderid\" DATATYPE=\"3\" "
            "NAME=\"ID\"/><COL CODE=\"product\" DBNAME=\"t_orderline.product\" DATATYPE=\"1\" NAME=\"产品\"/>"
            "</COLUMNS><PARAMS><PARAM CODE=\"orderid\" DATATYPE=\"1\" NAME=\"订单\"/></PARAMS></RETRIEVE><ALIASES>"
            "<ALIAS CODE=\"DEFAULT\" NAME=\"默认\"/></ALIASES></ATTRIBUTE>', 1)"));
        // Counts up with each action: NOTRANSFORM gets 9101 and the eighth, TWOCMDS, gets 9108.
        int id = 9101;
        for (const auto& a : kActions)
            exec(QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef, estatus) "
                                "values (%1, 9130, '%2', '%2', '%3', 1)")
                     .arg(id++)
                     .arg(QString::fromLatin1(a.code), QString::fromLatin1(a.def)));
        login("admin", "admin");
        order = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("ORDER"));
        svr = std::make_unique<NotingTransformSvr>(order, QStringLiteral("TRTEST"), nullptr);
    }
    // Runs after a skipped SetUp too, when svr is still null and the reset does nothing. The
    // service was made on the order entity, so it goes before the base takes the world down.
    void TearDown() override {
        svr.reset();
        DataSetWorld::TearDown();
    }
    // The transform of the action over the order IDs; the error's message, empty when none.
    QString transform(const char* action, const QString& ids, PPDataPack* given = nullptr) {
        // Used when the caller gives no packet. A caller gives its own when the packet must carry
        // a data set.
        PPDataPack packet(dptCommand);
        PPDataPack* pack = given ? given : &packet;
        // Only a really empty string leaves the packet without IDs. Blanks such as "  " are set on
        // it, so the service itself has to see that they select nothing.
        if (!ids.isEmpty())
            pack->SetIDsOfERI(QStringLiteral("QVDEMO.ORDER"), ids);
        try {
            svr->Transform(QStringLiteral("QVDEMO.ORDER.TRTEST"), QString::fromLatin1(action), pack);
        } catch (const std::exception& e) {
            return qv::messageOf(e);
        }
        return QString();
    }
    // The results without the declaration line.
    QString results() const {
        // Cuts up to and including the first line break. Without a line break indexOf gives -1,
        // the count becomes 0 and the text stays whole.
        QString text = svr->LastResults();
        text.remove(0, text.indexOf(QLatin1Char('\n')) + 1);
        return text.trimmed();
    }

    // Not owned here; it comes from the metadata manager of QVDEMO and is fetched anew for each
    // test.
    PPEntity* order = nullptr;
    std::unique_ptr<NotingTransformSvr> svr;
};

} // namespace

// The class is found by its name as text, as a PROGID in an attribute definition gives it. The
// class name is compared exactly, where a cast would also accept a derived class.
TEST_F(PPDomainTransformSvrTest, TheLibraryRegistersTheServiceByItsName) {
    std::unique_ptr<PPAttribute> made(market.CreateAtt(order, QStringLiteral("QVDEMO.ORDER.TODELIVERY"),
                                                       QStringLiteral("PPDomainTransformSvr"), nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->metaObject()->className(), "PPDomainTransformSvr");
    EXPECT_EQ(static_cast<PPService*>(made.get())->ServiceOption, 1);
}

TEST_F(PPDomainTransformSvrTest, ADefinitionOrSelectionThatCannotBeTransformedIsRefused) {
    const struct {
        const char* action;
        // Empty sets no IDs on the packet at all, which is not the same case as blanks.
        const char* ids;
        // Whether the packet carries a data set, one read for order 999 and so without rows. This
        // separates an absent data set from an empty one, which give different messages.
        bool packetDataSet;
        const char* message;
    } cases[] = {
        {"NOTRANSFORM", "1", false, "错误属性定义"},
        {"NODATASET", "1", false, "错误属性定义"},
        {"GROUPED", "", false, "没有指定记录"},
        {"GROUPED", "  ", false, "没有指定记录"},
        // the packet's data set is asked for and the packet carries none
        {"FROMPACKET", "1", false, "没有指定记录"},
        // an order without lines: nothing to transform
        {"GROUPED", "999", false, "没有数据可以操作，没有数据可转化"},
        // the packet's data set is there, but empty
        {"FROMPACKET", "", true, "没有数据可以操作，没有数据可转化"},
    };
    for (const auto& c : cases) {
        // Declared outside the condition and before the packet, because the packet gets only a
        // plain pointer and the rows must live until the transform is done.
        std::unique_ptr<PPDomainDataSetSvr> rows;
        PPDataPack packet(dptCommand);
        if (c.packetDataSet) {
            rows = PPDomainDataSetSvr::CreateOf(QStringLiteral("QVDEMO.ORDER.TRANSSRC"));
            rows->RetrieveByIDs(QStringLiteral("999"));
            packet.DataSetSvr = rows.get();
        }
        EXPECT_EQ(transform(c.action, QString::fromLatin1(c.ids), &packet), QString::fromUtf8(c.message)) << c.action;
        EXPECT_TRUE(svr->runs.isEmpty()) << c.action;
    }
}

// The IDs come padded and in reverse order, yet the lines of order 1 are written first: the order
// of the selection does not decide the order of the records.
TEST_F(PPDomainTransformSvrTest, GroupedRowsGiveOneHeadAndEveryLineAsSiblingsUnderTheResults) {
    // Orders 1 and 2: lines of customers 1, 1 and 2. Two FIELDs named ecode give one attribute,
    // the first one's value.
    ASSERT_EQ(transform("GROUPED", QStringLiteral(" 2~1 ")), QString());
    // The rows belong to two customers, but DATA has a single record, with the values of customer
    // 1. The line of customer 2, 电源模块, is still written to LINES, which stands beside DATA
    // although the definition nests it inside.
    EXPECT_EQ(results(), QStringLiteral("<RESULTS><DATA><REC customerid=\"1\" ecode=\"SO202401-0001\"/></DATA>"
                                        "<LINES><REC product=\"螺丝 M6\" qty=\"100\"/><REC product=\"螺母 M6\" "
                                        "qty=\"100\"/><REC product=\"电源模块\" qty=\"10\"/></LINES></RESULTS>"));
    // Checked on the full text, since results has cut the declaration off.
    EXPECT_TRUE(svr->LastResults().startsWith(QStringLiteral("<?xml")));
    // No EDITCOMMAND: nothing is run.
    EXPECT_TRUE(svr->runs.isEmpty());
}

// FLAT has no GROUPBY, so the three lines of order 3 give three records. TWONESTED groups by
// orderid, so the two lines of order 1 give one head record and two records in SECOND.
TEST_F(PPDomainTransformSvrTest, LevelsWriteAsDefined) {
    const struct {
        const char* action;
        const char* ids;
        const char* results;
    } cases[] = {
        // one level: a record per row, in the data set's order
        {"FLAT", "3",
         "<RESULTS><LINES><REC product=\"Cable 2m\"/><REC product=\"Adapter\"/><REC product=\"Box\"/>"
         "</LINES></RESULTS>"},
        // two nested levels: both elements, only the last one filled
        {"TWONESTED", "1",
         "<RESULTS><DATA><REC ecode=\"SO202401-0001\"/></DATA><FIRST/><SECOND><REC qty=\"100\"/><REC qty=\"100\"/>"
         "</SECOND></RESULTS>"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(transform(c.action, QString::fromLatin1(c.ids)), QString()) << c.action;
        EXPECT_EQ(results(), QString::fromUtf8(c.results)) << c.action;
    }
}

// TRPARAM has a parameter called orderid, the name of its ID column, and compares it with the
// product. The result therefore shows which text arrived as the parameter's value.
TEST_F(PPDomainTransformSvrTest, IDsGoAsOneParameterValueWhenTheSourceHasAnIDParameter) {
    // The parameter is compared with a product: the three IDs reach it as one value, quoted by the
    // server, so no row matches, and a quote in an ID changes nothing of the statement.
    for (const char* ids : {"1~2~3", "1'~2"})
        EXPECT_EQ(transform("BYPARAM", QString::fromLatin1(ids)), QStringLiteral("没有数据可以操作，没有数据可转化"))
            << ids;
    // Gives one line a product equal to the value expected for the IDs 1~2~3, in which commas have
    // replaced the tildes. It has to follow the loop above, where the same IDs must find no row.
    exec(QStringLiteral("update t_orderline set product = '1,2,3' where product = 'Box'"));
    ASSERT_EQ(transform("BYPARAM", QStringLiteral("1~2~3")), QString());
    EXPECT_EQ(results(), QStringLiteral("<RESULTS><LINES><REC product=\"1,2,3\"/></LINES></RESULTS>"));
}

// FROMPACKET sorts by "product=D", descending: the rows come as Cable 2m, Adapter, Box and are
// written as Cable 2m, Box, Adapter. The sort is done on the caller's own data set and stays
// there, so the second verb starts from sorted rows and must give the same document.
TEST_F(PPDomainTransformSvrTest, ThePacketsDataSetIsTransformedAndLeftSortedOnItsLastRow) {
    auto rows = PPDomainDataSetSvr::CreateOf(QStringLiteral("QVDEMO.ORDER.TRANSSRC"));
    rows->RetrieveByIDs(QStringLiteral("3"));
    PPDataPack packet(dptCommand);
    packet.DataSetSvr = rows.get();
    // Both verbs do the same; another verb does nothing.
    for (const char* verb : {"TrnTransformRPT", "trntransform"}) {
        PPCommand command(QStringLiteral("QVDEMO.ORDER.TRTEST"), QStringLiteral("FROMPACKET"),
                          QString::fromLatin1(verb));
        svr->ExeCommand(&command, &packet);
        EXPECT_EQ(results(), QStringLiteral("<RESULTS><LINES><REC product=\"Cable 2m\"/><REC product=\"Box\"/><REC "
                                            "product=\"Adapter\"/></LINES></RESULTS>"))
            << verb;
        QVTable* table = rows->GetDataSet()->GetDS();
        // Row numbers count from 1, so 3 is the last of the three lines.
        EXPECT_EQ(table->recNo(), 3) << verb;
        EXPECT_EQ(column(rows->GetDataSet(), "product"), (QStringList{"Cable 2m", "Box", "Adapter"})) << verb;
    }
    // NOTRANSFORM is an action that Transform refuses with an error. That nothing is thrown shows
    // that the unknown verb does not get as far as Transform.
    PPCommand other(QStringLiteral("QVDEMO.ORDER.TRTEST"), QStringLiteral("NOTRANSFORM"), QStringLiteral("TrnOther"));
    EXPECT_NO_THROW(svr->ExeCommand(&other, &packet));
}

// TWOCMDS has a NOTE element between its two commands and writes the second one as cmd in lower
// case. Two runs mean that the NOTE was passed over and that the case of the element name does not
// matter.
TEST_F(PPDomainTransformSvrTest, EachEditCommandGetsTheResultsAndAFailureStopsTheRest) {
    ASSERT_EQ(transform("TWOCMDS", QStringLiteral("2")), QString());
    // Must end the test on failure, because the loop below reads runs[0] and runs[1].
    ASSERT_EQ(svr->runs.size(), 2);
    const QString content = svr->LastResults();
    EXPECT_TRUE(content.contains(QStringLiteral("<REC product=\"电源模块\"/>")));
    // The domain .DELIVERY.EDIT, with nothing before its first dot, is completed with the
    // enterprise QVDEMO. OTHER.X.EDIT names its enterprise and stays as it is.
    const struct {
        const char* eri;
        const char* action;
        const char* verb;
    } wanted[] = {{"QVDEMO.DELIVERY.EDIT", "NEW", "EDTNEWWITHCONTENT"}, {"OTHER.X.EDIT", "MODIFY", "EDTSECOND"}};
    for (int i = 0; i < 2; ++i) {
        const auto& r = svr->runs[i];
        EXPECT_EQ(r.eri, QString::fromLatin1(wanted[i].eri)) << i;
        EXPECT_EQ(r.action, QString::fromLatin1(wanted[i].action)) << i;
        // Upper-cased before comparing, so the test does not depend on the case in which a command
        // keeps its verb.
        EXPECT_EQ(qv::upTrim(r.verb), QString::fromLatin1(wanted[i].verb)) << i;
        EXPECT_EQ(r.content, content) << i;
        // The packet names the command's own target as its source, not the transform's attribute
        // and action.
        EXPECT_EQ(r.sourceERI, r.eri) << i;
        EXPECT_EQ(r.sourceAction, r.action) << i;
        EXPECT_EQ(r.type, int(dptCommand)) << i;
        EXPECT_TRUE(r.envIsThis) << i;
    }
    // The first command fails: its error ends the transform, the second never runs.
    svr->runs.clear();
    // Written as in the definition of the first command; the error thrown for it comes out of
    // Transform unchanged.
    svr->failingVerb = QStringLiteral("EdtNewWithContent");
    EXPECT_EQ(transform("TWOCMDS", QStringLiteral("2")), QStringLiteral("命令失败"));
    EXPECT_EQ(svr->runs.size(), 1);
    // The second fails: the first has run.
    svr->runs.clear();
    svr->failingVerb = QStringLiteral("EdtSecond");
    EXPECT_EQ(transform("TWOCMDS", QStringLiteral("2")), QStringLiteral("命令失败"));
    EXPECT_EQ(svr->runs.size(), 2);
}

// Uses the service itself instead of the noting one, so the edit command of the sample's action
// really runs and opens the delivery form.
TEST_F(PPDomainTransformSvrTest, TheSampleOrderBecomesADeliveryNoteThatIsSaved) {
    PPDomainTransformSvr real(order, QStringLiteral("TODELIVERY"), nullptr);
    PPDataPack packet(dptCommand);
    packet.SetIDsOfERI(QStringLiteral("QVDEMO.ORDER"), QStringLiteral("3"));
    real.Transform(QStringLiteral("QVDEMO.ORDER.TODELIVERY"), QStringLiteral("DELIVERY"), &packet);
    // The edit services are attributes of the presentation's edit entity.
    PPEntity* edits = Marketplace->GetEntityByERI(QStringLiteral("_PP.EDT.SVREDT"));
    ASSERT_NE(edits, nullptr);
    PPDomainEditSvr* form = nullptr;
    // Goes through the whole list without a break, so form ends as the last edit service found, or
    // null when there is none.
    for (int i = 0; i < edits->getAttributes()->Count(); ++i)
        if (auto* s = qobject_cast<PPDomainEditSvr*>(edits->getAttributes()->Items(i)))
            form = s;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetEditStatus(), psNew);
    // Data set 0 is the head of the note and data set 1 its lines.
    PCDataSet* head = form->getEditDataSetByIndex(0)->GetDataSet();
    PCDataSet* lines = form->getEditDataSetByIndex(1)->GetDataSet();
    // The code is made from the order's: SO202401-0003 with SH before it. The memo below has the
    // same order code after a fixed word.
    EXPECT_EQ(column(head, "ecode"), QStringList{"SHSO202401-0003"});
    EXPECT_EQ(column(head, "customerid"), QStringList{"3"});
    EXPECT_EQ(column(head, "memo"), QStringList{"订单 SO202401-0003"});
    EXPECT_EQ(column(lines, "product"), (QStringList{"Cable 2m", "Adapter", "Box"}));
    form->SaveRec(false);
    // A connection of the test's own, so the counts come from the database and not from the data
    // sets the form still holds.
    ASDBConnection db(nullptr, constr_, 0, 0);
    EXPECT_EQ(db.GetValue(QStringLiteral("select count(*) from t_delivery where ecode = 'SHSO202401-0003' and "
                                         "customerid = 3 and orderid = 3")),
              QStringLiteral("1"));
    // The join on deliveryid counts only lines that were stored with the ID of the saved head, so
    // lines saved without their note would not make up the three.
    EXPECT_EQ(db.GetValue(QStringLiteral("select count(*) from t_deliveryline l join t_delivery d on d.deliveryid = "
                                         "l.deliveryid where d.orderid = 3 and l.product in ('Cable 2m', 'Adapter', "
                                         "'Box')")),
              QStringLiteral("3"));
}
