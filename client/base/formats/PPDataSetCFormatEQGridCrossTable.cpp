#include "client/base/formats/PPDataSetCFormatEQGridCrossTable.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"

PPDataSetCFormatEQGridCrossTable::PPDataSetCFormatEQGridCrossTable(PPDomainDataSetSvr* service)
    : PPDataSetCFormatEQGrid(service) {}

PPDataSetCFormatEQGridCrossTable::~PPDataSetCFormatEQGridCrossTable() = default;

namespace {

PPDataSetFormat* make(PPDataSetService* service) {
    return new PPDataSetCFormatEQGridCrossTable(qobject_cast<PPDomainDataSetSvr*>(service));
}

const PPDataSetFormatRegistration registration("PPDataSetCFormatEQGridCrossTable", make);

} // namespace
