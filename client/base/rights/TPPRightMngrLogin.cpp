// The logins tab of the rights manager (still to be built).
#include "client/base/rights/TPPRightMngr.h"

void TPPRightMngr::CreateLoginTab() {}

void TPPRightMngr::LoadEmployee(const QString&) {}

void TPPRightMngr::ClearEmployee() {}

void TPPRightMngr::SaveEmployee() {}

void TPPRightMngr::Button8Click() {}

void TPPRightMngr::cxButton4Click() {}

void TPPRightMngr::cxButton9Click() {}

void TPPRightMngr::ed_emPass1Change() {}

void TPPRightMngr::cb_emStatusClick() {}

void TPPRightMngr::cb_DataAreaChange() {}

void TPPRightMngr::emAddRoleExecute() {}

void TPPRightMngr::emRemoveRoleExecute() {}

void TPPRightMngr::emAddRoleUpdate() {}

void TPPRightMngr::emRemoveRoleUpdate() {}

void TPPRightMngr::emSaveUpdate() {}
