#pragma once
// One thing a user or the program asks a service to do, built from a CMD element of a definition
// or from texts. It is an action, so menus and toolbars show it with caption, hint, check mark
// and shortcut, the idle pass updates it and a trigger executes it.
#include "core/base/PCSet.h"
#include "core/base/XMLNode.h"

#include <QAction>
#include <QString>

#include <memory>

class PPDomainMenuAndToolBarIReq;
class PPService;

class PPCommand : public QAction {
    Q_OBJECT

public:
    // Reads the CMD element; its CMD children become sub-commands with the same owner. Without
    // an owner the sub-commands belong to this command and go with it.
    PPCommand(PPDomainMenuAndToolBarIReq* owner, const XMLNode& node);
    // A command without owner, caption or handlers; the verb trimmed and upper case.
    PPCommand(const QString& domainERI, const QString& actionCode, const QString& verb);
    ~PPCommand() override;

    void setDomainERI(const QString& eri);
    void setEnvService(PPService* service);
    // Stores the flag; true raises "错误".
    void SetfBusying(bool busying);
    // The action's execute event: a selection packet to the environment service, then the
    // command to the executing service, then each sub-command the same way.
    void ExeCommand(QObject* sender);
    // The action's update event: the executing service sets EnabledState, the action follows.
    void UpdCommand(QObject* sender);
    bool GetIsGloble() const;
    bool IsSameVerb(const QString& verb) const;
    PPDomainMenuAndToolBarIReq* GetReq() const;
    // Whether the idle pass calls UpdCommand (commands built from a node).
    bool HasUpdateEvent() const { return updateEvent_; }
    // The verb as the definition or the caller wrote it: Verb is upper case for comparing, but the
    // text after some verbs (a path or an address) keeps its case.
    const QString& writtenVerb() const { return writtenVerb_; }

    // Copies NAME, SHORTNAME, HINT, ICON, OPTIONS and SHORTCUT that are not blank in the source.
    static void ReplaceCommandAtt(const XMLNode& target, const XMLNode& source);
    // One idle pass: UpdCommand of every visible command with an update event.
    static void UpdateVisibleCommands();

    QString Code;
    QString DomainERI;
    QString ActionCode;
    QString Verb;
    QString ShortName;
    QString Icon;
    PPService* EnvService = nullptr; // not owned
    QString RequireID;
    bool fBusying = false;
    bool EnabledState = false;
    bool DefaultEnabled = false;
    // The sub-commands by Code (not owned by the set).
    std::unique_ptr<PCSet<PPCommand>> SubCommands;
    // Index of the command's picture among the main window's images; -1 for none.
    int ImageIndex = -1;

private:
    bool updateEvent_ = false;
    QString writtenVerb_;
};
