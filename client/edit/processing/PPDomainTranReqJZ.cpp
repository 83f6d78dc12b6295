/*
 * Turns a posting command, or a button in the date frame, into a batch job for the server and
 * shows the answer. ExeCommand and the frame's callbacks lead to four entry methods, by IDs or by
 * date, and these all end in ASynProcess, which builds the job. ProcessSucess or ProcessError then
 * ends the run, writes the server's lines to the frame and, after a successful run by selection,
 * broadcasts the new states. posting_, selectedIDs_ and statusAfterRun_ carry the direction and
 * the records from the start of a run to its callback, so nothing may change them in between; the
 * busy checks guard that.
 */
#include "client/edit/processing/PPDomainTranReqJZ.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPService.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/server/PPThreadable.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/edit/processing/TPPFrameInPanel_TranByDate.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCValueList.h"
#include "core/base/XMLNode.h"
#include "core/gui/QVUserInteraction.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "platform/QVText.h"

#include <QMap>

namespace {

const char* const kBusy = "任务正在处理中,不能重复启动任务";

// Only the verb is normalised, so name has to be given in upper case without blanks.
bool isVerb(const QString& verb, const char* name) {
    return qv::upTrim(verb) == QLatin1String(name);
}

} // namespace

PPDomainTranReqJZ::PPDomainTranReqJZ(PPEntity* entity, const QString& code, void* owner)
    : PPDomainTranIReq(entity, code, owner) {}

PPDomainTranReqJZ::~PPDomainTranReqJZ() {
    if (frame_) {
        // Going away: the frame leaves its panel whatever its close query would say.
        frame_->OnCloseQuery = nullptr;
        frame_->Close();
    }
}

// Any std::exception is wrapped again as the platform's Exception, the type handed to Marketplace
// here. Without a Marketplace the error goes nowhere.
void PPDomainTranReqJZ::report(const std::exception& error) const {
    Exception e(qv::messageOf(error));
    if (Marketplace) {
        Marketplace->LogException(e);
        Marketplace->ShowSysMessage(e);
    }
}

// The busy check comes before any field is written, because a run in progress still reads posting_
// and selectedIDs_ in its callback. Its exception goes to the caller, unlike errors inside
// ASynProcess, which are reported there.
void PPDomainTranReqJZ::ExeCommand(PPCommand* command, PPDataPack* packet) {
    if (GetProcessing())
        throw Exception(QString::fromUtf8(kBusy));
    const bool post = command->IsSameVerb(QStringLiteral("TrnProcess"));
    if (post || command->IsSameVerb(QStringLiteral("TrnUnprocess"))) {
        // A missing packet and an empty selection count alike: the command ends without a message.
        const QString ids = packet ? qv::trimStr(packet->GetIDsOfERI(GetERI())) : QString();
        if (ids.isEmpty())
            return;
        selectedIDs_ = ids;
        posting_ = post;
        ProcessByID(posting_, ids);
        return;
    }
    const bool postWin = command->IsSameVerb(QStringLiteral("TrnProcessWin"));
    if (postWin || command->IsSameVerb(QStringLiteral("TrnUnprocessWin"))) {
        // Set before the message is shown, since ShowFrame picks the PROCESS or UNPROCESS captions
        // by posting_.
        posting_ = postWin;
        // This call also creates the frame, which is why frame_ can be used on the next line
        // without a test.
        ShowMessageInFrame(QStringLiteral("选择需要处理数据的日期范围，然后进行查询或处理数据。"));
        frame_->ShowDateRange(true);
    }
}

bool PPDomainTranReqJZ::EnvIDChanged(PPCommand*, PPDataPack*) {
    return !GetProcessing();
}

void PPDomainTranReqJZ::ProcessByID(bool posting, const QString& ids) {
    if (posting) {
        // The question goes to the entity's ".DATA" definition, where the records themselves are
        // edited, not to the requirement's own ERI.
        const QString editors =
            qv::trimStr(ServerIsEditing(PCTools::EntityERI(GetERI()) + QStringLiteral(".DATA"), ids));
        // Any answer but 6 leaves before a batch is built.
        if (!editors.isEmpty() &&
            Marketplace->MessageBoxA(QStringLiteral("数据正在被") + editors + QStringLiteral("编辑,是否继续?"), 4) != 6)
            return;
    }
    PCValueList params;
    ASynProcess(posting ? QStringLiteral("PROCESS") : QStringLiteral("UNPROCESS"), ids, &params);
}

// Same path as ProcessByID but with an INFO verb, which changes no state: there is no question
// about editors and no broadcast afterwards.
void PPDomainTranReqJZ::GetProcessInfoByID(bool posting, const QString& ids) {
    PCValueList params;
    ASynProcess(posting ? QStringLiteral("PROCESSINFO") : QStringLiteral("UNPROCESSINFO"), ids, &params);
}

namespace {

// Both dates travel as serial numbers in text form. Their order is not checked here.
void setRange(PCValueList& params, const QDateTime& begin, const QDateTime& end) {
    params.SetValue(QStringLiteral("asBeginDate"), qv::floatToStr(qv::toSerial(begin)));
    params.SetValue(QStringLiteral("asEndDate"), qv::floatToStr(qv::toSerial(end)));
}

} // namespace

// The empty ID list marks a run by date. The client does not know which records such a run
// touches, so ASynProcess leaves statusAfterRun_ false and no states are broadcast.
void PPDomainTranReqJZ::ProcessByDate(bool posting, const QDateTime& begin, const QDateTime& end) {
    PCValueList params;
    setRange(params, begin, end);
    ASynProcess(posting ? QStringLiteral("PROCESS") : QStringLiteral("UNPROCESS"), QString(), &params);
}

void PPDomainTranReqJZ::GetProcessInfoByDate(bool posting, const QDateTime& begin, const QDateTime& end) {
    PCValueList params;
    setRange(params, begin, end);
    ASynProcess(posting ? QStringLiteral("PROCESSINFO") : QStringLiteral("UNPROCESSINFO"), QString(), &params);
}

// Checks everything it needs from the definition first, then marks the run as started, then runs
// the job. params must not be null, as the error limit is added to the caller's list.
void PPDomainTranReqJZ::ASynProcess(const QString& verb, const QString& ids, PCValueList* params) {
    try {
        if (GetProcessing())
            throw Exception(QString::fromUtf8(kBusy));
        // Derived from the verb again, because a run by date takes its direction from the frame
        // and not from posting_. PROCESS and PROCESSINFO give true, UNPROCESS and UNPROCESSINFO
        // false. ShowFrame reads it in the next step.
        posting_ = isVerb(verb, "PROCESS") || isVerb(verb, "PROCESSINFO");
        ShowMessageInFrame(QStringLiteral("正在处理，请不要修改本业务的相关数据,请稍候... ..."));
        params->SetValue(QStringLiteral("asMaxError"), QString::number(maxError_));

        // A missing attribute, action or TRANMNGR element all end as an empty node and the same
        // exception, so action is known to be set further down.
        PCAttributeDef* def = Marketplace->GetAttDefByERI(GetERI());
        PCActionDef* action = def ? def->GetActionDef(ActionCode) : nullptr;
        const XMLNode tranMngr = action ? action->GetNodeByPath(QStringLiteral("TRANMNGR")) : XMLNode();
        if (!tranMngr)
            throw Exception(QStringLiteral("错误属性定义") + QStringLiteral("TRANMNGR"));
        const QString runERI = PCTools::GetFullERI(GetERI(), qv::trimStr(tranMngr.Attributes(QStringLiteral("ERI"))));
        const QString runAction = qv::trimStr(tranMngr.Attributes(QStringLiteral("ACTION")));

        // Only a run by selection that changes states tells the open pages of it, with its own IDs.
        statusAfterRun_ = !qv::trimStr(ids).isEmpty() && (isVerb(verb, "PROCESS") || isVerb(verb, "UNPROCESS"));
        // IDs "12~15" with PROCESS are kept here for the broadcast. PROCESSINFO with the same IDs,
        // or PROCESS without IDs, leaves selectedIDs_ alone.
        if (statusAfterRun_)
            selectedIDs_ = qv::trimStr(ids);

        Marketplace->SetTaskName(action->getActionName());
        Marketplace->SetTaskTimer(true);
        SetProcessing(true);
        // Whatever fails before a callback has ended the run must not leave it marked running.
        struct RunGuard {
            PPDomainTranReqJZ* requirement;
            // After a normal end the callback has already cleared the mark and this does nothing.
            // On an exception it runs before the catch block, so the error is reported with the
            // run already closed.
            ~RunGuard() {
                if (requirement->GetProcessing()) {
                    requirement->SetProcessing(false);
                    Marketplace->SetTaskTimer(false);
                }
            }
        } guard{this};

        // The job lives on the stack beside the guard, so its callbacks have to come before
        // RunBatch returns. A later one would find the run already marked as ended.
        PPThreadable job;
        job.OnError = [this](QObject* results) { ProcessError(results); };
        job.OnSuccess = [this](QObject* results) { ProcessSucess(results); };
        job.SetCommands(runERI, true, false, ServerSession());
        job.AddCommand(QStringLiteral("TRANJZ"), runERI, runAction, qv::upTrim(verb), ids, params->GetValuesStr());
        RunBatch(job);
    } catch (const std::exception& e) {
        report(e);
    }
}

// The one place where the job is started; an override receives it complete, with commands and
// callbacks set.
void PPDomainTranReqJZ::RunBatch(PPBatchJob& job) {
    job.Process();
}

QString PPDomainTranReqJZ::ServerIsEditing(const QString& eri, const QString& ids) {
    return PPEnterpriseServer::of(GetERI()).isEditing(eri, ids);
}

int PPDomainTranReqJZ::ServerGetStatus(const QString& eri, const QString& id) {
    return PPEnterpriseServer::of(eri).GetStatus(eri, id);
}

// Joins the first result's messages and the task message with "~", the separator
// ShowMessageInFrame splits at: messages "A" and "B" with task message "T" give "A~B~T", three
// numbered lines. Null, foreign or empty results leave the task message alone.
QString PPDomainTranReqJZ::firstResultText(QObject* results) const {
    QStringList messages;
    auto* answer = qobject_cast<PCResults*>(results);
    if (PCResult* first = answer && answer->GetCount() > 0 ? answer->GetItemsByIndex(0) : nullptr)
        for (int i = 0; i < first->MessageList->Count(); ++i)
            messages << first->MessageList->Strings(i);
    const QString taskMessage = Marketplace ? Marketplace->GetTaskMessage() : QString();
    return messages.isEmpty() ? taskMessage : messages.join(QLatin1Char('~')) + QLatin1Char('~') + taskMessage;
}

// The run is closed before anything is shown, so the frame can be closed again and the guard in
// ASynProcess finds nothing left to do.
void PPDomainTranReqJZ::ProcessSucess(QObject* results) {
    SetProcessing(false);
    Marketplace->SetTaskTimer(false);
    ShowMessageInFrame(firstResultText(results));
    // Posted records are told as "2" without asking. After un-posting, "1" makes broadcast read
    // each record's state from the server.
    if (statusAfterRun_)
        broadcast(posting_ ? QStringLiteral("2") : QStringLiteral("1"));
    statusAfterRun_ = false;
    QVUserInteraction::current().beep();
}

// The details go to the frame, while the short notice is thrown into the method's own catch block,
// so it takes the same way as a failure in showing the details. Clearing statusAfterRun_ means a
// failed run broadcasts no state.
void PPDomainTranReqJZ::ProcessError(QObject* results) {
    try {
        Marketplace->SetTaskTimer(false);
        SetProcessing(false);
        statusAfterRun_ = false;
        ShowMessageInFrame(firstResultText(results));
        for (int i = 0; i < 3; ++i)
            QVUserInteraction::current().beep();
        throw Exception(QStringLiteral("处理错误,请查看错误信息"));
    } catch (const std::exception& e) {
        report(e);
    }
}

// With selectedIDs_ "7~8~9", status "1" and server answers 1, 1 and 2, byState holds "1" for 7 and
// 8 and "2" for 9, so two property writes go into one packet. Status "1" costs one server call per
// record, "2" none.
void PPDomainTranReqJZ::broadcast(const QString& status) {
    PPDataPack packet(dptStatus);
    packet.SetSource(static_cast<PPService*>(Owner), GetERI(), ActionCode);
    packet.SetIDsOfERI(GetERI(), selectedIDs_);
    const QStringList ids = selectedIDs_.split(QLatin1Char('~'));
    // The records grouped by their state, so that a large selection is written in one pass per state.
    QMap<QString, QStringList> byState;
    for (const QString& id : ids)
        byState[status == QLatin1String("1") ? QString::number(ServerGetStatus(GetERI(), id)) : status] << id;
    for (auto it = byState.cbegin(); it != byState.cend(); ++it)
        packet.SetPropOfIDs(GetERI(), it.value(), QStringLiteral("estatus"), it.key());
    SendPacket(packet);
}

void PPDomainTranReqJZ::SendPacket(PPDataPack& packet) {
    if (PPMetaDataMngrCOMP* manager = Marketplace->GetMetaDataMngrCOMP(GetERI()))
        manager->BroadcastMsg(&packet);
}

// The session stays with its owner; callers must not delete it.
PCLoginSession* PPDomainTranReqJZ::ServerSession() {
    return PPEnterpriseServer::of(GetERI()).GetFacade()->GetSession().get();
}

// Builds the frame on first use, but reads the captions from the definition on each call, since
// posting_ may have turned since the last one.
void PPDomainTranReqJZ::ShowFrame() {
    auto* service = static_cast<PPService*>(Owner);
    auto* sheet = service ? qobject_cast<PPDomainSheetSvr*>(static_cast<QObject*>(service->Sheet)) : nullptr;
    if (!frame_) {
        // The frame is filled as a local and moved to frame_ when complete. If a step throws,
        // frame_ stays null and the next call starts afresh.
        auto frame = std::make_unique<TPPFrameInPanel_TranByDate>(nullptr, sheet);
        frame->OnProcess = [this](QObject* sender) { Process(sender); };
        frame->OnRetrieve = [this](QObject* sender) { RetrieveInfo(sender); };
        frame->OnCloseQuery = [this](TPPFrameInPanel* sender, bool& canClose) { CloseQuery(sender, canClose); };
        PPMetaDataMngrCOMP* manager = Marketplace->GetMetaDataMngrCOMP(GetERI());
        // Both dates start at the host's time, or at the local clock if there is no manager for
        // this ERI.
        const QDateTime now =
            qv::fromSerial(manager ? manager->GetHostTime() : qv::toSerial(QDateTime::currentDateTime()));
        frame->SetBeginDate(now);
        frame->SetEndDate(now);
        frame_ = std::move(frame);
    }
    PCAttributeDef* def = Marketplace->GetAttDefByERI(GetERI());
    PCActionDef* action = def ? def->GetActionDef(ActionCode) : nullptr;
    const QString element = posting_ ? QStringLiteral("PROCESS") : QStringLiteral("UNPROCESS");
    const XMLNode node = action ? action->GetNodeByPath(element) : XMLNode();
    if (!node)
        throw Exception(QStringLiteral("错误属性定义") + element);
    // The frame keeps its own direction, and its buttons work with that one in Process and
    // RetrieveInfo.
    frame_->Posting = posting_;
    frame_->SetCaption(node.Attributes(QStringLiteral("CAPTION")));
    frame_->SetTitle(node.Attributes(QStringLiteral("TITLE")));
    // Without a sheet or window the frame exists but sits in no panel; messages can still be
    // written to it.
    if (TPPSheet* window = sheet ? sheet->GetWindow() : nullptr) {
        PPPanel* bottom = window->GetBottomPanel();
        frame_->SetParentPanel(bottom);
        bottom->SetVisible(true);
        frame_->SetActive(true);
    }
}

void PPDomainTranReqJZ::ShowMessageInFrame(const QString& text) {
    ShowFrame();
    frame_->lb_InfoList->clear();
    const QStringList items = text.split(QLatin1Char('~'));
    // Digits of the item count plus one for the dot, so the numbers line up: 3 items give width 2
    // and "1.", 12 items give width 3 and " 1." beside "12.". "a~~b" shows "1.a" and "3.b".
    const int width = int(QString::number(items.size()).size()) + 1;
    for (int i = 0; i < items.size(); ++i)
        if (!qv::trimStr(items[i]).isEmpty())
            frame_->AddInfoLine((QString::number(i + 1) + QLatin1Char('.')).rightJustified(width, QLatin1Char(' ')) +
                                items[i]);
    if (frame_->GetPanel())
        frame_->SetActive(true);
}

void PPDomainTranReqJZ::Process(QObject*) {
    try {
        if (frame_)
            ProcessByDate(frame_->Posting, frame_->GetBeginDate(), frame_->GetEndDate());
    } catch (const std::exception& e) {
        report(e);
    }
}

void PPDomainTranReqJZ::RetrieveInfo(QObject*) {
    try {
        if (frame_) {
            frame_->lb_InfoList->clear();
            GetProcessInfoByDate(frame_->Posting, frame_->GetBeginDate(), frame_->GetEndDate());
        }
    } catch (const std::exception& e) {
        report(e);
    }
}

// The frame may not go during a run, as the callbacks write their lines into it.
void PPDomainTranReqJZ::CloseQuery(QObject*, bool& canClose) {
    canClose = !GetProcessing();
}

namespace {

const PPClassRegistration registration("PPDomainTranReqJZ", PPMakeWithParam<PPDomainTranReqJZ>);

} // namespace
