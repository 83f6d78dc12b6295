// Task lists of the browser over the sample's orders: the rows the server gathers from the
// TASKLIST of the list's view action, reloaded by a refresh with the last retrieval's
// parameters, the task verbs that open nothing, and the selected IDs with their TRANID values.
#include "BrowserTestWorld.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemTaskList.h"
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
                {QStringLiteral("TASKVIEW"),
                 QStringLiteral("<TASKLIST ERI=\".ORDER.TASKS\"><TASK FLOWERI=\".ORDER.EDIT\" PARAMS=\"MINAMT=100 + "
                                "50\"> 大额 </TASK></TASKLIST><ITEM TYPE=\"TASK\" ID=\"TASKS\" LABEL=\"任务\" "
                                "ERI=\".ORDER.TASKS\" FORMATES=\"LIST\" PATH=\"T\"/>")}};
    }
    void prepare() override {
        exec(QStringLiteral(
            "insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, "
            "createby, createtime, modifyby, modifytime, estatus) values (995, 2, 'TASKS', '任务', '<ATTRIBUTE "
            "TYPE=\"DS\" PROGID=\"PPDOMAINDATASETSVR\"><RETRIEVE><SQL>select orderid, orderid as tranid, ecode, "
            "amount, :SM as sm from t_order where amount &gt;= :MINAMT order by orderid</SQL><IDCOLS>orderid</IDCOLS>"
            "<COLUMNS><COL CODE=\"orderid\" DBNAME=\"t_order.orderid\" DATATYPE=\"3\" NAME=\"ID\"/><COL CODE=\"ecode\" "
            "DBNAME=\"t_order.ecode\" DATATYPE=\"1\" NAME=\"订单号\"/><COL CODE=\"amount\" DBNAME=\"t_order.amount\" "
            "DATATYPE=\"6\" NAME=\"金额\"/></COLUMNS><PARAMS><PARAM CODE=\"MINAMT\" DATATYPE=\"6\"/><PARAM "
            "CODE=\"SM\" DATATYPE=\"1\"/><PARAM CODE=\"TABLE\" DATATYPE=\"1\"/><PARAM CODE=\"ID\" DATATYPE=\"1\"/>"
            "<PARAM CODE=\"ATTID\" DATATYPE=\"1\"/></PARAMS></RETRIEVE><ALIASES><ALIAS CODE=\"\" NAME=\"全部\"/>"
            "</ALIASES><FORMATS><FORMAT CODE=\"LIST\" STYLE=\"STRINGGRID\"><OBJECT TYPE=\"COL\" CODE=\"ecode\" "
            "LABEL=\"订单号\"/><OBJECT TYPE=\"COL\" CODE=\"sm\" LABEL=\"任务\"/></FORMAT></FORMATS></ATTRIBUTE>', '', "
            "'6.1', 'admin', "
            "'2024-01-02 09:00:00', 'admin', '2024-01-02 09:00:00', 1)"));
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
