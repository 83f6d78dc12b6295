#pragma once
// The rights service "_PP.APP.SVRRIT": the login of the user into an enterprise, the log-off,
// and the answers whether the user may run an action (a convenience: the server checks every
// action again).
#include "client/base/kernel/PPMetaDataMngr.h"
#include "client/base/kernel/PPRights.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class PCLoginSession;

// Posts form fields ("name=value" each, the value after the first "=") to an address and answers
// the reply body decoded from UTF-8; an https address has its server certificate verified.
using PPHttpClient = std::function<QString(const QString& address, const QStringList& fields)>;

class PPDomainRightSvr : public PPRights {
    Q_OBJECT

public:
    PPDomainRightSvr(PPEntity* entity, const QString& code);

    // Opens a manager for the enterprise, logs the user in through the enterprise's facade of the
    // in-process server and completes the login (the manager's Logined, then the marketplace's
    // OnAfterLogin). A failed login leaves no manager behind; its error passes on.
    PPMetaDataMngrCOMP* Login(const QString& enterpriseCode, const QString& loginCode, const QString& password);
    // The login window, modal, with a new manager: 1 after a login there (the marketplace's
    // OnAfterLogin has run), -1 when it was cancelled or closed. Lets no error out: an error is
    // logged and shown and gives -1. No manager of a failed or cancelled login stays registered.
    int Login() override;
    // Logs the session of a registered manager off at the server (the linked enterprises'
    // managers first) and closes the manager; a manager that is not registered is left alone.
    void LogOff(PPMetaDataMngrCOMP* manager) override;
    // The user codes ADMIN and MADMIN may run everything; others what the login session grants.
    // An ERI of the client's own definitions (no enterprise login) is granted, one of an
    // enterprise without login is not.
    bool HasActionRight(const QString& eri, const QString& action) override;
    QString GetCommandActions(PPCommand* command, PPDataPack* packet) override;
    QString PromptCommandActions(PPCommand* command, PPDataPack* packet) override;
    void ShowChangePassword(const QString& enterpriseCode) override;

    // The server's login of the manager's enterprise with the client's values, then the manager's
    // Logined (which registers it). The enterprise code is trimmed and upper-cased.
    static void LoginStep(PPMetaDataMngrCOMP* manager, const QString& enterpriseCode, const QString& loginCode,
                          const QString& password, const QString& clientValues);
    // The posting of PPHttpClient: the marketplace's form post (certificates checked, never from
    // https to http; the time limit is the settings item HTTPTIMEOUT of SOFTWARE\Quorvane).
    static QString PostForm(const QString& address, const QStringList& fields);

    // The HTTP client of the login window's verification-code request; PostForm unless the
    // program sets its own.
    PPHttpClient HttpClient;

private:
    static bool isAdministrator(const PCLoginSession* session);
    // The manager whose code begins the ERI (trimmed, any case); null when none is registered.
    PPMetaDataMngr* managerOf(const QString& eri);
    // Closes a manager of a failed or cancelled login: logged off when it was registered,
    // unloaded and destroyed when not.
    void discard(PPMetaDataMngrCOMP* manager);

    // The manager asked last, with its code, its session and whether that session's user is an
    // administrator: the rights questions come at every command, mostly for one enterprise. The
    // manager is forgotten when it is destroyed, which is how it leaves the marketplace; it never
    // changes its code or session while registered.
    struct LastManager {
        QPointer<PPMetaDataMngr> manager;
        QString code;
        const PCLoginSession* session = nullptr;
        bool admin = false;
    };
    LastManager last_;
};
