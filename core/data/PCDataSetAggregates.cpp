// Operations of a data set over many rows at once: aggregates kept by the table and
// aggregates computed by walking rows, the share set's aggregates, distinct value lists, the
// FIND lookup, and copying and replacing rows between tables. Every walk holds the walked table
// with the table engine's QVWalkGuard: back on the row it stood on (where the walk keeps it) and
// its controls updating again, also when an error passes.
#include "core/data/PCDataSet.h"

#include "core/base/PCException.h"
#include "core/base/PCLog.h"
#include "core/base/PCStringList.h"
#include "core/base/PCVariantConvert.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <vector>

namespace {

// Keeps the read-only state of a table and gives it back at the end.
class KeepReadOnly {
public:
    // The flag is read here, so the object must be created before the caller's setReadOnly(false);
    // created after it, it would put back the lifted state.
    explicit KeepReadOnly(QVTable* t) : t_(t), readOnly_(t->readOnly()) {}
    ~KeepReadOnly() { t_->setReadOnly(readOnly_); }
    KeepReadOnly(const KeepReadOnly&) = delete;
    KeepReadOnly& operator=(const KeepReadOnly&) = delete;

private:
    QVTable* t_;
    bool readOnly_;
};

// Posts a pending edit or insert when leaving scope.
class PostAtEnd {
public:
    explicit PostAtEnd(QVTable* t) : t_(t) {}
    // A destructor that lets an error out ends the program, so a failing post is only logged and
    // the caller isn't told. Callers declare this object after KeepReadOnly and the walk guards.
    // Locals are destroyed in reverse order, so the post runs while the table is still writable
    // and its controls are still held.
    ~PostAtEnd() {
        try {
            if (t_->editing())
                t_->post();
        } catch (...) {
            qvWarning(lcCoreData, QStringLiteral("last copied row not posted: ") + qv::caughtMessage());
        }
    }
    PostAtEnd(const PostAtEnd&) = delete;
    PostAtEnd& operator=(const PostAtEnd&) = delete;

private:
    QVTable* t_;
};

// For each field of the destination, the source field of the same name (null when none).
std::vector<QVField*> matchFields(QVTable* dest, QVTable* source) {
    // The result is indexed by the destination's field position, and its pointers belong to the
    // source. It has to be built after the destination has its final fields, which is why
    // CopyDataFrom calls it after copying the structure.
    std::vector<QVField*> out;
    out.reserve(size_t(dest->fieldCount()));
    for (int i = 0; i < dest->fieldCount(); ++i)
        out.push_back(source->findField(dest->field(i)->name()));
    return out;
}

// AddAgg and GetAggValue both build the name here, so a value is found only for the index, level
// and expression it was added with. Operators, brackets and blanks are replaced because the result
// serves as a name.
QString aggName(const QString& indexName, int level, const QString& expression) {
    return qv::upTrim(QStringLiteral("AGG") + indexName + QString::number(level) +
                      PCTools::ReplaceChar(expression, QStringLiteral("() +-*/"), QStringLiteral("A")));
}

// Unassigned values and text that is no number count as 0 instead of stopping the sum: the rows "
// 12 ", "n/a" and "3" add up to 15.
double sumTerm(const PCVariant& v) {
    if (v.isUnassigned())
        return 0;
    double d = 0;
    return qv::strToFloat(qv::trimStr(VariantToString(v)), d) ? d : 0;
}

[[noreturn]] void raiseNotOpen(const QString& eri) {
    PCException::raise(QStringLiteral("PCDataSet"), eri, QStringLiteral("数据集没有打开"));
}

// Callers replace a 0 by their own default first. With 10 rows, 3 to 10 passes, while 3 to 11, 5
// to 4 and a negative first row raise. An empty source raises too, since the default range of
// CopyDataFrom becomes 1 to 0.
void checkCopyRange(const QString& eri, int firstRow, int lastRow, QVTable* source) {
    if (firstRow <= 0 || source->recordCount() < lastRow || lastRow < firstRow)
        throw PCException(3, eri, QStringLiteral("PCDataSet"), QStringLiteral("记录号错误,无法拷贝数据"));
}

} // namespace

// ---- aggregates kept by the table ----

QString PCDataSet::AddAgg(const QString& indexName, int level, const QString& expression) {
    const QString name = aggName(indexName, level, expression);
    // Looking the name up first lets AddAgg be called repeatedly with the same arguments: the
    // existing aggregate is kept and just gets its index name set again.
    if (QVAggregate* a = DS->findAggregate(name)) {
        a->setIndexName(indexName);
    } else {
        DS->setAggregatesActive(true);
        DS->addAggregate(name, expression, indexName, level).setActive(true);
    }
    return name;
}

// AddAgg must have run with the same three arguments. The results differ by cause: a blank
// expression gives 0, while a closed or empty table and an unknown aggregate give an unassigned
// value.
PCVariant PCDataSet::GetAggValue(const QString& indexName, int level, const QString& expression) {
    if (qv::trimStr(expression).isEmpty())
        return PCVariant(0);
    if (!DS->active() || DS->isEmpty())
        return PCVariant();
    QVAggregate* a = DS->findAggregate(aggName(indexName, level, expression));
    if (!a)
        return PCVariant();
    // Switched off and on again so that the value is read from a newly activated aggregate.
    a->setActive(false);
    a->setActive(true);
    return a->value();
}

// ---- aggregates computed by walking rows ----

PCVariant PCDataSet::GetAggValue(QVTable* table, const QString& kind, const QString& expression, int level,
                                 int firstRow, int lastRow) {
    if (qv::trimStr(expression).isEmpty())
        return PCVariant(0);
    // The range is tested for every level, though only a negative level takes its rows from it.
    // Other levels can pass 0 and 0.
    if (!table || !table->active() || table->isEmpty() || firstRow < 0 || table->recordCount() < lastRow)
        return PCVariant(0);
    // The group search below moves the cursor, so the row is remembered here, before the list
    // overload sets its own guard.
    QVWalkGuard keep(table);
    PCStringList rows;
    // The level picks the rows: negative takes firstRow to lastRow, positive takes the current
    // row's group at that level, and 0 takes the whole table. Only row numbers are gathered here;
    // the list overload does the computing.
    if (level < 0) {
        for (int n = firstRow; n <= lastRow; ++n)
            rows.Add(QString::number(n));
    } else if (level > 0) {
        // The current row's group: forward to the group's last row, then back from the row
        // before the current one to the group's first row.
        const int current = keep.recNo();
        // With a group in rows 4 to 7 and the cursor on 5, this loop collects 5, 6, 7 and the
        // backward one adds 4. The order doesn't matter to SUM, MIN or MAX. The record count test
        // ends the loop on the table's last row whatever the group state says.
        for (;;) {
            rows.Add(QString::number(table->recNo()));
            if ((table->groupState(level) & QVGroupLast) || table->recNo() >= table->recordCount())
                break;
            table->next();
        }
        if (current > 0) {
            table->setRecNo(current);
            // When the current row already opens its group there is nothing before it to add;
            // stepping back would take in a row of the previous group.
            if (!(table->groupState(level) & QVGroupFirst)) {
                while (table->recNo() > 1) {
                    table->prior();
                    rows.Add(QString::number(table->recNo()));
                    if (table->groupState(level) & QVGroupFirst)
                        break;
                }
            }
        }
    } else {
        const int count = table->recordCount();
        for (int n = 1; n <= count; ++n)
            rows.Add(QString::number(n));
    }
    return GetAggValue(table, kind, expression, &rows);
}

PCVariant PCDataSet::GetAggValue(QVTable* table, const QString& kind, const QString& expression,
                                 PCStringList* rowNumbers) {
    const bool open = table && table->active();
    QVField* field = open ? table->findField(qv::trimStr(expression)) : nullptr;
    // This asks the data set itself, not the passed table, and comes before the kind is checked:
    // without data even an unsupported kind returns 0 instead of raising.
    if (!GetHasData())
        return PCVariant(0);
    const QString k = qv::upTrim(kind);
    const bool isSum = k == QLatin1String("SUM");
    const bool isMax = k == QLatin1String("MAX") || k == QLatin1String("DATEMAX");
    const bool isMin = k == QLatin1String("MIN") || k == QLatin1String("DATEMIN");
    // SUM accepts a formula, but MIN and MAX compare the values of a real field. The date kinds
    // report a missing field at once, even for an empty row list; plain MIN and MAX do so at the
    // first row.
    if ((k == QLatin1String("DATEMAX") || k == QLatin1String("DATEMIN")) && !field)
        throw Exception(QStringLiteral("日期表达式必须是字段名称"));
    if (!isSum && !isMax && !isMin)
        throw Exception(QStringLiteral("不支持的函数"));
    const QString outOfRange = QStringLiteral("汇总函数记录号不再数据集记录范围内");

    QVWalkGuard walk(table);
    const int count = open ? table->recordCount() : 0;
    // MIN and MAX start unassigned so that the first value is taken as it is. Starting at 0 would
    // make the MAX of -5 and -3 come out as 0 instead of -3. An empty or null list gives 0 for SUM
    // and an unassigned value for the others.
    PCVariant running = isSum ? PCVariant(0) : PCVariant();
    const int n = rowNumbers ? rowNumbers->Count() : 0;
    for (int i = 0; i < n; ++i) {
        bool ok = false;
        const int no = qv::trimStr(rowNumbers->Strings(i)).toInt(&ok);
        if (!ok)
            throw VariantConversionError(
                QStringLiteral("'%1' is not a valid integer value").arg(rowNumbers->Strings(i)));
        // A number outside the rows would leave the cursor where it is and count a row twice.
        if (!table->active() || no > count || no < 1)
            throw Exception(outOfRange);
        // GetValues takes no row number, so the cursor must be placed before the expression is
        // evaluated.
        table->setRecNo(no);
        // MIN and MAX read the field: a name the table lacks is its field-not-found error.
        if (!isSum && !field)
            table->fieldByName(qv::trimStr(expression));
        if (isSum) {
            running = PCVariant(running.toDouble() + sumTerm(GetValues(expression)));
        } else {
            const PCVariant v = field->value();
            if (running.isUnassigned())
                running = v;
            else if (isMax ? PCVariant::compare(running, v) < 0 : PCVariant::compare(running, v) > 0)
                running = v;
        }
    }
    return running;
}

PCVariant PCDataSet::GetAggFilteredValue(QVTable* table, const QString& /*kind*/, const QString& valueFormula,
                                         const QString& conditionFormula) {
    if (!table || !table->active() || table->isEmpty())
        return PCVariant(0);
    QVWalkGuard walk(table);
    double sum = 0;
    for (table->first(); !table->eof(); table->next()) {
        if (!GetValues(conditionFormula).toBool())
            continue;
        // Both formulas are evaluated on the current row. The addition follows PCVariant's own
        // rules, not those of sumTerm, so text that is no number isn't turned into 0 here
        // beforehand.
        sum = (PCVariant(sum) + GetValues(valueFormula)).toDouble();
    }
    return PCVariant(sum);
}

// ---- share set ----

void PCDataSet::FreshShareSet() {}

PCVariant PCDataSet::ShareSetGetAggValue(const QString& expression) {
    QVTable* share = GetShareSet();
    if (!share || !share->active() || share->isEmpty())
        return PCVariant();
    const QString name = qv::upTrim(QStringLiteral("AGG_ShareSetIndex0") +
                                    PCTools::ReplaceChar(expression, QStringLiteral("() +-*/"), QStringLiteral("_")));
    // The returned value is built before locals are destroyed, so the aggregate still exists when
    // it is read. The clean-up drops all aggregates of the share set, not just this one, and runs
    // on an error as well.
    struct Cleanup {
        QVTable* t;
        ~Cleanup() {
            t->setAggregatesActive(false);
            t->clearAggregates();
        }
    } cleanup{share};
    share->setAggregatesActive(true);
    QVAggregate* a = share->findAggregate(name);
    if (!a) {
        a = &share->addAggregate(name, expression, QString(), 0);
        a->setActive(true);
    }
    return a->value();
}

// ---- value lists and lookups ----

QString PCDataSet::GetSeparatedValue(const QString& formula, const QString& separator, bool quoted) {
    if (!GetHasData())
        return QString();
    QVWalkGuard walk(DS);
    PCStringList list;
    list.Separator = separator;
    // Values keep the order of their first appearance, and empty texts are left out: rows A, B, A
    // and an empty one give A and B.
    for (DS->first(); !DS->eof(); DS->next()) {
        const QString text = VariantToString(GetValues(formula));
        if (!text.isEmpty() && list.IndexOf(text) < 0)
            list.Add(text);
    }
    return quoted ? list.GetQuotedString() : list.GetSeparatorString();
}

// The arguments are the key fields joined with "~", an extra condition, and the result, which is a
// field name or an aggregate expression. The current row of this data set supplies the key values,
// and the share set is searched for them.
PCVariant PCDataSet::FindExpValue(const PCVariantArray& args) {
    if (args.size() != 3)
        return PCVariant();
    const QString keyFields = VariantToString(args.at(0));
    const QString condition = qv::trimStr(VariantToString(args.at(1)));
    const QString result = qv::trimStr(VariantToString(args.at(2)));
    // A closed data set has no share set and nothing to find.
    QVTable* share = GetShareSet();
    if (!share || !DS->active())
        return PCVariant();
    PCStringList keys(keyFields, QStringLiteral("~"));
    // The filter set further down stays on the share set after the return, so each lookup first
    // takes off the previous one. If a key field is missing, the share set is left unfiltered.
    share->setFilter(QString());
    share->setFiltered(false);
    for (int i = 0; i < keys.Count(); ++i) {
        const QString name = qv::trimStr(keys.Strings(i));
        QVField* f = DS->findField(name);
        if (!f)
            return PCVariant();
        // Each key name is replaced in its own place by a comparison with the current row's value.
        // The brackets also keep the parts apart when they are joined by a bare AND without
        // blanks.
        keys.SetStrings(i, QStringLiteral("( ") + name + QStringLiteral(" = ") +
                               PCTools::FieldSQLStr(f->asString(), f->type()) + QStringLiteral(" )"));
    }
    keys.Separator = QStringLiteral("AND");
    const QString joined = keys.GetSeparatorString();
    QString filter;
    if (qv::trimStr(joined).isEmpty())
        filter = condition;
    else if (!condition.isEmpty())
        filter = joined + QStringLiteral(" AND ( ") + condition + QStringLiteral(" ) ");
    else
        filter = joined;
    if (!qv::trimStr(filter).isEmpty()) {
        share->setFilter(filter);
        share->setFiltered(true);
    }
    // A field name wins over an aggregate: the first row left by the filter gives the value. Any
    // other text, such as SUM(QTY), is computed as an aggregate while the filter is in force.
    if (QVField* f = share->findField(result)) {
        share->first();
        return share->isEmpty() ? PCVariant() : f->value();
    }
    return ShareSetGetAggValue(result);
}

// ---- copying and replacing rows ----

int PCDataSet::CopyDataFrom(QVTable* source, int firstRow, int lastRow) {
    if (!source || !source->active())
        raiseNotOpen(DataSetERI);
    // Here 0 means up to the last source row. In CopyDataSet and UpdateDataFrom a last row of 0
    // means just the first row.
    if (lastRow == 0)
        lastRow = source->recordCount();
    if (firstRow == 0)
        firstRow = 1;
    checkCopyRange(DataSetERI, firstRow, lastRow, source);
    KeepReadOnly readOnly(DS);
    QVWalkGuard sourceControls(source, QVWalkGuard::ControlsOnly);
    QVWalkGuard controls(DS, QVWalkGuard::ControlsOnly);
    PostAtEnd post(DS);
    // A closed target takes its structure from the source. The rows that come along are emptied
    // out again, so that only the requested range is added below.
    if (!DS->active()) {
        DS->copyFrom(*source);
        DS->emptyTable();
    }
    DS->setReadOnly(false);
    const std::vector<QVField*> from = matchFields(DS, source);
    int copied = 0;
    for (int no = firstRow; no <= lastRow; ++no) {
        source->setRecNo(no);
        DS->append();
        for (int i = 0; i < DS->fieldCount(); ++i) {
            QVField* f = DS->field(i);
            // KeepReadOnly gives back the table's flag only; the fields stay writable after the
            // copy.
            f->setReadOnly(false);
            if (from[size_t(i)]) {
                beginEdit();
                f->setValue(from[size_t(i)]->value());
            }
        }
        ++copied;
    }
    // Closes the last row. If an error leaves the loop earlier, PostAtEnd tries to post the row in
    // progress, with the fields filled so far.
    endEdit();
    return copied;
}

int PCDataSet::CopyDataFromWithEnabledControl(QVTable* source, int firstRow, int lastRow, bool readOnlyToo,
                                              const QString& excludedFields) {
    // Unlike CopyDataFrom, this needs an open target and doesn't take over the source's structure.
    if (!source || !source->active() || !DS->active())
        raiseNotOpen(DataSetERI);
    if (lastRow == 0)
        lastRow = source->recordCount();
    if (firstRow == 0)
        firstRow = 1;
    checkCopyRange(DataSetERI, firstRow, lastRow, source);
    KeepReadOnly readOnly(DS);
    const PCStringList excluded(excludedFields.toUpper(), QStringLiteral("~"));
    DS->setReadOnly(false);
    const std::vector<QVField*> from = matchFields(DS, source);
    // The names are the same on every row: looked up once, not once per row and field.
    std::vector<bool> left(size_t(DS->fieldCount()));
    for (int i = 0; i < DS->fieldCount(); ++i)
        left[size_t(i)] = excluded.IndexOf(DS->field(i)->name().toUpper()) >= 0;
    int copied = 0;
    // No walk guard holds either table here: their controls aren't held back during the copy, and
    // the source is left on the last row copied.
    for (int no = firstRow; no <= lastRow; ++no) {
        source->setRecNo(no);
        DS->append();
        for (int i = 0; i < DS->fieldCount(); ++i) {
            QVField* f = DS->field(i);
            // An excluded field is left out even when readOnlyToo is set. That switch only decides
            // about fields marked read-only.
            if (left[size_t(i)] || (f->readOnly() && !readOnlyToo))
                continue;
            f->setReadOnly(false);
            beginEdit();
            if (from[size_t(i)])
                f->setValue(from[size_t(i)]->value());
        }
        // Ends the edit for each row, so an error in a later row finds the earlier ones already
        // finished.
        endEdit();
        ++copied;
    }
    return copied;
}

int PCDataSet::CopyDataSet(QVTable* dest, QVTable* source, int firstRow, int lastRow) {
    if (!source || !dest || !source->active() || !dest->active())
        throw Exception(QStringLiteral("数据集没有打开"));
    if (lastRow == 0)
        lastRow = firstRow;
    if (firstRow <= 0 || source->recordCount() < lastRow || lastRow < firstRow)
        throw Exception(QStringLiteral("记录号错误,无法拷贝数据"));
    // The source returns to its row afterwards, while the target only has its controls held and
    // stays at the rows added.
    QVWalkGuard walk(source);
    QVWalkGuard destControls(dest, QVWalkGuard::ControlsOnly);
    const std::vector<QVField*> from = matchFields(dest, source);
    int copied = 0;
    for (int no = firstRow; no <= lastRow; ++no) {
        source->setRecNo(no);
        dest->append();
        for (int i = 0; i < dest->fieldCount(); ++i) {
            if (!dest->editing())
                dest->edit();
            if (from[size_t(i)])
                dest->field(i)->setValue(from[size_t(i)]->value());
        }
        dest->post();
        ++copied;
    }
    return copied;
}

// Replaces by deleting: for each source row, the first row with the same key is removed and a new
// one is filled from the source. Target fields without a counterpart in the source therefore lose
// their old values.
int PCDataSet::UpdateDataFrom(QVTable* source, const QString& keyField, int firstRow, int lastRow, int position,
                              bool addUnmatched) {
    if (!source || !source->active() || !DS->active())
        raiseNotOpen(DataSetERI);
    if (lastRow == 0)
        lastRow = firstRow;
    checkCopyRange(DataSetERI, firstRow, lastRow, source);
    QVField* key = DS->findField(keyField);
    QVField* sourceKey = source->findField(keyField);
    // A key field missing on either side counts as nothing to do and returns 0 without an error.
    if (!key || !sourceKey)
        return 0;
    KeepReadOnly readOnly(DS);
    DS->setReadOnly(false);
    QVWalkGuard sourceControls(source, QVWalkGuard::ControlsOnly);
    QVWalkGuard controls(DS, QVWalkGuard::ControlsOnly);
    PostAtEnd post(DS);
    const std::vector<QVField*> from = matchFields(DS, source);
    int written = 0;
    for (int no = firstRow; no <= lastRow; ++no) {
        source->setRecNo(no);
        const QString want = qv::trimStr(sourceKey->asString());
        bool replaced = false;
        // Keys are compared as trimmed text, with case. The search stops at the first match, so
        // further rows with the same key stay.
        for (DS->first(); !DS->eof(); DS->next()) {
            if (qv::trimStr(key->asString()) == want) {
                DS->deleteRecord();
                replaced = true;
                break;
            }
        }
        if (!replaced && !addUnmatched)
            continue;
        // The count is taken after the deletion. If 5 rows have become 4, position 5 appends and
        // position 4 inserts at row 4. Every source row of the range uses the same position.
        if (position <= 0 || DS->recordCount() < position) {
            DS->append();
        } else {
            DS->setRecNo(position);
            DS->insert();
        }
        for (int i = 0; i < DS->fieldCount(); ++i) {
            QVField* f = DS->field(i);
            f->setReadOnly(false);
            beginEdit();
            if (from[size_t(i)] && f->canModify())
                f->setValue(from[size_t(i)]->value());
        }
        endEdit();
        ++written;
    }
    endEdit();
    return written;
}
