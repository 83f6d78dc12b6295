/*
 * Calls the tree's full refresh at each firing, which also selects the record's node again.
 */
#include "client/edit/form/PPEditTreeFresher.h"

#include "client/edit/form/PPEditTreeMngr.h"

PPEditTreeFresher::PPEditTreeFresher(PPEditTreeMngr* tree, int seconds) : PPTimerListener(seconds, true), tree_(tree) {}

void PPEditTreeFresher::OnTimer(PPTimerListener*) {
    tree_->refresh();
}
