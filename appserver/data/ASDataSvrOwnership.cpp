// Rows that belong to their writer: under an action of TYPE "SIMPLE" (approval opinions, say) an
// existing row is changed or deleted only by the employee stored in its employeeid.
#include "appserver/data/ASDataSvr.h"
#include "appserver/db/ASDBConnection.h"
#include "core/base/PCStringList.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

namespace {

const QString kEmployee = QStringLiteral("employeeid");

// Each column entry is compared by the part before its "=", ignoring case, so an entry such as
// "EmployeeID=int" matches as well as a bare name.
bool hasEmployeeColumn(ASDBConnection* connection, const QString& table) {
    PCStringList columns;
    connection->GetColumnsOfTable(table, &columns);
    for (int i = 0; i < columns.Count(); ++i)
        if (qv::upTrim(columns.Strings(i).section(QLatin1Char('='), 0, 0)) == kEmployee.toUpper())
            return true;
    return false;
}

// A whole number is bound as one, so that an integer column compares on every engine.
PCVariant bound(const QString& text) {
    bool whole = false;
    const qint64 n = qv::trimStr(text).toLongLong(&whole);
    // " 42 " is bound as the number 42, while "A7" stays text and only loses its outer blanks.
    return whole ? PCVariant(n) : PCVariant(qv::trimStr(text));
}

} // namespace

// The action's definition decides, not the rows: an unknown action, a blank one or a missing
// definition gives false. CheckOwnRows does the comparison with the stored rows.
bool ASDataSvr::RowsBelongToWriter(const PCAttributeDef* def, const QString& action) {
    if (!def || qv::trimStr(action).isEmpty())
        return false;
    PCActionDef* actionDef = const_cast<PCAttributeDef*>(def)->GetActionDef(qv::trimStr(action));
    return actionDef &&
           qv::upTrim(actionDef->GetActionNode().Attributes(QStringLiteral("TYPE"))) == QLatin1String("SIMPLE");
}

void ASDataSvr::CheckOwnRows(ASDBConnection* connection, const QString& table, const QString& idColumn,
                             const QStringList& ids, const PCLoginSession* session) {
    if (!session || ids.isEmpty() || qv::trimStr(table).isEmpty() || qv::trimStr(idColumn).isEmpty())
        return;
    // Each part is quoted on its own, because quoting "dbo.notes" whole would make it one name
    // containing a dot. The column lookup below takes the unquoted name.
    QStringList parts = qv::trimStr(table).split(QLatin1Char('.'));
    for (QString& part : parts)
        part = connection->QuoteName(part);
    const QString quoted = parts.join(QLatin1Char('.'));
    if (!hasEmployeeColumn(connection, qv::trimStr(table)))
        return;
    const QString user = qv::trimStr(session->getUserID());
    // Counts the row if it is not the user's. The null test is needed because in SQL a null
    // compared with <> is never true, so a row without an employee would otherwise pass as the
    // user's own.
    const QString sql = QStringLiteral("select count(*) from ") + quoted + QStringLiteral(" where ") +
                        connection->QuoteName(qv::trimStr(idColumn)) + QStringLiteral(" = ? and (") +
                        connection->QuoteName(kEmployee) + QStringLiteral(" is null or ") +
                        connection->QuoteName(kEmployee) + QStringLiteral(" <> ?)");
    // One query per ID, and the first foreign row raises. An ID with no stored row counts 0 and
    // passes, so a new row is not held up.
    for (const QString& id : ids) {
        if (qv::trimStr(id).isEmpty())
            continue;
        if (connection->GetValue(sql, {bound(id), bound(user)}).toInt() > 0)
            throw Exception(QStringLiteral("无权限执行此命令"));
    }
}
