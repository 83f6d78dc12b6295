#pragma once
// The rights service "_PP.APP.SVRRIT".
#include "client/base/framework/PPService.h"

class PPDomainRightSvr : public PPService {
    Q_OBJECT

public:
    PPDomainRightSvr(PPEntity* entity, const QString& code);
};
