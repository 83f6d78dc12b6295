/*
 * The constructor and destructor pair registration with removal, so the manager stops calling a
 * listener once it is destroyed.
 */
#include "client/edit/form/PPEditEventListener.h"

#include "client/edit/form/PPEditDSMngr.h"

PPEditEventListener::PPEditEventListener(PPEditDSMngr* manager) : PCObject(manager), manager_(manager) {
    manager_->AddListener(this);
}

PPEditEventListener::~PPEditEventListener() {
    manager_->RemoveListener(this);
}
