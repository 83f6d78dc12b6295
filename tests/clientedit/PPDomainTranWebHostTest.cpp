// Posting and field values through the running web host (a "WS" deployment of QVDEMO) on
// PostgreSQL, with two order lists open on two sheets: the posting requirement's run reaches the
// server's posting service and the other list shows the new states from the status packet
// alone; the field-value service sets the memo of the selected orders and the lists read those
// records again.
#include "EditTestWorld.h"

#include "WebHostWorld.h"
#include "appserver/market/ASMarketplace.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPDomainFieldValueSetSvr.h"
#include "client/edit/processing/PPDomainTranReqJZ.h"
#include "client/edit/processing/PPDomainTranSvr.h"
#include "client/edit/processing/PPDomainTransformSvr.h"
#include "client/edit/processing/TPPFrameInPanel_TranByDate.h"
#include "tests/ScopedEnvironment.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// An order list open on a sheet: it notes the packets broadcast to it and brings its rows up to
// date with them, as a list page does.
class OpenOrderList : public PPService {
public:
    OpenOrderList(PPEntity* order, PPDomainSheetSvr* sheet)
        : PPService(order, QStringLiteral("LISTPAGE"), sheet),
          list(std::make_unique<WatchedDataSetSvr>(order, QStringLiteral("BROWSEDS"))) {
        list->Retrieve();
        list->sent.clear();
    }
    void BroadcastMsg(PPDataPack* packet) override {
        heard << QStringLiteral("%1:%2").arg(packet->Type).arg(packet->GetIDsOfERI(packet->SourceERI));
        packet->UpdateDS(list.get(), false);
    }
    // "id=estatus" of each row, by ID.
    QString rows() const {
        QStringList out;
        QVTable& t = *list->GetDataSet()->GetDS();
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName(QStringLiteral("orderid")).asString() + QLatin1Char('=') +
                       t.fieldByName(QStringLiteral("estatus")).asString();
        out.sort();
        return out.join(QLatin1Char(' '));
    }
    QStringList heard;
    std::unique_ptr<WatchedDataSetSvr> list;
};

class TranWebHostTest : public WebHostTest {
protected:
    void SetUp() override {
        WebHostTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        env_.set("USERPROFILE", profile_.path());
        writePresentationFiles(world->install.home());
        form_ = std::make_unique<TPPMDIForm>();
        Marketplace = &market; // the main window's making leaves the program's marketplace unset
        form_->resize(900, 700);
        form_->show();
        ASSERT_EQ(market.Load(), 1);
        auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
        manager = rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
        ASSERT_NE(manager, nullptr);
        ASSERT_FALSE(GetPRMarketplace()->GetEnterprise(QStringLiteral("QVDEMO"))->getIsDBInvoker());
        order = manager->GetEntity(QStringLiteral("ORDER"));
        auto* frame = qobject_cast<PPDomainMDIFrmSvr*>(market.GetPresentationMngr()->MDIFrmSvr);
        for (int i = 0; i < 2; ++i) {
            PPDomainSheetSvr* sheet = frame->OpenSheet(QStringLiteral("QVDEMO"));
            ASSERT_NE(sheet, nullptr);
            sheets.push_back(sheet);
            pages.push_back(std::make_unique<OpenOrderList>(order, sheet));
        }
    }
    void TearDown() override {
        pages.clear();
        if (form_)
            for (QMdiSubWindow* w : form_->MdiArea()->subWindowList())
                if (auto* sheet = qobject_cast<TPPSheet*>(w->widget()); sheet && sheet->SheetSvr)
                    PPDomainMDIFrmSvr::DiscardSheet(sheet->SheetSvr, nullptr);
        form_.reset();
        Marketplace = &market;
        if (PPMetaDataMngrCOMP* m = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")))
            market.CloseMDM(m);
        FreeMarketplace();
        WebHostTest::TearDown();
    }
    // A command with the IDs selected on the first list, as its menu runs it.
    void run(PPService* service, const QString& eri, const char* action, const char* verb, const char* ids) {
        PPCommand command(eri, QString::fromLatin1(action), QString::fromLatin1(verb));
        PPDataPack packet(dptCommand);
        packet.SetSource(pages.front().get(), eri, QString());
        packet.SetIDsOfERI(eri, QString::fromLatin1(ids));
        service->ExeCommand(&command, &packet);
    }
    QString value(const QString& sql) { return ASDBConnection(nullptr, db->connectionText(), 0, 0).GetValue(sql); }
    QString memos() {
        QStringList found;
        for (int id = 1; id <= 3; ++id)
            found << value(QStringLiteral("select coalesce(memo, '') from t_order where orderid = %1").arg(id));
        return found.join(QLatin1Char('|'));
    }
    void forget() {
        market.messages.clear();
        user.asked.clear();
        user.sounds.clear();
        for (auto& p : pages) {
            p->heard.clear();
            p->list->sent.clear();
        }
    }

    TestMarketplace market;
    ScriptedUserInstalled user;
    PPMetaDataMngrCOMP* manager = nullptr;
    PPEntity* order = nullptr;
    std::vector<PPDomainSheetSvr*> sheets;
    std::vector<std::unique_ptr<OpenOrderList>> pages;

private:
    QTemporaryDir profile_;
    ScopedEnvironment env_;
    std::unique_ptr<TPPMDIForm> form_;
};

} // namespace

TEST_P(TranWebHostTest, PostingTellsTheOtherListTheServersStatesWithoutReadingItAgain) {
    PPDomainTranSvr svr(order, QStringLiteral("TRANSVR"), sheets.front());
    EXPECT_EQ(pages[1]->rows(), QStringLiteral("1=7 2=1 3=1"));
    const struct {
        const char* verb;
        const char* rows;   // of the second list afterwards
        const char* heard;  // by the second list
        const char* ledger; // ledger rows of orders 2 and 3
    } cases[] = {
        {"TrnProcess", "1=7 2=2 3=2", "1:2~3", "4"},
        // un-posting: the state of each record as the server reads it now
        {"TrnUnprocess", "1=7 2=1 3=1", "1:2~3", "0"},
    };
    for (const auto& c : cases) {
        forget();
        run(&svr, QStringLiteral("QVDEMO.ORDER.TRANREQ"), "POST", c.verb, "2~3");
        EXPECT_EQ(pages[1]->rows(), QString::fromLatin1(c.rows)) << c.verb;
        EXPECT_EQ(pages[1]->heard.join(QLatin1Char(' ')), QString::fromLatin1(c.heard)) << c.verb;
        EXPECT_TRUE(pages[1]->list->sent.isEmpty()) << c.verb << " read again";
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_stockline where ywid in (2, 3)")),
                  QString::fromLatin1(c.ledger))
            << c.verb;
        EXPECT_EQ(user.sounds, QStringList{"beep"}) << c.verb;
        auto* r = qobject_cast<PPDomainTranReqJZ*>(svr.GetRequirement(QStringLiteral("QVDEMO.ORDER.TRANREQ")));
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->GetFrame(), nullptr);
        // The frame sits in the bottom panel of the sheet of the service, the elapsed time last.
        EXPECT_TRUE(r->GetFrame()->isVisibleTo(sheets.front()->GetWindow())) << c.verb;
        const QStringList lines = r->GetFrame()->GetInfoList();
        ASSERT_GE(lines.size(), 2) << c.verb;
        EXPECT_TRUE(lines.first().trimmed().startsWith(QStringLiteral("1."))) << lines.first().toStdString();
        EXPECT_TRUE(lines.last().contains(QStringLiteral("耗时:"))) << lines.join('|').toStdString();
    }
}

TEST_P(TranWebHostTest, TheChosenMemoIsSetOnTheSelectedOrdersAndTheListsReadThemAgain) {
    PPDomainFieldValueSetSvr svr(order, QStringLiteral("SETMEMO"));
    const QString eri = QStringLiteral("QVDEMO.ORDER.SETMEMO");
    const struct {
        const char* ids;
        const char* chosen; // the user's answer; empty: cancelled
        const char* memos;  // of orders 1 to 3 afterwards
        const char* told;   // the count shown; empty: none
        const char* heard;  // by the second list; empty: nothing
    } cases[] = {
        {"1~2~3", "已核对", "已核对|已核对|已核对", "更新记录数为 3条", "6:1~2~3"},
        {"2", "清除备注", "已核对||已核对", "更新记录数为 1条", "6:2"},
        // no such order: the server changes nothing, nobody is told of it
        {"99", "加急", "已核对||已核对", "更新记录数为 0条", ""},
        {"1~3", "", "已核对||已核对", "", ""},
        {"", "加急", "已核对||已核对", "", ""},
    };
    for (const auto& c : cases) {
        forget();
        user.selectAnswer = QString::fromUtf8(c.chosen);
        run(&svr, eri, "MEMO", "FvsSet", c.ids);
        EXPECT_EQ(memos(), QString::fromUtf8(c.memos)) << c.ids << c.chosen;
        EXPECT_EQ(market.messages.join(QLatin1Char('|')), QString::fromUtf8(c.told)) << c.ids << c.chosen;
        EXPECT_EQ(pages[1]->heard.join(QLatin1Char(' ')), QString::fromLatin1(c.heard)) << c.ids << c.chosen;
        EXPECT_EQ(user.asked.isEmpty(), !*c.ids) << c.ids << c.chosen;
        if (*c.ids) {
            EXPECT_EQ(user.asked.join('|'), QStringLiteral("select:选择订单备注:加急~已核对~清除备注:fixed"));
        }
    }
}

TEST_P(TranWebHostTest, AnOrderBecomesADeliveryNoteThatIsSavedThroughTheHost) {
    PPDomainTransformSvr svr(order, QStringLiteral("TODELIVERY"), sheets.front());
    run(&svr, QStringLiteral("QVDEMO.ORDER.TODELIVERY"), "DELIVERY", "TrnTransform", "3");
    // The delivery form opened on the sheet, a new note filled from the order's lines.
    PPEntity* edits = Marketplace->GetEntityByERI(QStringLiteral("_PP.EDT.SVREDT"));
    ASSERT_NE(edits, nullptr);
    PPDomainEditSvr* form = nullptr;
    for (int i = 0; i < edits->getAttributes()->Count(); ++i)
        if (auto* s = qobject_cast<PPDomainEditSvr*>(edits->getAttributes()->Items(i)))
            form = s;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetCaption(), QStringLiteral("送货单编辑[新增]"));
    EXPECT_EQ(column(form->getEditDataSetByIndex(0)->GetDataSet(), "ecode"), QStringList{"SHSO202401-0003"});
    EXPECT_EQ(column(form->getEditDataSetByIndex(1)->GetDataSet(), "product"),
              (QStringList{"Cable 2m", "Adapter", "Box"}));
    form->SaveRec(false);
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_delivery where ecode = 'SHSO202401-0003' and customerid "
                                   "= 3 and orderid = 3")),
              QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_deliveryline l join t_delivery d on d.deliveryid = "
                                   "l.deliveryid where d.orderid = 3")),
              QStringLiteral("3"));
}

INSTANTIATE_TEST_SUITE_P(Engines, TranWebHostTest, ::testing::Values(TestEngine::PostgreSQL), engineName);
