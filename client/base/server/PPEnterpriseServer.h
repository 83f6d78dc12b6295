#pragma once
// The client's one port to the application server running in this process: the object of one
// enterprise finds the server's enterprise at each call (so a server that replaced its
// enterprises is followed) and gives its facade, which answers the client's calls of the server.
// Beside the facade it keeps only what the facade does not answer: finding the enterprise, the
// login with the client's values and the end of a session, the enterprise's definitions, folders,
// caches and invoker.
#include "client/base/kernel/PPServerLink.h"

#include <QStringList>

class ASAppServer;
class ASEnterprise;
class QVInvoker;

class PPEnterpriseServer : public PPServerLink {
public:
    // The object of the enterprise that the code or the ERI's first part names, made on first
    // use; "错误ERI,没有企业代码存在" + the text for an enterprise the server does not know.
    static PPEnterpriseServer& of(const QString& codeOrERI);
    // The codes of the enterprises this client may log in to; empty without a deploy file.
    static QStringList AvailableEnterprises();

    QString GetCode() const { return code_; }
    ASEnterprise* GetEnterprise() const;
    // The enterprise's client facade, through which every other call of the server goes.
    ASAppServer* GetFacade() const override;
    // The invoker of the enterprise's deployment; null when it has none.
    QVInvoker* GetInvoker() const;

    // A login at the facade with the client's values (a values text: host, release and the like);
    // the session's value text.
    QString Login(const QString& loginCode, const QString& password, const QString& clientValues = QString());
    // Whether the enterprise keeps its definitions in files of its cache folder in this process.
    void SetUseCacheFiles(bool use);
    // Empties the enterprise's cache folder and, unless the enterprise runs its commands against
    // the database in this process or is open in the model designer, sets its report folder aside.
    void ClearCaches();
    // From now on enterprises without a PATH of their own keep their folders under the user's
    // profile (the login window asks for it before the first login).
    static void UseUserFolder();
    // Ends the facade's session when it is the one of the ID; false when the facade holds another
    // or none.
    bool LogOff(const QString& sessionID);
    // The path of a plain file name in the enterprise's temporary folder, made when missing; the
    // enterprise's error for a name that is not plain.
    QString GetTmpFilePath(const QString& fileName);
    // The path of a record's file copy in the enterprise's data folder (data/<table.field>/f<ID>_
    // <name>), its folder made when missing; the enterprise's error for a part that is not plain.
    QString DataFilePath(const QString& tableField, const QString& recordID, const QString& fileName);
    // A path below the enterprise's local folder (backslashes read as separators); empty when the
    // relative path would leave it (absolute, drive form, "..", a link leading out).
    QString ConfinedPath(const QString& relative);
    // The same below any folder of the client (the picture folder, for instance).
    static QString ConfinedPathIn(const QString& folder, const QString& relative);

    // The user's view of the ERI and action: the server's text of a document whose element holds
    // the view's root ITEM, with what the user may not see left out.
    QString LoadView(const QString& eri, const QString& action);
    // The path of the file in the enterprise's cache folder, made when missing.
    QString GetCacheFilePath(const QString& fileName);

    // The model designer works on the enterprise: the enterprise's designer mark set, and every
    // later batch of its facade asks for the server's debug mode (ISDEBUG "TRUE"), which the
    // server grants only where its settings allow it.
    void SetDesignerMode();
    // The enterprise's definition cache drops the entity's definitions (read again on next use).
    void EntityDefUpdated(const QString& entityCode, const QString& version);

    PCAttributeDef* GetAttDef(const QString& eri) override;
    bool AttDefExists(const QString& eri) override;
    bool GetCompress() override;
    QString GetPath() override;
    void OpenLinkedEnterprise(const QString& code) override;

    // ---- the edit forms' record ----
    // One record of an edit definition in one call: a values text holding, under each edited
    // data set's code, that data set's rows as data-set XML.
    QString RetrieveRec(const QString& eri, const QString& action, const QString& id);
    // The save packet of an edit form (one value per edited data set) stored; the record as
    // stored afterwards, in the form RetrieveRec gives.
    QString SaveEditds(const QString& eri, const QString& action, const QString& clientData, bool post);
    // The edit lock of a record: the names of the other users editing it, and its release.
    QString beginEdit(const QString& eri, const QString& id);
    void endEdit(const QString& eri, const QString& id);
    // The model designer's statement analysis: the statement (and pre-statement) run by the
    // server, answered as the SQL document of its columns and base tables; an administrator's
    // right. Both texts are handed back as the server leaves them.
    QString ParseSQL(QString& sql, QString& preSQL, const QString& updateTable);
    // The entity wizard's catalogue calls (administrator's rights): the database's table names
    // joined by "~"; a table's description (TABLE with its COL and REFS); the captions and
    // choices of a description merged back into the enterprise's table dictionary.
    QString GetTableListOfDB();
    QString GetTableInfo(const QString& tableName);
    void SetTableInfo(const QString& tableName, const QString& content);
    // The enterprise's report folder, made when missing, with a separator at its end.
    QString GetRptPath();

    // The rows of a task list: the data-set text the server gathers from the TASKLIST of the
    // view's action, with the parameter text given to every task (empty: the tasks' own).
    QString GetTaskList(const QString& eri, const QString& action, const QString& params);

    // The local path of a document template in the enterprise's report folder, as its definition
    // cache finds it ("服务器文件不存在" + path for a file missing there or a name leading out).
    QString GetCachedReportFilePath(const QString& fileName);

    // ---- records under way and their states ----
    // The names of the other users editing any of the records ("~"-joined IDs); empty when none.
    QString isEditing(const QString& eri, const QString& idList);
    // The record's state (estatus) as the server holds it now.
    int GetStatus(const QString& eri, const QString& id);
    // One field of the records set by the action's FIELDVALUE definition; the IDs the server
    // updated, "~"-joined.
    QString SetFieldValueSvr(const QString& eri, const QString& action, const QString& ids, const QString& value);

    // ---- exchange between account sets ----
    // The actions of the other account set that fit the ERI's action as a source of an import,
    // respectively as a target of an export: "~"-separated items entity.attribute.action=text.
    QString GetImportableActions(const QString& eri, const QString& action, const QString& sourceEnterprise);
    QString GetExportableActions(const QString& eri, const QString& action, const QString& targetEnterprise);

    // ---- operation plans ----
    // The scheduling of an operation plan (its ERI and action) with the scheduler's parameters
    // (a value-list text): below 0 failed, above 0 done, 0 nothing to report; the scheduler's
    // messages into message, "~"-separated.
    int CalculateOperationPlan(const QString& eri, const QString& action, const QString& params, QString& message);

private:
    explicit PPEnterpriseServer(const QString& code) : code_(code) {}

    QString code_; // upper case
};
