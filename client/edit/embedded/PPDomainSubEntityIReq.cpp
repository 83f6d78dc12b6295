/*
 * Edits one opinion on a document in a docked frame and keeps two lists of opinions in step with
 * saves and deletions. Buttons such as New and Save pass a verb to the owning service, and
 * ExeCommand turns a verb into NewRec, OpenRec, Save and the rest. OpenEditor has to run first,
 * since it builds the editor and the lists from the SUBENTITY node. mainID_ and subID_ hold the
 * current document and opinion: SetID writes both, and Save and Delete update subID_. The editor
 * reports its status through EditorStatusChange, which sets the buttons.
 */
#include "client/edit/embedded/PPDomainSubEntityIReq.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPActivity.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPRecordOperations.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/edit/embedded/PPDomainSubEntitySvr.h"
#include "client/edit/embedded/PPEditor.h"
#include "client/edit/embedded/PPSubEditReqBrowseDSEventListener.h"
#include "client/edit/embedded/TPPFrameInPanel_SubEntity.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QPushButton>

namespace {

const QString employeeColumn = QStringLiteral("employeeid");

QString translated(const QString& text) {
    return Marketplace ? Marketplace->Translate(text, QString()) : text;
}

QString attribute(const XMLNode& node, const char* name) {
    return node ? node.Attributes(QString::fromLatin1(name)) : QString();
}

QString trimmedOr(const XMLNode& node, const char* name, const QString& fallback) {
    const QString value = qv::trimStr(attribute(node, name));
    return value.isEmpty() ? fallback : value;
}

PPSheetHost* sheetOf(void* owner) {
    return owner ? static_cast<PPService*>(owner)->Sheet : nullptr;
}

} // namespace

// Only the frame and the empty listener set are made here. The editor and the lists wait for
// OpenEditor because they depend on ActionCode, which the service sets after construction.
PPDomainSubEntityIReq::PPDomainSubEntityIReq(PPEntity* entity, const QString& code, void* owner)
    : PPRequirement(entity, code, owner),
      frame_(std::make_unique<TPPFrameInPanel_SubEntity>(nullptr, qobject_cast<PPDomainSheetSvr*>(sheetOf(owner)))),
      listeners_(std::make_unique<PCSet<PPSubEditReqBrowseDSEventListener>>(true)) {}

// Teardown order matters: whatever points at a list or at the frame's controls goes before its
// target. The listeners were built on the lists, the lists use the frame's grids, and the editor's
// first data set uses Panel_Edit, so the frame is freed last.
PPDomainSubEntityIReq::~PPDomainSubEntityIReq() {
    listeners_.reset();
    // The callback captures this and would resize the editor while the frame closes.
    frame_->OnResize = nullptr;
    for (PPDomainDataSetSvr* list : {queryList_.get(), recordList_.get(), mainDS_.get()})
        if (list)
            list->SetControl(nullptr);
    queryList_.reset();
    recordList_.reset();
    mainDS_.reset();
    // Going away: the frame leaves its panel whatever its close query would say.
    frame_->OnCloseQuery = nullptr;
    frame_->Close();
    editor_.reset();
    frame_.reset();
}

// Callers must test for null. A non-null Owner has to be a PPDomainSubEntitySvr, as the cast
// checks nothing.
PPDomainSubEntitySvr* PPDomainSubEntityIReq::service() const {
    return static_cast<PPDomainSubEntitySvr*>(Owner);
}

PCActionDef* PPDomainSubEntityIReq::actionDef() const {
    PCAttributeDef* def = Marketplace ? Marketplace->GetAttDefByERI(GetERI()) : nullptr;
    return def ? def->GetActionDef(qv::trimStr(ActionCode)) : nullptr;
}

XMLNode PPDomainSubEntityIReq::subEntityNode() const {
    PCActionDef* action = actionDef();
    return action ? action->GetOverideByPath(QStringLiteral("SUBENTITY")) : XMLNode();
}

// Creates the data set attribute through its entity and hands it to the caller. made keeps
// ownership until the cast has succeeded, so an attribute of another class is freed when the
// exception leaves.
std::unique_ptr<PPDomainDataSetSvr> PPDomainSubEntityIReq::makeDataSet(const QString& eri) {
    PPEntity* entity = Marketplace ? Marketplace->GetEntityByERI(eri) : nullptr;
    if (!entity)
        throw Exception(QStringLiteral("实体对象不存在") + eri);
    std::unique_ptr<PPAttribute> made(entity->CreateAtt(PCTools::ERIAttCode(eri), nullptr));
    auto* service = qobject_cast<PPDomainDataSetSvr*>(made.get());
    if (!service)
        throw Exception(QStringLiteral("没有发现指定的对象") + eri);
    made.release();
    return std::unique_ptr<PPDomainDataSetSvr>(service);
}

void PPDomainSubEntityIReq::OpenEditor() {
    // editor_ doubles as the mark that the panel is built. The frame may have lost its panel
    // since, so it is docked again if needed and brought forward.
    if (editor_) {
        if (!frame_->GetPanel())
            frame_->SetPanelPos(pppBottom);
        if (PPPanel* panel = frame_->GetPanel()) {
            panel->SetVisible(true);
            frame_->SetActive(true);
        }
        return;
    }
    const QString code = qv::trimStr(ActionCode);
    if (code.isEmpty())
        throw Exception(QStringLiteral("没有指定活动"));
    PCActionDef* action = actionDef();
    // A code that names no action has neither the disabled verbs nor the SUBENTITY node to read.
    if (!action)
        throw Exception(QStringLiteral("没有指定的操作:") + code);
    const XMLNode node = subEntityNode();
    subERI_ = PCTools::GetFullERI(GetERI(), attribute(node, "SUBERI"));
    editAction_ = attribute(node, "EDITACTION");
    const QString path = trimmedOr(node, "PATH", QStringLiteral("PS"));

    // Everything is built in locals first. If a later lookup throws, the locals free themselves
    // and editor_ stays null, so the next call builds again instead of taking the early return
    // above.
    auto editor = std::make_unique<PPEditor>(this, subERI_, editAction_);
    PPRecordOperations* records = PPRecordOperations::current();
    idColName_ = records ? qv::trimStr(records->GetIDNameOfEntity(GetERI())) : QString();

    PCAttributeDef* subDef = Marketplace->GetAttDefByERI(subERI_);
    const XMLNode browse = subDef ? subDef->getSubDefNode(QStringLiteral("DATASETS.BROWSEDS.DATASET")) : XMLNode();
    if (!browse)
        throw Exception(QStringLiteral("错误属性定义") + subERI_);
    const QString listERI = PCTools::GetFullERI(subERI_, attribute(browse, "ERI"));
    // Two services over one data set definition: this one holds the opinions of the current
    // document, queryList the results of a free query.
    auto recordList = makeDataSet(listERI);
    recordList->SetCurAlias(attribute(browse, "ALIAS"));
    recordList->SetCurFormatCode(attribute(browse, "FORMATS"));
    auto queryList = makeDataSet(listERI);
    const QString format = attribute(browse, "FORMATS");
    printFormat_ = qv::trimStr(attribute(browse, "PRINTFORMAT")).isEmpty() ? format : attribute(browse, "PRINTFORMAT");
    queryList->SetCurAlias(attribute(browse, "ALIAS"));
    queryList->SetCurFormatCode(format);
    queryList->SetAliasPath(path);
    queryList->SetFormatPath(path);
    // Without MAINDSERI there is no document data set; only REFVALUE would need one.
    std::unique_ptr<PPDomainDataSetSvr> mainDS;
    const QString mainERI = qv::trimStr(attribute(node, "MAINDSERI"));
    if (!mainERI.isEmpty()) {
        mainDS = makeDataSet(PCTools::GetFullERI(GetERI(), mainERI));
        mainDS->SetCurAlias(qv::trimStr(attribute(node, "MAINDSALIAS")));
    }

    editor->GetDataSetSvr(0)->SetControl(frame_->Panel_Edit);
    editor->InitialData();
    recordList->SetControl(frame_->StringGrid_Info);
    queryList->SetControl(frame_->StringGrid_Find);
    editor_ = std::move(editor);
    recordList_ = std::move(recordList);
    queryList_ = std::move(queryList);
    mainDS_ = std::move(mainDS);

    const QString name = action->getActionName();
    frame_->SetCaption(translated(trimmedOr(node, "CAPTION", name)));
    frame_->SetTitle(translated(trimmedOr(node, "TITLE", name)));
    frame_->SetPageCaption(0, translated(trimmedOr(node, "CAPTIONEDIT", QStringLiteral("审批意见"))));
    frame_->SetPageCaption(1, translated(trimmedOr(node, "CAPTIONBROWSE", QStringLiteral("审批信息"))));
    frame_->SetPageCaption(2, translated(trimmedOr(node, "CAPTIONBROWSEALL", QStringLiteral("审批查询"))));

    frame_->OnResize = [this](QObject* sender) { FrameResize(sender); };
    frame_->SetPanelPos(pppBottom);
    PPDomainDataSetSvr* first = editor_->GetDataSetSvr(0);
    int height = 0;
    // The format's HEIGHT plus 70 becomes the panel height: "200" gives 270, while a missing or
    // non-numeric value reads as 0 and gives 70.
    if (PPDataSetFormat* f = first->GetFormat(); f && f->GetFormatDoc())
        height = qv::trimStr(f->GetFormatDoc()->DocumentElement().Attributes(QStringLiteral("HEIGHT"))).toInt();
    if (PPPanel* panel = frame_->GetPanel()) {
        panel->SetHeight(height + 70);
        panel->SetVisible(true);
        frame_->SetActive(true);
    }
    first->Resize();

    // Attached only after InitialData, so earlier status changes have not reached the buttons; the
    // UpdateStatus call at the end catches up.
    editor_->onStatusChange = [this](PPEditor* e, PPEditStatus s) { EditorStatusChange(e, s); };
    // Each click runs inside guarded. With this as the context object, Qt cuts the connection when
    // the requirement is destroyed.
    const auto click = [this](QPushButton* b, void (PPDomainSubEntityIReq::*handler)(QObject*)) {
        QObject::connect(b, &QPushButton::clicked, this, [this, b, handler] { guarded([&] { (this->*handler)(b); }); });
    };
    click(frame_->bt_new, &PPDomainSubEntityIReq::OnFrame_btNewClicked);
    click(frame_->bt_save, &PPDomainSubEntityIReq::OnFrame_btSaveClicked);
    click(frame_->bt_delete, &PPDomainSubEntityIReq::OnFrame_btDeleteClicked);
    click(frame_->bt_flow, &PPDomainSubEntityIReq::OnFrame_btFlowClicked);
    click(frame_->bt_Retrieve, &PPDomainSubEntityIReq::OnFrame_btRetrieve);
    click(frame_->bt_Open, &PPDomainSubEntityIReq::OnFrame_btOpen);
    click(frame_->bt_Preview, &PPDomainSubEntityIReq::OnFrame_btPrintPreview);
    click(frame_->bt_FreshEntity, &PPDomainSubEntityIReq::OnFrame_btFreshEntity);

    for (PPDomainDataSetSvr* list : {recordList_.get(), queryList_.get()}) {
        auto* listener = new PPSubEditReqBrowseDSEventListener(this, list);
        listeners_->Add(listener->GetObjectIDStr(), listener);
    }
    UpdateStatus(editor_->GetEditStatus());
}

// SubModify, SubSave and SubDelete ignore the packet's IDs and act on the opinion that is already
// current.
void PPDomainSubEntityIReq::ExeCommand(PPCommand* command, PPDataPack* packet) {
    const QString ids = packet ? packet->GetIDsOfERI(GetERI()) : QString();
    // Tested before OpenEditor so that a disabled verb does not bring the panel forward.
    if (PCActionDef* action = actionDef(); action && !action->GetIsEnabledCommand(qv::upTrim(command->Verb)))
        return;
    OpenEditor();
    const auto is = [command](const char* verb) { return command->IsSameVerb(QString::fromLatin1(verb)); };
    if (is("SubNew")) {
        NewRec(ids);
    } else if (is("SubOpen")) {
        OpenRec(ids);
    } else if (is("SubOpenEntity")) {
        if (qv::trimStr(ids).isEmpty())
            throw Exception(QStringLiteral("必须指定实体记录"));
        OpenEntity(ids);
    } else if (is("SubModify")) {
        Modify();
    } else if (is("SubSave")) {
        Save();
    } else if (is("SubDelete")) {
        Delete();
    } else if (is("SubTaskMngr")) {
        if (PPDomainSubEntitySvr* s = service(); s && s->Activity)
            s->Activity->ShowProcessInfo();
    }
}

// CanClose comes first: if the user keeps the typed opinion, neither the IDs nor the defaults may
// change. SetID precedes the editor's NewRec because it supplies the default values for the new
// record.
void PPDomainSubEntityIReq::NewRec(const QString& ids) {
    if (!CanClose())
        return;
    SetID(ids);
    if (qv::trimStr(mainID_).isEmpty())
        throw Exception(QStringLiteral("必须指定实体记录"));
    GetEditor()->NewRec();
}

void PPDomainSubEntityIReq::OpenRec(const QString& ids) {
    SetID(ids);
    GetEditor()->OpenRec(subID_);
}

// Makes a document current without opening an opinion: its list is read by the ID column, the
// activity is told, and the editor ends in psNone, where UpdateStatus disables save and delete.
void PPDomainSubEntityIReq::OpenEntity(const QString& id) {
    if (recordList_) {
        recordList_->GetDataSet()->GetParams()->SetParams(idColName_, id);
        recordList_->Retrieve();
    }
    SetID(id);
    if (PPDomainSubEntitySvr* s = service(); s && s->Activity)
        s->Activity->SetEntityID(id);
    GetEditor()->SetEditStatus(psNone);
}

// Returns quietly when the rule does not apply: no data, no current ID, a TYPE other than SIMPLE,
// or no employeeid column. A mismatch throws, so callers place this before the step it must
// prevent.
void PPDomainSubEntityIReq::checkOwnership() {
    PPEditor* editor = GetEditor();
    PPDomainDataSetSvr* opinion = editor ? editor->GetDataSetSvr(0) : nullptr;
    if (!opinion || !opinion->GetHasData() || qv::trimStr(editor->GetCurID()).isEmpty())
        return;
    PCAttributeDef* def = Marketplace ? Marketplace->GetAttDefByERI(editor->GetERI()) : nullptr;
    PCActionDef* action = def ? def->GetActionDef(editor->GetActionCode()) : nullptr;
    if (!action || qv::upTrim(action->GetActionNode().Attributes(QStringLiteral("TYPE"))) != QLatin1String("SIMPLE"))
        return;
    QVField* employee = opinion->GetDataSet()->GetDS()->findField(employeeColumn);
    if (!employee)
        return;
    PPMetaDataMngrCOMP* manager = Marketplace->GetMetaDataMngrCOMP(GetERI());
    // Without a session the user is empty, so an opinion with a named writer is refused.
    const QString user = manager && manager->getSession() ? manager->getSession()->getUserID() : QString();
    // The stored writer counts, not what may have been typed over it.
    const PCVariant stored = employee->oldValue();
    const QString writer = stored.isUnassigned() ? employee->asString() : stored.toString();
    if (qv::upTrim(writer) != qv::upTrim(user))
        throw Exception(QStringLiteral("无权限执行此命令"));
}

// Works only from psView and otherwise returns without an exception. A failed ownership test
// throws, while a false CanChangeRec just ends the command.
void PPDomainSubEntityIReq::Modify() {
    PPEditor* editor = GetEditor();
    if (editor->GetEditStatus() != psView)
        return;
    checkOwnership();
    PPRecordOperations* records = PPRecordOperations::current();
    if (records && !records->CanChangeRec(subERI_, subID_))
        return;
    editor->ModifyRec();
}

// The packet points at the editor's first data set, so call this after SaveRec, when that set
// holds the saved values. The last argument of UpdateDS is true only for a new opinion.
void PPDomainSubEntityIReq::updateLists(PPDataPack& packet) {
    packet.SetSource(service(), GetERI(), ActionCode);
    packet.DataSetSvr = GetEditor()->GetDataSetSvr(0);
    // A list that has been read takes the packet even while it is empty: the first opinion on a
    // document must reach it.
    for (PPDomainDataSetSvr* list : {queryList_.get(), recordList_.get()}) {
        QVTable* rows = list ? list->GetDataSet()->GetDS() : nullptr;
        if (rows && (list->GetHasData() || rows->active()))
            packet.UpdateDS(list, packet.Type == dptAdded);
    }
}

void PPDomainSubEntityIReq::Save() {
    PPEditor* editor = GetEditor();
    // Read before SaveRec, since a new opinion has no ID until it is saved. An empty value makes
    // the packet dptAdded, while "5" makes it dptChanged.
    const QString current = editor->GetCurID();
    if (editor->GetEditStatus() == psModify)
        checkOwnership();
    // If this throws, the lists and subID_ stay as they were.
    editor->SaveRec();
    PPDataPack packet(qv::trimStr(current).isEmpty() ? dptAdded : dptChanged);
    updateLists(packet);
    subID_ = editor->GetCurID();
}

// Without subID_ there is no stored record to remove, so only the editor is cleared.
void PPDomainSubEntityIReq::Delete() {
    PPEditor* editor = GetEditor();
    if (!qv::trimStr(subID_).isEmpty()) {
        checkOwnership();
        if (PPRecordOperations* records = PPRecordOperations::current())
            records->DeleteRecByIDs(subERI_, editAction_, subID_);
        PPDataPack packet(dptDeleted);
        packet.SetSource(service(), GetERI(), ActionCode);
        packet.SetIDsOfERI(editor->GetDataSetSvr(0)->GetERI(), subID_);
        // The ID is entered under each list's own ERI as well as under that of the editor's data
        // set. Unlike in updateLists, a list without data is passed over, as it has no row to
        // lose.
        for (PPDomainDataSetSvr* list : {queryList_.get(), recordList_.get()})
            if (list && list->GetHasData()) {
                packet.SetIDsOfERI(list->GetERI(), subID_);
                packet.UpdateDS(list, false);
            }
    }
    editor->ClearRec();
    subID_.clear();
}

bool PPDomainSubEntityIReq::CanClose() {
    PPEditor* editor = GetEditor();
    return !editor || editor->CanChangeStatus();
}

// Splits the IDs and rebuilds the defaults for a new opinion. With "12.5" and an ID column docid
// it keeps 12 and 5, and the defaults start with docid=12.
void PPDomainSubEntityIReq::SetID(const QString& ids) {
    // Split into locals first: ids may refer to mainID_ itself, as when OnFrame_btFreshEntity
    // passes it on.
    QString main, sub;
    PCTools::SeparateStr(qv::trimStr(ids), QLatin1Char('.'), main, sub);
    mainID_ = main;
    subID_ = sub;
    PCStringList entries(QString(), QStringLiteral("~"));
    entries.Add(idColName_ + QLatin1Char('=') + mainID_);
    PPEditor* editor = GetEditor();
    PPDomainDataSetSvr* first = editor ? editor->GetDataSetSvr(0) : nullptr;
    // The writer of a new opinion is the logged-in employee, as the activity and the server read it.
    if (first && first->GetDataSet()->GetDS() && first->GetDataSet()->GetDS()->findField(employeeColumn))
        if (PPMetaDataMngrCOMP* manager = Marketplace ? Marketplace->GetMetaDataMngrCOMP(GetERI()) : nullptr;
            manager && manager->getSession())
            entries.Add(employeeColumn + QLatin1Char('=') + manager->getSession()->getUserID());
    const XMLNode refs = subEntityNode() ? subEntityNode().FindNode(QStringLiteral("REFVALUE")) : XMLNode();
    // Without a document there is nothing to take values from.
    if (refs && !mainID_.isEmpty()) {
        if (!mainDS_)
            throw Exception(QStringLiteral("错误属性定义MAINDSERI"));
        // The document is read again on each such call, so the defaults carry its present values.
        mainDS_->GetDataSet()->GetParams()->SetParams(idColName_, mainID_);
        mainDS_->Retrieve();
        for (XMLNode c = refs.FirstChild(); c; c = c.NextSibling()) {
            if (!c.IsElement() || qv::upTrim(c.NodeName()) != QLatin1String("COL"))
                continue;
            // VALUE names a column of the document and CODE the column to fill: CODE="title" with
            // VALUE="name" adds "title=" followed by the document's name. A COL with a blank VALUE
            // adds nothing.
            const QString value = qv::trimStr(c.Attributes(QStringLiteral("VALUE")));
            if (value.isEmpty())
                continue;
            entries.Add(c.Attributes(QStringLiteral("CODE")) + QLatin1Char('=') + mainDS_->GetValues(value).toString());
        }
    }
    if (editor)
        editor->SetDefaultValue(0, entries.GetSeparatorString());
}

// The reverse of SetID: 12 and 5 give "12.5", and 12 with a blank opinion gives "12" without a
// dot.
QString PPDomainSubEntityIReq::GetID() const {
    const QString main = qv::trimStr(mainID_);
    const QString sub = qv::trimStr(subID_);
    return sub.isEmpty() ? main : main + QLatin1Char('.') + sub;
}

// While an opinion is being typed the service is not asked: new, save and delete are on and the
// flow button is off. In psView the save button becomes the modify button, and
// OnFrame_btSaveClicked picks its verb by the same status, so change both together.
void PPDomainSubEntityIReq::UpdateStatus(PPEditStatus status) {
    // Stored before the early return, so GetShownStatus is right even before the panel exists.
    shownStatus_ = status;
    if (!frame_ || !editor_)
        return;
    // Without a service every verb is allowed.
    const auto allowed = [this](const char* verb) {
        PPDomainSubEntitySvr* s = service();
        return !s || s->OnIDChange(GetERI(), ActionCode, GetID(), QString::fromLatin1(verb));
    };
    TPPFrameInPanel_SubEntity* f = frame_.get();
    if (status == psNew || status == psModify) {
        f->bt_new->setEnabled(true);
        f->bt_save->setText(translated(QStringLiteral("(*保存*)(&S)")));
        f->bt_save->setEnabled(true);
        f->bt_delete->setEnabled(true);
        f->bt_flow->setEnabled(false);
    } else if (status == psView) {
        f->bt_new->setEnabled(allowed("SubNew"));
        f->bt_save->setText(translated(QStringLiteral("(*修改*)(&M)")));
        f->bt_save->setEnabled(allowed("SubModify"));
        f->bt_delete->setEnabled(allowed("SubDelete"));
        f->bt_flow->setEnabled(allowed("SubTaskMngr"));
    } else {
        f->bt_new->setEnabled(allowed("SubNew"));
        f->bt_save->setText(translated(QStringLiteral("(*保存*)(&S)")));
        f->bt_save->setEnabled(false);
        f->bt_delete->setEnabled(false);
        f->bt_flow->setEnabled(false);
    }
}

void PPDomainSubEntityIReq::EditorStatusChange(PPEditor*, PPEditStatus status) {
    UpdateStatus(status);
}

void PPDomainSubEntityIReq::FrameResize(QObject*) {
    if (editor_)
        editor_->Resize();
}

void PPDomainSubEntityIReq::send(const QString& verb, const QString& ids) {
    if (PPDomainSubEntitySvr* s = service())
        s->OnCommand(GetERI(), ActionCode, ids, verb);
}

// An exception must not escape from a slot into Qt's event loop, so a failed click ends here. Only
// types derived from std::exception are caught.
void PPDomainSubEntityIReq::guarded(const std::function<void()>& act) {
    try {
        act();
    } catch (const std::exception& e) {
        Exception error(qv::messageOf(e));
        if (Marketplace) {
            Marketplace->LogException(error);
            Marketplace->ShowSysMessage(error);
        }
    }
}

void PPDomainSubEntityIReq::OnFrame_btNewClicked(QObject*) {
    send(QStringLiteral("SubNew"), GetID());
}

void PPDomainSubEntityIReq::OnFrame_btSaveClicked(QObject*) {
    send(GetEditor()->GetEditStatus() == psView ? QStringLiteral("SubModify") : QStringLiteral("SubSave"), GetID());
}

void PPDomainSubEntityIReq::OnFrame_btDeleteClicked(QObject*) {
    send(QStringLiteral("SubDelete"), GetID());
}

void PPDomainSubEntityIReq::OnFrame_btFlowClicked(QObject*) {
    send(QStringLiteral("SubTaskMngr"), GetID());
}

// Calls OpenEntity directly instead of sending a verb. It reads the document's list again and
// leaves no opinion current.
void PPDomainSubEntityIReq::OnFrame_btFreshEntity(QObject*) {
    OpenEntity(mainID_);
}

void PPDomainSubEntityIReq::OnFrame_btRetrieve(QObject*) {
    // An empty condition string ends the action, and the rows already shown stay.
    const QString conditions = queryList_->PromptForConditions(false);
    if (!conditions.isEmpty())
        queryList_->Retrieve(conditions);
}

// Reads the list's current row, so the caller must first make sure that it has data. The opinion's
// ID is the first key column, "A" in "A~B". Rows of recordList_ belong to mainID_, while rows of
// the free query name their document in idColName_.
void PPDomainSubEntityIReq::openListAt(PPDomainDataSetSvr* list, QString& main, QString& sub) {
    QVTable* rows = list->GetDataSet()->GetDS();
    const QString key = qv::trimStr(list->GetDataSet()->GetIDCols().section(QLatin1Char('~'), 0, 0));
    sub = rows->fieldByName(key).asString();
    main = list == recordList_.get() ? mainID_ : rows->fieldByName(idColName_).asString();
}

void PPDomainSubEntityIReq::OnFrame_btOpen(QObject*) {
    if (!queryList_ || !queryList_->GetHasData())
        return;
    QString main, sub;
    openListAt(queryList_.get(), main, sub);
    // The document goes first: SubOpenEntity clears the opinion and the editor's status, which
    // would undo SubOpen if it came second.
    send(QStringLiteral("SubOpenEntity"), main);
    send(QStringLiteral("SubOpen"), main + QLatin1Char('.') + sub);
    frame_->ShowPage(0);
}

void PPDomainSubEntityIReq::OnFrame_btPrintPreview(QObject*) {
    if (queryList_ && queryList_->GetHasData())
        queryList_->PrintPreview(printFormat_);
}

// Not reached through a button's connection, so it needs its own guarded. A row of the query list
// may belong to another document and takes the two-step open; a row of the current document's list
// needs just SubOpen.
void PPDomainSubEntityIReq::ListDoubleClicked(PPDomainDataSetSvr* list) {
    guarded([&] {
        if (!list || !list->GetHasData())
            return;
        if (list == queryList_.get()) {
            OnFrame_btOpen(list);
            return;
        }
        QString main, sub;
        openListAt(list, main, sub);
        send(QStringLiteral("SubOpen"), main + QLatin1Char('.') + sub);
        frame_->ShowPage(0);
    });
}

namespace {

const PPClassRegistration registration("PPDomainSubEntityIReq", PPMakeWithParam<PPDomainSubEntityIReq>);

} // namespace
