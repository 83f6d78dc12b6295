// The edit form's page in front: its menus shown and told which record the form holds, and the
// enabled state of the form's own verbs.
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPGlobleCommands.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVText.h"

namespace {

const QString kLocalMenuERI = QStringLiteral("_PP.EDT.REQMTB");
const QString kLocalMenuAction = QStringLiteral("DEFAULT");

// Gives null while the marketplace or its presentation manager does not exist; the menu calls
// below pass the result on as it is.
PPService* globalCommands() {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    return pp ? pp->GlobleCommandSvr : nullptr;
}

// The definition's MENU: its full ERI and action, empty when either is missing.
std::pair<QString, QString> definitionMenu(PPDomainEditIReq* requirement) {
    PCAttributeDef* def = requirement ? requirement->GetAttDef() : nullptr;
    const XMLNode menu = def ? def->getSubDefNode(QStringLiteral("MENU")) : XMLNode();
    if (menu.isNull())
        return {};
    const QString eri = qv::trimStr(menu.Attributes(QStringLiteral("MENUERI")));
    const QString action = qv::trimStr(menu.Attributes(QStringLiteral("MENUACTION")));
    if (eri.isEmpty() || action.isEmpty())
        return {};
    // The definition holds the ERI as written there; the entity turns it into the full one. Both
    // parts are filled here, so callers need to test only the first.
    return {requirement->GetEntity()->AttFullERI(eri), action};
}

} // namespace

// Shows up to two menus: the form's local one, with this service in both service arguments, and
// the definition's, with the global command service in the second. A plain frame shows neither.
void PPDomainEditSvr::PageActive() {
    if (plainFrame_)
        return;
    PPDomainMenuAndToolBarSvr* menus = PPDomainMenuAndToolBarSvr::current();
    if (!menus)
        return;
    if (requirement_ && requirement_->GetLocalMenu())
        menus->ShowMenuAndToolBar(kLocalMenuERI, kLocalMenuAction, this, this, 1000);
    if (!requirement_)
        return;
    if (const auto [eri, action] = definitionMenu(requirement_); !eri.isEmpty())
        menus->ShowMenuAndToolBar(eri, action, this, globalCommands(), 1100);
    // Comes after the menus are shown, and also runs when the definition names no menu.
    IDChanged(false);
}

// Mirrors PageActive: each menu is hidden with the same ERI, action and services it was shown
// with. Keep the two methods in step when changing either.
void PPDomainEditSvr::PageDeactive() {
    if (plainFrame_ || !requirement_)
        return;
    PPDomainMenuAndToolBarSvr* menus = PPDomainMenuAndToolBarSvr::current();
    if (!menus)
        return;
    if (requirement_->GetLocalMenu())
        menus->HideMenuAndToolBar(kLocalMenuERI, kLocalMenuAction, this, this);
    if (const auto [eri, action] = definitionMenu(requirement_); !eri.isEmpty()) {
        menus->HideMenuAndToolBar(eri, action, this, globalCommands());
        for (int i = 0; i < getEditdsCount(); ++i)
            if (PPDomainDataSetSvr* svr = getEditDataSetByIndex(i); svr && svr->GetFocused())
                break;
    }
}

void PPDomainEditSvr::UpdCommand(PPCommand* command) {
    if (!command)
        return;
    // A command disabled by default stays disabled whatever the record's state, and without a
    // requirement no command is enabled.
    if (!requirement_ || !command->DefaultEnabled) {
        command->EnabledState = false;
        return;
    }
    // Verbs not named below keep this value. For the others the record's state decides: while a
    // record is viewed, EdtSave is off and EdtModify is on if the right is granted.
    command->EnabledState = true;
    if (command->IsSameVerb(QStringLiteral("EdtSave")))
        command->EnabledState = editStatus_ == psNew || editStatus_ == psModify;
    else if (command->IsSameVerb(QStringLiteral("EdtModify")))
        command->EnabledState = editStatus_ == psView && requirement_->hasCommandRight(QStringLiteral("EdtModify"));
    else if (command->IsSameVerb(QStringLiteral("EdtNew")))
        command->EnabledState = getEditDSMngr() && getEditDSMngr()->newEnabled;
}
