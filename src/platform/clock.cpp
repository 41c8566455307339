#include "platform/clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace Platform {
namespace {

constexpr double kSecondsPerDay = 86400.0;

Clock*& InstalledClock()
{
    static Clock* installed = nullptr;
    return installed;
}

SystemClock& TheSystemClock()
{
    static SystemClock clock;
    return clock;
}

double WrapDay(double seconds)
{
    if (!std::isfinite(seconds))
        return 0.0;
    double t = std::fmod(seconds, kSecondsPerDay);
    if (t < 0.0)
        t += kSecondsPerDay;
    return t >= kSecondsPerDay ? 0.0 : t;
}

// Holds back timer and socket events while installed on the application. Both come again: a
// timer fires at its next interval, and a socket notifier reports its descriptor for as long
// as it stays ready. The event dispatcher is also asked to leave them out; not every one can.
class HoldTimersAndSockets final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Timer:
        case QEvent::SockAct:
        case QEvent::SockClose:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

bool running = false; // a repaint round is under way

// The longest rest in one call: a caller looks at the time of day between rests.
constexpr double kMostRestSeconds = 0.005;

// Seconds a wait lasts: none for no number or 0 and less, at most a day.
double WaitSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0)
        return 0.0;
    return std::min(seconds, kSecondsPerDay);
}

void RunRepaintRound()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || running)
        return;
    struct Round {
        QCoreApplication* app;
        HoldTimersAndSockets hold;
        explicit Round(QCoreApplication* a) : app(a)
        {
            running = true;
            app->installEventFilter(&hold);
        }
        ~Round()
        {
            app->removeEventFilter(&hold);
            running = false;
        }
        Round(const Round&) = delete;
        Round& operator=(const Round&) = delete;
    } round(app);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
}

} // namespace

Clock& CurrentClock()
{
    Clock* installed = InstalledClock();
    return installed ? *installed : TheSystemClock();
}

void SetClock(Clock* clock)
{
    InstalledClock() = clock;
}

double SecondsSinceMidnight()
{
    return CurrentClock().SecondsSinceMidnight();
}

void DoEvents()
{
    CurrentClock().ProcessEvents();
}

void Rest(double seconds)
{
    CurrentClock().Rest(seconds);
}

void WaitLettingWindowsRepaint(double seconds)
{
    CurrentClock().WaitRepainting(seconds);
}

double SystemClock::SecondsSinceMidnight()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

void SystemClock::ProcessEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// The thread sleeps, a slice at a time, and the windows repaint after each slice; a wait of
// 5 ms is one sleep and one round. The end is kept by the steady clock, so a change of the
// time of day does not stretch or cut it.
void SystemClock::WaitRepainting(double seconds)
{
    using Steady = std::chrono::steady_clock;
    const auto length = std::chrono::duration_cast<Steady::duration>(
        std::chrono::duration<double>(WaitSeconds(seconds)));
    const auto slice = std::chrono::duration_cast<Steady::duration>(
        std::chrono::duration<double>(kRepaintSliceSeconds));
    const auto end = Steady::now() + length;
    for (auto now = Steady::now(); now < end; now = Steady::now()) {
        std::this_thread::sleep_for(std::min<Steady::duration>(end - now, slice));
        RunRepaintRound();
    }
}

void SystemClock::Rest(double seconds)
{
    const double length = std::min(WaitSeconds(seconds), kMostRestSeconds);
    if (length > 0.0)
        std::this_thread::sleep_for(std::chrono::duration<double>(length));
}

TestClock::TestClock(double seconds)
    : seconds_(WrapDay(seconds))
{
}

double TestClock::SecondsSinceMidnight()
{
    ++reads_;
    const double now = seconds_;
    if (advancePerRead_ > 0.0)
        seconds_ = WrapDay(seconds_ + advancePerRead_);
    return now;
}

void TestClock::Set(double seconds)
{
    seconds_ = WrapDay(seconds);
}

void TestClock::Advance(double seconds)
{
    seconds_ = WrapDay(seconds_ + seconds);
}

void TestClock::ProcessEvents()
{
    ++processEventsCalls_;
    // The hook may itself wait (and so call DoEvents again); it runs once at a time.
    if (hook_ && !inHook_) {
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{inHook_};
        inHook_ = true;
        auto hook = hook_; // a hook may replace itself
        hook(*this);
    }
    if (runQtEvents_ && QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void TestClock::Rest(double /*seconds*/)
{
    ++restCalls_;
}

void TestClock::WaitRepainting(double seconds)
{
    ++repaintCalls_;
    if (repaintHook_) {
        auto hook = repaintHook_; // a hook may replace itself
        hook(*this);
    }
    if (runQtEvents_)
        RunRepaintRound();
    const double waited = WaitSeconds(seconds);
    repaintSeconds_ += waited;
    Advance(waited);
}

ScopedClock::ScopedClock(Clock& clock)
    : previous_(InstalledClock())
{
    SetClock(&clock);
}

ScopedClock::~ScopedClock()
{
    SetClock(previous_);
}

} // namespace Platform
