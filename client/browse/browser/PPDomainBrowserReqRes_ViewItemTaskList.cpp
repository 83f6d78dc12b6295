#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemTaskList.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"

namespace {

const QString kMenuERI = QStringLiteral("_PP.BWR.REQMTB");
const QString kMenuAction = QStringLiteral("TASK");
constexpr int kMenuOrder = 1;

} // namespace

void PPDomainBrowserReqRes_ViewItemTaskList::showTaskMenu(bool show) {
    PPDomainMenuAndToolBarSvr* m = PPDomainMenuAndToolBarSvr::current();
    PPDomainBrowserSvr* browser = GetRequirement() ? GetRequirement()->GetBrowserSvr() : nullptr;
    if (!m)
        return;
    if (show)
        m->ShowMenuAndToolBar(kMenuERI, kMenuAction, browser, browser, kMenuOrder);
    else
        m->HideMenuAndToolBar(kMenuERI, kMenuAction, browser, browser);
}

void PPDomainBrowserReqRes_ViewItemTaskList::SetVisible(bool visible) {
    PPDomainBrowserReqRes_ViewItemDataSet::SetVisible(visible);
    showTaskMenu(visible);
}

void PPDomainBrowserReqRes_ViewItemTaskList::SetActive(bool active) {
    PPDomainBrowserReqRes_ViewItemDataSet::SetActive(active);
    showTaskMenu(active);
}

void PPDomainBrowserReqRes_ViewItemTaskList::load(QString params) {
    PPDomainDataSetSvr* service = GetService();
    service->PrepareParams(params);
    service->SetXMLData(PPEnterpriseServer::of(GetRefERI()).GetTaskList(GetRefERI(), GetRefAction(), params));
    service->SetReadOnly(true);
}

void PPDomainBrowserReqRes_ViewItemTaskList::ExeCommand(PPCommand* command, PPDataPack* packet) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service || !command)
        return;
    PCDataSetParams* params = service->GetDataSet()->GetParams();
    if (command->IsSameVerb(QStringLiteral("BrsResRetrieve"))) {
        const QString answer = service->PromptForConditions(false);
        if (answer.isEmpty())
            return;
        params->SetParamsStrRetrieve(answer);
        load(params->GetParamsStr());
    } else if (command->IsSameVerb(QStringLiteral("BrsReFresh"))) {
        load(params->GetParamsStr());
    } else if (command->IsSameVerb(QStringLiteral("BrsInstInfo")) ||
               command->IsSameVerb(QStringLiteral("BrsOpenTask")) ||
               command->IsSameVerb(QStringLiteral("BrsOpenRec"))) {
        // Nothing yet: which entity, action and parameter open a task's record (its "TRANID"
        // IDs) is not settled, so no record opens.
    } else {
        PPDomainBrowserReqRes_ViewItemDataSet::ExeCommand(command, packet);
    }
}

void PPDomainBrowserReqRes_ViewItemTaskList::PrepareSelectedIDs(PPDataPack* packet) {
    PPDomainDataSetSvr* service = GetService();
    if (!packet || !service)
        return;
    packet->SetSource(GetRequirement() ? GetRequirement()->GetBrowserSvr() : nullptr, GetRefERI(), GetRefAction());
    packet->SetIDsOfERI(GetRefERI(), service->GetSelectedIDs());
    packet->SetIDsOfERI(QStringLiteral("TRANID"), service->GetSelectedValues(QStringLiteral("tranid")));
}
