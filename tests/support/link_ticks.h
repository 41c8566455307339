// The link's time passing on a test clock: the clock moves in steps of at most `step` seconds,
// and the link gets its polling tick each time 50 ms have gone by, as its timer gives it.
#pragma once

#include "link/classcomm.h"
#include "platform/clock.h"

#include <algorithm>
#include <functional>

class LinkTicks {
public:
    LinkTicks(Platform::TestClock& clock, classComm& link, double step) : clock_(clock), link_(link), step_(step) {}

    // Passes `seconds`; `afterStep` (if any) runs after each step.
    void Pass(double seconds, const std::function<void()>& afterStep = {})
    {
        while (seconds > 1e-9) {
            const double step = std::min(seconds, step_);
            clock_.Advance(step);
            seconds -= step;
            sinceTick_ += step;
            if (sinceTick_ >= 0.05 - 1e-9) {
                sinceTick_ = 0.0;
                link_.timerCtrl_Timer();
            }
            if (afterStep)
                afterStep();
        }
    }

private:
    Platform::TestClock& clock_;
    classComm& link_;
    double step_;
    double sinceTick_ = 0.0;
};
