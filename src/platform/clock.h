// The time of day and the "let pending events run" call, both replaceable for tests.
#pragma once

#include <functional>
#include <utility>

namespace Platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since local midnight, with fractions (0 <= t < 86400).
    virtual double SecondsSinceMidnight() = 0;
    // Lets pending window and I/O events run once.
    virtual void ProcessEvents() = 0;
    // Waits the given seconds while the windows repaint and everything else is held back
    // (see WaitLettingWindowsRepaint).
    virtual void WaitRepainting(double seconds) = 0;
    // Lets the thread rest for the given seconds (a few milliseconds at most): nothing runs.
    virtual void Rest(double seconds) = 0;
};

// The clock in use (the system clock unless a test installed another).
double SecondsSinceMidnight();
void DoEvents();
// Lets the thread rest through the clock in use (see Clock::Rest).
void Rest(double seconds);
// Waits the given seconds (up to a day; none for 0, less or no number) through the clock in
// use, letting the windows repaint meanwhile: the thread sleeps in slices of at most
// kRepaintSliceSeconds and after each slice runs one round in which the window system's
// exposures and the repaints the program asked for are handled, and so is other work already
// posted to the event loop; user input waits in its queue, and no timer or socket handler
// runs (they run when the wait is over). Inside another wait's round the wait only sleeps.
// The one wait for every pause that must hold the program without freezing its windows.
void WaitLettingWindowsRepaint(double seconds);
inline constexpr double kRepaintSliceSeconds = 0.005;

// Installs a clock; nullptr restores the system clock. The caller keeps ownership and must
// keep the clock alive while installed.
void SetClock(Clock* clock);
Clock& CurrentClock();

// The system clock: local wall time; ProcessEvents runs QCoreApplication::processEvents.
class SystemClock final : public Clock {
public:
    double SecondsSinceMidnight() override;
    void ProcessEvents() override;
    void WaitRepainting(double seconds) override;
    void Rest(double seconds) override;
};

// A clock that only moves when told to. Time wraps at midnight like the real one.
// ProcessEvents counts its calls and runs the hook when one is set, so a test can advance
// time (or feed data) inside a waiting loop.
class TestClock final : public Clock {
public:
    explicit TestClock(double seconds = 0.0);

    // Each read moves the clock on by the step set with SetAdvancePerRead (0 by default), so
    // a busy wait that lets no events run still comes to its end.
    double SecondsSinceMidnight() override;
    void ProcessEvents() override;
    // Counts its calls, runs the repaint hook, then one real repaint round when SetRunQtEvents
    // is on, and moves the clock on by the seconds waited (none for 0 or less): no wall time
    // passes and the thread never sleeps.
    void WaitRepainting(double seconds) override;
    // Counts its calls only: the clock moves by its reads' step and the hooks, as before.
    void Rest(double seconds) override;

    void Set(double seconds);
    void Advance(double seconds);
    void SetProcessEventsHook(std::function<void(TestClock&)> hook) { hook_ = std::move(hook); }
    void SetRepaintHook(std::function<void(TestClock&)> hook) { repaintHook_ = std::move(hook); }
    // Waits that let the windows repaint, and the seconds they waited in all.
    int RepaintCalls() const { return repaintCalls_; }
    double RepaintSeconds() const { return repaintSeconds_; }
    // Reads of the time so far.
    int Reads() const { return reads_; }
    // Also let Qt's real events run inside ProcessEvents (off by default).
    void SetRunQtEvents(bool on) { runQtEvents_ = on; }
    int ProcessEventsCalls() const { return processEventsCalls_; }
    int RestCalls() const { return restCalls_; }
    void SetAdvancePerRead(double seconds) { advancePerRead_ = seconds; }

private:
    double seconds_ = 0.0;
    double advancePerRead_ = 0.0;
    int processEventsCalls_ = 0;
    int restCalls_ = 0;
    int repaintCalls_ = 0;
    double repaintSeconds_ = 0.0;
    int reads_ = 0;
    bool runQtEvents_ = false;
    bool inHook_ = false;
    std::function<void(TestClock&)> hook_;
    std::function<void(TestClock&)> repaintHook_;
};

// Installs a clock for the lifetime of the object and puts the previous one back after.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

} // namespace Platform
