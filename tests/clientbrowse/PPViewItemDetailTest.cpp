// The detail pane of the browser's data-set lists over the sample enterprise: the order form
// beside or below a list of orders, following its cursor at idle moments, with the sizes the
// user drags, the collapsed panel, refused closes and definitions that cannot be used.
#include "BrowserTestWorld.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "client/base/conditions/TPPDataSetCond_Param.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSet.h"
#include "client/browse/browser/PPParamMngr.h"
#include "client/browse/browser/PPViewItemDetail.h"
#include "client/browse/browser/TPPFrameViewItemCondition.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "core/data/PCDataSet.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

namespace {

const char* const panesView =
    "<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\">"
    "<ITEM TYPE=\"DATASET\" ID=\"RIGHT0\" LABEL=\"右\" ERI=\".ORDER.BRSLIST\" ALIASES=\"DEFAULT\" FORMATES=\"LIST\" "
    "PATH=\"R0\">"
    "<DETAIL SIDE=\"RIGHT\" WIDTH=\"0\" HEIGHT=\"\" PARAMVALUE=\"orderid\" ERI=\".ORDER.EDIT\" ACTION=\"MODIFY\"/>"
    "<DETAIL SIDE=\"BOTTOM\" WIDTH=\"100\" PARAMVALUE=\"ecode\" ERI=\".CUSTOMER.EDIT\"/></ITEM>"
    "<ITEM TYPE=\"DATASET\" ID=\"LOWER\" LABEL=\"下\" ERI=\".ORDER.BRSLIST\" ALIASES=\"DEFAULT\" FORMATES=\"LIST\" "
    "PATH=\"LO\">"
    "<DETAIL SIDE=\"right\" WIDTH=\" 250 \" PARAMVALUE=\"orderid\" ERI=\" .order.edit \" ACTION=\"VIEW\"/></ITEM>"
    "<ITEM TYPE=\"DATASET\" ID=\"NOSIDE\" LABEL=\"无\" ERI=\".ORDER.BRSLIST\" ALIASES=\"DEFAULT\" FORMATES=\"LIST\" "
    "PATH=\"NS\">"
    "<DETAIL HEIGHT=\"0\" PARAMVALUE=\"IF(orderid == 2, &apos;&apos;, orderid)\" ERI=\".ORDER.EDIT\" "
    "ACTION=\"VIEW\"/></ITEM>"
    "<ITEM TYPE=\"DATASET\" ID=\"CLIENT\" LABEL=\"全\" ERI=\".ORDER.BRSLIST\" ALIASES=\"DEFAULT\" FORMATES=\"LIST\" "
    "PATH=\"CL\">"
    "<DETAIL SIDE=\"CLIENT\" HEIGHT=\"120\" PARAMVALUE=\"orderid\" ERI=\".ORDER.EDIT\" ACTION=\"VIEW\"/></ITEM>"
    "<ITEM TYPE=\"DATASET\" ID=\"NOSVR\" LABEL=\"错\" ERI=\".ORDER.BRSLIST\" ALIASES=\"DEFAULT\" FORMATES=\"LIST\" "
    "PATH=\"NV\">"
    "<DETAIL SIDE=\"RIGHT\" PARAMVALUE=\"orderid\" ERI=\".CUSTOMER.TRANSVR\" ACTION=\"DEFAULT\"/></ITEM>"
    "<ITEM TYPE=\"DATASET\" ID=\"PLAIN\" LABEL=\"平\" ERI=\".ORDER.BRSLIST\" ALIASES=\"DEFAULT\" FORMATES=\"LIST\" "
    "PATH=\"PL\"/>"
    "</ITEM></ITEM>";

QString badSize(const char* attributes) {
    return QStringLiteral("<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\"><ITEM TYPE=\"DATASET\" ID=\"X\" "
                          "ERI=\".ORDER.BRSLIST\"><DETAIL %1 ERI=\".ORDER.EDIT\" ACTION=\"VIEW\"/></ITEM></ITEM>"
                          "</ITEM>")
        .arg(QLatin1String(attributes));
}

class DetailPaneTest : public BrowserWorld {
protected:
    std::vector<std::pair<QString, QString>> views() const override {
        return {{QStringLiteral("PANES"), QString::fromUtf8(panesView)},
                {QStringLiteral("BADWIDTH"), badSize("WIDTH=\"wide\"")},
                {QStringLiteral("BADHEIGHT"), badSize("HEIGHT=\" 1.5\"")}};
    }
    PPDomainBrowserReqRes_ViewItemDataSet* item(PPDomainBrowserSvr* service, const char* id) {
        return qobject_cast<PPDomainBrowserReqRes_ViewItemDataSet*>(
            resourceOf(service)->GetRoot()->FindItemByID(QLatin1String(id)));
    }
    // The item focused, its three orders read.
    PPViewItemDetail* focusAndRead(PPDomainBrowserSvr* service, const char* id) {
        service->FocusItemByID(QLatin1String(id));
        PPDomainBrowserReqRes_ViewItemDataSet* list = item(service, id);
        if (!list || currentID(service) != QLatin1String(id))
            return nullptr;
        list->GetDataSetSvr()->Retrieve();
        return list->GetDetail();
    }
    static QVTable* rows(PPDomainBrowserReqRes_ViewItemDataSet* list) {
        return list->GetDataSetSvr()->GetDataSet()->GetDS();
    }
    // The order the pane's form shows ("" for none).
    static QString shown(PPViewItemDetail* pane) {
        return pane && pane->GetEditSvr() ? pane->GetEditSvr()->GetCurID() : QStringLiteral("<no form>");
    }
    static QString memo(PPViewItemDetail* pane) {
        return pane->GetEditSvr()->getDSEditableByIndex(0)->GetDataSet()->fieldByName(u"memo").asString();
    }
    // What a drag of the splitter's handle leaves: the panel at the size, the splitter telling so.
    static void drag(QSplitter* splitter, int size) {
        const QList<int> sizes = splitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        splitter->setSizes({total - size, size});
        emit splitter->splitterMoved(total - size, 1);
    }
    TPPFrameDomainBrowserRes* frameOf(PPDomainBrowserSvr* service) { return resourceOf(service)->GetResFrame(); }
};

TEST_F(DetailPaneTest, TheSampleOrderListShowsTheOrderUnderItsCursorAtTheNextIdleMoment) {
    PPDomainBrowserSvr* service = opened();
    ASSERT_NE(service, nullptr);
    const int pages = window->PageControl1->count();
    service->FocusItemByID(QStringLiteral("ORDERLIST"));
    PPDomainBrowserReqRes_ViewItemDataSet* list = item(service, "ORDERLIST");
    ASSERT_NE(list, nullptr);
    PPViewItemDetail* pane = list->GetDetail();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetERI(), QStringLiteral("QVDEMO.ORDER.EDIT"));
    EXPECT_EQ(pane->GetWidth(), 466);
    TPPFrameDomainBrowserRes* frame = frameOf(service);
    EXPECT_TRUE(pane->GetShown());
    EXPECT_FALSE(frame->RightPanel->isHidden());
    EXPECT_EQ(frame->GetRightWidth(), 466);
    EXPECT_EQ(frame->GetBottomHeight(), 0);
    PPDomainEditSvr* form = pane->GetEditSvr();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetPlainFrame()->parentWidget(), frame->RightPanel);
    // The hosted form runs its commands in the browser's sheet and has no page of its own.
    EXPECT_EQ(form->Sheet, static_cast<PPSheetHost*>(sheet.get()));
    EXPECT_TRUE(form->Embedded);
    EXPECT_EQ(form->GetTabSheet(), nullptr);
    EXPECT_EQ(window->PageControl1->count(), pages);
    // No rows yet: nothing to open.
    service->Idle();
    EXPECT_EQ(shown(pane), QString());
    // The bar's search reads the three orders; the first shows at the next idle moment.
    list->GetConditionBar()
        ->GetParamMngr()
        ->GetParams()
        ->Find(QStringLiteral("custcode"))
        ->MaskEdit1->setText(QString());
    list->GetConditionBar()->cxButton1->click();
    ASSERT_EQ(rows(list)->recordCount(), 3);
    EXPECT_EQ(shown(pane), QString());
    service->Idle();
    EXPECT_EQ(shown(pane), QStringLiteral("1"));
    EXPECT_EQ(pane->GetLastID(), QStringLiteral("1"));
    rows(list)->setRecNo(2);
    EXPECT_EQ(shown(pane), QStringLiteral("1"));
    service->Idle();
    EXPECT_EQ(shown(pane), QStringLiteral("2"));
    // The sample's 查看 shows the order without taking it into modify, so no edit mark is held.
    EXPECT_EQ(form->GetEditStatus(), psView);
    // Another item hides the pane and both panels; coming back shows the same form again.
    service->FocusItemByID(QStringLiteral("HOMEPAGE"));
    EXPECT_FALSE(pane->GetShown());
    EXPECT_TRUE(frame->RightPanel->isHidden());
    EXPECT_TRUE(frame->BottomPanel->isHidden());
    EXPECT_TRUE(form->GetPlainFrame()->isHidden());
    service->FocusItemByID(QStringLiteral("ORDERLIST"));
    EXPECT_EQ(pane->GetEditSvr(), form);
    EXPECT_FALSE(form->GetPlainFrame()->isHidden());
    EXPECT_EQ(window->PageControl1->count(), pages);
}

TEST_F(DetailPaneTest, SideAndSizesPlaceTheForm) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("PANES"));
    ASSERT_NE(service, nullptr);
    TPPFrameDomainBrowserRes* frame = frameOf(service);
    const struct {
        const char* id;
        const char* side;
        int width, height;
        QWidget* host;
        int rightRead, bottomRead;
    } cases[] = {
        // Only the first DETAIL counts; WIDTH "0" and an empty HEIGHT are half the page's.
        {"RIGHT0", "RIGHT", 466, 277, frame->RightPanel, 466, 0},
        // SIDE is compared exactly: "right" is the bottom panel.
        {"LOWER", "right", 250, 277, frame->BottomPanel, 0, 277},
        {"NOSIDE", "", 466, 277, frame->BottomPanel, 0, 277},
        // The form takes the list's place.
        {"CLIENT", "CLIENT", 466, 120, frame->Panel6, 0, 0},
    };
    for (const auto& c : cases) {
        service->FocusItemByID(QLatin1String(c.id));
        ASSERT_EQ(currentID(service), QLatin1String(c.id));
        PPViewItemDetail* pane = item(service, c.id)->GetDetail();
        ASSERT_NE(pane, nullptr) << c.id;
        EXPECT_EQ(pane->GetSide(), QLatin1String(c.side)) << c.id;
        EXPECT_EQ(pane->GetWidth(), c.width) << c.id;
        EXPECT_EQ(pane->GetHeight(), c.height) << c.id;
        EXPECT_EQ(pane->GetERI(), QStringLiteral("QVDEMO.ORDER.EDIT")) << c.id;
        ASSERT_NE(pane->GetEditSvr(), nullptr) << c.id;
        EXPECT_EQ(pane->GetEditSvr()->GetPlainFrame()->parentWidget(), c.host) << c.id;
        EXPECT_FALSE(pane->GetEditSvr()->GetPlainFrame()->isHidden()) << c.id;
        EXPECT_EQ(frame->GetRightWidth(), c.rightRead) << c.id;
        EXPECT_EQ(frame->GetBottomHeight(), c.bottomRead) << c.id;
        EXPECT_EQ(frame->cxGrid1->isHidden(), c.host == frame->Panel6) << c.id;
    }
    // Leaving the CLIENT pane gives the list its grid back.
    service->FocusItemByID(QStringLiteral("PLAIN"));
    EXPECT_FALSE(frame->cxGrid1->isHidden());
    EXPECT_TRUE(frame->RightPanel->isHidden());
    EXPECT_TRUE(frame->BottomPanel->isHidden());
}

TEST_F(DetailPaneTest, ADraggedWidthIsKeptAndACollapsedPanelLoadsNothingUntilOpened) {
    window->show();
    PPDomainBrowserSvr* service = opened(QStringLiteral("PANES"));
    ASSERT_NE(service, nullptr);
    TPPFrameDomainBrowserRes* frame = frameOf(service);
    PPViewItemDetail* right = focusAndRead(service, "RIGHT0");
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    // Wider than the order form's narrowest layout (its buttons and panels), which the pane
    // cannot go below.
    drag(frame->RightSplitter, 420);
    EXPECT_EQ(frame->GetRightWidth(), 420);
    service->FocusItemByID(QStringLiteral("PLAIN"));
    service->FocusItemByID(QStringLiteral("RIGHT0"));
    EXPECT_EQ(right->GetWidth(), 420);
    EXPECT_EQ(frame->GetRightWidth(), 420);
    EXPECT_EQ(frame->RightPanel->width(), 420);

    PPViewItemDetail* lower = focusAndRead(service, "LOWER");
    ASSERT_NE(lower, nullptr);
    service->Idle();
    ASSERT_EQ(shown(lower), QStringLiteral("1"));
    QCoreApplication::processEvents();
    drag(frame->BottomSplitter, 0);
    EXPECT_EQ(frame->GetBottomHeight(), 0);
    rows(item(service, "LOWER"))->setRecNo(3);
    service->Idle();
    EXPECT_EQ(shown(lower), QStringLiteral("1"));
    EXPECT_EQ(lower->GetLastID(), QStringLiteral("1"));
    drag(frame->BottomSplitter, 320);
    EXPECT_EQ(shown(lower), QStringLiteral("1"));
    service->Idle();
    EXPECT_EQ(shown(lower), QStringLiteral("3"));
    // Hidden at 320, shown again at 320.
    service->FocusItemByID(QStringLiteral("PLAIN"));
    service->FocusItemByID(QStringLiteral("LOWER"));
    EXPECT_EQ(frame->GetBottomHeight(), 320);
}

TEST_F(DetailPaneTest, AnEmptyIDKeepsTheRecordAndTheSameIDIsNotOpenedAgain) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("PANES"));
    PPViewItemDetail* pane = focusAndRead(service, "NOSIDE");
    ASSERT_NE(pane, nullptr);
    PPDomainBrowserReqRes_ViewItemDataSet* list = item(service, "NOSIDE");
    service->Idle();
    ASSERT_EQ(shown(pane), QStringLiteral("1"));
    const QString before = memo(pane);
    // Order 2's PARAMVALUE is empty: order 1 stays.
    rows(list)->setRecNo(2);
    service->Idle();
    EXPECT_EQ(shown(pane), QStringLiteral("1"));
    // A change made elsewhere shows only once the cursor left the ID and came back.
    exec(QStringLiteral("update t_order set memo = 'changed elsewhere' where orderid = 1"));
    rows(list)->setRecNo(1);
    service->Idle();
    EXPECT_EQ(memo(pane), before);
    rows(list)->setRecNo(3);
    service->Idle();
    EXPECT_EQ(shown(pane), QStringLiteral("3"));
    rows(list)->setRecNo(1);
    service->Idle();
    EXPECT_EQ(shown(pane), QStringLiteral("1"));
    EXPECT_EQ(memo(pane), QStringLiteral("changed elsewhere"));
}

TEST_F(DetailPaneTest, ARecordTheFormMayNotLeaveIsAskedForOnceAndTheNewOneCountsOnlyWhenOpened) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("PANES"));
    PPViewItemDetail* pane = focusAndRead(service, "RIGHT0");
    ASSERT_NE(pane, nullptr);
    PPDomainBrowserReqRes_ViewItemDataSet* list = item(service, "RIGHT0");
    // Order 1 is posted and shows in view; order 3 may be modified.
    rows(list)->setRecNo(3);
    service->Idle();
    ASSERT_EQ(shown(pane), QStringLiteral("3"));
    PPDomainEditSvr* form = pane->GetEditSvr();
    ASSERT_EQ(form->GetEditStatus(), psModify);
    QVTable* head = form->getDSEditableByIndex(0)->GetDataSet();
    head->edit();
    head->fieldByName(u"memo").setAsString(QStringLiteral("typed"));
    head->post();
    // Cancel keeps order 3 with what was typed; the pane does not take order 2 for shown, and
    // does not ask again at every idle moment.
    market.messages.clear();
    market.boxAnswers = {2};
    rows(list)->setRecNo(2);
    service->Idle();
    EXPECT_EQ(market.messages.size(), 1);
    EXPECT_EQ(shown(pane), QStringLiteral("3"));
    EXPECT_EQ(memo(pane), QStringLiteral("typed"));
    EXPECT_EQ(pane->GetLastID(), QStringLiteral("3"));
    service->Idle();
    EXPECT_EQ(market.messages.size(), 1);
    // The cursor moved on: asked again; No drops the change and opens the order.
    market.boxAnswers = {7};
    rows(list)->setRecNo(1);
    service->Idle();
    EXPECT_EQ(market.messages.size(), 2);
    EXPECT_EQ(shown(pane), QStringLiteral("1"));
    EXPECT_EQ(pane->GetLastID(), QStringLiteral("1"));
    EXPECT_NE(
        ASDBConnection(nullptr, constr_, 0, 0).GetValue(QStringLiteral("select memo from t_order where orderid = 3")),
        QStringLiteral("typed"));
}

// The hosted form's own 保存 button saves the order through the server, whose checks refuse an
// order locked elsewhere meanwhile; the pane opens no page for either.
// The save runs in process on SQLite and through the web host on PostgreSQL.
using DetailPaneSave = OnEachRoad<DetailPaneTest>;

TEST_P(DetailPaneSave, TheHostedFormSavesThroughTheServerAndItsChecksStillRefuse) {
    EXPECT_EQ(GetPRMarketplace()->GetEnterprise(QStringLiteral("QVDEMO"))->getIsDBInvoker(),
              road == ServerRoad::InProcess);
    PPDomainBrowserSvr* service = opened(QStringLiteral("PANES"));
    ASSERT_NE(service, nullptr);
    const int pages = window->PageControl1->count();
    PPViewItemDetail* pane = focusAndRead(service, "RIGHT0");
    ASSERT_NE(pane, nullptr);
    rows(item(service, "RIGHT0"))->setRecNo(3);
    service->Idle();
    ASSERT_EQ(shown(pane), QStringLiteral("3"));
    PPDomainEditSvr* form = pane->GetEditSvr();
    ASSERT_EQ(form->GetEditStatus(), psModify);
    QPushButton* save = nullptr;
    for (QPushButton* b : form->GetPlainFrame()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("保存"))
            save = b;
    ASSERT_NE(save, nullptr);
    const auto typeMemo = [form](const QString& text) {
        QVTable* head = form->getDSEditableByIndex(0)->GetDataSet();
        head->edit();
        head->fieldByName(u"memo").setAsString(text);
        head->post();
    };
    const auto stored = [this] {
        return ASDBConnection(nullptr, constr_, 0, 0)
            .GetValue(QStringLiteral("select memo from t_order where orderid = 3"));
    };
    const auto shownErrors = [this] { return (user.asked + market.messages).join(QLatin1Char('\n')); };

    typeMemo(QStringLiteral("窗格里保存"));
    save->click();
    EXPECT_EQ(shownErrors(), QString());
    EXPECT_EQ(form->GetEditStatus(), psView);
    EXPECT_EQ(stored(), QStringLiteral("窗格里保存"));
    EXPECT_EQ(form->GetCurID(), QStringLiteral("3"));

    form->ModifyRec();
    ASSERT_EQ(form->GetEditStatus(), psModify);
    typeMemo(QStringLiteral("锁定后"));
    ASDBConnection(nullptr, constr_, 0, 0)
        .ExeSQL(QStringLiteral("update t_order set lockstatus = '1' where orderid = 3"));
    save->click();
    EXPECT_TRUE(shownErrors().contains(QStringLiteral("记录不符合修改条件"))) << shownErrors().toStdString();
    EXPECT_EQ(stored(), QStringLiteral("窗格里保存"));
    EXPECT_EQ(form->GetEditStatus(), psModify);
    EXPECT_EQ(memo(pane), QStringLiteral("锁定后")) << "the typed memo stays for another try";
    EXPECT_EQ(window->PageControl1->count(), pages);
}

TEST_F(DetailPaneTest, AFormWithoutServiceFailsEachShowingAndABadSizeFailsTheView) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("PANES"));
    ASSERT_NE(service, nullptr);
    for (int showing = 0; showing < 2; ++showing) {
        // The tree's choice is the user's action: its error goes to the system message window.
        user.asked.clear();
        service->FocusItemByID(QStringLiteral("NOSVR"));
        EXPECT_EQ(user.asked.filter(QStringLiteral("sys:")),
                  QStringList{QStringLiteral("sys:(*错误命令格式,没有指定的服务存在*)QVDEMO.CUSTOMER.TRANSVR")})
            << showing;
        PPViewItemDetail* pane = item(service, "NOSVR")->GetDetail();
        EXPECT_FALSE(pane->GetCreated()) << showing;
        EXPECT_EQ(pane->GetEditSvr(), nullptr) << showing;
        service->FocusItemByID(QStringLiteral("PLAIN"));
    }
    PPDomainBrowserIReq* shownView = service->GetCurReq();
    for (const char* view : {"BADWIDTH", "BADHEIGHT"}) {
        const QString error = errorText([&] { run(service, QStringLiteral("BrsOpenView"), QLatin1String(view)); });
        EXPECT_TRUE(error.contains(QStringLiteral("is not a valid integer value"))) << view << error.toStdString();
        EXPECT_EQ(service->GetCurReq(), shownView) << view;
        EXPECT_EQ(service->GetReqCount(), 1) << view;
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, DetailPaneSave, QV_ROADS);

} // namespace
