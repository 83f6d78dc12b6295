/*
 * Ties a listener to at most one service at a time: construction, destruction and switching all go
 * through setDataSetSvr, which keeps the pointer and the registration in step.
 */
#include "client/base/dataset/PPDataSetEventListener.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "core/base/PCStringList.h"
#include "platform/QVText.h"

PPDataSetEventListener::PPDataSetEventListener(PPDomainDataSetSvr* service, const QString& caredFields)
    : caredFields_(std::make_unique<PCStringList>()) {
    // Blank pieces are dropped, so " A ~~B" gives A and B, and a list of blanks alone counts as
    // empty.
    for (const QString& piece : caredFields.split(QLatin1Char('~'))) {
        const QString name = qv::trimStr(piece);
        if (!name.isEmpty())
            caredFields_->Add(name);
    }
    setDataSetSvr(service);
}

PPDataSetEventListener::~PPDataSetEventListener() {
    setDataSetSvr(nullptr);
}

bool PPDataSetEventListener::isCaredField(const QString& fieldName) {
    if (caredFields_->Count() == 0)
        return true;
    const QString name = qv::trimStr(fieldName);
    for (int i = 0; i < caredFields_->Count(); ++i)
        if (caredFields_->Strings(i).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void PPDataSetEventListener::setDataSetSvr(PPDomainDataSetSvr* service) {
    if (service_) {
        PPDomainDataSetSvr* previous = service_;
        // Cleared before deregistering, so a call back into this object during removeListener
        // already finds it without a service.
        service_ = nullptr;
        previous->removeListener(this);
    }
    if (service) {
        service_ = service;
        service->addListener(this);
    }
}
