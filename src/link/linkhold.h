// The check every job start makes before its first command: a link held by another window's
// job for itself alone (a modem in its bootloader takes nothing but the programming window's
// frames) starts no other job. The hold refuses jobs, never windows: a refused window stays
// as it is, sends nothing and changes nothing on the line, and the holder's window comes back
// to the front so that its job goes on.
#pragma once

#include "link/classcomm.h"

#include <QObject>

#include <functional>
#include <string>

namespace ComGen {

// Whether `asking` may start a job over `link` now. While another window holds the link
// (classComm::ExclusiveJob), the operator is told (TellHoldRefusal) and nothing is sent: false.
bool JobMayStart(const CommSubscriber& asking, const classComm& link = PrimaryComm());

// Whether a service window (the parameter job dialog, the read of the modem's values) may start
// a job over `link` for `requester`: the window that asked for it, nullptr for none (the main
// window's own menu). While another window holds the link and does not admit the requester,
// the operator is told (TellHoldRefusal), nothing is sent and the service is left as it is.
bool ServiceJobMayStart(const CommSubscriber* requester, const classComm& link = PrimaryComm());

// The object through which a window works over the links (itself, or its engine:
// EngineWindow); nullptr for a window that works over none.
const CommSubscriber* SubscriberOf(const QObject& window);

// The window, other than `asking`, that holds a link `asking` works over for itself alone:
// a link with `asking` in one of its lists, or the Primary link for a window in no list of
// either link (it has not joined yet). nullptr when there is none.
CommSubscriber* LinkHolder(const CommSubscriber& asking);

// Whether a partner program's request to `window` (through the local IPC console) is refused
// because another window holds a link the window works over: the request is answered as a
// busy program's (refused) and nothing of it is kept for later. No box: the operator did not
// ask for it.
bool PartnerRequestRefused(const QObject& window);

// The refusal's text, naming the holder's job.
std::string HoldRefusalText(const std::string& holderJob);

// Tells the operator that the holder's job refused another window's act (nothing when the
// refused act is a window's own work: ComGen::Actor::ownWork): the holder's window is
// brought back to the front (SetHolderToFront) and the box follows from the event loop, over
// the holder's window, so its job goes on meanwhile; a box the job shows while it is open waits
// for its answer (Platform::MsgBoxNotice). Refusals made before that box is shown (the click
// that activated a window and pressed its button) share the one box.
void TellHoldRefusal(const CommSubscriber& holder);

// Tells the operator of a refusal (`text`) in one box, shown as a notice from the event loop so
// that the job under way goes on while it is open; a refusal while that box is on its way or
// open is told by it.
void TellRefusalOnce(const std::string& text);

// Brings the holder's window back to the front, with no box (SetHolderToFront).
void BringHolderToFront(const CommSubscriber& holder);

// How a holder's window comes back to the front; the main window sets it. An empty
// function removes it.
void SetHolderToFront(std::function<void(const CommSubscriber&)> toFront);

// A window whose link calls reach an object of its own (its test engine) rather than the
// window itself: the hold judges the window by that object.
class EngineWindow {
public:
    virtual ~EngineWindow() = default;
    virtual const CommSubscriber& LinkSubscriber() const = 0;
};

} // namespace ComGen
