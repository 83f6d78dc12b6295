#pragma once
// One node of a user's view: an ITEM element of the view definition with its caption, pictures,
// ID and reference, and the sub-items it builds. Containers (root, folder, tree view) arrange
// the items in the navigation pane; content items show their view in the frame's content area
// when a tree view makes them current. The routed operations do nothing here; packets reach
// every item of the tree.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <QString>

#include <memory>
#include <vector>

class PCStringList;
class QFrame;
class QWidget;
class PPCommand;
class PPDataPack;
class PPDomainBrowserReqRes;

class PPDomainBrowserReqRes_ViewItem : public PCObject {
    Q_OBJECT

public:
    // Reads ID, REFERI, REFACTION, LABEL (translated in the context of REFERI), ICON and
    // SELECTEDICON; builds no sub-items.
    PPDomainBrowserReqRes_ViewItem(PPDomainBrowserReqRes* requirement, PPDomainBrowserReqRes_ViewItem* parent,
                                   const XMLNode& node);
    // The sub-items go, the last first.
    ~PPDomainBrowserReqRes_ViewItem() override;

    virtual void SetVisible(bool visible) { visible_ = visible; }
    virtual bool HasView() { return false; }
    virtual void SetActive(bool) {}
    // For each ITEM child in order, the requirement's item of its TYPE; children of no known type
    // are skipped.
    virtual void CreateSubItems(const XMLNode& node);
    // The first sub-item that focuses something, depth first.
    virtual bool FocusFirst();
    // Hands this item to the parent's FocusItem.
    virtual void FocusItem(PPDomainBrowserReqRes_ViewItem* item);
    // This item when its ID equals the text (both trimmed, any case), else the first hit among the
    // sub-items in order; null when none.
    virtual PPDomainBrowserReqRes_ViewItem* FindItemByID(const QString& id);
    virtual void UpdateMessages(PCStringList*) {}
    virtual void Idle() {}
    virtual void ExeCommand(PPCommand*, PPDataPack*) {}
    virtual void UpdCommand(PPCommand*) {}
    virtual void Resize() {}
    virtual void PrepareSelectedIDs(PPDataPack*) {}
    // To every sub-item, in order.
    virtual void BroadcastMsg(PPDataPack* packet);

    // The ERI trimmed and upper-cased, its missing parts taken from REFERI; empty stays empty.
    QString GetFullERI(const QString& eri) const;
    const std::vector<std::unique_ptr<PPDomainBrowserReqRes_ViewItem>>& GetSubItems() const { return subItems_; }

    bool GetVisible() const { return visible_; }
    QString GetLabel() const { return label_; }
    QString GetIcon() const { return icon_; }
    QString GetSelectedIcon() const { return selectedIcon_; }
    QString GetID() const { return id_; }
    QString GetRefERI() const { return refERI_; }
    QString GetRefAction() const { return refAction_; }
    PPDomainBrowserReqRes* GetRequirement() const { return requirement_; }
    PPDomainBrowserReqRes_ViewItem* GetParent() const { return parent_; }

protected:
    void addSubItem(std::unique_ptr<PPDomainBrowserReqRes_ViewItem> item);
    // A hidden frame of the item's own in the page's picture area, named by the prefix and the
    // item's ID; the caller owns it.
    QFrame* makePicturePanel(const QString& namePrefix);
    // Shows the panel in the picture area in place of the grid (the tab named after the item),
    // or hides the area and the panel.
    void showPicturePanel(QWidget* panel, bool visible);

    PPDomainBrowserReqRes* requirement_;     // not owned
    PPDomainBrowserReqRes_ViewItem* parent_; // not owned; null for a root

private:
    bool visible_ = false;
    QString label_;
    QString icon_;
    QString selectedIcon_;
    QString id_;
    QString refERI_;
    QString refAction_;
    std::vector<std::unique_ptr<PPDomainBrowserReqRes_ViewItem>> subItems_;
};
