/*
 * Writes the pending changes of a client data set to its update table and carries generated
 * identities back. A write prepares the per-batch State, collects the explicit NULL statements,
 * and lets the table provider apply the change log, which calls back for the table name, before
 * and after each record, and on errors. The handlers and the statement executor talk to each other
 * through State: the before handler asks for an identity, the executor may catch it, the after
 * handler delivers it. The NULL statements run last, once the records themselves are written.
 */
#include "appserver/data/ASClientDSUpdate.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASNewIDReceiver.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/db/ASDBConnection.h"

#include "core/data/PCDataSet.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVTableProvider.h"
#include "platform/QVText.h"

#include <QHash>

#include <optional>

namespace {

// The provider with the connection's quoting: checked names, in the engine's form. Every record
// names the same few columns, and every save of a form the same ones again: each thread checks a
// name once for each engine, not once for every batch.
class ConnectionProvider : public QVTableProvider {
public:
    explicit ConnectionProvider(const ASDBConnection& connection) : connection_(connection) {}
    // A dotted name is quoted part by part and rejoined, so "dbo.Orders" becomes two quoted parts
    // with a dot between them rather than one identifier containing a dot.
    QString quoteIdentifier(const QString& name) const override {
        static constexpr qsizetype kMaxNames = 4096;
        // Being thread_local, the maps need no lock. The engine's numeric value is the index, so
        // it must be 0 or 1; another engine needs a larger array.
        thread_local QHash<QString, QString> quoted[2];
        QHash<QString, QString>& names = quoted[int(connection_.Dialect().engine())];
        const auto known = names.constFind(name);
        if (known != names.constEnd())
            return known.value();
        QStringList parts = name.trimmed().split(QLatin1Char('.'));
        for (QString& part : parts)
            part = connection_.QuoteName(part);
        // The cache is bounded by emptying it completely at the limit; the names still in use are
        // simply quoted again on their next use.
        if (names.size() >= kMaxNames)
            names.clear();
        return names.insert(name, parts.join(QLatin1Char('.'))).value();
    }

private:
    const ASDBConnection& connection_;
};

} // namespace

// What the provider's handlers and the executor share during one write. It is kept for the whole
// batch, so write() has to clear the per-update members before and after use.
struct ASClientDSUpdate::State {
    explicit State(const ASDBConnection& connection) : provider(connection) {}
    ConnectionProvider provider;
    QString updateTable;
    // Empty means no filtering at all: beforeUpdateRec then returns at once and lets every kind
    // through.
    ASUpdateStatuses filter;
    std::optional<QString> reconcileError;
    // Set for an inserted record whose identity is read back after it is written.
    bool newID = false;
    // The value the generated column held in the client record before the insert, which
    // ReplaceIDValue later looks for.
    QString oldID;
    // The identity an INSERT gave back itself, where the engine's statement returns it.
    std::optional<QString> returnedID;
};

namespace {

// Runs the provider's statements on the connection; an INSERT whose identity is read back
// returns it at once where the engine can.
class ConnectionExecutor : public QVStatementExecutor {
public:
    // The returned identity and the newID flag are held by reference to State, because
    // beforeUpdateRec changes the flag between statements while one executor serves the whole
    // apply.
    ConnectionExecutor(ASDBConnection& connection, std::optional<QString>& returned, const bool& newID,
                       const QString& generatedCol)
        : connection_(connection), returned_(returned), newID_(newID), generatedCol_(generatedCol) {}

    qint64 execute(const QVStatement& statement) override {
        // Relies on the provider's text beginning with an upper-case INSERT; otherwise the
        // statement runs as a plain one and the identity is queried afterwards.
        if (newID_ && statement.sql.startsWith(QLatin1String("INSERT"))) {
            const QString returning = connection_.Dialect().returningClause(generatedCol_);
            if (!returning.isEmpty()) {
                ASQuery q(&connection_);
                q.SQL = statement.sql + returning;
                q.Params = statement.params;
                q.CommandTimeout = connection_.MaxTime();
                connection_.openQuery(q);
                q.First();
                // No row gives an empty string, not an unset value, so afterUpdateRec reports a
                // failure instead of falling back to the identity query.
                returned_ = q.Eof() ? QString() : q.AsString(0);
                return q.RecordCount();
            }
        }
        return connection_.ExeSQLInTran(statement.sql, statement.params);
    }

private:
    ASDBConnection& connection_;
    std::optional<QString>& returned_;
    const bool& newID_;
    QString generatedCol_;
};

} // namespace

// The context must already have a connection. These handlers capture this and stay for the life of
// the object; the error handler is set for each write, since it captures that write's data set.
ASClientDSUpdate::ASClientDSUpdate(ASBatchContext& context)
    : context_(context), connection_(*context.connection()), state_(std::make_unique<State>(connection_)) {
    QVTableProvider& p = state_->provider;
    p.onGetTableName = [this](QString& name) { GetTableName(name); };
    p.beforeUpdateRecord = [this](QVChangeRecord& r, QVUpdateKind k, bool& applied) { beforeUpdateRec(r, k, applied); };
    p.afterUpdateRecord = [this](QVChangeRecord& r, QVUpdateKind k) { afterUpdateRec(r, k); };
}

ASClientDSUpdate::~ASClientDSUpdate() = default;

ASClientDSUpdate& ASClientDSUpdate::of(ASBatchContext& context) {
    std::unique_ptr<ASDBConnectionPart>& slot = context.clientDSUpdate();
    if (!slot)
        slot = std::make_unique<ASClientDSUpdate>(context);
    // The cast holds only as long as nothing but an ASClientDSUpdate is ever put into this slot.
    return static_cast<ASClientDSUpdate&>(*slot);
}

ASNewIDReceiver* ASClientDSUpdate::editDataSet() const {
    return context_.getEditDataSet();
}

// The write-back is the one of the batch the data-set service runs in, on its connection.
void ASClientDSUpdate::UpdateClientDS(ASDBConnection*, ASDataSetSvr* dataSetSvr, ASUpdateStatuses statuses) {
    of(dataSetSvr->batchContext()).write(dataSetSvr, true, statuses);
}

void ASClientDSUpdate::UpdateClientDS(ASDBConnection*, ASDataSetSvr* dataSetSvr) {
    // With the filter empty, no insert sets newID, so this form reads back no generated identity.
    of(dataSetSvr->batchContext()).write(dataSetSvr, false, {});
}

void ASClientDSUpdate::write(ASDataSetSvr* dataSetSvr, bool filtered, ASUpdateStatuses statuses) {
    State& u = *state_;
    QVTable& clientDS = *dataSetSvr->getClientDS();
    if (filtered)
        u.filter = statuses;
    u.reconcileError.reset();
    // A flag left from an earlier update never reads back the identity of another record.
    u.newID = false;
    u.provider.onUpdateError = [this, &clientDS](QVChangeRecord&, const Exception& error, QVUpdateKind kind) {
        UpdateError(clientDS, error, kind);
    };
    // Whatever happens, the next update starts without this one's filter, error and handler.
    struct Reset {
        State& u;
        bool filtered;
        // Runs on the throwing paths too. The error text is safely out by then, because value_or
        // copies it into the exception before the stack unwinds.
        ~Reset() {
            u.reconcileError.reset();
            u.provider.onUpdateError = nullptr;
            u.returnedID.reset();
            if (filtered)
                u.filter = {};
        }
    } reset{u, filtered};

    u.updateTable = qv::trimStr(dataSetSvr->getRealUpdateTable());
    if (u.updateTable.isEmpty())
        throw Exception(QStringLiteral("错误属性定义,没有制定更新表名称"));
    // The null statements are read from the change log before the apply merges it.
    const QList<ASStatement> nulls = !filtered || statuses.testFlag(ASUpdateStatus::Modified)
                                         ? ProcessNullValue(&connection_, dataSetSvr)
                                         : QList<ASStatement>();
    // There may be no edit data set; the generated column is then empty and inserts run without an
    // identity.
    ASNewIDReceiver* const edited = editDataSet();
    const QString generatedCol = edited ? qv::trimStr(edited->GeneratedCol()) : QString();
    ConnectionExecutor executor(connection_, u.returnedID, u.newID, generatedCol);
    // Zero is the number of errors tolerated. The recorded first error is preferred, and the
    // provider's own message serves when no handler call recorded one.
    if (u.provider.applyUpdates(clientDS, executor, 0) > 0)
        throw Exception(u.reconcileError.value_or(u.provider.errorMessage()));
    for (const ASStatement& s : nulls)
        connection_.ExeSQL(s.sql, s.params);
}

void ASClientDSUpdate::GetTableName(QString& tableName) {
    tableName = state_->updateTable;
}

// Setting applied to true tells the provider the record is dealt with, so no statement is run for
// it; leaving it alone lets the write go on.
void ASClientDSUpdate::beforeUpdateRec(QVChangeRecord& record, QVUpdateKind kind, bool& applied) {
    State& u = *state_;
    if (!u.filter)
        return;
    switch (kind) {
    case QVUpdateKind::Modify:
        if (!u.filter.testFlag(ASUpdateStatus::Modified))
            applied = true;
        break;
    case QVUpdateKind::Insert: {
        if (!u.filter.testFlag(ASUpdateStatus::Inserted)) {
            applied = true;
            break;
        }
        // Both are cleared for each insert, so a record can never receive the identity of the one
        // before it.
        u.newID = false;
        u.returnedID.reset();
        ASNewIDReceiver* const edited = editDataSet();
        const QString generated = edited ? qv::trimStr(edited->GeneratedCol()) : QString();
        if (!generated.isEmpty()) {
            u.oldID = record.value(generated).toString();
            u.newID = true;
        }
        break;
    }
    case QVUpdateKind::Delete:
        if (!u.filter.testFlag(ASUpdateStatus::Deleted))
            applied = true;
        break;
    }
}

void ASClientDSUpdate::afterUpdateRec(QVChangeRecord&, QVUpdateKind kind) {
    State& u = *state_;
    ASNewIDReceiver* const edited = editDataSet();
    // newID can still be true from an earlier insert when an update or delete follows, hence the
    // test of the kind as well.
    if (kind != QVUpdateKind::Insert || !u.newID || !edited)
        return;
    const QString generated = qv::trimStr(edited->GeneratedCol());
    QString newID;
    if (u.returnedID) {
        newID = *u.returnedID;
    } else {
        ASQuery q(&connection_);
        // @@Identity gives the last identity generated on the connection, so this must run on the
        // same connection, directly after the INSERT and before any other one.
        q.SQL = QStringLiteral("select  @@Identity as FId ");
        q.MaxRecords = connection_.MaxRow();
        q.CommandTimeout = connection_.MaxTime();
        connection_.openQuery(q);
        q.First();
        if (!q.Eof())
            newID = q.AsString(0);
        else
            throw Exception(QStringLiteral("无法获得生成的id"));
    }
    if (newID.isEmpty())
        throw Exception(QStringLiteral("无法获得生成的id"));
    // If the client numbered the new record -1 and the database generated 57, the edit data set is
    // told to replace -1 with 57 in the generated column.
    edited->ReplaceIDValue(generated, u.oldID, newID);
}

void ASClientDSUpdate::UpdateError(QVTable&, const Exception& error, QVUpdateKind) {
    State& u = *state_;
    if (!u.reconcileError)
        u.reconcileError = error.message();
}

// Only builds the statements; write() runs them later. It must see the change log while records
// still carry their Modified status.
QList<ASStatement> ASClientDSUpdate::ProcessNullValue(ASDBConnection* connection, ASDataSetSvr* dataSetSvr) {
    QList<ASStatement> out;
    QVTable& clientDS = *dataSetSvr->getClientDS();
    const QVTableStore& store = clientDS.store();
    QList<int> nullable;
    for (int i = 0; i < clientDS.fieldCount(); ++i)
        if (clientDS.field(i)->inUpdate())
            nullable.append(i);
    if (nullable.isEmpty())
        return out;
    // The ID text is used as a single column name, both to find the field and in the WHERE clause.
    const QString idCol = dataSetSvr->getDataSet()->GetIDCols();
    const int idAt = clientDS.fieldByName(idCol).index();
    // For table T, ID column FID and null field A, head and tail give, quoting aside, "update T
    // set A = NULL where FID = ?". A record with two null fields yields two statements, each bound
    // to that record's ID.
    const QString head =
        QStringLiteral(" update ") + connection->QuoteName(dataSetSvr->getRealUpdateTable()) + QStringLiteral(" set ");
    const QString tail = QStringLiteral(" = NULL  where ") + connection->QuoteName(idCol) + QStringLiteral(" = ?  ");
    for (quint32 slot = 0; slot < store.slotCount(); ++slot) {
        if (!store.isLive(slot) || store.status(slot) != QVRecordStatus::Modified)
            continue;
        // Every null field counts, one that was null before too: its new value is either null
        // or unassigned, and neither compares equal to the old one.
        for (const int col : nullable)
            if (store.value(slot, col).isUnassigned())
                out.append(
                    {head + connection->QuoteName(clientDS.field(col)->name()) + tail, {store.value(slot, idAt)}});
    }
    return out;
}

void ASClientDSUpdate::CopyADOQuery(ASQuery* target, ASQuery* source) {
    if (!target || !source || !target->Active() || !source->Active())
        throw Exception(QStringLiteral("数据集没有打开"));
    // Holds, for each target column, the position of the source column of that name, negative when
    // there is none. Target (A, B, C) and source (C, A) give 1, -1, 0, so the source row (x, y) is
    // appended as (y, null, x).
    QList<int> from;
    for (const ASQueryField& f : target->Fields())
        from.append(source->FindField(f.name));
    // The target's present rows are taken first, so the copied ones follow them. The loop leaves
    // the source's cursor at its end.
    QList<QList<PCVariant>> rows = target->Rows();
    for (source->First(); !source->Eof(); source->Next()) {
        QList<PCVariant> row;
        row.reserve(from.size());
        for (const int at : from)
            row.append(at >= 0 ? source->Value(at) : PCVariant::null());
        rows.append(std::move(row));
    }
    // The enlarged row list replaces the result in one go under unchanged fields; the cursor is
    // then put on the last row.
    target->setResult(target->Fields(), std::move(rows));
    target->Last();
}

void ASClientDSUpdate::SetQueryUserParams(ASQuery*) {}
