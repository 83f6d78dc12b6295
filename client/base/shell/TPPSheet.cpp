#include "client/base/shell/TPPSheet.h"

#include "client/base/shell/PPDomainSheetSvr.h"
#include "platform/QVIdleDispatcher.h"

TPPSheet::TPPSheet(QWidget* parent)
    : QWidget(parent), idleHandler_(QVIdleDispatcher::instance().add([this] { ApplicationEvents1Idle(); })) {}

TPPSheet::~TPPSheet() {
    QVIdleDispatcher::instance().remove(idleHandler_);
}

void TPPSheet::ApplicationEvents1Idle() {
    if (SheetSvr)
        SheetSvr->AppIdleEvent();
}
