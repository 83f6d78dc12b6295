#pragma once
// One enterprise of the application server running in this process, as the client reaches it:
// its facade, definitions, session, invoker and deployment flags. Every call of the client that
// goes to the server goes through the object of its enterprise; it keeps only the code and finds
// the server's enterprise at each call, so a server that replaced its enterprises is followed.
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
    // The enterprise's client facade.
    ASAppServer* GetFacade() const;
    // The invoker of the enterprise's deployment; null when it has none.
    QVInvoker* GetInvoker() const;

    // A login at the facade with the client's values (a values text: host, release and the like);
    // the session's value text.
    QString Login(const QString& loginCode, const QString& password, const QString& clientValues = QString());
    // The server's change of the user's password; its refusal passes on.
    void ChangePassWord(const QString& userID, const QString& oldPassword, const QString& newPassword);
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
    // The data-set XML of a retrieval of the ERI, of the parameter text (and the record IDs).
    QString RetrieveDS(const QString& eri, const QString& params);
    QString RetrieveDSByID(const QString& eri, const QString& params, const QString& ids);
    // The server's record-status check of the records (IDs "~"-joined) of the data ERI, and their
    // deletion, which the server checks again.
    bool CanChangeRec(const QString& eri, const QString& ids);
    void DeleteRec(const QString& eri, const QString& action, const QString& ids);
    // The server's field-value service on the records (IDs "~"-joined) with the action's
    // FIELDVALUE definition; the IDs it updated, "~"-joined.
    QString SetFieldValueSvr(const QString& eri, const QString& action, const QString& ids, const QString& value);
    // The model's maintenance: the actions whose definition sets RIGHT to "TRUE" become exactly
    // the rights-managed ones; every user's password is stored in its encrypted form.
    void UpdateActionRight();
    void UpdateRightAtt();
    // The statement the server builds for the parameter text of the ERI.
    QString ParseSQLDS(const QString& eri, const QString& params);
    // The server's value of an SQL text or a script written in the ERI's definition.
    QString DBSQLVALUE(const QString& eri, const QString& sql);
    QString ScriptValue(const QString& eri, const QString& script);
    // The local file holding a picture or a blob column's content of one record.
    QString GetGraphFieldContent(const QString& eri, const QString& tableAndField, const QString& id,
                                 const QString& type);
    QString GetBlobFieldContent(const QString& eri, const QString& tableAndField, const QString& id);
    // A field file stored on the server, written to the local path; the local path, empty when the
    // server has no content for the stored path.
    QString LoadFieldFile(const QString& eri, const QString& fieldName, const QString& fieldPath,
                          const QString& localFile);
    // The path of a plain file name in the enterprise's temporary folder, made when missing; the
    // enterprise's error for a name that is not plain.
    QString GetTmpFilePath(const QString& fileName);
    // A path below the enterprise's local folder (backslashes read as separators); empty when the
    // relative path would leave it (absolute, drive form, "..", a link leading out).
    QString ConfinedPath(const QString& relative);
    // The login's own saved aliases and formats of the ERI's data set under a storage path: the
    // list (root DATASET), a save (an empty ID makes a new entry; the ID comes back set) and a
    // delete by ID. The server keeps them to the session's own login.
    QString GetLoginAlias(const QString& eri, const QString& loginID, const QString& path);
    QString GetLoginFormat(const QString& eri, const QString& loginID, const QString& path);
    void SaveLoginAlias(const QString& eri, const QString& loginID, const QString& path, QString& id,
                        const QString& definition);
    void SaveLoginFormat(const QString& eri, const QString& loginID, const QString& path, QString& id,
                         const QString& definition);
    void DeleteLoginAlias(const QString& eri, const QString& id);
    void DeleteLoginFormat(const QString& eri, const QString& id);

    // The rights manager's records: a login (the LOGIN document, handed out without its
    // password), a role (ROLE), a data area (DATAAREA) and the list of data areas (DATAAREAS).
    // A save with an empty ID makes a new role or data area; the ID comes back set. The server
    // holds each to the administrators and the sessions granted the matching action.
    QString GetLoginInfo(const QString& loginID);
    void SetLoginInfo(const QString& loginID, const QString& loginInfo);
    QString GetRoleInfo(const QString& roleID);
    void SetRoleInfo(QString& roleID, const QString& roleInfo);
    void DeleteRole(const QString& roleID);
    QString GetDataAreas();
    QString GetDataAreaInfo(const QString& dataAreaID);
    void SetDataAreaInfo(QString& dataAreaID, const QString& info);
    void DeleteDataArea(const QString& dataAreaID);

    PCAttributeDef* GetAttDef(const QString& eri) override;
    bool AttDefExists(const QString& eri) override;
    bool GetCompress() override;
    double GetHostTime() override;
    QString GetHostName() override;
    QString GetPath() override;
    QString GetLoginParam(const QString& userID, const QString& name) override;
    void SetLoginParam(const QString& userID, const QString& name, const QString& value) override;
    QString GetSysParam(const QString& name) override;
    void SetSysParam(const QString& name, const QString& value) override;
    std::shared_ptr<PCLoginSession> GetSession() override;
    QString BeforeInstCommand(const QString& eri, const QString& actionCode, const QString& ids,
                              const QString& verb) override;
    QString AfterInstCommand(const QString& eri, const QString& actionCode, const QString& ids,
                             const QString& verb) override;
    void OpenLinkedEnterprise(const QString& code) override;

private:
    explicit PPEnterpriseServer(const QString& code) : code_(code) {}

    QString code_; // upper case
};
