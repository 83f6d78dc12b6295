/*
 * Keeps named variants in a set that owns its items; writing looks the name up first.
 */
#include "core/base/PCVariantList.h"

PCVariantList::PCVariantList() = default;

PCVariantList::~PCVariantList() = default;

void PCVariantList::setValue(const QString& name, const PCVariant& value) {
    if (PCVariantValueObject* item = values_.Find(name)) {
        // The item keeps its place and the first spelling of its name.
        item->Value = value;
        return;
    }
    values_.Add(name, new PCVariantValueObject(name, value));
}

bool PCVariantList::hasValue(const QString& name) const {
    return values_.Find(name) != nullptr;
}

PCVariant PCVariantList::getValue(const QString& name) const {
    const PCVariantValueObject* item = values_.Find(name);
    return item ? item->Value : PCVariant::null();
}
