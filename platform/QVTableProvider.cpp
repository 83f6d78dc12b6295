/*
 * Turns the pending changes of a table into SQL statements and runs them through an executor.
 * applyUpdates gathers the changed slots in log order, wraps each in a QVChangeRecord, and lets
 * the record's kind choose between INSERT, UPDATE and DELETE. The record reads current and
 * original values straight from the table's store, and the statement builders turn these into
 * placeholders with matching parameter and type lists. Rows that were written are merged only
 * after the whole pass, so a pass that stops early leaves the change log unmerged.
 */
#include "platform/QVTableProvider.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Any status other than Inserted or Deleted counts as Modify, Unmodified too; applyUpdates filters
// unmodified rows out before it builds a record.
QVUpdateKind kindOf(QVRecordStatus s) {
    switch (s) {
    case QVRecordStatus::Inserted:
        return QVUpdateKind::Insert;
    case QVRecordStatus::Deleted:
        return QVUpdateKind::Delete;
    default:
        return QVUpdateKind::Modify;
    }
}

} // namespace

// =========================================================================================
// QVChangeRecord

QVChangeRecord::QVChangeRecord(QVTable& table, quint32 slot)
    : table_(table), slot_(slot), kind_(kindOf(table.store().status(slot))) {}

// Read from the store on each call, whereas kind_ is fixed when the record is built.
QVRecordStatus QVChangeRecord::status() const {
    return table_.store().status(slot_);
}

int QVChangeRecord::col(const QString& field) const {
    return table_.fieldByName(field.trimmed()).index();
}

PCVariant QVChangeRecord::value(const QString& field) const {
    return table_.store().value(slot_, col(field));
}

// An inserted row has no earlier state, so its old value is null. Otherwise a negative originalOf
// means no separate original is kept and the row itself is read: with an original in slot 9, slot
// 5 reads from 9; with -1 it reads from 5.
PCVariant QVChangeRecord::oldValue(const QString& field) const {
    const QVTableStore& st = table_.store();
    if (status() == QVRecordStatus::Inserted)
        return PCVariant::null();
    qint64 o = st.originalOf(slot_);
    return st.value(o >= 0 ? quint32(o) : slot_, col(field));
}

// An empty variant means there is no new value to report, either because the row is deleted or
// because the field equals its original. An inserted row returns its value without comparing.
PCVariant QVChangeRecord::newValue(const QString& field) const {
    if (kind_ == QVUpdateKind::Delete)
        return PCVariant();
    PCVariant now = value(field);
    if (kind_ == QVUpdateKind::Insert)
        return now;
    PCVariant old = oldValue(field);
    if (now == old)
        return PCVariant();
    return now;
}

void QVChangeRecord::setValue(const QString& field, const PCVariant& v) {
    QVTableStore& st = table_.store();
    int c = col(field);
    // The value is coerced to the column's definition before it is stored, so callers may pass
    // another variant type, as applyUpdates does with the identity from the executor.
    st.setValue(slot_, c, QVTableStore::coerce(st.defs()[size_t(c)], v));
    st.touch(slot_);
}

// =========================================================================================
// QVTableProvider

QString QVTableProvider::quoteIdentifier(const QString& name) const {
    // Each dot-separated part must match on its own and is quoted on its own, so with double
    // quotes dbo.Items becomes "dbo"."Items". An empty part, as in a..b, fails the match and
    // throws.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    QString n = name.trimmed();
    QStringList parts = n.split(QLatin1Char('.'));
    QStringList out;
    for (const QString& p : parts) {
        if (!re.match(p).hasMatch())
            throw QVTableError(QStringLiteral("Invalid identifier '%1'").arg(name));
        out << quoteOpen + p + quoteClose;
    }
    return out.join(QLatin1Char('.'));
}

// Appends its parameters after those already in the statement, so an UPDATE must add its SET
// values first to keep the order of the placeholders. With old values ID 7 and NOTE null, the
// clause tests ID with a placeholder and NOTE with IS NULL, and adds one parameter.
void QVTableProvider::addWhere(const QVChangeRecord& rec, QString& sql, QVStatement& st) const {
    QStringList conds;
    QVTable& t = rec.table();
    for (int i = 0; i < t.fieldCount(); ++i) {
        const QVField& f = *t.field(i);
        // Large objects cannot be compared in a WHERE clause.
        if (!f.inWhere() || f.isBlob())
            continue;
        PCVariant old = rec.oldValue(f.name());
        QString q = quoteIdentifier(f.name());
        // In SQL a comparison with NULL by = is never true, so a null needs IS NULL and takes no
        // parameter.
        if (old.isUnassigned()) {
            conds << q + QStringLiteral(" IS NULL");
        } else {
            conds << q + QStringLiteral(" = ?");
            st.params << old;
            st.types << f.type();
        }
    }
    // Without a condition the statement would reach every row of the table, so it is refused.
    if (conds.isEmpty())
        throw QVTableError(QStringLiteral("No fields to find the record by"));
    sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
}

QVStatement QVTableProvider::insertStatement(const QVChangeRecord& rec, const QString& table) const {
    // Written straight into one text, each value read by its column: a save inserts row after row.
    QVStatement st;
    QVTable& t = rec.table();
    const QVTableStore& store = t.store();
    QString cols, marks;
    cols.reserve(qsizetype(t.fieldCount()) * 16);
    // Each column needs at most three characters, a question mark and a separator: four columns
    // take 10 of the 12 reserved.
    marks.reserve(qsizetype(t.fieldCount()) * 3);
    for (int i = 0; i < t.fieldCount(); ++i) {
        const QVField& f = *t.field(i);
        if (!f.inUpdate())
            continue;
        PCVariant v = store.value(rec.slot(), i);
        if (v.isUnassigned())
            continue; // the column's default applies
        // The separator depends on the parameters collected so far, not on i, because leading
        // columns may have been skipped.
        if (!st.params.isEmpty()) {
            cols += QLatin1String(", ");
            marks += QLatin1String(", ");
        }
        cols += quoteIdentifier(f.name());
        marks += QLatin1Char('?');
        st.params << std::move(v);
        st.types << f.type();
    }
    const QString tbl = quoteIdentifier(table);
    if (st.params.isEmpty()) {
        st.sql = QStringLiteral("INSERT INTO ") + tbl + QStringLiteral(" DEFAULT VALUES");
    } else {
        st.sql.reserve(tbl.size() + cols.size() + marks.size() + 24);
        st.sql += QLatin1String("INSERT INTO ");
        st.sql += tbl;
        st.sql += QLatin1String(" (");
        st.sql += cols;
        st.sql += QLatin1String(") VALUES (");
        st.sql += marks;
        st.sql += QLatin1Char(')');
    }
    return st;
}

QVStatement QVTableProvider::updateStatement(const QVChangeRecord& rec, const QString& table) const {
    QVStatement st;
    QStringList sets;
    QVTable& t = rec.table();
    for (int i = 0; i < t.fieldCount(); ++i) {
        const QVField& f = *t.field(i);
        if (!f.inUpdate())
            continue;
        PCVariant now = rec.value(f.name()), old = rec.oldValue(f.name());
        if (now == old)
            continue;
        QString q = quoteIdentifier(f.name());
        if (now.isUnassigned()) {
            sets << q + QStringLiteral(" = NULL");
        } else {
            sets << q + QStringLiteral(" = ?");
            st.params << now;
            st.types << f.type();
        }
    }
    // Nothing differs from the original, so an empty statement is returned before addWhere can
    // throw. applyUpdates then runs nothing but still counts the row as written.
    if (sets.isEmpty())
        return QVStatement();
    QString sql = QStringLiteral("UPDATE %1 SET %2").arg(quoteIdentifier(table), sets.join(QStringLiteral(", ")));
    addWhere(rec, sql, st);
    st.sql = sql;
    return st;
}

QVStatement QVTableProvider::deleteStatement(const QVChangeRecord& rec, const QString& table) const {
    QVStatement st;
    QString sql = QStringLiteral("DELETE FROM %1").arg(quoteIdentifier(table));
    addWhere(rec, sql, st);
    st.sql = sql;
    return st;
}

// Returns the number of failed records, while error_ keeps the first message only. A negative
// maxErrors sets no limit, 0 stops at the first error, and 2 stops at the third.
int QVTableProvider::applyUpdates(QVTable& table, QVStatementExecutor& executor, int maxErrors) {
    error_.clear();
    table.checkBrowseMode();
    QVTableStore& store = table.store();
    QString tbl = tableName.trimmed();
    if (onGetTableName)
        onGetTableName(tbl);
    std::vector<quint32> changed;
    for (quint32 s = 0; s < store.slotCount(); ++s)
        if (store.isLive(s) && store.status(s) != QVRecordStatus::Unmodified)
            changed.push_back(s);
    // Slot order need not be the order of the changes, so the statements are sorted by the store's
    // sequence number.
    std::sort(changed.begin(), changed.end(), [&store](quint32 a, quint32 b) { return store.seq(a) < store.seq(b); });

    std::vector<quint32> written;
    int errors = 0;
    bool stopped = false;
    for (quint32 slot : changed) {
        QVChangeRecord rec(table, slot);
        QVUpdateKind kind = rec.kind();
        bool applied = false;
        try {
            if (beforeUpdateRecord)
                beforeUpdateRecord(rec, kind, applied);
            if (!applied) {
                QVStatement st = kind == QVUpdateKind::Insert   ? insertStatement(rec, tbl)
                                 : kind == QVUpdateKind::Delete ? deleteStatement(rec, tbl)
                                                                : updateStatement(rec, tbl);
                if (!st.isEmpty()) {
                    qint64 rows = executor.execute(st);
                    // Zero rows means the old values in the WHERE clause no longer match a record.
                    // The throw is caught below, so it counts as this record's error and the loop
                    // goes on within the limit.
                    if (rows == 0)
                        throw QVTableError(QStringLiteral("Record not found or changed by another user"));
                    if (rows > 1)
                        throw QVTableError(QStringLiteral("More than one record changed by one update"));
                    // The generated key goes into the row before afterUpdateRecord runs, so that
                    // handler can already read it.
                    if (kind == QVUpdateKind::Insert && !identityField.trimmed().isEmpty()) {
                        PCVariant id = executor.lastIdentity();
                        if (!id.isUnassigned())
                            rec.setValue(identityField, id);
                    }
                }
            }
            if (afterUpdateRecord)
                afterUpdateRecord(rec, kind);
            // A record its handler skipped stays in the log for a later pass.
            if (!applied)
                written.push_back(slot);
        } catch (const Exception& e) {
            if (error_.isEmpty())
                error_ = e.message();
            ++errors;
            if (onUpdateError)
                onUpdateError(rec, e, kind);
            if (maxErrors >= 0 && errors > maxErrors) {
                stopped = true;
                break;
            }
        }
    }
    // After a stop no row is merged, not even those whose statements ran, so all of them stay
    // pending. After a full pass the failed rows alone are left out of written, along with those
    // marked applied.
    if (!stopped) {
        for (quint32 slot : written)
            store.mergeRow(slot);
        table.currentSlot(); // let the cursor settle on the merged rows
    }
    return errors;
}
