#include "client/base/formats/PPDataSetCFormatColorChangeMonitor.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"

PPDataSetCFormatColorChangeMonitor::PPDataSetCFormatColorChangeMonitor(PPDomainDataSetSvr* service,
                                                                       const QString& fields)
    : PPDataSetEventListener(service, fields) {}

void PPDataSetCFormatColorChangeMonitor::dataChange(QVField* field) {
    if (PPDomainDataSetSvr* service = getDataSetSvr(); service && service->Format)
        service->Format->updateCellColor(field);
}

void PPDataSetCFormatColorChangeMonitor::afterRetrieve() {
    if (PPDomainDataSetSvr* service = getDataSetSvr(); service && service->Format)
        service->Format->updateCellColorByRetrieve();
}

void PPDataSetCFormatColorChangeMonitor::afterDeleteRec(const QString&) {
    afterRetrieve();
}
