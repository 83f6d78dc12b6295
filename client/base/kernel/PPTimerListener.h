#pragma once
// Base of every periodic client object: the marketplace drives all listeners from the main
// window's one-second timer, and each fires every Interval ticks.
#include "core/base/PCObject.h"

class PPTimerListener : public PCObject {
    Q_OBJECT

public:
    // Registers the new listener with the marketplace.
    PPTimerListener(int interval, bool enabled);
    // Unregisters it (a listener the marketplace no longer holds is simply let go).
    ~PPTimerListener() override;

    // The work of one firing.
    virtual void OnTimer(PPTimerListener* sender) = 0;
    // Counts one tick; true when the listener fires now (never for an interval of 0 or less).
    virtual bool isTimeOut();

    int GetTickCount() const { return tickCount_; }

    // A disabled listener neither counts ticks nor fires; subclasses change both directly.
    bool Enabled;
    int Interval;

private:
    int tickCount_ = 0;
};
