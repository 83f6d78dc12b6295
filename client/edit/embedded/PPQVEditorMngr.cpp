/*
 * Keeps a list of edit services, each created on its own tab sheet, and passes calls to them.
 * Command, page and ID calls reach the current editor, the one at curIndex_, while Idle, Resize,
 * CanClose and BroadcastMsg go through the whole list. To find the editor for a record,
 * FindEditorByID loads the type data set for the ID and looks the type up in Types; OpenRecord and
 * ExeCommand then activate that editor before using it. Actions and Types are only read here and
 * must be in the order in which AddEditor was called.
 */
#include "client/edit/embedded/PPQVEditorMngr.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/embedded/PPDomainMultiEditSvr.h"
#include "client/edit/embedded/TPPDomainMultiEditMain.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "core/base/PCException.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QTabWidget>

// The type data set is only created and given its alias here. Its rows are retrieved in
// FindEditorByID, anew for each ID.
PPQVEditorMngr::PPQVEditorMngr(PPDomainMultiEditSvr* service, const XMLNode& editors) : service_(service) {
    const QString typeERI = PCTools::GetFullERI(service->GetERI(), editors.Attributes(QStringLiteral("TYPEDSERI")));
    idParam_ = editors.Attributes(QStringLiteral("IDPARAM"));
    typeExp_ = editors.Attributes(QStringLiteral("TYPEEXP"));
    typeDataSet_ = PPDomainDataSetSvr::CreateOf(typeERI);
    typeDataSet_->GetDataSet()->GetParams()->SetAliasCode(editors.Attributes(QStringLiteral("TYPEDSALIAS")));
}

// The editors go first, while the sheets they were created on still exist. The slots themselves
// stay until the second loop has taken off their sheets.
PPQVEditorMngr::~PPQVEditorMngr() {
    for (auto it = editors_.rbegin(); it != editors_.rend(); ++it)
        (*it)->editor.reset();
    QTabWidget* tabs = service_->GetFrame() ? service_->GetFrame()->cxPageControl1 : nullptr;
    // A sheet leaves the page control before it is deleted. Without a frame there is no page
    // control to update, and the sheet is just released.
    const auto takeOff = [tabs](PPOwned<QWidget>& sheet) {
        if (tabs && sheet)
            tabs->removeTab(tabs->indexOf(sheet.get()));
        sheet.reset();
    };
    for (auto it = editors_.rbegin(); it != editors_.rend(); ++it)
        takeOff((*it)->tabSheet);
    editors_.clear();
    for (auto& sheet : refusedTabs_)
        takeOff(*sheet);
}

// The sheet is made and added first because the service is created on it. The slot joins editors_
// only at the end, so a refused definition does not shift the index of an editor added later.
PPDomainEditSvr* PPQVEditorMngr::AddEditor(const QString& eri) {
    QTabWidget* tabs = service_->GetFrame()->cxPageControl1;
    auto slot = std::make_unique<Slot>();
    slot->key = qv::upTrim(eri);
    slot->tabSheet.reset(new QWidget);
    tabs->addTab(slot->tabSheet.get(), QString());
    PPEntity* entity = Marketplace->GetEntityByERI(slot->key);
    PCAttributeDef* def = entity ? entity->GetAttDefByCode(PCTools::ERIAttCode(slot->key)) : nullptr;
    // A blank SVRERI leaves serviceERI empty, which leads through the null entity to the refusal
    // below.
    const bool served = def && !qv::trimStr(def->GetDefNode().Attributes(QStringLiteral("SVRERI"))).isEmpty();
    const QString serviceERI = served ? qv::upTrim(def->GetServiceERI()) : QString();
    PPEntity* serviceEntity = serviceERI.isEmpty() ? nullptr : Marketplace->GetEntityByERI(serviceERI);
    if (serviceEntity) {
        // The attribute stays owned by made until the cast proves it an edit service; one of
        // another type is destroyed at the end of this block. On success the slot takes it over,
        // and release prevents a second deletion.
        std::unique_ptr<PPAttribute> made(
            serviceEntity->CreateAtt(serviceERI, static_cast<QObject*>(slot->tabSheet.get())));
        if (auto* editor = qobject_cast<PPDomainEditSvr*>(made.get())) {
            slot->editor.reset(editor);
            (void)made.release();
        }
    }
    // Every failed step above ends here: no entity, no definition, no service named, an unknown
    // service entity, or a service of another type.
    if (!slot->editor) {
        // The refused editor's empty tab stays on the page control.
        refusedTabs_.push_back(std::make_unique<PPOwned<QWidget>>(slot->tabSheet.release()));
        PCException::raise(QStringLiteral("PPQVEditorMngr"), eri, QStringLiteral("错误命令格式,没有指定的服务存在"));
    }
    editors_.push_back(std::move(slot));
    return editors_.back()->editor.get();
}

// An index out of range gives null. GetCurEditor relies on this, since curIndex_ starts at 0 even
// while the list is empty.
PPDomainEditSvr* PPQVEditorMngr::Editor(int index) const {
    return index >= 0 && index < Count() ? editors_[size_t(index)]->editor.get() : nullptr;
}

QWidget* PPQVEditorMngr::TabSheet(int index) const {
    return index >= 0 && index < Count() ? editors_[size_t(index)]->tabSheet.get() : nullptr;
}

QString PPQVEditorMngr::Key(int index) const {
    return index >= 0 && index < Count() ? editors_[size_t(index)]->key : QString();
}

// A null editor gives -1, so a command whose EnvService is not an edit service counts as coming
// from elsewhere.
int PPQVEditorMngr::IndexOf(const PPDomainEditSvr* editor) const {
    for (int i = 0; i < Count(); ++i)
        if (editor && editors_[size_t(i)]->editor.get() == editor)
            return i;
    return -1;
}

// A command from elsewhere is readdressed before it runs. With IDs in the packet, the editor of
// their type is activated first; without IDs, the current editor stays and the command takes on
// its ERI and action.
void PPQVEditorMngr::ExeCommand(PPCommand* command, PPDataPack* packet) {
    if (IndexOf(qobject_cast<PPDomainEditSvr*>(command->EnvService)) < 0) {
        const QString ids = packet ? qv::trimStr(packet->GetIDsOfERI(service_->GetReqERI())) : QString();
        if (!ids.isEmpty()) {
            PPDomainEditSvr* editor = FindEditorByID(ids);
            if (!editor)
                throw Exception(QStringLiteral("错误纪录类型，无法打开纪录"));
            ActivateEditor(editor);
            // Key(curIndex_) names the new editor only after ActivateEditor. The IDs are filed
            // under that ERI because the command is given the same one below.
            packet->SetIDsOfERI(Key(curIndex_), ids);
        }
        if (GetCurEditor()) {
            command->setDomainERI(Key(curIndex_));
            // An editor without an entry in Actions gets an empty action code.
            command->ActionCode = curIndex_ < Actions.size() ? Actions.at(curIndex_) : QString();
        }
    }
    if (PPDomainEditSvr* editor = GetCurEditor())
        editor->DoCommand(command, packet);
}

// Null means that no row was retrieved for the ID or that no editor has its type.
PPDomainEditSvr* PPQVEditorMngr::FindEditorByID(const QString& id) {
    PCDataSet* data = typeDataSet_->GetDataSet();
    data->GetParams()->SetParams(idParam_, id);
    typeDataSet_->Retrieve();
    QVTable* rows = data->GetDS();
    if (!rows->active() || rows->isEmpty())
        return nullptr;
    rows->first();
    const PCVariant value = typeDataSet_->GetValues(typeExp_);
    // A null or blank type counts as 0 and can still match an editor of type 0. Otherwise the
    // number is cut to an integer: with Types 1, 2 a value of 2 gives the editor at index 1. The
    // first match wins.
    const QString text = value.isNull() || value.isEmpty() ? QString() : qv::trimStr(value.toString());
    const int type = text.isEmpty() ? 0 : int(value.toDouble());
    for (int i = 0; i < Count() && i < Types.size(); ++i)
        if (Types.at(i) == type)
            return Editor(i);
    return nullptr;
}

// A blank ID or one without a matching editor is passed over silently, whereas ExeCommand throws
// for a type it cannot place.
void PPQVEditorMngr::OpenRecord(const QString& id) {
    if (qv::trimStr(id).isEmpty())
        return;
    if (PPDomainEditSvr* editor = FindEditorByID(id)) {
        ActivateEditor(editor);
        editor->OpenRec(id, false);
    }
}

// The former editor is deactivated before the index changes, and the new one is activated after
// its page is shown. Choosing the current index again skips the deactivation but still activates.
// An index out of range changes nothing.
void PPQVEditorMngr::SetActiveIndex(int index) {
    if (index < 0 || index >= Count())
        return;
    if (curIndex_ >= 0 && curIndex_ < Count() && curIndex_ != index)
        Editor(curIndex_)->SetActive(false);
    curIndex_ = index;
    if (TPPDomainMultiEditMain* frame = service_->GetFrame())
        frame->cxPageControl1->setCurrentIndex(index);
    Editor(index)->SetActive(true);
}

// An editor not in the list gives index -1, which SetActiveIndex ignores.
void PPQVEditorMngr::ActivateEditor(PPDomainEditSvr* editor) {
    SetActiveIndex(IndexOf(editor));
}

PPDomainEditSvr* PPQVEditorMngr::GetCurEditor() const {
    return Editor(curIndex_);
}

QString PPQVEditorMngr::GetCurID() const {
    PPDomainEditSvr* editor = GetCurEditor();
    return editor ? editor->GetCurID() : QString();
}

void PPQVEditorMngr::UpdCommand(PPCommand* command) {
    if (PPDomainEditSvr* editor = GetCurEditor())
        editor->UpdCommand(command);
}

void PPQVEditorMngr::PrepareSelectedIDs(PPDataPack* packet) {
    if (PPDomainEditSvr* editor = GetCurEditor())
        editor->PrepareSelectedIDs(packet);
}

bool PPQVEditorMngr::EnvIDChanged(PPCommand* command, PPDataPack* packet) {
    PPDomainEditSvr* editor = GetCurEditor();
    return editor && editor->EnvIDChanged(command, packet);
}

void PPQVEditorMngr::PageActive() {
    if (PPDomainEditSvr* editor = GetCurEditor())
        editor->PageActive();
}

void PPQVEditorMngr::PageDeactive() {
    if (PPDomainEditSvr* editor = GetCurEditor())
        editor->PageDeactive();
}

void PPQVEditorMngr::Idle() {
    for (const auto& s : editors_)
        if (s->editor)
            s->editor->Idle();
}

void PPQVEditorMngr::Resize() {
    for (const auto& s : editors_)
        if (s->editor)
            s->editor->Resize();
}

// The first editor that refuses ends the round, so those after it are not asked. With no editors
// the answer is true.
bool PPQVEditorMngr::CanClose() {
    for (const auto& s : editors_)
        if (s->editor && !s->editor->CanClose())
            return false;
    return true;
}

void PPQVEditorMngr::BroadcastMsg(PPDataPack* packet) {
    for (const auto& s : editors_)
        if (s->editor)
            s->editor->BroadcastMsg(packet);
}
