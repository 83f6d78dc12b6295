/*
 * Keeps the raising service and the action code just as given, without trimming or checking them.
 */
#include "client/base/kernel/PPRequirement.h"

PPRequirement::PPRequirement(PPEntity* entity, const QString& code, void* owner)
    : PPAttribute(entity, code), Owner(owner) {}

PPRequirement::~PPRequirement() = default;

void PPRequirement::SetActionCode(const QString& actionCode) {
    ActionCode = actionCode;
}
