#pragma once
// Turns a flat data set (the source, dimension 1) into its cross table (dimension 2): one row per
// distinct combination of row fields, one column per column group and value field, and one sum
// column per value field. Keeps both sides in step: values from the source into the cells, edited
// cells back into the source, in bulk or one field at a time. Owned by the cross-table data set.
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"
#include "core/base/PCSet.h"
#include "core/base/PCStringList.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSetCrossTableColumn.h"
#include "platform/PCVariant.h"

#include <QString>

class PCDataSet;
class QVField;

class PCDataSetCrossTableMngr : public PCObject {
    Q_OBJECT

public:
    // Reads the definition node; "交叉表定义错误" when it is null.
    PCDataSetCrossTableMngr(PCDataSet* crossDS, const XMLNode& node);
    ~PCDataSetCrossTableMngr() override;

    PCPtr<PCStringList> RowIDFields, ColIDFields, RowFields, ColFields, ValueFields;
    QString RowSort, ColSort;
    PCPtr<PCSet<PCDataSetCrossTableColumn>> Columns; // value columns first, then the sum columns
    bool Duplicate = false;
    PCDataSet* CrossDS = nullptr;  // not owned
    PCDataSet* SourceDS = nullptr; // not owned

    // Builds the cross table's structure and rows from the source's distinct retrieval. The handler
    // (distRetrieve of the source) must leave in the table it is given one record per distinct
    // combination of the listed fields, with those fields, in the given order; without one this fails.
    void Convert();
    // Fills the cells and sums from the source's records (passing the filter, when one is given).
    void UpdateDataFrom(const QString& filter);
    // Writes every value cell back into the source, appending the records that are missing.
    void UpdateDataTo();
    // One source field of the source's current record into its cell; the text is not used.
    void UpdateDataFrom(QVField* sourceField, const QString& text);
    // One cell of the cross table's current row back into the source.
    void UpdateDataTo(QVField* crossField);
    void Clear();

    PCSet<PCDataSetCrossTableColumn>* getColumns() const { return Columns.Ptr(); }
    PCDataSetCrossTableColumn* getFileCol(const QVField* field) const;
    PCDataSetCrossTableColumn* getColumnOfRecord(const QString& valueFieldName) const;
    int gotoDim1Record(PCDataSetCrossTableColumn* column);
    int gotoDim2Record();
    PCVariant getCrossField(const QString& valueFieldName, int n) const;
    PCVariant getCrossValue(const QString& valueFieldName, int n, const QString& colFieldName) const;
    PCVariant getCrossValueByCol(const QString& valueFieldName, const QString& colFieldName, const QString& colValue,
                                 const QString& colFieldName2) const;
    PCVariant getCrossValueSum(const QString& valueFieldName) const;

private:
    QString groupKeyOfSource() const;
};
