// The save pipeline of the edit service: scripts, status check, automatic numbers, duplicate
// checks, stamps, attachment files, the writes (inserts and changes header first, deletions last
// and details first), post actions and conditions, the after-save steps and a fresh read. It runs
// in the caller's transaction and neither commits nor rolls back, except after saving a workflow
// definition, which must be permanent before the flows are read again.
#include "appserver/edit/ASEditSvr.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/data/ASDataSvr.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCCommand.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <mutex>
#include <utility>

namespace {

// Carries one edit document from its changed rows to the stored record. The steps share the data
// sets' change logs: the early ones read which rows are new, changed or deleted, the middle ones
// fill and check values through the table cursor, and Update settles the logs. FirstRecordStatus,
// taken before that, tells Update whether deletions need a second pass. A failed check raises and
// ends the save there, leaving the rollback to the caller.
const QString kClassName = QStringLiteral("ASEditSvr");

// The name must be passed in upper case, since only the node's side is trimmed and folded: an
// element "col" matches "COL".
bool isElementNamed(const XMLNode& node, const char* name) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String(name);
}

// Only the first match counts. Callers chain Text() or FirstChild() straight onto the result, so a
// missing element has to come back as an empty node.
XMLNode childNamed(const XMLNode& parent, const char* name) {
    for (XMLNode c = parent.FirstChild(); c; c = c.NextSibling())
        if (isElementNamed(c, name))
            return c;
    return XMLNode();
}

int integerOf(const QString& text) {
    return PCVariant(qv::trimStr(text)).toInt();
}

// One set of hooks for the whole process, not one per service; the lock guards both members.
struct Hooks {
    std::mutex lock;
    ASEditSvr::AfterSaveHook adapter;
    ASEditSvr::AfterSaveHook tranJZ;
};

// Built on the first call, so a module may install its hook during static initialisation without
// depending on the order of that.
Hooks& hooks() {
    static Hooks h;
    return h;
}

// Answers a copy, so the hook runs after the lock is released. A hook may therefore install
// another one without deadlock, and one replaced while it runs stays alive until it returns.
ASEditSvr::AfterSaveHook hookOf(ASEditSvr::AfterSaveHook Hooks::*member) {
    std::lock_guard<std::mutex> guard(hooks().lock);
    return hooks().*member;
}

// After the swap the parameter holds the previous hook, which goes back to the caller. Passing an
// empty function uninstalls the hook.
ASEditSvr::AfterSaveHook setHook(ASEditSvr::AfterSaveHook Hooks::*member, ASEditSvr::AfterSaveHook hook) {
    std::lock_guard<std::mutex> guard(hooks().lock);
    std::swap(hooks().*member, hook);
    return hook;
}

// The number of stored records of the table whose column holds the value, leaving out the record
// of the ID when one is given. Names are checked and quoted, values bound.
int storedCount(ASDBConnection* connection, const QString& table, const QString& column, const QString& value,
                const QString& idColumn = QString(), const QString& ownID = QString()) {
    // Each part is quoted by itself: "sales.orders" becomes two quoted names joined by a dot,
    // where quoting the whole would make a single name with a dot in it.
    QStringList parts = qv::trimStr(table).split(QLatin1Char('.'));
    for (QString& part : parts)
        part = connection->QuoteName(part);
    QString sql = QStringLiteral("select count(*) from ") + parts.join(QLatin1Char('.')) + QStringLiteral(" where ") +
                  connection->QuoteName(column) + QStringLiteral(" = ?");
    ASParams params{PCVariant(value)};
    // Without this a stored row that keeps its value would find itself and count as its own
    // duplicate.
    if (!idColumn.isEmpty()) {
        sql += QStringLiteral(" and ") + connection->QuoteName(idColumn) + QStringLiteral(" <> ?");
        params.append(PCVariant(ownID));
    }
    return connection->GetValue(sql, params).toInt();
}

} // namespace

ASEditSvr::AfterSaveHook ASEditSvr::setAfterSaveAdapterHook(AfterSaveHook hook) {
    return setHook(&Hooks::adapter, std::move(hook));
}

ASEditSvr::AfterSaveHook ASEditSvr::setAfterSaveTranJZHook(AfterSaveHook hook) {
    return setHook(&Hooks::tranJZ, std::move(hook));
}

// Needs at least one edited data set, because position 0 is taken as the header throughout. With
// post set, the posting hook runs as well.
void ASEditSvr::Save(bool post) {
    std::unique_ptr<PCCommand> ownCommand;
    // A command already being carried out is used as it is; only a direct call from server code
    // has to supply ActionCode.
    if (!curCommand_) {
        if (qv::trimStr(ActionCode).isEmpty())
            PCException::raise(kClassName, FERI, QStringLiteral("{必须指定活动代码}") + FERI);
        ownCommand = std::make_unique<PCCommand>(FERI, ActionCode, QStringLiteral("SaveEditDS"));
        curCommand_ = ownCommand.get();
    }
    // A command made here is gone when the save ends, whichever way it ends.
    struct ReleaseCommand {
        ASEditSvr* svr;
        bool own;
        // Runs when a step raises, too. The guard is declared after ownCommand and so destroyed
        // before it, which means curCommand_ is reset while the command still exists.
        ~ReleaseCommand() {
            svr->freshLockERI_.clear();
            if (own)
                svr->curCommand_ = nullptr;
        }
    } release{this, ownCommand != nullptr};

    BeforeInstCommand();
    prepareDataSvr();
    QVTable* header = dataSets_.Items(0)->table();
    FirstRecordStatus = 0;
    if (header) {
        header->first();
        // Taken now because Update settles the change log, after which the row would no longer
        // show as inserted. A header without a table keeps 0 and is treated as an existing
        // document.
        FirstRecordStatus = qint8(header->updateStatus());
    }
    if (!CanUpdateRecords())
        PCException::raise(kClassName, FERI, QStringLiteral("记录不符合修改条件"));
    // This and the status check above must precede FillEditValue, which stamps rows whatever their
    // status and could make untouched ones look changed.
    CheckOwnRows();
    FillAutoValue();
    // Comes after the automatic numbers so that those just given are checked along with typed
    // values.
    CheckRepeat();
    FillEditValue();
    attachmentFiles();
    Update();
    PCAttributeDef* def = GetAttributeDef();
    // A deleted document leaves nothing to set or check: its post actions and conditions would
    // read an empty ID.
    if (!qv::trimStr(dataSets_.Items(0)->DataSetSvr->getDataSet()->GetIDs()).isEmpty()) {
        if (const XMLNode actions = def->getSubDefNode(QStringLiteral("DATASETS.EDITDS.POSTSAVE.ACTIONS")))
            ExePostAction(actions);
        // Runs after the actions, so a condition can test the statuses they have just set.
        if (const XMLNode conditions = def->getSubDefNode(QStringLiteral("DATASETS.EDITDS.POSTSAVE.POSTCONS")))
            CheckPostCondition(conditions);
    }
    AfterSaveAdapter();
    if (post)
        AfterSaveTranJZ();
    AfterInstCommandSuc();
    const QString ids = dataSets_.Items(0)->DataSetSvr->getDataSet()->GetIDs();
    if (qv::trimStr(ids).isEmpty()) {
        // The header's rows were all deleted: nothing is stored any more, and a retrieval with no
        // ID would be no statement at all.
        for (int i = 0; i < dataSets_.Count(); ++i)
            dataSets_.Items(i)->DataSetSvr->getDataSet()->clearRecords();
    } else {
        // Replaces the rows in memory with the stored ones, bringing in whatever the post actions,
        // hooks and scripts wrote to the record.
        Retrieve(ids);
    }
    // For an enterprise with code "ABC" this is the ERI "ABC.WFFLOW.EDIT", in any case.
    if (enterprise_ && qv::upTrim(FERI) == qv::upTrim(enterprise_->getCode() + QStringLiteral(".WFFLOW.EDIT")))
        workflowDefinitionSaved(ids);
}

// Once the commit is made, a failure in the reload can no longer undo the save.
void ASEditSvr::workflowDefinitionSaved(const QString& ids) {
    // The flows are read again from what is stored, so the save becomes permanent first.
    dbConnection_->CommitTrans();
    // The caller expects to end a transaction of its own, so a new one is opened in place of the
    // one just committed.
    dbConnection_->BeginTrans();
    if (!enterprise_->getWfManager())
        return;
    if (ASEnterprise::WfFlowsSavedHook reload = ASEnterprise::getWfFlowsSavedHook())
        reload(*enterprise_, *dbConnection_, ids);
}

void ASEditSvr::prepareDataSvr() {
    // The data service of the post actions is made from definitions alone: made before the first
    // statement, it is not made while the save holds the database's one writer. One that cannot be
    // made fails where it is used, as before.
    freshLockERI_.clear();
    const XMLNode actions = GetAttributeDef()->getSubDefNode(QStringLiteral("DATASETS.EDITDS.POSTSAVE.ACTIONS"));
    // Only the first LOCK matters here, since the entity set for it is the only one the new
    // service can already have.
    const XMLNode lock = actions ? childNamed(actions, "LOCK") : XMLNode();
    if (!lock)
        return;
    try {
        // Must be asked before get(), which makes the service if there is none.
        const bool madeBefore = dataSvr_.made();
        ASDataSvr* svr = dataSvr_.get();
        // Made just now from the definition as it is: when the first action's entity is the
        // service's own, setting it would read the same definition again inside the save.
        if (!madeBefore) {
            // Resolves the ERI along the same path as ExePostAction, so the value remembered here
            // can be compared with the one worked out there.
            const QString eri = svr->EntityDataERI(
                PCTools::ERIEntityCode(PCTools::GetFullERI(FERI, lock.Attributes(QStringLiteral("ERI")))));
            if (eri == svr->GetERI())
                freshLockERI_ = eri;
        }
    } catch (const std::exception&) {
    }
}

// Asks the data service whether the header's stored rows may be changed in their present status.
bool ASEditSvr::CanUpdateRecords() {
    if (!checkStatus_)
        return true;
    ASEditDataSet* header = dataSets_.Items(0);
    QVTable* t = header->table();
    if (!t)
        return true;
    // Deleted rows are out of the cursor's reach; the change log still holds them.
    const QVTableStore& store = t->store();
    const int idAt = store.columnOf(header->DataSetSvr->getDataSet()->GetIDCols());
    QStringList ids;
    for (quint32 s = 0; s < store.slotCount(); ++s) {
        if (!store.isLive(s))
            continue;
        const QVRecordStatus status = store.status(s);
        // A header without the ID column adds an empty entry, so the list is not empty and the
        // data service is still asked.
        if (status == QVRecordStatus::Modified || status == QVRecordStatus::Deleted)
            ids << (idAt >= 0 ? store.value(s, idAt).toString() : QString());
    }
    // A new header row has no stored status to check, so a save that only inserts passes here.
    if (ids.isEmpty())
        return true;
    // The IDs go over as one text: 12 and 15 become "12~15".
    return dataSvr_->CanChangeRec(ids.join(QLatin1Char('~')));
}

// Goes through every edited data set, including those whose rows are not saved.
void ASEditSvr::attachmentFiles() {
    for (int i = 0; i < dataSets_.Count(); ++i) {
        ASEditDataSet* dataSet = dataSets_.Items(i);
        for (int a = 0; a < dataSet->Attachments.Count(); ++a)
            dataSet->Attachments.Items(a)->SaveFiles();
    }
}

// Writes in two passes, inserts and changes first and deletions second. The first pass settles the
// change log, so data sets that will need the second are copied beforehand with their pending
// changes.
void ASEditSvr::Update() {
    const bool isNew = FirstRecordStatus == 2;
    PCValueList snapshots;
    // A new document has no stored rows to delete, so neither the copies nor the second pass are
    // needed.
    if (!isNew)
        for (int i = 0; i < dataSets_.Count(); ++i) {
            ASEditDataSet* dataSet = dataSets_.Items(i);
            // The position makes the key, "ds0" for the header, and the second pass finds the copy
            // by the same key.
            if (dataSet->SaveToDB && dataSet->table())
                snapshots.SetValue(QStringLiteral("ds") + QString::number(i),
                                   dataSet->DataSetSvr->getDataSet()->GetXMLData());
        }
    // Clears the pointer even when a write raises, so the batch context does not go on naming a
    // data set of an ended save.
    struct NoEditDataSet {
        ASBatchContext& context;
        ~NoEditDataSet() { context.setEditDataSet(nullptr); }
    } reset{batchContext()};

    for (int i = 0; i < dataSets_.Count(); ++i) {
        ASEditDataSet* dataSet = dataSets_.Items(i);
        if (!dataSet->SaveToDB || !dataSet->table())
            continue;
        batchContext().setEditDataSet(dataSet);
        // Ascending order stores the header before the lines that refer to it.
        dataSet->DataSetSvr->UpdateDS(ASUpdateStatus::Modified | ASUpdateStatus::Inserted);
    }
    batchContext().setEditDataSet(nullptr);
    if (isNew)
        return;
    // Runs backwards so that lines go before their header: with three data sets the order is 2, 1,
    // 0.
    for (int i = dataSets_.Count() - 1; i >= 0; --i) {
        ASEditDataSet* dataSet = dataSets_.Items(i);
        const QString name = QStringLiteral("ds") + QString::number(i);
        if (!dataSet->SaveToDB || !snapshots.ExistName(name))
            continue;
        // Pass 1 settled the whole change log; the snapshot makes the deletions pending again.
        dataSet->DataSetSvr->getDataSet()->SetXMLData(snapshots.GetPropValue(name));
        // The restored log also holds the inserts and changes again; asking for deletions alone
        // keeps them from being written twice.
        dataSet->DataSetSvr->UpdateDS(ASUpdateStatus::Deleted);
    }
}

// Gives new rows their numbers from the FORMAT expression of each COL and passes each number on to
// the data that depends on it.
void ASEditSvr::FillAutoValue() {
    // These two live for the whole call, across rows, columns and data sets, and together decide
    // when to give up on a format that keeps producing the same taken number.
    int retries = 0;
    QString lastRefused;
    for (int i = 0; i < dataSets_.Count(); ++i) {
        ASEditDataSet* dataSet = dataSets_.Items(i);
        if (!dataSet->SaveToDB)
            continue;
        // A data set without numbers does not keep the ones after it from theirs.
        const XMLNode autoNo = childNamed(dataSet->DefNode, "AUTONOCOL");
        QVTable* t = dataSet->table();
        if (!autoNo || !t)
            continue;
        ASDataSetSvr* svr = dataSet->DataSetSvr.get();
        PCDataSet* rows = svr->getDataSet();
        for (XMLNode col = autoNo.FirstChild(); col; col = col.NextSibling()) {
            if (!isElementNamed(col, "COL"))
                continue;
            const QString code = qv::trimStr(col.Attributes(QStringLiteral("CODE")));
            const QString format = qv::trimStr(col.Attributes(QStringLiteral("FORMAT")));
            const QString defaultValue = qv::trimStr(col.Attributes(QStringLiteral("DEFAULT")));
            const bool distinct = qv::upTrim(col.Attributes(QStringLiteral("DISTINCT"))) == QLatin1String("TRUE");
            const bool repeatError = qv::upTrim(col.Attributes(QStringLiteral("REPEATERROR"))) == QLatin1String("TRUE");
            QVField& field = t->fieldByName(code);
            for (t->first(); !t->eof(); t->next()) {
                // Stored rows keep the number they have.
                if (t->updateStatus() != QVRecordStatus::Inserted)
                    continue;
                // DEFAULT acts as a placeholder. With "AUTO", a field holding "auto " gets a
                // number while a typed "X17" stays. Without DEFAULT every new row is numbered,
                // whatever its field holds.
                if (!defaultValue.isEmpty() && defaultValue.toUpper() != qv::upTrim(field.asString()))
                    continue;
                QString number = qv::trimStr(svr->GetValues(format).toString());
                if (distinct) {
                    auto duplicate = [&]() {
                        PCException::raise(kClassName, FERI,
                                           QStringLiteral("数据输入重复:") +
                                               rows->GetColAtt(code, QStringLiteral("NAME")) + QStringLiteral(" :") +
                                               number);
                    };
                    while (storedCount(dbConnection_, svr->getRealUpdateTable(), code, number) >= 1) {
                        if (repeatError)
                            duplicate();
                        // Suppose the format always yields "A1" and that is taken. The first four
                        // refusals raise retries from 0 to 4, and the fifth finds the same number
                        // with 4 > 3 and raises. A format that moves on to "A2" goes on being
                        // tried.
                        if (!lastRefused.isEmpty() && qv::upTrim(number) == qv::upTrim(lastRefused) && retries > 3)
                            duplicate();
                        lastRefused = number;
                        // The format is evaluated anew, which lets one based on a running number
                        // advance.
                        number = qv::trimStr(svr->GetValues(format).toString());
                        ++retries;
                    }
                }
                // Kept before the field is overwritten, since both calls below need the old value
                // as well as the new one.
                const QString old = field.asString();
                rows->beginEdit();
                field.setValue(PCVariant(number));
                rows->endEdit();
                // Takes the position in the definition, not i: the two differ when the definition
                // holds data sets that are not edited.
                FieldChanged(dataSet->DefIndex, code, number, old);
                dataSet->RefValueChanged(code, old, number);
            }
        }
    }
}

// Compares each row the cursor reaches with the stored table, unchanged rows included; deleted
// rows are not visited.
void ASEditSvr::CheckRepeat() {
    for (int i = 0; i < dataSets_.Count(); ++i) {
        ASEditDataSet* dataSet = dataSets_.Items(i);
        QVTable* t = dataSet->table();
        if (!dataSet->SaveToDB || !t)
            continue;
        const QString columns = qv::trimStr(childNamed(dataSet->DefNode, "DISTINCTCOLSSVR").Text());
        if (columns.isEmpty())
            continue;
        ASDataSetSvr* svr = dataSet->DataSetSvr.get();
        PCDataSet* rows = svr->getDataSet();
        const QString idCol = rows->GetIDCols();
        const PCStringList names(columns, QStringLiteral("~"));
        // Each column is checked by itself: "code~name" demands a unique code and a unique name,
        // not a unique pair.
        for (int c = 0; c < names.Count(); ++c) {
            const QString column = names.Strings(c);
            QVField& field = t->fieldByName(column);
            for (t->first(); !t->eof(); t->next()) {
                const QString value = field.asString();
                const bool inserted = t->updateStatus() == QVRecordStatus::Inserted;
                // A new row has no stored record of its own, so any match is a duplicate; other
                // rows leave out their own ID. The comparison is an SQL equality, so stored nulls
                // never match.
                const int count = inserted ? storedCount(dbConnection_, svr->getRealUpdateTable(), column, value)
                                           : storedCount(dbConnection_, svr->getRealUpdateTable(), column, value, idCol,
                                                         rows->GetCurRecID());
                if (count > 0)
                    PCException::raise(kClassName, FERI,
                                       QStringLiteral("数据输入重复") +
                                           rows->GetColAtt(column, QStringLiteral("NAME")) + QStringLiteral(" :") +
                                           value);
            }
        }
    }
}

void ASEditSvr::FillEditValue() {
    // Read once from the database, so all rows of the document carry the same time whatever the
    // server's clock says.
    const PCVariant now = PCVariant::dateTime(dbConnection_->GetNowSerial());
    const std::shared_ptr<PCLoginSession> session = batchSession();
    // Without a session the names are empty texts, and the stamps below are still written with
    // them.
    const PCVariant userName(session ? session->getUserName() : QString());
    const PCVariant userCode(session ? session->getUserCode() : QString());
    for (int i = 0; i < dataSets_.Count(); ++i) {
        ASEditDataSet* dataSet = dataSets_.Items(i);
        QVTable* t = dataSet->table();
        if (!dataSet->SaveToDB || !t)
            continue;
        ASDataSetSvr* svr = dataSet->DataSetSvr.get();
        PCDataSet* rows = svr->getDataSet();
        for (t->first(); !t->eof(); t->next()) {
            rows->beginEdit();
            if (t->updateStatus() == QVRecordStatus::Inserted) {
                // Creation time and statuses are only defaults: a value already in the row, from
                // the client or a script, is kept.
                SetEmptyFieldValue(svr, QStringLiteral("createtime"), now, true);
                SetEmptyFieldValue(svr, QStringLiteral("estatus"), PCVariant(QStringLiteral("1")), true);
                SetEmptyFieldValue(svr, QStringLiteral("closestatus"), PCVariant(QStringLiteral("0")), true);
                SetEmptyFieldValue(svr, QStringLiteral("lockstatus"), PCVariant(QStringLiteral("0")), true);
                SetEmptyFieldValue(svr, QStringLiteral("xstatus"), PCVariant(QStringLiteral("0")), true);
                // The creator is overwritten even when filled, so a new row names the session's
                // user and not what the client sent.
                SetEmptyFieldValue(svr, QStringLiteral("createby"), userName, false);
                SetEmptyFieldValue(svr, QStringLiteral("createbycode"), userCode, false);
            }
            // Applies to every row the cursor reaches, new ones included.
            SetEmptyFieldValue(svr, QStringLiteral("modifyby"), userName, false);
            SetEmptyFieldValue(svr, QStringLiteral("modifybycode"), userCode, false);
            SetEmptyFieldValue(svr, QStringLiteral("modifytime"), now, false);
            rows->endEdit();
        }
        // The loop ends past the last row; later steps such as the post actions read fields from
        // the current row.
        t->first();
    }
    fillFirstDataSetValue();
}

void ASEditSvr::SetEmptyFieldValue(ASDataSetSvr* dataSetSvr, const QString& fieldName, const PCVariant& value,
                                   bool onlyIfEmpty) {
    // Data sets need not have all the stamp columns; a missing one is passed over.
    QVField* field = dataSetSvr->getClientDS()->findField(fieldName);
    if (!field)
        return;
    if (!onlyIfEmpty || PCTools::IsEmptyField(field))
        field->setValue(value);
}

// Sets the status named by each LOCK on the record whose ID is in a saved data set, in the order
// of the definition.
void ASEditSvr::ExePostAction(const XMLNode& actions) {
    for (XMLNode lock = actions.FirstChild(); lock; lock = lock.NextSibling()) {
        if (!isElementNamed(lock, "LOCK"))
            continue;
        const QString eri = PCTools::GetFullERI(FERI, lock.Attributes(QStringLiteral("ERI")));
        const QString entity = PCTools::ERIEntityCode(eri);
        // Taken and cleared in one step, so only the first LOCK can profit from it; later ones
        // always set their entity.
        const QString fresh = std::exchange(freshLockERI_, QString());
        // Setting the entity is skipped only if the service still has the ERI remembered by
        // prepareDataSvr and this LOCK's entity leads to that same ERI.
        if (fresh.isEmpty() || dataSvr_->GetERI() != fresh || dataSvr_->EntityDataERI(entity) != fresh)
            dataSvr_->SetEntityCode(entity);
        // IDDSINDEX counts from one over all DATASET elements of the definition: "1" becomes 0,
        // the first. A data set that is not edited raises.
        ASDataSetSvr* svr = GetDataSetSvrByDefIndex(integerOf(lock.Attributes(QStringLiteral("IDDSINDEX"))) - 1);
        const QString idText = svr->getClientDS()->fieldByName(lock.Attributes(QStringLiteral("IDFIELD"))).asString();
        const int id = integerOf(idText);
        dataSvr_->DoCommandSetStatus(QString::number(id), integerOf(lock.Attributes(QStringLiteral("STATUS"))));
    }
}

void ASEditSvr::CheckPostCondition(const XMLNode& conditions) {
    for (XMLNode con = conditions.FirstChild(); con; con = con.NextSibling()) {
        if (!isElementNamed(con, "POSTCON"))
            continue;
        const QString condsERI = qv::trimStr(con.Attributes(QStringLiteral("CONDSERI")));
        const QString message = qv::trimStr(con.Attributes(QStringLiteral("MESSAGE")));
        const QString expression = childNamed(con, "EXPRESSION").Text();
        // An incomplete condition is passed over; the ones after it are still checked.
        if (condsERI.isEmpty() || qv::trimStr(expression).isEmpty())
            continue;
        // Uses the save's own connection, so the condition's query sees the rows written in this
        // still open transaction.
        ASDataSetSvr check(dbConnection_, PCTools::GetFullERI(FERI, condsERI));
        check.setBatchContext(findBatchContext());
        PCDataSetParams* params = ASDataSetSvr::ParamsOf(check.getDataSet());
        if (const QString alias = con.Attributes(QStringLiteral("ALIAS")); !qv::trimStr(alias).isEmpty())
            params->SetAliasCode(alias);
        for (XMLNode p = childNamed(con, "PARAMS").FirstChild(); p; p = p.NextSibling()) {
            if (!isElementNamed(p, "PARAM"))
                continue;
            // DSINDEX counts from one like IDDSINDEX, and the parameter's expression is evaluated
            // on that saved data set, not on the condition's.
            ASDataSetSvr* source = GetDataSetSvrByDefIndex(integerOf(p.Attributes(QStringLiteral("DSINDEX"))) - 1);
            params->SetParams(p.Attributes(QStringLiteral("CODE")),
                              source->GetValues(p.Attributes(QStringLiteral("EXPRESSION"))).toString());
        }
        // Has to wait until all parameters are set, as they decide what the query reads.
        check.Retrieve();
        if (check.GetValues(expression).toBool())
            continue;
        if (message.isEmpty())
            PCException::raise(kClassName, FERI, QStringLiteral("数据不符合条件"));
        // MESSAGE is itself an expression, evaluated on the rows the condition has read, so the
        // text can include values from them.
        PCException::raise(kClassName, FERI,
                           QStringLiteral("数据不符合条件,原因是:") + check.GetValues(message).toString());
    }
}

// Nothing here catches what the hook raises, so a failing adapter makes the whole save fail.
void ASEditSvr::AfterSaveAdapter() {
    if (AfterSaveHook run = hookOf(&Hooks::adapter))
        run(*this);
}

// Reached from Save only when posting was asked for, and after the adapter hook; its failures end
// the save in the same way.
void ASEditSvr::AfterSaveTranJZ() {
    if (AfterSaveHook run = hookOf(&Hooks::tranJZ))
        run(*this);
}
