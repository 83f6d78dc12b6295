#pragma once
// A navigation group: a group of the frame's navigation pane holding a tree of the items below
// it, under a top node of its own. Selecting a node of an item with a view makes that item the
// requirement's current one and shows it; a node without a view (a folder, the top node)
// changes nothing. The tree refuses a change of its selection until it is built and while it
// switches items (the refused change is undone).
#include "client/base/kernel/PPOwned.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItem.h"

#include <QTreeWidget>

class PPNavBarGroup;

class PPDomainBrowserReqRes_ViewItemTreeView : public PPDomainBrowserReqRes_ViewItem {
    Q_OBJECT

public:
    // Adds the group (caption the label, large picture SELECTEDICON, small picture ICON), makes
    // the tree in the group's container, builds the sub-items and the nodes, and expands the top
    // node: every level when EXPAND is "TRUE" (trimmed, any case), else one.
    PPDomainBrowserReqRes_ViewItemTreeView(PPDomainBrowserReqRes* requirement, PPDomainBrowserReqRes_ViewItem* parent,
                                           const XMLNode& node);
    ~PPDomainBrowserReqRes_ViewItemTreeView() override;

    // A group is never shown or hidden as an item.
    void SetVisible(bool) override {}
    // Selects the item's node, makes this group the active one and shows the item.
    void FocusItem(PPDomainBrowserReqRes_ViewItem* item) override;

    // The nodes afresh: none without sub-items; else a top node of this item with every sub-item
    // below it, depth first.
    void BuildNodes();
    // The node whose item it is, depth first from the top node; null when none.
    QTreeWidgetItem* FindNodeOfItem(PPDomainBrowserReqRes_ViewItem* item) const;
    // Whether the selection may change now.
    bool TreeChanging() const { return ready_; }
    // Shows the node's item when it has a view and is not current yet; the grid and the tree are
    // enabled again afterwards, also when showing raised.
    void TreeChange(QTreeWidgetItem* node);
    void TreeClick();

    static PPDomainBrowserReqRes_ViewItem* ItemOfNode(const QTreeWidgetItem* node);
    QTreeWidget* GetTree() const { return tree_.get(); }
    PPNavBarGroup* GetGroup() const { return group_; }
    QTreeWidgetItem* GetTopNode() const { return topNode_; }
    bool GetReady() const { return ready_; }

private:
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, PPDomainBrowserReqRes_ViewItem* item);
    void addSubNodes(QTreeWidgetItem* node, PPDomainBrowserReqRes_ViewItem* item);
    void currentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);

    PPNavBarGroup* group_ = nullptr; // the pane's
    PPOwned<QTreeWidget> tree_;
    QTreeWidgetItem* topNode_ = nullptr; // the tree's
    bool ready_ = false;
};
