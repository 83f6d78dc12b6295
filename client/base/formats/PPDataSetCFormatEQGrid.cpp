#include "client/base/formats/PPDataSetCFormatEQGrid.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"

PPDataSetCFormatEQGrid::PPDataSetCFormatEQGrid(PPDomainDataSetSvr* service) : PPDataSetCFormat(service) {}

PPDataSetCFormatEQGrid::~PPDataSetCFormatEQGrid() = default;

namespace {

PPDataSetFormat* make(PPDataSetService* service) {
    return new PPDataSetCFormatEQGrid(qobject_cast<PPDomainDataSetSvr*>(service));
}

const PPDataSetFormatRegistration registration("PPDataSetCFormatEQGrid", make);

} // namespace
