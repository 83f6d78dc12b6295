#pragma once
// The menu and toolbar service "_PP.MDI.SVRMTB".
#include "client/base/kernel/PPService.h"

class PPDomainMenuAndToolBarSvr : public PPService {
    Q_OBJECT

public:
    PPDomainMenuAndToolBarSvr(PPEntity* entity, const QString& code);
};
