// Task lists of the browser over the sample's orders: the rows the server gathers from the
// TASKLIST of the list's view action, reloaded by a refresh with the last retrieval's
// parameters, the task verbs that open nothing, the selected IDs with their TRANID values, and a
// task's order opened in the order form the list names.
#include "BrowserTestWorld.h"
#include "TaskListSample.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemTaskList.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"

namespace {

class TaskListTest : public BrowserWorld {
protected:
    std::vector<std::pair<QString, QString>> views() const override {
        return {{QStringLiteral("TLIST"),
                 QStringLiteral("<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\"><ITEM TYPE=\"LINK\" "
                                "ERI=\"..VIEW\" ACTION=\"TASKVIEW\"/></ITEM></ITEM>")},
                // The tasks come first in the action, the list that shows them after: orders of
                // at least 150.
                {QStringLiteral("TASKVIEW"), taskListViewAction()},
                {QStringLiteral("TOPEN"),
                 QStringLiteral("<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\"><ITEM TYPE=\"LINK\" "
                                "ERI=\"..VIEW\" ACTION=\"TASKOPEN\"/></ITEM></ITEM>")},
                // The same tasks, whose orders open in the order form.
                {QStringLiteral("TASKOPEN"),
                 taskListViewAction(QStringLiteral(" OPENERI=\".order.edit\" OPENACTION=\"view\""))}};
    }
    void prepare() override {
        exec(taskListAttributeSQL());
        // The order form served by the edit service, made by its class name.
        exec(QStringLiteral(
            "insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, "
            "createby, createtime, modifyby, modifytime, estatus) values (996, 2, 'EDITSVR', '订单编辑页面', "
            "'<ATTRIBUTE TYPE=\"PS\" PROGID=\"PPDomainEditSvr\"/>', '', '6.1', 'admin', '2024-01-02 09:00:00', "
            "'admin', '2024-01-02 09:00:00', 1)"));
        exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, 'SVRERI=\"\"', "
                            "'SVRERI=\".ORDER.EDITSVR\"') where attributeid = 7"));
    }
    // The order forms made so far, under the order's entity or the presentation's edit service
    // (which the sample's order form names).
    std::vector<PPDomainEditSvr*> forms() {
        std::vector<PPDomainEditSvr*> out;
        for (const char* eri : {"QVDEMO.ORDER", "_PP.EDT"}) {
            PPEntity* entity = market.GetEntityByERI(QLatin1String(eri));
            PCSet<PPAttribute>* live = entity ? entity->getAttributes() : nullptr;
            for (int i = 0; live && i < live->Count(); ++i)
                if (auto* form = qobject_cast<PPDomainEditSvr*>(live->Items(i)))
                    out.push_back(form);
        }
        return out;
    }
    PPDomainBrowserReqRes_ViewItemTaskList* tasks(PPDomainBrowserSvr* service) {
        return qobject_cast<PPDomainBrowserReqRes_ViewItemTaskList*>(
            resourceOf(service)->GetRoot()->FindItemByID(QStringLiteral("TASKS")));
    }
    static QStringList orders(PPDomainDataSetSvr* service) {
        PCDataSet* data = service->GetDataSet();
        return data->GetDS() && data->GetDS()->active() ? column(data, "orderid") : QStringList{"<closed>"};
    }
};

} // namespace

TEST_F(TaskListTest, ARefreshReloadsTheTasksWithTheLastParameters) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("TLIST"));
    ASSERT_NE(service, nullptr);
    PPDomainBrowserReqRes_ViewItemTaskList* list = tasks(service);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetRefAction(), QStringLiteral("TASKVIEW"));
    PPDomainDataSetSvr* rows = list->GetDataSetSvr();
    ASSERT_NE(rows, nullptr);
    run(service, QStringLiteral("BrsReFresh"), QStringLiteral("TLIST"));
    EXPECT_EQ(orders(rows), (QStringList{"2", "3"}));
    EXPECT_EQ(column(rows->GetDataSet(), "sm"), (QStringList{"大额", "大额"}));
    EXPECT_TRUE(rows->GetReadOnly());
    // The orders change on the server; a refresh reads them again, the list's parameters kept.
    exec(QStringLiteral("update t_order set amount = 90 where orderid = 3"));
    rows->GetDataSet()->GetParams()->SetParams(QStringLiteral("MINAMT"), QStringLiteral("0"));
    run(service, QStringLiteral("BrsReFresh"), QStringLiteral("TLIST"));
    EXPECT_EQ(orders(rows), QStringList{"2"});
}

TEST_F(TaskListTest, TheTaskVerbsOpenNothingAndTheSelectionCarriesTheTranIDs) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("TLIST"));
    ASSERT_NE(service, nullptr);
    PPDomainBrowserReqRes_ViewItemTaskList* list = tasks(service);
    ASSERT_NE(list, nullptr);
    run(service, QStringLiteral("BrsReFresh"), QStringLiteral("TLIST"));
    PPDomainDataSetSvr* rows = list->GetService();
    rows->SetSelectedRecNo(QStringLiteral("1~2"));
    for (const char* verb : {"BrsInstInfo", "BrsOpenTask", "BrsOpenRec"}) {
        SCOPED_TRACE(verb);
        PPCommand command(kView, QStringLiteral("TLIST"), QLatin1String(verb));
        PPDataPack packet(dptCommand);
        packet.SetIDsOfERI(QStringLiteral("TRANID"), QStringLiteral("2"));
        EXPECT_EQ(errorText([&] { list->ExeCommand(&command, &packet); }), QStringLiteral("<no error>"));
        EXPECT_EQ(orders(rows), (QStringList{"2", "3"}));
        EXPECT_EQ(service->GetReqCount(), 1);
    }
    PPDataPack packet(dptCommand);
    list->PrepareSelectedIDs(&packet);
    EXPECT_EQ(packet.SourceERI, list->GetRefERI());
    EXPECT_EQ(packet.SourceAction, QStringLiteral("TASKVIEW"));
    EXPECT_EQ(packet.GetIDsOfERI(list->GetRefERI()), QStringLiteral("2~3"));
    EXPECT_EQ(packet.GetIDsOfERI(QStringLiteral("TRANID")), QStringLiteral("2~3"));
}

TEST_F(TaskListTest, OpeningATasksRecordShowsItsOrderInTheFormTheListNames) {
    struct {
        const char* what;
        const char* view;
        const char* tranIDs;
        const char* opened; // the ID the form shows; null: no form made
    } cases[] = {
        {"no task selected", "TOPEN", "", nullptr},
        {"blanks only", "TOPEN", "  ", nullptr},
        {"a list that names no form", "TLIST", "2", nullptr},
        {"the first of the task's records", "TOPEN", "3~2", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PPDomainBrowserSvr* service = opened(QLatin1String(c.view));
        ASSERT_NE(service, nullptr);
        PPDomainBrowserReqRes_ViewItemTaskList* list = tasks(service);
        ASSERT_NE(list, nullptr);
        const int pages = window->PageControl1->count();
        PPCommand command(kView, QLatin1String(c.view), QStringLiteral("BrsOpenRec"));
        PPDataPack packet(dptCommand);
        packet.SetIDsOfERI(QStringLiteral("TRANID"), QLatin1String(c.tranIDs));
        EXPECT_EQ(errorText([&] { list->ExeCommand(&command, &packet); }), QStringLiteral("<no error>"));
        const std::vector<PPDomainEditSvr*> made = forms();
        if (!c.opened) {
            EXPECT_TRUE(made.empty());
            EXPECT_EQ(window->PageControl1->count(), pages);
            continue;
        }
        ASSERT_EQ(made.size(), 1u);
        PPDomainEditSvr* form = made.front();
        EXPECT_TRUE(form->HasReqAction(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("VIEW")));
        EXPECT_EQ(form->GetCurID(), QLatin1String(c.opened));
        EXPECT_NE(form->GetEditStatus(), psNone);
        // On a page of its own in the browser's sheet.
        EXPECT_EQ(window->PageControl1->count(), pages + 1);
        ASSERT_NE(form->GetTabSheet(), nullptr);
        EXPECT_GE(window->PageControl1->indexOf(form->GetTabSheet()), 0);
    }
}
