/*
 * Hands entity and code to PPService, with null as third argument.
 */
#include "client/base/kernel/PPDataSetService.h"

PPDataSetService::PPDataSetService(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}
