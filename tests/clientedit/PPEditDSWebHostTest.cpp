// The order's data sets through the running web host (a "WS" deployment of QVDEMO) on
// PostgreSQL: the client logs in there, loads the order in one command and fetches the
// customer's orders only when the customer changes, as in process; the order form saves a new
// order from its defaults and the user's own defaults are kept there; the customer's form lists
// the customer's orders in its embedded order form, and the order form's buttons save.
#include "EditTestWorld.h"

#include "WebHostWorld.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/market/ASMarketplace.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/edit/form/LayoutItem.h"
#include "client/edit/form/LayoutItemSubEditor.h"
#include "client/edit/form/LayoutItemTabs.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditAttachment.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/TPPFrameDomainEditMutiDoubleLayout.h"
#include "client/edit/form/TPPFrameDomainEditMutiTabs.h"
#include "core/tools/PCTools.h"
#include "tests/ScopedEnvironment.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Each test builds its own marketplace, logs in over the host that WebHostTest brings up, does its
// work in inner blocks and logs off last. The blocks matter: the forms and managers built on the
// login's entities are destroyed at the closing brace, before LogOff ends the session they depend
// on.
class EditWebHostTest : public WebHostTest {
protected:
    void SetUp() override {
        WebHostTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it is
        // tested again here before world is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        env_.set("USERPROFILE", profile_.path());
        writePresentationFiles(world->install.home());
    }
    // Reverse order of set-up: the marketplace goes first, while the world it was loaded against
    // still stands.
    void TearDown() override {
        FreeMarketplace();
        WebHostTest::TearDown();
    }

    // Declared before env_, so it is destroyed after it: the directory outlasts the environment
    // object that was given its path.
    QTemporaryDir profile_;
    ScopedEnvironment env_;
};

} // namespace

TEST_P(EditWebHostTest, OneCommandLoadsTheOrderAndTheCustomersOrdersFollowThroughTheHost) {
    // The order the check takes into modify is not audited: the form's modify condition refuses that.
    ASDBConnection(nullptr, db->connectionText(), 0, 0)
        .ExeSQL(QStringLiteral("update t_order set estatus = 1 where orderid = 1"));
    TestMarketplace market;
    ScriptedUserInstalled user;
    // Load must come before GetPresentationMngr is asked for its rights service, and 1 is the
    // result that counts as loaded.
    ASSERT_EQ(market.Load(), 1);
    auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
    PPMetaDataMngrCOMP* manager =
        rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_NE(manager, nullptr);
    // Guards the point of the test: the enterprise must not be one with a direct database invoker,
    // or the checks below would pass without going through the host.
    EXPECT_FALSE(GetPRMarketplace()->GetEnterprise(QStringLiteral("QVDEMO"))->getIsDBInvoker());
    {
        // The manager keeps a pointer to the requirement, so the requirement is declared first and
        // destroyed last.
        PPDomainEditReqMutiDouble requirement(manager->GetEntity(QStringLiteral("ORDER")), QStringLiteral("EDIT"),
                                              nullptr);
        NotingMngr m(&requirement);
        // The expectations live in this shared helper; the test contributes a manager whose login
        // runs through the host.
        checkOrderRecordAndCustomerList(&m);
    }
    rights->LogOff(manager);
}

TEST_P(EditWebHostTest, TheLaidOutOrderFormOpensThroughTheHost) {
    TestMarketplace market;
    ScriptedUserInstalled user;
    ASSERT_EQ(market.Load(), 1);
    auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
    PPMetaDataMngrCOMP* manager =
        rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_NE(manager, nullptr);
    {
        PPDomainEditSvr svr(manager->GetEntity(QStringLiteral("ORDER")), QStringLiteral("EDITSVR"), nullptr);
        svr.OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        svr.OpenRec(QStringLiteral("3"), false);
        // The cast is unchecked: it relies on the EDIT definition opened with DEFAULT producing a
        // requirement of this type.
        auto* requirement = static_cast<PPDomainEditReqMutiDouble*>(svr.GetRequirement());
        TPPFrameDomainEditMutiDoubleLayout* form = requirement->GetLayoutFrame();
        // Collects the captions from left to right, so one comparison covers the number of pages,
        // their order and their texts.
        const auto texts = [](QTabWidget* tabs) {
            QStringList out;
            for (int i = 0; i < tabs->count(); ++i)
                out << tabs->tabText(i);
            return out;
        };
        EXPECT_EQ(texts(form->PageEdit), (QStringList{"订单", "网页"}));
        EXPECT_EQ(texts(form->PageView), QStringList{"历史"});
        // The history pages are nested: the first child of the view root is itself a tab item, and
        // its frame calls its tab widget PageEdit too, although it sits on the view side.
        QTabWidget* history =
            static_cast<LayoutItemTabs*>(requirement->GetViewRoot()->GetChild(0))->GetFrame()->PageEdit;
        EXPECT_EQ(texts(history), (QStringList{"本客户的订单", "查订单", "备注"}));
        EXPECT_EQ(form->Label1->text(), PCTools::StatusName(1));
        EXPECT_EQ(form->Label2->text(), QStringLiteral("停用"));
        EXPECT_EQ(svr.getDSEditableByIndex(1)->GetDataSet()->recordCount(), 3);
    }
    rights->LogOff(manager);
}

TEST_P(EditWebHostTest, ANewOrderFromItsDefaultsIsSavedAndReadBackThroughTheHost) {
    TestMarketplace market;
    ScriptedUserInstalled user;
    ASSERT_EQ(market.Load(), 1);
    auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
    PPMetaDataMngrCOMP* manager =
        rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_NE(manager, nullptr);
    PPEntity* order = manager->GetEntity(QStringLiteral("ORDER"));
    // Moves to the first row before reading, so the answer does not depend on where the cursor was
    // left. Index 0 is the order's header, index 1 its lines.
    const auto field = [](PPDomainEditSvr& s, int i, const char* name) {
        QVTable* rows = s.getDSEditableByIndex(i)->GetDataSet();
        rows->first();
        return rows->fieldByName(QString::fromLatin1(name)).asString();
    };
    // Lives outside both blocks because it is what the first form hands to the second, which is
    // opened after the first is gone.
    QString id;
    {
        PPDomainEditSvr s(order, QStringLiteral("EDITSVR"), nullptr);
        s.OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("NEW"));
        // Set before NewRec, because the new record is filled from the defaults. The test writes
        // memo nowhere else, so finding this text in the stored order shows that it came from
        // here.
        s.GetRequirement()->SetLocalDefaultColValue(0, QStringLiteral("memo"), QStringLiteral("经主机"));
        s.GetRequirement()->SaveDefaultColValue();
        ASSERT_EQ(s.NewRec(true), 1);
        // The new order already has a first line, so no row is added. Product is the one field
        // typed in; the customer 1 and quantity 1 read back later were filled in by NewRec.
        QVTable* lines = s.getDSEditableByIndex(1)->GetDataSet();
        lines->first();
        lines->edit();
        lines->fieldByName(u"product").setAsString(QStringLiteral("垫圈 M8"));
        lines->post();
        s.SaveRec(false);
        ASSERT_EQ(s.GetEditStatus(), psView);
        // Read after the save, since a new record carries a temporary key until it is stored.
        id = s.GetCurID();
        ASSERT_FALSE(id.isEmpty());
    }
    {
        // A form opened later reads the order back, and the user's defaults with it.
        PPDomainEditSvr s(order, QStringLiteral("EDITSVR"), nullptr);
        s.OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("VIEW"));
        s.OpenRec(id, false);
        ASSERT_EQ(s.GetEditStatus(), psView);
        EXPECT_EQ(field(s, 0, "memo"), QStringLiteral("经主机"));
        EXPECT_EQ(field(s, 0, "customerid"), QStringLiteral("1"));
        EXPECT_EQ(field(s, 1, "product"), QStringLiteral("垫圈 M8"));
        // Compared as a number, so that 1 and 1.00 both pass whatever scale the database returns.
        EXPECT_EQ(field(s, 1, "qty").toDouble(), 1.0);
        // Stored as memo and asked for as MEMO: the lookup has to ignore case.
        EXPECT_EQ(s.GetRequirement()->GetLocalDefaultColValue(0, QStringLiteral("MEMO")), QStringLiteral("经主机"));
    }
    rights->LogOff(manager);
}

TEST_P(EditWebHostTest, TheCustomersFormListsItsOrdersAndTheOrderFormsButtonsSaveThroughTheHost) {
    TestMarketplace market;
    ScriptedUserInstalled user;
    ASSERT_EQ(market.Load(), 1);
    auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
    PPMetaDataMngrCOMP* manager =
        rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_NE(manager, nullptr);
    {
        PPDomainEditSvr form(manager->GetEntity(QStringLiteral("CUSTOMER")), QStringLiteral("EDITSVR"), nullptr);
        form.OpenReq(QStringLiteral("QVDEMO.CUSTOMER.EDIT"), QStringLiteral("MODIFY"));
        auto* requirement = static_cast<PPDomainEditReqMutiDouble*>(form.GetRequirement());
        // The embedded order form is expected as the second child of the edit root; with another
        // item there the cast gives null and the test stops at the assertion.
        auto* sub = qobject_cast<LayoutItemSubEditor*>(requirement->GetEditRoot()->GetChild(1));
        ASSERT_NE(sub, nullptr);
        ASSERT_TRUE(form.OpenRec(QStringLiteral("2"), false));
        // Without at least one order in the list, the comparison of IDs below could match on two
        // empty strings.
        ASSERT_GT(sub->GetRelationDS()->GetDataSet()->GetDS()->recordCount(), 0);
        EXPECT_EQ(sub->GetEditor()->GetEditStatus(), psView);
        // The embedded form must show the row that is current in the list, not just some order of
        // this customer.
        EXPECT_EQ(sub->GetEditor()->GetCurID(), sub->GetRelationDS()->GetDataSet()->GetCurRecID());
        QVTable* opened = sub->GetEditor()->getDSEditableByIndex(0)->GetDataSet();
        opened->first();
        EXPECT_EQ(opened->fieldByName(u"customerid").asString(), QStringLiteral("2"));
    }
    {
        PPDomainEditSvr svr(manager->GetEntity(QStringLiteral("ORDER")), QStringLiteral("EDITSVR"), nullptr);
        svr.OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        // The buttons are found by caption, so changing either caption in the form's layout leaves
        // a null here and stops the test.
        QPushButton* save = nullptr;
        QPushButton* fresh = nullptr;
        for (QPushButton* b : svr.GetPlainFrame()->findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("保存"))
                save = b;
            if (b->text() == QStringLiteral("新建"))
                fresh = b;
        }
        ASSERT_TRUE(save && fresh);
        // click() does nothing on a disabled button, so reaching psNew also shows that the button
        // was enabled.
        fresh->click();
        ASSERT_EQ(svr.GetEditStatus(), psNew);
        QVTable* lines = svr.getDSEditableByIndex(1)->GetDataSet();
        lines->first();
        lines->edit();
        lines->fieldByName(u"product").setAsString(QStringLiteral("按钮经主机"));
        lines->post();
        save->click();
        // The save must go through without a single question to the user.
        EXPECT_EQ(user.asked, QStringList());
        EXPECT_EQ(svr.GetEditStatus(), psView);
        EXPECT_FALSE(svr.GetCurID().isEmpty());
        EXPECT_FALSE(save->isEnabled());
    }
    rights->LogOff(manager);
}

// The order form prints the order it shows and its history through the host, and an order
// deleted elsewhere empties it.
TEST_P(EditWebHostTest, TheOrderFormPrintsAndFollowsItsOrderThroughTheHost) {
    TestMarketplace market;
    ScriptedUserInstalled user;
    NotingPrinting printing;
    ASSERT_EQ(market.Load(), 1);
    auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
    PPMetaDataMngrCOMP* manager =
        rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_NE(manager, nullptr);
    {
        PPDomainEditSvr svr(manager->GetEntity(QStringLiteral("ORDER")), QStringLiteral("EDITSVR"), nullptr);
        svr.OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        const QString entry = QStringLiteral("<PRINT ERI=\".ORDER.BROWSEDS\" ALIAS=\"DEFAULT\" FORMATS=\"LIST\"/>");
        // Done before OpenRec and the commands. The same entry is passed twice, and both commands
        // are then expected to yield the same document name.
        replacePrintEntries(svr.GetRequirement()->GetAttDef(), entry, entry);
        svr.OpenRec(QStringLiteral("2"), false);
        for (const char* verb : {"EdtPrintPreview", "EdtPrintHistoryIM"}) {
            PPCommand command(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"),
                              QString::fromLatin1(verb));
            // The command is handed the form it acts on; the data pack passed along carries no
            // IDs.
            command.EnvService = &svr;
            PPDataPack none(dptEnvironment);
            svr.ExeCommand(&command, &none);
        }
        // The order follows the loop: EdtPrintPreview gives the preview, EdtPrintHistoryIM the
        // print.
        EXPECT_EQ(printing.documents, (QStringList{"preview:SO202401-0002", "print:false:SO202401-0002"}));
        // Nothing is deleted in the database here. The form is just told that order 2 is gone, and
        // because that is the record it shows, it must drop it.
        PPDataPack deleted(dptDeleted);
        deleted.SetIDsOfERI(QStringLiteral("QVDEMO.ORDER"), QStringLiteral("2"));
        svr.BroadcastMsg(&deleted);
        EXPECT_EQ(svr.GetEditStatus(), psNone);
        EXPECT_EQ(svr.GetCurID(), QString());
    }
    rights->LogOff(manager);
}

// A line's attachment imported into a new order is saved through the host and comes back with its
// content when the order is read anew: saved to a file, it holds the imported bytes.
TEST_P(EditWebHostTest, ALineAttachmentComesBackThroughTheHost) {
    TestMarketplace market;
    ScriptedUserInstalled user;
    ASSERT_EQ(market.Load(), 1);
    auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
    PPMetaDataMngrCOMP* manager =
        rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_NE(manager, nullptr);
    PPEntity* order = manager->GetEntity(QStringLiteral("ORDER"));
    // The attachment editor is found as a listener on the lines' data set; the result is null if
    // none is registered. It belongs to the form passed in, so it is looked up anew for each form.
    const auto attachment = [](PPDomainEditSvr& s) -> PPEditAttachment* {
        PPDomainDataSetSvr* lines = s.getEditDataSetByIndex(1);
        for (int i = 0; i < lines->GetListenerCount(); ++i)
            if (auto* e = dynamic_cast<PPEditAttachment*>(lines->GetListener(i)))
                return e;
        return nullptr;
    };
    // Content that text handling would damage: a byte above 127, a CR LF pair and, from the loop,
    // a zero byte.
    QByteArray bytes("\x89PNG\r\n");
    // Counts down from 255 to 0 at i = 255, then starts again at 255 and ends at 212 for i = 299.
    // With the 6 bytes above that makes 306, with every byte value present.
    for (int i = 0; i < 300; ++i)
        bytes.append(char(255 - i % 256));
    const QString source = profile_.filePath(QStringLiteral("图样.png"));
    {
        // The block closes the file, so its content is written out before the import reads it.
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString id;
    {
        PPDomainEditSvr s(order, QStringLiteral("EDITSVR"), nullptr);
        s.OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("NEW"));
        ASSERT_EQ(s.NewRec(true), 1);
        QVTable* lines = s.getDSEditableByIndex(1)->GetDataSet();
        lines->first();
        lines->edit();
        lines->fieldByName(u"product").setAsString(QStringLiteral("垫圈 M8"));
        lines->post();
        // Set before the import runs, because the scripted user answers the file question from it.
        user.filesAnswer = {source};
        ASSERT_NE(attachment(s), nullptr);
        attachment(s)->RunAction(PPEditAttachment::Import);
        s.SaveRec(false);
        ASSERT_EQ(s.GetEditStatus(), psView);
        id = s.GetCurID();
        ASSERT_FALSE(id.isEmpty());
    }
    {
        PPDomainEditSvr s(order, QStringLiteral("EDITSVR"), nullptr);
        s.OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("VIEW"));
        ASSERT_TRUE(s.OpenRec(id, false));
        QVTable* lines = s.getDSEditableByIndex(1)->GetDataSet();
        lines->first();
        EXPECT_EQ(lines->fieldByName(u"attachname").asString(), QStringLiteral("图样.png"));
        // A different name from the source, so the comparison cannot read the original file by
        // mistake.
        user.saveAnswer = profile_.filePath(QStringLiteral("back.png"));
        attachment(s)->RunAction(PPEditAttachment::SaveToFile);
        QFile back(user.saveAnswer);
        // Opened without the Text flag, so the CR LF pair is not translated on reading.
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_EQ(back.readAll(), bytes);
    }
    rights->LogOff(manager);
}

INSTANTIATE_TEST_SUITE_P(Engines, EditWebHostTest, ::testing::Values(TestEngine::PostgreSQL), engineName);
