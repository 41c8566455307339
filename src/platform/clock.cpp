#include "platform/clock.h"

#include <QCoreApplication>
#include <QTime>

#include <cmath>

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

double SystemClock::SecondsSinceMidnight()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

void SystemClock::ProcessEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

TestClock::TestClock(double seconds)
    : seconds_(WrapDay(seconds))
{
}

double TestClock::SecondsSinceMidnight()
{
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
