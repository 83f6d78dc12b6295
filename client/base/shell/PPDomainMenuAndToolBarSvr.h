#pragma once
// The menu and toolbar service "_PP.MDI.SVRMTB": turns menu-and-toolbar definitions into commands,
// menu entries and toolbar buttons of the main window, keeps the entries of every active page in
// the order of their indexes (the lowest first; the main menu uses 9000) and sends each command
// to the services that asked for the menu. Showing and hiding only mark the bars changed; they
// are rearranged once, at the next idle moment. A requirement whose services go while it is
// attached (a page destroyed in front, without hiding its menu) is detached as if hidden, so its
// items never outlive the page or its login.
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPMenuAndToolBarHost.h"
#include "core/base/XMLNode.h"

#include <QPointer>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class PPBarLinks;
class PPBarManager;
class PPDomainMenuAndToolBarIReq;

class PPDomainMenuAndToolBarSvr : public PPMenuAndToolBarHost {
    Q_OBJECT

public:
    PPDomainMenuAndToolBarSvr(PPEntity* entity, const QString& code);
    // Unloads every requirement, the last first.
    ~PPDomainMenuAndToolBarSvr() override;
    // The presentation manager's menu service; null before a login has made it.
    static PPDomainMenuAndToolBarSvr* current();

    // A definition with COMMANDS is prepared itself; one with LINKS prepares each LINK at the
    // index less its position, skipping those served by env itself. "错误菜单属性定义" for a
    // definition with neither.
    void ShowMenuAndToolBar(const QString& eri, const QString& action, PPService* env, PPService* exe,
                            int index) override;
    // The services are not used.
    void HideMenuAndToolBar(const QString& eri, const QString& action, PPService* env, PPService* exe) override;
    // Creates (and loads) the requirement on first use, attaches the services and the index.
    PPDomainMenuAndToolBarIReq* PrepareMenuAndToolBar(const QString& eri, const QString& action, PPService* env,
                                                      PPService* exe, int index);
    // Detaches the services; the requirement stays loaded for the next show.
    void UnPrepareMenuAndToolBar(const QString& eri, const QString& action, PPService* env = nullptr,
                                 PPService* exe = nullptr);
    PPDomainMenuAndToolBarIReq* GetMTBRequirement(const QString& eri, const QString& action) const;
    PPDomainMenuAndToolBarIReq* GetMTBByIndex(int position) const;
    void LoadMTB(PPDomainMenuAndToolBarIReq* requirement);
    void UnLoadMTB(PPDomainMenuAndToolBarIReq* requirement);
    // Its items visible and moved to the front of their bars, in their own order.
    void ShowMTB(PPDomainMenuAndToolBarIReq* requirement);
    void HideMTB(PPDomainMenuAndToolBarIReq* requirement);
    // toolBarFlag above 0 for the toolbar. An error while an item is built ends the group
    // quietly; the items made so far stay.
    void InsertBarGroup(PPDomainMenuAndToolBarIReq* requirement, PPBarLinks* links, const XMLNode& node, int level,
                        int toolBarFlag, bool menuFlag);
    // Tells the requirements whose environment service is the packet's source.
    void EnvServiceIDChange(PPDataPack* packet) override;
    // The first shown requirement with the command runs it now.
    void ExecuteCommand(const QString& code);
    // The first active requirement with the command queues it for the next idle moment.
    void PostCommand(const QString& code);
    // Rearranges the bars when something was shown or hidden.
    void Fresh();
    // Fresh, then the queued commands in order; the queue is emptied also when one raises. A
    // command that opens a modal window does not run the queue again from inside it.
    void Idle() override;
    void BeginUpdate();
    void EndUpdate();
    // Unloads the requirement, then removes and destroys it.
    void CloseRequirement(PPRequirement* requirement) override;

    PPBarManager* Bars() const { return bars_.get(); }

    std::vector<QPointer<PPCommand>> PostedCommands;
    bool Changed = false;

private:
    void setImages(PPDomainMenuAndToolBarIReq* requirement);
    void detach(PPDomainMenuAndToolBarIReq* requirement);
    void serviceGone(QObject* service);

    // The environment and executing services each attached requirement was prepared with, by
    // address: a requirement's own pointers to them are already null when a service's destroyed
    // signal arrives, and another page may have taken the requirement over meanwhile.
    std::unordered_map<const PPDomainMenuAndToolBarIReq*, std::pair<const QObject*, const QObject*>> attachedTo_;

    std::unique_ptr<PPBarManager> bars_;
    bool idling_ = false;
};
