#pragma once
// The designer's item of a data-set attribute of an entity: read-only as the plain attribute, until its own
// page arrives.
#include "client/model/designer/PPDomainModelItemAttribute.h"

class PPDomainModelItemDataSet : public PPDomainModelItemAttribute {
    Q_OBJECT

public:
    using PPDomainModelItemAttribute::PPDomainModelItemAttribute;
};
