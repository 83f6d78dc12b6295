// The data service's record status: audit, lock and close flags of main-table records, the
// extra status, and whether records may still be changed.
#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASDataSvr.h"
#include "appserver/data/ASDataSvrIDs.h"
#include "appserver/db/ASDBConnection.h"
#include "core/session/PCLoginSession.h"
#include "platform/Exception.h"
#include "platform/PCVariant.h"
#include "platform/QVDateTime.h"
#include "platform/QVText.h"

// One status transition as SQL fragments, which setStatus puts into its statements as they stand;
// they must therefore be constants, never request text.
struct ASDataSvr::StatusChange {
    // Opens the group of status conditions, so it carries no leading "and"; it names the state a
    // record must be in to be changed.
    const char* precondition;
    // Follows the closing condition directly, so it is either empty or starts with " and ".
    const char* further;
    // The columns set; a "?" takes the login's user name.
    const char* sets;
    // Handed to OperationAdapter together with the IDs that were really changed.
    const char* operation;
};

// Gives a fragment that begins with " and ", so it can only follow another condition. Without a
// closing date, meaning zero or less, it is empty and restricts nothing.
QString ASDataSvr::closingCondition() {
    const double closing = GetFDate();
    if (closing <= 0)
        return QString();
    // Midnight of the closing day: a record dated on that day is closed, a later one is not.
    const QString day = qv::fromSerial(closing).date().toString(QStringLiteral("yyyy-MM-dd"));
    // Only the day of the closing value counts: 2024-03-31 gives > '2024-03-31 00:00:00', so a
    // record dated 2024-04-01 passes. Style 120 fixes the year-month-day reading whatever the
    // connection's date format. A record with a null date fails the comparison and is left out.
    return QStringLiteral(" and ") + finalizeField_ + QStringLiteral(" > CONVERT(datetime,'") + day +
           QStringLiteral(" 00:00:00',120)");
}

// Selects the listed records that are in the required state, updates just those and returns their
// IDs. Others are skipped without an error: locking "5~6~7" when 6 is already locked returns
// "5~7". An ID outside the data area, however, raises before anything is read. The callers turn
// empty lists away first, since the IN lists here need at least one item.
QString ASDataSvr::setStatus(const QString& ids, const StatusChange& change) {
    const QStringList list = ASDataSvrIDs::split(ids);
    CheckWriteArea(ids);
    const QString table = GetTableName(0);
    const QString idColumn = GetIDName(0);
    ASQuery q;
    q.Params = ASDataSvrIDs::bind(list);
    dbConnection_->RetrieveDS(
        QStringLiteral(" select ") + idColumn + QStringLiteral(" from ") + table + QStringLiteral(" where ") +
            idColumn + QStringLiteral(" in (") + ASDataSvrIDs::placeholders(list.size()) + QStringLiteral(") and ") +
            QLatin1String(change.precondition) + closingCondition() + QLatin1String(change.further),
        &q);
    QStringList found;
    found.reserve(q.RecordCount());
    for (q.First(); !q.Eof(); q.Next())
        found.append(q.AsString(0));
    // With nothing to change, neither the update nor the adapter runs, and the empty result tells
    // the caller so.
    if (found.isEmpty())
        return QString();
    ASParams params;
    const QString sets = QLatin1String(change.sets);
    // Parameters bind by position, and SET stands before WHERE, so the user name must go in ahead
    // of the IDs. One name is appended, so a transition may hold at most one "?".
    if (sets.contains(QLatin1Char('?'))) {
        const PCLoginSession* session = batchSession().get();
        params.append(PCVariant(session ? session->getUserName() : QString()));
    }
    params.append(ASDataSvrIDs::bind(found));
    dbConnection_->ExeSQLInTran(QStringLiteral(" update ") + table + QStringLiteral(" set ") + sets +
                                    QStringLiteral(" where ") + idColumn + QStringLiteral(" in (") +
                                    ASDataSvrIDs::placeholders(found.size()) + QStringLiteral(")"),
                                params);
    const QString changed = found.join(QLatin1Char('~'));
    // Runs after the update, so the adapter meets the new status, and gets the changed IDs rather
    // than the requested ones.
    OperationAdapter(changed, QLatin1String(change.operation));
    return changed;
}

// Status 7 audits records at 1, and status 1 takes audited ones back to 1; any other value raises.
// The list is tested first, so an empty one returns empty even with a wrong status.
QString ASDataSvr::SetStatusOfIDs(const QString& ids, int status, bool ignoreError) {
    Q_UNUSED(ignoreError);
    // Both directions need a record that is neither locked nor closed; going back also wipes who
    // audited it and when.
    static const StatusChange unaudit{"estatus = '7'", " and lockstatus = '0' and closestatus = '0'",
                                      "estatus = '1', auditby = NULL, audittime = NULL", "status1"};
    static const StatusChange audit{"estatus = '1'", " and lockstatus = '0' and closestatus = '0'",
                                    "estatus = '7', auditby = ?, audittime = getdate()", "status7"};
    if (ASDataSvrIDs::split(ids).isEmpty())
        return QString();
    if (status != 1 && status != 7)
        throw Exception(QStringLiteral("错误实体状态，无法设定"));
    return setStatus(ids, status == 1 ? unaudit : audit);
}

QString ASDataSvr::SetLockStatusOfIDs(const QString& ids, bool lock, bool ignoreError) {
    Q_UNUSED(ignoreError);
    // No further condition here: the audit and close flags do not matter, so a closed record can
    // still be locked or unlocked. The closing date applies all the same.
    static const StatusChange locking{"lockstatus = '0'", "", "lockstatus = '1', lockby = ?, locktime = getdate()",
                                      "lock1"};
    static const StatusChange unlocking{"lockstatus = '1'", "", "lockstatus = '0', lockby = NULL, locktime = NULL",
                                        "lock0"};
    if (ASDataSvrIDs::split(ids).isEmpty())
        return QString();
    return setStatus(ids, lock ? locking : unlocking);
}

QString ASDataSvr::SetCloseStatusOfIDs(const QString& ids, bool close, bool ignoreError) {
    Q_UNUSED(ignoreError);
    // A locked record can be neither closed nor reopened; it has to be unlocked first.
    static const StatusChange closing{"closestatus = '0'", " and lockstatus = '0'",
                                      "closestatus = '1', closeby = ?, closetime = getdate()", "close1"};
    static const StatusChange reopening{"closestatus = '1'", " and lockstatus = '0'",
                                        "closestatus = '0', closeby = NULL, closetime = NULL", "close0"};
    if (ASDataSvrIDs::split(ids).isEmpty())
        return QString();
    return setStatus(ids, close ? closing : reopening);
}

// Unlike the other setters, this one looks at the data area alone: status, lock and closing date
// play no part, and no adapter is called.
void ASDataSvr::SetXStatusOfIDs(const QString& ids, const QString& xstatus) {
    const QStringList list = ASDataSvrIDs::split(ids);
    if (list.isEmpty())
        return;
    CheckWriteArea(ids);
    // One statement for the list: every record gets the same text.
    ASParams params{PCVariant(xstatus)};
    // The text was put in first because its "?" in SET precedes those of the ID list.
    params.append(ASDataSvrIDs::bind(list));
    dbConnection_->ExeSQLInTran(QStringLiteral(" update ") + GetTableName(0) +
                                    QStringLiteral(" set xstatus = ? where ") + GetIDName(0) + QStringLiteral(" in (") +
                                    ASDataSvrIDs::placeholders(list.size()) + QStringLiteral(")"),
                                params);
}

bool ASDataSvr::CanChangeRec(const QString& ids) {
    // Changes and deletes, the edit service's saves included, stay inside the login's data area.
    if (!checkStatus_)
        return InsideDataArea(ids);
    const QStringList list = ASDataSvrIDs::split(ids);
    // An empty list is refused when the status is checked, whereas InsideDataArea above accepts
    // one.
    if (list.isEmpty())
        return false;
    const QString count =
        dbConnection_->GetValue(QStringLiteral(" select count(*) from ") + GetTableName(0) + QStringLiteral(" where ") +
                                    GetIDName(0) + QStringLiteral(" in (") + ASDataSvrIDs::placeholders(list.size()) +
                                    QStringLiteral(") and estatus = '1' and lockstatus = '0'") + closingCondition(),
                                ASDataSvrIDs::bind(list));
    // All or nothing: if one of three records is locked, the count is 2 against 3 and the whole
    // list is refused. The data area is queried only once the counts agree.
    return PCVariant(qv::trimStr(count)).toInt64() == list.size() && InsideDataArea(ids);
}

int ASDataSvr::GetStatus(const QString& id) {
    const int recordID = PCVariant(id).toInt();
    return PCVariant(GetFieldValue(recordID, QStringLiteral("estatus"))).toInt();
}

namespace {

// Column and table names go into the statement as text, so callers pass names from code or the
// definition; only the ID is bound. Anything but "1" reads as false, while an empty ID raises.
bool flagOf(ASDBConnection* connection, const QString& column, const QString& table, const QString& idColumn,
            const QString& id) {
    if (id.isEmpty())
        throw Exception(QStringLiteral("必须制定记录ID"));
    const QString value = connection->GetValue(QStringLiteral("select ") + column + QStringLiteral(" from ") + table +
                                                   QStringLiteral(" where ") + idColumn + QStringLiteral(" = ?"),
                                               ASDataSvrIDs::bind({qv::trimStr(id)}));
    return qv::upTrim(value) == QLatin1String("1");
}

} // namespace

bool ASDataSvr::GetLockStatus(const QString& id) {
    return flagOf(dbConnection_, QStringLiteral("lockstatus"), GetTableName(0), GetIDName(0), id);
}

bool ASDataSvr::GetCloseStatus(const QString& id) {
    return flagOf(dbConnection_, QStringLiteral("closeStatus"), GetTableName(0), GetIDName(0), id);
}
