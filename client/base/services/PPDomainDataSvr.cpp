#include "client/base/services/PPDomainDataSvr.h"

#include "client/base/kernel/PPClassRegistry.h"

#include "client/base/services/PPExpTkParserDataSvr.h"

PPDomainDataSvr::PPDomainDataSvr(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {
    ServiceOption = 0;
}

PPDomainDataSvr::~PPDomainDataSvr() = default;

PCVariant PPDomainDataSvr::GetValueOfToken(const QString&, PCVariantArray&, bool&) {
    return PCVariant();
}

PPExpTkParserDataSvr* PPDomainDataSvr::GetTkParser() {
    if (!tkParser_)
        tkParser_ = std::make_unique<PPExpTkParserDataSvr>();
    return tkParser_.get();
}

namespace {

const PPClassRegistration registration("PPDomainDataSvr", PPMakeWithCode<PPDomainDataSvr>);

} // namespace
