#pragma once
// The rights service "RIGHT": logs users in to the enterprise (the main road into the system:
// every batch but a few "SYS" commands needs the session it hands out), and keeps passwords,
// the actions that roles grant, login parameters, login info, roles and data areas.
//
// Passwords are stored as salted slow hashes (ASPasswordHash); the older stored forms are read
// at login and replaced at once. Administration verbs run for the administrators ("ADMIN",
// "MADMIN") or for a user holding the matching action on ".ENTERPRISE.RIGHT"; a user's own
// password, actions and login parameters only for that user unless an administrator asks.
#include "appserver/base/ASDataSetRows.h"
#include "appserver/base/ASService.h"
#include "appserver/enterprise/ASLoginService.h"

#include <QString>

#include <functional>
#include <memory>

class PCLoginSession;
class PCValueList;

class ASRightSvr : public ASService, public ASLoginService {
    Q_OBJECT

public:
    ASRightSvr(ASDBConnection* connection, const QString& eri);
    ~ASRightSvr() override;

    // ---- login (ASRightSvr.cpp) ----
    // Logs the user in and answers the new session's ID; userProperty (a values text of login
    // properties) comes back as the session's values text. The session is registered and bound
    // to the connection. Every failure raises, and then no session stays registered.
    QString LoginNew(const QString& loginCode, const QString& password, QString& userProperty) override;
    // The employee ID of a login code: "org:user" through the organisation login data set,
    // anything else as an enterprise user.
    QString getOrgEmployeeID(const QString& loginCode, const QString& password);
    QString LoginToEnterprise(const QString& userCode, const QString& password);
    QString LoginToOrg(const QString& orgCode, const QString& userCode, const QString& password);
    // Builds the session, binds it to the connection, logs it into the linked enterprises
    // (unless LINK is TRUE), adds the user-property values and registers it.
    std::shared_ptr<PCLoginSession> AddSesison(const QString& enterpriseCode, const QString& employeeID,
                                               const QString& userCode, const QString& userName,
                                               const QString& hostName, const QString& hostMac, const QString& hostIP,
                                               const QString& dataAreaDef, const QString& defaultCommand,
                                               const QString& roleIDs, const QString& actions,
                                               PCValueList* userProperties);
    void LogLoginInfo(const QString& loginCode, const QString& loginName, const QString& hostMac,
                      const QString& hostName, const QString& hostIP, const QString& memo);
    // The older reversible stored form, read only to accept and replace such passwords.
    static QString EncryptPass(const QString& password);
    static QString DecryptPass(const QString& stored);
    // The user's actions by attribute ERI (a values text), for every attribute or for one.
    QString GetLoginActions(const QString& employeeID, const QString& eri);

    // ---- verbs, passwords, login parameters ----
    void ExeCommand() override;
    // Checks the old password and stores the new one as a hash.
    void ChangePassWord(const QString& employeeID, const QString& oldPass, const QString& newPass);
    // With the maintenance code: every stored password still in an older form becomes a hash.
    // "错误密码" for another code, or for any code while none is configured.
    void UpdatePass(const QString& code);
    QString GetCommandActions(const QString& employeeID, const QString& eri, const QString& command);
    QString GetLoginParam(const QString& employeeID, const QString& code);
    void SetLoginParam(const QString& employeeID, const QString& code, const QString& value);

    // ---- login info, roles, data areas (ASRightSvrAdmin.cpp) ----
    // The password attribute is always empty: no password leaves the server.
    QString GetLoginInfo(const QString& employeeID);
    // An empty or missing password leaves the stored one unchanged.
    void SetLoginInfo(const QString& employeeID, const QString& loginInfo);
    QString GetRoleInfo(const QString& roleID);
    void SetRoleInfo(QString& roleID, const QString& roleInfo);
    void DeleteRole(const QString& roleID);
    QString GetDataAreaInfo(const QString& dataAreaID);
    void SetDataAreaInfo(QString& dataAreaID, const QString& info);
    void DeleteDataArea(const QString& dataAreaID);
    QString GetDataAreas();
    QString EmployeeID(const QString& loginCodes);
    QString EmployeeIDOfRole(const QString& roleCodes);

    // The maintenance code of UpdatePass: the item UPDATEPASSCODE of the settings key
    // SOFTWARE\Quorvane; empty when not configured.
    static QString MaintenanceCode();
    // The installation's set-up: writes a random four-character maintenance code into the
    // settings when none is configured yet.
    static void EnsureMaintenanceCode();
    // The administrators of the rights rule: "ADMIN" (or the configured administrator code)
    // and "MADMIN", trimmed, any case.
    static bool isAdministrator(const QString& userCode);
    // The session value that marks a session of an organisation user.
    static const char* const kLoginKindValue;
    // Runs as each password check of a login begins, on the login's thread (a test's view of the
    // slow hash); none by default. Answers the hook it replaced.
    using PasswordCheckHook = std::function<void()>;
    static PasswordCheckHook setPasswordCheckHook(PasswordCheckHook hook);

private:
    PCLoginSession* session() const;
    // Refuses ("无权限执行此命令") a session that is not an administrator's and holds neither the
    // action nor the other one (when given) on ".ENTERPRISE.RIGHT".
    void requireRightAction(const char* action, const char* orAction = nullptr) const;
    // Refuses another user's employee ID unless the session is an administrator's.
    void requireOwnUser(const QString& employeeID) const;
    // A rights manager who is no administrator changes no administrator's login and grants no
    // role he does not hold himself.
    void requireNoEscalation(const QString& employeeID, const QString& loginInfo);
    [[noreturn]] void refuse(const QString& why) const;
    QString firstValue(const QString& sql, const QList<class PCVariant>& params = {});
    // The rows of the enterprise's data set of the ERI under the alias "DEFAULT".
    QList<ASDataSetRows::Row> dataSetRows(const QString& eri, const ASDataSetRows::Row& params);
};
