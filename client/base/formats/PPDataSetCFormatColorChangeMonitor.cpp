/*
 * Turns data-set events into recolouring calls; the format is looked up afresh at each event, so
 * no format pointer is kept here that could go stale.
 */
#include "client/base/formats/PPDataSetCFormatColorChangeMonitor.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"

namespace {

// The current format of the service the monitor follows; none without one.
PPDataSetCFormat* currentFormat(const PPDataSetEventListener* monitor) {
    PPDomainDataSetSvr* service = monitor->getDataSetSvr();
    // The cast gives null for a missing format and for one of another class alike; callers then
    // ignore the event.
    return service ? dynamic_cast<PPDataSetCFormat*>(service->GetFormat()) : nullptr;
}

} // namespace

PPDataSetCFormatColorChangeMonitor::PPDataSetCFormatColorChangeMonitor(PPDomainDataSetSvr* service,
                                                                       const QString& fields)
    : PPDataSetEventListener(service, fields) {}

void PPDataSetCFormatColorChangeMonitor::dataChange(QVField* field) {
    if (PPDataSetCFormat* format = currentFormat(this))
        format->updateCellColor(field);
}

void PPDataSetCFormatColorChangeMonitor::afterRetrieve() {
    if (PPDataSetCFormat* format = currentFormat(this))
        format->updateCellColorByRetrieve();
}

void PPDataSetCFormatColorChangeMonitor::afterDeleteRec(const QString&) {
    // The id goes unused: the per-record colours are all dropped and collected again, not just the
    // deleted record's.
    afterRetrieve();
}
