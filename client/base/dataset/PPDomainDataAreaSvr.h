#pragma once
// The data-area service "_PP.DAT.SVRAREA"; one shared instance.
#include "client/base/kernel/PPService.h"

class PPDomainDataAreaSvr : public PPService {
    Q_OBJECT

public:
    PPDomainDataAreaSvr(PPEntity* entity, const QString& code, void* param);
};
