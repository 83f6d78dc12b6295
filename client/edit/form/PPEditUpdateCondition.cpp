/*
 * Evaluates a formula on the form's first editable data set and raises a PPException when it is
 * false. beforeModify asks Holds first and evaluates the message formula only after a failure.
 */
#include "client/edit/form/PPEditUpdateCondition.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/QVECTools.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "platform/QVText.h"

namespace {

PPDomainDataSetSvr* mainService(PPEditDSMngr* manager) {
    PCSet<PPEditDSEditable>* set = manager ? manager->getEditdsSet() : nullptr;
    return set && set->Count() > 0 ? set->Items(0)->GetDataSetSvr() : nullptr;
}

} // namespace

PPEditUpdateCondition::PPEditUpdateCondition(PPEditDSMngr* manager, const XMLNode& node)
    : PPEditEventListener(manager), node_(node), condition_(qv::trimStr(node.Attributes(QStringLiteral("CONDITION")))),
      messageExp_(qv::trimStr(node.Attributes(QStringLiteral("MESSAGEEXP")))) {}

bool PPEditUpdateCondition::Holds() const {
    if (condition_.isEmpty())
        return true;
    PPDomainDataSetSvr* service = mainService(GetManager());
    // A missing manager or an empty set of editable data sets counts as holding. beforeModify
    // relies on this: a failed condition means mainService found a data set, so it uses that
    // result unchecked.
    return !service || service->GetValues(condition_).toBool();
}

void PPEditUpdateCondition::beforeModify() {
    if (Holds())
        return;
    const QString message =
        messageExp_.isEmpty() ? QString() : VariantToStr(mainService(GetManager())->GetValues(messageExp_));
    throw PPException(QStringLiteral("(*不符合修改条件*) ") + message, nullptr);
}
