/*
 * Sends a prepared batch of commands out as text, loads the text that comes back and reports the
 * outcome through a callback, all before Process returns. SetCommands comes first: it makes the
 * batch and results that AddCommand, run and the callbacks share. The two batch jobs differ in the
 * call they hand to run. The two call jobs hold no batch: one passes itself to a callback, the
 * other exchanges two plain texts.
 */
#include "client/base/server/PPThreadable.h"

#include "appserver/invoker/QVInvoker.h"
#include "appserver/invoker/QVInvokerWS.h"
#include "client/base/kernel/PPException.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResults.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"

PPBatchJob::PPBatchJob() : PCObject(nullptr), Name(QStringLiteral("QVBackGroundProcess") + ObjectNo) {}

PPBatchJob::~PPBatchJob() = default;

void PPBatchJob::SetCommands(const QString& eri, bool inTransaction, bool errorContinue, PCLoginSession* session) {
    // The results are made from the batch's address, so they are released before it, and the new
    // pair is built the other way round.
    results_.reset();
    commands_.reset();
    commands_ = std::make_unique<PCCommands>();
    results_ = std::make_unique<PCResults>(commands_.get());
    if (session)
        commands_->SessionID = session->getSessionID();
    // PPThreadable::Process reads this ERI back to find the invoker.
    commands_->SetERI(PCTools::ERIMDMCode(eri));
    commands_->InTran = inTransaction;
    commands_->ErrorContinue = errorContinue;
}

PCCommand* PPBatchJob::AddCommand(const QString& serviceName, const QString& eri, const QString& action,
                                  const QString& verb, const QString& ids, const QString& params) {
    if (!commands_)
        throw PPException(QStringLiteral("必须首先设定命令对象"), nullptr);
    return commands_->AddItem(-1, serviceName, eri, action, verb, ids, params);
}

void PPBatchJob::ProcessSuccess(QObject*) {
    if (OnSuccess)
        OnSuccess(results_.get());
}

void PPBatchJob::ProcessError(QObject*) {
    // The results are null here when SetCommands was never called, because run reports that case
    // as an error too.
    if (OnError)
        OnError(results_.get());
}

void PPBatchJob::run(const std::function<void(const QString& commands, QString& results)>& call, bool quiet) {
    // Declared outside the try, so that text written by the call before it threw can still be
    // loaded.
    QString resultsText;
    bool failed = false;
    try {
        if (!commands_)
            throw PPException(QStringLiteral("必须首先设定命令对象"), nullptr);
        call(commands_->GetStr(), resultsText);
    } catch (const std::exception&) {
        failed = true;
    }
    // An empty text leaves the results object as it was.
    if (results_ && !resultsText.isEmpty())
        results_->SetStr(std::move(resultsText)); // read in place: its values need no copy beside it
    if (quiet)
        return;
    // The callbacks run outside the try, so an exception thrown by a handler reaches the caller of
    // Process.
    if (failed)
        ProcessError(this);
    else
        ProcessSuccess(this);
}

PPThreadable::PPThreadable() = default;

void PPThreadable::Process() {
    run(
        [this](const QString& commands, QString& results) {
            // run has checked the batch before it makes this call, so GetCommands() is not null
            // here.
            QVInvoker* invoker = PPEnterpriseServer::of(GetCommands()->GetERI()).GetInvoker();
            if (!invoker)
                throw Exception(QStringLiteral("错误ERI,没有企业代码存在") + GetCommands()->GetERI());
            invoker->ExecuteCommands(commands, results);
        },
        false);
}

PPAsynProcess::PPAsynProcess(bool quiet) : Quiet(quiet) {}

void PPAsynProcess::Process() {
    run([this](const QString& commands, QString& results) { QVInvokerWS::ExecuteCommands(URL, commands, results); },
        Quiet);
}

PPAsynCall::PPAsynCall() : PCObject(nullptr), Name(QStringLiteral("QV") + ObjectNo) {}

void PPAsynCall::ProcessSuccess(QObject*) {
    if (OnSuccess)
        OnSuccess(this);
}

void PPAsynCall::ProcessError(QObject*) {
    if (OnError)
        OnError(this);
}

void PPAsynCall::Process() {
    if (OnProcess)
        OnProcess(this);
}

void PPAsynWSCall::Process() {
    // This replaces the base version, so OnProcess is not called here, nor are the success and
    // error callbacks.
    QVInvokerWS::ExecuteCommands(URL, Commands, Results);
}
