// Data-set lists of the browser over the sample enterprise: the sample's order list with its
// condition bar, the first selection's default conditions, the item's vocabulary, its verbs and
// their rights, the navigators, double clicks and packets.
#include "BrowserTestWorld.h"
#include "tests/client/UserTestWorld.h"

#include "client/base/conditions/TPPDataSetCond_Param.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSet.h"
#include "client/browse/browser/PPParamMngr.h"
#include "client/browse/browser/TPPFrameViewItemCondition.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

// Lists of the sample's order list data set in a group of their own; the first is ORDERS.
const char* const listView =
    "<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\">"
    "<ITEM TYPE=\"DATASET\" ID=\"ORDERS\" LABEL=\"订单\" ERI=\".ORDER.BRSLIST\" ALIASES=\"DEFAULT\" FORMATES=\"LIST\" "
    "SHOWCONDFRM=\" true \" PATH=\"T\" DOUBLECLICKCMD=\"BRSNEXT\" PARAMS=\"custcode=&apos;C00&apos; + "
    "1~orderdate=&apos;&apos;\">"
    "<LINKER PARAM=\"orderid\" VALUEEXP=\"orderid\" VIEWID=\"LINES\" FIELDS=\"ecode\"/>"
    "<LINKER PARAM=\"orderid\" VALUEEXP=\"orderid\" VIEWID=\"EMPTYLINES\" FIELDS=\" ECODE ~amount\"/>"
    "<NEXT PARAM=\"orderid\" VALUEEXP=\"orderid\" VIEWID=\"LINES\"/>"
    "<DETAIL ID=\"D1\"/><DETAIL ID=\"D2\"/></ITEM>"
    "<ITEM TYPE=\"DATASET\" ID=\"LINES\" LABEL=\"明细\" ERI=\".ORDER.LINES\" SHOWCONDFRM=\"YES\" PATH=\"L\"/>"
    "<ITEM TYPE=\"DATASET\" ID=\"EMPTYLINES\" LABEL=\"空明细\" ERI=\".ORDER.LINES\" PATH=\"E\"/>"
    "</ITEM></ITEM>";

class DataSetItemTest : public BrowserWorld {
protected:
    std::vector<std::pair<QString, QString>> views() const override {
        return {{QStringLiteral("LISTS"), QString::fromUtf8(listView)}};
    }
    PPDomainBrowserReqRes_ViewItemDataSet* item(PPDomainBrowserSvr* service, const char* id) {
        return qobject_cast<PPDomainBrowserReqRes_ViewItemDataSet*>(
            resourceOf(service)->GetRoot()->FindItemByID(QLatin1String(id)));
    }
    static TPPDataSetCond_Param* editor(PPDomainBrowserReqRes_ViewItemDataSet* list, const char* code) {
        return list->GetConditionBar()->GetParamMngr()->GetParams()->Find(QLatin1String(code));
    }
    static QStringList codes(PPDomainBrowserReqRes_ViewItemDataSet* list) {
        PCDataSet* ds = list->GetService()->GetDataSet();
        return ds->GetDS() && ds->GetDS()->active() ? column(ds, "ecode") : QStringList{"<closed>"};
    }
    ScriptedUserInstalled user;
};

TEST_F(DataSetItemTest, TheSampleOrderListRetrievesWhatTheBarSays) {
    PPDomainBrowserSvr* service = opened();
    ASSERT_NE(service, nullptr);
    service->FocusItemByID(QStringLiteral("ORDERLIST"));
    ASSERT_EQ(currentID(service), QStringLiteral("ORDERLIST"));
    PPDomainBrowserReqRes_ViewItemDataSet* list = item(service, "ORDERLIST");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(tabCaption(service).contains(QStringLiteral("订单列表")), true);
    // No default conditions saved: the first selection shows an empty grid.
    EXPECT_EQ(codes(list), QStringList{"<closed>"});
    TPPFrameViewItemCondition* bar = list->GetConditionBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(resourceOf(service)->GetResFrame()->GetTopControl(), bar);
    EXPECT_EQ(list->GetConditionBar()->GetParamMngr()->GetParams()->Count(), 2);
    EXPECT_EQ(editor(list, "orderdate")->Label1->text(), QStringLiteral("订单日期从"));
    EXPECT_FALSE(editor(list, "orderdate")->BitBtn1->isHidden());
    EXPECT_FALSE(editor(list, "custcode")->BitBtn1->isHidden());
    editor(list, "custcode")->MaskEdit1->setText(QStringLiteral("C002"));
    bar->cxButton1->click();
    EXPECT_EQ(codes(list), QStringList{"SO202401-0002"});
    EXPECT_EQ(list->GetService()->GetDataSet()->GetDS()->fieldByName(u"customername").asString(),
              QStringLiteral("江南电子厂"));
    // A refresh from the menu keeps the conditions and shows them in the bar.
    editor(list, "custcode")->MaskEdit1->setText(QStringLiteral("typed"));
    run(service, "BrsReFresh");
    EXPECT_EQ(codes(list), QStringList{"SO202401-0002"});
    EXPECT_EQ(editor(list, "custcode")->MaskEdit1->text(), QStringLiteral("C002"));
    // Hidden, the list gives the top panel up.
    service->FocusItemByID(QStringLiteral("HOMEPAGE"));
    EXPECT_EQ(resourceOf(service)->GetResFrame()->GetTopControl(), nullptr);
}

TEST_F(DataSetItemTest, TheDefinitionIsReadAsWritten) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("LISTS"));
    PPDomainBrowserReqRes_ViewItemDataSet* orders = item(service, "ORDERS");
    PPDomainBrowserReqRes_ViewItemDataSet* lines = item(service, "LINES");
    ASSERT_NE(orders, nullptr);
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(orders->GetShowCondFrm());
    EXPECT_FALSE(lines->GetShowCondFrm());
    EXPECT_EQ(orders->GetLinkers().size(), 2u);
    EXPECT_NE(orders->GetNext(), nullptr);
    EXPECT_EQ(orders->GetPre(), nullptr);
    EXPECT_EQ(orders->GetDetailNode().Attributes(QStringLiteral("ID")), QStringLiteral("D1"));
    EXPECT_TRUE(orders->GetLinkers()[1]->HasField(QStringLiteral("amount")));
    EXPECT_TRUE(orders->GetLinkers()[1]->HasField(QStringLiteral(" ecode ")));
    EXPECT_FALSE(orders->GetLinkers()[1]->HasField(QStringLiteral("orderid")));
    // The first item is current: its service exists with the PARAMS set in order.
    ASSERT_EQ(currentID(service), QStringLiteral("ORDERS"));
    PCDataSetParams* params = orders->GetService()->GetDataSet()->GetParams();
    EXPECT_EQ(params->GetParams(QStringLiteral("custcode")), QStringLiteral("C001"));
    EXPECT_EQ(orders->GetService()->PRINTFORMATS, QString());
    EXPECT_EQ(orders->GetService()->AliasPath, QStringLiteral(".ENTERPRISE.VIEW:Alias_T"));
    EXPECT_EQ(orders->GetService()->FormatPath, QStringLiteral(".ENTERPRISE.VIEW:Format_T"));
    // An item never selected has no service.
    EXPECT_EQ(lines->GetService(), nullptr);
}

TEST_F(DataSetItemTest, NavigatorsAndTheirCommands) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("LISTS"));
    PPDomainBrowserReqRes_ViewItemDataSet* orders = item(service, "ORDERS");
    ASSERT_NE(orders, nullptr);
    // Without a selection: next disabled; the lines list has no navigator at all.
    PPCommand next(kView, QStringLiteral("LISTS"), QStringLiteral("BrsNext"));
    service->UpdCommand(&next);
    EXPECT_FALSE(next.EnabledState);
    EXPECT_TRUE(next.isVisible());
    editor(orders, "custcode")->MaskEdit1->setText(QString());
    orders->GetConditionBar()->cxButton1->click();
    ASSERT_EQ(codes(orders).size(), 3);
    orders->GetService()->SetSelectedRecNo(QStringLiteral("2"));
    service->UpdCommand(&next);
    EXPECT_TRUE(next.EnabledState);
    run(service, "BrsNext", "LISTS");
    ASSERT_EQ(currentID(service), QStringLiteral("LINES"));
    PPDomainBrowserReqRes_ViewItemDataSet* lines = item(service, "LINES");
    EXPECT_TRUE(lines->GetService()->GetHasData());
    // The target's parameters are its own again after the jump.
    EXPECT_EQ(lines->GetService()->GetDataSet()->GetParams()->GetParams(QStringLiteral("orderid")), QString());
    PPCommand pre(kView, QStringLiteral("LISTS"), QStringLiteral("BrsPre"));
    service->UpdCommand(&pre);
    EXPECT_FALSE(pre.isVisible());
    service->UpdCommand(&next);
    EXPECT_FALSE(next.isVisible());
}

TEST_F(DataSetItemTest, ACtrlClickRunsEveryLinkerOfTheFieldAndAnEmptyTargetBeeps) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("LISTS"));
    PPDomainBrowserReqRes_ViewItemDataSet* orders = item(service, "ORDERS");
    editor(orders, "custcode")->MaskEdit1->setText(QStringLiteral("C001"));
    orders->GetConditionBar()->cxButton1->click();
    orders->GetService()->SetSelectedRecNo(QStringLiteral("1"));
    // Order 1 has lines; EMPTYLINES, run second, shows the same lines and takes the focus.
    PPDomainBrowserDataSetEventListener* listener = nullptr;
    for (int i = 0; i < orders->GetService()->GetListenerCount(); ++i)
        if (auto* l = qobject_cast<PPDomainBrowserDataSetEventListener*>(orders->GetService()->GetListener(i)))
            listener = l;
    ASSERT_NE(listener, nullptr);
    QVField* ecode = orders->GetService()->GetDataSet()->GetDS()->findField(u"ecode");
    listener->cellClick(ecode, false, Qt::NoModifier);
    EXPECT_EQ(currentID(service), QStringLiteral("ORDERS"));
    listener->cellClick(ecode, false, Qt::ControlModifier);
    EXPECT_EQ(currentID(service), QStringLiteral("EMPTYLINES"));
    EXPECT_TRUE(item(service, "LINES")->GetService()->GetHasData());
    EXPECT_TRUE(user.sounds.isEmpty());
    // An order without lines: both targets are left without rows, so four beeps and no focus.
    service->FocusItemByID(QStringLiteral("ORDERS"));
    exec(QStringLiteral("delete from t_orderline"));
    listener->cellClick(ecode, false, Qt::ControlModifier);
    EXPECT_EQ(currentID(service), QStringLiteral("ORDERS"));
    EXPECT_EQ(user.sounds, (QStringList{"beep", "beep", "beep", "beep"}));
}

TEST_F(DataSetItemTest, ARetrievalThatFailsFromTheBarKeepsWhatWasTyped) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("LISTS"));
    PPDomainBrowserReqRes_ViewItemDataSet* orders = item(service, "ORDERS");
    editor(orders, "custcode")->MaskEdit1->setText(QStringLiteral("C003"));
    editor(orders, "orderdate")->MaskEdit1->setText(QStringLiteral("no date"));
    exec(QStringLiteral("drop table t_order"));
    EXPECT_NE(errorText([&] { orders->GetConditionBar()->DoRetrieve(); }), QStringLiteral("<no error>"));
    EXPECT_EQ(editor(orders, "custcode")->MaskEdit1->text(), QStringLiteral("C003"));
    EXPECT_EQ(editor(orders, "orderdate")->MaskEdit1->text(), QStringLiteral("no date"));
}

} // namespace
