// The operation plan through the running web host (a "WS" deployment of QVDEMO) on PostgreSQL,
// logged in as the sample's planner: tasks changed in modify are stored by the save, the page
// asks before it closes over unsaved changes, and the scheduling meets the server, which has no
// scheduler.
#include "EditTestWorld.h"

#include "WebHostWorld.h"
#include "appserver/market/ASMarketplace.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"
#include "client/edit/opp/PPDomainOppIReq.h"
#include "client/edit/opp/PPDomainOppSvr.h"
#include "tests/ScopedEnvironment.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Logs the planner in, opens a sheet of the main window and builds the plan's service on it, so a
// command given to run() takes the way of a page of the program. The database is read separately
// through value(), which lets a test tell what the page holds from what has been stored.
class OppWebHostTest : public WebHostTest {
protected:
    void SetUp() override {
        WebHostTest::SetUp();
        // A skip or a fatal failure in the base only ends the base's own SetUp. Without this check
        // the lines below would go on to use a world that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        env_.set("USERPROFILE", profile_.path());
        writePresentationFiles(world->install.home());
        form_ = std::make_unique<TPPMDIForm>();
        Marketplace = &market; // the main window's making leaves the program's marketplace unset
        ASSERT_EQ(market.Load(), 1);
        auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
        manager = rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("jihua"), QStringLiteral("1234"));
        ASSERT_NE(manager, nullptr);
        // The enterprise must not invoke the database directly. Otherwise the test could pass
        // without the web host taking part.
        ASSERT_FALSE(GetPRMarketplace()->GetEnterprise(QStringLiteral("QVDEMO"))->getIsDBInvoker());
        auto* frame = qobject_cast<PPDomainMDIFrmSvr*>(market.GetPresentationMngr()->MDIFrmSvr);
        sheet = frame->OpenSheet(QStringLiteral("QVDEMO"));
        ASSERT_NE(sheet, nullptr);
        service = std::make_unique<PPDomainOppSvr>(manager->GetEntity(QStringLiteral("PTASK")),
                                                   QStringLiteral("PLANSVR"), sheet);
    }
    void TearDown() override {
        // The service was built on the sheet, so it goes before the sheets are discarded, and the
        // sheets go before the form whose MDI area lists them. form_ is null when SetUp returned
        // early, hence the check.
        service.reset();
        if (form_)
            for (QMdiSubWindow* w : form_->MdiArea()->subWindowList())
                if (auto* s = qobject_cast<TPPSheet*>(w->widget()); s && s->SheetSvr)
                    PPDomainMDIFrmSvr::DiscardSheet(s->SheetSvr, nullptr);
        form_.reset();
        // Set again once the form is destroyed, so that closing the metadata and freeing the
        // marketplace start from this test's own, whatever the global held by then.
        Marketplace = &market;
        // Looked up by name and not taken from manager, which stays null when SetUp stopped before
        // or at the login.
        if (PPMetaDataMngrCOMP* m = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")))
            market.CloseMDM(m);
        FreeMarketplace();
        WebHostTest::TearDown();
    }
    // Runs one verb of the plan and returns the error text, "<no error>" when nothing was thrown.
    // With fromThePage false the command carries no environment service, as for the OppOpen that
    // starts the test.
    QString run(const char* verb, bool fromThePage = true) {
        PPCommand command(QStringLiteral("QVDEMO.PTASK.PLAN"), QStringLiteral("DEFAULT"), QString::fromLatin1(verb));
        if (fromThePage)
            command.setEnvService(service.get());
        return errorText([&] { service->ExeCommand(&command, nullptr); });
    }
    // Reads over a connection of its own that lives for one query, so an edit still waiting in the
    // page's data set does not show here.
    QString value(const QString& sql) { return ASDBConnection(nullptr, db->connectionText(), 0, 0).GetValue(sql); }

    TestMarketplace market;
    ScriptedUserInstalled user;
    PPMetaDataMngrCOMP* manager = nullptr;
    PPDomainSheetSvr* sheet = nullptr;
    std::unique_ptr<PPDomainOppSvr> service;

private:
    QTemporaryDir profile_;
    // Declared after profile_ and therefore destroyed before it, while the temporary directory
    // still exists.
    ScopedEnvironment env_;
    std::unique_ptr<TPPMDIForm> form_;
};

} // namespace

TEST_P(OppWebHostTest, ModifiedTasksAreStoredByTheSaveAndTheSchedulerIsRefused) {
    ASSERT_EQ(run("OppOpen", false), QStringLiteral("<no error>"));
    ASSERT_EQ(run("OppFresh"), QStringLiteral("<no error>"));
    PCDataSet* tasks = service->GetRequirement()->GetTaskSvr()->GetDataSet();
    EXPECT_EQ(column(tasks, "ecode"), (QStringList{"PT0001", "PT0002", "PT0003", "PT0004"}));
    // The steps build on each other and cannot be reordered: the 450 typed in the third is kept by
    // Cancel in the fourth and stored by the fifth. Until then the database must go on showing
    // 400.
    const struct {
        const char* step;
        std::function<void()> act;
        PPEditStatus status;
        const char* stored; // the quantity of task 3 afterwards
    } steps[] = {
        {"a save while viewing does nothing", [this] { EXPECT_EQ(run("OppSave"), QStringLiteral("<no error>")); },
         psView, "400"},
        {"modify", [this] { EXPECT_EQ(run("OppModify"), QStringLiteral("<no error>")); }, psModify, "400"},
        {"a task edited",
         [tasks] {
             QVTable* rows = tasks->GetDS();
             // Record 3 has to be the task with taskid 3, whose stored quantity is read after each
             // step. The list of codes expected above pins down the row order this relies on.
             rows->setRecNo(3);
             if (!rows->editing())
                 rows->edit();
             rows->fieldByName(u"qty").setAsString(QStringLiteral("450"));
             rows->post();
         },
         psModify, "400"},
        {"closing asks, Cancel keeps the page",
         [this] {
             // 2 is the scripted answer Cancel. CanClose must then return false and leave both the
             // modify state and the posted 450 alone, or the next step would have nothing to save.
             user.boxAnswers = {2};
             EXPECT_FALSE(service->CanClose());
         },
         psModify, "400"},
        {"saved", [this] { EXPECT_EQ(run("OppSave"), QStringLiteral("<no error>")); }, psView, "450"},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(service->GetEditStatus(), s.status) << s.step;
        // Compared as numbers, so a quantity the database writes as 450.00 still equals 450.
        EXPECT_EQ(value(QStringLiteral("select qty from t_ptask where taskid = 3")).toDouble(),
                  QString::fromLatin1(s.stored).toDouble())
            << s.step;
    }
    // Drops the question recorded at the Cancel step. An empty list afterwards proves that closing
    // a saved page asks nothing.
    user.asked.clear();
    EXPECT_TRUE(service->CanClose());
    EXPECT_TRUE(user.asked.isEmpty());
    // The host passes the server's refusal on under its own heading.
    const QString refused = run("OppAutoArrange");
    // Only the heading and the last line are fixed. Whatever the host puts between them may vary.
    EXPECT_TRUE(refused.startsWith(QStringLiteral("服务器返回错误信息如下:")) &&
                refused.endsWith(QStringLiteral("\n无法创建服务对象")))
        << refused.toStdString();
}

// One engine is listed, so the test runs once, on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, OppWebHostTest, ::testing::Values(TestEngine::PostgreSQL), engineName);
