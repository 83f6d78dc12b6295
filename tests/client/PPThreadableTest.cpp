// Background command jobs run their batch on the calling thread: through the in-process server's
// invoker of the sample enterprise (SQLite), at a web-service address, or as a callback.
#include "UserTestWorld.h"

#include "SoapLoopback.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/market/ASMarketplace.h"
#include "client/base/server/PPThreadable.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/session/PCLoginSession.h"

#include <QThread>

namespace {

// The sample enterprise on the in-process server, with an administrator logged in. Jobs borrow the
// session from the facade, and watch notes how each of them ended.
class JobWorld : public ::testing::Test {
protected:
    // The enterprise has to be written to the profile before the marketplace is first asked for
    // it, and the login comes last because the jobs need its session.
    void SetUp() override {
        profile.writeSampleEnterprise();
        facade = GetPRMarketplace()->GetEnterprise(QStringLiteral("QVDEMO"))->getSysSvr();
        QString properties;
        facade->Login(QStringLiteral("admin"), QStringLiteral("admin"), properties);
    }
    void TearDown() override {
        // The session is let go first, while the enterprise it belongs to still exists; freeing
        // the marketplace ends both.
        facade->setSession(nullptr);
        FreeMarketplace();
    }
    // Notes which callback ran, on which thread, with which sender.
    void watch(PPBatchJob& job) {
        // The callbacks write into the fixture's lists, so a watched job must not run after the
        // test has ended.
        job.OnSuccess = [this](QObject* sender) {
            noted << QStringLiteral("success"), senders << sender, threads << QThread::currentThread();
        };
        job.OnError = [this](QObject* sender) {
            noted << QStringLiteral("error"), senders << sender, threads << QThread::currentThread();
        };
    }

    TestProfile profile;
    ASAppServer* facade = nullptr;
    QStringList noted;
    QList<QObject*> senders;
    QList<QThread*> threads;
};

} // namespace

TEST_F(JobWorld, ABatchRunsThroughTheEnterprisesInvokerOnTheCallingThread) {
    PPThreadable job;
    EXPECT_TRUE(job.Name.startsWith(QStringLiteral("QVBackGroundProcess")));
    // The batch is created by SetCommands; adding a command before that raises an error instead of
    // creating one silently.
    EXPECT_EQ(errorText([&] { job.AddCommand("SYSTEM", "QVDEMO", "", "ServerName", "", ""); }),
              QStringLiteral("必须首先设定命令对象"));
    watch(job);
    // Only the enterprise counts here: 'qvdemo.order.edit' leaves QVDEMO as the ERI of the batch.
    job.SetCommands(QStringLiteral("qvdemo.order.edit"), true, false, facade->GetSession().get());
    EXPECT_EQ(job.GetCommands()->GetERI(), QStringLiteral("QVDEMO"));
    job.AddCommand(QStringLiteral("SYSTEM"), QStringLiteral("QVDEMO"), QString(), QStringLiteral("ServerName"),
                   QString(), QString());
    job.Process();
    EXPECT_EQ(noted, QStringList{QStringLiteral("success")});
    // The sender is the job's results object and not the job, so a callback can read the outcome
    // straight from it.
    EXPECT_EQ(senders, QList<QObject*>{job.GetResults()});
    // Process does its work before it returns, on the caller's thread, which is why the results
    // can be read on the next line.
    EXPECT_EQ(threads, QList<QThread*>{QThread::currentThread()});
    ASSERT_EQ(job.GetResults()->GetCount(), 1);
    EXPECT_FALSE(job.GetResults()->GetItemsByIndex(0)->ReturnValue.isEmpty());
}

TEST_F(JobWorld, FailuresReachOnlyTheErrorCallback) {
    // Two places to fail. An unknown service is reported by the server as a result with messages,
    // while an unknown enterprise leaves no results at all. Both end in the error callback alone.
    const struct {
        const char* name;
        const char* eri;
        const char* service;
        bool resultsBack;
    } cases[] = {{"failing command", "QVDEMO", "NOSUCHSERVICE", true},
                 {"unknown enterprise", "NOSUCH", "SYSTEM", false}};
    for (const auto& c : cases) {
        noted.clear();
        PPThreadable job;
        watch(job);
        job.SetCommands(QString::fromLatin1(c.eri), true, false, facade->GetSession().get());
        job.AddCommand(QString::fromLatin1(c.service), QString::fromLatin1(c.eri), QString(),
                       QStringLiteral("ServerName"), QString(), QString());
        job.Process(); // never raises
        EXPECT_EQ(noted, QStringList{QStringLiteral("error")}) << c.name;
        // Code that handles errors must check the count before it reads the first result, as the
        // test does here.
        EXPECT_EQ(job.GetResults()->GetCount() > 0, c.resultsBack) << c.name;
        if (c.resultsBack) {
            EXPECT_FALSE(job.GetResults()->Succeed) << c.name;
            EXPECT_FALSE(job.GetResults()->GetItemsByIndex(0)->MessageList->Text().isEmpty()) << c.name;
        }
    }
}

TEST_F(JobWorld, WebServiceJobsRunAtTheAddress) {
    SoapLoopback web;
    // The address is served by the same enterprise's invoker, so the command takes the web-service
    // route and still meets the sample data.
    web.setInvoker(GetPRMarketplace()->GetEnterprise(QStringLiteral("QVDEMO"))->getInvoker());
    for (bool quiet : {false, true}) {
        noted.clear();
        PPAsynProcess job(quiet);
        watch(job);
        job.URL = web.url();
        job.SetCommands(QStringLiteral("QVDEMO"), true, false);
        // SetCommands is given no session here, unlike in the jobs above, so its ID is put into
        // the batch by hand.
        job.GetCommands()->SessionID = facade->GetSession()->getSessionID();
        job.AddCommand(QStringLiteral("SYSTEM"), QStringLiteral("QVDEMO"), QString(), QStringLiteral("ServerName"),
                       QString(), QString());
        job.Process();
        // A quiet job calls back neither on success nor on error, so its caller has to look at the
        // results.
        EXPECT_EQ(noted, quiet ? QStringList() : QStringList{QStringLiteral("success")});
        EXPECT_EQ(job.GetResults()->GetCount(), 1); // filled also when quiet
    }

    // Never processed itself; it only builds the command text that is handed to the call below.
    PPThreadable batch;
    batch.SetCommands(QStringLiteral("QVDEMO"), true, false, facade->GetSession().get());
    batch.AddCommand(QStringLiteral("SYSTEM"), QStringLiteral("QVDEMO"), QString(), QStringLiteral("ServerName"),
                     QString(), QString());
    PPAsynWSCall call;
    call.URL = web.url();
    call.Commands = batch.GetCommands()->GetStr();
    call.Process();
    // This call works on plain text in both directions: it sends the batch as a string and keeps
    // the answer unparsed.
    EXPECT_TRUE(call.Results.contains(QStringLiteral("RESULT"), Qt::CaseInsensitive));
    // Nothing is expected to answer at this address. Unlike the batch jobs, this call raises to
    // its caller.
    call.URL = QStringLiteral("http://127.0.0.1:1/soap/IQVWebInvokerModual");
    EXPECT_FALSE(errorText([&] { call.Process(); }).isEmpty()); // its error reaches the caller
}

TEST(PPAsynCallTest, CallbacksGetTheJob) {
    PPAsynCall call;
    EXPECT_TRUE(call.Name.startsWith(QStringLiteral("QV")));
    call.Process(); // no process callback: nothing
    QList<QObject*> got;
    call.OnProcess = [&](QObject* s) { got << s; };
    call.OnSuccess = [&](QObject* s) { got << s; };
    call.Process();
    // The argument is null, yet the callback receives the call itself as its sender.
    call.ProcessSuccess(nullptr);
    call.ProcessError(nullptr); // not set: skipped
    // Two entries, one from the process callback and one from ProcessSuccess: running the job does
    // not report success by itself.
    EXPECT_EQ(got, (QList<QObject*>{&call, &call}));
}
