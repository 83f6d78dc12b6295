/*
 * Ties the commands of a service to the permissions, server scripts and workflow state of one
 * attribute and action. Definitions are looked up through the marketplace at each call and not
 * kept here. Before a command the verb and the user's right are checked and the server's before
 * step may run; afterwards the after step may. For the workflow, OpenTask has to store the task ID
 * before SetProcessInfo reads a document, and BroadcastMsg then compares messages with the process
 * ID stored from it.
 */
#include "client/base/kernel/PPActivity.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPRights.h"
#include "client/base/kernel/PPServerLink.h"
#include "core/base/PCVariantConvert.h"
#include "core/base/PCXML.h"
#include "core/gui/QVUserInteraction.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVText.h"

namespace {

// An integer attribute of the process document; the platform's conversion error for another text.
int intAttribute(const XMLNode& node, const QString& name) {
    return VariantToInt(PCVariant(node.Attributes(name)));
}

} // namespace

PPActivity::PPActivity(PPService* service, const QString& attERI, const QString& actionCode)
    : PCObject(nullptr), AttERI(attERI), ActionCode(actionCode), Service(service) {}

PPActivity::~PPActivity() = default;

PCAttributeDef* PPActivity::GetAttDef() const {
    return Marketplace ? Marketplace->GetAttDefByERI(AttERI) : nullptr;
}

PCActionDef* PPActivity::GetActionDef() const {
    PCAttributeDef* def = GetAttDef();
    return def ? def->GetActionDef(ActionCode) : nullptr;
}

void PPActivity::BeforeInstCommand(PPCommand* command, PPDataPack* packet) {
    // Without an action definition there is nothing that disables a verb.
    PCActionDef* action = GetActionDef();
    bool permitted = !action || action->GetIsEnabledCommand(qv::upTrim(command->Verb));
    // The user's login must grant the action too (the server checks it again).
    if (permitted && action)
        if (PPRights* rights = PPRights::current())
            permitted = rights->HasActionRight(AttERI, ActionCode);
    // Must come before serverStep, or a refused command would still run its before-scripts on the
    // server.
    if (!permitted)
        throw Exception(QStringLiteral("无权限执行此命令"));
    serverStep(command, packet, true);
}

void PPActivity::AfterInstCommand(PPCommand* command, PPDataPack* packet) {
    serverStep(command, packet, false);
}

// Calls the server only when the packet holds IDs for AttERI and a script exists for the verb, so
// a command without scripts costs no server call. A null packet counts as one without IDs.
void PPActivity::serverStep(PPCommand* command, PPDataPack* packet, bool before) {
    const QString verb = qv::upTrim(command->Verb);
    const QString ids = packet ? packet->GetIDsOfERI(AttERI) : QString();
    if (ids.isEmpty() || AttERI.isEmpty() || ActionCode.isEmpty() || verb.isEmpty())
        return;
    PCAttributeDef* def = GetAttDef();
    // The attribute's script takes precedence; the action's is looked up only when the attribute
    // has none. What is found merely decides whether to call: the server receives the ERI, action,
    // IDs and verb, not the script.
    XMLNode scripts = before ? def->GetPSBefScripts(verb) : def->GetPSAftScripts(verb);
    if (!scripts)
        if (PCActionDef* action = GetActionDef())
            scripts = before ? action->GetPSBefScripts(verb) : action->GetPSAftScripts(verb);
    if (!scripts)
        return;
    ASAppServer* facade = PPServerLink::of(AttERI).GetFacade();
    const QString message = before ? facade->BeforeInstCommand(AttERI, ActionCode, ids, verb)
                                   : facade->AfterInstCommand(AttERI, ActionCode, ids, verb);
    // A message is only shown. Even in the before step it does not stop the command; that takes an
    // exception.
    if (!qv::trimStr(message).isEmpty())
        QVUserInteraction::current().sysMessage(message);
}

bool PPActivity::EnvIDChanged(PPCommand*, PPDataPack*) {
    return true;
}

void PPActivity::OpenTask(const QString& taskID) {
    TaskID = taskID;
}

// Only an empty ID has an effect, and the ID itself is not stored. As TaskID is cleared too, a
// later SetProcessInfo finds no task status until OpenTask is called again.
void PPActivity::SetEntityID(const QString& id) {
    PCActionDef* action = GetActionDef();
    if (action && action->GetHasFlow() && id.isEmpty()) {
        ProcessID.clear();
        TaskID.clear();
        TranID.clear();
    }
}

void PPActivity::SetActive(bool active) {
    Active = active;
}

// Empty text drops the document but leaves the IDs, flags and Status as they were.
void PPActivity::SetProcessInfo(const QString& text) {
    ProcessDoc.reset();
    if (text.isEmpty())
        return;
    ProcessDoc = std::make_unique<PCXML>();
    ProcessDoc->LoadFromXML(text);
    const XMLNode root = ProcessDoc->DocumentElement();
    // Read before the IDs and flags change: a STATUS that is no integer raises here while they
    // still hold their former values, although ProcessDoc is already the new document.
    const int processStatus = intAttribute(root, QStringLiteral("STATUS"));
    TranID = root.Attributes(QStringLiteral("TRANID"));
    ProcessID = root.Attributes(QStringLiteral("ID"));
    PPMetaDataMngrCOMP* manager = Marketplace ? Marketplace->GetMetaDataMngrCOMP(AttERI) : nullptr;
    const QString user = manager && manager->getSession() ? qv::upTrim(manager->getSession()->getUserID()) : QString();
    // Reset before the search, so that a document without the task does not keep the flags of the
    // one before.
    HasTask = false;
    HasExecution = false;
    Status = 0;
    if (TaskID.isEmpty())
        return;
    const QString task = qv::upTrim(TaskID);
    for (XMLNode a = root.FirstChild(); a; a = a.NextSibling()) {
        if (!a.IsElement() || qv::upTrim(a.NodeName()) != QLatin1String("ACTIVITY") ||
            qv::upTrim(a.Attributes(QStringLiteral("ID"))) != task)
            continue;
        const int activityStatus = intAttribute(a, QStringLiteral("STATUS"));
        // The process status wins unless it is 1, when the activity's own status counts: process 2
        // with activity 3 gives 2, process 1 with activity 3 gives 3. Only the low byte is kept.
        Status = quint8(processStatus & 0xFF);
        if (Status == 1)
            Status = quint8(activityStatus & 0xFF);
        // Goes through all children because the user may have both a TASK and an EXECUTION node,
        // which set separate flags.
        for (XMLNode c = a.FirstChild(); c; c = c.NextSibling()) {
            if (!c.IsElement() || qv::upTrim(c.Attributes(QStringLiteral("EMPLOYEEID"))) != user)
                continue;
            const QString name = qv::upTrim(c.NodeName());
            if (name == QLatin1String("TASK"))
                HasTask = true;
            else if (name == QLatin1String("EXECUTION"))
                HasExecution = true;
        }
        // Only the first activity with the task's ID counts.
        return;
    }
}

void PPActivity::BroadcastMsg(PPDataPack* packet, bool& handled) {
    handled = false;
    PCActionDef* action = GetActionDef();
    if (!action || !action->GetHasFlow())
        return;
    PCXML doc;
    doc.LoadFromXML(packet->Content);
    // A message about another workflow instance is left alone, with handled still false.
    if (qv::upTrim(doc.DocumentElement().Attributes(QStringLiteral("ID"))) != qv::upTrim(ProcessID))
        return;
    SetProcessInfo(packet->Content);
    // Set last, so it stays false when SetProcessInfo raises.
    handled = true;
}
