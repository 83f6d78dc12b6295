#include "client/base/kernel/PPSheetHost.h"

PPSheetHost::PPSheetHost(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}
