#pragma once
// The requirement that owns the commands of a menu and toolbar definition (as its children) and
// knows the services attached to them: the executing service enables and runs the commands, the
// environment service supplies their selection. The menu service creates one per definition and
// action code; it stays loaded while its page comes and goes.
#include "client/base/kernel/PPRequirement.h"
#include "core/base/XMLNode.h"

#include <QList>
#include <QPointer>

class PPCommand;
class PPDataPack;
class PPService;

class PPDomainMenuAndToolBarIReq : public PPRequirement {
    Q_OBJECT

public:
    // A bare requirement without commands; the two kinds below read their definition.
    PPDomainMenuAndToolBarIReq(PPEntity* entity, const QString& code, void* owner);
    // Destroys the commands, the last first.
    ~PPDomainMenuAndToolBarIReq() override;

    // The first command of the action list with that CODE (trimmed, any case); null when none.
    // An error while searching is logged and gives null.
    PPCommand* FindCommand(const QString& code) const;
    // MENU and TOOLBAR of the first ACTION whose CODE is the action code; null nodes when absent.
    XMLNode GetMenuNode() const;
    XMLNode GetToolBarNode() const;
    void SetShown(bool shown) { Shown = shown; }
    // Every command (and sub-command) gets the service as its environment and is made visible.
    void SetEnvService(PPService* service);
    // The selection of the environment service changed: each visible command's environment
    // flag becomes the executing service's answer.
    virtual void EnvIDChanged(PPDataPack* packet);

    // Not owned: a service freed while its menu is still attached leaves these null, never dangling.
    QPointer<PPService> EnvService;
    // The commands of the definition in order (children of this object).
    QList<PPCommand*> ActionList;
    // The order value: the lowest index stands first in the menus and on the toolbar.
    int Index = 0;
    // Prepared for a page (true from construction until unprepared).
    bool Attached = true;
    // Its bar items are visible.
    bool Shown = false;
    QPointer<PPService> ExeService;
    // The buttons and sub-menu items made for it, in creation order (owned by the menu service).
    QList<QObject*> BarItems;

protected:
    // Builds a command per CMD child of COMMANDS; "错误菜单和工具栏定义" without COMMANDS.
    void LoadCommands();

private:
    XMLNode actionNode(const char* name) const;
};

// The requirement of global menu commands: their domains are completed to full ERIs.
class PPDomainMenuAndToolBarReqGMC : public PPDomainMenuAndToolBarIReq {
    Q_OBJECT

public:
    PPDomainMenuAndToolBarReqGMC(PPEntity* entity, const QString& code, void* owner);

    // Each DOMAIN becomes its full ERI within the requirement's entity, a REQUIREID the ERI of
    // the entity its full ERI names.
    void CompleteCommandERIs();
    // Every DOMAIN becomes the domain ERI, every non-empty REQUIREID the require-ID ERI.
    void SetCommandERIs(const QString& domainERI, const QString& requireIDERI);
};

// The requirement of a page's local menu commands: the action of the packet's source may
// disable verbs.
class PPDomainMenuAndToolBarReqLMC : public PPDomainMenuAndToolBarIReq {
    Q_OBJECT

public:
    PPDomainMenuAndToolBarReqLMC(PPEntity* entity, const QString& code, void* owner);

    void EnvIDChanged(PPDataPack* packet) override;
};
