#include "client/base/services/PPDomainDataSvr.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPClassRegistry.h"

#include "client/base/dataset/PPDomainDataAreaSvr.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/services/PPExpTkParserDataSvr.h"
#include "core/base/PCStringList.h"
#include "core/tools/PCTools.h"

namespace {

// The ERI of the DATA attribute of the ERI's entity.
QString dataERIOf(const QString& eri) {
    return PCTools::ERIMDMCode(eri) + QLatin1Char('.') + PCTools::ERIEntityCode(eri) + QStringLiteral(".DATA");
}

// The data-area service the presentation manager keeps; none before a login.
PPDomainDataAreaSvr* dataAreaSvr() {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    return pp ? qobject_cast<PPDomainDataAreaSvr*>(pp->DataAreaSvr) : nullptr;
}

} // namespace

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

bool PPDomainDataSvr::CanChangeRec(const QString& eri, const QString& ids) {
    if (PPDomainDataAreaSvr* area = dataAreaSvr(); area && !area->CanChangeRec(eri, ids))
        return false;
    return ServerCanChangeRec(dataERIOf(eri), ids);
}

void PPDomainDataSvr::DeleteRecByIDs(const QString& eri, const QString& action, const QString& ids) {
    const QString dataERI = dataERIOf(eri);
    const QString distinct = PCStringList::getDistinctList(ids, QStringLiteral("~"));
    if (PPDomainDataAreaSvr* area = dataAreaSvr(); area && !area->CanChangeRec(dataERI, distinct))
        throw PPException(QStringLiteral("记录不允许删除"), nullptr);
    ServerDeleteRec(dataERI, action, distinct);
    PPDataPack packet(dptDeleted);
    packet.SetSource(this, dataERI, QString());
    packet.SetIDsOfERI(dataERI, distinct);
    if (PPMetaDataMngrCOMP* manager = Marketplace ? Marketplace->GetMetaDataMngrCOMP(dataERI) : nullptr)
        manager->BroadcastMsg(&packet);
}

bool PPDomainDataSvr::ServerCanChangeRec(const QString& dataERI, const QString& ids) {
    return PPEnterpriseServer::of(dataERI).GetFacade()->CanChangeRec(dataERI, ids);
}

void PPDomainDataSvr::ServerDeleteRec(const QString& dataERI, const QString& action, const QString& ids) {
    PPEnterpriseServer::of(dataERI).GetFacade()->DeleteRec(dataERI, action, ids);
}

namespace {

const PPClassRegistration registration("PPDomainDataSvr", PPMakeWithCode<PPDomainDataSvr>);

} // namespace
