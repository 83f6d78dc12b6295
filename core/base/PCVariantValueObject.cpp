/*
 * Pairs a name with a value, both as passed.
 */
#include "core/base/PCVariantValueObject.h"

PCVariantValueObject::PCVariantValueObject(const QString& name, const PCVariant& value)
    : PCObject(nullptr), Value(value), Name(name) {}
