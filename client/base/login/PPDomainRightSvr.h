#pragma once
// The rights service "_PP.APP.SVRRIT": the login of the user into an enterprise and the log-off.
#include "client/base/kernel/PPService.h"

class PPMetaDataMngrCOMP;

class PPDomainRightSvr : public PPService {
    Q_OBJECT

public:
    PPDomainRightSvr(PPEntity* entity, const QString& code);

    // Opens a manager for the enterprise, logs the user in through the enterprise's facade of the
    // in-process server and completes the login (the manager's Logined, then the marketplace's
    // OnAfterLogin). A failed login leaves no manager behind; its error passes on.
    PPMetaDataMngrCOMP* Login(const QString& enterpriseCode, const QString& loginCode, const QString& password);
    // The login window, modal: 1 after a login there, -1 when it was cancelled or closed. Lets no
    // error out: an error is logged and shown and gives -1.
    int Login();
    // Closes the managers of the linked enterprises of the login and the manager itself, after
    // the session was logged off at the server (a failed log-off is only logged).
    void LogOff(PPMetaDataMngrCOMP* manager);
};
