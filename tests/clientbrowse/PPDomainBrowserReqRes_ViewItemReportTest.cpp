// Report lists of the browser over the sample's order report: the stored reports of the order
// list's data set at the report's place, a new report asked for each time the list becomes
// current, its current row reported as the report entity's ID, and the definitions it refuses.
#include "BrowserTestWorld.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPDomainMenuAndToolBarIReq.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemReport.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"

#include <QTableView>

namespace {

// Both arguments go into one arg() call, so a percent sign inside an ERI or action is not expanded
// a second time. The sibling item OTHER gives the tests somewhere to move the focus when the
// report list must stop being current.
QString reportView(const char* eri, const char* action) {
    return QStringLiteral("<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\"><ITEM TYPE=\"REPORT\" ID=\"RPT\" "
                          "LABEL=\"报表\" ERI=\"%1\" ACTION=\"%2\" PATH=\"P1\"/><ITEM TYPE=\"GRAPH\" ID=\"OTHER\" "
                          "LABEL=\"别处\"/></ITEM></ITEM>")
        .arg(QLatin1String(eri), QLatin1String(action));
}

// Stands for the report page's menu: it holds "RptNew" and records the selections told to it.
class ReportPageMenu : public PPDomainMenuAndToolBarIReq {
public:
    ReportPageMenu() : PPDomainMenuAndToolBarIReq(nullptr, QStringLiteral("RPTPAGE"), nullptr) {
        auto* command = new PPCommand(QString(), QStringLiteral("DEFAULT"), QStringLiteral("RptNew"));
        command->Code = QStringLiteral("RptNew");
        ActionList << command;
    }
    // Appends one entry per call, even when the packet has no report ID, so the length of ids is
    // the number of notifications since the last clear.
    void EnvIDChanged(PPDataPack* packet) override { ids << packet->GetIDsOfERI(QStringLiteral("QVDEMO.REPORT")); }
    QStringList ids;
};

class ReportItemTest : public BrowserWorld {
protected:
    // RPTS is the well-formed case. NODS names an action that prepare() inserts without a data
    // set, and NOACTION names one that prepare() does not insert. SWITCH puts a data set list and
    // a report list in the same folder, so that two lists take turns in one page.
    std::vector<std::pair<QString, QString>> views() const override {
        return {{QStringLiteral("RPTS"), reportView(".ORDER.ORDERRPT", "DEFAULT")},
                {QStringLiteral("NODS"), reportView(".ORDER.ORDERRPT", "NODS")},
                {QStringLiteral("NOACTION"), reportView(".ORDER.ORDERRPT", "MISSING")},
                {QStringLiteral("SWITCH"),
                 QStringLiteral("<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\"><ITEM TYPE=\"DATASET\" "
                                "ID=\"ORDERS\" LABEL=\"订单\" ERI=\".ORDER.BRSLIST\" ALIASES=\"DEFAULT\" "
                                "FORMATES=\"LIST\" PATH=\"O\" PARAMS=\"custcode=&apos;&apos;\"/><ITEM TYPE=\"REPORT\" "
                                "ID=\"RPT\" LABEL=\"报表\" ERI=\".ORDER.ORDERRPT\" ACTION=\"DEFAULT\" "
                                "PATH=\"P1\"/></ITEM></ITEM>")}};
    }
    // The definition carries only a RIGHT attribute, so the action NODS can be found but has no
    // data set to offer.
    void prepare() override {
        exec(QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionright, "
                            "estatus) values (980, 1172, 'NODS', 'NODS', '<ACTION RIGHT=\"TRUE\"/>', '1', 1)"));
    }
    // The menu service holds a plain pointer to page_, a member of this fixture, so the entry has
    // to go before the fixture is destroyed. Tests that never call attachPage leave menus_ null
    // and skip this.
    void TearDown() override {
        if (menus_) {
            const int at = menus_->Requirements->IndexOfObject(&page_);
            if (at >= 0)
                menus_->Requirements->Delete(at);
        }
        BrowserWorld::TearDown();
    }
    // The page menu joins the menu service with the browser service as its environment.
    void attachPage(PPDomainBrowserSvr* service) {
        menus_ = qobject_cast<PPDomainMenuAndToolBarSvr*>(Marketplace->GetPresentationMngr()->MenuAndToolBarSvr);
        ASSERT_NE(menus_, nullptr);
        // Set before the Add below, so the page already has its environment when the menu service
        // first sees it.
        page_.EnvService = service;
        menus_->Requirements->Add(QStringLiteral("RPTPAGE"), &page_);
    }
    // Gives null both when no item has the ID and when the item found is of another class, so
    // callers assert on the result.
    static PPDomainBrowserReqRes_ViewItemReport* report(PPDomainBrowserSvr* service) {
        return qobject_cast<PPDomainBrowserReqRes_ViewItemReport*>(
            resourceOf(service)->GetRoot()->FindItemByID(QStringLiteral("RPT")));
    }
    // The ID must exist in the open view, because the item found is used at once.
    static void focus(PPDomainBrowserSvr* service, const char* id) {
        PPDomainBrowserReqRes_ViewItem* item = resourceOf(service)->GetRoot()->FindItemByID(QLatin1String(id));
        item->FocusItem(item);
    }
    // Codes come back in posting order. It reads menus_, so attachPage must have run first.
    QStringList posted() const {
        QStringList verbs;
        for (PPCommand* c : menus_->PostedCommands)
            verbs << c->Code;
        return verbs;
    }

    ReportPageMenu page_;
    PPDomainMenuAndToolBarSvr* menus_ = nullptr;
};

} // namespace

TEST_F(ReportItemTest, TheListReadsTheStoredReportsOfTheDefinitionsDataSetAtTheReportsPlace) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("RPTS"));
    ASSERT_NE(service, nullptr);
    PPDomainBrowserReqRes_ViewItemReport* item = report(service);
    ASSERT_NE(item, nullptr);
    // The definition's relative .ORDER.ORDERRPT comes back with QVDEMO in front, while the PATH
    // parameter checked below keeps the relative form.
    EXPECT_EQ(item->GetReportERI(), QStringLiteral("QVDEMO.ORDER.ORDERRPT"));
    PPDomainDataSetSvr* reports = item->GetDataSetSvr();
    ASSERT_NE(reports, nullptr);
    EXPECT_EQ(reports->GetERI(), QStringLiteral("QVDEMO.REPORT.VIEWDS"));
    PCDataSetParams* params = reports->GetDataSet()->GetParams();
    // The order list's data set (attribute 6) at the report's own place.
    EXPECT_EQ(params->GetParams(QStringLiteral("ATTID")), QStringLiteral("6"));
    EXPECT_EQ(params->GetParams(QStringLiteral("PATH")), QStringLiteral(".ORDER.ORDERRPT"));
    // The part after the colon is the item's own PATH attribute, P1.
    EXPECT_EQ(reports->AliasPath, QStringLiteral(".ENTERPRISE.VIEW:P1"));
    EXPECT_EQ(reports->GetCurFormatCode(), QStringLiteral("DEFAULT"));
    run(service, QStringLiteral("BrsReFresh"), QStringLiteral("RPTS"));
    EXPECT_EQ(column(reports->GetDataSet(), "ecode"), (QStringList{"R01", "R02"}));
    // A user's own display formats of the same data set are no reports.
    exec(QStringLiteral("insert into s_reportinstance (reportinstanceid, ecode, ename, reportinstancepath, "
                        "reportinstancecontent, employeeid, attributeid) values (990, 'F01', '格式', "
                        "'.ORDER.ORDERRPT', 'F', 1, 6)"));
    // The inserted row has the same path and attribute as the list's PATH and ATTID, so those two
    // values alone would let it in. Without this second refresh the check would only see the rows
    // already loaded.
    run(service, QStringLiteral("BrsReFresh"), QStringLiteral("RPTS"));
    EXPECT_EQ(column(reports->GetDataSet(), "ecode"), (QStringList{"R01", "R02"}));
}

TEST_F(ReportItemTest, BecomingCurrentAsksForANewReportEachTimeAndTheRowIsTheReportsID) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("RPTS"));
    ASSERT_NE(service, nullptr);
    attachPage(service);
    PPDomainBrowserReqRes_ViewItemReport* item = report(service);
    ASSERT_NE(item, nullptr);
    // The second OTHER and RPT pair shows that the command is posted on every return to the list,
    // not just on the first.
    const struct {
        const char* focus;
        QStringList posted;
    } steps[] = {{"OTHER", {}}, {"RPT", {"RptNew"}}, {"OTHER", {}}, {"RPT", {"RptNew"}}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.focus);
        // Cleared for each step; otherwise the fourth step would see two RptNew commands instead
        // of one.
        menus_->PostedCommands.clear();
        focus(service, s.focus);
        EXPECT_EQ(posted(), s.posted);
    }
    run(service, QStringLiteral("BrsReFresh"), QStringLiteral("RPTS"));
    item->GetService()->GetDataSet()->GetDS()->first();
    // Drops whatever the refresh and the move to the first row reported, so the single expected ID
    // comes from the direct RecordChange call.
    page_.ids.clear();
    item->RecordChange();
    EXPECT_EQ(page_.ids, QStringList{"1171"});
    // Hidden, it reports nothing.
    focus(service, "OTHER");
    page_.ids.clear();
    item->RecordChange();
    EXPECT_TRUE(page_.ids.isEmpty());
}

// The list is shown when its view opens: the error is the user's, and the view stays open.
TEST_F(ReportItemTest, AReportWhoseActionHasNoDataSetFailsItsList) {
    for (const char* view : {"NODS", "NOACTION"}) {
        SCOPED_TRACE(view);
        // Emptied on each pass, so the text found for NOACTION cannot be left over from NODS.
        market.GetErrorLog()->Clear();
        PPDomainBrowserSvr* service = make();
        ASSERT_NE(service, nullptr);
        // The view is opened inside errorText to show that the failure does not escape the
        // command; it is looked for in the error log instead.
        EXPECT_EQ(errorText([&] { run(service, QStringLiteral("BrsOpenView"), QLatin1String(view)); }),
                  QStringLiteral("<no error>"));
        EXPECT_TRUE(market.GetErrorLog()->Text().contains(QStringLiteral("错误报表定义")))
            << market.GetErrorLog()->Text().toStdString();
        // The item can still be found in the tree, which shows that the view stayed open.
        EXPECT_NE(report(service), nullptr);
    }
}

// The page's grid area holds the grid of the list shown, not the grid of the list shown before.
TEST_F(ReportItemTest, OnlyTheShownListsGridIsVisibleInThePage) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("SWITCH"));
    ASSERT_NE(service, nullptr);
    // A Qt widget counts as visible only when its ancestors are shown too, so without this no grid
    // would be counted.
    window->show();
    QWidget* host = resourceOf(service)->GetResFrame()->cxGrid1;
    // Collects the first column heading of each visible grid, skipping grids without a model or
    // columns. The headings serve to name the grids in a failure message.
    const auto visibleGrids = [host] {
        QStringList shown;
        for (QTableView* grid : host->findChildren<QTableView*>())
            if (grid->isVisible() && grid->model() && grid->model()->columnCount() > 0)
                shown << grid->model()->headerData(0, Qt::Horizontal).toString();
        return shown;
    };
    // Going back to ORDERS checks the switch in both directions, including a list that was shown
    // before.
    for (const char* id : {"ORDERS", "RPT", "ORDERS"}) {
        SCOPED_TRACE(id);
        focus(service, id);
        run(service, QStringLiteral("BrsReFresh"), QStringLiteral("SWITCH"));
        // A count of 2 would mean the previous list's grid was still showing, and 0 that the
        // current list's grid was not.
        EXPECT_EQ(visibleGrids().size(), 1) << visibleGrids().join(' ').toStdString();
    }
}
