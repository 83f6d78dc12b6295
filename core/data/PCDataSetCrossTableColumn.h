#pragma once
// One column of a cross table: a value column shows one value field for one column group;
// a sum column (empty ColumnKey) adds up the value columns of one value field.
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"
#include "core/base/PCSet.h"
#include "core/data/PCVariantValue.h"
#include "platform/PCVariant.h"

#include <QString>

class PCDataSetCrossTableColumn : public PCObject {
    Q_OBJECT

public:
    PCDataSetCrossTableColumn();
    ~PCDataSetCrossTableColumn() override;

    QString ValueField;
    QString ColumnKey;      // column-group key + "~" + ValueField; empty for a sum column
    QString ColIDText;      // the column-group key
    QString CrossFieldName; // the column's field in the cross table
    QString Formula;        // sum column: the formula that computes it
    QString SumFields;      // sum column: the CrossFieldNames it adds, "~" joined
    // Value column: the column group's value of each ColIDFields and ColFields field, by name.
    PCPtr<PCSet<PCVariantValue>> ColValues;

    void AddColValue(const QString& fieldName, const PCVariant& value);
    // The value kept under the name (trimmed, upper case); the empty text when there is none.
    PCVariant getValues(const QString& fieldName) const;
    bool getIsCalculateCol() const { return ColumnKey.isEmpty(); }
};
