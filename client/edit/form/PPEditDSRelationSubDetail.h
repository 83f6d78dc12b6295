#pragma once
// A master-detail relation of an edit form (RELATIONS/RELATION TYPE "SUBDETAIL"): a detail data
// set follows the current row of its master. Until it is built it only keeps its node.
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

class PPEditDSMngr;

class PPEditDSRelationSubDetail : public PCObject {
public:
    PPEditDSRelationSubDetail(PPEditDSMngr* manager, const XMLNode& node) : manager_(manager), node_(node) {}
    PPEditDSMngr* GetManager() const { return manager_; }
    XMLNode GetDefNode() const { return node_; }

private:
    PPEditDSMngr* manager_; // not owned
    XMLNode node_;
};
