#pragma once
// The main window's frame service "_PP.MDI.SVRMDI".
#include "client/base/framework/PPService.h"

class PPDomainMDIFrmSvr : public PPService {
    Q_OBJECT

public:
    PPDomainMDIFrmSvr(PPEntity* entity, const QString& code);
};
