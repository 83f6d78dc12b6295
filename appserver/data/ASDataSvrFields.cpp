// The data service's deletion from every table of the definition, single field values, and
// the edit marks through which clients tell each other who has a record open.
#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/data/ASDataSvr.h"
#include "appserver/data/ASDataSvrIDs.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASLog.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/data/PCDataArea.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/PCVariant.h"
#include "platform/QVLog.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QSet>

bool ASDataSvr::InsideDataArea(const QString& ids) {
    const std::shared_ptr<PCLoginSession> session = batchSession();
    if (!session)
        return true;
    const PCDataArea area(session->getDataAreaDef());
    const QString entity = PCTools::ERIEntityCode(FERI);
    if (!area.HasRestriction(entity, true))
        return true;
    QStringList list = ASDataSvrIDs::split(ids);
    list.removeDuplicates();
    if (list.isEmpty())
        return true;
    // The entity's list under both restrictions, limited to the IDs: every ID must come back.
    ASDataSetSvr rows(dbConnection_,
                      PCTools::ERIMDMCode(FERI) + QLatin1Char('.') + entity + QStringLiteral(".BROWSEDS"));
    rows.setBatchContext(findBatchContext());
    PCDataSet* dataSet = rows.getDataSet();
    // A list without aliases (the sample's customers) reads its statement as it stands.
    if (rows.GetAttributeDef()->getSubDefNode(QStringLiteral("ALIASES")) &&
        dataSet->GetAliasNode(QStringLiteral("DEFAULT")))
        dataSet->GetParams()->SetAliasCode(QStringLiteral("DEFAULT"));
    PCDataSetParams* params = ASDataSetSvr::ParamsOf(dataSet);
    rows.RestrictToWriteArea();
    // The list's key column as its statement names it; without one, the entity's main table and
    // key, so the check needs no update table of the list.
    const QString idCode = qv::trimStr(dataSet->GetIDCols());
    QString key = qv::trimStr(dataSet->GetColAtt(idCode, QStringLiteral("DBNAME")));
    if (key.isEmpty())
        key = GetTableName(0) + QLatin1Char('.') + GetIDName(0);
    // Whole numbers, checked by the split: written into the statement as they stand.
    params->AddFilter(key + QStringLiteral(" in (") + list.join(QLatin1Char(',')) + QLatin1Char(')'));
    QString preSQL, sql;
    rows.getSQL(params, preSQL, sql);
    if (!qv::trimStr(preSQL).isEmpty())
        dbConnection_->ExeSQL(preSQL);
    // Every row, whatever the deployment's row limit: a list longer than it is no reason to refuse.
    ASQuery q(dbConnection_);
    q.SQL = sql;
    q.CommandTimeout = dbConnection_->MaxTime();
    dbConnection_->openQuery(q);
    const int idAt = q.FindField(idCode);
    QSet<QString> found;
    int count = 0;
    for (q.First(); !q.Eof(); q.Next(), ++count)
        if (idAt >= 0)
            found.insert(qv::trimStr(q.AsString(idAt)));
    return idAt >= 0 ? found.size() == list.size() : count == list.size();
}

void ASDataSvr::CheckWriteArea(const QString& ids) {
    if (InsideDataArea(ids))
        return;
    const PCLoginSession* session = batchSession().get();
    qvInfo(lcASData, QStringLiteral("refused: a change of %1 outside the data area of %2 (%3)")
                         .arg(FERI, session ? session->getUserCode() : QString(), ids));
    throw Exception(QStringLiteral("数据不允许修改"));
}

void ASDataSvr::DeleteRec(const QString& ids) {
    const QStringList list = ASDataSvrIDs::split(ids);
    // Nothing named, nothing to delete: no statement, no adapter.
    if (list.isEmpty())
        return;
    QString maxCon;
    if (!qv::trimStr(maxCon_).isEmpty())
        maxCon = batchContext().replaceSysValue(qv::trimStr(maxCon_));
    if (!CanChangeRec(ids))
        throw Exception(QStringLiteral("数据不允许删除"));
    OperationAdapter(list.join(QLatin1Char('~')), QStringLiteral("delete"));
    const ASParams params = ASDataSvrIDs::bind(list);
    const QString in = QStringLiteral(" in (") + ASDataSvrIDs::placeholders(list.size()) + QStringLiteral(")");
    // The detail tables first, the main table last; one statement each in the batch's transaction.
    for (auto t = tables_.rbegin(); t != tables_.rend(); ++t) {
        QString sql =
            QStringLiteral("  delete from ") + (*t)->FTableName + QStringLiteral(" where ") + (*t)->FMainIDCol + in;
        if (!maxCon.isEmpty())
            sql += QStringLiteral(" and ") + maxCon;
        if (!qv::trimStr((*t)->FCon).isEmpty())
            sql += QStringLiteral(" and ") + (*t)->FCon;
        dbConnection_->ExeSQLInTran(sql, params);
    }
}

void ASDataSvr::SetFieldValue(int id, const QString& field, const QString& value) {
    // The main table's column; a table in front of it must be the main table.
    QString column = field;
    if (field.contains(QLatin1Char('.'))) {
        QString table, idColumn;
        tableAndColumn(field, table, column, idColumn);
        if (qv::upTrim(table) != qv::upTrim(GetTableName(0)))
            throw Exception(QStringLiteral("错误属性定义"));
    }
    column = ASDataSvrIDs::plainColumn(column);
    CheckWriteArea(QString::number(id));
    const double closing = GetFDate();
    if (closing > 0) {
        const double dated = PCVariant(GetFieldValue(id, finalizeField_)).toDateTime();
        if (closing >= dated)
            throw Exception(QStringLiteral("已经结帐，不允许改变记录状态"));
    }
    dbConnection_->ExeSQLInTran(QStringLiteral(" update ") + GetTableName(0) + QStringLiteral(" set ") + column +
                                    QStringLiteral(" = ? where ") + GetIDName(0) + QStringLiteral(" = ?"),
                                {PCVariant(value), PCVariant(qint64(id))});
}

QString ASDataSvr::GetTableFieldValue(const QString& id, const QString& tableAndField) {
    QString table, column, idColumn;
    tableAndColumn(tableAndField, table, column, idColumn);
    return dbConnection_->GetValue(QStringLiteral(" select ") + column + QStringLiteral(" from ") + table +
                                       QStringLiteral(" where ") + idColumn + QStringLiteral(" = ?"),
                                   ASDataSvrIDs::bind({qv::trimStr(id)}));
}

QString ASDataSvr::GetFieldValuesOfIDs(const QString& ids, const QString& tableAndField) {
    QString table, column, idColumn;
    tableAndColumn(tableAndField, table, column, idColumn);
    const QStringList list = ASDataSvrIDs::split(ids);
    if (list.isEmpty())
        return QString();
    ASQuery q;
    q.Params = ASDataSvrIDs::bind(list);
    dbConnection_->RetrieveDS(QStringLiteral(" select ") + column + QStringLiteral(" from ") + table +
                                  QStringLiteral(" where ") + idColumn + QStringLiteral(" in (") +
                                  ASDataSvrIDs::placeholders(list.size()) + QStringLiteral(")"),
                              &q);
    QStringList values;
    for (q.First(); !q.Eof(); q.Next())
        values.append(q.AsString(column));
    return values.join(QLatin1Char('~'));
}

bool ASDataSvr::editLogOn() const {
    return enterprise_ && enterprise_->getEditLog();
}

namespace {

PCVariant userIDOf(const PCLoginSession* session) {
    const QString id = session ? qv::trimStr(session->getUserID()) : QString();
    bool ok = false;
    const qint64 number = id.toLongLong(&ok);
    return ok ? PCVariant(number) : PCVariant(id);
}

} // namespace

QString ASDataSvr::beginEdit(const QString& id) {
    if (!editLogOn())
        return QString();
    const QString others = isEditing(id, true);
    if (!qv::trimStr(others).isEmpty())
        return others;
    const ASParams record = ASDataSvrIDs::bind({qv::trimStr(id)});
    const QString code =
        dbConnection_->GetValue(QStringLiteral(" select ") + editLogField_ + QStringLiteral(" from ") +
                                    GetTableName(0) + QStringLiteral(" where ") + GetIDName(0) + QStringLiteral(" = ?"),
                                record);
    dbConnection_->ExeSQL(QStringLiteral("insert into s_editlog (attributeid, employeeid, begintime, endtime, tranid, "
                                         "ecode) values (?, ?, getdate(), null, ?, ?)"),
                          {PCVariant(PCVariant(GetAttributeDef()->GetAttID()).toInt64()),
                           userIDOf(batchSession().get()), record.first(), PCVariant(code)});
    return QString();
}

void ASDataSvr::endEdit(const QString& id) {
    if (!editLogOn())
        return;
    dbConnection_->ExeSQL(
        QStringLiteral("update s_editlog set endtime = getdate() where attributeid = ? and tranid = ? "
                       "and endtime is null"),
        {PCVariant(PCVariant(GetAttributeDef()->GetAttID()).toInt64()), ASDataSvrIDs::bind({qv::trimStr(id)}).first()});
}

QString ASDataSvr::isEditing(const QString& ids, bool othersOnly) {
    const QStringList list = ASDataSvrIDs::split(ids);
    if (!editLogOn() || list.isEmpty())
        return QString();
    // The open marks of the listed records, found by a bound ID list (no temporary table, so a
    // batch may ask as often as it likes).
    ASParams params{PCVariant(PCVariant(GetAttributeDef()->GetAttID()).toInt64())};
    params.append(ASDataSvrIDs::bind(list));
    QString sql = QStringLiteral("select log.tranid as tranid, log.employeeid as employeeid, s_employee.ename as ename "
                                 "from s_editlog log inner join s_employee on s_employee.employeeid = log.employeeid "
                                 "where log.attributeid = ? and log.tranid in (") +
                  ASDataSvrIDs::placeholders(list.size()) + QStringLiteral(") and log.endtime is null");
    if (othersOnly) {
        sql += QStringLiteral(" and log.employeeid <> ?");
        params.append(userIDOf(batchSession().get()));
    }
    sql += QStringLiteral(" order by log.editlogid");
    // Every open mark, whatever the row limit.
    ASQuery q(dbConnection_);
    q.SQL = sql;
    q.Params = params;
    q.CommandTimeout = dbConnection_->MaxTime();
    dbConnection_->openQuery(q);
    QStringList names;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString name = q.AsString(QStringLiteral("ename"));
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names.join(QLatin1Char(','));
}
