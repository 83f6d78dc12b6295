#pragma once
// The login session of one user in one enterprise: named session values, the actions granted
// per ERI, and the sessions the same login holds in linked enterprises (sub-sessions). Its
// whole state travels as one values text (getValueStr / setValueStr).
#include "core/base/PCExpTkParser.h"
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class PCValueList;
class PCExpTkParserSession;

class PCLoginSession : public PCObject {
    Q_OBJECT
    Q_PROPERTY(PCLoginSession* parentSession READ getParentSession)
    Q_PROPERTY(QString EnterpriseCode READ getEnterpriseCode)
    Q_PROPERTY(QString SessionID READ getSessionID)
    Q_PROPERTY(QString UserID READ getUserID)
    Q_PROPERTY(QString UserCode READ getUserCode)
    Q_PROPERTY(QString UserName READ getUserName)
    Q_PROPERTY(double BeginTime READ getBeginTime)
    Q_PROPERTY(double EndTime READ getEndTime)
    Q_PROPERTY(QString DataAreaDef READ getDataAreaDef)
    Q_PROPERTY(QString HostIP READ getHostIP)
    Q_PROPERTY(QString HostMac READ getHostMac)
    Q_PROPERTY(QString HostName READ getHostName)
    Q_PROPERTY(QString Str READ getValueStr WRITE setValueStr)
    Q_PROPERTY(QString DefaultCommand READ getDefaultCommand)
    Q_PROPERTY(QString RoleIDs READ getRoleIDs)
    Q_PROPERTY(QString LoginActions READ getLoginActions)
    Q_PROPERTY(PCStringList* SubSessions READ getSubSessionList)

public:
    // beginTime, endTime: date-time serials (days since 1899-12-30).
    PCLoginSession(const QString& enterpriseCode, const QString& sessionID, const QString& userID,
                   const QString& userCode, const QString& userName, const QString& hostIP, const QString& hostName,
                   const QString& hostMac, const QString& dataAreaDef, double beginTime, double endTime,
                   const QString& defaultCommand, const QString& roleIDs, const QString& actions);
    explicit PCLoginSession(const QString& valueStr);
    ~PCLoginSession() override;

    // Made with the session and owned by it. The requests of one session run on several threads
    // at once and share it: it keeps no state of its own and only reads the session's values.
    PCExpTkParser* getTKParser();

    Q_INVOKABLE QString getUserProperty(const QString& name) const;
    // Values whose name marks a password are never kept (see isSecretName).
    Q_INVOKABLE void setUserProperty(const QString& name, const QString& value);

    QString getUserID() const;
    QString getUserCode() const;
    QString getUserName() const;
    QString getDataAreaDef() const;
    QString getHostIP() const;
    QString getHostMac() const;
    QString getHostName() const;
    QString getDefaultCommand() const;
    QString getRoleIDs() const;
    QString getLoginActions() const;
    // Raise the platform's conversion error when the value is no number.
    double getBeginTime() const;
    double getEndTime() const;

    // ERI and action compared trimmed and in any case. Raises Exception "无法获得链接企业<code>"
    // for an ERI of an enterprise that is neither this session's nor one of its sub-sessions'.
    Q_INVOKABLE bool hasRight(const QString& eri, const QString& action) const;
    Q_INVOKABLE QString actionsOfERI(const QString& eri) const;
    // Whether the session holds some action on some attribute of the ERI's entity (the
    // enterprises as hasRight).
    bool hasRightOnEntity(const QString& eri) const;

    // Writes "__SUBSESSIONS" first when there are sub-sessions, so it is no read-only call.
    QString getValueStr();
    void setValueStr(const QString& valueStr);

    PCSet<PCLoginSession>* getSubSessions() const { return subSessions_.get(); }
    PCStringList* getSubSessionList() const { return subSessions_.get(); }
    Q_INVOKABLE PCLoginSession* getEnterpriseSession(const QString& enterpriseCode) const;
    // The set owns the session from then on.
    Q_INVOKABLE void setEnterpriseSession(const QString& enterpriseCode, PCLoginSession* session);

    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled);

    PCLoginSession* getParentSession() const { return parentSession_; }
    QString getEnterpriseCode() const { return FEnterpriseCode; }
    QString getSessionID() const { return FSessionID; }

    static bool isAdmin(const QString& userCode);
    // The administrator code: the item ADMINCODE of the settings key SOFTWARE\Quorvane, "admin"
    // when absent; setAdminCode (the server's configuration) overrides it.
    static QString getAdminCode();
    static void setAdminCode(const QString& code);
    // Names of values that hold a password or the like (…PASSWORD, …PASSWD, …PWD, …PASS).
    static bool isSecretName(const QString& name);

    QString FSessionID;
    QString FEnterpriseCode;

private:
    double timeValue(const char* name) const;
    void dropSecrets();
    // Reads identity_ from the values; run after every change of them.
    void readIdentity();
    // Rebuilds rights_ from actions_.
    void indexActions();
    bool ownRight(const QString& normalERI, const QString& action) const;

    // The parser is declared first so that it outlives the lists, as it always has.
    std::unique_ptr<PCExpTkParserSession> tkParser_;
    std::unique_ptr<PCValueList> values_;
    std::unique_ptr<PCValueList> actions_;
    // The granted actions by ERI, both trimmed and upper-cased: the rights questions are asked at
    // every command, and the list of the session is searched one name after the other.
    QHash<QString, QStringList> rights_;
    std::unique_ptr<PCSet<PCLoginSession>> subSessions_;
    PCLoginSession* parentSession_ = nullptr;
    // The values every batch binds as the client's identity, as the value list answers them: the
    // list is searched one name after the other, and a batch asks at every run. Read again
    // whenever the values change (made, set by name, or read from a values text).
    struct Identity {
        QString userID;
        QString userCode;
        QString userName;
        QString hostName;
    };
    Identity identity_;
};
