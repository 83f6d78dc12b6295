/*
 * Gives out editors and browse data sets set up from the MANAGER definition, and changes message
 * statuses through those editors. The constructor reads and checks the settings once; the services
 * made later take them from the fields and join the batch context found at that moment. A client
 * command goes from ExeCommand to updateEmployeeMessageStatus, which asks messageOfRow for the
 * message behind each row id, then loads, edits and saves that message.
 */
#include "appserver/message/ASMessageMngrSvr.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/db/ASLog.h"
#include "appserver/edit/ASEditSvr.h"
#include "core/base/PCCommand.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

const ASServiceRegistration messageMngrRegistration(QStringLiteral("MESSAGEMNGR"),
                                                    ASServiceFactoryOf<ASMessageMngrSvr>());

} // namespace

ASMessageMngrSvr::ASMessageMngrSvr(ASDBConnection* connection, const QString& eri) : ASService(connection, eri) {
    PCAttributeDef* def = GetAttributeDef();
    const XMLNode manager = def ? def->getSubDefNode(QStringLiteral("MANAGER")) : XMLNode();
    // A missing definition or MANAGER element reads as empty text, so these cases and a blank
    // attribute all end in the one check below.
    auto read = [&manager](const char* name) {
        return manager ? qv::trimStr(manager.Attributes(QLatin1String(name))) : QString();
    };
    executionDS_ = read("EXECUTIONDS");
    editorERI_ = read("EDITOR");
    actionCode_ = read("ACTION");
    browseERI_ = read("BROWSEDS");
    browseAlias_ = read("BROWSEDSALIAS");
    typeParam_ = read("TYPEPARAM");
    tranParam_ = read("TRANPARAM");
    for (const QString* value :
         {&executionDS_, &editorERI_, &actionCode_, &browseERI_, &browseAlias_, &typeParam_, &tranParam_})
        if (value->isEmpty())
            throw Exception(QStringLiteral("{错误元数据定义}") + FERI);
    // EDITOR and BROWSEDS are completed against this service's own ERI, after the check has ruled
    // out empty values. The other five settings are used as read.
    editorERI_ = PCTools::GetFullERI(FERI, editorERI_);
    browseERI_ = PCTools::GetFullERI(FERI, browseERI_);
}

void ASMessageMngrSvr::ExeCommand() {
    if (!curCommand_->isSameVerb(QStringLiteral("updateEmployeeMessageStatus")))
        throw Exception(QStringLiteral("{不支持的命令}") + curCommand_->Verb);
    updateEmployeeMessageStatus(curCommand_->GetParams(QStringLiteral("asID")),
                                curCommand_->GetParams(QStringLiteral("asMessageStatus")));
}

// The caller owns the editor. Batch context and action code are set here, before the caller can
// retrieve or save anything.
std::unique_ptr<ASEditSvr> ASMessageMngrSvr::createEditor() {
    auto editor = std::make_unique<ASEditSvr>(dbConnection_, editorERI_);
    editor->setBatchContext(findBatchContext());
    editor->ActionCode = actionCode_;
    return editor;
}

std::unique_ptr<ASDataSetSvr> ASMessageMngrSvr::retrieveBrowseDS(const QString& messageType, const QString& sourceID) {
    auto browse = std::make_unique<ASDataSetSvr>(dbConnection_, browseERI_);
    browse->setBatchContext(findBatchContext());
    // Alias and both parameters must be in place before Retrieve, which takes them from the data
    // set.
    PCDataSetParams* params = ASDataSetSvr::ParamsOf(browse->getDataSet());
    params->SetAliasCode(browseAlias_);
    params->SetParams(typeParam_, messageType);
    params->SetParams(tranParam_, sourceID);
    browse->Retrieve();
    return browse;
}

// The ids are message ids joined by "~", so "12~15" makes two rounds. One editor serves them all,
// so each message is saved before the next Retrieve loads another into it.
void ASMessageMngrSvr::updateStatus(const QString& ids, const QString& status) {
    const PCStringList list(ids, QStringLiteral("~"));
    const std::unique_ptr<ASEditSvr> editor = createEditor();
    for (int i = 0; i < list.Count(); ++i) {
        editor->Retrieve(list.Strings(i));
        PCDataSet* rows = editor->getDataSetByIndex(0)->getDataSet();
        rows->beginEdit();
        rows->setFieldValue(QStringLiteral("estatus"), PCVariant(status));
        rows->endEdit();
        editor->Save(false);
    }
}

// Empty text is the single answer for an id that is no number, a batch without session, a user id
// that is no number and a row that is not found; the caller turns them all into the same error.
QString ASMessageMngrSvr::messageOfRow(const QString& id) const {
    // Ids reach the statement as whole numbers only; anything else names no row.
    bool isNumber = false;
    // " 42 " becomes 42, while "42a" or an empty id fails to convert and returns before any
    // statement runs.
    const qint64 rowID = qv::trimStr(id).toLongLong(&isNumber);
    if (!isNumber)
        return QString();
    const PCLoginSession* session = batchSession().get();
    if (!session)
        return QString();
    // An administrator's lookup goes by the row id alone, so the user id need not be a number
    // here.
    if (PCLoginSession::isAdmin(session->getUserCode()))
        return qv::trimStr(dbConnection_->GetValue(
            QStringLiteral("select messageid from s_messageemployee where messageemployeeid = ?"), {PCVariant(rowID)}));
    bool isEmployee = false;
    const qint64 employeeID = qv::trimStr(session->getUserID()).toLongLong(&isEmployee);
    if (!isEmployee)
        return QString();
    // Ownership is tested by the statement itself: another employee's row gives no result, just
    // like a row that does not exist.
    return qv::trimStr(
        dbConnection_->GetValue(QStringLiteral("select messageid from s_messageemployee where messageemployeeid = ? "
                                               "and employeeid = ?"),
                                {PCVariant(rowID), PCVariant(employeeID)}));
}

// The ids are s_messageemployee row ids, not message ids. They are handled in turn, so with "7~8"
// and row 8 refused, row 7 has already been saved when the exception is raised.
void ASMessageMngrSvr::updateEmployeeMessageStatus(const QString& ids, const QString& status) {
    const PCStringList list(ids, QStringLiteral("~"));
    const std::unique_ptr<ASEditSvr> editor = createEditor();
    for (int i = 0; i < list.Count(); ++i) {
        const QString id = list.Strings(i);
        const QString messageID = messageOfRow(id);
        if (messageID.isEmpty()) {
            const PCLoginSession* session = batchSession().get();
            // The log entry records the row id and the user, which the exception text leaves out.
            qvInfo(lcASMessage, QStringLiteral("refused: message row ") + id + QStringLiteral(" for ") +
                                    (session ? session->getUserCode() : QStringLiteral("no session")));
            throw Exception(QStringLiteral("{无法获得执行消息对应的消息ID}"));
        }
        editor->Retrieve(messageID);
        ASEditDataSet* execution = editor->FindDataSet(executionDS_);
        if (!execution)
            throw Exception(QStringLiteral("{错误属性定义}{目标数据集代码错误}") + FERI);
        PCDataSet* rows = execution->DataSetSvr->getDataSet();
        // Retrieve loaded the message as a whole, so the filter narrows the edit to the one row
        // that was checked. Its text is built from the converted number, which is valid here
        // because messageOfRow returned a message.
        rows->SetFilter(QStringLiteral("messageemployeeid = ") + QString::number(qv::trimStr(id).toLongLong()));
        // The time comes from the database connection and is read once per id, so rows of one call
        // may carry different times.
        const PCVariant now = PCVariant::dateTime(qv::toSerial(dbConnection_->GetNow()));
        QVTable* table = execution->DataSetSvr->getClientDS();
        // The table's cursor chooses the row that the edits on the data set change. Neither field
        // written is part of the filter, so an edited row does not drop out during the walk.
        for (table->first(); !table->eof(); table->next()) {
            rows->beginEdit();
            rows->setFieldValue(QStringLiteral("trantime"), now);
            rows->setFieldValue(QStringLiteral("estatus"), PCVariant(status));
            rows->endEdit();
        }
        // The filter comes off before the save and before the next round's Retrieve, since the
        // same editor is used again.
        rows->SetFilter(QString());
        editor->Save(false);
    }
}
