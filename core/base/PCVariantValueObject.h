#pragma once
// One named value of any type (items of the named-value lists kept for workflow events).
#include "core/base/PCObject.h"
#include "platform/PCVariant.h"

class PCVariantValueObject : public PCObject {
    Q_OBJECT

public:
    PCVariantValueObject(const QString& name, const PCVariant& value);

    PCVariant Value;
    QString Name;
};
