/*
 * Turns the sub-items of a navigation group into tree nodes and switches the requirement's current
 * item when a node is chosen. Each node carries the address of its item, which ItemOfNode reads
 * back. Selection changes, clicks and FocusItem all end in TreeChange, which hides the old item,
 * records the new one and shows it. ready_ is the shared gate: it is false during construction and
 * during a switch, and while it is false a selection change is undone and a click does nothing.
 */
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemTreeView.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPNavBar.h"
#include "client/browse/browser/TPPFrameDomainBrowserRes.h"
#include "platform/QVText.h"

#include <QLayout>
#include <QTreeWidget>

namespace {

// An index outside the list, or a missing list, gives a null icon, which addNode tests for.
QIcon smallIcon(int index) {
    QList<QIcon>* images = PPDomainMDIFrmSvr::GetImageList16();
    return images && index >= 0 && index < images->size() ? images->at(index) : QIcon();
}

} // namespace

PPDomainBrowserReqRes_ViewItemTreeView::PPDomainBrowserReqRes_ViewItemTreeView(PPDomainBrowserReqRes* requirement,
                                                                               PPDomainBrowserReqRes_ViewItem* parent,
                                                                               const XMLNode& node)
    : PPDomainBrowserReqRes_ViewItem(requirement, parent, node) {
    TPPFrameDomainBrowserRes* frame = requirement->GetResFrame();
    group_ = frame->dxNavBar1->AddGroup(GetLabel(), PPDomainBrowserReqRes::ImageIndex32(GetSelectedIcon()),
                                        PPDomainBrowserReqRes::ImageIndex16(GetIcon()));
    group_->UseControl = true;
    tree_.reset(new QTreeWidget(group_->Control));
    tree_->setObjectName(QStringLiteral("cxTreeView"));
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setIconSize(QSize(16, 16));
    group_->Control->layout()->addWidget(tree_.get());
    QObject::connect(tree_.get(), &QTreeWidget::currentItemChanged, this,
                     PPUserAction([this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                         currentChanged(current, previous);
                     }));
    QObject::connect(tree_.get(), &QTreeWidget::itemClicked, this, PPUserAction([this] { TreeClick(); }));
    // The items must exist before BuildNodes, which makes its nodes from GetSubItems.
    CreateSubItems(node);
    BuildNodes();
    if (topNode_) {
        if (qv::upTrim(node.Attributes(QStringLiteral("EXPAND"))) == QLatin1String("TRUE"))
            tree_->expandAll();
        else
            topNode_->setExpanded(true);
    }
    // Set last: up to here currentChanged refuses a selection and TreeClick does nothing.
    ready_ = true;
}

PPDomainBrowserReqRes_ViewItemTreeView::~PPDomainBrowserReqRes_ViewItemTreeView() {
    // Detached from the group's container first, so that the tree has no parent when it is deleted
    // here.
    if (tree_)
        tree_->setParent(nullptr);
    tree_.reset();
}

void PPDomainBrowserReqRes_ViewItemTreeView::BuildNodes() {
    // Clearing and refilling must not reach currentChanged, which would read items from nodes that
    // are going away.
    const QSignalBlocker quiet(tree_.get());
    tree_->clear();
    // clear() has deleted the old nodes, so the pointer is dropped before the early return below;
    // FindNodeOfItem relies on null meaning an empty tree.
    topNode_ = nullptr;
    if (GetSubItems().empty())
        return;
    topNode_ = addNode(nullptr, this);
    addSubNodes(topNode_, this);
}

QTreeWidgetItem* PPDomainBrowserReqRes_ViewItemTreeView::addNode(QTreeWidgetItem* parent,
                                                                 PPDomainBrowserReqRes_ViewItem* item) {
    auto* node = new QTreeWidgetItem(QStringList{item->GetLabel()});
    // The node only borrows the item. If the sub-items change, BuildNodes must run again, or
    // ItemOfNode would return an address that is no longer valid.
    node->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    // The selected picture follows the normal one when SELECTEDICON is empty; a name that names
    // no picture gives none.
    const int image = PPDomainBrowserReqRes::ImageIndex16(item->GetIcon());
    const int selected =
        item->GetSelectedIcon().isEmpty() ? image : PPDomainBrowserReqRes::ImageIndex16(item->GetSelectedIcon());
    const QIcon normal = smallIcon(image);
    const QIcon chosen = smallIcon(selected);
    // With neither picture found, the node keeps no icon at all.
    if (!normal.isNull() || !chosen.isNull()) {
        QIcon icon;
        if (!normal.isNull())
            icon.addPixmap(normal.pixmap(16, 16), QIcon::Normal);
        if (!chosen.isNull())
            icon.addPixmap(chosen.pixmap(16, 16), QIcon::Selected);
        node->setIcon(0, icon);
    }
    // Attached once filled: the tree hears of the node once.
    if (parent)
        parent->addChild(node);
    else
        tree_->addTopLevelItem(node);
    return node;
}

void PPDomainBrowserReqRes_ViewItemTreeView::addSubNodes(QTreeWidgetItem* node, PPDomainBrowserReqRes_ViewItem* item) {
    // The inner call adds the node of the sub-item and the outer one descends into it, so a parent
    // is in the tree before its children. An item without sub-items ends the recursion.
    for (const auto& sub : item->GetSubItems())
        addSubNodes(addNode(node, sub.get()), sub.get());
}

PPDomainBrowserReqRes_ViewItem* PPDomainBrowserReqRes_ViewItemTreeView::ItemOfNode(const QTreeWidgetItem* node) {
    return node ? reinterpret_cast<PPDomainBrowserReqRes_ViewItem*>(node->data(0, Qt::UserRole).value<quintptr>())
                : nullptr;
}

QTreeWidgetItem* PPDomainBrowserReqRes_ViewItemTreeView::FindNodeOfItem(PPDomainBrowserReqRes_ViewItem* item) const {
    if (!topNode_)
        return nullptr;
    // The top node is the tree's only top-level node, so iterating from it covers the whole tree.
    for (QTreeWidgetItemIterator it(topNode_); *it; ++it)
        if (ItemOfNode(*it) == item)
            return *it;
    return nullptr;
}

void PPDomainBrowserReqRes_ViewItemTreeView::FocusItem(PPDomainBrowserReqRes_ViewItem* item) {
    // A new current node already switches the item through currentChanged. The TreeClick below is
    // for a node that was current before, when the tree sends no signal; otherwise it finds the
    // item already current and changes nothing.
    if (QTreeWidgetItem* node = FindNodeOfItem(item))
        tree_->setCurrentItem(node);
    requirement_->GetResFrame()->dxNavBar1->SetActiveGroup(group_);
    TreeClick();
}

void PPDomainBrowserReqRes_ViewItemTreeView::currentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (!TreeChanging()) {
        // The change is refused: the previous node is selected again, quietly.
        const QSignalBlocker quiet(tree_.get());
        // With no previous node this leaves the tree without a current one. The blocker keeps this
        // call from entering currentChanged again.
        tree_->setCurrentItem(previous);
        return;
    }
    TreeChange(current);
}

void PPDomainBrowserReqRes_ViewItemTreeView::TreeChange(QTreeWidgetItem* node) {
    if (!ready_)
        return;
    // Closed for the whole switch, so that a selection change arriving while an item is being
    // shown cannot start a second switch inside this one.
    ready_ = false;
    QWidget* grid = requirement_->GetResFrame()->cxGrid1;
    grid->setEnabled(false);
    // Its destructor reopens the gate on every way out, both the early return below and an
    // exception from SetVisible. Without it one failed showing would leave the tree refusing every
    // later selection.
    struct Restore {
        PPDomainBrowserReqRes_ViewItemTreeView* view;
        QWidget* grid;
        ~Restore() {
            view->ready_ = true;
            grid->setEnabled(true);
            view->tree_->setEnabled(true);
        }
    } restore{this, grid};
    PPDomainBrowserReqRes_ViewItem* item = ItemOfNode(node);
    if (!item || !item->HasView() || item == requirement_->GetCurItem())
        return;
    // The old item is hidden first, and the new one is recorded before it is shown, so code run by
    // its SetVisible already finds it as the current item.
    if (PPDomainBrowserReqRes_ViewItem* current = requirement_->GetCurItem())
        current->SetVisible(false);
    requirement_->SetCurItem(item);
    item->SetVisible(true);
}

void PPDomainBrowserReqRes_ViewItemTreeView::TreeClick() {
    // Serves a click on the node that is already selected, for which the tree reports no change of
    // the current item.
    if (ready_ && tree_->currentItem())
        TreeChange(tree_->currentItem());
}
