#pragma once
// The requirement that owns the commands of a menu and toolbar (as its children) and knows the
// services attached to them: the executing service runs the commands, the environment service
// supplies their selection.
#include "client/base/kernel/PPRequirement.h"

class PPService;

class PPDomainMenuAndToolBarIReq : public PPRequirement {
    Q_OBJECT

public:
    PPDomainMenuAndToolBarIReq(PPEntity* entity, const QString& code, void* owner);

    PPService* EnvService = nullptr; // not owned
    PPService* ExeService = nullptr; // not owned
    bool Attached = false;
    bool Shown = false;
};

// The requirement of the main window's global menus.
class PPDomainMenuAndToolBarReqGMC : public PPDomainMenuAndToolBarIReq {
    Q_OBJECT

public:
    PPDomainMenuAndToolBarReqGMC(PPEntity* entity, const QString& code, void* owner);
};

// The requirement of a page's local menus.
class PPDomainMenuAndToolBarReqLMC : public PPDomainMenuAndToolBarIReq {
    Q_OBJECT

public:
    PPDomainMenuAndToolBarReqLMC(PPEntity* entity, const QString& code, void* owner);
};
