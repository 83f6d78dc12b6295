#pragma once
// The enterprise as the connection and the pool know it: the object a connection serves and the
// pool keeps its connections by, kept and compared, never called. ASEnterprise (enterprise/) is
// that object; ASEnterprise::of(connection) gives it back to the layers above.
#include "core/base/PCObject.h"

class ASDBEnterprise : public PCObject {
public:
    using PCObject::PCObject;
};
