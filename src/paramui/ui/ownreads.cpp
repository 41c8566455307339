#include "paramui/ui/ownreads.h"

#include "foundation/ui/windowservices.h"
#include "link/classcomm.h"
#include "link/heldunit.h"
#include "modem/ui/commandretryrule.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "platform/dialogs.h"

#include <QTimer>

#include <utility>

OwnReads::OwnReads(QObject& owner, QTimer& timer, std::function<bool()> mayReadAgain,
                   std::function<void()> readAgain)
    : owner_(owner), timer_(timer), mayReadAgain_(std::move(mayReadAgain)), readAgain_(std::move(readAgain))
{
    timer_.setSingleShot(true);
    timer_.setInterval(OwedInterval);
    QObject::connect(&timer_, &QTimer::timeout, &owner_, [this] { ReadOwed(); });
}

void OwnReads::Reset()
{
    own_ = false;
    atOwnTicks_ = false;
    readsAt_.reset();
    reads_ = 0;
    failureToldAt_.reset();
    timer_.stop();
}

void OwnReads::Show(formParmsGetCurrent& service, bool retried, bool saysUsedUp)
{
    own_ = Platform::CurrentOrigin() == Platform::Origin::OwnWork;
    if (own_) {
        const LinkEventCounts counts = EventCountsOf(CommandRetryRule::Link());
        if (readsAt_ != counts) {
            readsAt_ = counts;
            reads_ = 0;
        }
        ++reads_;
    }
    atOwnTicks_ = own_ && !retried;
    if (atOwnTicks_)
        service.failureToldByCaller = failureToldAt_ == readsAt_;
    else
        service.failureToldByCaller = own_ && retried && (reads_ < ReadsPerReturn || saysUsedUp);
    if (own_)
        service.ShowBehind();
    else
        service.Show();
}

bool OwnReads::ReadsLeft() const
{
    return readsAt_ != EventCountsOf(CommandRetryRule::Link()) || reads_ < ReadsPerReturn;
}

void OwnReads::KeepOnce(const ParmsSubscriber* window)
{
    own_ = false;
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    if (service.loaded && service.IsRegistered(window))
        service.failureToldByCaller = false;
}

bool OwnReads::Ended(bool parmsWereFound, bool typeMismatch, bool windowGoesOn)
{
    // A failure of a read at the window's own ticks is told once for the return it was made for.
    if (std::exchange(atOwnTicks_, false) && own_ && GlobalWindow<formParmsGetCurrent>().failureSaid)
        failureToldAt_ = readsAt_;
    // A set read, a unit of a model the window refuses, a window that closes or quits: nothing
    // is read again here.
    if (!std::exchange(own_, false) || parmsWereFound || typeMismatch || !windowGoesOn)
        return false;
    // The unit left the cable meanwhile: its return is read as every return is.
    if (!CommandRetryRule::Link().GetDSR() || !ReadsLeft() || KeyedUnitsAtQuit::QuitUnderWay())
        return false;
    QTimer::singleShot(0, &owner_, [this] { ReadOwed(); });
    return true;
}

void OwnReads::ReadOwed()
{
    // Nothing new is read once the program's quit is under way.
    if (!mayReadAgain_() || !CommandRetryRule::Link().GetDSR() || KeyedUnitsAtQuit::QuitUnderWay())
        return;
    // Another read under way (the keeper's, another window's) is left to end first.
    if (GlobalWindow<formParmsGetCurrent>().loaded) {
        timer_.start();
        return;
    }
    const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
    readAgain_();
}
