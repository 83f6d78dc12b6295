#include "client/edit/embedded/PPDomainSubEntitySvr.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/embedded/PPActivitySubEntitySimple.h"
#include "client/edit/embedded/PPDomainSubEntityIReq.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVText.h"

PPDomainSubEntitySvr::PPDomainSubEntitySvr(PPEntity* entity, const QString& code, void* sheet)
    : PPServiceVisible(entity, code, sheet) {}

PPActivity* PPDomainSubEntitySvr::CreateActivity(const QString& attERI, const QString& actionCode) {
    PCAttributeDef* def = Marketplace ? Marketplace->GetAttDefByERI(attERI) : nullptr;
    PCActionDef* action = def ? def->GetActionDef(actionCode) : nullptr;
    if (action && qv::upTrim(action->GetActionNode().Attributes(QStringLiteral("TYPE"))) == QLatin1String("SIMPLE"))
        return new PPActivitySubEntitySimple(this, attERI, actionCode);
    return PPService::CreateActivity(attERI, actionCode);
}

PPDomainSubEntityIReq* PPDomainSubEntitySvr::GetSubEntityReq() const {
    return Requirements->Count() > 0 ? qobject_cast<PPDomainSubEntityIReq*>(Requirements->Items(0)) : nullptr;
}
