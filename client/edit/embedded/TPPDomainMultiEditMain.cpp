/*
 * Builds the editor's page and turns tree events into calls on the service's editor and tree
 * managers. PopupAt stores the click as a global point, and the update and execute handlers look
 * the node up again from that point through GetPopupNode rather than keep a node pointer.
 * Selecting a node, by whatever means, opens its record through cxTreeView1Change. A handler does
 * nothing when there is no node data or the manager it needs is not there.
 */
#include "client/edit/embedded/TPPDomainMultiEditMain.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/embedded/PPDSTreeNode.h"
#include "client/edit/embedded/PPDSTreeViewMngr.h"
#include "client/edit/embedded/PPDomainMultiEditSvr.h"
#include "client/edit/embedded/PPQVEditorMngr.h"
#include "client/edit/embedded/PPTreeViewMngr.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

TPPDomainMultiEditMain::TPPDomainMultiEditMain(PPDomainMultiEditSvr* service) : service_(service) {
    resize(878, 627);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cxSplitter1 = new QSplitter(Qt::Horizontal, this);
    cxSplitter1->setHandleWidth(4);
    layout->addWidget(cxSplitter1);
    cxTreeView1 = new QTreeWidget(cxSplitter1);
    cxTreeView1->setObjectName(QStringLiteral("cxTreeView1"));
    cxTreeView1->setHeaderHidden(true);
    cxTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    cxPageControl1 = new QTabWidget(cxSplitter1);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    // The two widths add up to the 878 of the initial size (265 + 613); the stretch factor then
    // gives extra width to the tabs and leaves the tree as it is.
    cxSplitter1->setSizes({265, 613});
    cxSplitter1->setStretchFactor(1, 1);

    PopupMenu1 = new QMenu(this);
    OpenRec = PopupMenu1->addAction(QStringLiteral("打开"));
    FreshTree = PopupMenu1->addAction(QStringLiteral("刷新"));
    ClearTree = PopupMenu1->addAction(QStringLiteral("清除"));
    PopupMenu1->addSeparator();
    connect(OpenRec, &QAction::triggered, this, [this] { OpenRecExecute(); });
    connect(FreshTree, &QAction::triggered, this, [this] { FreshTreeExecute(); });
    connect(ClearTree, &QAction::triggered, this, [this] { ClearTreeExecute(); });
    connect(cxTreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { PopupAt(at); });
    connect(cxTreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { cxTreeView1Change(current); });
}

void TPPDomainMultiEditMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resizes are passed on only while the service names this widget as its frame, so one that
    // comes before that does not start a layout of the editors.
    if (service_ && service_->GetFrame() == this)
        service_->FrameResize();
}

void TPPDomainMultiEditMain::PopupAt(const QPoint& point, bool show) {
    // Tree points are viewport coordinates, so both this mapping and the one back in GetPopupNode
    // go through the viewport, not the tree widget itself.
    popupPoint_ = cxTreeView1->viewport()->mapToGlobal(point);
    hasPopupPoint_ = true;
    // A right click selects the node under the mouse.
    if (QTreeWidgetItem* item = cxTreeView1->itemAt(point))
        cxTreeView1->setCurrentItem(item);
    // The updates read the stored point, so they have to follow its assignment and come before the
    // menu shows; a call with show false still selects the node and sets the actions.
    OpenRecUpdate();
    FreshTreeUpdate();
    ClearTreeUpdate();
    if (show)
        PopupMenu1->popup(popupPoint_);
}

QTreeWidgetItem* TPPDomainMultiEditMain::GetPopupNode() {
    if (!hasPopupPoint_)
        return nullptr;
    const QPoint local = cxTreeView1->viewport()->mapFromGlobal(popupPoint_);
    if (Marketplace)
        Marketplace->SetStatusMsg(1, QString::number(local.x()) + QStringLiteral(" / ") + QString::number(local.y()));
    // The lookup happens at call time: if the tree scrolled or was rebuilt since the menu opened,
    // the node now under the point is returned.
    return cxTreeView1->itemAt(local);
}

void TPPDomainMultiEditMain::OpenRecExecute() {
    if (const PPDSTreeNode* node = PPTreeViewMngr::NodeOf(GetPopupNode()); node && service_->GetEditorMngr())
        service_->GetEditorMngr()->OpenRecord(node->ID);
}

void TPPDomainMultiEditMain::FreshTreeExecute() {
    if (const PPDSTreeNode* node = PPTreeViewMngr::NodeOf(GetPopupNode()); node && service_->GetTreeMngr())
        service_->GetTreeMngr()->UpdateTree(node->ID);
}

void TPPDomainMultiEditMain::ClearTreeExecute() {
    if (const PPDSTreeNode* node = PPTreeViewMngr::NodeOf(GetPopupNode()); node && service_->GetTreeMngr())
        service_->GetTreeMngr()->ClearTree(node->ID);
}

// Opening needs an ID that is not blank. Without node data the action keeps the state it had.
void TPPDomainMultiEditMain::OpenRecUpdate() {
    if (const PPDSTreeNode* node = PPTreeViewMngr::NodeOf(GetPopupNode()))
        OpenRec->setEnabled(!node->ID.trimmed().isEmpty());
}

void TPPDomainMultiEditMain::FreshTreeUpdate() {
    if (const PPDSTreeNode* node = PPTreeViewMngr::NodeOf(GetPopupNode()))
        FreshTree->setEnabled(node->Kind == dtkRecord);
}

void TPPDomainMultiEditMain::ClearTreeUpdate() {
    if (const PPDSTreeNode* node = PPTreeViewMngr::NodeOf(GetPopupNode()))
        ClearTree->setEnabled(node->Kind == dtkRecord);
}

// Also reached from PopupAt, whose setCurrentItem changes the current item, so a right click on
// another node opens its record before the menu appears.
void TPPDomainMultiEditMain::cxTreeView1Change(QTreeWidgetItem* node) {
    const PPDSTreeNode* data = PPTreeViewMngr::NodeOf(node);
    if (data && service_->GetEditorMngr())
        service_->GetEditorMngr()->OpenRecord(data->ID);
}
