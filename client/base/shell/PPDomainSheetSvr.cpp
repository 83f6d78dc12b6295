#include "client/base/shell/PPDomainSheetSvr.h"

#include "client/base/kernel/PPClassRegistry.h"

#include "client/base/shell/TPPSheet.h"
#include "core/base/PCStringList.h"

#include <typeinfo>

PPDomainSheetSvr::PPDomainSheetSvr(PPEntity* entity, const QString& code, TPPSheet* window)
    : PPSheetHost(entity, code), window_(window), services_(std::make_unique<PCStringList>()) {
    if (window_)
        window_->SheetSvr = this;
    Sheet = this; // its own sheet, not registered with itself
}

PPDomainSheetSvr::~PPDomainSheetSvr() {
    Sheet = nullptr;
    closeQueue_.clear();
    while (services_->Count() > 0) {
        auto* service = static_cast<PPService*>(services_->Objects(services_->Count() - 1));
        services_->Delete(services_->Count() - 1);
        service->Sheet = nullptr;
        delete service;
    }
    if (window_ && window_->SheetSvr == this)
        window_->SheetSvr = nullptr;
}

bool PPDomainSheetSvr::TakesServices() const {
    return typeid(*this) == typeid(PPDomainSheetSvr);
}

void PPDomainSheetSvr::RegisterServcie(PPService* service) {
    if (service == this)
        return;
    services_->AddObject(service->GetAttCode(), service);
}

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

void PPDomainSheetSvr::CloseService(PPService* service) {
    // The sheet service goes with its window, and a service is destroyed once.
    if (service && service != this && !closeQueue_.contains(service))
        closeQueue_.append(service);
}

void PPDomainSheetSvr::AppIdleEvent() {
    {
        struct Empty {
            QList<PPService*>& queue;
            ~Empty() { queue.clear(); }
        } empty{closeQueue_};
        while (!closeQueue_.isEmpty())
            delete closeQueue_.takeLast(); // its destructor unregisters it
    }
    for (int i = 0; i < services_->Count(); ++i)
        static_cast<PPService*>(services_->Objects(i))->Idle();
}

void PPDomainSheetSvr::BroadcastMsg(PPDataPack* packet) {
    for (int i = 0; i < services_->Count(); ++i)
        static_cast<PPService*>(services_->Objects(i))->BroadcastMsg(packet);
}

namespace {

// The parameter is the sheet window (may be null).
const PPClassRegistration registration("PPDomainSheetSvr",
                                       [](PPEntity* entity, const QString& code, void* window) -> PPAttribute* {
                                           return new PPDomainSheetSvr(entity, code, static_cast<TPPSheet*>(window));
                                       });

} // namespace
