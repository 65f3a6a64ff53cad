// The grid's real timers: Qt timers on the UI thread, on the players' master clock.
// Used on the UI thread only (not thread-safe).
#pragma once

#include "GridTimerSource.h"

class QtGridTimerSource : public GridTimerSource {
public:
    std::unique_ptr<GridTimer> createRepeating(Handler handler) override;
    std::unique_ptr<GridTimer> createOneShot(Handler handler) override;
    MasterClock::TimePoint now() const override { return MasterClock::now(); }
};
