// The data areas tab of the rights manager (still to be built).
#include "client/base/rights/TPPRightMngr.h"

void TPPRightMngr::CreateDataAreaTab() {}

void TPPRightMngr::LoadDataAreas() {}

void TPPRightMngr::AddDataAreaNodes() {}

void TPPRightMngr::LoadDataAreaDef() {}

void TPPRightMngr::ShowDataAreaNode() {}

void TPPRightMngr::SetReadType() {}

void TPPRightMngr::SetWriteType() {}

void TPPRightMngr::EditReadCondition() {}

void TPPRightMngr::EditWriteCondition() {}

void TPPRightMngr::EditCondition(XMLNode, bool) {}

void TPPRightMngr::SaveCurDataArea() {}

void TPPRightMngr::DeleteCurDataArea() {}

void TPPRightMngr::DataAreaCodeChange() {}

void TPPRightMngr::TreeView1Change() {}

void TPPRightMngr::daSaveUpdate() {}

void TPPRightMngr::daDeleteUpdate() {}

void TPPRightMngr::daDeleteExecute() {}
