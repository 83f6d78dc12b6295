#include "client/base/dataset/PPDomainDataSetSvr.h"

#include "client/base/kernel/PPClassRegistry.h"

#include "client/base/dataset/PPExpTkParserDataSetSvr.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "platform/QVTable.h"

PPDomainDataSetSvr::PPDomainDataSetSvr(PPEntity* entity, const QString& code)
    : PPDataSetService(entity, code), dataSet_(std::make_unique<PCDataSet>(GetAttDef())) {}

PPDomainDataSetSvr::~PPDomainDataSetSvr() = default;

void PPDomainDataSetSvr::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    if (QVTable* table = dataSet_->GetDS())
        table->setReadOnly(readOnly);
}

bool PPDomainDataSetSvr::GetHasData() const {
    return dataSet_->GetHasData();
}

void PPDomainDataSetSvr::Retrieve() {
    dataSet_->SetXMLData(RetrieveDS(parameterText()));
    SetReadOnly(readOnly_);
}

void PPDomainDataSetSvr::RetrieveByIDs(const QString& ids) {
    QVTable* table = dataSet_->GetDS();
    if (table)
        table->disableControls(); // display suspended while the data is replaced
    struct Resume {
        QVTable* table;
        ~Resume() {
            if (table)
                table->enableControls();
        }
    } resume{table};
    dataSet_->SetXMLData(RetrieveDSByID(parameterText(), ids));
    SetReadOnly(readOnly_);
}

PCVariant PPDomainDataSetSvr::GetValueOfToken(const QString&, PCVariantArray&, bool&) {
    return PCVariant();
}

PPExpTkParserDataSetSvr* PPDomainDataSetSvr::GetTKParser() {
    if (!tkParser_)
        tkParser_ = std::make_unique<PPExpTkParserDataSetSvr>(this);
    return tkParser_.get();
}

QString PPDomainDataSetSvr::parameterText() const {
    return dataSet_->GetParams() ? dataSet_->GetParams()->GetParamsStr() : QString();
}

QString PPDomainDataSetSvr::RetrieveDS(const QString& params) {
    const QString eri = GetERI();
    return PPEnterpriseServer::of(eri).RetrieveDS(eri, params);
}

QString PPDomainDataSetSvr::RetrieveDSByID(const QString& params, const QString& ids) {
    const QString eri = GetERI();
    return PPEnterpriseServer::of(eri).RetrieveDSByID(eri, params, ids);
}

namespace {

const PPClassRegistration registration("PPDomainDataSetSvr", PPMakeWithCode<PPDomainDataSetSvr>);

} // namespace
