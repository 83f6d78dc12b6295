// Reading and writing a flow instance: its row in s_wfFlowInst, the rows of its objects
// (s_wfObjectInst), of the transitions taken (s_wfTranInst) and of the further users of its tasks
// (s_wfUserInst), all inside the request's transaction with bound values. New rows get the ids
// the database generates, which replace the instances' temporary ones.
#include "appserver/db/ASDBConnection.h"
#include "appserver/workflow/ASWfEvent.h"
#include "appserver/workflow/ASWfFlowDef.h"
#include "appserver/workflow/ASWfFlowInst.h"
#include "core/base/PCException.h"
#include "core/formula/PCExpression.h"
#include "platform/QVDateTime.h"
#include "platform/QVText.h"

namespace {

[[noreturn]] void raise(const QString& subject, const QString& message) {
    throw PCException(etError, subject, QStringLiteral("ASWfFlowInst"), message);
}

QDateTime dateTimeOf(const PCVariant& value) {
    if (value.isDateTime())
        return qv::fromSerial(value.toDateTime());
    if (value.isString())
        return QDateTime::fromString(qv::trimStr(value.toString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QDateTime();
}

PCVariant textOrNull(const QString& text) {
    return qv::trimStr(text).isEmpty() ? PCVariant::null() : PCVariant(text);
}

bool isTemporary(const QString& id) {
    return id.toLongLong() < 0;
}

// Inserts the row and gives the id the database generated for idColumn.
QString insertRow(ASDBConnection* connection, const QString& table, const QString& idColumn, const QStringList& columns,
                  const ASParams& values) {
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    const QString returning = connection->Dialect().returningClause(idColumn);
    QString id;
    if (!returning.isEmpty()) {
        ASQuery q(connection);
        q.SQL = sql + returning;
        q.Params = values;
        q.CommandTimeout = connection->MaxTime();
        connection->openQuery(q);
        q.First();
        id = q.Eof() ? QString() : q.AsString(0);
    } else {
        connection->ExeSQL(sql, values);
        id = connection->GetValue(QStringLiteral("select  @@Identity as FId "));
    }
    if (id.isEmpty())
        raise(table, QStringLiteral("无法获得生成的id"));
    return id;
}

// Gives an instance its stored id, also as its key in the set.
template <typename T> void renameIn(PCSet<T>& set, T* inst, const QString& id) {
    inst->id = id;
    const int i = set.IndexOfObject(inst);
    if (i >= 0)
        set.SetStrings(i, qv::upTrim(id));
}

} // namespace

void ASWfFlowInst::load(const QString& instID) {
    if (qv::trimStr(instID).isEmpty())
        raise(instID, QStringLiteral("必须指定需要加载的流程id"));
    ASDBConnection* connection = getConnection();
    ASQuery row(connection);
    row.SQL = QStringLiteral("select flowinstid, wfstatus, begintime, endtime, tranid, version, tranmemo from "
                             "s_wfFlowInst where flowinstid = ?");
    row.Params = {PCVariant(qv::trimStr(instID))};
    row.Open();
    row.First();
    if (row.Eof())
        raise(instID, QStringLiteral("没有发现流程实例") + instID);
    status = quint8(row.FieldByName(QStringLiteral("wfstatus")).toInt());
    id = row.AsString(QStringLiteral("flowinstid"));
    beginTime = dateTimeOf(row.FieldByName(QStringLiteral("begintime")));
    endTime = dateTimeOf(row.FieldByName(QStringLiteral("endtime")));
    recordID = row.AsString(QStringLiteral("tranid"));
    version = row.FieldByName(QStringLiteral("version")).toInt();
    memo = row.AsString(QStringLiteral("tranmemo"));
    freeInsts();

    ASQuery users(connection);
    users.SQL = QStringLiteral("select wfobjectinstid, employeeid from s_wfUserInst where flowinstid = ? order by "
                               "wfuserinstid");
    users.Params = {PCVariant(id)};
    users.Open();

    ASWfFlowDef* flow = getFlowDef();
    ASQuery objects(connection);
    objects.SQL = QStringLiteral("select wfobjectinstid, flobjid, wfstatus, begintime, endtime, employeeid, tranmemo, "
                                 "tranid from s_wfObjectInst where flowinstid = ? order by wfobjectinstid");
    objects.Params = {PCVariant(id)};
    objects.Open();
    for (objects.First(); !objects.Eof(); objects.Next()) {
        const QString objectID = objects.AsString(QStringLiteral("flobjid"));
        ASWfCompDef* def = flow->getCompDefs().Find(objectID);
        if (!def)
            raise(objectID, QStringLiteral("错误流程对象类型,不存在组件类型定义") + objectID);
        ASWfCompInst* inst = def->createInst(this).release();
        inst->status = quint8(objects.FieldByName(QStringLiteral("wfstatus")).toInt());
        inst->id = objects.AsString(QStringLiteral("wfobjectinstid"));
        inst->beginTime = dateTimeOf(objects.FieldByName(QStringLiteral("begintime")));
        inst->endTime = dateTimeOf(objects.FieldByName(QStringLiteral("endtime")));
        inst->employeeID = objects.AsString(QStringLiteral("employeeid"));
        inst->memo = objects.AsString(QStringLiteral("tranmemo"));
        inst->recordID = objects.AsString(QStringLiteral("tranid"));
        compInsts_.Add(inst->id, inst);
        if (auto* task = dynamic_cast<ASWfTaskInst*>(inst))
            for (users.First(); !users.Eof(); users.Next())
                if (users.AsString(0) == task->id)
                    task->dynamicUsers.Add(users.AsString(1));
    }

    ASQuery trans(connection);
    trans.SQL = QStringLiteral("select wftraninstid, wftransitionid, wfobjectinstid, s_w_wfobjectinstid from "
                               "s_wfTranInst where flowinstid = ? order by wftraninstid");
    trans.Params = {PCVariant(id)};
    trans.Open();
    for (trans.First(); !trans.Eof(); trans.Next()) {
        const QString tranID = trans.AsString(QStringLiteral("wftransitionid"));
        ASWfTranDef* def = flow->getTranDefs().Find(tranID);
        if (!def)
            raise(tranID, QStringLiteral("错误流程对象类型,不存在转移类型定义") + tranID);
        std::unique_ptr<ASWfTranInst> inst = def->createInst(this);
        inst->status = 4;
        inst->id = trans.AsString(QStringLiteral("wftraninstid"));
        inst->source = compInsts_.Find(trans.AsString(QStringLiteral("wfobjectinstid")));
        inst->target = compInsts_.Find(trans.AsString(QStringLiteral("s_w_wfobjectinstid")));
        if (!inst->source || !inst->target)
            raise(inst->id, QStringLiteral("转移没有来源或者去向组件"));
        ASWfTranInst* kept = inst.release();
        tranInsts_.Add(kept->id, kept);
    }
    for (int i = 0; i < compInsts_.Count(); ++i)
        compInsts_.Items(i)->changed = false;
}

void ASWfFlowInst::save() {
    if (!needsSave())
        return;
    ASDBConnection* connection = getConnection();
    const PCVariant now = PCVariant::dateTime(qv::toSerial(connection->GetNow()));
    const PCVariant statusValue{int(status)};
    ASWfFlowDef* flow = getFlowDef();
    PCExpression memoFormulas;

    // Each save stores the next version, so a reader can tell that the row moved on.
    if (isTemporary(id)) {
        memo = memoFormulas.replaceSysValue(flow->memo, parsers());
        id = insertRow(connection, QStringLiteral("s_wfFlowInst"), QStringLiteral("flowinstid"),
                       {QStringLiteral("flowid"), QStringLiteral("tranid"), QStringLiteral("wfstatus"),
                        QStringLiteral("begintime"), QStringLiteral("endtime"), QStringLiteral("version"),
                        QStringLiteral("tranmemo"), QStringLiteral("estatus"), QStringLiteral("lockstatus")},
                       {PCVariant(flow->id), PCVariant(recordID), statusValue, now,
                        status == 4 ? now : PCVariant::null(), PCVariant(version), PCVariant(memo), PCVariant(1),
                        PCVariant(QStringLiteral("0"))});
    } else {
        connection->ExeSQL(status == 4
                               ? QStringLiteral("update s_wfFlowInst set wfstatus = ?, version = ?, endtime = ? "
                                                "where flowinstid = ?")
                               : QStringLiteral("update s_wfFlowInst set wfstatus = ?, version = ? where "
                                                "flowinstid = ?"),
                           status == 4 ? ASParams{statusValue, PCVariant(version + 1), now, PCVariant(id)}
                                       : ASParams{statusValue, PCVariant(version + 1), PCVariant(id)});
    }
    ++version;
    changed = false;

    const QString user = userID();
    for (int i = 0; i < compInsts_.Count(); ++i) {
        ASWfCompInst* inst = compInsts_.Items(i);
        if (!inst->needsSave())
            continue;
        ASWfCompDef* def = inst->getCompDef();
        if (inst->status == 4) {
            PCVariant value;
            const QString entity = qv::upTrim(def->entityCode);
            if (!entity.isEmpty() && flowEvent_->getValues(entity, value)) {
                const QString record = value.isUnassigned() ? QString() : value.toString();
                inst->recordID = record;
            }
        }
        const PCVariant endTime = inst->status == 4 ? now : PCVariant::null();
        if (isTemporary(inst->id)) {
            inst->memo = memoFormulas.replaceSysValue(def->memo, parsers());
            renameIn(compInsts_, inst,
                     insertRow(connection, QStringLiteral("s_wfObjectInst"), QStringLiteral("wfobjectinstid"),
                               {QStringLiteral("flowinstid"), QStringLiteral("flobjid"), QStringLiteral("wfstatus"),
                                QStringLiteral("begintime"), QStringLiteral("endtime"), QStringLiteral("employeeid"),
                                QStringLiteral("tranid"), QStringLiteral("tranmemo"), QStringLiteral("estatus"),
                                QStringLiteral("lockstatus")},
                               {PCVariant(id), PCVariant(def->id), PCVariant(int(inst->status)), now, endTime,
                                textOrNull(user), textOrNull(inst->recordID), PCVariant(inst->memo), PCVariant(1),
                                PCVariant(QStringLiteral("0"))}));
        } else {
            QString sql = QStringLiteral("update s_wfObjectInst set wfstatus = ?, employeeid = ?");
            ASParams params{PCVariant(int(inst->status)), textOrNull(user)};
            if (inst->status == 4) {
                sql += QStringLiteral(", endtime = ?");
                params.append(endTime);
                if (!qv::trimStr(inst->recordID).isEmpty()) {
                    sql += QStringLiteral(", tranid = ?");
                    params.append(PCVariant(inst->recordID));
                }
            }
            sql += QStringLiteral(" where wfobjectinstid = ?");
            params.append(PCVariant(inst->id));
            if (connection->ExeSQL(sql, params) == 0)
                raise(inst->id, QStringLiteral("没有发现流程实例,无法保存") + inst->id);
        }
        inst->employeeID = user;
        if (auto* task = dynamic_cast<ASWfTaskInst*>(inst); task && task->status == 1) {
            connection->ExeSQL(QStringLiteral("delete from s_wfUserInst where wfobjectinstid = ?"),
                               {PCVariant(task->id)});
            for (int u = 0; u < task->dynamicUsers.Count(); ++u)
                connection->ExeSQL(QStringLiteral("insert into s_wfUserInst (wfobjectinstid, flowinstid, employeeid) "
                                                  "values (?, ?, ?)"),
                                   {PCVariant(task->id), PCVariant(id), PCVariant(task->dynamicUsers.Strings(u))});
        }
        inst->changed = false;
    }

    // Transitions are only ever added.
    for (int i = 0; i < tranInsts_.Count(); ++i) {
        ASWfTranInst* inst = tranInsts_.Items(i);
        if (!inst->needsSave() || inst->id.toLongLong() >= 1 || !inst->source || !inst->target)
            continue;
        renameIn(tranInsts_, inst,
                 insertRow(connection, QStringLiteral("s_wfTranInst"), QStringLiteral("wftraninstid"),
                           {QStringLiteral("flowinstid"), QStringLiteral("wftransitionid"),
                            QStringLiteral("wfobjectinstid"), QStringLiteral("s_w_wfobjectinstid")},
                           {PCVariant(id), PCVariant(inst->getDef()->id), PCVariant(inst->source->id),
                            PCVariant(inst->target->id)}));
        inst->changed = false;
    }
}
