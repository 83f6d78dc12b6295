#pragma once
// The client facade of one enterprise: every method turns a call into a batch of exactly one
// command, hands it to the invoker (in this process against the database, or the web service)
// and reads the answer from the first result. Calls on one facade must not overlap: it keeps
// one batch and one results object and reuses them.
#include "core/base/PCObject.h"

#include <QString>

#include <initializer_list>
#include <memory>
#include <utility>

class ASEnterprise;
class PCCommand;
class PCCommands;
class PCLoginSession;
class PCResult;
class PCResults;
class PCValueList;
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

    // Makes enterprises take this facade (done when the library loads). A linked enterprise's
    // facade sends through its parent's facade and carries the parent session's sub-session.
    static void InstallFactory();

    QString GetEnterpriseCode() const { return enterpriseCode_; }
    ASEnterprise* GetEnterprise() const { return enterprise_; }
    QVInvoker* GetInvoker() const { return invoker_; }
    PCCommands* GetCommands() const { return commands_.get(); }
    PCResults* GetResults() const { return results_.get(); }
    const std::shared_ptr<PCLoginSession>& GetSession() const { return session_; }

    // Sends the current batch and loads the answer; the invoker's error passes on after the
    // answer was loaded.
    void ExeCommands();
    // The first result of the answer, or none.
    PCResult* GetFirstResult() const;

    // Logs in ("SYS" "Login"), binds the new session and answers the first result's return
    // value; userProperty comes back as the session's value text.
    QString Login(const QString& loginCode, const QString& loginPass, QString& userProperty);
    // Binds a session made elsewhere, or unbinds with none; nothing is logged off. The facade
    // shares the session with whoever else holds it.
    void setSession(std::shared_ptr<PCLoginSession> session);
    // Logs a session off ("RIGHT" "LogOff"; the bound one for an empty ID) and unbinds the
    // facade's session; without a bound session nothing is sent.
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

    // The command table (ASAppServerAdmin.cpp, ASAppServerData.cpp): each method sends one command
    // of its service and verb with its parameters in a fixed order, and answers the first
    // result's return value (as text, an integer or a date-time serial) or nothing. Arguments
    // passed by reference are read back from the result's values after a successful call only
    // (tranJZ's message also after a failure). The invoker's error passes on unchanged.

    // "SYSTEM": system parameters and the server's clock and name.
    QString getSysParam(const QString& paramCode);
    void setSysParam(const QString& paramCode, const QString& paramValue);
    double GetSysDateTime();
    QString GetServerName();

    // "RIGHT": logins, roles and data areas.
    void ChangePassWord(const QString& loginID, const QString& oldPass, const QString& newPass);
    QString GetLoginActions(const QString& loginID);
    QString GetLoginParam(const QString& loginID, const QString& paramCode);
    void SetLoginParam(const QString& loginID, const QString& paramCode, const QString& paramValue);
    QString GetLoginInfo(const QString& loginID);
    void SetLoginInfo(const QString& loginID, const QString& loginInfo);
    QString GetRoleInfo(const QString& roleID);
    void SetRoleInfo(QString& roleID, const QString& roleInfo);
    void DeleteRole(const QString& roleID);
    QString GetDataAreaInfo(const QString& dataAreaID);
    void SetDataAreaInfo(QString& dataAreaID, const QString& info);
    void DeleteDataArea(const QString& dataAreaID);
    QString GetDataAreas();

    // "META": model definitions, tables and SQL analysis. SetActionDefInfo and SetAttDefInfo
    // then drop the entity from this enterprise's definition cache; SetAllAttDefInfo sends nothing.
    QString ParseSQL(QString& sql, QString& preSQL, const QString& updateTableName);
    QString GetTableListOfDB();
    QString GetTableInfo(const QString& tableName);
    void SetTableInfo(const QString& tableName, const QString& content);
    QString GetActionsOfType(const QString& typeInfo);
    QString GetAllAttDef();
    void SetAllAttDefInfo(const QString& text);
    QString getEntityDef(const QString& entityCode);
    void SetEntityDef(const QString& entityERI, const QString& definition);
    QString GetEnerpriseDefInfo();
    QString GetActionDefInfo(const QString& actionID);
    QString SetActionDefInfo(const QString& attID, QString& actionID, const QString& actionDef,
                             const QString& entityCode);
    void DeleteActionDef(const QString& actionID);
    QString GetEntityDefInfo(const QString& entityID);
    QString SetEntityDefInfo(QString& entityID, const QString& entityDef);
    void DeleteEntityDef(const QString& entityID);
    QString GetAttDefInfo(const QString& attID);
    QString SetAttDefInfo(const QString& entityID, QString& attID, const QString& attDef, const QString& entityCode);
    void DeleteAttDef(const QString& attID);
    QString GetPackageDefInfo(const QString& packageID);
    void SetPackageDefInfo(QString& packageID, const QString& packageDef);
    void DeletePackageDef(const QString& packageID);
    QString GetRoleDefInfo(const QString& roleID);
    void SetRoleDefInfo(QString& roleID, const QString& roleDef);
    void DeleteRoleDef(const QString& roleID);
    void UpdateActionRight();
    void UpdateRightAtt();
    QString GetEntitys();
    void ExeSQL(const QString& sql);
    // The value list is loaded from the return value.
    void getCheckInfo(const QString& entityIDList, PCValueList* values);
    void setCheckInfo(const QString& entityIDList, bool status, PCValueList* values);

    // "EDIT": saving and reading edit forms.
    QString SaveEditds(const QString& eri, const QString& action, const QString& clientData, bool post);
    QString RetrieveRec(const QString& eri, const QString& action, const QString& id);

    // "DATASET": data sets, their SQL, and the user's aliases and display formats.
    QString RetrieveDS(const QString& eri, const QString& param);
    QString DBSQLVALUE(const QString& eri, const QString& sql);
    QString ScriptValue(const QString& eri, const QString& script);
    void ParseSQLDS(const QString& eri, const QString& param, QString& sql, QString& updateCols);
    QString RetrieveDSByID(const QString& eri, const QString& param, const QString& ids);
    QString GetLoginAlias(const QString& eri, const QString& loginID, const QString& path);
    QString GetLoginFormat(const QString& eri, const QString& loginID, const QString& path);
    void SaveLoginFormat(const QString& eri, const QString& loginID, const QString& path, QString& id,
                         const QString& definition);
    void SaveLoginAlias(const QString& eri, const QString& loginID, const QString& path, QString& id,
                        const QString& definition);
    void DeleteLoginAlias(const QString& eri, const QString& id);
    void DeleteLoginFormat(const QString& eri, const QString& id);

    // "DATA": records, their states, field values and the closing date.
    void DeleteRec(const QString& eri, const QString& action, const QString& ids);
    int GetStatus(const QString& eri, const QString& id);
    double GetJZRQ(const QString& eri);
    void SetJZRQ(const QString& eri, double date);
    // True exactly when the answer, trimmed and upper-cased, is "TRUE".
    bool CanChangeRec(const QString& eri, const QString& idList);
    // With an action the invoker checks the user's right to it on the ERI (a client's menu
    // command sends its own); without one, some right on the entity.
    QString SetStatusOfIDs(const QString& eri, const QString& idList, const QString& status, const QString& ignoreError,
                           const QString& action = QString());
    QString SetLockStatusOfIDs(const QString& eri, const QString& idList, const QString& status,
                               const QString& ignoreError, const QString& action = QString());
    QString SetCloseStatusOfIDs(const QString& eri, const QString& idList, const QString& status,
                                const QString& ignoreError, const QString& action = QString());
    QString GetFieldValue(const QString& eri, const QString& id, const QString& tableAndField);
    void SetFieldValue(const QString& eri, const QString& id, const QString& tableAndField, const QString& value);
    QString SaveAsNewVersion(const QString& eri, const QString& action, const QString& id);
    void SetXStatus(const QString& eri, const QString& idList, const QString& xStatus);
    QString beginEdit(const QString& eri, const QString& id);
    void endEdit(const QString& eri, const QString& id);
    QString isEditing(const QString& eri, const QString& idList);

    // "SCRIPT", "BROWSER", "FIELDVALUE", "TRANJZ", "MESSAGEMNGR".
    QString BeforeInstCommand(const QString& eri, const QString& action, const QString& ids, const QString& verb);
    QString AfterInstCommand(const QString& eri, const QString& action, const QString& ids, const QString& verb);
    QString LoadView(const QString& eri, const QString& action);
    QString GetTaskList(const QString& eri, const QString& action, const QString& params);
    QString SetFieldValueSvr(const QString& eri, const QString& action, const QString& id, const QString& value);
    // The first result's messages, joined by their separator, reach `message` also when it fails.
    void tranJZ(const QString& eri, const QString& action, const QString& verb, const QString& ids, QString& message);
    void updateEmployeeMessageStatus(const QString& eri, const QString& id, const QString& messageStatus);

    // "EXCHANGE", "WORKFLOW", "PROCESS", "OPERATIONPLAN": no server service answers these names,
    // so the invoker refuses every one of these commands.
    QString ImportFromERI(const QString& eri, const QString& action, const QString& sourceERI,
                          const QString& sourceAction, const QString& ids, const QString& options);
    QString ExportToERI(const QString& eri, const QString& action, const QString& targetERI,
                        const QString& targetAction, const QString& ids, const QString& options);
    // `notSent` is not sent.
    QString ExportToData(const QString& eri, const QString& action, const QString& ids, const QString& notSent,
                         QString& data);
    QString ImportFromData(const QString& eri, const QString& action, const QString& sourceERI, const QString& data,
                           const QString& options);
    QString GetImportableActions(const QString& eri, const QString& action, const QString& sourceEnterprise);
    // Sends the verb "ImportableActions" too; the parameter name tells the two apart.
    QString GetExportableActions(const QString& eri, const QString& action, const QString& targetEnterprise);
    QString GetTaskList(const QString& eri, const QString& action);
    QString GetWorkflowInfo(const QString& eri, const QString& flowERI, const QString& entityERI, const QString& id);
    QString UpdateFlowStatus(const QString& eri, const QString& flowERI, const QString& entityERI, const QString& id,
                             const QString& flowInstID, const QString& status);
    QString GetTaskStatus(const QString& eri, const QString& actionCode, const QString& entityERI,
                          const QString& envAction, const QString& id);
    QString UpdateTaskStatus(const QString& eri, const QString& actionCode, const QString& entityERI,
                             const QString& envAction, const QString& id, const QString& content);
    QString GetProcessInfo(const QString& processID, const QString& activityID);
    QString GetEntityProcessInfo(const QString& eri, const QString& entityID);
    QString UpdateProcess(const QString& eri, const QString& processDefXML);
    QString SubmitExe(const QString& eri, const QString& activityID);
    QString CancelExe(const QString& eri, const QString& activityID);
    int CalculateOperationPlan(const QString& eri, const QString& action, const QString& paramStr, QString& message);

    // The ERI a command of the service and verb carries: the facade's enterprise code for the
    // enterprise-level services, else the caller's.
    QString CommandERI(const QString& serviceName, const QString& verb, const QString& callerERI) const;
    // Starts the one-command batch of a call: clears the batch and adds the command.
    PCCommand* NewCommand(const QString& serviceName, const QString& verb, const QString& callerERI = QString(),
                          const QString& action = QString(), const QString& ids = QString());

private:
    using Params = std::initializer_list<std::pair<const char*, QString>>;
    // Sends one command of the table with its parameters in order; the first result's return value.
    QString sendCommand(const char* service, const QString& verb, const QString& eri, const QString& action,
                        const QString& ids, Params params);
    // The same, the return value taken out of the kept result rather than shared with it.
    QString takeCommandValue(const char* service, const QString& verb, const QString& eri, Params params);
    // A named value of the first result (a read-back).
    QString resultValue(const char* name) const;
    // Drops the entity's definition and version from this enterprise's definition cache.
    void entityDefChanged(const QString& entityCode);
    QString enterpriseCommand(const char* verb, const char* paramName = nullptr, const QString& value = QString());

    QVInvoker* invoker_ = nullptr; // not owned
    QString enterpriseCode_;
    ASEnterprise* enterprise_ = nullptr; // not owned
    std::unique_ptr<PCCommands> commands_;
    std::unique_ptr<PCResults> results_;
    std::shared_ptr<PCLoginSession> session_;
};
