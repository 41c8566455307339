#include "link/linkhold.h"

#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace ComGen {

namespace {

std::function<void(const CommSubscriber&)>& HolderToFront()
{
    static std::function<void(const CommSubscriber&)> toFront;
    return toFront;
}

// A refusal box is on its way (posted, not shown yet).
bool& BoxPending()
{
    static bool pending = false;
    return pending;
}

} // namespace

bool JobMayStart(const CommSubscriber& asking, const classComm& link)
{
    const CommSubscriber* holder = link.ExclusiveHolder(&asking);
    if (holder == nullptr)
        return true;
    TellHoldRefusal(*holder);
    return false;
}

bool ServiceJobMayStart(const CommSubscriber* requester, const classComm& link)
{
    // Asked for no window, any hold refuses the job.
    const CommSubscriber* holder = link.ExclusiveHolder(requester);
    if (holder == nullptr)
        return true;
    TellHoldRefusal(*holder);
    return false;
}

const CommSubscriber* SubscriberOf(const QObject& window)
{
    if (const auto* engineWindow = dynamic_cast<const EngineWindow*>(&window))
        return &engineWindow->LinkSubscriber();
    return dynamic_cast<const CommSubscriber*>(&window);
}

CommSubscriber* LinkHolder(const CommSubscriber& asking)
{
    classComm& primary = PrimaryComm();
    classComm& secondary = SecondaryComm();
    const bool onPrimary = primary.Serves(&asking);
    const bool onSecondary = secondary.Serves(&asking);
    if (onPrimary || !onSecondary)
        if (CommSubscriber* holder = primary.ExclusiveHolder(&asking))
            return holder;
    if (onSecondary)
        return secondary.ExclusiveHolder(&asking);
    return nullptr;
}

bool PartnerRequestRefused(const QObject& window)
{
    const CommSubscriber* subscriber = SubscriberOf(window);
    return subscriber != nullptr && LinkHolder(*subscriber) != nullptr;
}

std::string HoldRefusalText(const std::string& holderJob)
{
    return holderJob + " is under way.\r\nWait until the programming is finished before performing this operation.";
}

void TellHoldRefusal(const CommSubscriber& holder)
{
    // A window's own work (its timers, its queued calls, its link callbacks) is refused as
    // a partner program's request is: nobody asked for it, so nobody is told, and the
    // holder's window stays where the operator has it.
    if (ActingWindow().ownWork)
        return;
    // The holder's window first: a box shown while the refused window is the active one
    // would keep the holder's job waiting (its timers act only while its window is active)
    // for as long as the box is open.
    BringHolderToFront(holder);
    TellRefusalOnce(HoldRefusalText(holder.ExclusiveLinkJob()));
}

void TellRefusalOnce(const std::string& text)
{
    if (BoxPending())
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        Platform::MsgBoxNotice(text, Platform::MsgIcon::Critical);
        return;
    }
    // A refusal while the box is on its way or open is told by that box. The box answers
    // the act refused: shown later, it keeps that act's origin.
    BoxPending() = true;
    QTimer::singleShot(0, app, [text, origin = Platform::CurrentOrigin()]() noexcept {
        try {
            const Platform::OriginNote asked(origin);
            // A notice: a box the job under way shows while it is open (its own question, its
            // final box as it ends) waits until the operator has answered it, so a key meant
            // for this box never answers that one, and no box stands over it.
            Platform::MsgBoxNotice(text, Platform::MsgIcon::Critical);
        } catch (...) {
            // The box could not be shown; the refusal stands.
        }
        BoxPending() = false;
    });
}

void BringHolderToFront(const CommSubscriber& holder)
{
    if (const auto& toFront = HolderToFront())
        toFront(holder);
}

void SetHolderToFront(std::function<void(const CommSubscriber&)> toFront)
{
    HolderToFront() = std::move(toFront);
}

} // namespace ComGen
