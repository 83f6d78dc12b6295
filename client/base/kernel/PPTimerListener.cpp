/*
 * Registers periodic objects with the marketplace, if there is one, and counts their ticks.
 */
#include "client/base/kernel/PPTimerListener.h"

#include "client/base/kernel/PPMarketplace.h"

PPTimerListener::PPTimerListener(int interval, bool enabled) : PCObject(nullptr), Enabled(enabled), Interval(interval) {
    if (Marketplace)
        Marketplace->RegTimerListener(this);
}

PPTimerListener::~PPTimerListener() {
    if (Marketplace && Marketplace->HasTimerListener(this))
        Marketplace->UnRegTimerListener(this);
}

bool PPTimerListener::isTimeOut() {
    if (Interval <= 0)
        return false;
    // With Interval 3, two ticks return false; the third fires and restarts the count.
    if (++tickCount_ < Interval)
        return false;
    tickCount_ = 0;
    return true;
}
