#pragma once
// The designer's item of an edit attribute of an entity: read-only as the plain attribute, until its own
// page arrives.
#include "client/model/designer/PPDomainModelItemAttribute.h"

class PPDomainModelItemEdit : public PPDomainModelItemAttribute {
    Q_OBJECT

public:
    using PPDomainModelItemAttribute::PPDomainModelItemAttribute;
};
