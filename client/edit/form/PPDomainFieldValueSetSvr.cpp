/*
 * Carries one command from the selected records to the server and back to the open sheets.
 * ExeCommand takes the ERI and action from the command and the IDs from the packet, then
 * SetFieldValue asks for a value, sends it through ServerSetFieldValue and turns the answer into a
 * count. The object keeps nothing of its own between these steps; everything is passed as
 * arguments. The class registers itself by name at program start.
 */
#include "client/edit/form/PPDomainFieldValueSetSvr.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCStringList.h"
#include "core/base/XMLNode.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVText.h"

namespace {

// The FIELDVALUE node of the action, the action's own before the attribute's; none when the
// definition or the action is unknown.
XMLNode fieldValueNode(const QString& eri, const QString& actionCode) {
    PCAttributeDef* def = Marketplace ? Marketplace->GetAttDefByERI(eri) : nullptr;
    PCActionDef* action = def ? def->GetActionDef(actionCode) : nullptr;
    return action ? action->GetOverideByPath(QStringLiteral("FIELDVALUE")) : XMLNode();
}

} // namespace

PPDomainFieldValueSetSvr::PPDomainFieldValueSetSvr(PPEntity* entity, const QString& code)
    : PPService(entity, code, nullptr) {}

void PPDomainFieldValueSetSvr::ExeCommand(PPCommand* command, PPDataPack* packet) {
    if (!command || !packet)
        return;
    const QString eri = qv::trimStr(command->DomainERI);
    // A packet has no IDs for an empty ERI: it is not asked.
    const QString ids = eri.isEmpty() ? QString() : qv::trimStr(packet->GetIDsOfERI(eri));
    const QString actionCode = qv::trimStr(command->ActionCode);
    if (eri.isEmpty() || ids.isEmpty() || actionCode.isEmpty())
        return;
    if (command->IsSameVerb(QStringLiteral("FvsSet")))
        SetFieldValue(eri, actionCode, ids);
}

void PPDomainFieldValueSetSvr::SetFieldValue(const QString& eri, const QString& actionCode, const QString& ids) {
    const XMLNode node = fieldValueNode(eri, actionCode);
    const QString title = node ? node.Attributes(QStringLiteral("TITLE")) : QString();
    // OPTIONS such as "A~B~C" gives three choices. The same list is filled again below with the
    // server's answer, so the choices are gone from then on.
    PCStringList list(node ? node.Attributes(QStringLiteral("OPTIONS")) : QString(), QStringLiteral("~"));
    const bool freeEntry = node && qv::upTrim(node.Attributes(QStringLiteral("CANEDIT"))) == QLatin1String("TRUE");
    // Without a Marketplace the value stays empty and the method returns here, which is why the
    // lines below use Marketplace untested.
    const QString value = Marketplace ? Marketplace->PromptForSelect(title, &list, freeEntry) : QString();
    if (value.isEmpty())
        return;
    // The answer is a "~"-joined list of IDs, so "12~15" counts as two updated records.
    list.SetSeparatorString(ServerSetFieldValue(eri, actionCode, ids, value));
    const int count = list.Count();
    if (count > 0) {
        PPDataPack changed(dptReread);
        // The packet carries the requested IDs, not the answered ones: if three were sent and two
        // updated, the sheets hear of three and the message says two.
        changed.SetSource(this, eri, QString());
        changed.SetIDsOfERI(eri, ids);
        if (PPMetaDataMngrCOMP* manager = Marketplace->GetMetaDataMngrCOMP(eri))
            manager->BroadcastMsg(&changed);
    }
    Marketplace->MessageBoxA(QStringLiteral("更新记录数为 ") + QString::number(count) + QStringLiteral("条"), 0);
}

// Kept virtual and apart so that a derived class can replace the server call while the prompt,
// broadcast and message stay the same. The ERI selects the server.
QString PPDomainFieldValueSetSvr::ServerSetFieldValue(const QString& eri, const QString& actionCode, const QString& ids,
                                                      const QString& value) {
    return PPEnterpriseServer::of(eri).SetFieldValueSvr(eri, actionCode, ids, value);
}

namespace {

const PPClassRegistration registration("PPDomainFieldValueSetSvr", PPMakeWithCode<PPDomainFieldValueSetSvr>);

} // namespace
