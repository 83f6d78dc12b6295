#include "client/base/kernel/PPFrameSvr.h"

PPFrameSvr::PPFrameSvr(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}
