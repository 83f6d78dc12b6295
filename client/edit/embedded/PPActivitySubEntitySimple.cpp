/*
 * Ties the approval commands of a workflow task to the opinion that belongs to the logged-in user.
 * Ownership is decided by comparing employeeid with the session's user ID, either across the
 * browse list (getOwnRecID) or on the editor's current row (isOwnRecord). EnvIDChanged uses both
 * to answer whether a verb is available, while BeforeInstCommand checks only the task and refuses
 * by exception. OpenTask uses the list lookup to choose between opening the existing opinion and
 * starting a new one.
 */
#include "client/edit/embedded/PPActivitySubEntitySimple.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/edit/embedded/PPDomainSubEntityIReq.h"
#include "client/edit/embedded/PPDomainSubEntitySvr.h"
#include "client/edit/embedded/PPEditor.h"
#include "core/data/PCDataSet.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

namespace {

const QString employeeColumn = QStringLiteral("employeeid");

} // namespace

PPActivitySubEntitySimple::PPActivitySubEntitySimple(PPDomainSubEntitySvr* service, const QString& attERI,
                                                     const QString& actionCode)
    : PPActivity(service, attERI, actionCode) {}

PPDomainSubEntitySvr* PPActivitySubEntitySimple::getSubEntitySvr() const {
    // The cast is unchecked; it rests on the constructor, which takes only a PPDomainSubEntitySvr
    // and passes it to the base as the service.
    return static_cast<PPDomainSubEntitySvr*>(Service);
}

// Gives an empty string when the marketplace, the metadata manager or the session is absent.
QString PPActivitySubEntitySimple::loggedInUser() const {
    PPMetaDataMngrCOMP* manager = Marketplace ? Marketplace->GetMetaDataMngrCOMP(AttERI) : nullptr;
    return manager && manager->getSession() ? manager->getSession()->getUserID() : QString();
}

QString PPActivitySubEntitySimple::getOwnRecID(const QString& userID) {
    PPDomainSubEntityIReq* requirement = getSubEntitySvr()->GetSubEntityReq();
    PPDomainDataSetSvr* list = requirement ? requirement->GetBrowseDataSetSvr() : nullptr;
    if (!list)
        return QString();
    PCDataSet* data = list->GetDataSet();
    QVTable* rows = data->GetDS();
    if (!rows || !rows->findField(employeeColumn))
        throw Exception(QStringLiteral("没有人员信息"));
    list->DisableControls();
    // The guard turns the controls on again on every way out: a match inside the loop, the end of
    // the rows, or an exception from a field access.
    auto on = qScopeGuard([list] { list->EnableControls(); });
    const QString user = qv::upTrim(userID);
    // Only the first of the key columns joined by '~' is used: "A~B" gives "A", and a name without
    // '~' is taken whole.
    const QString key = qv::trimStr(data->GetIDCols().section(QLatin1Char('~'), 0, 0));
    for (rows->first(); !rows->eof(); rows->next())
        if (qv::upTrim(rows->fieldByName(employeeColumn).asString()) == user)
            return rows->fieldByName(key).asString();
    return QString();
}

// Looks at the editor's data set 0 and its current row only, not at the browse list. Having no row
// counts as not owned, but a row set without employeeid is an error.
bool PPActivitySubEntitySimple::isOwnRecord() {
    PPDomainSubEntityIReq* requirement = getSubEntitySvr()->GetSubEntityReq();
    PPEditor* editor = requirement ? requirement->GetEditor() : nullptr;
    PPDomainDataSetSvr* opinion = editor ? editor->GetDataSetSvr(0) : nullptr;
    if (!opinion || !opinion->GetHasData())
        return false;
    QVTable* rows = opinion->GetDataSet()->GetDS();
    QVField* employee = rows->findField(employeeColumn);
    if (!employee)
        throw Exception(QStringLiteral("没有人员信息"));
    return qv::upTrim(employee->asString()) == qv::upTrim(loggedInUser());
}

// Verbs not named here pass once the base has accepted them. Ownership is not tested at this
// point; that is done in EnvIDChanged.
void PPActivitySubEntitySimple::BeforeInstCommand(PPCommand* command, PPDataPack* packet) {
    PPActivity::BeforeInstCommand(command, packet);
    const auto is = [command](const char* verb) { return command->IsSameVerb(QString::fromLatin1(verb)); };
    const bool noTask = qv::trimStr(TaskID).isEmpty();
    if (is("SubNew")) {
        if (noTask)
            throw Exception(QStringLiteral("没有任务执行此活动"));
    } else if (is("SubModify") || is("SubDelete") || is("SubTaskMngr")) {
        if (noTask)
            throw Exception(QStringLiteral("没有任务执行此明理功能"));
    } else if (is("SubSave")) {
        if (noTask || Status != 1)
            throw Exception(QStringLiteral("没有任务执行此明理功能"));
    }
}

void PPActivitySubEntitySimple::AfterInstCommand(PPCommand* command, PPDataPack* packet) {
    PPActivity::AfterInstCommand(command, packet);
}

bool PPActivitySubEntitySimple::EnvIDChanged(PPCommand* command, PPDataPack* packet) {
    if (!PPActivity::EnvIDChanged(command, packet))
        return false;
    if (!command)
        return true;
    const auto is = [command](const char* verb) { return command->IsSameVerb(QString::fromLatin1(verb)); };
    // The && in the returns below skips the ownership lookup, and with it the walk through the
    // list, unless the task can be worked on. With such a task and an opinion already written,
    // SubNew is off and SubModify is on if the editor shows that opinion.
    const bool working = Status == 1 && HasTask && !HasExecution;
    if (is("SubNew"))
        return working && qv::trimStr(getOwnRecID(loggedInUser())).isEmpty();
    if (is("SubModify") || is("SubDelete"))
        return working && isOwnRecord();
    if (is("SubTaskMngr"))
        return !qv::trimStr(TaskID).isEmpty();
    return true;
}

void PPActivitySubEntitySimple::OpenTask(const QString& taskID) {
    PPActivity::OpenTask(taskID);
    Service->OnCommand(AttERI, ActionCode, TranID, QStringLiteral("SubOpenEntity"));
    // Looked up after SubOpenEntity, so the search runs on the list as that command leaves it.
    // With TranID "T1" and opinion "7", SubOpen gets "T1.7". Without an opinion and with the task
    // executed, just the document stays open.
    const QString own = qv::trimStr(getOwnRecID(loggedInUser()));
    if (own.isEmpty()) {
        if (HasTask && !HasExecution)
            Service->OnCommand(AttERI, ActionCode, TranID, QStringLiteral("SubNew"));
    } else {
        Service->OnCommand(AttERI, ActionCode, TranID + QLatin1Char('.') + own, QStringLiteral("SubOpen"));
    }
}

// "D1,O2" sends D1 to the base and keeps O2 in lastSubID; "D1,D1" leaves the base's entity alone.
// Case and outer blanks do not count as a difference, so lastSubID keeps its earlier spelling
// then.
void PPActivitySubEntitySimple::SetEntityID(const QString& id) {
    QString first, second;
    PCTools::SeparateStr(id, QLatin1Char(','), first, second);
    if (qv::upTrim(first) != qv::upTrim(second))
        PPActivity::SetEntityID(first);
    if (qv::upTrim(second) != qv::upTrim(lastSubID))
        lastSubID = second;
}

void PPActivitySubEntitySimple::BroadcastMsg(PPDataPack* packet, bool& handled) {
    PPActivity::BroadcastMsg(packet, handled);
    if (!handled)
        return;
    PPDomainSubEntityIReq* requirement = getSubEntitySvr()->GetSubEntityReq();
    if (requirement && requirement->GetEditor())
        requirement->UpdateStatus(requirement->GetEditor()->GetEditStatus());
}
