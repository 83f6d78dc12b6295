#pragma once
// Background command jobs: a batch of server commands with its results and two callbacks, run
// in one call on the caller's thread (no job starts a thread) and reported through the callback
// that fits. PPThreadable runs its batch through the invoker of an enterprise of the in-process
// server, PPAsynProcess at a web-service address; PPAsynCall's work is itself a callback and
// PPAsynWSCall runs a ready batch text at a web-service address.
#include "core/base/PCObject.h"

#include <QString>

#include <functional>
#include <memory>

class PCCommand;
class PCCommands;
class PCLoginSession;
class PCResults;

// A callback of the notify-event form: the sender is the results (or the job itself).
using PPNotifyEvent = std::function<void(QObject* sender)>;

// The batch and its results shared by the two batch jobs.
class PPBatchJob : public PCObject {
    Q_OBJECT

public:
    PPBatchJob();
    ~PPBatchJob() override;

    // Starts a new batch (the earlier batch and results go): its enterprise is the MDM code of the
    // ERI; the session's ID, when one is given, travels with it.
    void SetCommands(const QString& eri, bool inTransaction, bool errorContinue, PCLoginSession* session = nullptr);
    // Appends a command; "必须首先设定命令对象" before SetCommands.
    PCCommand* AddCommand(const QString& serviceName, const QString& eri, const QString& action, const QString& verb,
                          const QString& ids, const QString& params);
    virtual void ProcessSuccess(QObject* sender);
    virtual void ProcessError(QObject* sender);
    virtual void Process() = 0;

    PCCommands* GetCommands() const { return commands_.get(); }
    PCResults* GetResults() const { return results_.get(); }

    PPNotifyEvent OnSuccess;
    PPNotifyEvent OnError;
    QString Name; // "QVBackGroundProcess" + the object's number

protected:
    // Runs the batch text through the call; the results text that came back is loaded whether
    // it failed or not, then the fitting callback runs (none when quiet). Errors stop here.
    void run(const std::function<void(const QString& commands, QString& results)>& call, bool quiet);

private:
    std::unique_ptr<PCResults> results_; // bound to the batch: goes first
    std::unique_ptr<PCCommands> commands_;
};

class PPThreadable : public PPBatchJob {
    Q_OBJECT

public:
    PPThreadable();
    // Through the invoker of the batch's enterprise in the in-process server.
    void Process() override;
};

class PPAsynProcess : public PPBatchJob {
    Q_OBJECT

public:
    explicit PPAsynProcess(bool quiet);
    // At the web-service address; no callback when quiet.
    void Process() override;

    bool Quiet;
    QString URL;
};

class PPAsynCall : public PCObject {
    Q_OBJECT

public:
    PPAsynCall();

    // Call the success or error callback with the job as the sender.
    virtual void ProcessSuccess(QObject* sender);
    virtual void ProcessError(QObject* sender);
    // Calls the process callback with the job (nothing without one).
    virtual void Process();

    QString Name; // "QV" + the object's number
    PPNotifyEvent OnSuccess;
    PPNotifyEvent OnError;
    PPNotifyEvent OnProcess;
};

class PPAsynWSCall : public PPAsynCall {
    Q_OBJECT

public:
    // Runs the commands text at the address into the results text; errors pass to the caller.
    void Process() override;

    QString Commands;
    QString URL;
    QString Results;
};
