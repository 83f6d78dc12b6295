/*
 * Runs several edit services side by side on one tab page, next to a tree of their records. The
 * first command fixes the service's requirement in reqERI_ and action_ and builds the tree
 * manager, the editor manager and the editors from the attribute definition; that command and
 * later ones then go to the editor manager. When an editor has opened or saved, its callback
 * refreshes the current record in the tree. Both managers work on widgets of frame_, so they have
 * to go before it, and closing_ keeps page changes and most forwarded calls away during teardown.
 */
#include "client/edit/embedded/PPDomainMultiEditSvr.h"

#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPSheetHost.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/edit/embedded/PPDSTreeViewMngr.h"
#include "client/edit/embedded/PPQVEditorMngr.h"
#include "client/edit/embedded/TPPDomainMultiEditMain.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "core/base/PCException.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kClassName = QStringLiteral("PPDomainMultiEditSvr");

// The caption of the service's page on its sheet.
void captionPage(PPSheetHost* sheet, QWidget* page, const QString& caption) {
    // The cast gives null for no sheet and for a sheet of another kind; the caption is then left
    // alone.
    auto* sheetSvr = qobject_cast<PPDomainSheetSvr*>(sheet);
    if (!page || !sheetSvr || !sheetSvr->GetWindow())
        return;
    QTabWidget* tabs = sheetSvr->GetWindow()->PageControl1;
    // indexOf gives -1 for a page that is not in this tab widget.
    if (const int i = tabs->indexOf(page); i >= 0)
        tabs->setTabText(i, caption);
}

} // namespace

PPDomainMultiEditSvr::PPDomainMultiEditSvr(PPEntity* entity, const QString& code, void* sheet)
    : PPServiceVisible(entity, code, sheet) {
    ServiceOption = 4;
    try {
        tabSheet_ = Sheet ? Sheet->OpenTabSheet() : nullptr;
        if (!tabSheet_)
            throw PCException(3, GetERI(), kClassName, QStringLiteral("无法打开Frame界面"));
        SetParentControl(tabSheet_.data());
        frame_.reset(new TPPDomainMultiEditMain(this));
        auto* layout = new QVBoxLayout(tabSheet_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame_.get());
    } catch (const std::exception& e) {
        // The destructor does not run for an object whose constructor throws, so the tab sheet
        // opened above has to be closed here before the error goes on.
        if (Marketplace)
            Marketplace->LogException(Exception(qv::messageOf(e)));
        if (tabSheet_ && Sheet)
            Sheet->CloseTabSheet(tabSheet_);
        throw;
    }
}

PPDomainMultiEditSvr::~PPDomainMultiEditSvr() {
    // Set before anything is destroyed, because removing editor pages can change the current tab
    // and so call PageControlChange.
    closing_ = true;
    try {
        treeMngr_.reset();
        // The editors first, then their tab sheets (the manager's order), then the frame.
        editorMngr_.reset();
        frame_.reset();
        if (tabSheet_ && Sheet)
            Sheet->CloseTabSheet(tabSheet_);
        SetParentControl(nullptr);
    } catch (const std::exception& e) {
        if (Marketplace)
            Marketplace->LogException(Exception(qv::messageOf(e)));
    }
}

void PPDomainMultiEditSvr::ExeCommand(PPCommand* command, PPDataPack* packet) {
    // An empty reqERI_ marks a service that has not opened its editors yet; OpenEditors fills it.
    if (reqERI_.isEmpty()) {
        OpenEditors(command->DomainERI, command->ActionCode);
        if (Sheet)
            Sheet->SetActivePage(tabSheet_);
        PCAttributeDef* def = Marketplace->GetAttDefByERI(command->DomainERI);
        PCActionDef* actionDef = def ? def->GetActionDef(command->ActionCode) : nullptr;
        // The page is captioned with the attribute's name and the action's name in brackets, as in
        // "N[A]". A missing definition leaves the names empty instead of failing.
        captionPage(Sheet, tabSheet_,
                    Marketplace->Translate(def ? def->GetAttName() : QString(), command->DomainERI) + QLatin1Char('[') +
                        Marketplace->Translate(actionDef ? actionDef->getActionName() : QString(), command->DomainERI) +
                        QLatin1Char(']'));
    }
    // The command that opened the editors is passed on too, so the first command also reaches
    // them.
    if (editorMngr_)
        editorMngr_->ExeCommand(command, packet);
    if (!Active && Sheet)
        Sheet->SetActivePage(tabSheet_);
}

void PPDomainMultiEditSvr::OpenEditors(const QString& eri, const QString& actionCode) {
    reqERI_ = eri;
    action_ = actionCode;
    PCAttributeDef* def = Marketplace->GetAttDefByERI(eri);
    if (!def)
        throw Exception(QStringLiteral("错误属性定义"));
    // A definition without its tree or its editors cannot be served.
    const XMLNode dstree = def->getSubDefNode(QStringLiteral("DSTREE"));
    if (!dstree)
        throw Exception(QStringLiteral("错误属性定义:DSTREE"));
    PCActionDef* actionDef = def->GetActionDef(actionCode);
    // EDITORS given by the action takes precedence over the attribute's own; the attribute's node
    // is read only when the action has none.
    XMLNode editors = actionDef ? actionDef->GetOverideByPath(QStringLiteral("EDITORS")) : XMLNode();
    if (!editors)
        editors = def->getSubDefNode(QStringLiteral("EDITORS"));
    if (!editors)
        throw Exception(QStringLiteral("错误属性定义:EDITORS"));
    treeMngr_ = std::make_unique<PPDSTreeViewMngr>(nullptr, eri, dstree, frame_->cxTreeView1);
    editorMngr_ = std::make_unique<PPQVEditorMngr>(this, editors);
    for (XMLNode node = editors.FirstChild(); node; node = node.NextSibling()) {
        if (!node.IsElementNamed("EDITOR"))
            continue;
        const QString editorERI = PCTools::GetFullERI(GetERI(), node.Attributes(QStringLiteral("ERI")));
        const QString action = node.Attributes(QStringLiteral("ACTION"));
        bool isNumber = false;
        // TYPE must be a whole number: " 2 " gives 2, while a blank or missing one throws.
        const int type = qv::trimStr(node.Attributes(QStringLiteral("TYPE"))).toInt(&isNumber);
        if (!isNumber)
            throw Exception(QStringLiteral("错误属性定义:TYPE"));
        PPDomainEditSvr* editor = editorMngr_->AddEditor(editorERI);
        // Set before the opening command is sent, so that AfterEditCommand can already see that
        // command.
        editor->onAfterCommand = [this](PPCommand* c, PPDataPack* p) { AfterEditCommand(c, p); };
        editor->OnCommand(editorERI, action, QString(), QString());
        // Actions and Types get one entry per editor in the order the editors are added, so one
        // index serves for both lists and the editor.
        editorMngr_->Actions << action;
        editorMngr_->Types << type;
        // The new editor is taken to be the last tab, so the pages of cxPageControl1 have to stand
        // in the order of the AddEditor calls.
        const int index = editorMngr_->Count() - 1;
        frame_->cxPageControl1->setTabText(index, editor->GetCaption());
    }
    // Connected after the loop because QTabWidget already emits currentChanged when its first page
    // is added; PageControlChange would otherwise run while the editors are still being built.
    QObject::connect(frame_->cxPageControl1, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    editorMngr_->SetActiveIndex(0);
    treeMngr_->Fill();
    editorMngr_->SetActiveIndex(0);
}

// Other verbs leave the tree alone. Without an editor manager the ID is empty, which UpdateTree
// ignores; during teardown the tree manager is already gone, so nothing is refreshed either.
void PPDomainMultiEditSvr::AfterEditCommand(PPCommand* command, PPDataPack*) {
    if (command->IsSameVerb(QStringLiteral("EdtOpen")) || command->IsSameVerb(QStringLiteral("EdtOpenHis")) ||
        command->IsSameVerb(QStringLiteral("EdtSave")))
        UpdateTree(editorMngr_ ? editorMngr_->GetCurID() : QString());
}

void PPDomainMultiEditSvr::UpdateTree(const QString& id) {
    if (treeMngr_ && !qv::trimStr(id).isEmpty())
        treeMngr_->UpdateTree(id);
}

void PPDomainMultiEditSvr::PageControlChange() {
    if (closing_ || !editorMngr_)
        return;
    editorMngr_->SetActiveIndex(frame_->cxPageControl1->currentIndex());
    PCAttributeDef* def = Marketplace->GetAttDefByERI(reqERI_);
    PCActionDef* actionDef = def ? def->GetActionDef(action_) : nullptr;
    // After a page change the names are joined with parentheses and not translated, as in "N(A)".
    captionPage(Sheet, tabSheet_,
                (def ? def->GetAttName() : QString()) + QLatin1Char('(') +
                    (actionDef ? actionDef->getActionName() : QString()) + QLatin1Char(')'));
    if (PPDomainEditSvr* editor = editorMngr_->GetCurEditor())
        editor->Resize();
}

void PPDomainMultiEditSvr::UpdCommand(PPCommand* command) {
    if (!closing_ && editorMngr_)
        editorMngr_->UpdCommand(command);
}

void PPDomainMultiEditSvr::PrepareSelectedIDs(PPDataPack* packet) {
    if (!closing_ && editorMngr_)
        editorMngr_->PrepareSelectedIDs(packet);
}

// False until the first command has created the editors, and false again once closing has begun.
bool PPDomainMultiEditSvr::EnvIDChanged(PPCommand* command, PPDataPack* packet) {
    return !closing_ && editorMngr_ && editorMngr_->EnvIDChanged(command, packet);
}

void PPDomainMultiEditSvr::BroadcastMsg(PPDataPack* packet) {
    if (!closing_ && editorMngr_)
        editorMngr_->BroadcastMsg(packet);
}

// With no editors there is nothing that could object to closing.
bool PPDomainMultiEditSvr::CanClose() {
    return !editorMngr_ || editorMngr_->CanClose();
}

void PPDomainMultiEditSvr::Idle() {
    if (editorMngr_)
        editorMngr_->Idle();
}

void PPDomainMultiEditSvr::Resize() {
    if (editorMngr_)
        editorMngr_->Resize();
    // The frame lays its parts out anew.
    if (frame_) {
        QTreeWidget* tree = frame_->cxTreeView1;
        // Qt sends no resize event when the size stays the same, so the width goes out and back,
        // for example 200 to 210 to 200, to bring about a new layout without a lasting change.
        tree->resize(tree->width() + 10, tree->height());
        tree->resize(tree->width() - 10, tree->height());
    }
}

// Before the first command reqERI_ is empty, so no ERI with text in it matches. Case and outer
// blanks are ignored, here and for the action code.
bool PPDomainMultiEditSvr::HasRequirement(const QString& eri) {
    return qv::upTrim(eri) == qv::upTrim(reqERI_);
}

bool PPDomainMultiEditSvr::HasReqAction(const QString& eri, const QString& actionCode) {
    return HasRequirement(eri) && qv::upTrim(actionCode) == qv::upTrim(action_);
}

// Only the editor on the current tab is told; the others keep their state.
void PPDomainMultiEditSvr::PageActive() {
    if (PPDomainEditSvr* editor = editorMngr_ ? editorMngr_->GetCurEditor() : nullptr)
        editor->SetActive(true);
}

void PPDomainMultiEditSvr::PageDeactive() {
    if (PPDomainEditSvr* editor = editorMngr_ ? editorMngr_->GetCurEditor() : nullptr)
        editor->SetActive(false);
}

namespace {

// Constructed during static initialisation. The string is the name the class is registered under,
// separate from the C++ identifier, so a rename has to change both.
const PPClassRegistration registration("PPDomainMultiEditSvr", PPMakeWithParam<PPDomainMultiEditSvr>);

} // namespace
