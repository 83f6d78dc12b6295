/*
 * Turns the view text of an ERI and action into a tree of items and keeps one of them as the
 * current item. OpenView fetches the text, BuildView parses it and creates the root through
 * CreateNodeByType, and focusing the first item completes the opening. From then on most page
 * events go to curItem_, a bare pointer into the tree owned by root_, while packets enter at the
 * root. Before a view is open both pointers are null, so the forwarding methods test them and do
 * nothing.
 */
#include "client/browse/browser/PPDomainBrowserReqRes.h"

#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSet.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSetCommand.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSetCross.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemFolder.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemGraphView.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemReport.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemRoot.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemTaskList.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemTextFile.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemTreeView.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemWebPage.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "client/browse/browser/PPNavBar.h"
#include "client/browse/browser/TPPFrameDomainBrowserRes.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

namespace {

// SetActive uses this pair both to show and to hide, so the two calls name the same menus.
const QString kMenuERI = QStringLiteral("_PP.BWR.REQMTB");
const QString kMenuAction = QStringLiteral("RESOURCE");
constexpr int kMenuOrder = 900;

PPDomainMenuAndToolBarSvr* menus() {
    return PPDomainMenuAndToolBarSvr::current();
}

// Null while there is no marketplace, presentation manager or main frame service of this type;
// callers must test the result.
PPDomainMDIFrmSvr* frameService() {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    return pp ? qobject_cast<PPDomainMDIFrmSvr*>(pp->MDIFrmSvr) : nullptr;
}

bool isVerb(PPCommand* command, const char* verb) {
    return command->IsSameVerb(QLatin1String(verb));
}

bool isLayoutVerb(PPCommand* command) {
    return isVerb(command, "BrsTreeOnly") || isVerb(command, "BrsGridOnly") || isVerb(command, "BrsTreeGridDefault");
}

} // namespace

PPDomainBrowserReqRes::PPDomainBrowserReqRes(PPEntity* entity, const QString& code, void* service)
    : PPDomainBrowserIReq(entity, code, service) {
    frame_.reset(new TPPFrameDomainBrowserRes);
    // The indexes that ImageIndex32 and ImageIndex16 return refer to the main window's lists, so
    // the bar has to use those same lists for the pictures to match.
    frame_->dxNavBar1->SetLargeImages(PPDomainMDIFrmSvr::GetImageList32());
    frame_->dxNavBar1->SetSmallImages(PPDomainMDIFrmSvr::GetImageList16());
}

PPDomainBrowserReqRes::~PPDomainBrowserReqRes() {
    // Cleared before the tree is freed, so that a call arriving during the teardown finds no
    // current item instead of a dangling one.
    curItem_ = nullptr;
    // Once detached, the frame is no longer a child that its parent widget would delete, and its
    // lifetime rests with this object alone.
    if (frame_)
        frame_->setParent(nullptr);
    // The items were built with this object and with nodes of view_, so they go while both the
    // document and the frame still exist. The explicit order matters: messages_ is declared after
    // root_ and would otherwise be destroyed before the items that were handed its address. From
    // here until listeners_ is cleared, its pointers dangle and must not be used.
    root_.reset();
    view_.reset();
    frame_.reset();
    listeners_.clear();
}

// " 12 " gives 12; an empty text, "1.5" or a number too large for int throws instead of yielding
// 0.
int PPDomainBrowserReqRes::IntegerOf(const QString& text) {
    const QString trimmed = qv::trimStr(text);
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    if (!ok)
        throw VariantConversionError(QStringLiteral("'%1' is not a valid integer value").arg(trimmed));
    return value;
}

int PPDomainBrowserReqRes::ImageIndex16(const QString& name) {
    PPDomainMDIFrmSvr* frame = frameService();
    // A blank name or a missing frame service ends in -1 without a lookup.
    return frame && !qv::trimStr(name).isEmpty() ? frame->GetImageIndex16(qv::trimStr(name)) : -1;
}

int PPDomainBrowserReqRes::ImageIndex32(const QString& name) {
    PPDomainMDIFrmSvr* frame = frameService();
    return frame && !qv::trimStr(name).isEmpty() ? frame->GetImageIndex32(qv::trimStr(name)) : -1;
}

void PPDomainBrowserReqRes::OpenView(const QString& eri, const QString& action) {
    // The ERI and the message file are set before the view is built, so items can already read
    // them through the getters while they are being constructed.
    viewERI_ = eri;
    PPEnterpriseServer& server = PPEnterpriseServer::of(eri);
    messageFile_ = server.GetCacheFilePath(QStringLiteral("message.txt"));
    BuildView(server.LoadView(eri, action));
}

void PPDomainBrowserReqRes::BuildView(const QString& text) {
    // Held as a member because the nodes given to the items come from this document, which has to
    // outlive them.
    view_ = std::make_unique<PCXML>(text);
    const XMLNode node = view_->GetSubNode(QStringLiteral("ITEM"));
    // When this throws, view_ already holds the new document but root_ is unchanged; on a first
    // opening it is still null, so packets and the home page command have no effect.
    if (!node)
        throw PCException(3, GetERI(), QStringLiteral("PPDomainBrowserReqRes"), QStringLiteral("无法获得视图节点"));
    std::unique_ptr<PPDomainBrowserReqRes_ViewItem> root = CreateNodeByType(QStringLiteral("ROOT"), node, nullptr);
    // The creation method here always returns an item for ROOT, but it is virtual, so an override
    // can refuse by returning null.
    if (!root)
        throw PCException(3, GetERI(), QStringLiteral("PPDomainBrowserReqRes"),
                          QStringLiteral("没有为用户分配视图,无法登录系统"));
    // The unchecked cast holds only because the type asked for was ROOT: an override of
    // CreateNodeByType must return a PPDomainBrowserReqRes_ViewItemRoot for it.
    root_.reset(static_cast<PPDomainBrowserReqRes_ViewItemRoot*>(root.release()));
    // Comes after root_ is stored, so that GetRoot already answers for code that runs during the
    // focusing.
    root_->FocusFirst();
}

std::unique_ptr<PPDomainBrowserReqRes_ViewItem>
PPDomainBrowserReqRes::CreateNodeByType(const QString& type, const XMLNode& node,
                                        PPDomainBrowserReqRes_ViewItem* parent) {
    // The type is normalised once, so " folder " matches FOLDER; the comparisons below are exact
    // and need upper-case names.
    const QString kind = qv::upTrim(type);
    if (kind == QLatin1String("FOLDER"))
        return std::make_unique<PPDomainBrowserReqRes_ViewItemFolder>(this, parent, node);
    if (kind == QLatin1String("TREE"))
        return std::make_unique<PPDomainBrowserReqRes_ViewItemTreeView>(this, parent, node);
    // The root item takes no parent, so the parent argument is ignored for this type.
    if (kind == QLatin1String("ROOT"))
        return std::make_unique<PPDomainBrowserReqRes_ViewItemRoot>(this, node);
    if (kind == QLatin1String("GRAPH"))
        return std::make_unique<PPDomainBrowserReqRes_ViewItemGraphView>(this, parent, node);
    if (kind == QLatin1String("DATASET"))
        return std::make_unique<PPDomainBrowserReqRes_ViewItemDataSet>(this, parent, node);
    if (kind == QLatin1String("DATASETCOMMAND"))
        return std::make_unique<PPDomainBrowserReqRes_ViewItemDataSetCommand>(this, parent, node);
    if (kind == QLatin1String("DATASETCROSS"))
        return std::make_unique<PPDomainBrowserReqRes_ViewItemDataSetCross>(this, parent, node);
    if (kind == QLatin1String("REPORT"))
        return std::make_unique<PPDomainBrowserReqRes_ViewItemReport>(this, parent, node);
    if (kind == QLatin1String("MSGHIS"))
        return std::make_unique<PPDomainBrowserReqRes_ViewItemTextFile>(this, parent, node);
    if (kind == QLatin1String("WEBPAGE"))
        return std::make_unique<PPDomainBrowserReqRes_ViewItemWebPage>(this, parent, node);
    if (kind == QLatin1String("TASK"))
        return std::make_unique<PPDomainBrowserReqRes_ViewItemTaskList>(this, parent, node);
    return nullptr;
}

QWidget* PPDomainBrowserReqRes::GetFrame() {
    return frame_.get();
}

QString PPDomainBrowserReqRes::GetCaption() {
    PPEntity* entity = GetEntity();
    // A missing entity or attribute definition leads to an empty caption, not to an error.
    PCAttributeDef* def = entity ? entity->GetAttDefByCode(GetAttCode()) : nullptr;
    return def ? def->GetAttName() : QString();
}

void PPDomainBrowserReqRes::SetActive(bool active) {
    // Without a menu service only the menus are skipped; the current item is still told of the
    // change.
    if (PPDomainMenuAndToolBarSvr* m = menus()) {
        PPService* service = GetBrowserSvr();
        if (active)
            m->ShowMenuAndToolBar(kMenuERI, kMenuAction, service, service, kMenuOrder);
        else
            m->HideMenuAndToolBar(kMenuERI, kMenuAction, service, service);
    }
    if (curItem_)
        curItem_->SetActive(active);
}

void PPDomainBrowserReqRes::ExeCommand(PPCommand* command, PPDataPack* packet) {
    if (isLayoutVerb(command))
        return;
    // Handled before the current item is consulted, so it works when there is none. If the tree
    // has no such item the command ends here and is not passed on.
    if (isVerb(command, "BrsHomePage")) {
        if (root_)
            if (PPDomainBrowserReqRes_ViewItem* home = root_->FindItemByID(QStringLiteral("HOMEPAGE")))
                home->FocusItem(home);
        return;
    }
    if (curItem_)
        curItem_->ExeCommand(command, packet);
}

void PPDomainBrowserReqRes::UpdCommand(PPCommand* command) {
    // Set first because the current item may only be there to switch it off: with no current item,
    // every command stays enabled.
    command->EnabledState = true;
    if (isLayoutVerb(command))
        return;
    if (curItem_)
        curItem_->UpdCommand(command);
}

void PPDomainBrowserReqRes::Idle() {
    // Ticks can come before an item has been focused, hence the test.
    if (curItem_)
        curItem_->Idle();
}

void PPDomainBrowserReqRes::Resize() {
    if (curItem_)
        curItem_->Resize();
}

void PPDomainBrowserReqRes::PrepareSelectedIDs(PPDataPack* packet) {
    if (curItem_)
        curItem_->PrepareSelectedIDs(packet);
}

void PPDomainBrowserReqRes::BroadcastMsg(PPDataPack* packet) {
    if (root_)
        root_->BroadcastMsg(packet);
}

void PPDomainBrowserReqRes::addMessageListener(PPDomainBrowserReqRes_ViewItem* item) {
    // Keyed by the object number: a second item with the same number replaces the first in the
    // table, though both have been given the lines.
    listeners_.insert(item->GetObjectIDStr(), item);
    // The item receives the address of the member list, not a copy; the address stays valid for
    // the item's life because the destructor frees the tree first.
    item->UpdateMessages(&messages_);
}

namespace {

// The object's construction during static initialisation registers the class under this name,
// together with a factory for it, before main runs.
const PPClassRegistration registration("PPDomainBrowserReqRes", PPMakeWithParam<PPDomainBrowserReqRes>);

} // namespace
