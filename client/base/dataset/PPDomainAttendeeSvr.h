#pragma once
// The lookup service "_PP.ATD.SVRATD".
#include "client/base/framework/PPService.h"

class PPDomainAttendeeSvr : public PPService {
    Q_OBJECT

public:
    PPDomainAttendeeSvr(PPEntity* entity, const QString& code);
};
