/*
 * Runs the browser page of a sheet: it opens views as requirements, gives each one a tab and
 * passes commands, idle time and resizing to the current one. OpenView creates a requirement, puts
 * its frame into the browser frame, lets it load and makes it current through ActiveReq, which
 * later tab changes also use. curReq_ is the requirement most calls are forwarded to; the
 * Requirements list owns the opened ones until the destructor deletes them. Tabs and requirements
 * must keep the same order, since a tab's index is used as a position in that list.
 */
#include "client/browse/browser/PPDomainBrowserSvr.h"

#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/browse/browser/PPDomainBrowserIReq.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItem.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemRoot.h"
#include "client/browse/browser/TPPFrameDomainBrowser.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// PageActive and PageDeactive must pass the same ERI and action, so that one hides what the other
// showed.
const QString kMenuERI = QStringLiteral("_PP.BWR.REQMTB");
const QString kMenuAction = QStringLiteral("DEFAULT");
constexpr int kMenuOrder = 800;

PPDomainMenuAndToolBarSvr* menus() {
    return PPDomainMenuAndToolBarSvr::current();
}

QTabWidget* pagesOf(const QWidget* tabSheet) {
    // The search climbs several levels because a QTabWidget keeps its pages in an inner stacked
    // widget, so the direct parent of a page is not the tab widget itself.
    for (QWidget* w = tabSheet ? tabSheet->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* pages = qobject_cast<QTabWidget*>(w))
            return pages;
    return nullptr;
}

} // namespace

PPDomainBrowserSvr::PPDomainBrowserSvr(PPEntity* entity, const QString& code, void* sheet)
    : PPServiceVisible(entity, code, sheet), sheet_(qobject_cast<PPDomainSheetSvr*>(static_cast<PPSheetHost*>(sheet))) {
    ServiceOption = 1;
    if (!sheet_)
        throw Exception(QStringLiteral("没有页面"));
    // A constructor that throws gets no destructor call, so the tab sheet opened here must be
    // closed by hand. The frame goes first because the layout has made it a child of that sheet.
    try {
        tabSheet_ = sheet_->OpenTabSheet();
        frame_.reset(new TPPFrameDomainBrowser);
        QObject::connect(frame_->TabSet1, &QTabBar::currentChanged, this,
                         PPUserAction([this](int index) { TabSetChange(index); }));
        auto* layout = new QVBoxLayout(tabSheet_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame_.get());
        SetParentControl(tabSheet_.data());
        sheet_->SetActivePage(tabSheet_);
    } catch (...) {
        frame_.reset();
        if (tabSheet_)
            sheet_->CloseTabSheet(tabSheet_);
        throw;
    }
    // Published only once construction has succeeded, so a failed one leaves the earlier service
    // in place.
    if (Marketplace)
        Marketplace->BrowserSvr = this;
}

PPDomainBrowserSvr::~PPDomainBrowserSvr() {
    PageDeactive();
    if (curReq_)
        curReq_->SetActive(false);
    // Cleared before the requirements are deleted, so that a call arriving meanwhile is not
    // forwarded to a deleted one.
    curReq_ = nullptr;
    while (Requirements && Requirements->Count() > 0) {
        const int last = Requirements->Count() - 1;
        // Takes ownership, so the requirement is destroyed at the end of each round, after it has
        // left the list. The newest goes first, and all go before the frame that holds their
        // views.
        const std::unique_ptr<PPRequirement> requirement(Requirements->Items(last));
        Requirements->Delete(last);
    }
    // Detached and deleted before the tab sheet that contains it is closed.
    if (frame_)
        frame_->setParent(nullptr);
    frame_.reset();
    if (tabSheet_ && sheet_)
        sheet_->CloseTabSheet(tabSheet_);
    // Only while it is this one: a later browser service stays reachable for the balloons.
    if (Marketplace && Marketplace->BrowserSvr == static_cast<PPBrowserFocus*>(this))
        Marketplace->BrowserSvr = nullptr;
}

int PPDomainBrowserSvr::GetReqCount() const {
    return Requirements ? Requirements->Count() : 0;
}

PPDomainBrowserIReq* PPDomainBrowserSvr::GetReq(int index) const {
    return index >= 0 && index < GetReqCount() ? qobject_cast<PPDomainBrowserIReq*>(Requirements->Items(index))
                                               : nullptr;
}

void PPDomainBrowserSvr::ExeCommand(PPCommand* command, PPDataPack* packet) {
    // Resets the flag also when a command throws; otherwise Idle would never set idleSeen_ again.
    struct Running {
        bool& executing;
        ~Running() { executing = false; }
    } running{executing_};
    executing_ = true;
    idleSeen_ = false;
    // Handled here rather than by a requirement, because it must work while none is open.
    if (command->IsSameVerb(QStringLiteral("BrsOpenView")))
        OpenView(command->DomainERI, command->ActionCode);
    else if (curReq_)
        curReq_->ExeCommand(command, packet);
}

void PPDomainBrowserSvr::UpdCommand(PPCommand* command) {
    // Disabled unless something below enables it, so without a current requirement every verb but
    // the two tab verbs stays off.
    command->EnabledState = false;
    QTabBar* tabs = frame_ ? frame_->TabSet1 : nullptr;
    if (command->IsSameVerb(QStringLiteral("BrsPreTab"))) {
        command->EnabledState = tabs && tabs->currentIndex() > 0;
        return;
    }
    if (command->IsSameVerb(QStringLiteral("BrsNextTab"))) {
        // With three tabs and the first current, next is enabled (0 < 2) and previous is not; on
        // the third, 2 < 2 fails. An empty tab bar has index -1, which disables both.
        command->EnabledState = tabs && tabs->currentIndex() >= 0 && tabs->currentIndex() < tabs->count() - 1;
        return;
    }
    if (curReq_)
        curReq_->UpdCommand(command);
}

void PPDomainBrowserSvr::OpenView(const QString& eri, const QString& action) {
    if (!Marketplace)
        throw Exception(QStringLiteral("错误ERI，实体不存在") + eri);
    PPEntity* entity = Marketplace->GetEntityByERI(eri);
    if (!entity)
        throw Exception(QStringLiteral("错误ERI，实体不存在") + eri);
    // Owned locally until the view is open and active, so a failure on the way frees the
    // requirement. The untyped pointer is a PPDomainBrowserSvr pointer, and its receiver must cast
    // it back to exactly that type.
    std::unique_ptr<PPAttribute> made(entity->CreateAtt(PCTools::ERIAttCode(eri), static_cast<void*>(this)));
    auto* requirement = qobject_cast<PPDomainBrowserIReq*>(made.get());
    if (!requirement)
        throw Exception(QStringLiteral("错误实体或属性") + eri);
    // Set before the view opens, because SetTabCaption builds on it and may be called while items
    // are first shown.
    baseCaption_ = Marketplace->Translate(requirement->GetCaption(), requirement->GetERI());
    QWidget* view = requirement->GetFrame();
    frame_->AddViewFrame(view);
    requirement->OpenView(eri, action);
    ActiveReq(requirement);
    // From here the Requirements list holds the requirement, and the destructor deletes it.
    made.release();
    AddRequirement(requirement);
}

void PPDomainBrowserSvr::ActiveReq(PPDomainBrowserIReq* requirement) {
    for (int i = 0; i < GetReqCount(); ++i) {
        PPDomainBrowserIReq* r = GetReq(i);
        if (r == requirement && !r->Active)
            r->SetActive(true);
        else if (r->Active)
            r->SetActive(false);
    }
    curReq_ = requirement;
    QTabBar* tabs = frame_->TabSet1;
    // The tab follows without running the user's change back into this.
    const QSignalBlocker quiet(tabs);
    int index = -1;
    // A tab is recognised by the requirement's address stored as its data, not by its caption,
    // which two views may share. No match means a first activation, and the tab is added.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabData(i).value<quintptr>() == reinterpret_cast<quintptr>(requirement))
            index = i;
    if (index < 0) {
        index = tabs->addTab(requirement->GetCaption());
        tabs->setTabData(index, QVariant::fromValue(reinterpret_cast<quintptr>(requirement)));
    }
    tabs->setCurrentIndex(index);
    frame_->ShowViewFrame(requirement->GetFrame());
}

void PPDomainBrowserSvr::TabSetChange(int index) {
    // The tab bar reports -1 when it has no current tab; that is ignored.
    if (index >= 0 && index < GetReqCount())
        ActiveReq(GetReq(index));
}

void PPDomainBrowserSvr::FocusItemByID(const QString& id) {
    // Only a resource requirement has an item tree to search. With another kind, or an unknown ID,
    // nothing is focused but the page still comes to the front.
    auto* resource = qobject_cast<PPDomainBrowserReqRes*>(curReq_);
    if (!curReq_)
        return;
    if (PPDomainBrowserReqRes_ViewItem* root = resource ? resource->GetRoot() : nullptr)
        if (PPDomainBrowserReqRes_ViewItem* item = root->FindItemByID(id))
            item->FocusItem(item);
    if (!Active && sheet_ && tabSheet_)
        sheet_->SetActivePage(tabSheet_);
}

void PPDomainBrowserSvr::SetTabCaption(const QString& text) {
    // With the base caption "Orders" and the text "Open" the tab reads "Orders(Open)". A tab sheet
    // outside any tab widget changes nothing.
    if (QTabWidget* pages = pagesOf(tabSheet_))
        pages->setTabText(pages->indexOf(tabSheet_), baseCaption_ + QLatin1Char('(') + text + QLatin1Char(')'));
}

void PPDomainBrowserSvr::PageActive() {
    if (PPDomainMenuAndToolBarSvr* m = menus())
        m->ShowMenuAndToolBar(kMenuERI, kMenuAction, this, this, kMenuOrder);
    if (curReq_)
        curReq_->SetActive(true);
}

void PPDomainBrowserSvr::PageDeactive() {
    // The reverse order of PageActive: the requirement is made inactive before the browser's menu
    // goes. The destructor calls this too, so it has to work without a current requirement or a
    // menu service.
    if (curReq_)
        curReq_->SetActive(false);
    if (PPDomainMenuAndToolBarSvr* m = menus())
        m->HideMenuAndToolBar(kMenuERI, kMenuAction, this, this);
}

bool PPDomainBrowserSvr::isPageActive() const {
    QTabWidget* pages = pagesOf(tabSheet_);
    return tabSheet_ && pages && pages->currentWidget() == tabSheet_;
}

int PPDomainBrowserSvr::CanCloseAnswer() {
    // The answer when no requirement is open. A negative answer stops the round: after 1 and -1
    // the result is -1 and a third requirement is not asked.
    int answer = 1;
    for (int i = 0; i < GetReqCount(); ++i) {
        answer = GetReq(i)->CanClose();
        if (answer < 0)
            return answer;
    }
    return answer;
}

void PPDomainBrowserSvr::Resize() {
    if (curReq_)
        curReq_->Resize();
}

void PPDomainBrowserSvr::Idle() {
    PPServiceVisible::Idle();
    // Idle time inside a running command, as under a modal dialog, does not count, so idleSeen_
    // turns true only after the command has ended.
    if (!executing_)
        idleSeen_ = true;
    if (curReq_)
        curReq_->Idle();
}

void PPDomainBrowserSvr::PrepareSelectedIDs(PPDataPack* packet) {
    if (curReq_)
        curReq_->PrepareSelectedIDs(packet);
}

void PPDomainBrowserSvr::BroadcastMsg(PPDataPack* packet) {
    // Goes to each opened requirement, not just the current one, so views behind other tabs get
    // the message too.
    for (int i = 0; i < GetReqCount(); ++i)
        GetReq(i)->BroadcastMsg(packet);
}

namespace {

// Made during static initialisation, before any view is opened. The string is the key the class is
// registered under and must stay the same if the class is renamed.
const PPClassRegistration registration("PPDomainBrowserSvr", PPMakeWithParam<PPDomainBrowserSvr>);

} // namespace
