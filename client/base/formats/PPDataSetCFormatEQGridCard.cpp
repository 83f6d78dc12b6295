#include "client/base/formats/PPDataSetCFormatEQGridCard.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"

PPDataSetCFormatEQGridCard::PPDataSetCFormatEQGridCard(PPDomainDataSetSvr* service) : PPDataSetCFormatEQGrid(service) {
    setTransposed(true);
}

PPDataSetCFormatEQGridCard::~PPDataSetCFormatEQGridCard() = default;

namespace {

PPDataSetFormat* make(PPDataSetService* service) {
    return new PPDataSetCFormatEQGridCard(qobject_cast<PPDomainDataSetSvr*>(service));
}

const PPDataSetFormatRegistration registration("PPDataSetCFormatEQGridCard", make);

} // namespace
