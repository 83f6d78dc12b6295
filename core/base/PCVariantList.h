#pragma once
// Named values of any type (the parameters workflow events carry), kept by name trimmed and
// upper-cased, in insertion order; each item keeps the name as it was first given.
#include "core/base/PCSet.h"
#include "core/base/PCVariantValueObject.h"
#include "platform/PCVariant.h"

#include <QString>

class PCVariantList {
public:
    PCVariantList();
    ~PCVariantList();
    PCVariantList(const PCVariantList&) = delete;
    PCVariantList& operator=(const PCVariantList&) = delete;

    // Replaces the value stored under the name, or adds an item holding the name as passed.
    void setValue(const QString& name, const PCVariant& value);
    bool hasValue(const QString& name) const;
    // The stored value; Null when there is none.
    PCVariant getValue(const QString& name) const;
    // The items in insertion order (owned by the list).
    const PCSet<PCVariantValueObject>& values() const { return values_; }

private:
    PCSet<PCVariantValueObject> values_{true};
};
