#pragma once
// The resource browser: one user view in a browser page. It loads the view of an ERI and an
// action from the server, builds the tree of view items from it in its frame (navigation groups
// on the left, the current item's view on the right) and passes the page's commands, idle ticks,
// resizes and selections to the current item, packets to every item.
#include "client/base/kernel/PPOwned.h"
#include "client/browse/browser/PPDomainBrowserIReq.h"
#include "client/browse/browser/TPPFrameDomainBrowserRes.h"
#include "core/base/PCStringList.h"
#include "core/base/XMLNode.h"

#include <QHash>
#include <QPointer>

#include <memory>

class PCXML;
class PPDomainBrowserReqRes_ViewItem;
class PPDomainBrowserReqRes_ViewItemRoot;

class PPDomainBrowserReqRes : public PPDomainBrowserIReq {
    Q_OBJECT

public:
    // The frame is made here; the navigation pane takes the main window's picture lists.
    PPDomainBrowserReqRes(PPEntity* entity, const QString& code, void* service);
    // The current item is forgotten, the frame leaves its parent, then the item tree, the view,
    // the frame go.
    ~PPDomainBrowserReqRes() override;

    // The user's view of the ERI and action from the server, built: "无法获得视图节点" when it
    // holds no ITEM (nothing the user may see), "没有为用户分配视图,无法登录系统" when no root
    // results; then the first item with a view, depth first, is focused.
    void OpenView(const QString& eri, const QString& action) override;
    // The view of the server's text built, as OpenView does once it has the text.
    void BuildView(const QString& text);
    // The item of the TYPE (trimmed, any case) on the node; null for a type it does not know.
    virtual std::unique_ptr<PPDomainBrowserReqRes_ViewItem> CreateNodeByType(const QString& type, const XMLNode& node,
                                                                             PPDomainBrowserReqRes_ViewItem* parent);

    QWidget* GetFrame() override;
    TPPFrameDomainBrowserRes* GetResFrame() const { return frame_.get(); }
    // NAME of the requirement's attribute definition.
    QString GetCaption() override;
    // The browser's menus "_PP.BWR.REQMTB" RESOURCE shown (900) or hidden, then the current item.
    void SetActive(bool active) override;
    // "BrsHomePage" focuses the item of ID HOMEPAGE; "BrsTreeOnly", "BrsGridOnly" and
    // "BrsTreeGridDefault" do nothing and read enabled; other verbs go to the current item.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    // Enabled first; the current item may disable it.
    void UpdCommand(PPCommand* command) override;
    // Always 1.
    int CanClose() override { return 1; }
    void Idle() override;
    void Resize() override;
    void PrepareSelectedIDs(PPDataPack* packet) override;
    // To the root, which hands it to every item; nothing before a view is open.
    void BroadcastMsg(PPDataPack* packet) override;

    // The item shows the message history: it is kept and given the lines.
    void addMessageListener(PPDomainBrowserReqRes_ViewItem* item);
    // Accepted and dropped: the history is not kept.
    void addMessageItem(const QString&) {}

    PPDomainBrowserReqRes_ViewItemRoot* GetRoot() const { return root_.get(); }
    PPDomainBrowserReqRes_ViewItem* GetCurItem() const { return curItem_; }
    // Only a tree view writes it.
    void SetCurItem(PPDomainBrowserReqRes_ViewItem* item) { curItem_ = item; }
    QString GetMessageFile() const { return messageFile_; }
    QString GetViewERI() const { return viewERI_; }
    PCXML* GetViewDocument() const { return view_.get(); }

    // A trimmed definition number; the conversion error for a text that is no integer.
    static int IntegerOf(const QString& text);
    // The picture's index in the main window's 16-pixel (32-pixel) list; -1 without one.
    static int ImageIndex16(const QString& name);
    static int ImageIndex32(const QString& name);

private:
    std::unique_ptr<PCXML> view_;
    PPOwned<TPPFrameDomainBrowserRes> frame_;
    std::unique_ptr<PPDomainBrowserReqRes_ViewItemRoot> root_;
    PPDomainBrowserReqRes_ViewItem* curItem_ = nullptr;         // an item of the tree
    QHash<QString, PPDomainBrowserReqRes_ViewItem*> listeners_; // by object number; not owned
    PCStringList messages_;
    QString messageFile_;
    QString viewERI_;
};
