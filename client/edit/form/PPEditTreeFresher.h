#pragma once
// Rebuilds an edit tree every Interval ticks of the client's one-second timer.
#include "client/base/kernel/PPTimerListener.h"

class PPEditTreeMngr;

class PPEditTreeFresher : public PPTimerListener {
    Q_OBJECT

public:
    // Enabled, firing every `seconds` ticks.
    PPEditTreeFresher(PPEditTreeMngr* tree, int seconds);
    void OnTimer(PPTimerListener* sender) override;

private:
    PPEditTreeMngr* tree_; // not owned; it owns this refresher
};
