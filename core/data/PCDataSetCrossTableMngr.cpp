/*
 * Turns a flat source data set into a cross table and carries values between the two. Convert
 * reads the distinct row and column groups of the source, builds the columns, and fills the cross
 * table with row fields only; UpdateDataFrom brings in the values and UpdateDataTo writes them
 * back. The two goto methods link the tables by moving one cursor to match the other, so the
 * current rows are shared state that most calls depend on. Value columns come before sum columns
 * in Columns, and the write-back of a single field relies on that order.
 */
#include "core/data/PCDataSetCrossTableMngr.h"

#include "core/base/PCVariantConvert.h"
#include "core/data/PCDataSet.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QStringList>

#include <memory>

namespace {

QStringList itemsOf(const PCStringList* list) {
    QStringList out;
    for (int i = 0; i < list->Count(); ++i)
        out.append(list->Strings(i));
    return out;
}

// A sort list "A~B" as the order list "A,B" of the distinct retrieval.
QString orderList(const QString& sort) {
    PCStringList items(sort);
    return itemsOf(&items).join(QLatin1Char(','));
}

bool namedIn(const PCStringList* list, const QString& name) {
    return list->IndexOf(name) >= 0;
}

// Gives a table its read-only flag back on every way out.
class ReadOnlyLift {
public:
    // The old flag is read in the initializer list, before the body lifts it.
    explicit ReadOnlyLift(QVTable& table) : table_(table), was_(table.readOnly()) { table.setReadOnly(false); }
    ~ReadOnlyLift() { table_.setReadOnly(was_); }
    ReadOnlyLift(const ReadOnlyLift&) = delete;
    ReadOnlyLift& operator=(const ReadOnlyLift&) = delete;

private:
    QVTable& table_;
    bool was_;
};

[[noreturn]] void noColumn() {
    throw Exception(QStringLiteral("无法获得一维数据集对应的二维表列"));
}

[[noreturn]] void noSourceRecord() {
    throw Exception(QStringLiteral("无法找到一维数据集中的记录"));
}

} // namespace

// Called on the data set that becomes the cross table. SourceDS has to be set before Convert,
// which raises without it. The manager stays in CrossTableMngr, and the caller gets a plain
// pointer to it.
PCDataSetCrossTableMngr* PCDataSet::ConvertToCrossTable(PCDataSet* source, const XMLNode& node) {
    CrossTableMngr = new PCDataSetCrossTableMngr(this, node);
    CrossTableMngr->SourceDS = source;
    CrossTableMngr->Convert();
    return CrossTableMngr.Ptr();
}

PCDataSetCrossTableMngr::PCDataSetCrossTableMngr(PCDataSet* crossDS, const XMLNode& node) : PCObject(crossDS) {
    if (!node)
        throw Exception(QStringLiteral("交叉表定义错误"));
    RowIDFields = new PCStringList(node.Attributes(QStringLiteral("ROWIDFIELDS")));
    ColIDFields = new PCStringList(node.Attributes(QStringLiteral("COLIDFIELDS")));
    RowFields = new PCStringList(node.Attributes(QStringLiteral("ROWFIELDS")));
    ColFields = new PCStringList(node.Attributes(QStringLiteral("COLFIELDS")));
    ValueFields = new PCStringList(node.Attributes(QStringLiteral("VALUEFIELDS")));
    Duplicate = qv::isTrueText(node.Attributes(QStringLiteral("DUPLICATE")));
    RowSort = qv::trimStr(node.Attributes(QStringLiteral("ROWSORT")));
    ColSort = qv::trimStr(node.Attributes(QStringLiteral("COLSORT")));
    // Starts as an empty set, so column lookups made before Convert simply find nothing.
    Columns = new PCSet<PCDataSetCrossTableColumn>(true);
    CrossDS = crossDS;
}

PCDataSetCrossTableMngr::~PCDataSetCrossTableMngr() = default;

void PCDataSetCrossTableMngr::Convert() {
    if (!SourceDS || !SourceDS->distRetrieve)
        throw Exception(QStringLiteral("交叉表的一维数据集没有唯一值检索"));
    // Distinct applies to the whole list, not to the ID fields alone: an ID that occurs with two
    // different ROWFIELDS values gives two rows.
    const QString rowList = (itemsOf(RowIDFields.Ptr()) + itemsOf(RowFields.Ptr())).join(QLatin1Char(','));
    const QString colList = (itemsOf(ColIDFields.Ptr()) + itemsOf(ColFields.Ptr())).join(QLatin1Char(','));
    QVTable rowTable, colTable;
    SourceDS->distRetrieve(SourceDS, rowList, orderList(RowSort), &rowTable);
    SourceDS->distRetrieve(SourceDS, colList, orderList(ColSort), &colTable);

    // The new columns replace the old ones only when the whole structure could be built.
    PCPtr<PCSet<PCDataSetCrossTableColumn>> columns(new PCSet<PCDataSetCrossTableColumn>(true));
    // The number runs on across groups. Groups N and S with value fields QTY and AMT give F0 for
    // N~QTY, F1 for N~AMT, F2 for S~QTY and F3 for S~AMT. The value columns of one group are thus
    // neighbours, which UpdateDataTo uses.
    int number = 0;
    for (colTable.first(); !colTable.eof(); colTable.next()) {
        // Both this key and the one looked up for a source record are made of trimmed values,
        // so values with blanks around them still find their column.
        QStringList parts;
        for (int i = 0; i < ColIDFields->Count(); ++i)
            parts.append(qv::trimStr(VariantToString(colTable.fieldByName(ColIDFields->Strings(i)).value())));
        const QString key = parts.join(QLatin1Char('~'));
        for (int v = 0; v < ValueFields->Count(); ++v) {
            auto col = std::make_unique<PCDataSetCrossTableColumn>();
            col->ValueField = ValueFields->Strings(v);
            col->CrossFieldName = QStringLiteral("F") + QString::number(number++);
            col->ColIDText = key;
            col->ColumnKey = key + QLatin1Char('~') + col->ValueField;
            for (const PCStringList* list : {ColIDFields.Ptr(), ColFields.Ptr()})
                for (int i = 0; i < list->Count(); ++i)
                    col->AddColValue(list->Strings(i), colTable.fieldByName(list->Strings(i)).value());
            // The key is copied first because C++ doesn't fix the order in which arguments are
            // evaluated: release() could empty the pointer before the key is read through it.
            const QString columnKey = col->ColumnKey;
            columns->Add(columnKey, col.release());
        }
    }
    // Fixed before the sum columns are added, so that the loops below look at value columns only.
    const int valueColumns = columns->Count();
    for (int v = 0; v < ValueFields->Count(); ++v) {
        auto sum = std::make_unique<PCDataSetCrossTableColumn>();
        sum->ValueField = ValueFields->Strings(v);
        // A sum column's field carries the name of the value field itself; getCrossValueSum
        // recognises it by that. ColumnKey stays empty, which marks it as calculated.
        sum->CrossFieldName = sum->ValueField;
        for (int i = 0; i < valueColumns; ++i) {
            const PCDataSetCrossTableColumn* c = columns->Items(i);
            if (c->ValueField != sum->ValueField)
                continue;
            // For QTY in the example above the formula becomes isnull(F0,0) + isnull( F2,0) and
            // SumFields becomes F0~F2. The isnull makes cells without a source record count as 0.
            if (sum->Formula.isEmpty()) {
                sum->Formula = QStringLiteral(" isnull(") + c->CrossFieldName + QStringLiteral(",0)");
                sum->SumFields = c->CrossFieldName;
            } else {
                sum->Formula += QStringLiteral(" + isnull( ") + c->CrossFieldName + QStringLiteral(",0)");
                sum->SumFields += QLatin1Char('~') + c->CrossFieldName;
            }
        }
        const QString key = sum->ValueField;
        columns->Add(key, sum.release());
    }

    // Built as a separate table first, so an error up to this point or while filling it leaves the
    // cross data set as it was.
    QVTable cross;
    for (int i = 0; i < rowTable.fieldCount(); ++i) {
        const QVField* f = rowTable.field(i);
        cross.addFieldDef(f->name(), f->type(), f->size(), false, f->precision());
    }
    for (int i = 0; i < columns->Count(); ++i) {
        const PCDataSetCrossTableColumn* c = columns->Items(i);
        // Value and sum columns both take type, size and precision from the source's value field,
        // so that field must exist in the source.
        const QVField& f = SourceDS->DS->fieldByName(c->ValueField);
        cross.addFieldDef(c->CrossFieldName, f.type(), f.size(), false, f.precision());
    }
    cross.createTable();
    for (rowTable.first(); !rowTable.eof(); rowTable.next()) {
        // Rows arrive as loaded data: the cross table starts without a change log.
        QList<PCVariant> values;
        // The values must follow the order in which the fields were defined, row fields first. A
        // field the retrieval returned beyond the two row lists is filled with null.
        for (int i = 0; i < rowTable.fieldCount(); ++i) {
            const QVField* f = rowTable.field(i);
            values.append(namedIn(RowIDFields.Ptr(), f->name()) || namedIn(RowFields.Ptr(), f->name())
                              ? f->value()
                              : PCVariant::null());
        }
        cross.appendLoaded(values);
    }
    CrossDS->CloseAll();
    CrossDS->DS->copyFrom(cross);
    CrossDS->DS->first();
    // Replaced last, together with the table it describes. Column pointers handed out earlier
    // belong to the old set and must not be used after this.
    Columns = std::move(columns);
}

// Reads the source's current row and must build the key just as Convert does, with the same
// fields, order, trimming and separator; otherwise no column would be found.
QString PCDataSetCrossTableMngr::groupKeyOfSource() const {
    QStringList parts;
    for (int i = 0; i < ColIDFields->Count(); ++i)
        parts.append(qv::trimStr(VariantToString(SourceDS->DS->fieldByName(ColIDFields->Strings(i)).value())));
    return parts.join(QLatin1Char('~'));
}

// Returns null when the group wasn't in the source at the time of Convert, for example for a
// record added later with a new group value.
PCDataSetCrossTableColumn* PCDataSetCrossTableMngr::getColumnOfRecord(const QString& valueFieldName) const {
    return Columns->Find(groupKeyOfSource() + QLatin1Char('~') + valueFieldName);
}

PCDataSetCrossTableColumn* PCDataSetCrossTableMngr::getFileCol(const QVField* field) const {
    for (int i = 0; field && i < Columns->Count(); ++i)
        if (Columns->Items(i)->CrossFieldName == field->name())
            return Columns->Items(i);
    return nullptr;
}

// Looks for the source record that belongs to the cross table's current row and the given column,
// and leaves the source cursor on it. The scan starts at the first record on every call. Without a
// match a new record is appended, so calling this can change the source.
int PCDataSetCrossTableMngr::gotoDim1Record(PCDataSetCrossTableColumn* column) {
    QVTable& src = *SourceDS->DS;
    QVTable& cross = *CrossDS->DS;
    for (src.first(); !src.eof(); src.next()) {
        bool match = true;
        for (int i = 0; match && i < RowIDFields->Count(); ++i) {
            const QString& f = RowIDFields->Strings(i);
            match = src.fieldByName(f).value() == cross.fieldByName(f).value();
        }
        for (int i = 0; match && i < ColIDFields->Count(); ++i) {
            const QString& f = ColIDFields->Strings(i);
            match = src.fieldByName(f).value() == column->getValues(f);
        }
        if (match)
            return src.recNo();
    }
    // The new record gets the row fields from the cross row and the group fields from the column.
    // The value fields are left for the caller to fill.
    src.append();
    for (const PCStringList* list : {RowIDFields.Ptr(), RowFields.Ptr()})
        for (int i = 0; i < list->Count(); ++i) {
            SourceDS->beginEdit();
            src.fieldByName(list->Strings(i)).setValue(cross.fieldByName(list->Strings(i)).value());
        }
    for (const PCStringList* list : {ColIDFields.Ptr(), ColFields.Ptr()})
        for (int i = 0; i < list->Count(); ++i) {
            SourceDS->beginEdit();
            src.fieldByName(list->Strings(i)).setValue(column->getValues(list->Strings(i)));
        }
    SourceDS->endEdit();
    return src.recNo();
}

// The opposite direction: moves the cross table to the row with the source record's row IDs, or
// returns -1 when there is none.
int PCDataSetCrossTableMngr::gotoDim2Record() {
    QList<PCVariant> values;
    for (int i = 0; i < RowIDFields->Count(); ++i)
        values.append(SourceDS->DS->fieldByName(RowIDFields->Strings(i)).value());
    // The field list for locate is joined with semicolons, and the values above follow the same
    // order. The list keeps this separator afterwards.
    RowIDFields->Separator = QStringLiteral(";");
    QVTable& cross = *CrossDS->DS;
    if (!cross.locate(RowIDFields->GetSeparatorString(), values))
        return -1;
    return cross.recNo();
}

void PCDataSetCrossTableMngr::UpdateDataFrom(const QString& filter) {
    QVTable& src = *SourceDS->DS;
    QVTable& cross = *CrossDS->DS;
    ReadOnlyLift lift(cross);
    // The filter is applied only when it really differs, ignoring case and outer blanks. It stays
    // on the source after the call.
    if (qv::upTrim(filter) != qv::upTrim(SourceDS->GetFilter()))
        SourceDS->SetFilter(filter);
    for (src.first(); !src.eof(); src.next()) {
        // A record without a cross row is passed over, while a missing column below raises. If
        // several records fall on the same cell, the last one read wins.
        if (gotoDim2Record() <= 0)
            continue;
        for (int v = 0; v < ValueFields->Count(); ++v) {
            const QVField& f = src.fieldByName(ValueFields->Strings(v));
            PCDataSetCrossTableColumn* col = getColumnOfRecord(f.name());
            if (!col)
                noColumn();
            CrossDS->beginEdit();
            cross.fieldByName(col->CrossFieldName).setValue(f.value());
        }
    }
    // Sums need a second pass because their formulas read the value cells, which are complete only
    // after all source records are through. Value columns have no formula and are skipped.
    for (cross.first(); !cross.eof(); cross.next()) {
        for (int i = 0; i < Columns->Count(); ++i) {
            const PCDataSetCrossTableColumn* col = Columns->Items(i);
            if (qv::trimStr(col->Formula).isEmpty())
                continue;
            CrossDS->beginEdit();
            cross.fieldByName(col->CrossFieldName).setValue(CrossDS->GetValues(col->Formula));
        }
    }
    CrossDS->endEdit();
}

void PCDataSetCrossTableMngr::UpdateDataTo() {
    QVTable& src = *SourceDS->DS;
    QVTable& cross = *CrossDS->DS;
    for (cross.first(); !cross.eof(); cross.next()) {
        const PCDataSetCrossTableColumn* located = nullptr;
        for (int i = 0; i < Columns->Count(); ++i) {
            PCDataSetCrossTableColumn* col = Columns->Items(i);
            if (col->getIsCalculateCol())
                continue;
            // The source record is searched once per column group: F0 and F1 of group N share one
            // search, and F2 starts the next. The remembered column is reset for each cross row,
            // as the row IDs change with it.
            if (!located || qv::upTrim(col->ColIDText) != qv::upTrim(located->ColIDText)) {
                // Value cells are written back whether or not they hold anything, so a group
                // without a source record for this row gets one appended.
                if (gotoDim1Record(col) < 0)
                    noSourceRecord();
                located = col;
            }
            SourceDS->beginEdit();
            src.fieldByName(col->ValueField).setValue(cross.fieldByName(col->CrossFieldName).value());
        }
    }
}

// Carries one changed field over. The source cursor must stand on the changed record, since both
// the row and the column are derived from it.
void PCDataSetCrossTableMngr::UpdateDataFrom(QVField* sourceField, const QString& text) {
    Q_UNUSED(text);
    if (!sourceField)
        throw Exception(QStringLiteral("必须提供需要同步的字段"));
    // Fields that aren't value fields and records without a cross row are ignored without an
    // error.
    if (!namedIn(ValueFields.Ptr(), sourceField->name()) || gotoDim2Record() <= 0)
        return;
    PCDataSetCrossTableColumn* col = getColumnOfRecord(sourceField->name());
    if (!col)
        noColumn();
    CrossDS->setFieldValue(col->CrossFieldName, sourceField->value());
}

void PCDataSetCrossTableMngr::UpdateDataTo(QVField* crossField) {
    if (Columns->Count() == 0)
        throw Exception(QStringLiteral("只能够同步值类型列"));
    if (!crossField)
        return;
    PCDataSetCrossTableColumn* col = nullptr;
    for (int i = 0; !col && i < Columns->Count(); ++i) {
        PCDataSetCrossTableColumn* c = Columns->Items(i);
        // Sum columns stand last, so reaching one means that no value column has this field's
        // name. The search would end too early if the order in Columns were changed.
        if (c->getIsCalculateCol())
            return; // only value columns are written back
        if (c->CrossFieldName == crossField->name())
            col = c;
    }
    if (!col)
        return;
    // Taken before the search below moves the source cursor or appends a record.
    const PCVariant value = crossField->value();
    if (gotoDim1Record(col) < 0)
        noSourceRecord();
    SourceDS->setFieldValue(col->ValueField, value);
}

// Empties value and sum cells in all cross rows. The row fields and the source records stay.
void PCDataSetCrossTableMngr::Clear() {
    QVTable& cross = *CrossDS->DS;
    for (cross.first(); !cross.eof(); cross.next())
        for (int i = 0; i < Columns->Count(); ++i) {
            CrossDS->beginEdit();
            cross.fieldByName(Columns->Items(i)->CrossFieldName).clear();
        }
}

// Counts from 1 and includes the sum column: in the example, QTY gives F0 for 1, F2 for 2 and the
// sum column QTY for 3.
PCVariant PCDataSetCrossTableMngr::getCrossField(const QString& valueFieldName, int n) const {
    const QString name = qv::upTrim(valueFieldName);
    int count = 0;
    for (int i = 0; i < Columns->Count(); ++i) {
        const PCDataSetCrossTableColumn* c = Columns->Items(i);
        if (qv::upTrim(c->ValueField) == name && ++count == n)
            return PCVariant(c->CrossFieldName);
    }
    return PCVariant();
}

PCVariant PCDataSetCrossTableMngr::getCrossValue(const QString& valueFieldName, int n,
                                                 const QString& colFieldName) const {
    const QString name = qv::upTrim(valueFieldName);
    int count = 0;
    for (int i = 0; i < Columns->Count(); ++i) {
        const PCDataSetCrossTableColumn* c = Columns->Items(i);
        // Sum columns are skipped before counting, so 3 finds nothing here for QTY, unlike in
        // getCrossField. The test order matters: count may grow only for matching value columns.
        if (c->getIsCalculateCol() || qv::upTrim(c->ValueField) != name || ++count != n)
            continue;
        // Without a column field the result is the cell in the cross table's current row. With one
        // it is the group's own value, which doesn't depend on the row.
        if (qv::trimStr(colFieldName).isEmpty())
            return CrossDS->DS->fieldByName(c->CrossFieldName).value();
        return c->getValues(colFieldName);
    }
    return PCVariant();
}

// Finds the column by a group value instead of a number, ignoring case and outer blanks; the first
// match wins. Sum columns keep no group values and read as empty text, so an empty colValue can
// match them too.
PCVariant PCDataSetCrossTableMngr::getCrossValueByCol(const QString& valueFieldName, const QString& colFieldName,
                                                      const QString& colValue, const QString& colFieldName2) const {
    const QString name = qv::upTrim(valueFieldName);
    const QString wanted = qv::upTrim(colValue);
    for (int i = 0; i < Columns->Count(); ++i) {
        const PCDataSetCrossTableColumn* c = Columns->Items(i);
        if (qv::upTrim(c->ValueField) != name || qv::upTrim(VariantToString(c->getValues(colFieldName))) != wanted)
            continue;
        if (qv::trimStr(colFieldName2).isEmpty())
            return CrossDS->DS->fieldByName(c->CrossFieldName).value();
        return c->getValues(colFieldName2);
    }
    return PCVariant();
}

// Evaluates the sum column's formula on the current cross row instead of reading the stored cell,
// so the result doesn't depend on UpdateDataFrom having refreshed that cell.
PCVariant PCDataSetCrossTableMngr::getCrossValueSum(const QString& valueFieldName) const {
    const QString name = qv::upTrim(valueFieldName);
    PCVariant result;
    for (int i = 0; i < Columns->Count(); ++i) {
        const PCDataSetCrossTableColumn* c = Columns->Items(i);
        if (qv::upTrim(c->ValueField) != name || qv::upTrim(c->CrossFieldName) != name)
            continue;
        // A sum column without value columns (no column groups) has nothing to add up.
        result = qv::trimStr(c->Formula).isEmpty() ? PCVariant() : CrossDS->GetValues(c->Formula);
    }
    return result;
}
