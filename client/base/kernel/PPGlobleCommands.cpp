/*
 * Only constructs the service base; running commands is left to subclasses.
 */
#include "client/base/kernel/PPGlobleCommands.h"

PPGlobleCommands::PPGlobleCommands(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}
