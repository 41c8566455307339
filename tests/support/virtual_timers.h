// Time passing for a window's timers and the links' polling tick without the wall clock: each
// step of 25 ms advances the test clock, runs the tick every 50 ms, and fires each running
// timer (through its own timeout signal, so its connections run as they would) as its interval
// comes round. A timer stopped and started afresh counts its interval from when it is next
// seen running.
#pragma once

#include "platform/clock.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

class VirtualTimers {
public:
    VirtualTimers(Platform::TestClock& clock, std::function<void()> tick)
        : clock_(clock), tick_(std::move(tick))
    {
    }

    void Drive(std::initializer_list<QTimer*> timers)
    {
        for (QTimer* timer : timers)
            timers_.push_back({timer, -1});
    }

    void RunFor(int ms)
    {
        for (int step = 0; step < ms / kStepMs; ++step) {
            clock_.Advance(kStepMs / 1000.0);
            now_ += kStepMs;
            if (now_ % 50 == 0 && tick_)
                tick_();
            for (auto& [timer, due] : timers_) {
                if (!timer->isActive()) {
                    due = -1;
                    continue;
                }
                const int interval = std::max(timer->interval(), kStepMs);
                if (due < 0)
                    due = now_ + interval;
                if (now_ >= due) {
                    due = now_ + interval;
                    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
                }
            }
        }
    }

private:
    static constexpr int kStepMs = 25;
    struct Driven {
        QTimer* timer;
        int due; // ms of test time; -1 while the timer is not running
    };
    Platform::TestClock& clock_;
    std::function<void()> tick_;
    std::vector<Driven> timers_;
    int now_ = 0;
};
