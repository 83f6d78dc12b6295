/*
 * Turns NODE elements into tree items and swaps them for new ones when a record's element arrives
 * again. AddRecordNode is the entry for records: it lets ReplaceNode exchange the items with the
 * element's ID and falls back to AddNode when none was exchanged. Each item owns its record, so a
 * pointer from NodeOf is good only as long as the item lives, and whatever is needed later must be
 * copied before DeleteNode.
 */
#include "client/edit/embedded/PPTreeViewMngr.h"

#include "client/base/kernel/PPFrameSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/edit/embedded/PPDSTreeNode.h"
#include "platform/QVText.h"

#include <QSignalBlocker>
#include <QTreeWidget>

#include <memory>

namespace {

// An item owning its record: deleting the item frees the record.
class PPDSTreeItem : public QTreeWidgetItem {
public:
    // The label is read through node_, because the parameter has already been moved from when the
    // body runs.
    explicit PPDSTreeItem(std::unique_ptr<PPDSTreeNode> node) : node_(std::move(node)) { setText(0, node_->LABEL); }
    PPDSTreeNode* node() const { return node_.get(); }

private:
    std::unique_ptr<PPDSTreeNode> node_;
};

PPFrameSvr* frameService() {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    return pp ? pp->MDIFrmSvr : nullptr;
}

bool sameID(const QString& a, const QString& b) {
    return qv::upTrim(a) == qv::upTrim(b);
}

// The main window's small pictures: the node's own, and its selected one when it names one.
void setPictures(QTreeWidgetItem* item, const PPDSTreeNode& node) {
    PPFrameSvr* frame = frameService();
    if (!frame)
        return;
    // A blank name and a name without a picture both give a null icon.
    const auto picture = [frame](const QString& name) {
        const int index = qv::trimStr(name).isEmpty() ? -1 : frame->GetImageIndex16(qv::trimStr(name));
        return index < 0 ? QIcon() : frame->GetImage16(index);
    };
    QIcon icon = picture(node.ICON);
    if (!qv::trimStr(node.SELECTEDICON).isEmpty()) {
        const QIcon selected = picture(node.SELECTEDICON);
        if (!selected.isNull()) {
            // With no picture of its own, the node shows the selected one in both states.
            // Otherwise the selected picture is added for the selected state only.
            if (icon.isNull())
                icon = selected;
            else
                icon.addPixmap(selected.pixmap(16, 16), QIcon::Selected);
        }
    }
    if (!icon.isNull())
        item->setIcon(0, icon);
}

} // namespace

PPTreeViewMngr::PPTreeViewMngr(QObject* owner, QTreeWidget* treeView) : PCObject(owner), treeView_(treeView) {
    if (treeView_)
        treeView_->setIconSize(QSize(16, 16));
}

// Clear works on treeView_, a plain pointer, so the tree must still exist when this object is
// destroyed.
PPTreeViewMngr::~PPTreeViewMngr() {
    Clear();
}

// Gives null for a null item and for an item that was not made by AddNode.
PPDSTreeNode* PPTreeViewMngr::NodeOf(const QTreeWidgetItem* item) {
    const auto* own = dynamic_cast<const PPDSTreeItem*>(item);
    return own ? own->node() : nullptr;
}

QTreeWidgetItem* PPTreeViewMngr::AddNode(const XMLNode& element, quint8 kind, QTreeWidgetItem* parent) {
    if (!element.IsElementNamed("NODE") || !treeView_)
        return nullptr;
    auto node = std::make_unique<PPDSTreeNode>(element, kind);
    // PARENTID is consulted only when the caller gives no parent. If no definition node has that
    // ID, the item goes to the top level.
    if (!parent && !node->PARENTID.isEmpty())
        parent = FindNode(node->PARENTID, dtkDefinition);
    auto* item = new PPDSTreeItem(std::move(node));
    // Inserting at 0 turns the order around: child elements A, B, C end up in the tree as C, B, A.
    if (parent)
        parent->insertChild(0, item);
    else
        treeView_->insertTopLevelItem(0, item);
    setPictures(item, *item->node());
    // Nodes below a definition are definitions too, while those below a record are marked as
    // loaded. RemoveNode looks for dtkRecord and therefore does not pick such a child.
    const quint8 childKind = kind == dtkDefinition ? dtkDefinition : dtkLoaded;
    for (XMLNode child = element.FirstChild(); child; child = child.NextSibling())
        if (child.IsElement())
            AddNode(child, childKind, item);
    item->setExpanded(true);
    return item;
}

QTreeWidgetItem* PPTreeViewMngr::FindNode(const QString& id, quint8 kind) const {
    if (!treeView_ || treeView_->topLevelItemCount() == 0)
        return nullptr;
    return FindInNode(treeView_->topLevelItem(0), id, kind);
}

// Searches depth first, the node itself before its children. Both kind and ID must match, so a
// definition with the same ID is not taken for the record.
QTreeWidgetItem* PPTreeViewMngr::FindInNode(QTreeWidgetItem* node, const QString& id, quint8 kind) const {
    if (!node)
        return nullptr;
    if (const PPDSTreeNode* data = NodeOf(node); data && data->Kind == kind && sameID(data->ID, id))
        return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QTreeWidgetItem* found = FindInNode(node->child(i), id, kind))
            return found;
    return nullptr;
}

void PPTreeViewMngr::RemoveNode(const QString& id) {
    if (QTreeWidgetItem* node = FindNode(id, dtkRecord))
        DeleteNode(node);
}

void PPTreeViewMngr::DeleteNode(QTreeWidgetItem* node) {
    if (!node)
        return;
    if (node == lastReplaced_)
        lastReplaced_ = nullptr;
    // The item taken off the tree goes with its children, and each item with its record.
    QTreeWidgetItem* parent = node->parent();
    std::unique_ptr<QTreeWidgetItem> gone(parent ? parent->takeChild(parent->indexOfChild(node))
                                                 : treeView_->takeTopLevelItem(treeView_->indexOfTopLevelItem(node)));
}

// The search stops at a match on purpose. A node with the same ID further down is deleted along
// with the one found, and listing it as well would leave ReplaceNode with a dangling pointer. The
// kind plays no part here.
void PPTreeViewMngr::collect(QTreeWidgetItem* node, const QString& id, QList<QTreeWidgetItem*>& found) const {
    if (const PPDSTreeNode* data = NodeOf(node); data && sameID(data->ID, id)) {
        found << node;
        return;
    }
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), id, found);
}

QTreeWidgetItem* PPTreeViewMngr::ReplaceNode(const XMLNode& element, QTreeWidgetItem* node) {
    if (!node)
        return nullptr;
    QList<QTreeWidgetItem*> found;
    collect(node, element.Attributes(QStringLiteral("ID")), found);
    // The node the user stands on, when it goes with a replaced one, is found again in the new
    // nodes; the view says nothing meanwhile, or it would report (and open) a neighbour taking its
    // place for a moment.
    QTreeWidgetItem* current = treeView_ ? treeView_->currentItem() : nullptr;
    // ID and kind are copied now because the current item and its record may be deleted in the
    // loop.
    const PPDSTreeNode* currentNode = NodeOf(current);
    const QString currentID = currentNode ? currentNode->ID : QString();
    const quint8 currentKind = currentNode ? currentNode->Kind : dtkDefinition;
    bool lostCurrent = false;
    const QSignalBlocker quiet(treeView_);
    QTreeWidgetItem* made = nullptr;
    for (QTreeWidgetItem* old : found) {
        // Walks from the current item up to the root to see whether old is the item or one of its
        // ancestors. Once lostCurrent is set, current may already be deleted, so the condition
        // keeps later rounds from following it.
        for (QTreeWidgetItem* up = current; up && !lostCurrent; up = up->parent())
            lostCurrent = up == old;
        QTreeWidgetItem* parent = old->parent();
        // The new node takes over the kind of the old one, which has to be read before DeleteNode
        // frees the record.
        const quint8 kind = NodeOf(old)->Kind;
        // A top-level node replaced stays at the top: AddNode would look for its PARENTID.
        QTreeWidgetItem* added = AddNode(element, kind, parent);
        if (!parent && added && added->parent()) {
            added->parent()->removeChild(added);
            treeView_->insertTopLevelItem(0, added);
        }
        DeleteNode(old);
        made = added;
    }
    if (lostCurrent && treeView_) {
        // The last node made is searched first, then the tree from its first top-level node. If
        // neither holds the ID with the same kind, no item is chosen here.
        QTreeWidgetItem* again = made ? FindInNode(made, currentID, currentKind) : nullptr;
        if (!again)
            again = FindNode(currentID, currentKind);
        if (again)
            treeView_->setCurrentItem(again);
    }
    lastReplaced_ = made;
    return made;
}

// An exchanged node keeps its former kind; dtkRecord is given only to a node that is added. Such a
// node still goes under the definition named by its PARENTID when there is one.
void PPTreeViewMngr::AddRecordNode(const XMLNode& element) {
    lastReplaced_ = nullptr;
    if (!treeView_)
        return;
    if (treeView_->topLevelItemCount() == 0)
        AddNode(element, dtkRecord, nullptr);
    else if (!ReplaceNode(element, treeView_->topLevelItem(0)))
        AddNode(element, dtkRecord, nullptr);
    if (QTreeWidgetItem* first = treeView_->topLevelItem(0); first && !first->isExpanded())
        first->setExpanded(true);
}

void PPTreeViewMngr::Clear() {
    if (treeView_ && treeView_->topLevelItemCount() > 0)
        DeleteNode(treeView_->topLevelItem(0));
}
