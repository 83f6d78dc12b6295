/*
 * Runs the model designer's page: a tree of model items, a tab for each opened item and a history
 * to step through. OpenEnterprise builds the root item with its node, expanding a node loads what
 * lies below it, and OpenItem activates an item and records it in History. Tabs, History and
 * CurrentItem hold plain pointers to items, so an item must leave them before it is deleted. Tab
 * and tree signals lead back to OpenItem; TabChanging and the comparison with CurrentItem stop
 * ActiveItem's own changes from opening the item again.
 */
#include "client/model/designer/PPDomainModelSvr.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPGlobleCommands.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngr.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/model/designer/PPDomainModelItemAction.h"
#include "client/model/designer/PPDomainModelItemAttribute.h"
#include "client/model/designer/PPDomainModelItemDataSet.h"
#include "client/model/designer/PPDomainModelItemEdit.h"
#include "client/model/designer/PPDomainModelItemEnterprise.h"
#include "client/model/designer/PPDomainModelItemEntity.h"
#include "client/model/designer/PPDomainModelItemPackage.h"
#include "client/model/designer/PPDomainModelItemRole.h"
#include "client/model/designer/TPPDomainModelTools.h"
#include "client/model/designer/TPPEntityImportExporter.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// PageActive and PageDeactive must pass the same ERI and action, since the menu is hidden by the
// pair it was shown with.
const QString kMenuERI = QStringLiteral("_PP.MDL.REQMTB");
const QString kMenuAction = QStringLiteral("DEFAULT");
constexpr int kMenuOrder = 1000;

PPDomainMenuAndToolBarSvr* menus() {
    return PPDomainMenuAndToolBarSvr::current();
}

// Climbs the parents instead of taking the first one, because QTabWidget keeps its pages inside a
// stacked widget of its own. A null sheet gives null.
QTabWidget* pagesOf(const QWidget* tabSheet) {
    for (QWidget* w = tabSheet ? tabSheet->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* pages = qobject_cast<QTabWidget*>(w))
            return pages;
    return nullptr;
}

// Codes are compared through qv::upTrim on both sides, so getSubItem, FindItem and
// DeleteSubItemByCode share one idea of equality.
bool sameCode(const QString& a, const QString& b) {
    return qv::upTrim(a) == qv::upTrim(b);
}

// The type of the action that creates an item, or -1.
int createdType(const TPPFrameDomainModel* f, const QAction* a) {
    // ActionList1Update and ActionList1Execute both consult this table. A create action listed
    // here is enabled by CanAddSubItem and run by NewSubItem without a branch of its own in either
    // method.
    const struct {
        QAction* action;
        PPDomainModelItemType type;
    } kinds[] = {{f->newpackage, mitPackage}, {f->newentity, mitEntity},     {f->newattribute, mitAttribute},
                 {f->newaction, mitAction},   {f->newworkflow, mitWorkflow}, {f->newrole, mitRole},
                 {f->newdataset, mitDataSet}, {f->newattedit, mitEdit}};
    for (const auto& k : kinds)
        if (k.action == a)
            return k.type;
    return -1;
}

} // namespace

// The sheet arrives as an untyped pointer and must really point to a PPSheetHost, as static_cast
// checks nothing. The qobject_cast after it gives null for a host of another class, and LoadDef
// then throws.
PPDomainModelSvr::PPDomainModelSvr(PPEntity* entity, const QString& code, void* sheet)
    : PPServiceVisible(entity, code, sheet), sheet_(qobject_cast<PPDomainSheetSvr*>(static_cast<PPSheetHost*>(sheet))) {
    ServiceOption = 1;
    // The client now edits definitions: what it has cached of them may be stale.
    if (Marketplace)
        Marketplace->DefinitionsChanged = true;
    LoadDef();
}

void PPDomainModelSvr::LoadDef() {
    if (!sheet_)
        throw Exception(QStringLiteral("没有页面"));
    History.clear();
    try {
        tabSheet_ = sheet_->OpenTabSheet();
        Frame.reset(new TPPFrameDomainModel);
        TPPFrameDomainModel* f = Frame.get();
        // Connected before any tab exists, so the very first addTab already signals; ActiveItem
        // holds TabChanging for that reason.
        connect(f->TabSet1, &QTabBar::currentChanged, this, PPUserAction([this](int index) { TabSetChange(index); }));
        for (QAction* action : f->Actions())
            connect(action, &QAction::triggered, this, PPUserAction([this, action] { ActionList1Execute(action); }));
        connect(f->sbClose, &QToolButton::clicked, this, PPUserAction([this] { sbClose(); }));
        connect(f->sbnext, &QToolButton::clicked, this, PPUserAction([this] { sbNext(); }));
        connect(f->sbprevious, &QToolButton::clicked, this, PPUserAction([this] { sbPrevious(); }));
        connect(f->sbUpper, &QToolButton::clicked, this, PPUserAction([this] { sbUpper(); }));
        connect(f->TreeView1, &QTreeWidget::currentItemChanged, this,
                PPUserAction([this](QTreeWidgetItem* node, QTreeWidgetItem*) { TreeView1Change(node); }));
        connect(f->TreeView1, &QTreeWidget::itemExpanded, this,
                PPUserAction([this](QTreeWidgetItem* node) { TreeView1Expanding(node); }));
        connect(f->TreeView1, &QWidget::customContextMenuRequested, this,
                PPUserAction([this](const QPoint& at) { showPopup(at); }));
        auto* layout = new QVBoxLayout(tabSheet_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(f);
        SetParentControl(tabSheet_.data());
        sheet_->SetActivePage(tabSheet_);
    } catch (...) {
        // The tab signal is cut before the frame is torn down, so no half-built state reaches
        // TabSetChange.
        if (Frame)
            Frame->TabSet1->disconnect(this);
        // Once it is in the layout the frame is a child of the tab sheet, and Qt deletes children
        // with their parent. It is therefore released before the sheet is closed.
        Frame.reset();
        if (tabSheet_)
            sheet_->CloseTabSheet(tabSheet_);
        throw;
    }
}

PPDomainModelSvr::~PPDomainModelSvr() {
    PageDeactive();
    CurrentItem = nullptr;
    if (Frame) {
        // Removing items and nodes can change the current tab or tree node. Without these
        // disconnects the slots would run on items that are being destroyed.
        Frame->TabSet1->disconnect(this);
        Frame->TreeView1->disconnect(this);
    }
    // The items go while the frame still exists, because their Node pointers refer to entries of
    // its tree.
    RootItem.reset();
    if (Frame)
        Frame->setParent(nullptr);
    Frame.reset();
    if (tabSheet_ && sheet_)
        sheet_->CloseTabSheet(tabSheet_);
    History.clear();
}

void PPDomainModelSvr::UpdCommand(PPCommand* command) {
    // Disabled is the starting point, so a verb without a branch below stays disabled.
    command->EnabledState = false;
    if (command->IsSameVerb(QStringLiteral("MdlSave")))
        command->EnabledState = CurrentItem && CurrentItem->GetModified();
    else if (command->IsSameVerb(QStringLiteral("MdlSaveAll")))
        command->EnabledState = RootItem && (RootItem->GetModified() || RootItem->HasModifiedSubItems());
    else if (command->IsSameVerb(QStringLiteral("MdlFresh")))
        command->EnabledState = CurrentItem != nullptr;
    else if (command->IsSameVerb(QStringLiteral("MdlTools")) || command->IsSameVerb(QStringLiteral("MdlImpExp")) ||
             command->IsSameVerb(QStringLiteral("MdlTest")))
        command->EnabledState = true;
}

// A result of zero or less from PromptForSaveAll keeps the page open. With no model opened there
// is nothing to ask about.
bool PPDomainModelSvr::CanClose() {
    return !RootItem || RootItem->PromptForSaveAll() > 0;
}

void PPDomainModelSvr::ExeCommand(PPCommand* command, PPDataPack*) {
    if (command->IsSameVerb(QStringLiteral("MdlSave"))) {
        if (CurrentItem)
            CurrentItem->Save();
        // Saving can change an item's code or name, so the tab texts and the title are read again.
        showCaptions();
    } else if (command->IsSameVerb(QStringLiteral("MdlSaveAll"))) {
        SaveAll();
        showCaptions();
    } else if (command->IsSameVerb(QStringLiteral("MdlFresh"))) {
        if (CurrentItem)
            FreshTreeItem(CurrentItem);
    } else if (command->IsSameVerb(QStringLiteral("MdlOpen"))) {
        // The page of the sheet has its model open already: it comes forward as it is.
        if (RootItem) {
            if (sheet_ && tabSheet_)
                sheet_->SetActivePage(tabSheet_);
            return;
        }
        // Kept beyond this command: ExeTestCommand later looks up its commands by this ERI.
        DesignerERI = command->DomainERI;
        const QString code = PCTools::ERIMDMCode(DesignerERI);
        PPMetaDataMngr* mngr = Marketplace ? Marketplace->GetMetaDataMngr(code) : nullptr;
        OpenEnterprise(mngr ? mngr->GetHostName() : QString(), code);
    } else if (command->IsSameVerb(QStringLiteral("MdlTools"))) {
        TPPDomainModelTools tools(Frame.get(), EnterpriseCode);
        tools.exec();
    } else if (command->IsSameVerb(QStringLiteral("MdlImpExp"))) {
        TPPEntityImportExporter window(Frame.get(), EnterpriseCode);
        window.exec();
    } else if (command->IsSameVerb(QStringLiteral("MdlTest"))) {
        ExeTestCommand();
    }
}

void PPDomainModelSvr::PageActive() {
    if (PPDomainMenuAndToolBarSvr* m = menus())
        m->ShowMenuAndToolBar(kMenuERI, kMenuAction, this, this, kMenuOrder);
}

void PPDomainModelSvr::PageDeactive() {
    if (PPDomainMenuAndToolBarSvr* m = menus())
        m->HideMenuAndToolBar(kMenuERI, kMenuAction, this, this);
}

void PPDomainModelSvr::OpenEnterprise(const QString&, const QString& code) {
    EnterpriseCode = code;
    // Every later batch of the enterprise's facade asks for the server's debug mode, which the
    // server grants only where its settings allow it.
    PPEnterpriseServer::of(code).SetDesignerMode();
    try {
        // The root is created without a parent, and CloseItem and the delete action recognise it
        // by that.
        RootItem.reset(CreateItemByType(mitEnterprise, nullptr, code));
        auto* node = new QTreeWidgetItem(QStringList{code});
        RootItem->BindNode(node);
        Frame->TreeView1->addTopLevelItem(node);
        RootItem->SetNodeIcon();
        RootItem->LoadSubItems();
        OpenItem(RootItem.get());
        // Expanding comes last: it signals TreeView1Expanding, which loads the next level and
        // needs the node bound to its item and placed in the tree.
        node->setExpanded(true);
    } catch (...) {
        // CurrentItem and History may already point at the root or below it, so they are emptied
        // before RootItem is destroyed. With RootItem null again, a later MdlOpen starts afresh
        // instead of just bringing the page forward.
        CurrentItem = nullptr;
        History.clear();
        HistoryIndex = -1;
        RootItem.reset();
        throw;
    }
    if (QTabWidget* pages = pagesOf(tabSheet_))
        pages->setTabText(pages->indexOf(tabSheet_), QStringLiteral("模型管理"));
}

// Hands a plain pointer to the caller, who owns the item. Workflows have no item class here and
// give null, so callers must be ready for that; an unknown type throws.
PPDomainModelItem* PPDomainModelSvr::CreateItemByType(PPDomainModelItemType type, PPDomainModelItem* parent,
                                                      const QString& id) {
    std::unique_ptr<PPDomainModelItem> item;
    switch (int(type)) {
    case mitPackage:
        item = std::make_unique<PPDomainModelItemPackage>(this, id, parent);
        break;
    case mitEntity:
        item = std::make_unique<PPDomainModelItemEntity>(this, id, parent);
        break;
    case mitAttribute:
        item = std::make_unique<PPDomainModelItemAttribute>(this, id, parent);
        break;
    case mitAction:
        item = std::make_unique<PPDomainModelItemAction>(this, id, parent);
        break;
    case mitWorkflow:
        return nullptr;
    case mitRole:
        item = std::make_unique<PPDomainModelItemRole>(this, id, parent);
        break;
    case mitEnterprise:
        item = std::make_unique<PPDomainModelItemEnterprise>(this, id);
        break;
    case mitDataSet:
        item = std::make_unique<PPDomainModelItemDataSet>(this, id, parent);
        break;
    case mitEdit:
        item = std::make_unique<PPDomainModelItemEdit>(this, id, parent);
        break;
    default:
        throw Exception(QStringLiteral("不支持此种类型的节点"));
    }
    // Set only after the constructor has run, so an item's constructor cannot rely on the value
    // given here.
    item->ItemType = type;
    return item.release();
}

// Activates the item and makes it the newest history entry, returning its index. An item that
// cannot be activated throws, before History is touched.
int PPDomainModelSvr::OpenItem(PPDomainModelItem* item) {
    if (!item->CanActive())
        throw Exception(QStringLiteral("此条目不能被激活"));
    ActiveItem(item);
    // Opening something after going back drops the entries ahead. With A, B, C in History and
    // HistoryIndex 0, opening D removes C and B and leaves A, D with HistoryIndex 1.
    while (History.size() > HistoryIndex + 1)
        History.removeLast();
    History.append(item);
    HistoryIndex = int(History.size()) - 1;
    return HistoryIndex;
}

int PPDomainModelSvr::tabOf(PPDomainModelItem* item) const {
    QTabBar* tabs = Frame->TabSet1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabItem(i) == item)
            return i;
    return -1;
}

void PPDomainModelSvr::showCaptions() {
    if (!Frame)
        return;
    for (int i = 0; i < Frame->TabSet1->count(); ++i)
        if (PPDomainModelItem* item = tabItem(i))
            Frame->TabSet1->setTabText(i, item->GetCaption());
    if (CurrentItem)
        Frame->Panel2->setText(CurrentItem->GetTitle());
}

// The tab data is the item's address stored as an integer. A tab whose data is not set yet reads
// as zero and gives null, and nothing here notices when an item has been deleted.
PPDomainModelItem* PPDomainModelSvr::tabItem(int index) const {
    return reinterpret_cast<PPDomainModelItem*>(Frame->TabSet1->tabData(index).value<quintptr>());
}

// Brings an item's page forward without touching History, which is why NextPage, PreviousPage and
// UpLevel call it instead of OpenItem. A tab is added on first use and found again by its item
// afterwards.
void PPDomainModelSvr::ActiveItem(PPDomainModelItem* item) {
    // The destructor clears TabChanging on every way out, including an exception from SetActive; a
    // flag left set would make TabSetChange ignore the user's clicks for good.
    struct Changing {
        bool& flag;
        ~Changing() { flag = false; }
    } changing{TabChanging};
    if (!item->CanActive())
        return;
    QTabBar* tabs = Frame->TabSet1;
    int index = -1;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabItem(i) == item)
            index = i;
        else
            tabItem(i)->SetActive(false);
    }
    // Has to precede addTab: adding the first tab makes it current and signals at once, before
    // setTabData has attached the item.
    TabChanging = true;
    if (index < 0) {
        index = tabs->addTab(item->GetCaption());
        tabs->setTabData(index, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    }
    tabs->setCurrentIndex(index);
    // Assigned before the tree's selection moves. TreeView1Change then finds the item equal to
    // CurrentItem and does not open it a second time.
    CurrentItem = item;
    item->SetActive(true);
    if (item->Node && Frame->TreeView1->currentItem() != item->Node)
        Frame->TreeView1->setCurrentItem(item->Node);
}

// Closes an item's page and returns 1, or -1 if the user declines, no tab is open, or the item is
// null or the root. An item without a tab of its own still counts as closed. With ask false
// unsaved text is not asked about.
int PPDomainModelSvr::CloseItem(PPDomainModelItem* item, bool ask) {
    QTabBar* tabs = Frame ? Frame->TabSet1 : nullptr;
    if (!item || !tabs || tabs->count() == 0 || !item->Parent)
        return -1;
    if (ask && item->PromptForSave() < 1)
        return -1;
    item->ClosePage();
    for (int i = tabs->count() - 1; i >= 0; --i) {
        if (tabItem(i) != item)
            continue;
        {
            // Removing the current tab makes the tab bar choose another and signal it. Blocked, so
            // TabSetChange does not record that choice in History as if the user had opened it.
            const QSignalBlocker quiet(tabs);
            tabs->removeTab(i);
        }
        if (CurrentItem == item)
            CurrentItem = nullptr;
        if (tabs->count() == 0) {
            CurrentItem = nullptr;
            HistoryIndex = -1;
        } else if (i >= tabs->count()) {
            ActiveItem(tabItem(tabs->count() - 1));
        } else {
            // After the removal the right-hand neighbour has moved to index i. Closing B of A, B,
            // C leaves C at index 1; closing C instead leaves i at 2 with two tabs, so the branch
            // above takes the last one, B.
            ActiveItem(tabItem(i));
        }
    }
    // An item can stand in History several times and all its entries go. With A, B, A, C and
    // HistoryIndex 3, closing A leaves B, C and the index is pulled back to 1.
    History.removeAll(item);
    if (HistoryIndex > int(History.size()) - 1)
        HistoryIndex = int(History.size()) - 1;
    return 1;
}

int PPDomainModelSvr::CloseItemAll(PPDomainModelItem* item, bool ask) {
    if (!item)
        return -1;
    // The result alone does not tell a refusal from having no tab open. Only a page that is still
    // modified after asking counts as refused and ends the call; otherwise the sub-items follow.
    const int own = CloseItem(item, ask);
    // The root's page stays, which is no refusal to close those below it.
    if (own < 0 && item->Parent && ask && item->GetModified())
        return -1;
    for (int i = 0; i < item->SubItemCount(); ++i)
        if (CloseItemAll(item->SubItem(i), ask) < 0 && ask && item->SubItem(i)->GetModified())
            return -1;
    return 1;
}

// Drops the pointers that tabs, History and CurrentItem hold to an item. Unlike CloseItem it asks
// nothing, leaves the page itself alone and activates no neighbour.
void PPDomainModelSvr::ForgetItem(PPDomainModelItem* item) {
    if (Frame) {
        const int index = tabOf(item);
        if (index >= 0) {
            const QSignalBlocker quiet(Frame->TabSet1);
            Frame->TabSet1->removeTab(index);
        }
    }
    History.removeAll(item);
    if (HistoryIndex > int(History.size()) - 1)
        HistoryIndex = int(History.size()) - 1;
    if (CurrentItem == item)
        CurrentItem = nullptr;
}

void PPDomainModelSvr::OpenItemAttribute(PPDomainModelItem* item) {
    if (item->CanOpenAttribute())
        item->OpenAttribute();
}

void PPDomainModelSvr::FreshTreeItem(PPDomainModelItem* item) {
    if (item)
        item->Fresh();
}

void PPDomainModelSvr::NextPage() {
    if (HistoryIndex >= 0 && HistoryIndex < int(History.size()) - 1) {
        // HistoryIndex moves only after the activation, so an exception from the page leaves the
        // position where it was.
        ActiveItem(History.at(HistoryIndex + 1));
        ++HistoryIndex;
    }
}

void PPDomainModelSvr::PreviousPage() {
    if (HistoryIndex >= 1) {
        ActiveItem(History.at(HistoryIndex - 1));
        --HistoryIndex;
    }
}

// Skips ancestors that cannot be activated and stops at the nearest one that can. At the root
// nothing happens.
void PPDomainModelSvr::UpLevel() {
    for (PPDomainModelItem* p = CurrentItem ? CurrentItem->Parent : nullptr; p; p = p->Parent)
        if (p->CanActive()) {
            ActiveItem(p);
            return;
        }
}

void PPDomainModelSvr::Save() {
    if (RootItem)
        RootItem->Save();
}

void PPDomainModelSvr::SaveAll() {
    if (RootItem)
        RootItem->SaveAll();
}

// Follows a dotted path of codes downwards, loading each level on the way. For "SYSTEM.ENTERPRISE"
// the head is "SYSTEM" and the rest "ENTERPRISE" is looked up below the child found. The first
// child with a matching code is taken with no way back to a later one, and a missing step gives
// null. An empty path means start itself.
PPDomainModelItem* PPDomainModelSvr::getSubItem(const QString& path, PPDomainModelItem* start) {
    if (!start || path.isEmpty())
        return start;
    if (start->Node)
        start->Node->setExpanded(true);
    // Called as well as expanding, since itemExpanded is signalled only when a node's state
    // changes and an item may have no node at all.
    start->LoadSubItems();
    start->LoadNextLevel();
    const int dot = int(path.indexOf(QLatin1Char('.')));
    const QString head = dot < 0 ? path : path.left(dot);
    const QString rest = dot < 0 ? QString() : path.mid(dot + 1);
    for (PPDomainModelItem* child : start->SubItems)
        if (sameCode(child->GetCode(), head))
            return rest.isEmpty() ? child : getSubItem(rest, child);
    return nullptr;
}

// Searches depth first, testing an item before its children, and needs code and type to match. A
// null start means the root. Each item passed is expanded and loaded, so a search without a hit
// loads the whole branch.
PPDomainModelItem* PPDomainModelSvr::FindItem(const QString& code, PPDomainModelItemType type,
                                              PPDomainModelItem* start) {
    if (!start)
        start = RootItem.get();
    if (!start)
        return nullptr;
    if (sameCode(start->GetCode(), code) && start->ItemType == type)
        return start;
    if (start->Node)
        start->Node->setExpanded(true);
    start->LoadSubItems();
    start->LoadNextLevel();
    for (PPDomainModelItem* child : start->SubItems)
        if (PPDomainModelItem* hit = FindItem(code, type, child))
            return hit;
    return nullptr;
}

// Deletes one child with this code, the last in order if several match, together with everything
// below it. Returns 1, or 0 if no child matches.
int PPDomainModelSvr::DeleteSubItemByCode(PPDomainModelItem* parent, const QString& code) {
    if (parent->Node)
        parent->Node->setExpanded(true);
    parent->LoadNextLevel();
    for (int i = parent->SubItemCount() - 1; i >= 0; --i) {
        PPDomainModelItem* child = parent->SubItem(i);
        if (!sameCode(child->GetCode(), code))
            continue;
        // Pages are closed before the items go, and without asking: unsaved text in this branch is
        // dropped.
        CloseItemAll(child, false);
        DeleteAllSubItem(child);
        parent->DeleteSubItem(child);
        return 1;
    }
    return 0;
}

// Works from the deepest level up, so an item has no children left when its own turn comes; a
// package's CanDelete asks for just that. Counting down keeps the remaining indexes valid while
// the list shrinks.
void PPDomainModelSvr::DeleteAllSubItem(PPDomainModelItem* item) {
    for (int i = item->SubItemCount() - 1; i >= 0; --i) {
        PPDomainModelItem* child = item->SubItem(i);
        DeleteAllSubItem(child);
        item->DeleteSubItem(child);
    }
}

// Appends a link to the enterprise's default view and stores the view at once. Under versioning,
// or if the view is not found, nothing is changed. There is no check for an equal link, so a
// second call with the same values adds a second one.
void PPDomainModelSvr::AddLinkViewItemEP(const QString& eri, const QString& action) {
    if (getIsVersioning())
        return;
    PPDomainModelItem* view = getSubItem(QStringLiteral("Entitys.SYSTEM.ENTERPRISE.VIEW.DEFAULT"), RootItem.get());
    if (!view)
        return;
    XMLNode at = view->XML->DocumentElement();
    // Descends through DEF, ACTION, ITEM and ITEM, creating whichever step is missing, so the link
    // has a place even in an empty definition.
    for (const QString& step :
         {QStringLiteral("DEF"), QStringLiteral("ACTION"), QStringLiteral("ITEM"), QStringLiteral("ITEM")}) {
        XMLNode next = at.FindNode(step);
        at = next ? next : at.AddChild(step);
    }
    // Built through the document: an ERI or action with a quote stays one attribute value.
    XMLNode link = at.AddChild(QStringLiteral("ITEM"));
    link.SetAttribute(QStringLiteral("TYPE"), QStringLiteral("LINK"));
    link.SetAttribute(QStringLiteral("ERI"), eri);
    link.SetAttribute(QStringLiteral("ACTION"), action);
    view->FormatAndSave();
    // Follows the save, so that whatever reads the definition again on this notice finds the
    // stored link.
    PPEnterpriseServer::of(EnterpriseCode).EntityDefUpdated(QStringLiteral("ENTERPRISE"), QString());
}

// Reads the STATUS of the VERSIONING node in the enterprise's MODEL.MODEL attribute. A missing
// code, attribute or node means false. So does an exception: this runs while the popup menu is
// prepared, and a failed lookup should only leave check-in and check-out disabled.
bool PPDomainModelSvr::getIsVersioning() {
    if (EnterpriseCode.isEmpty())
        return false;
    try {
        PPEnterpriseServer& server = PPEnterpriseServer::of(EnterpriseCode);
        const QString eri = EnterpriseCode + QStringLiteral(".MODEL.MODEL");
        PCAttributeDef* def = server.AttDefExists(eri) ? server.GetAttDef(eri) : nullptr;
        const XMLNode node = def ? def->getSubDefNode(QStringLiteral("VERSIONING")) : XMLNode();
        return node && qv::upTrim(node.Attributes(QStringLiteral("STATUS"))) == QLatin1String("TRUE");
    } catch (const std::exception&) {
        return false;
    }
}

// Runs the CMD elements below COMMANDS in the definition of the attribute DesignerERI names, in
// document order. Without an ERI, a marketplace or such a node it does nothing.
void PPDomainModelSvr::ExeTestCommand() {
    if (DesignerERI.isEmpty() || !Marketplace)
        return;
    PPEntity* entity = Marketplace->GetEntityByERI(DesignerERI);
    PCAttributeDef* def = entity ? entity->GetAttDefByCode(DesignerERI) : nullptr;
    const XMLNode commands = def ? def->getSubDefNode(QStringLiteral("COMMANDS")) : XMLNode();
    if (!commands)
        return;
    PPMetaDataMngrPP* pp = Marketplace->GetPresentationMngr();
    QApplication::processEvents();
    for (XMLNode child = commands.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("CMD"))
            continue;
        // The command lives for one pass of the loop only, so a handler must not keep the pointer.
        const std::unique_ptr<PPCommand> command(new PPCommand(nullptr, child));
        // The two parts are joined with nothing between them, so the ERI in the definition has to
        // bring its own separator.
        command->setDomainERI(EnterpriseCode + command->DomainERI);
        command->setEnvService(sheet_.data());
        PPDataPack packet(dptCommand);
        if (pp && pp->GlobleCommandSvr)
            pp->GlobleCommandSvr->ExeCommand(command.get(), &packet);
        // Lets the window handle pending events before the next command starts.
        QApplication::processEvents();
    }
}

void PPDomainModelSvr::showPopup(const QPoint& at) {
    QTreeWidget* tree = Frame->TreeView1;
    // The menu's actions work on this node, not on CurrentItem, which can differ when the clicked
    // item cannot be activated.
    popupNode_ = tree->itemAt(at);
    if (!popupNode_)
        return;
    tree->setCurrentItem(popupNode_);
    // Enabled states are worked out here for the clicked node, before the menu is shown.
    for (QAction* action : Frame->Actions())
        ActionList1Update(action);
    // The position is relative to the tree's viewport, not to the tree widget, so it is mapped
    // from there.
    Frame->PopupMenu1->popup(tree->viewport()->mapToGlobal(at));
}

// Carries out a popup action on the item of popupNode_. An action in the frame's list needs a
// branch here and one in ActionList1Update, as both throw on one they do not know.
void PPDomainModelSvr::ActionList1Execute(QAction* a) {
    PPDomainModelItem* item = PPDomainModelItem::ItemOf(popupNode_);
    if (!item)
        return;
    TPPFrameDomainModel* f = Frame.get();
    if (a == f->activeitem) {
        if (item->CanActive())
            OpenItem(item);
    } else if (a == f->expanditem || a == f->collapsitem) {
        popupNode_->setExpanded(a == f->expanditem);
    } else if (a == f->expandallitem) {
        f->TreeView1->expandRecursively(f->TreeView1->indexFromItem(popupNode_));
    } else if (a == f->colapsallitem) {
        // Collapses the children before the node itself, so reopening the node later shows them
        // closed.
        std::function<void(QTreeWidgetItem*)> collapse = [&](QTreeWidgetItem* n) {
            for (int i = 0; i < n->childCount(); ++i)
                collapse(n->child(i));
            n->setExpanded(false);
        };
        collapse(popupNode_);
    } else if (a == f->attributeitme) {
        OpenItemAttribute(item);
    } else if (const int type = createdType(f, a); type >= 0) {
        if (item->CanAddSubItem(PPDomainModelItemType(type)))
            item->NewSubItem(PPDomainModelItemType(type));
    } else if (a == f->closeitem) {
        if (item->CanActive())
            CloseItem(item, true);
    } else if (a == f->closeallitem) {
        CloseItemAll(item, true);
    } else if (a == f->freshitem) {
        FreshTreeItem(item);
    } else if (a == f->deleteitem) {
        if (item->Parent && CloseItemAll(item, true) >= 0) {
            // Cleared ahead of the deletion, so the member does not go on pointing to a node that
            // goes with its item.
            popupNode_ = nullptr;
            item->Parent->DeleteSubItem(item);
        }
    } else if (a == f->saveitem) {
        item->Save();
        showCaptions();
    } else if (a == f->saveallitem) {
        item->SaveAll();
        showCaptions();
    } else if (a == f->checkIn || a == f->checkOut) {
        // The cast would also accept an item of a derived class, so ItemType is checked too, the
        // same test that ActionList1Update uses to enable these actions.
        if (auto* package = qobject_cast<PPDomainModelItemPackage*>(item); package && item->ItemType == mitPackage)
            package->CheckInOut(a == f->checkOut);
        else if (auto* entity = qobject_cast<PPDomainModelItemEntity*>(item); entity && item->ItemType == mitEntity)
            entity->CheckInOut(a == f->checkOut);
    } else {
        throw Exception(QStringLiteral("命令没有在处理的列表中"));
    }
}

void PPDomainModelSvr::ActionList1Update(QAction* a) {
    PPDomainModelItem* item = PPDomainModelItem::ItemOf(popupNode_);
    if (!item)
        return;
    TPPFrameDomainModel* f = Frame.get();
    bool on = false;
    if (a == f->activeitem || a == f->closeitem)
        on = item->CanActive();
    else if (a == f->expanditem)
        on = !popupNode_->isExpanded();
    else if (a == f->collapsitem || a == f->colapsallitem)
        on = popupNode_->isExpanded();
    else if (a == f->expandallitem || a == f->closeallitem || a == f->freshitem)
        on = true;
    else if (a == f->attributeitme)
        on = item->CanOpenAttribute();
    else if (const int type = createdType(f, a); type >= 0)
        on = item->CanAddSubItem(PPDomainModelItemType(type));
    else if (a == f->deleteitem)
        on = item->CanDelete();
    else if (a == f->saveitem)
        on = item->GetModified();
    else if (a == f->saveallitem)
        on = item->GetModified() || item->HasModifiedSubItems();
    else if (a == f->checkIn || a == f->checkOut)
        on = getIsVersioning() && (item->ItemType == mitPackage || item->ItemType == mitEntity);
    else
        throw Exception(QStringLiteral("命令没有在处理的列表中"));
    a->setEnabled(on);
}

// Reacts to the user's choice of a tab, not to the changes ActiveItem makes. The index is -1 when
// the last tab has gone.
void PPDomainModelSvr::TabSetChange(int index) {
    if (!TabChanging && index >= 0)
        if (PPDomainModelItem* item = tabItem(index))
            OpenItem(item);
}

// Selecting an item that cannot be activated leaves the present page in front.
void PPDomainModelSvr::TreeView1Change(QTreeWidgetItem* node) {
    PPDomainModelItem* item = PPDomainModelItem::ItemOf(node);
    if (item && item->CanActive() && item != CurrentItem)
        OpenItem(item);
}

// Children are fetched when a node is opened, not when the model is, which keeps OpenEnterprise
// from loading the whole tree.
void PPDomainModelSvr::TreeView1Expanding(QTreeWidgetItem* node) {
    if (PPDomainModelItem* item = PPDomainModelItem::ItemOf(node)) {
        item->LoadSubItems();
        item->LoadNextLevel();
    }
}

void PPDomainModelSvr::sbClose() {
    if (CurrentItem)
        CloseItem(CurrentItem, true);
}

namespace {

// The class is registered under its name as a string, so renaming it means changing the string and
// whatever asks for it.
const PPClassRegistration registration("PPDomainModelSvr", PPMakeWithParam<PPDomainModelSvr>);

} // namespace
