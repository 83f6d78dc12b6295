/*
 * Manages the tab pages of one sheet window and the services living on them. The sheet owns the
 * registered services and destroys them when it closes. A page change runs as a pair,
 * SheetBeforeTabChange for the page left and SheetAfterTabChange for the page entered. Requests to
 * show a page or close a service are only noted and are carried out in AppIdleEvent.
 * SheetCloseQuery asks the services first, then destroys them and logs the manager off unless
 * another open sheet still uses its code.
 */
#include "client/base/shell/PPDomainSheetSvr.h"

#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPRights.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"
#include "core/base/PCStringList.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabWidget>

#include <memory>
#include <typeinfo>

namespace {

// Brackets a page change in the menu service's update: the pages' menus hide and show inside it,
// and the bars are rebuilt once at its end.
class MenuUpdate {
public:
    // Without a marketplace, a presentation manager or a menu service of this type, menus_ is null
    // and the bracket does nothing.
    MenuUpdate() {
        PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
        menus_ = pp ? qobject_cast<PPDomainMenuAndToolBarSvr*>(pp->MenuAndToolBarSvr) : nullptr;
        if (menus_)
            menus_->BeginUpdate();
    }
    ~MenuUpdate() {
        if (menus_)
            menus_->EndUpdate();
    }
    // A copy would call EndUpdate a second time for one BeginUpdate.
    MenuUpdate(const MenuUpdate&) = delete;
    MenuUpdate& operator=(const MenuUpdate&) = delete;

private:
    // Becomes null if the menu service is destroyed during the page change, so the destructor does
    // not call into it.
    QPointer<PPDomainMenuAndToolBarSvr> menus_;
};

} // namespace

PPDomainSheetSvr::PPDomainSheetSvr(PPEntity* entity, const QString& code, TPPSheet* window)
    : PPSheetHost(entity, code), window_(window), services_(std::make_unique<PCStringList>()) {
    if (window_)
        window_->SheetSvr = this;
    Sheet = this; // its own sheet, not registered with itself
}

PPDomainSheetSvr::~PPDomainSheetSvr() {
    Sheet = nullptr;
    // The queue points to services that are also in the list; cleared, it cannot lead to a second
    // destruction.
    closeQueue_.clear();
    while (services_->Count() > 0) {
        // The last registered goes first. Each entry leaves the list before its service is
        // destroyed, so code run by the destructor finds no dying service there.
        const std::unique_ptr<PPService> service(static_cast<PPService*>(services_->Objects(services_->Count() - 1)));
        services_->Delete(services_->Count() - 1);
        service->Sheet = nullptr;
    }
    if (window_ && window_->SheetSvr == this)
        window_->SheetSvr = nullptr;
}

// The new tab has no caption; the caller sets it.
QWidget* PPDomainSheetSvr::OpenTabSheet() {
    if (!window_)
        throw Exception(QStringLiteral("没有页面"));
    auto page = std::make_unique<QWidget>();
    window_->PageControl1->addTab(page.get(), QString());
    return page.release(); // the page control's now
}

void PPDomainSheetSvr::CloseTabSheet(QWidget* tabSheet) {
    if (!tabSheet)
        return;
    // removeTab takes the page out of the tabs without deleting it; the deletion follows at the
    // end of the method, with or without a window.
    if (window_)
        if (const int i = window_->PageControl1->indexOf(tabSheet); i >= 0)
            window_->PageControl1->removeTab(i);
    if (pageToActivate_ == tabSheet)
        pageToActivate_ = nullptr;
    const std::unique_ptr<QWidget> gone(tabSheet);
}

// Gives a list of its own, so callers can go through it while services_ changes. Null is refused
// first, because a service whose ParentControl is null would otherwise match.
QList<PPServiceVisible*> PPDomainSheetSvr::servicesOn(const QWidget* page) const {
    QList<PPServiceVisible*> list;
    if (!page)
        return list;
    for (int i = 0; i < services_->Count(); ++i)
        if (auto* visible = qobject_cast<PPServiceVisible*>(static_cast<PPService*>(services_->Objects(i)));
            visible && visible->ParentControl == page)
            list << visible;
    return list;
}

void PPDomainSheetSvr::SheetBeforeTabChange() {
    // A closing sheet's pages go one by one, each bringing another to front: none of them is
    // activated or deactivated again, so none shows its menu for a service about to go.
    if (closing_)
        return;
    const MenuUpdate update;
    // The page control shows the new page already when it reports the change: the services to
    // deactivate are those of the page activated last.
    QWidget* page = shownPage_ ? shownPage_.data() : (window_ ? window_->PageControl1->currentWidget() : nullptr);
    shownPage_ = nullptr;
    for (PPServiceVisible* service : servicesOn(page))
        service->SetActive(false);
}

void PPDomainSheetSvr::SheetAfterTabChange() {
    if (closing_)
        return;
    const MenuUpdate update;
    QWidget* page = window_ ? window_->PageControl1->currentWidget() : nullptr;
    // Noted for the next SheetBeforeTabChange: on a change from A to B the tabs already show B,
    // and only this pointer still tells that A has to be deactivated.
    shownPage_ = page;
    for (PPServiceVisible* service : servicesOn(page))
        service->SetActive(true);
    if (PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr)
        if (pp->MDIFrmSvr)
            pp->MDIFrmSvr->SetStatusMsg(0, QString());
}

void PPDomainSheetSvr::SheetActive() {
    SheetAfterTabChange();
    // Going backwards, a service that removes itself from the list during its call makes no other
    // be skipped.
    for (int i = services_->Count() - 1; i >= 0; --i)
        static_cast<PPService*>(services_->Objects(i))->SheetActive();
}

void PPDomainSheetSvr::SheetDeactive() {
    SheetBeforeTabChange();
    for (int i = services_->Count() - 1; i >= 0; --i)
        static_cast<PPService*>(services_->Objects(i))->SheetDeActive();
}

void PPDomainSheetSvr::GetPageServiceByIndex(int index, QList<PPService*>& list) const {
    list.clear();
    if (!window_)
        return;
    // An index out of range yields a null page and so an empty list.
    for (PPServiceVisible* service : servicesOn(window_->PageControl1->widget(index)))
        list << service;
}

void PPDomainSheetSvr::SheetCloseQuery(bool& mayClose) {
    mayClose = false;
    // Asks every service before anything is changed: one refusal leaves the sheet as it was, with
    // mayClose false.
    for (int i = services_->Count() - 1; i >= 0; --i)
        if (!static_cast<PPService*>(services_->Objects(i))->CanClose())
            return;
    mayClose = true;
    // Has to come before closing_ is set, since SheetBeforeTabChange returns at once on a closing
    // sheet and the front page would stay active.
    SheetDeactive();
    closing_ = true;
    closeQueue_.clear();
    while (services_->Count() > 0) {
        const std::unique_ptr<PPService> service(static_cast<PPService*>(services_->Objects(services_->Count() - 1)));
        services_->Delete(services_->Count() - 1);
        service->Sheet = nullptr;
    }
    logOffUnlessOpenElsewhere();
}

void PPDomainSheetSvr::logOffUnlessOpenElsewhere() {
    auto* manager = qobject_cast<PPMetaDataMngrCOMP*>(MetaDataMngr);
    if (!manager)
        return;
    // Codes are compared trimmed and in upper case, so "crm " and "CRM" share one login.
    const QString code = qv::upTrim(manager->GetMDMCode());
    // Every MDI child of the main window is taken for a sheet; one already closing is not open.
    if (PPMDIForm)
        for (QMdiSubWindow* w : PPMDIForm->MdiArea()->subWindowList()) {
            auto* sheet = qobject_cast<TPPSheet*>(w->widget());
            PPDomainSheetSvr* other = sheet ? sheet->SheetSvr : nullptr;
            if (other && other != this && !other->closing_ && other->MetaDataMngr &&
                qv::upTrim(other->MetaDataMngr->GetMDMCode()) == code)
                return;
        }
    // The manager goes now: this sheet forgets it first.
    if (manager->getSheetSvr() == this)
        manager->setSheetSvr(nullptr);
    MetaDataMngr = nullptr;
    if (PPRights* rights = PPRights::current())
        rights->LogOff(manager);
    else if (Marketplace)
        Marketplace->CloseMDM(manager);
}

// True for exactly this class; a derived one gets false unless it overrides this.
bool PPDomainSheetSvr::TakesServices() const {
    return typeid(*this) == typeid(PPDomainSheetSvr);
}

// The list takes ownership, which is why the sheet must not be in it: it would destroy itself.
// Duplicates are not checked, so a service registers once.
void PPDomainSheetSvr::RegisterServcie(PPService* service) {
    if (service == this)
        return;
    services_->AddObject(service->GetAttCode(), service);
}

// Does not destroy the service. It also leaves the close queue, or the next idle moment would
// destroy it again.
void PPDomainSheetSvr::UnRegisterService(PPService* service) {
    for (int i = services_->Count() - 1; i >= 0; --i)
        if (services_->Objects(i) == service)
            services_->Delete(i);
    closeQueue_.removeAll(service);
}

int PPDomainSheetSvr::GetServiceCount() const {
    return services_->Count();
}

PPAttribute* PPDomainSheetSvr::GetServiceByIndex(int index) const {
    return static_cast<PPService*>(services_->Objects(index));
}

// The last call before the idle moment wins; null drops the request.
void PPDomainSheetSvr::SetActivePage(QWidget* tabSheet) {
    pageToActivate_ = tabSheet;
}

void PPDomainSheetSvr::CloseServiceOnTabPage() {
    if (!window_)
        return;
    QTabWidget* pages = window_->PageControl1;
    const int index = pages->currentIndex();
    // The first page cannot be closed this way; -1 means there is no page.
    if (index <= 0)
        return;
    const QList<PPServiceVisible*> services = servicesOn(pages->currentWidget());
    // All services of the page must agree before the first is touched.
    for (PPServiceVisible* service : services)
        if (!service->Closable() || !service->CanClose())
            return;
    // The right neighbour comes next, or the left one for the last page: of four pages, closing
    // index 1 shows 2, and closing 3 shows 2.
    pageToActivate_ = pages->widget(index == pages->count() - 1 ? index - 1 : index + 1);
    // The services go at the next idle moment, never under the tab's own close button; their
    // pages go with them.
    if (shownPage_ == pages->currentWidget())
        shownPage_ = nullptr;
    for (PPServiceVisible* service : services) {
        service->SetActive(false);
        CloseService(service);
    }
}

void PPDomainSheetSvr::CloseService(PPService* service) {
    // The sheet service goes with its window, and a service is destroyed once.
    if (service && service != this && !closeQueue_.contains(service))
        closeQueue_.append(service);
}

void PPDomainSheetSvr::AppIdleEvent() {
    {
        // Runs also when a step raises, so a failed request is not repeated at each idle moment.
        struct Forget {
            PPDomainSheetSvr* sheet;
            ~Forget() {
                sheet->closeQueue_.clear();
                sheet->pageToActivate_ = nullptr;
            }
        } forget{this};
        if (QWidget* page = pageToActivate_.data(); page && window_) {
            SheetBeforeTabChange();
            {
                const QSignalBlocker block(window_->PageControl1); // the change is reported here
                window_->PageControl1->setCurrentWidget(page);
            }
            SheetAfterTabChange();
        }
        // Runs after the page change, so the page to close is no longer in front. The last queued
        // goes first, and leaves the queue before its destructor runs.
        while (!closeQueue_.isEmpty()) {
            const std::unique_ptr<PPService> closing(closeQueue_.takeLast()); // its destructor unregisters it
        }
    }
    // Outside the block above, so a page or a closing that a service asks for in Idle is kept for
    // the next idle moment.
    for (int i = 0; i < services_->Count(); ++i)
        static_cast<PPService*>(services_->Objects(i))->Idle();
}

void PPDomainSheetSvr::BroadcastMsg(PPDataPack* packet) {
    for (int i = 0; i < services_->Count(); ++i)
        static_cast<PPService*>(services_->Objects(i))->BroadcastMsg(packet);
}

// Returns the first registered service with this ERI, ignoring case and outer blanks, and creates
// one on this sheet if there is none.
PPAttribute* PPDomainSheetSvr::GetPerSheetService(const QString& eri) {
    const QString wanted = qv::upTrim(eri);
    for (int i = 0; i < services_->Count(); ++i)
        if (auto* service = static_cast<PPService*>(services_->Objects(i)); qv::upTrim(service->GetERI()) == wanted)
            return service;
    PPEntity* entity = Marketplace ? Marketplace->GetEntityByERI(wanted) : nullptr;
    if (!entity)
        throw Exception(QStringLiteral("错误ERI，实体不存在") + wanted);
    return entity->CreateAtt(wanted, this);
}

namespace {

// The parameter is the sheet window (may be null).
const PPClassRegistration registration("PPDomainSheetSvr",
                                       [](PPEntity* entity, const QString& code, void* window) -> PPAttribute* {
                                           // The cast is unchecked: the caller must pass a
                                           // TPPSheet pointer or null.
                                           return new PPDomainSheetSvr(entity, code, static_cast<TPPSheet*>(window));
                                       });

} // namespace
