/*
 * Embeds a second edit form in this one for the records that belong to the parent's record. The
 * constructor reads the layout node, creates the embedded edit service, runs its command and then
 * attaches listeners to the parent's manager, the embedded manager and the list. A loaded parent
 * record goes through ParentLoaded, which empties the embedded form, sets the link parameters and
 * reads the list; status changes go through refresh. In the other direction, a saved sub record
 * rereads the list and a new one takes the parent's link values.
 */
#include "client/edit/form/LayoutItemSubEditor.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/QVECTools.h"
#include "client/edit/form/PPDomainEditReqMutiDouble.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "client/edit/form/PPEditDSBrowseRetrieveRelationItem.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/TTPPFrameDomainEditMutiPlain.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

namespace {

const unsigned short kEnterKey = 13;

QString incomplete() {
    return QStringLiteral("子编辑,元数据配置不完全");
}

} // namespace

// ---- listeners ----

PPLayoutItemSubEditorRelationDSListener::PPLayoutItemSubEditorRelationDSListener(LayoutItemSubEditor* item,
                                                                                 PPDomainDataSetSvr* service)
    : PPDataSetEventListener(service, QString()), item_(item) {}

// Enter passes false, so OpenCurrent leaves the focus where it is; the double click passes true
// and moves it into the embedded form.
void PPLayoutItemSubEditorRelationDSListener::keyUp(const QString&, unsigned short& key, Qt::KeyboardModifiers, bool&) {
    if (key == kEnterKey)
        item_->OpenCurrent(false);
}

void PPLayoutItemSubEditorRelationDSListener::dblClickRecord(QVField*) {
    item_->OpenCurrent(true);
}

LayoutItemSubEditorParentListener::LayoutItemSubEditorParentListener(LayoutItemSubEditor* item, PPEditDSMngr* manager)
    : PPEditEventListener(manager), item_(item) {}

void LayoutItemSubEditorParentListener::editStatusChanged(PPEditStatus) {
    item_->RefreshEnabled();
}

void LayoutItemSubEditorParentListener::recCreated() {
    item_->RefreshEnabled();
}

// Goes to ParentLoaded rather than RefreshEnabled, because a newly loaded record needs its own
// list, not just a new enabled state.
void LayoutItemSubEditorParentListener::recLoaded() {
    item_->ParentLoaded();
}

// The embedded form's close question becomes part of the parent's: 1 when it was answered
// positively, 0 when the parent has to stay.
int LayoutItemSubEditorParentListener::canClose() {
    return item_->EditorCanClose() ? 1 : 0;
}

LayoutItemSubEditorSubListener::LayoutItemSubEditorSubListener(LayoutItemSubEditor* item, PPEditDSMngr* manager)
    : PPEditEventListener(manager), item_(item) {}

void LayoutItemSubEditorSubListener::recCreated() {
    item_->SubCreated();
}

// The list is read with the parameters ParentLoaded last set, so the saved record shows up under
// the same parent.
void LayoutItemSubEditorSubListener::afterSave() {
    if (PPDomainDataSetSvr* relation = item_->GetRelationDS())
        relation->Retrieve();
}

// ---- the item ----

LayoutItemSubEditor::LayoutItemSubEditor(PPDomainEditReqMutiDouble* requirement, const XMLNode& node)
    : LayoutItemFrame(requirement, node) {
    relationDS_ = qv::trimStr(node.Attributes(QStringLiteral("RELATIONDS")));
    const QString eri = qv::trimStr(node.Attributes(QStringLiteral("ERI")));
    const QString action = node.Attributes(QStringLiteral("ACTION"));
    enableExp_ = qv::trimStr(node.Attributes(QStringLiteral("ENABLEEXP")));
    const QString idMap = qv::trimStr(node.Attributes(QStringLiteral("IDMAP")));
    // These four attributes are required. ENABLEEXP, TYPECOL, TYPEID and OPENFIRST may be missing
    // and then switch their feature off.
    if (eri.isEmpty() || qv::trimStr(action).isEmpty() || idMap.isEmpty() || relationDS_.isEmpty())
        throw PPException(incomplete(), nullptr);
    // For example, "ID = MAINID" gives parentExp_ "ID", evaluated on the parent's main record, and
    // subName_ "MAINID", the parameter of the list and the field of a new sub record.
    PCTools::SeparateStr(idMap, QLatin1Char('='), parentExp_, subName_);
    parentExp_ = qv::trimStr(parentExp_);
    subName_ = qv::trimStr(subName_);

    // The lookup takes two steps: the completed ERI leads to an attribute definition, and that
    // definition's service ERI leads to the entity that creates the edit service.
    const QString fullERI = PCTools::GetFullERI(requirement->GetERI(), eri);
    PPEntity* entity = Marketplace->GetEntityByERI(fullERI);
    PCAttributeDef* def = entity ? entity->GetAttDefByCode(PCTools::ERIAttCode(fullERI)) : nullptr;
    // The definition's own SVRERI decides: completed against the entity, an empty one would still
    // read as an ERI.
    const bool named = def && !qv::trimStr(def->GetDefNode().Attributes(QStringLiteral("SVRERI"))).isEmpty();
    const QString serviceERI = named ? qv::trimStr(def->GetServiceERI()) : QString();
    if (serviceERI.isEmpty())
        throw PPException(QStringLiteral("(*错误命令格式,没有指定的服务存在*)") + fullERI, nullptr);
    PPEntity* serviceEntity = Marketplace->GetEntityByERI(serviceERI);
    // Held by a local pointer until its type is checked, so an attribute of another type is
    // deleted when the exception leaves; release then hands a matching one to editor_.
    std::unique_ptr<PPAttribute> made(
        serviceEntity ? serviceEntity->CreateAtt(PCTools::ERIAttCode(serviceERI), static_cast<QObject*>(GetFrame()))
                      : nullptr);
    if (!qobject_cast<PPDomainEditSvr*>(made.get()))
        throw PPException(QStringLiteral("(*错误命令格式,没有指定的服务存在*)") + fullERI, nullptr);
    editor_.reset(static_cast<PPDomainEditSvr*>(made.release()));
    // Never handed out as the entity's service of that code: it lives inside this form.
    editor_->Embedded = true;
    editor_->OnCommand(fullERI, action, QString(), QString());
    auto* parentService = qobject_cast<PPDomainEditSvr*>(static_cast<QObject*>(requirement->Owner));
    editor_->Sheet = parentService ? parentService->Sheet : nullptr;
    // Looked up after the command has run, since the list is found through the embedded form's own
    // manager.
    PPDomainDataSetSvr* relation = GetRelationDS();
    if (!relation)
        throw PPException(incomplete(), nullptr);

    // The listeners come after the command and the last configuration check, so events raised
    // while the embedded form is being set up do not reach this half-built item through them.
    parentListener_.reset(new LayoutItemSubEditorParentListener(this, requirement->getEditDSMngr()));
    subListener_.reset(new LayoutItemSubEditorSubListener(this, editor_->getEditDSMngr()));
    relationListener_ = std::make_unique<PPLayoutItemSubEditorRelationDSListener>(this, relation);

    writeRight_ = requirement->hasCommandRight(QStringLiteral("edtSubEditWrite"));
    // The write right includes reading: a user with just "edtSubEditWrite" gets both flags.
    readRight_ = writeRight_ || requirement->hasCommandRight(QStringLiteral("edtSubEditRead"));
    typeCol_ = qv::trimStr(node.Attributes(QStringLiteral("TYPECOL")));
    typeId_ = qv::trimStr(node.Attributes(QStringLiteral("TYPEID")));
    openFirst_ = qv::upTrim(node.Attributes(QStringLiteral("OPENFIRST"))) == QLatin1String("TRUE");
}

// The listeners keep a plain pointer to this item and are attached to data sets and managers, one
// of them inside the embedded form. They go first, so that nothing raised while the form is
// destroyed calls back into the item.
LayoutItemSubEditor::~LayoutItemSubEditor() {
    relationListener_.reset();
    subListener_.reset();
    parentListener_.reset();
    if (editor_) {
        // It never joined the sheet; it must not leave it.
        editor_->Sheet = nullptr;
        editor_.reset();
    }
}

// Looked up afresh at each call instead of being kept; callers have to expect null.
PPDomainDataSetSvr* LayoutItemSubEditor::GetRelationDS() const {
    PPEditDSMngr* manager = editor_ ? editor_->getEditDSMngr() : nullptr;
    PPEditDSBrowse* browse = manager ? manager->getBrowsedsSet()->Find(relationDS_) : nullptr;
    return browse ? browse->GetDataSetSvr() : nullptr;
}

// The parent's main record is its edit data set at index 0; null when the form has none.
PPDomainDataSetSvr* LayoutItemSubEditor::parentMain() const {
    return GetRequirement()->GetEditdsCount() ? GetRequirement()->GetEditdsByIndex(0) : nullptr;
}

PPEditStatus LayoutItemSubEditor::parentStatus() const {
    return GetRequirement()->getEditDSMngr()->editStatus;
}

void LayoutItemSubEditor::SetParent(QWidget* parent) {
    LayoutItemFrame::SetParent(parent);
}

void LayoutItemSubEditor::Arrange() {
    if (editor_->GetRequirement())
        editor_->GetRequirement()->Resize();
    LayoutItemFrame::Arrange();
}

void LayoutItemSubEditor::Resize() {
    if (editor_->GetRequirement())
        editor_->GetRequirement()->Resize();
    Arrange();
}

// The constructor copies the parent's Sheet, which may still be null at that time, so idle calls
// keep trying until there is one.
void LayoutItemSubEditor::Idle() {
    if (!editor_->Sheet)
        if (auto* parent = qobject_cast<PPDomainEditSvr*>(static_cast<QObject*>(GetRequirement()->Owner)))
            editor_->Sheet = parent->Sheet;
    editor_->Idle();
}

void LayoutItemSubEditor::BroadcastMsg(PPDataPack* pack) {
    editor_->BroadcastMsg(pack);
}

// Unlike EditorCanClose, this cannot be refused: whatever the answer, the form ends in psNone. The
// status is read again after the question because answering may already have ended the edit.
// Cancel on a psModify record leaves it in psModify, so endModify runs here.
void LayoutItemSubEditor::resetEditor() {
    const PPEditStatus status = editor_->GetEditStatus();
    if (status == psNew || status == psModify) {
        // Yes saves and No drops the changes, each letting the edit mark go; after Cancel the
        // record is emptied all the same, so its mark goes here.
        if (editor_->CanCloseAnswer() <= 0 && editor_->GetEditStatus() == psModify)
            editor_->endModify();
    }
    editor_->SetEditStatus(psNone);
}

void LayoutItemSubEditor::RefreshEnabled() {
    refresh(false);
}

// ENABLEEXP, when given, replaces the status test completely, and loaded no longer counts; without
// a main data set the result is false. Otherwise loaded stands in for a status not yet set: a
// record just loaded is allowed although the parent still reports psNone.
bool LayoutItemSubEditor::parentAllows(bool loaded) const {
    if (!enableExp_.isEmpty()) {
        PPDomainDataSetSvr* main = parentMain();
        return main && main->GetValues(enableExp_).toBool();
    }
    return loaded || parentStatus() != psNone;
}

void LayoutItemSubEditor::refresh(bool loaded) {
    const bool allows = parentAllows(loaded);
    // New records need both the right and a willing parent. With the read right alone and a parent
    // record open, this passes false while the list below stays filled.
    editor_->getEditDSMngr()->SetNewEnabled(writeRight_ && allows);
    // Without the write right the list still follows the parent and its records can be viewed;
    // a parent without a record (or one ENABLEEXP refuses) leaves nothing to show.
    if (!allows) {
        if (PPDomainDataSetSvr* relation = GetRelationDS())
            relation->clearRecords();
        resetEditor();
    }
}

// Runs for a loaded parent record. The order matters: empty the form, set the parameters, read the
// list, note the values, refresh the enabled state, and open a first row last.
void LayoutItemSubEditor::ParentLoaded() {
    if (!readRight_)
        return;
    PPDomainDataSetSvr* relation = GetRelationDS();
    PPDomainDataSetSvr* main = parentMain();
    if (!relation || !main)
        return;
    // Emptied first: the embedded form's own relations may empty its lists as it leaves its
    // record, and the list read below must stay.
    resetEditor();
    // Both parameters have to be set before Retrieve reads with them. TYPECOL names the parameter,
    // while TYPEID is evaluated on the parent's main record.
    PCDataSetParams* params = relation->GetDataSet()->GetParams();
    const QString parentValue = VariantToStr(main->GetValues(parentExp_));
    params->SetParams(subName_, parentValue);
    const QString typeValue = typeCol_.isEmpty() ? QString() : VariantToStr(main->GetValues(typeId_));
    if (!typeCol_.isEmpty())
        params->SetParams(typeCol_, typeValue);
    relation->Retrieve();
    // Noted before OpenRec below, because opening a record is what would make the embedded form's
    // relation read the list again.
    rememberRelationValues(parentValue, typeValue);
    // The form loads its record before it takes the record's status: the record is there.
    refresh(true);
    // Checked after refresh, which clears the list when ENABLEEXP refuses; there is then no first
    // row to open.
    if (openFirst_ && relation->GetHasData())
        if (const QString id = relation->GetDataSet()->GetCurRecID(); !id.isEmpty())
            editor_->OpenRec(id, false);
}

void LayoutItemSubEditor::rememberRelationValues(const QString& parentValue, const QString& typeValue) {
    // The embedded form's own relation over the same parameters would otherwise read the list once
    // more, for the same values, as soon as it opens a record of this parent. A relation over any
    // other parameter keeps its last value and still decides for itself.
    PPEditDSMngr* manager = editor_->getEditDSMngr();
    PPEditDSBrowse* browse = manager ? manager->getBrowsedsSet()->Find(relationDS_) : nullptr;
    PCSet<PPEditDSBrowseRetrieveRelationItem>* relations = browse ? browse->GetRelations() : nullptr;
    for (int i = 0; relations && i < relations->Count(); ++i) {
        PPEditDSBrowseRetrieveRelationItem* item = relations->Items(i);
        // Codes are compared trimmed and in upper case, so a parameter written "mainid" still
        // matches "MAINID" from IDMAP.
        const QString code = qv::upTrim(item->GetParamCode());
        if (code == qv::upTrim(subName_))
            item->lastValue = qv::trimStr(parentValue);
        else if (!typeCol_.isEmpty() && code == qv::upTrim(typeCol_))
            item->lastValue = qv::trimStr(typeValue);
    }
}

// Fills the link fields of a new sub record. A parent in psNew or psNone is refused with a message
// and no link value is copied. With "ID=MAINID" and a parent ID of 7, the new record's MAINID
// becomes 7.
void LayoutItemSubEditor::SubCreated() {
    const PPEditStatus status = parentStatus();
    PPDomainDataSetSvr* main = parentMain();
    if ((status != psModify && status != psView) || !main) {
        Marketplace->MessageBoxA(Marketplace->Translate(QStringLiteral("只有在主记录打开的情况下,才可以录入子记录"),
                                                        GetRequirement()->GetERI()),
                                 0);
        return;
    }
    PCDataSet* sub = editor_->getEditDataSetByIndex(0)->GetDataSet();
    sub->setFieldValue(subName_, main->GetValues(parentExp_));
    if (!typeCol_.isEmpty())
        sub->setFieldValue(typeCol_, main->GetValues(typeId_));
}

// A list without a current record gives an empty id, and the embedded form then stays as it is.
void LayoutItemSubEditor::OpenCurrent(bool focus) {
    PPDomainDataSetSvr* relation = GetRelationDS();
    if (!relation)
        return;
    const QString id = relation->GetDataSet()->GetCurRecID();
    if (id.isEmpty())
        return;
    editor_->OpenRec(id, false);
    // The focus moves after the record is opened, and just for an embedded form of the
    // PPDomainEditReqMutiDouble kind.
    if (focus)
        if (auto* sub = qobject_cast<PPDomainEditReqMutiDouble*>(editor_->GetRequirement()))
            sub->focusDS(editor_->getEditDataSetByIndex(0));
}

// A refused close leaves the embedded record and its status untouched, so the user can go on
// editing it.
bool LayoutItemSubEditor::EditorCanClose() {
    const int answer = editor_->CanCloseAnswer();
    // Answered: the parent moves on, and the embedded record goes with its edit mark rather than
    // asking again when the parent's next record empties it.
    if (answer > 0 && (editor_->GetEditStatus() == psNew || editor_->GetEditStatus() == psModify))
        editor_->SetEditStatus(psNone);
    return answer > 0;
}
