// The roles tab of the rights manager (still to be built).
#include "client/base/rights/TPPRightMngr.h"

#include "platform/QVText.h"

void TPPRightMngr::CreateRolesTab() {}

void TPPRightMngr::LoadActions() {}

void TPPRightMngr::LoadRoles() {}

void TPPRightMngr::LoadRole(const QString&) {}

void TPPRightMngr::ShowRole() {}

void TPPRightMngr::BuildRoleRights() {}

void TPPRightMngr::AddRightNodes(QTreeWidgetItem*, const XMLNode&) {}

QString TPPRightMngr::GetNodeCaption(const XMLNode&) const {
    return QString();
}

void TPPRightMngr::RefreshEntityCaption(QTreeWidgetItem*) {}

bool TPPRightMngr::SelectFirstEntity(QTreeWidgetItem*) {
    return false;
}

void TPPRightMngr::ShowEntityRights(const QString&) {}

void TPPRightMngr::AssignNodeRights(QTreeWidgetItem*, bool) {}

void TPPRightMngr::SaveRole() {}

void TPPRightMngr::DeleteCurRole() {}

RoleRight* TPPRightMngr::FindRoleRight(const QString&) const {
    return nullptr;
}

void TPPRightMngr::cb_rlCodeChange() {}

void TPPRightMngr::ed_rlNameChange() {}

void TPPRightMngr::rlSaveUpdate() {}

void TPPRightMngr::rlDeleteUpdate() {}

void TPPRightMngr::rlDeleteExecute() {}

void TPPRightMngr::tv_RoleEntitysChange() {}

void TPPRightMngr::lv_RightsClick() {}

void TPPRightMngr::PackageAssignExecute() {}

void TPPRightMngr::PackageUnAssignExecute() {}

void TPPRightMngr::rlSelectAllExecute() {}

void TPPRightMngr::rlUnSelectAllExecute() {}

RoleRightItem::RoleRightItem(RoleRight* owner, const QString& displayText, const QString& attCode, const QString& attID,
                             const QString& actionCode, const QString& actionID, const QString& actionName)
    : DisplayText(displayText), AttCode(attCode), AttID(attID), ActionCode(actionCode), ActionID(actionID),
      ActionName(actionName), Owner(owner) {}

RoleRight::RoleRight(const QString& entityID, const QString& entityCode)
    : EntityID(entityID), EntityCode(qv::upTrim(entityCode)), Items(std::make_unique<PCSet<RoleRightItem>>(true)) {}

RoleRight::~RoleRight() = default;
