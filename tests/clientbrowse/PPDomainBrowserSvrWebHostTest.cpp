// The start view through the running web host (a "WS" deployment of QVDEMO) on each engine: the
// client's view comes from the host's browser service, cut to the user's rights there.
#include "tests/client/UserTestWorld.h"

#include "TaskListSample.h"
#include "WebHostWorld.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/market/ASMarketplace.h"
#include "client/base/conditions/TPPDataSetCond_Param.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/login/PPDomainRightSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItem.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSet.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemRoot.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemTaskList.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "client/browse/browser/PPNavBar.h"
#include "client/browse/browser/PPParamMngr.h"
#include "client/browse/browser/PPViewItemDetail.h"
#include "client/browse/browser/TPPFrameViewItemCondition.h"
#include "client/browse/find/PPDomainFindSvr.h"
#include "client/browse/find/TPPFrameDomainFind.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "tests/ScopedEnvironment.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

// Runs the client against a web host on the engine given as the parameter. The base class brings
// up the host, and this one adds the presentation files and a user folder of its own before a test
// logs in.
class BrowserWebHostTest : public WebHostTest {
protected:
    void SetUp() override {
        WebHostTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends that function alone, so it has to be
        // looked for here before world is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Points the user folder at a temporary one, so files the client keeps per user stay out
        // of the real profile.
        env_.set("USERPROFILE", profile_.path());
        writePresentationFiles(world->install.home());
    }
    void TearDown() override {
        // Done before the base class takes down what it set up, the reverse of the order in SetUp.
        FreeMarketplace();
        WebHostTest::TearDown();
    }

    // Declared before env_ and so destroyed after it: the environment is put back first, and the
    // folder is removed when nothing points to it any more.
    QTemporaryDir profile_;
    // The user folder the test points at its own temporary folder, put back when the test goes.
    ScopedEnvironment env_;
};

} // namespace

TEST_P(BrowserWebHostTest, TheStartViewComesThroughTheHost) {
    // Both users are expected to see the same two groups and the same first board. The marketplace
    // is made inside the loop, so the second login starts afresh and keeps nothing of the first.
    for (const auto& [login, password] : {std::pair{"admin", "admin"}, std::pair{"zhangsan", "1234"}}) {
        TestMarketplace market;
        ScriptedUserInstalled user;
        ASSERT_EQ(market.Load(), 1);
        auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
        // Login gives the enterprise's metadata manager, or null if it fails. The entities used
        // below come from it, and LogOff needs it at the end.
        PPMetaDataMngrCOMP* manager =
            rights->Login(QStringLiteral("QVDEMO"), QLatin1String(login), QLatin1String(password));
        ASSERT_NE(manager, nullptr) << login;
        PPEntity* enterprise = manager->GetEntity(QStringLiteral("ENTERPRISE"));
        auto window = std::make_unique<TPPSheet>();
        auto sheet = std::make_unique<PPDomainSheetSvr>(enterprise, QStringLiteral("SHEET"), window.get());
        sheet->MetaDataMngr = manager;
        // The service is made by its registered name, the way the client finds it, and not by its
        // constructor, so a missing registration fails here.
        PPClassMaker maker = PPClassRegistry::find(QStringLiteral("PPDomainBrowserSvr"));
        ASSERT_NE(maker, nullptr);
        // The maker gives a general type, so the result is cast back and checked. The sheet is
        // passed as its PPSheetHost part.
        auto* service =
            qobject_cast<PPDomainBrowserSvr*>(maker(market.GetEntityByERI(QStringLiteral("_PP.BWR.SVRBWR")),
                                                    QStringLiteral("SVRBWR"), static_cast<PPSheetHost*>(sheet.get())));
        ASSERT_NE(service, nullptr);
        // A command names what to open in three parts: the attribute's ERI, the action on it, and
        // the verb to carry out.
        PPCommand command(QStringLiteral("QVDEMO.ENTERPRISE.VIEW"), QStringLiteral("DEFAULT"),
                          QStringLiteral("BrsOpenView"));
        PPDataPack packet(dptCommand);
        service->DoCommand(&command, &packet);
        auto* view = qobject_cast<PPDomainBrowserReqRes*>(service->GetCurReq());
        // On failure the message lists what the client asked the scripted user, which is where the
        // reason for a refused opening turns up.
        ASSERT_NE(view, nullptr) << login << ": " << user.asked.join(QLatin1Char('\n')).toStdString();
        PPNavBar* pane = view->GetResFrame()->dxNavBar1;
        ASSERT_EQ(pane->GroupCount(), 2) << login;
        EXPECT_EQ(pane->Group(0)->Caption, QStringLiteral("开始"));
        EXPECT_EQ(pane->Group(1)->Caption, QStringLiteral("销售管理"));
        ASSERT_NE(view->GetCurItem(), nullptr);
        EXPECT_EQ(view->GetCurItem()->GetID(), QStringLiteral("HOMEPAGE")) << login;
        // The sheet was given a bare pointer to the window, so it goes first. Logging off comes
        // last, since the sheet also holds the manager.
        sheet.reset();
        window.reset();
        rights->LogOff(manager);
    }
}

// The sample's order list, its condition bar and its detail pane work the same through the host.
TEST_P(BrowserWebHostTest, TheOrderListRetrievesWhatItsBarSaysThroughTheHost) {
    TestMarketplace market;
    ScriptedUserInstalled user;
    ASSERT_EQ(market.Load(), 1);
    auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
    PPMetaDataMngrCOMP* manager =
        rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_NE(manager, nullptr);
    auto window = std::make_unique<TPPSheet>();
    auto sheet = std::make_unique<PPDomainSheetSvr>(manager->GetEntity(QStringLiteral("ENTERPRISE")),
                                                    QStringLiteral("SHEET"), window.get());
    sheet->MetaDataMngr = manager;
    auto* service = qobject_cast<PPDomainBrowserSvr*>(PPClassRegistry::find(QStringLiteral("PPDomainBrowserSvr"))(
        market.GetEntityByERI(QStringLiteral("_PP.BWR.SVRBWR")), QStringLiteral("SVRBWR"),
        static_cast<PPSheetHost*>(sheet.get())));
    ASSERT_NE(service, nullptr);
    PPCommand command(QStringLiteral("QVDEMO.ENTERPRISE.VIEW"), QStringLiteral("DEFAULT"),
                      QStringLiteral("BrsOpenView"));
    PPDataPack packet(dptCommand);
    service->DoCommand(&command, &packet);
    service->FocusItemByID(QStringLiteral("ORDERLIST"));
    auto* view = qobject_cast<PPDomainBrowserReqRes*>(service->GetCurReq());
    ASSERT_NE(view, nullptr) << user.asked.join(QLatin1Char('\n')).toStdString();
    // The cast works because ORDERLIST was focused just before; the current item would otherwise
    // be the home board, which is no data set item.
    auto* list = qobject_cast<PPDomainBrowserReqRes_ViewItemDataSet*>(view->GetCurItem());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->GetConditionBar(), nullptr);
    TPPDataSetCond_Param* customer =
        list->GetConditionBar()->GetParamMngr()->GetParams()->Find(QStringLiteral("custcode"));
    ASSERT_NE(customer, nullptr);
    // Types into the edit and presses the button as a user would, so the value passes through the
    // bar's own parameters on its way to the host.
    customer->MaskEdit1->setText(QStringLiteral("C002"));
    list->GetConditionBar()->cxButton1->click();
    PCDataSet* rows = list->GetService()->GetDataSet();
    ASSERT_TRUE(rows->GetDS() && rows->GetDS()->active()) << user.asked.join(QLatin1Char('\n')).toStdString();
    // A single row shows that the condition reached the query: the find page test below counts
    // three orders in the same sample when nothing narrows them.
    ASSERT_EQ(rows->GetDS()->recordCount(), 1);
    EXPECT_EQ(rows->GetDS()->fieldByName(u"ecode").asString(), QStringLiteral("SO202401-0002"));
    EXPECT_EQ(rows->GetDS()->fieldByName(u"customername").asString(), QStringLiteral("江南电子厂"));
    // Its detail pane opens the order in the order form at the next idle moment.
    PPViewItemDetail* pane = list->GetDetail();
    ASSERT_NE(pane, nullptr);
    // The pane has its edit service by now, but the order is loaded into it at the idle call that
    // follows, so its current ID is compared after that.
    ASSERT_NE(pane->GetEditSvr(), nullptr) << user.asked.join(QLatin1Char('\n')).toStdString();
    service->Idle();
    EXPECT_EQ(pane->GetEditSvr()->GetCurID(), QStringLiteral("2")) << user.asked.join(QLatin1Char('\n')).toStdString();
    // Data set 0 of the form holds the order's head; its ecode must be that of the row the list
    // stands on.
    QVTable* head = pane->GetEditSvr()->getEditDataSetByIndex(0)->GetDataSet()->GetDS();
    ASSERT_TRUE(head && head->active());
    EXPECT_EQ(head->fieldByName(u"ecode").asString(), QStringLiteral("SO202401-0002"));
    sheet.reset();
    window.reset();
    rights->LogOff(manager);
}

// The sample's order find page through the host: the orders, and the lines of the current one.
TEST_P(BrowserWebHostTest, TheOrderFindPageFollowsTheCurrentOrderThroughTheHost) {
    TestMarketplace market;
    ScriptedUserInstalled user;
    ASSERT_EQ(market.Load(), 1);
    auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
    PPMetaDataMngrCOMP* manager =
        rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_NE(manager, nullptr);
    // This page belongs to the order and not to the enterprise, so the sheet and the service are
    // both made on the ORDER entity.
    PPEntity* order = manager->GetEntity(QStringLiteral("ORDER"));
    auto window = std::make_unique<TPPSheet>();
    auto sheet = std::make_unique<PPDomainSheetSvr>(order, QStringLiteral("SHEET"), window.get());
    sheet->MetaDataMngr = manager;
    auto* find = qobject_cast<PPDomainFindSvr*>(PPClassRegistry::find(QStringLiteral("PPDomainFindSvr"))(
        order, QStringLiteral("QUERY"), static_cast<PPSheetHost*>(sheet.get())));
    ASSERT_NE(find, nullptr);
    // The page is opened first and then refreshed, and rows are looked at after both. A new
    // command and packet are made for each verb, so nothing carries over from the first.
    for (const char* verb : {"FndOpen", "FndFresh"}) {
        PPCommand command(QStringLiteral("QVDEMO.ORDER.QUERY"), QStringLiteral("DEFAULT"), QLatin1String(verb));
        PPDataPack packet(dptCommand);
        find->DoCommand(&command, &packet);
    }
    // Two data sets: the orders, which are the current one, and at index 1 the lines that follow
    // the order selected.
    ASSERT_EQ(find->GetDataSetCount(), 2) << user.asked.join(QLatin1Char('\n')).toStdString();
    PCDataSet* orders = find->GetCurDataSetSvr()->GetDataSet();
    ASSERT_TRUE(orders->GetDS() && orders->GetDS()->active()) << user.asked.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(orders->GetDS()->recordCount(), 3);
    // Fetches the table anew at each call, as the lines are read again when the order changes.
    // Without an active table it returns an empty list, which then fails the comparison instead of
    // crashing.
    const auto products = [find] {
        QStringList shown;
        QVTable* lines = find->GetDataSetSvr(1)->GetDataSet()->GetDS();
        // Record numbers start at 1, so the loop runs up to and including recordCount.
        for (int row = 1; lines && lines->active() && row <= lines->recordCount(); ++row) {
            lines->setRecNo(row);
            shown << lines->fieldByName(u"product").asString();
        }
        return shown;
    };
    // The first order has two lines and the second has one. Moving to the next order is enough to
    // change the lines; no refresh or idle call comes between. The move after the last comparison
    // has no effect on the test.
    for (const QStringList& expected : {QStringList{"螺丝 M6", "螺母 M6"}, QStringList{"电源模块"}}) {
        EXPECT_EQ(products(), expected);
        orders->GetDS()->next();
    }
    sheet.reset();
    window.reset();
    rights->LogOff(manager);
}

// A task list of the start view's attribute through the host: its rows come from the host's
// browser service, and a refresh reads them again with the list's parameters.
TEST_P(BrowserWebHostTest, ATaskListReloadsThroughTheHost) {
    {
        // The local connection hides the fixture's member of the same name, hence this->db. The
        // block closes it before the client starts.
        ASDBConnection db(nullptr, this->db->connectionText(), 0, 0);
        db.ExeSQL(taskListAttributeSQL());
        db.ExeSQL(
            QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionright, "
                           "estatus) values (900, 48, 'TASKVIEW', 'TASKVIEW', '<ACTION RIGHT=\"TRUE\">%1</ACTION>', "
                           "'1', 1)")
                .arg(taskListViewAction()));
        // The view opened is a folder linking to the task list's action, as a view's root is an item.
        db.ExeSQL(
            QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionright, "
                           "estatus) values (901, 48, 'TLIST', 'TLIST', '<ACTION RIGHT=\"TRUE\"><ITEM "
                           "TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\"><ITEM TYPE=\"LINK\" ERI=\"..VIEW\" "
                           "ACTION=\"TASKVIEW\"/></ITEM></ITEM></ACTION>', '1', 1)"));
        // Role 1 gets the right to the linked action as well as to the view that links to it.
        for (const char* action : {"900", "901"})
            db.ExeSQL(QStringLiteral("insert into s_roleaction (roleid, actionid) values (1, %1)")
                          .arg(QLatin1String(action)));
    }
    TestMarketplace market;
    ScriptedUserInstalled user;
    ASSERT_EQ(market.Load(), 1);
    auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
    PPMetaDataMngrCOMP* manager =
        rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_NE(manager, nullptr);
    auto window = std::make_unique<TPPSheet>();
    auto sheet = std::make_unique<PPDomainSheetSvr>(manager->GetEntity(QStringLiteral("ENTERPRISE")),
                                                    QStringLiteral("SHEET"), window.get());
    sheet->MetaDataMngr = manager;
    auto* service = qobject_cast<PPDomainBrowserSvr*>(PPClassRegistry::find(QStringLiteral("PPDomainBrowserSvr"))(
        market.GetEntityByERI(QStringLiteral("_PP.BWR.SVRBWR")), QStringLiteral("SVRBWR"),
        static_cast<PPSheetHost*>(sheet.get())));
    ASSERT_NE(service, nullptr);
    // The action stays TLIST for every verb sent, so opening and refreshing speak of the same
    // view.
    const auto run = [service](const char* verb) {
        PPCommand command(QStringLiteral("QVDEMO.ENTERPRISE.VIEW"), QStringLiteral("TLIST"), QLatin1String(verb));
        PPDataPack packet(dptCommand);
        service->DoCommand(&command, &packet);
    };
    run("BrsOpenView");
    auto* view = qobject_cast<PPDomainBrowserReqRes*>(service->GetCurReq());
    ASSERT_NE(view, nullptr) << user.asked.join(QLatin1Char('\n')).toStdString();
    // The list is found in the opened view's own tree although TLIST holds nothing but a link,
    // which shows that the link was replaced by the item of the action it names.
    auto* list =
        qobject_cast<PPDomainBrowserReqRes_ViewItemTaskList*>(view->GetRoot()->FindItemByID(QStringLiteral("TASKS")));
    ASSERT_NE(list, nullptr);
    // Commands go to the current item, so the list has to be focused before BrsReFresh can reach
    // it.
    service->FocusItemByID(QStringLiteral("TASKS"));
    // Gives each row as "orderid:sm", for example "2:大额". The table is fetched on each call, since
    // a refresh may replace it.
    const auto rows = [list] {
        QStringList shown;
        QVTable* data = list->GetService()->GetDataSet()->GetDS();
        for (int row = 1; data && data->active() && row <= data->recordCount(); ++row) {
            data->setRecNo(row);
            shown << data->fieldByName(u"orderid").asString() + QLatin1Char(':') + data->fieldByName(u"sm").asString();
        }
        return shown;
    };
    run("BrsReFresh");
    EXPECT_EQ(rows(), (QStringList{"2:大额", "3:大额"})) << user.asked.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(list->GetService()->GetReadOnly());
    // Changes the order behind the client's back through a connection that lives for this one
    // statement. With an amount of 90, order 3 no longer meets the list's condition.
    ASDBConnection(nullptr, db->connectionText(), 0, 0)
        .ExeSQL(QStringLiteral("update t_order set amount = 90 where orderid = 3"));
    // The row disappears through this second reading; the client is not told of the change in the
    // database.
    run("BrsReFresh");
    EXPECT_EQ(rows(), QStringList{"2:大额"});
    sheet.reset();
    window.reset();
    rights->LogOff(manager);
}

// Runs each test above once for every engine in QV_ENGINES. Without it the parameterised tests
// would have no values and would not run.
INSTANTIATE_TEST_SUITE_P(Engines, BrowserWebHostTest, QV_ENGINES);
