#pragma once
// The nodes of the multi-record editor's tree view: each item owns its PPDSTreeNode, new nodes go
// first among their siblings, and every search starts at the first top-level node.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <QString>

class PPDSTreeNode;
class QTreeWidget;
class QTreeWidgetItem;

class PPTreeViewMngr : public PCObject {
    Q_OBJECT

public:
    PPTreeViewMngr(QObject* owner, QTreeWidget* treeView);
    // Clears the first top-level node with its subtree.
    ~PPTreeViewMngr() override;

    // The node of a NODE element (none for another element), first under parent, or under the
    // definition node of its PARENTID, or first at the top; its children follow (kind 0 under a
    // definition node, 2 under a record node), all expanded.
    QTreeWidgetItem* AddNode(const XMLNode& element, quint8 kind, QTreeWidgetItem* parent);
    QTreeWidgetItem* FindNode(const QString& id, quint8 kind) const;
    QTreeWidgetItem* FindInNode(QTreeWidgetItem* node, const QString& id, quint8 kind) const;
    // Deletes the record node (kind 1) of the ID, when there is one.
    void RemoveNode(const QString& id);
    // The node with its subtree; their records go with them.
    void DeleteNode(QTreeWidgetItem* node);
    // Replaces every node of the element's ID, or adds a record node.
    void AddRecordNode(const XMLNode& element);
    // Each node of the element's ID at or below node, not descending into one found, replaced in
    // place; the last node made, none when nothing was found.
    QTreeWidgetItem* ReplaceNode(const XMLNode& element, QTreeWidgetItem* node);
    void Clear();

    QTreeWidget* TreeView() const { return treeView_; }
    static PPDSTreeNode* NodeOf(const QTreeWidgetItem* item);

private:
    void collect(QTreeWidgetItem* node, const QString& id, QList<QTreeWidgetItem*>& found) const;

    QTreeWidget* treeView_; // not owned
    QTreeWidgetItem* lastReplaced_ = nullptr;
};
