/*
 * Shows a user's tasks as a read-only list filled by the enterprise server. ExeCommand answers the
 * retrieve, refresh and open verbs itself and leaves the rest to the base list. Retrieve and
 * refresh both end in load, which uses the conditions kept in the data set's parameters.
 * PrepareSelectedIDs puts the selected tasks' record IDs into a packet under TRANID, the key from
 * which openRecord takes the record to open in its edit form.
 */
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemTaskList.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/shell/PPDomainGlobleCommandSvr.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

namespace {

const QString kMenuERI = QStringLiteral("_PP.BWR.REQMTB");
const QString kMenuAction = QStringLiteral("TASK");
constexpr int kMenuOrder = 1;

} // namespace

// OPENERI and OPENACTION say which form opens a task's record. If openERI_ ends up empty,
// openRecord does nothing.
PPDomainBrowserReqRes_ViewItemTaskList::PPDomainBrowserReqRes_ViewItemTaskList(PPDomainBrowserReqRes* requirement,
                                                                               PPDomainBrowserReqRes_ViewItem* parent,
                                                                               const XMLNode& node)
    : PPDomainBrowserReqRes_ViewItemDataSet(requirement, parent, node),
      openERI_(GetFullERI(node.Attributes(QStringLiteral("OPENERI")))),
      openAction_(qv::upTrim(node.Attributes(QStringLiteral("OPENACTION")))) {}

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
    // The base handles the change first, and the TASK menu then follows the same flag; SetActive
    // keeps this order too.
    PPDomainBrowserReqRes_ViewItemDataSet::SetVisible(visible);
    showTaskMenu(visible);
}

void PPDomainBrowserReqRes_ViewItemTaskList::SetActive(bool active) {
    PPDomainBrowserReqRes_ViewItemDataSet::SetActive(active);
    showTaskMenu(active);
}

// The caller must have made sure that the service exists, as it is not checked here. params is a
// copy, so nothing PrepareParams does to it reaches the caller's string.
void PPDomainBrowserReqRes_ViewItemTaskList::load(QString params) {
    PPDomainDataSetSvr* service = GetService();
    service->PrepareParams(params);
    // The rows come as XML from the server responsible for the item's REFERI and are put straight
    // into the service, with the same prepared parameters that were used there.
    service->SetXMLData(PPEnterpriseServer::of(GetRefERI()).GetTaskList(GetRefERI(), GetRefAction(), params));
    // Set again after each load, so that freshly loaded tasks cannot be edited in the list.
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
        // The answer is stored before loading, and load gets the string read back from the
        // parameters. That is why a later BrsReFresh repeats the last conditions without asking
        // again.
        params->SetParamsStrRetrieve(answer);
        load(params->GetParamsStr());
    } else if (command->IsSameVerb(QStringLiteral("BrsReFresh"))) {
        load(params->GetParamsStr());
    } else if (command->IsSameVerb(QStringLiteral("BrsOpenRec"))) {
        openRecord(packet);
    } else if (command->IsSameVerb(QStringLiteral("BrsInstInfo")) ||
               command->IsSameVerb(QStringLiteral("BrsOpenTask"))) {
        // A task's flow information has no window of its own, so these show nothing.
    } else {
        // Verbs not named above keep the behaviour of an ordinary data-set list.
        PPDomainBrowserReqRes_ViewItemDataSet::ExeCommand(command, packet);
    }
}

void PPDomainBrowserReqRes_ViewItemTaskList::openRecord(PPDataPack* packet) {
    // A missing packet counts as no IDs. With nothing selected or no form configured, the method
    // returns quietly; the exception below is kept for a missing command service when there is a
    // record to open.
    const QString ids = packet ? qv::trimStr(packet->GetIDsOfERI(QStringLiteral("TRANID"))) : QString();
    if (ids.isEmpty() || openERI_.isEmpty())
        return;
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    auto* global = pp ? qobject_cast<PPDomainGlobleCommandSvr*>(pp->GlobleCommandSvr) : nullptr;
    if (!global)
        throw PPException(QStringLiteral("全局命令服务不存在"), nullptr);
    // The edit form finds the record's IDs under its entity; the command opens on the browser's
    // sheet, as the browser service is the packet's source.
    PPDataPack open(dptCommand);
    open.SetSource(GetRequirement() ? GetRequirement()->GetBrowserSvr() : nullptr, GetRefERI(), GetRefAction());
    open.SetIDsOfERI(PCTools::EntityERI(openERI_), ids);
    // The packet is a local object passed by address, so it is valid only until this call returns.
    global->ExeCommand(openERI_, QStringLiteral("EdtOpen"), openAction_, &open);
}

void PPDomainBrowserReqRes_ViewItemTaskList::PrepareSelectedIDs(PPDataPack* packet) {
    PPDomainDataSetSvr* service = GetService();
    if (!packet || !service)
        return;
    packet->SetSource(GetRequirement() ? GetRequirement()->GetBrowserSvr() : nullptr, GetRefERI(), GetRefAction());
    // Two sets of IDs go into the packet: the list's own selected IDs under its REFERI, and the
    // values of the tranid column under TRANID. openRecord depends on the second, so the key must
    // be the same in both methods.
    packet->SetIDsOfERI(GetRefERI(), service->GetSelectedIDs());
    packet->SetIDsOfERI(QStringLiteral("TRANID"), service->GetSelectedValues(QStringLiteral("tranid")));
}
