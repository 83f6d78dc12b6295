#pragma once
// The client facade of one enterprise: every method turns a call into a batch of exactly one
// command, hands it to the invoker (in this process against the database, or the web service)
// and reads the answer from the first result. Calls on one facade must not overlap: it keeps
// one batch and one results object and reuses them.
#include "core/base/PCObject.h"

#include <QString>

#include <memory>

class ASEnterprise;
class PCCommand;
class PCCommands;
class PCLoginSession;
class PCResult;
class PCResults;
class QVInvoker;

class ASAppServer : public PCObject {
    Q_OBJECT

public:
    // The facade of an enterprise with its own invoker.
    ASAppServer(const QString& code, ASEnterprise* enterprise, QVInvoker* invoker);
    // The facade of a linked enterprise: its batches go through the parent facade's invoker.
    ASAppServer(const QString& code, ASEnterprise* enterprise, ASAppServer* parent);
    // Logs the bound session off (a failure is not raised from here).
    ~ASAppServer() override;

    // Makes enterprises take this facade (done when the library loads).
    static void InstallFactory();

    QString GetEnterpriseCode() const { return FEnterpriseCode; }
    ASEnterprise* GetEnterprise() const { return FEnterprise; }
    QVInvoker* GetInvoker() const { return FInvoker; }
    PCCommands* GetCommands() const { return FCommands.get(); }
    PCResults* GetResults() const { return FResults.get(); }
    PCLoginSession* GetSession() const { return FSession; }

    // Sends the current batch and loads the answer; the invoker's error passes on after the
    // answer was loaded.
    void ExeCommands();
    // The first result of the answer, or none.
    PCResult* GetFirstResult() const;

    // Logs in ("SYS" "Login"), binds the new session and answers the first result's return
    // value; userProperty comes back as the session's value text.
    QString Login(const QString& loginCode, const QString& loginPass, QString& userProperty);
    // Binds a session made elsewhere (not owned), or unbinds with none; nothing is logged off.
    void setSession(PCLoginSession* session);
    // Logs a session off ("RIGHT" "LogOff"; the bound one for an empty ID) and unbinds the
    // facade's own session; without a bound session nothing is sent.
    void LogOff(const QString& sessionID);

    QString loadFile(const QString& fileName);
    QString getMetaDirByCache();
    QString getEntityDefByCache(const QString& entityCode);
    QString ApplyUpdate(const QString& dataXML);
    QString loadFieldFile(const QString& eri, const QString& fieldName, const QString& fieldPath,
                          const QString& localFile);
    QString getBlobFieldContent(const QString& eri, const QString& tableAndField, const QString& id,
                                const QString& localFile);
    QString getGraphFieldContent(const QString& eri, const QString& tableAndField, const QString& id,
                                 const QString& type);
    void setBlobleFileContent(const QString& eri, const QString& tableAndField, const QString& id,
                              const QString& content);

    // The ERI a command of the service and verb carries: the facade's enterprise code for the
    // enterprise-level services, else the caller's.
    QString CommandERI(const QString& serviceName, const QString& verb, const QString& callerERI) const;
    // Starts the one-command batch of a call: clears the batch and adds the command.
    PCCommand* NewCommand(const QString& serviceName, const QString& verb, const QString& callerERI = QString(),
                          const QString& action = QString(), const QString& ids = QString());

private:
    QString enterpriseCommand(const char* verb, const char* paramName = nullptr, const QString& value = QString());
    void bind(PCLoginSession* session, bool owns);

    QVInvoker* FInvoker = nullptr; // not owned
    QString FEnterpriseCode;
    ASEnterprise* FEnterprise = nullptr; // not owned
    std::unique_ptr<PCCommands> FCommands;
    std::unique_ptr<PCResults> FResults;
    PCLoginSession* FSession = nullptr;
    bool FOwnsSession = false;
};
