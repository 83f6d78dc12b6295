#include "client/base/formats/PPDataSetCFormatPanel.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"

PPDataSetCFormatPanel::PPDataSetCFormatPanel(PPDomainDataSetSvr* service) : PPDataSetCFormat(service) {}

PPDataSetCFormatPanel::~PPDataSetCFormatPanel() = default;

namespace {

PPDataSetFormat* make(PPDataSetService* service) {
    return new PPDataSetCFormatPanel(qobject_cast<PPDomainDataSetSvr*>(service));
}

const PPDataSetFormatRegistration registration("PPDataSetCFormatPanel", make);

} // namespace
