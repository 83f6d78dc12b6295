#pragma once
// What the kernel and the windows beside the login know of the rights service: the login to a
// further enterprise, the log-off, and the answers whether the logged-in user may run an action.
// The login folder's rights service implements it; the presentation manager holds it, and
// PPRights::current() finds it without naming a class above the kernel. The answers spare the
// user refusals only: the server checks every action again.
#include "client/base/kernel/PPService.h"

class PPCommand;
class PPDataPack;
class PPMetaDataMngrCOMP;

class PPRights : public PPService {
    Q_OBJECT

public:
    PPRights(PPEntity* entity, const QString& code);

    // The login window, modal: 1 after a login, -1 otherwise (errors are shown, never passed).
    virtual int Login() = 0;
    // Closes a registered enterprise manager; anything else is left alone.
    virtual void LogOff(PPMetaDataMngrCOMP* manager) = 0;
    // Whether the user of the ERI's enterprise may run the action on the ERI.
    virtual bool HasActionRight(const QString& eri, const QString& action) = 0;
    // The actions of the command's DOMAIN that the user may run for the command's verb and the
    // packet's source action, joined by "~".
    virtual QString GetCommandActions(PPCommand* command, PPDataPack* packet) = 0;
    // One of those actions chosen by the user when there are several; empty otherwise.
    virtual QString PromptCommandActions(PPCommand* command, PPDataPack* packet) = 0;

    // The change of the own password of the enterprise's user, as a modal dialog (the frame's
    // verb CHANGEPASS opens it for the enterprise of the active sheet).
    virtual void ShowChangePassword(const QString& enterpriseCode) = 0;

    // The rights service of the process; null before the marketplace has loaded.
    static PPRights* current();
};
