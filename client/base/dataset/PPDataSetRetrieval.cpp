// Retrieving the rows of one data-set service from the application server: all of them under the
// current conditions, by IDs, grouped and ordered into another table, a sub data set's.
#include "client/base/dataset/PPDataSetRetrieval.h"
#include "client/base/dataset/PPDataSetSvrSteps.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/QVECTools.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

using ppdataset::ControlsOff;
using ppdataset::named;
using ppdataset::OnExit;

// The run-time parameters with an ALIAS to hold values, also for a definition without aliases.
PCDataSetParams* paramsOf(PCDataSet* dataSet) {
    PCDataSetParams* params = dataSet->GetParams();
    if (!params->GetAliasNode())
        params->Document()->GetNodeByPath(QStringLiteral("ALIAS"));
    return params;
}

// Sets a system parameter (SYS_GROUPBY, SYS_ORDERBY) of the alias; also on definitions that
// declare no parameters. An absent one reads as empty, so clearing adds nothing.
void setSysParam(PCDataSetParams* params, const QString& code, const QString& value) {
    XMLNode node = params->GetParamNode(code);
    if (!node) {
        if (value.isEmpty())
            return;
        node = params->Document()->GetNodeByPath(QStringLiteral("ALIAS.PARAMS")).AddChild(QStringLiteral("PARAM"));
        node.SetAttribute(QStringLiteral("CODE"), code);
    }
    node.SetAttribute(QStringLiteral("VALUE"), value);
}

} // namespace

PPDataSetRetrieval::PPDataSetRetrieval(PPDomainDataSetSvr* service) : service_(service) {}

void PPDataSetRetrieval::Retrieve() {
    ControlsOff off(service_);
    service_->OnBeforeRetrieve();
    PCDataSetParams* params = paramsOf(service_->dataSet_.get());
    setSysParam(params, QStringLiteral("SYS_GROUPBY"), QString());
    setSysParam(params, QStringLiteral("SYS_ORDERBY"), QString());
    const QString prepared = service_->preparedParams(service_->dataSet_.get());
    service_->dataSet_->SetXMLData(service_->RetrieveDS(prepared));
    service_->SetReadOnly(service_->readOnly_);
    service_->retrieveBlobs();
    if (service_->format_)
        service_->format_->DataContentChange();
    off.end();
}

void PPDataSetRetrieval::Retrieve(const QString& aliasText) {
    service_->dataSet_->GetParams()->SetParamsStrRetrieve(aliasText);
    service_->Retrieve();
}

void PPDataSetRetrieval::RetrieveByIDs(const QString& ids) {
    ControlsOff off(service_);
    service_->OnBeforeRetrieve();
    const QString prepared = service_->preparedParams(service_->dataSet_.get());
    service_->dataSet_->SetXMLData(service_->RetrieveDSByID(prepared, ids));
    service_->SetReadOnly(service_->readOnly_);
    if (service_->format_)
        service_->format_->DataContentChange();
    off.end();
}

void PPDataSetRetrieval::distRetrieve(PCDataSet* dataSet, const QString& groupBy, const QString& orderBy,
                                      QVTable* destination) {
    PCDataSetParams* params = paramsOf(dataSet);
    setSysParam(params, QStringLiteral("SYS_GROUPBY"), groupBy);
    setSysParam(params, QStringLiteral("SYS_ORDERBY"), orderBy);
    if (dataSet == service_->dataSet_.get()) {
        // Prepared like every other retrieval: the data area and the formulas apply here too.
        PCDataSet::SetDSXMLData(destination, service_->RetrieveDS(service_->preparedParams(dataSet)));
        return;
    }
    retrieveSubDSdist(dataSet, destination);
}

void PPDataSetRetrieval::retrieveSubDSdist(PCDataSet* subDataSet, QVTable* destination) {
    const XMLNode retrieve = service_->GetAttDef()->getSubDefNode(QStringLiteral("RETRIEVE"));
    for (XMLNode node = retrieve ? retrieve.FirstChild() : XMLNode(); node; node = node.NextSibling()) {
        if (!named(node, "SUBDS"))
            continue;
        if (service_->dataSet_->GetSubDS(node.Attributes(QStringLiteral("CODE"))) != subDataSet)
            continue;
        PCDataSetParams* params = paramsOf(subDataSet);
        for (XMLNode p = node.FirstChild(); p; p = p.NextSibling())
            if (named(p, "RETRIEVEPARAM"))
                params->SetParams(qv::trimStr(p.Attributes(QStringLiteral("CODE"))),
                                  VariantToStr(service_->GetValues(p.Attributes(QStringLiteral("VALUE")))));
        PCDataSet::SetDSXMLData(destination,
                                service_->RetrieveDSOf(subDataSet->GetERI(), service_->preparedParams(subDataSet)));
        return;
    }
}

void PPDataSetRetrieval::clearRecords() {
    service_->dataSet_->clearRecords();
    service_->OnDataChange(nullptr);
}
