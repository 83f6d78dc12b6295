/*
 * Hands each group value to the set as a new object under its field name; a lookup returns a plain
 * value, so callers have no null pointer to handle.
 */
#include "core/data/PCDataSetCrossTableColumn.h"

PCDataSetCrossTableColumn::PCDataSetCrossTableColumn()
    : PCObject(nullptr), ColValues(new PCSet<PCVariantValue>(true)) {}

PCDataSetCrossTableColumn::~PCDataSetCrossTableColumn() = default;

void PCDataSetCrossTableColumn::AddColValue(const QString& fieldName, const PCVariant& value) {
    ColValues->Add(fieldName, new PCVariantValue(value));
}

PCVariant PCDataSetCrossTableColumn::getValues(const QString& fieldName) const {
    PCVariantValue* v = ColValues->Find(fieldName);
    return v ? v->Value : PCVariant(QString());
}
