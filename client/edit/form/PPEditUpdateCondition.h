#pragma once
// The modify condition of an edit form (DATASETS MODIFYCONDITION): it refuses the change to the
// modify state while its condition does not hold. Until it is built it refuses nothing.
#include "client/edit/form/PPEditEventListener.h"
#include "core/base/XMLNode.h"

class PPEditUpdateCondition : public PPEditEventListener {
public:
    PPEditUpdateCondition(PPEditDSMngr* manager, const XMLNode& node) : PPEditEventListener(manager), node_(node) {}
    XMLNode GetDefNode() const { return node_; }

private:
    XMLNode node_;
};
