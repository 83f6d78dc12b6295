/*
 * Drives an audit panel in which a user records, changes, confirms, cancels or deletes audit
 * entries for one business record. SetActionCode must come first: it reads the action's PROCESS
 * definition and builds the data sets into which answers are loaded. The panel's handlers call
 * sendOperation, ASynProcess sends the request, and ProcessSucess passes the answer to
 * AfterRetrieveInfo, which refills the panel and opens an entry through OpenRec. curRecordID_
 * names the business record, curAuditID_ the audit entry and curOperation_ the request under way,
 * while editStatus_ and modified_ decide which controls work and whether leaving needs a question.
 */
#include "client/edit/processing/PPDomainTranReqTProcess.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPService.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/server/PPThreadable.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/edit/processing/TPPFrameInPanel_TProcess.h"
#include "core/base/PCCommand.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/gui/QVUserInteraction.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCDataDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextEdit>

namespace {

const char* const kBusy = "任务正在处理中,不能重复启动任务";
const char* const kIncomplete = "输入不完全";
// This text is also the key by which the entry is found again in cb_Source, so adding, finding and
// comparing must share the one constant.
const char* const kNewEntry = "<新建>";

// An absent or blank attribute counts as false, and so does any word other than TRUE; case does
// not matter.
bool flagOf(const XMLNode& node, const char* name) {
    return qv::upTrim(node.Attributes(QString::fromLatin1(name))) == QLatin1String("TRUE");
}

QString trimmed(const XMLNode& node, const char* name) {
    return qv::trimStr(node.Attributes(QString::fromLatin1(name)));
}

// Qt reports the main key and the one on the keypad under different codes.
bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Hands the double clicks of the search grid to the requirement.
class FindGridListener : public PPDataSetEventListener {
public:
    FindGridListener(PPDomainDataSetSvr* service, PPDomainTranReqTProcess* requirement)
        : PPDataSetEventListener(service, QString()), service_(service), requirement_(requirement) {}
    void dblClickRecord(QVField* field) override { requirement_->DblClickRecord(service_, field); }

private:
    // Both pointers are borrowed. The listener has to be destroyed before the data set it points
    // to, which dropDataSets takes care of.
    PPDomainDataSetSvr* service_;
    PPDomainTranReqTProcess* requirement_;
};

} // namespace

PPDomainTranReqTProcess::PPDomainTranReqTProcess(PPEntity* entity, const QString& code, void* owner)
    : PPDomainTranIReq(entity, code, owner), auditIDs_(std::make_unique<PCStringList>()) {}

PPDomainTranReqTProcess::~PPDomainTranReqTProcess() {
    // The data sets go first because they are still attached to grids inside the frame.
    dropDataSets();
    if (frame_) {
        // Going away: the frame leaves its panel whatever its close query would say.
        frame_->OnCloseQuery = nullptr;
        frame_->OnKeyDown = nullptr;
        if (frame_->GetPanel())
            frame_->Close();
        // Freed here in the body, while the other members still exist, since the frame's connected
        // handlers capture this object.
        frame_.reset();
    }
}

void PPDomainTranReqTProcess::report(const std::exception& error) const {
    Exception e(qv::messageOf(error));
    if (Marketplace) {
        Marketplace->LogException(e);
        Marketplace->ShowSysMessage(e);
    }
}

// Used by the destructor and by SetActionCode. The listener goes first, as it holds a plain
// pointer to findDataSet_. Each set is then taken off its grid before it is freed, because the
// grids belong to the frame and may live on.
void PPDomainTranReqTProcess::dropDataSets() {
    findListener_.reset();
    for (auto* dataSet : {&auditDataSet_, &findDataSet_, &tranDataSet_})
        if (*dataSet) {
            (*dataSet)->SetControl(nullptr);
            dataSet->reset();
        }
}

// Looks the node up anew on each call, so the result follows ActionCode. A missing entity,
// attribute or action gives an empty node instead of an error.
XMLNode PPDomainTranReqTProcess::processNode(const char* path) const {
    PCAttributeDef* def = GetEntity() ? GetEntity()->GetAttDefByCode(GetERI()) : nullptr;
    PCActionDef* action = def ? def->GetActionDef(ActionCode) : nullptr;
    return action ? action->GetOverideByPath(QString::fromLatin1(path)) : XMLNode();
}

// ---- commands ----

void PPDomainTranReqTProcess::ExeCommand(PPCommand* command, PPDataPack* packet) {
    if (GetProcessing())
        throw Exception(QString::fromUtf8(kBusy));
    // The packet may carry several IDs; RetrieveAuditInfo uses the first. Without any, the command
    // just brings up the panel.
    const QString ids = packet ? qv::trimStr(packet->GetIDsOfERI(GetERI())) : QString();
    ShowFrame();
    if (command->IsSameVerb(QStringLiteral("TRNAUDIT")) && !ids.isEmpty())
        RetrieveAuditInfo(ids);
}

bool PPDomainTranReqTProcess::EnvIDChanged(PPCommand*, PPDataPack*) {
    return !GetProcessing();
}

// While a request runs the panel has to stay, as the answer is written into its controls.
void PPDomainTranReqTProcess::OnFrameCloseQuery(QObject*, bool& canClose) {
    canClose = !GetProcessing();
}

// ---- the panel for the action ----

void PPDomainTranReqTProcess::ShowFrame() {
    auto* service = static_cast<PPService*>(Owner);
    auto* sheet = service ? qobject_cast<PPDomainSheetSvr*>(static_cast<QObject*>(service->Sheet)) : nullptr;
    if (!frame_) {
        // frame_ is set before the wiring because SetEditStatus below reaches the controls through
        // it. That is why the catch block has to clear it again: a half-wired frame would
        // otherwise be taken for a finished one on the next call.
        frame_ = std::make_unique<TPPFrameInPanel_TProcess>(nullptr, sheet);
        try {
            TPPFrameInPanel_TProcess* f = frame_.get();
            // A handler's error is the user's message, never the caller's.
            const auto guarded = [this](auto work) {
                // Qt does not support exceptions that leave a slot, so each connected handler gets
                // its own try block. The work is copied into the closure, as it is run long after
                // ShowFrame has returned.
                return [this, work] {
                    try {
                        work();
                    } catch (const std::exception& e) {
                        report(e);
                    }
                };
            };
            // The button and the handler are captured by value for the same reason. With f as the
            // context object, the connections end together with the frame.
            const auto button = [&](QPushButton* b, void (PPDomainTranReqTProcess::*handler)(QObject*)) {
                QObject::connect(b, &QPushButton::clicked, f, guarded([this, b, handler] { (this->*handler)(b); }));
            };
            button(f->bt_TranInfo, &PPDomainTranReqTProcess::OnFrameTranInfo);
            button(f->bt_Fresh, &PPDomainTranReqTProcess::OnFrameFresh);
            button(f->bt_Ok, &PPDomainTranReqTProcess::OnFrameOk);
            button(f->bt_new, &PPDomainTranReqTProcess::OnFrameNew);
            button(f->bt_Save, &PPDomainTranReqTProcess::OnFrameSave);
            button(f->bt_Delete, &PPDomainTranReqTProcess::OnFrameDelete);
            button(f->bt_Retrieve, &PPDomainTranReqTProcess::OnFrameRetrieve);
            button(f->bt_Preview, &PPDomainTranReqTProcess::OnFramePrint);
            button(f->bt_Open, &PPDomainTranReqTProcess::OnFrameOpen);
            // activated fires on a user's choice alone. The signals connected below also fire when
            // the program changes a control, so code that fills those controls has to block them
            // first or it would count as the user's input.
            QObject::connect(f->cb_Source, &QComboBox::activated, f,
                             guarded([this, f] { OnSourceChange(f->cb_Source); }));
            QObject::connect(f->cb_Result, &QComboBox::currentIndexChanged, f,
                             guarded([this, f] { OnResultChange(f->cb_Result); }));
            QObject::connect(f->cb_Reason, &QComboBox::currentTextChanged, f,
                             guarded([this, f] { OnContentChange(f->cb_Reason); }));
            QObject::connect(f->Mem_Detail, &QTextEdit::textChanged, f,
                             guarded([this, f] { OnContentChange(f->Mem_Detail); }));
            f->OnKeyDown = [this](QObject* sender, int key, Qt::KeyboardModifiers shift, bool& handled) {
                FrameKeyDown(sender, key, shift, handled);
            };
            f->OnCloseQuery = [this](TPPFrameInPanel* sender, bool& canClose) { OnFrameCloseQuery(sender, canClose); };
            SetEditStatus(psNone);
        } catch (...) {
            frame_.reset();
            throw;
        }
    }
    // Runs on each call, so an existing frame is brought back into the bottom panel. Without a
    // window it is left unplaced.
    if (TPPSheet* window = sheet ? sheet->GetWindow() : nullptr) {
        PPPanel* bottom = window->GetBottomPanel();
        frame_->SetParentPanel(bottom);
        bottom->SetVisible(true);
        frame_->SetActive(true);
    }
}

// Makes one data set on the audit definition. SetActionCode calls it twice with the same
// arguments, once for the entries of the current record and once for the search, so that a search
// does not disturb the open record.
std::unique_ptr<PPDomainDataSetSvr> PPDomainTranReqTProcess::makeAuditDataSet(const QString& eri,
                                                                              const XMLNode& def) const {
    std::unique_ptr<PPDomainDataSetSvr> made = PPDomainDataSetSvr::CreateOf(eri);
    // The grids just show the rows; changes go to the server as operations.
    made->SetReadOnly(true);
    made->SetCurAlias(def.Attributes(QStringLiteral("ALIAS")));
    made->SetCurFormatCode(def.Attributes(QStringLiteral("FORMAT")));
    // The business table and its ID column go to the server as parameter values, quoted there as
    // every value is; they never become part of a statement's text.
    PCAttributeDef* data = Marketplace->GetAttDefByERI(PCTools::EntityERI(GetERI()) + QStringLiteral(".DATA"));
    PCDataDef tables(data);
    // The first table of the entity's ".DATA" definition stands for the business data, and its ID
    // column is looked up by that name.
    const QString table = tables.GetTableNames(0);
    PCAttributeDef* own = GetEntity()->GetAttDefByCode(GetERI());
    PCActionDef* action = own ? own->GetActionDef(ActionCode) : nullptr;
    PCDataSetParams* params = made->GetDataSet()->GetParams();
    // Read through the current ActionCode, so this method gives the right ID only after the base
    // class has taken over the new code.
    params->SetParams(QStringLiteral("actionid"), action ? action->getActionID() : QString());
    params->SetParams(QStringLiteral("ywtable"), table);
    params->SetParams(QStringLiteral("ywidname"), tables.GetIDNames(table));
    return made;
}

// Points the panel at another action. The nodes needed are checked first, then the result list and
// labels are filled, then the old data sets make way for new ones under the new code.
void PPDomainTranReqTProcess::SetActionCode(const QString& actionCode) {
    ShowFrame();
    PCAttributeDef* def = GetEntity()->GetAttDefByCode(GetERI());
    PCActionDef* action = def ? def->GetActionDef(actionCode) : nullptr;
    // Reads from the action passed in. processNode cannot be used yet, because ActionCode still
    // holds the former action until the base class is called below.
    const auto node = [action](const QString& below) {
        QString path = QStringLiteral("PROCESS");
        if (!below.isEmpty())
            path += QLatin1Char('.') + below;
        return action ? action->GetOverideByPath(path) : XMLNode();
    };
    const XMLNode process = node(QString());
    if (!process)
        throw Exception(QStringLiteral("错误属性定义PROCESS"));
    TPPFrameInPanel_TProcess* f = frame_.get();
    f->SetTitle(process.Attributes(QStringLiteral("TITLE")));
    f->SetCaption(process.Attributes(QStringLiteral("CAPTION")));
    f->Panel_Title->setText(f->GetTitle());
    // The tab positions are fixed: 0 for editing, 1 for the history, 2 for the search.
    // DblClickRecord relies on 0 being the edit tab.
    f->PageControl1->setTabText(0, process.Attributes(QStringLiteral("EDITTAB")));
    f->PageControl1->setTabText(1, process.Attributes(QStringLiteral("HISTORYTAB")));
    f->PageControl1->setTabText(2, process.Attributes(QStringLiteral("FINDTAB")));
    const XMLNode results = node(QStringLiteral("RESULTS"));
    if (!results)
        throw Exception(QStringLiteral("错误属性定义,必须有结果选项"));
    // The panel needs every one of them; a definition without one is refused before anything
    // is built from it.
    XMLNode parts[7];
    // The order here must match the references bound below: index 3, "ENTITY.DATASET", becomes
    // dataSet, and index 4, "ENTITY.ATTENDEE", becomes attendee.
    const char* names[7] = {"OK", "CANCEL", "ENTITY", "ENTITY.DATASET", "ENTITY.ATTENDEE", "SOURCE", "DETAIL"};
    for (int i = 0; i < 7; ++i) {
        parts[i] = node(QString::fromLatin1(names[i]));
        if (!parts[i])
            throw Exception(QStringLiteral("错误属性定义") + QString::fromLatin1(names[i]));
    }
    const XMLNode &ok = parts[0], &cancel = parts[1], &entity = parts[2], &dataSet = parts[3], &attendee = parts[4],
                  &source = parts[5], &detail = parts[6];
    {
        // Filling the box can change its index, and OnResultChange would then look for reasons in
        // the definition of the former action.
        const QSignalBlocker blocked(f->cb_Result);
        f->cb_Result->clear();
        for (XMLNode r = results.FirstChild(); r; r = r.NextSibling())
            if (qv::upTrim(r.NodeName()) == QLatin1String("RESULT"))
                f->cb_Result->addItem(r.Attributes(QStringLiteral("NAME")));
        f->cb_Result->setCurrentIndex(-1);
    }
    // Kept rather than put on the button at once, since applyStatus chooses between the two by the
    // state of the open entry.
    okCaption_ = ok.Attributes(QStringLiteral("CAPTION"));
    cancelCaption_ = cancel.Attributes(QStringLiteral("CAPTION"));
    // A blank or absent attribute leaves the label with the text it has.
    const auto label = [](QLabel* l, const XMLNode& n, const char* name) {
        if (const QString text = trimmed(n, name); !text.isEmpty())
            l->setText(text);
    };
    label(f->lb_Result, results, "CAPTION");
    label(f->lb_Reason, results, "REASONCAPTION");
    label(f->lb_TranInfo, entity, "CAPTION");
    label(f->lb_Source, source, "CAPTION");
    label(f->lb_Detail, detail, "CAPTION");
    // Evaluated for each audit row to make its line in cb_Source, and again in OpenRec to find
    // that line.
    sourceExpression_ = trimmed(source, "EXPRESSION");

    dropDataSets();
    // The parameters read the action's ID, so the code is the new one from here on.
    PPRequirement::SetActionCode(actionCode);
    const QString auditERI = GetEntity()->AttFullERI(trimmed(dataSet, "ERI"));
    printFormat_ = dataSet.Attributes(QStringLiteral("PRINTFORMAT"));
    auditDataSet_ = makeAuditDataSet(auditERI, dataSet);
    auditDataSet_->SetControl(f->StringGrid_Info);
    findDataSet_ = makeAuditDataSet(auditERI, dataSet);
    findDataSet_->SetControl(f->StringGrid_Find);
    // Made after findDataSet_, whose plain pointer it takes.
    findListener_ = std::make_unique<FindGridListener>(findDataSet_.get(), this);
    // This set has no grid. It holds the business record, from which tranExpression_ makes the
    // text of ed_TranInfo.
    tranDataSet_ = PPDomainDataSetSvr::CreateOf(PCTools::GetFullERI(GetERI(), trimmed(attendee, "BROWSEDS")));
    tranDataSet_->SetReadOnly(true);
    tranDataSet_->SetCurAlias(attendee.Attributes(QStringLiteral("BROWSEALIAS")));
    tranExpression_ = attendee.Attributes(QStringLiteral("EXPRESSION"));
    // New data sets hold no record yet.
    SetEditStatus(psNone);
}

// Turns a name from cb_Result back into its definition, for the reasons and for the ID to save.
// Case and outer blanks are ignored and the first match wins. An unknown name gives an empty node.
XMLNode PPDomainTranReqTProcess::GetResultNodeByName(const QString& name) const {
    const QString wanted = qv::upTrim(name);
    for (XMLNode r = processNode("PROCESS.RESULTS").FirstChild(); r; r = r.NextSibling())
        if (qv::upTrim(r.NodeName()) == QLatin1String("RESULT") &&
            qv::upTrim(r.Attributes(QStringLiteral("NAME"))) == wanted)
            return r;
    return XMLNode();
}

// The opposite way: the audit row stores the result's ID, and OpenRec needs the node to show its
// name.
XMLNode PPDomainTranReqTProcess::GetResultNodeByID(const QString& id) const {
    const QString wanted = qv::upTrim(id);
    for (XMLNode r = processNode("PROCESS.RESULTS").FirstChild(); r; r = r.NextSibling())
        if (qv::upTrim(r.NodeName()) == QLatin1String("RESULT") &&
            qv::upTrim(r.Attributes(QStringLiteral("ID"))) == wanted)
            return r;
    return XMLNode();
}

// ---- requests ----

void PPDomainTranReqTProcess::RetrieveAuditInfo(const QString& ids) {
    if (GetProcessing()) {
        // The request under way keeps its record and its operation.
        report(Exception(QString::fromUtf8(kBusy)));
        return;
    }
    // Of a list such as "5~8" just "5" is loaded, as the panel shows one business record at a
    // time. A list that starts with "~" has an empty first item and is refused.
    const QString first = qv::trimStr(ids).split(QLatin1Char('~')).value(0).trimmed();
    if (first.isEmpty())
        throw Exception(QStringLiteral("必须提供操作记录"));
    // curAuditID_ is left alone on purpose of the reload: AfterRetrieveInfo opens that entry
    // again, or the last one if it is empty.
    curRecordID_ = first;
    PCValueList values;
    sendOperation("RETRIEVEINFO", &values);
}

// Tests for a running request before it touches curOperation_, because the callback of that
// request still reads the name to decide which entry to open.
void PPDomainTranReqTProcess::sendOperation(const char* operation, PCValueList* values) {
    if (GetProcessing()) {
        report(Exception(QString::fromUtf8(kBusy)));
        return;
    }
    curOperation_ = QString::fromLatin1(operation);
    ASynProcess(values);
}

PCLoginSession* PPDomainTranReqTProcess::ServerSession() {
    return PPEnterpriseServer::of(GetERI()).GetFacade()->GetSession().get();
}

void PPDomainTranReqTProcess::ASynProcess(PCValueList* values) {
    try {
        if (GetProcessing())
            throw Exception(QString::fromUtf8(kBusy));
        // Marks the request as running and locks the controls, before the job is built.
        SetProcessing(true);
        // Whatever fails before a callback has ended the request must not leave it marked running.
        struct RunGuard {
            PPDomainTranReqTProcess* requirement;
            // A callback has normally cleared the mark by now. If an exception came first, this
            // ends the request before the catch block reports the error.
            ~RunGuard() {
                if (requirement->GetProcessing()) {
                    requirement->SetProcessing(false);
                    requirement->curOperation_.clear();
                }
            }
        } guard{this};
        PPThreadable job;
        job.OnError = [this](QObject* results) { ProcessError(results); };
        job.OnSuccess = [this](QObject* results) { ProcessSucess(results); };
        job.SetCommands(GetERI(), false, false, ServerSession());
        // The operation, the business record and the form's values travel in the command itself.
        PCCommand* command = job.AddCommand(QStringLiteral("ASTProcessSvr"), GetERI(), ActionCode, curOperation_,
                                            curRecordID_, values ? values->GetValuesStr() : QString());
        // The audit entry goes as a parameter of its own. It is empty for a new entry, which gets
        // its ID from the server.
        command->SetParams(QStringLiteral("_AUDITID"), curAuditID_);
        // Save reads failed_ as soon as the request returns, so the callbacks must have run by the
        // time this call comes back.
        job.Process();
    } catch (const std::exception& e) {
        report(e);
    }
}

// Adds the task display, the title and the lock on the controls to the base class's mark. Each
// part is skipped if its object is missing.
void PPDomainTranReqTProcess::SetProcessing(bool processing) {
    PPDomainTranIReq::SetProcessing(processing);
    if (Marketplace) {
        if (processing) {
            PCAttributeDef* def = GetEntity() ? GetEntity()->GetAttDefByCode(GetERI()) : nullptr;
            if (PCActionDef* action = def ? def->GetActionDef(ActionCode) : nullptr)
                Marketplace->SetTaskName(action->getActionName());
        }
        Marketplace->SetTaskTimer(processing);
    }
    if (!frame_)
        return;
    TPPFrameInPanel_TProcess* f = frame_.get();
    f->Panel_Title->setText(
        processing ? QString(f->GetTitle() + QStringLiteral("(正在处理，请不要修改本业务的相关数据,请稍候... ...)"))
                   : f->GetTitle());
    // There is no counterpart that unlocks the controls on false. Which of them may be used
    // depends on the edit status, so the callbacks leave that to SetEditStatus or applyStatus.
    if (processing) {
        for (QWidget* w : std::initializer_list<QWidget*>{f->bt_TranInfo, f->cb_Source, f->bt_Fresh, f->cb_Result,
                                                          f->cb_Reason, f->bt_Ok, f->bt_Save, f->bt_new, f->bt_Delete})
            w->setEnabled(false);
        // Read-only instead of disabled, so the text can still be scrolled and selected.
        f->Mem_Detail->setReadOnly(true);
    }
}

// curOperation_ is cleared after AfterRetrieveInfo and not before, as that method branches on it.
// The catch block clears it too, so no operation name outlives its request.
void PPDomainTranReqTProcess::ProcessSucess(QObject* results) {
    try {
        SetProcessing(false);
        auto* answer = qobject_cast<PCResults*>(results);
        PCResult* first = answer && answer->GetCount() > 0 ? answer->GetItemsByIndex(0) : nullptr;
        if (!first)
            throw Exception(QStringLiteral("无法获得操作记录"));
        AfterRetrieveInfo(first);
        QVUserInteraction::current().beep();
        curOperation_.clear();
    } catch (const std::exception& e) {
        curOperation_.clear();
        report(e);
    }
}

// Ends the request and puts the server's messages, joined with "~" and followed by the task
// message, into one report. Unlike the success path it loads nothing.
void PPDomainTranReqTProcess::ProcessError(QObject* results) {
    if (Marketplace)
        Marketplace->SetTaskTimer(false);
    SetProcessing(false);
    // Tells Save, which is waiting for sendOperation to return, that its data was refused.
    failed_ = true;
    QStringList messages;
    auto* answer = qobject_cast<PCResults*>(results);
    if (PCResult* first = answer && answer->GetCount() > 0 ? answer->GetItemsByIndex(0) : nullptr)
        for (int i = 0; i < first->MessageList->Count(); ++i)
            messages << first->MessageList->Strings(i);
    const QString taskMessage = Marketplace ? Marketplace->GetTaskMessage() : QString();
    const QString text =
        messages.isEmpty() ? taskMessage : messages.join(QLatin1Char('~')) + QLatin1Char('~') + taskMessage;
    for (int i = 0; i < 3; ++i)
        QVUserInteraction::current().beep();
    curOperation_.clear();
    // The panel stays as it was before the request, its controls usable again and its input kept.
    applyStatus(editStatus_);
    report(Exception(text));
}

// Evaluates the formula on the row at which the data set stands, so callers move to a row first. A
// missing set or a blank formula gives an empty text.
QString PPDomainTranReqTProcess::textOf(PPDomainDataSetSvr* dataSet, const QString& formula) {
    if (!dataSet || qv::trimStr(formula).isEmpty())
        return QString();
    return dataSet->GetValues(formula).toString();
}

// Takes over the server's answer after every successful operation: loads both data sets, rebuilds
// cb_Source, decides which entry is current and opens it. What it throws is reported by
// ProcessSucess.
void PPDomainTranReqTProcess::AfterRetrieveInfo(PCResult* result) {
    ClearData();
    // A blank answer means no rows, so the old ones are cleared and not left standing.
    const auto load = [](PPDomainDataSetSvr* dataSet, const QString& xml) {
        if (qv::trimStr(xml).isEmpty())
            dataSet->clearRecords();
        else
            dataSet->SetXMLData(xml);
    };
    load(auditDataSet_.get(), result->GetValues(QStringLiteral("_AUDITDS")));
    load(tranDataSet_.get(), result->GetValues(QStringLiteral("_TRANDS")));
    canNew_ = qv::upTrim(result->GetValues(QStringLiteral("_CANNEW"))) == QLatin1String("TRUE");
    TPPFrameInPanel_TProcess* f = frame_.get();
    {
        const QSignalBlocker blocked(f->cb_Source);
        f->cb_Source->clear();
    }
    auditIDs_->Clear();
    // Without its business record there is nothing to audit. Both IDs are forgotten and the panel
    // is locked before the exception, so later clicks do not ask for the lost record.
    if (tranDataSet_->GetDataSet()->GetDS()->isEmpty()) {
        curRecordID_.clear();
        curAuditID_.clear();
        SetEditStatus(psNone);
        throw Exception(QStringLiteral("原始业务数据已经被删除"));
    }
    QVTable& rows = *auditDataSet_->GetDataSet()->GetDS();
    const bool hasRows = !rows.isEmpty();
    if (hasRows) {
        const QSignalBlocker blocked(f->cb_Source);
        // The loop leaves the table at its end. OpenRec finds the wanted row again through
        // SetCurRec.
        for (rows.first(); !rows.eof(); rows.next()) {
            f->cb_Source->addItem(textOf(auditDataSet_.get(), sourceExpression_));
            auditIDs_->Add(rows.fieldByName(u"shqrid").asString());
        }
    } else {
        // An empty list is a normal answer to a first look or to deleting the last entry. After a
        // save, a confirmation or a cancellation the entry just handled should be there, so its
        // absence is an error.
        curAuditID_.clear();
        SetEditStatus(psNoAudit);
        if (curOperation_ != QLatin1String("DELETE") && curOperation_ != QLatin1String("RETRIEVEINFO"))
            throw Exception(QStringLiteral("无法获得操作记录"));
    }
    if (canNew_) {
        const QSignalBlocker blocked(f->cb_Source);
        f->cb_Source->addItem(QString::fromUtf8(kNewEntry));
        // Adding a line can select it; with no entries yet the box should show nothing.
        f->cb_Source->setCurrentIndex(-1);
    }
    // A new entry has no ID on the client, so it comes from the answer. After a deletion, or on a
    // first look without a chosen entry, the last row is taken. For the other operations
    // curAuditID_ stays, and the same entry is opened again.
    if (curOperation_ == QLatin1String("NEWSAVE")) {
        curAuditID_ = qv::trimStr(result->GetValues(QStringLiteral("_AUDITID")));
    } else if (hasRows && (curOperation_ == QLatin1String("DELETE") ||
                           (curOperation_ == QLatin1String("RETRIEVEINFO") && curAuditID_.isEmpty()))) {
        rows.last();
        curAuditID_ = rows.fieldByName(u"shqrid").asString();
    }
    // Set here as well as in OpenRec, which returns early when the record has no audit entries.
    f->ed_TranInfo->setText(textOf(tranDataSet_.get(), tranExpression_));
    OpenRec();
}

// ---- the form ----

void PPDomainTranReqTProcess::SetCurRec() {
    QVTable& rows = *auditDataSet_->GetDataSet()->GetDS();
    bool valid = false;
    const int wanted = curAuditID_.isEmpty() ? -1 : curAuditID_.trimmed().toInt(&valid);
    rows.first();
    while (!rows.eof() && (curAuditID_.isEmpty() || !valid || rows.fieldByName(u"shqrid").asInteger() != wanted))
        rows.next();
}

// Shows the entry named by curAuditID_ and switches to viewing. If it is not found, the form and
// the status stay as they are.
void PPDomainTranReqTProcess::OpenRec() {
    if (!auditDataSet_)
        return;
    SetCurRec();
    QVTable& rows = *auditDataSet_->GetDataSet()->GetDS();
    if (rows.eof())
        return;
    TPPFrameInPanel_TProcess* f = frame_.get();
    f->ed_TranInfo->setText(textOf(tranDataSet_.get(), tranExpression_));
    const QString sourceText = textOf(auditDataSet_.get(), sourceExpression_);
    const QString resultID = rows.fieldByName(u"shqrresult").asString();
    const QString reason = rows.fieldByName(u"shqrreason").asString();
    const QString detail = rows.fieldByName(u"shqrdetail").asString();
    {
        const QSignalBlocker source(f->cb_Source);
        f->cb_Source->setCurrentIndex(f->cb_Source->findText(sourceText, Qt::MatchExactly));
    }
    {
        const QSignalBlocker result(f->cb_Result);
        // The row's result ID leads to the node, and the node's name to the line in the box. An ID
        // that the definition does not know shows as no selection.
        const XMLNode node = GetResultNodeByID(resultID);
        f->cb_Result->setCurrentIndex(
            node ? f->cb_Result->findText(node.Attributes(QStringLiteral("NAME")), Qt::MatchExactly) : -1);
    }
    // Called by hand because the signal was blocked. It refills cb_Reason and selects the first
    // reason, so the stored reason has to be written after it.
    OnResultChange(f->cb_Result);
    {
        const QSignalBlocker reasonBox(f->cb_Reason);
        const QSignalBlocker detailBox(f->Mem_Detail);
        f->cb_Reason->setEditText(reason);
        f->Mem_Detail->setPlainText(detail);
    }
    SetEditStatus(psView);
}

// Moves the table as a side effect and throws if there is no current row. applyStatus calls it for
// psView, so that status may be set only with an entry at hand.
int PPDomainTranReqTProcess::CurAuditStatus() {
    if (!auditDataSet_)
        throw Exception(QStringLiteral("没有发现当前记录"));
    SetCurRec();
    QVTable& rows = *auditDataSet_->GetDataSet()->GetDS();
    if (rows.eof())
        throw Exception(QStringLiteral("没有发现当前记录"));
    return int(rows.fieldByName(u"xstatus").asInteger());
}

// All four signals are blocked, since emptying the fields would otherwise mark the form as changed
// by the user.
void PPDomainTranReqTProcess::ClearData() {
    if (!frame_)
        return;
    TPPFrameInPanel_TProcess* f = frame_.get();
    const QSignalBlocker source(f->cb_Source);
    const QSignalBlocker result(f->cb_Result);
    const QSignalBlocker reason(f->cb_Reason);
    const QSignalBlocker detail(f->Mem_Detail);
    f->cb_Source->setCurrentIndex(-1);
    f->cb_Result->setCurrentIndex(-1);
    f->cb_Reason->setEditText(QString());
    f->Mem_Detail->clear();
}

// Entering a status starts with an unmodified form. ProcessError calls applyStatus directly
// instead, so that input which was not saved still counts as modified.
void PPDomainTranReqTProcess::SetEditStatus(PPEditStatus status) {
    modified_ = false;
    applyStatus(status);
    editStatus_ = status;
}

void PPDomainTranReqTProcess::applyStatus(PPEditStatus status) {
    if (!frame_)
        return;
    TPPFrameInPanel_TProcess* f = frame_.get();
    // The fields can be edited in these two statuses and are locked in the others.
    const bool editing = status == psNew || status == psModify;
    // The view of a confirmed record offers only its cancel action.
    const bool open = status == psView && auditDataSet_ && CurAuditStatus() == 1;
    f->cb_Source->setEnabled(status != psNone);
    f->cb_Result->setEnabled(editing);
    f->cb_Reason->setEnabled(editing);
    f->Mem_Detail->setReadOnly(!editing);
    f->bt_Fresh->setEnabled(status != psNone);
    // One button serves for confirming and for cancelling. Viewing an entry with xstatus 1 shows
    // okCaption_, any other state cancelCaption_, both with "(&K)" for the shortcut. Outside
    // viewing the button is disabled and shows the plain okCaption_.
    f->bt_Ok->setEnabled(status == psView);
    f->bt_Ok->setText(status != psView ? okCaption_
                                       : QString((open ? okCaption_ : cancelCaption_) + QStringLiteral("(&K)")));
    // This button has two roles as well: while viewing it unlocks the entry for changes, otherwise
    // it saves. OnFrameSave makes the same distinction.
    f->bt_Save->setText(status == psView ? QStringLiteral("修改(&M)") : QStringLiteral("保存(&S)"));
    f->bt_Save->setEnabled(editing || open);
    f->bt_Delete->setEnabled(editing || open);
    // The button does not show whether the server allows new entries; OnFrameNew checks canNew_
    // itself.
    f->bt_new->setEnabled(status != psNone);
    f->bt_TranInfo->setEnabled(true);
    if (status == psNew) {
        const QSignalBlocker blocked(f->cb_Source);
        f->cb_Source->setCurrentIndex(f->cb_Source->findText(QString::fromUtf8(kNewEntry), Qt::MatchExactly));
    }
}

// True means the caller may leave the entry. No question is asked unless the form is being edited
// and was changed.
bool PPDomainTranReqTProcess::CanCloseRec() {
    if ((editStatus_ != psNew && editStatus_ != psModify) || !modified_)
        return true;
    // Answer 2 keeps the user in the form, and 6 lets the caller go on if the save succeeds. Any
    // other answer gives up the changes.
    switch (Marketplace->MessageBoxA(QStringLiteral("是否保存修改"), 3)) {
    case 2:
        return false;
    case 6:
        return Save();
    default:
        return true;
    }
}

// Checks the form against the definition and sends it. Errors are reported here, so callers have
// just the result to look at.
bool PPDomainTranReqTProcess::Save() {
    try {
        // With nothing changed there is nothing to send; loading the record again leaves the edit
        // status.
        if (!modified_) {
            RetrieveAuditInfo(curRecordID_);
            return true;
        }
        TPPFrameInPanel_TProcess* f = frame_.get();
        const QString result = qv::trimStr(f->cb_Result->currentText());
        const QString reason = qv::trimStr(f->cb_Reason->currentText());
        const QString detail = qv::trimStr(f->Mem_Detail->toPlainText());
        // Puts the cursor into the field at fault and hands back the exception, so that the throw
        // stands visibly at each check.
        const auto incomplete = [](QWidget* control) {
            control->setFocus();
            return Exception(QString::fromUtf8(kIncomplete));
        };
        if (flagOf(processNode("PROCESS.RESULTS"), "REQUIRED") && result.isEmpty())
            throw incomplete(f->cb_Result);
        const XMLNode chosen = GetResultNodeByName(result);
        // Whether a reason is needed depends on the chosen result, so without a result none is
        // demanded.
        if (chosen && flagOf(chosen, "REQUIRED") && reason.isEmpty())
            throw incomplete(f->cb_Reason);
        if (flagOf(processNode("PROCESS.DETAIL"), "REQUIRED") && detail.isEmpty())
            throw incomplete(f->Mem_Detail);
        PCValueList values;
        // The server gets the result's ID, while the box holds its name.
        values.SetValue(QStringLiteral("_RESULT"), chosen ? trimmed(chosen, "ID") : QString());
        values.SetValue(QStringLiteral("_REASON"), reason);
        values.SetValue(QStringLiteral("_DETAIL"), detail);
        // Reset right before the request, so that a failure of an earlier one is not taken for
        // this one.
        failed_ = false;
        sendOperation(editStatus_ == psNew ? "NEWSAVE" : "MODIFYSAVE", &values);
        // A save the server refused keeps the form's input: nobody may take it for saved.
        return !failed_;
    } catch (const std::exception& e) {
        report(e);
        return false;
    }
}

// ---- the frame's handlers ----

void PPDomainTranReqTProcess::OnFrameNew(QObject*) {
    // A save within CanCloseRec loads the record again and may find it deleted, which clears
    // curRecordID_; that is why the ID is tested after it. The tests before it spare the user a
    // pointless question.
    if (editStatus_ == psNone || !canNew_ || !CanCloseRec() || curRecordID_.isEmpty())
        return;
    TPPFrameInPanel_TProcess* f = frame_.get();
    {
        const QSignalBlocker blocked(f->cb_Result);
        // The first result is preselected, and the direct call below fills in its reasons, as the
        // signal is blocked.
        f->cb_Result->setCurrentIndex(f->cb_Result->count() > 0 ? 0 : -1);
    }
    OnResultChange(f->cb_Result);
    {
        const QSignalBlocker blocked(f->Mem_Detail);
        f->Mem_Detail->clear();
    }
    // Empty while the new entry is being written: no row matches it, and the request carries no
    // ID.
    curAuditID_.clear();
    // Comes after the fields are filled, so the preset values do not count as input by the user.
    SetEditStatus(psNew);
    f->cb_Result->setFocus();
}

void PPDomainTranReqTProcess::OnSourceChange(QObject*) {
    const int index = frame_->cb_Source->currentIndex();
    // A line with an ID opens that entry. The line for a new entry lies behind the last ID and is
    // recognised by its text.
    if (index >= 0 && index < auditIDs_->Count()) {
        curAuditID_ = auditIDs_->Strings(index);
        OpenRec();
    } else if (index >= 0 && frame_->cb_Source->itemText(index) == QString::fromUtf8(kNewEntry)) {
        OnFrameNew(frame_->cb_Source);
    }
}

// Serves both as the signal's handler and as a direct call from OpenRec and OnFrameNew. While
// viewing it fills the reasons without marking the form as changed.
void PPDomainTranReqTProcess::OnResultChange(QObject*) {
    TPPFrameInPanel_TProcess* f = frame_.get();
    if (editStatus_ == psNew || editStatus_ == psModify)
        modified_ = true;
    // Refilling the reasons changes the text of the box, which would otherwise reach
    // OnContentChange.
    const QSignalBlocker blocked(f->cb_Reason);
    f->cb_Reason->clear();
    if (f->cb_Result->currentIndex() < 0)
        return;
    const XMLNode result = GetResultNodeByName(f->cb_Result->currentText());
    // Reasons are separated by "~" and blank ones dropped: "A~~B" offers A and B.
    for (const QString& reason : result.Attributes(QStringLiteral("REASON")).split(QLatin1Char('~')))
        if (!qv::trimStr(reason).isEmpty())
            f->cb_Reason->addItem(reason);
    f->cb_Reason->setCurrentIndex(f->cb_Reason->count() > 0 ? 0 : -1);
}

// Does not look at the status. The mark has an effect just while editing, and entering a status
// clears it.
void PPDomainTranReqTProcess::OnContentChange(QObject*) {
    modified_ = true;
}

// The first click on a viewed entry only unlocks the fields; the second one saves them.
void PPDomainTranReqTProcess::OnFrameSave(QObject*) {
    if (editStatus_ == psView)
        SetEditStatus(psModify);
    else if (editStatus_ == psNew || editStatus_ == psModify)
        Save();
}

// The direction follows the entry's state at the time of the click: 1 sends OK, anything else
// CANCEL. This matches the caption that applyStatus has put on the button.
void PPDomainTranReqTProcess::OnFrameOk(QObject*) {
    if (editStatus_ != psView)
        throw Exception(QStringLiteral("此状态下无法处理"));
    PCValueList values;
    sendOperation(CurAuditStatus() == 1 ? "OK" : "CANCEL", &values);
}

void PPDomainTranReqTProcess::OnFrameDelete(QObject*) {
    if (editStatus_ == psNone || editStatus_ == psNoAudit)
        return;
    if (Marketplace->MessageBoxA(QStringLiteral("是否删除当前记录"), 4) != 6)
        return;
    // A new entry is not on the server yet, so dropping it means loading the record again. As
    // curAuditID_ is empty by then, the last existing entry is opened.
    if (editStatus_ == psNew) {
        RetrieveAuditInfo(curRecordID_);
        return;
    }
    PCValueList values;
    sendOperation("DELETE", &values);
}

// The question comes first because loading the record again overwrites the form.
void PPDomainTranReqTProcess::OnFrameFresh(QObject*) {
    if (CanCloseRec() && !curRecordID_.isEmpty())
        RetrieveAuditInfo(curRecordID_);
}

QString PPDomainTranReqTProcess::PromptConditions(PPDomainDataSetSvr* dataSet) {
    return dataSet->PromptForConditions(false);
}

void PPDomainTranReqTProcess::OnFrameRetrieve(QObject*) {
    if (!findDataSet_)
        return;
    // An empty condition means no search at all, not a search for everything; the rows found
    // before stay in the grid.
    const QString condition = PromptConditions(findDataSet_.get());
    if (!condition.isEmpty())
        findDataSet_->Retrieve(condition);
}

void PPDomainTranReqTProcess::OnFrameOpen(QObject*) {
    DblClickRecord(findDataSet_.get(), nullptr);
}

// Opens the audit entry found by the search in the edit tab. The clicked field plays no part, so
// OnFrameOpen can pass null for it.
void PPDomainTranReqTProcess::DblClickRecord(PPDomainDataSetSvr* sender, QVField*) {
    if (!sender || !CanCloseRec())
        return;
    QVTable& rows = *sender->GetDataSet()->GetDS();
    if (rows.isEmpty() || rows.eof())
        return;
    // Set before the request: AfterRetrieveInfo then keeps this entry, where an empty ID would
    // make it choose the last one of the record.
    curAuditID_ = rows.fieldByName(u"shqrid").asString();
    RetrieveAuditInfo(rows.fieldByName(u"ywid").asString());
    frame_->PageControl1->setCurrentIndex(0);
}

void PPDomainTranReqTProcess::OnFramePrint(QObject*) {
    if (findDataSet_)
        findDataSet_->PrintPreview(printFormat_);
}

// Shows the business records in the lookup that the ATTENDEE element describes. Without that
// element or the lookup service nothing happens.
void PPDomainTranReqTProcess::OnFrameTranInfo(QObject*) {
    if (!CanCloseRec())
        return;
    const XMLNode attendee = processNode("PROCESS.ENTITY.ATTENDEE");
    if (!attendee)
        return;
    PPMetaDataMngrPP* pp = Marketplace->GetPresentationMngr();
    auto* lookups = pp ? qobject_cast<PPDomainAttendeeSvr*>(pp->AttendeeSvr) : nullptr;
    if (!lookups)
        return;
    PCValueList params;
    QString answer;
    QString mapping;
    // The chosen record is not used: the lookup only shows the business records.
    lookups->prompt(GetEntity()->AttFullERI(trimmed(attendee, "ERI")), trimmed(attendee, "ACTION"), &params,
                    trimmed(attendee, "ATTCODE"), flagOf(attendee, "AUTOFRESH"), answer, false, mapping, QString(),
                    true, QString(), nullptr, frame_->ed_TranInfo, false);
}

// While editing, Enter moves from source to result to reason to detail, and Shift with Enter moves
// back. Other statuses and keys pass through with handled untouched.
void PPDomainTranReqTProcess::FrameKeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift, bool& handled) {
    if (!frame_ || !isEnter(key) || (editStatus_ != psNew && editStatus_ != psModify))
        return;
    TPPFrameInPanel_TProcess* f = frame_.get();
    const bool back = shift.testFlag(Qt::ShiftModifier);
    QWidget* next = nullptr;
    // At the first field there is no way back: next stays null and the focus does not move, yet
    // the key counts as handled. Enter in the detail text matches no branch, so the key is left to
    // that control.
    if (sender == f->cb_Source)
        next = back ? nullptr : f->cb_Result;
    else if (sender == f->cb_Result)
        next = back ? static_cast<QWidget*>(f->cb_Source) : f->cb_Reason;
    else if (sender == f->cb_Reason)
        next = back ? static_cast<QWidget*>(f->cb_Result) : f->Mem_Detail;
    else
        return;
    if (next)
        next->setFocus();
    handled = true;
}

namespace {

// Runs when the program's static objects are built, so the class can be created by its name from
// then on.
const PPClassRegistration registration("PPDomainTranReqTProcess", PPMakeWithParam<PPDomainTranReqTProcess>);

} // namespace
