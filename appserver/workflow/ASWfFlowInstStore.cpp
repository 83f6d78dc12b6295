// Reading and writing a flow instance through the enterprise's instance edit, inside the
// request's transaction: its flow row (data set 0), the rows of its objects (1), of the
// transitions taken (2) and of the further users of its tasks (3). New rows carry the instances'
// temporary ids; the edit's save stores them, gives them the ids the database generates and
// carries those into the rows that link to them. The instance takes the stored ids afterwards,
// so it may be saved again.
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/edit/ASEditSvr.h"
#include "appserver/workflow/ASWfEvent.h"
#include "appserver/workflow/ASWfFlowDef.h"
#include "appserver/workflow/ASWfFlowInst.h"
#include "appserver/workflow/ASWfManager.h"
#include "core/base/PCException.h"
#include "core/base/PCExpTkParser.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QSet>

namespace {

const QString kClassName = QStringLiteral("ASWfFlowInst");

// The positions of the instance edit's data sets.
enum EditDataSet { FlowRows = 0, ObjectRows = 1, TransitionRows = 2, UserRows = 3 };

// Takes a date-time serial or text in the one format below; another type, or text in another
// format, gives an invalid QDateTime.
QDateTime dateTimeOf(const PCVariant& value) {
    if (value.isDateTime())
        return qv::fromSerial(value.toDateTime());
    if (value.isString())
        return QDateTime::fromString(qv::trimStr(value.toString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QDateTime();
}

// toLongLong gives 0 for text that is not a number, so an empty id counts as stored. "-3" is
// temporary, "42" is not.
bool isTemporary(const QString& id) {
    return id.toLongLong() < 0;
}

// The table belongs to the editor, so the reference must not be used after the editor is gone.
QVTable& rowsOf(ASEditSvr& editor, EditDataSet which) {
    return *editor.getDataSetByIndex(which)->getClientDS();
}

QString text(QVTable& rows, const char* column) {
    return rows.fieldByName(QString::fromLatin1(column)).asString();
}

// Sets the column of the row being appended or edited; an empty text is stored as null.
void put(QVTable& rows, const char* column, const PCVariant& value) {
    QVField& field = rows.fieldByName(QString::fromLatin1(column));
    if (value.isNull() || value.isUnassigned() || (value.isString() && qv::trimStr(value.toString()).isEmpty()))
        field.clear();
    else
        field.setValue(value);
}

// Moves to the first row whose column holds the id (trimmed, any case); false when none does.
bool seek(QVTable& rows, const char* column, const QString& id) {
    const QString wanted = qv::upTrim(id);
    QVField& field = rows.fieldByName(QString::fromLatin1(column));
    // A match leaves the cursor on its row, so the caller can edit it directly; without one the
    // cursor ends behind the last row.
    for (rows.first(); !rows.eof(); rows.next())
        if (qv::upTrim(field.asString()) == wanted)
            return true;
    return false;
}

// Gives an instance its stored id, also as its key in the set.
template <typename T> void renameIn(PCSet<T>& set, T* inst, const QString& id) {
    // Id and key change together. The key gets the trimmed upper-case form that the Find calls
    // here use.
    inst->id = id;
    const int i = set.IndexOfObject(inst);
    if (i >= 0)
        set.SetStrings(i, qv::upTrim(id));
}

} // namespace

std::unique_ptr<ASEditSvr> ASWfFlowInst::instanceEditor() const {
    // load and save each build an editor of their own, so a save edits rows read anew, not those
    // left from the load.
    auto editor = std::make_unique<ASEditSvr>(getConnection(), getFlowDef()->getManager()->getInstEditERI());
    editor->setBatchContext(getFlowEvent()->getBatchContext());
    // The save runs under an activity of its own, as a server caller's save does.
    editor->ActionCode = QStringLiteral("DEFAULT");
    return editor;
}

// The order matters: the flow row, then the objects with their users, then the transitions, which
// look up both ends among the objects just added. Statuses are assigned directly instead of
// through setStatus, so loading checks no condition and fires no event.
void ASWfFlowInst::load(const QString& instID) {
    if (qv::trimStr(instID).isEmpty())
        PCException::raise(kClassName, instID, QStringLiteral("必须指定需要加载的流程id"));
    const std::unique_ptr<ASEditSvr> editor = instanceEditor();
    editor->Retrieve(instID);
    QVTable& flowRows = rowsOf(*editor, FlowRows);
    flowRows.first();
    if (flowRows.eof())
        PCException::raise(kClassName, instID, QStringLiteral("没有发现流程实例") + instID);
    status = quint8(flowRows.fieldByName(u"wfstatus").asInteger());
    id = text(flowRows, "flowinstid");
    beginTime = dateTimeOf(flowRows.fieldByName(u"begintime").value());
    endTime = dateTimeOf(flowRows.fieldByName(u"endtime").value());
    recordID = text(flowRows, "tranid");
    version = int(flowRows.fieldByName(u"version").asInteger());
    memo = text(flowRows, "tranmemo");
    // The instances held so far are dropped only after the flow row has been found.
    freeInsts();

    ASWfFlowDef* flow = getFlowDef();
    QVTable& objects = rowsOf(*editor, ObjectRows);
    QVTable& users = rowsOf(*editor, UserRows);
    for (objects.first(); !objects.eof(); objects.next()) {
        const QString objectID = text(objects, "flobjid");
        ASWfCompDef* def = flow->getCompDefs().Find(qv::upTrim(objectID));
        // Rows name their definitions by id. If an object is taken out of the flow's definition
        // while an instance still has a row for it, that instance can no longer be loaded.
        if (!def)
            PCException::raise(kClassName, objectID, QStringLiteral("错误流程对象类型,不存在组件类型定义") + objectID);
        ASWfCompInst* inst = def->createInst(this).release();
        inst->status = quint8(objects.fieldByName(u"wfstatus").asInteger());
        inst->id = text(objects, "wfobjectinstid");
        inst->beginTime = dateTimeOf(objects.fieldByName(u"begintime").value());
        inst->endTime = dateTimeOf(objects.fieldByName(u"endtime").value());
        inst->employeeID = text(objects, "employeeid");
        inst->memo = text(objects, "tranmemo");
        inst->recordID = text(objects, "tranid");
        // The users of all tasks share one data set, so it is scanned from the start for each
        // task, and the rows that carry the task's instance id are picked out.
        if (auto* task = dynamic_cast<ASWfTaskInst*>(inst))
            for (users.first(); !users.eof(); users.next())
                if (text(users, "wfobjectinstid") == task->id)
                    task->dynamicUsers.Add(text(users, "employeeid"));
        compInsts_.Add(inst->id, inst);
    }

    QVTable& transitions = rowsOf(*editor, TransitionRows);
    for (transitions.first(); !transitions.eof(); transitions.next()) {
        const QString tranID = text(transitions, "wftransitionid");
        ASWfTranDef* def = flow->getTranDefs().Find(qv::upTrim(tranID));
        if (!def)
            PCException::raise(kClassName, tranID, QStringLiteral("错误流程对象类型,不存在转移类型定义") + tranID);
        std::unique_ptr<ASWfTranInst> inst = def->createInst(this);
        // The row has no status to read: a transition is stored once it is taken, and taken means
        // 4.
        inst->status = 4;
        inst->id = text(transitions, "wftraninstid");
        // wfobjectinstid holds the source and s_w_wfobjectinstid the target; save writes them the
        // same way round.
        inst->source = compInsts_.Find(qv::upTrim(text(transitions, "wfobjectinstid")));
        inst->target = compInsts_.Find(qv::upTrim(text(transitions, "s_w_wfobjectinstid")));
        if (!inst->source || !inst->target)
            PCException::raise(kClassName, inst->id, QStringLiteral("转移没有来源或者去向组件"));
        // Ownership is given up only after both ends are found, so the raise above still frees the
        // instance.
        ASWfTranInst* kept = inst.release();
        tranInsts_.Add(kept->id, kept);
    }
    // Loaded objects match their rows, so a later save writes only those that an event changes.
    for (int i = 0; i < compInsts_.Count(); ++i)
        compInsts_.Items(i)->changed = false;
}

// Copies what changed into the edit's tables, stores it with one Save and then takes over the new
// ids. Rows link through the ids the instances hold at that moment: a new flow -1 with a new task
// -2 gives an object row with wfobjectinstid -2 and flowinstid -1, which the edit replaces as it
// stores them.
void ASWfFlowInst::save() {
    if (!needsSave())
        return;
    const std::unique_ptr<ASEditSvr> editor = instanceEditor();
    const bool isNew = isTemporary(id);
    // Stored ids are not negative, so "-1" asks for no existing instance and the new rows are
    // appended to the edit.
    editor->Retrieve(isNew ? QStringLiteral("-1") : id);
    // Read once, so the times written by one save agree: an event first reached and completed in
    // the same request has equal begin and end times.
    const PCVariant now = PCVariant::dateTime(qv::toSerial(getConnection()->GetNow()));
    ASWfFlowDef* flow = getFlowDef();
    ASDataSetSvr* flowSvr = editor->getDataSetByIndex(FlowRows);
    // Memo templates see the flow row and, after its own names, the instance's (the event's
    // values, the record's data set, objects by code).
    flowSvr->GetParserList()->append(tkParser_.get());

    QVTable& flowRows = rowsOf(*editor, FlowRows);
    if (isNew) {
        flowRows.append();
        put(flowRows, "flowinstid", PCVariant(id));
        put(flowRows, "flowid", PCVariant(flow->id));
        put(flowRows, "begintime", now);
        put(flowRows, "tranid", PCVariant(recordID));
        put(flowRows, "estatus", PCVariant(QStringLiteral("1")));
        put(flowRows, "lockstatus", PCVariant(QStringLiteral("0")));
        // Expanded after the columns above are filled, so the template can use them. This happens
        // only for a new instance; later saves leave the memo as it is.
        memo = flowSvr->replaceSysValue(flow->memo);
        put(flowRows, "tranmemo", PCVariant(memo));
    } else {
        flowRows.first();
        if (flowRows.eof())
            PCException::raise(kClassName, id, QStringLiteral("没有发现流程实例,无法保存") + id);
        flowRows.edit();
    }
    if (status == 4)
        put(flowRows, "endtime", now);
    put(flowRows, "wfstatus", PCVariant(QString::number(status)));
    // Each save of a stored instance stores the next version, so a reader can tell that the row
    // moved on; the instance keeps the version it stored.
    if (!isNew)
        ++version;
    // A new instance stores the version it starts with, 0; one loaded with version 4 stores 5.
    put(flowRows, "version", PCVariant(version));
    flowRows.post();

    const QString user = userID();
    QVTable& objects = rowsOf(*editor, ObjectRows);
    QVTable& users = rowsOf(*editor, UserRows);
    for (int i = 0; i < compInsts_.Count(); ++i) {
        ASWfCompInst* inst = compInsts_.Items(i);
        // This also passes over objects that were created but stayed at status 0, such as a
        // gateway whose condition failed.
        if (!inst->needsSave())
            continue;
        ASWfCompDef* def = inst->getCompDef();
        if (isTemporary(inst->id)) {
            objects.append();
            put(objects, "wfobjectinstid", PCVariant(inst->id));
            put(objects, "flowinstid", PCVariant(id));
            put(objects, "flobjid", PCVariant(def->id));
            put(objects, "begintime", now);
            put(objects, "estatus", PCVariant(QStringLiteral("1")));
            put(objects, "lockstatus", PCVariant(QStringLiteral("0")));
            inst->memo = flowSvr->replaceSysValue(def->memo);
            put(objects, "tranmemo", PCVariant(inst->memo));
        } else {
            // The rows were read again at the start of this save, so an object row deleted since
            // the load is noticed here.
            if (!seek(objects, "wfobjectinstid", inst->id))
                PCException::raise(kClassName, inst->id, QStringLiteral("没有发现流程实例,无法保存") + inst->id);
            objects.edit();
        }
        if (inst->status == 4) {
            put(objects, "endtime", now);
            PCVariant value;
            const QString entity = qv::upTrim(def->entityCode);
            // The record id comes from the event chain under the definition's entity code. If the
            // chain has no such value, or a blank one, the tranid column is not touched.
            if (!entity.isEmpty() && flowEvent_->getValues(entity, value)) {
                inst->recordID = value.isUnassigned() || value.isNull() ? QString() : value.toString();
                if (!qv::trimStr(inst->recordID).isEmpty())
                    put(objects, "tranid", PCVariant(inst->recordID));
            }
        }
        // This is the user of the request that changed the object. For a task just activated, that
        // is whoever caused the activation, not necessarily someone who may complete it.
        put(objects, "employeeid", PCVariant(user));
        put(objects, "wfstatus", PCVariant(QString::number(inst->status)));
        objects.post();
        inst->employeeID = user;

        // The user rows of an active task are replaced as a whole: the old ones are deleted, then
        // dynamicUsers is written. Completing the task leaves them in place.
        if (auto* task = dynamic_cast<ASWfTaskInst*>(inst); task && task->status == 1) {
            QVField& owner = users.fieldByName(u"wfobjectinstid");
            users.first();
            while (!users.eof()) {
                // The loop steps on only past rows it keeps, because a deletion brings the
                // following row under the cursor.
                if (owner.asString() == task->id)
                    users.deleteRecord();
                else
                    users.next();
            }
            for (int u = 0; u < task->dynamicUsers.Count(); ++u) {
                users.append();
                put(users, "employeeid", PCVariant(task->dynamicUsers.Strings(u)));
                put(users, "wfobjectinstid", PCVariant(task->id));
                put(users, "flowinstid", PCVariant(id));
                users.post();
            }
        }
    }

    // Transitions are only ever added.
    QVTable& transitions = rowsOf(*editor, TransitionRows);
    for (int i = 0; i < tranInsts_.Count(); ++i) {
        ASWfTranInst* inst = tranInsts_.Items(i);
        // A stored transition that is taken again is marked changed, but its id, say 42, keeps it
        // from being appended twice; a new one with id -7 goes through. Both ends are needed
        // because the row links to them.
        if (!inst->needsSave() || inst->id.toLongLong() >= 1 || !inst->source || !inst->target)
            continue;
        transitions.append();
        put(transitions, "flowinstid", PCVariant(id));
        put(transitions, "wftraninstid", PCVariant(inst->id));
        put(transitions, "wftransitionid", PCVariant(inst->getDef()->id));
        put(transitions, "wfobjectinstid", PCVariant(inst->source->id));
        put(transitions, "s_w_wfobjectinstid", PCVariant(inst->target->id));
        transitions.post();
    }

    // If the save raises, takeStoredIDs is not reached, and the instances keep their temporary ids
    // and change flags.
    editor->Save(false);
    takeStoredIDs(*editor);
}

// Must run on the editor that has just saved, since it searches that editor's rows. Objects come
// before transitions, because transitions are matched by the stored ids of their ends.
void ASWfFlowInst::takeStoredIDs(ASEditSvr& editor) {
    // The save read the stored instance back: each new object has the one row of its definition
    // that no other object of the instance holds, each new transition the row of its definition
    // between its (stored) source and target.
    QVTable& flowRows = rowsOf(editor, FlowRows);
    flowRows.first();
    if (!flowRows.eof())
        id = text(flowRows, "flowinstid");
    changed = false;

    // Holds the ids already in use, so that a row is not given to two instances. With rows 51 and
    // 57 of one definition and 51 held by a loaded object, the new object -8 skips 51 and takes
    // 57.
    QSet<QString> known;
    for (int i = 0; i < compInsts_.Count(); ++i)
        known.insert(qv::upTrim(compInsts_.Items(i)->id));
    QVTable& objects = rowsOf(editor, ObjectRows);
    for (int i = 0; i < compInsts_.Count(); ++i) {
        ASWfCompInst* inst = compInsts_.Items(i);
        if (isTemporary(inst->id)) {
            const QString defID = qv::upTrim(inst->getCompDef()->id);
            for (objects.first(); !objects.eof(); objects.next()) {
                const QString stored = text(objects, "wfobjectinstid");
                if (qv::upTrim(text(objects, "flobjid")) == defID && !known.contains(qv::upTrim(stored))) {
                    // Added at once, so the next new object of the same definition looks for a
                    // different row.
                    known.insert(qv::upTrim(stored));
                    renameIn(compInsts_, inst, stored);
                    break;
                }
            }
        }
        // Only objects that the save wrote lose their flag; one at status 0 was left out and keeps
        // its own.
        if (inst->needsSave())
            inst->changed = false;
    }

    // Transition ids are a separate series from object ids, so the set starts again with them.
    known.clear();
    for (int i = 0; i < tranInsts_.Count(); ++i)
        known.insert(qv::upTrim(tranInsts_.Items(i)->id));
    QVTable& transitions = rowsOf(editor, TransitionRows);
    for (int i = 0; i < tranInsts_.Count(); ++i) {
        ASWfTranInst* inst = tranInsts_.Items(i);
        if (!inst->needsSave() || !isTemporary(inst->id) || !inst->source || !inst->target)
            continue;
        const QString defID = qv::upTrim(inst->getDef()->id);
        for (transitions.first(); !transitions.eof(); transitions.next()) {
            const QString stored = text(transitions, "wftraninstid");
            // Definition and both ends must agree, since several transitions may share a source or
            // a target. The ends can be compared as exact text because renameIn gave new objects
            // the ids just as these rows show them.
            if (qv::upTrim(text(transitions, "wftransitionid")) == defID &&
                text(transitions, "wfobjectinstid") == inst->source->id &&
                text(transitions, "s_w_wfobjectinstid") == inst->target->id && !known.contains(qv::upTrim(stored))) {
                known.insert(qv::upTrim(stored));
                renameIn(tranInsts_, inst, stored);
                break;
            }
        }
        // Reached even when no row matched; such a transition keeps its temporary id but no longer
        // counts as changed.
        inst->changed = false;
    }
}
