/*
 * Narrows what a data set reads or writes to the data area of the current login. The area's
 * document is found through the model code in the data set's ERI, and its restrictions for the
 * entity are applied to the parameters. CanChangeRec builds on the write conditions: it queries
 * the given IDs under them and compares counts.
 */
#include "client/base/dataset/PPDomainDataAreaSvr.h"

#include "client/base/kernel/PPClassRegistry.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataArea.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"

#include <memory>

namespace {

// The login's data area for the model of the ERI; nothing before a login.
const PCXML* dataAreaOf(const QString& eri) {
    // Null when there is no Marketplace or no manager for the model; PCDataArea is then built on a
    // null document.
    PPMetaDataMngrCOMP* manager = Marketplace ? Marketplace->GetMetaDataMngrCOMP(PCTools::ERIMDMCode(eri)) : nullptr;
    return manager ? manager->GetDataAreaDoc() : nullptr;
}

} // namespace

PPDomainDataAreaSvr::PPDomainDataAreaSvr(PPEntity* entity, const QString& code, void*)
    : PPService(entity, code, nullptr) {
    ServiceOption = 0;
}

void PPDomainDataAreaSvr::PrepareReadParams(PPDomainDataSetSvr*, PCDataSetParams* params) {
    // Edit data sets are read without the area's conditions; PrepareWriteParams makes no such
    // exception.
    const QString eri = params->DataSet()->GetERI();
    if (PCDataArea::IsEditDataSet(eri))
        return;
    PCDataArea(dataAreaOf(eri)).Apply(PCTools::ERIEntityCode(eri), false, params);
}

void PPDomainDataAreaSvr::PrepareWriteParams(PPDomainDataSetSvr*, PCDataSetParams* params) {
    const QString eri = params->DataSet()->GetERI();
    PCDataArea(dataAreaOf(eri)).Apply(PCTools::ERIEntityCode(eri), true, params);
}

bool PPDomainDataAreaSvr::CanChangeRec(const QString& eri, const QString& ids) {
    // Without a write restriction on the entity the answer needs no query.
    if (!PCDataArea(dataAreaOf(eri)).HasRestriction(PCTools::ERIEntityCode(eri), true))
        return true;
    const PCStringList items(ids);
    PPEntity* entity = Marketplace->GetEntityByERI(eri);
    // Owns the attribute made for this one query and frees it on every way out, the exception
    // below included; service only points into it.
    std::unique_ptr<PPAttribute> made(entity->CreateAtt(QStringLiteral("BROWSEDS"), nullptr));
    auto* service = qobject_cast<PPDomainDataSetSvr*>(made.get());
    if (!service)
        throw PCException(etError, eri, QStringLiteral("PPDomainDataAreaSvr"),
                          entity->AttFullERI(QStringLiteral("BROWSEDS")) + QStringLiteral(" 不是数据集"));
    PCDataSetParams* params = service->GetDataSet()->GetParams();
    params->SetAliasCode(QStringLiteral("DEFAULT"));
    // The write conditions and the IDs must both be in place before Retrieve, so that only
    // permitted rows among these IDs come back.
    PrepareWriteParams(service, params);
    params->AddIDCon(ids);
    service->Retrieve();
    QVTable* table = service->GetDataSet()->GetDS();
    const int count = table && table->active() ? table->recordCount() : 0;
    // All or nothing: three IDs with two rows returned give false. A table that is missing or not
    // open counts as no rows.
    return count == items.Count();
}

namespace {

// The parameter is not passed on: the service takes none from its maker.
const PPClassRegistration registration("PPDomainDataAreaSvr",
                                       [](PPEntity* entity, const QString& code, void*) -> PPAttribute* {
                                           return new PPDomainDataAreaSvr(entity, code, nullptr);
                                       });

} // namespace
