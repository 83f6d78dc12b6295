/*
 * Lists the stored reports that belong to one report definition. CreateDataSetSvr makes the list's
 * data-set service from the enterprise's report view, then follows the definition from report
 * attribute to action to DATASET element to find the attribute that filters the list. Becoming
 * visible posts a request for a new report, and a record change tells the menus which stored
 * report is current. Broken definitions are reported by exceptions that carry the ERI at fault.
 */
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemReport.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "core/base/PCException.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <memory>

namespace {

const QString kClass = QStringLiteral("PPDomainBrowserReqRes_ViewItemReport");

} // namespace

PPDomainBrowserReqRes_ViewItemReport::PPDomainBrowserReqRes_ViewItemReport(PPDomainBrowserReqRes* requirement,
                                                                           PPDomainBrowserReqRes_ViewItem* parent,
                                                                           const XMLNode& node)
    : PPDomainBrowserReqRes_ViewItemDataSet(requirement, parent, node) {
    reportERI_ = PCTools::GetFullERI(GetRefERI(), node.Attributes(QStringLiteral("ERI")));
    reportAction_ = node.Attributes(QStringLiteral("ACTION"));
    reportPath_ = node.Attributes(QStringLiteral("PATH"));
}

void PPDomainBrowserReqRes_ViewItemReport::CreateDataSetSvr() {
    const QString eri = PCTools::GetFullERI(GetRefERI(), QStringLiteral(".REPORT.VIEWDS"));
    PPEntity* entity = Marketplace ? Marketplace->GetEntityByERI(eri) : nullptr;
    if (!entity)
        throw PCException(3, eri, kClass, QStringLiteral("错误ERI") + eri);
    // The smart pointer holds the new attribute during the type check, so one of the wrong type is
    // freed when the exception is thrown. After release() the static_cast is sound, because the
    // qobject_cast on the same object has just succeeded.
    std::unique_ptr<PPAttribute> att(entity->CreateAtt(PCTools::ERIAttCode(eri), nullptr));
    if (!qobject_cast<PPDomainDataSetSvr*>(att.get()))
        throw PCException(3, eri, kClass, eri + QStringLiteral(" 不是数据集"));
    // Ownership passes to the item here, before the report definition is looked up, and GetService
    // then returns this service for the rest of the setup.
    adoptService(std::unique_ptr<PPDomainDataSetSvr>(static_cast<PPDomainDataSetSvr*>(att.release())));
    PPDomainDataSetSvr* service = GetService();
    const QString standard = QStringLiteral("DEFAULT");
    service->ALIASES = standard;
    service->FORMATS = standard;
    service->SetCurAlias(standard);
    service->SetCurFormatCode(standard);
    service->PRINTFORMATS = standard;

    PCAttributeDef* report = Marketplace->GetAttDefByERI(reportERI_);
    PCActionDef* action = report ? report->GetActionDef(reportAction_) : nullptr;
    // The first DATASET child of the action wins. A missing report attribute, a missing action and
    // an action without DATASET all leave this node empty and so end in the same error.
    XMLNode dataSet;
    if (action)
        for (XMLNode child = action->GetActionNode().FirstChild(); child && !dataSet; child = child.NextSibling())
            if (child.IsElement() && qv::upTrim(child.NodeName()) == QLatin1String("DATASET"))
                dataSet = child;
    if (!dataSet)
        throw PCException(3, reportERI_, kClass, QStringLiteral("错误报表定义"));
    PPEntity* reportEntity = Marketplace->GetEntityByERI(reportERI_);
    if (!reportEntity)
        throw PCException(3, reportERI_, kClass, QStringLiteral("错误ERI") + reportERI_);
    // The ERI written in the definition is completed by the report's own entity, not by the item's
    // REFERI, since the two can be different entities.
    const QString dataSetERI = reportEntity->AttFullERI(dataSet.Attributes(QStringLiteral("ERI")));
    PCAttributeDef* dataSetDef = Marketplace->GetAttDefByERI(dataSetERI);
    if (!dataSetDef)
        throw PCException(3, dataSetERI, kClass, QStringLiteral("错误ERI") + dataSetERI);
    PCDataSetParams* params = service->GetDataSet()->GetParams();
    params->SetParams(QStringLiteral("ATTID"), dataSetDef->GetAttID());
    params->SetParams(QStringLiteral("PATH"), PCTools::GetRelativeEntityERI(reportERI_));
    // The alias path joins the item's relative entity ERI and the report path with a colon: a PATH
    // of MONTH gives that ERI followed by ":MONTH", and an empty PATH leaves the colon at the end.
    service->SetAliasPath(PCTools::GetRelativeEntityERI(GetRefERI()) + QLatin1Char(':') + reportPath_);
    // Attached last, so an error in any of the checks above leaves the service without its
    // listener.
    attachListener();
}

void PPDomainBrowserReqRes_ViewItemReport::SetVisible(bool visible) {
    // The base makes the list visible before the command is posted. Each call with true posts
    // RptNew again, even if the list was visible already.
    PPDomainBrowserReqRes_ViewItemDataSet::SetVisible(visible);
    if (!visible)
        return;
    if (PPDomainMenuAndToolBarSvr* menus = PPDomainMenuAndToolBarSvr::current())
        menus->PostCommand(QStringLiteral("RptNew"));
}

void PPDomainBrowserReqRes_ViewItemReport::RecordChange() {
    PPDomainDataSetSvr* service = GetService();
    if (!GetVisible() || !service)
        return;
    PPDataPack packet(dptEnvironment);
    packet.SetSource(GetRequirement()->GetBrowserSvr(), GetRefERI(), GetRefAction());
    PCDataSet* dataSet = service->GetDataSet();
    QVTable* table = dataSet->GetDS();
    const QString idCols = qv::trimStr(dataSet->GetIDCols());
    // The ID is added only when the table is open, ID columns are named and the field is found.
    // Otherwise the packet still goes to the menus, carrying just its source.
    if (QVField* id = table && table->active() && !idCols.isEmpty() ? table->findField(idCols) : nullptr)
        packet.SetIDsOfERI(PCTools::GetFullERI(GetRefERI(), QStringLiteral(".REPORT")), id->asString());
    if (PPDomainMenuAndToolBarSvr* menus = PPDomainMenuAndToolBarSvr::current())
        menus->EnvServiceIDChange(&packet);
}
