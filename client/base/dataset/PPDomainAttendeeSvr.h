#pragma once
// The lookup service "_PP.ATD.SVRATD".
#include "client/base/kernel/PPService.h"

class PPDomainAttendeeSvr : public PPService {
    Q_OBJECT

public:
    PPDomainAttendeeSvr(PPEntity* entity, const QString& code);
};
