// What a window offers a link object to call, and the ordered lists of subscribed windows.
#pragma once

#include "link/rings.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ExpectedUnit;

class SubscriberList;

// The data array of a binary ring entry, handed to RxDecodedData by reference.
using RxDataArray = std::array<std::uint8_t, kRxDataCapacity>;

// The callbacks a link object makes on a subscribed window. Every method has an empty
// default, so a window overrides only what it handles. Arguments passed by reference refer to
// the delivery's own copy of the data (the decoded entry, the received chunk), shared by the
// windows of one delivery.
// A window is called by one link callback at a time: what reaches it while one of its
// callbacks runs (a message box it shows lets events through) waits, in order, and is
// delivered when that callback has returned; the other windows get theirs meanwhile.
// A window object that is destroyed leaves every list of every link object by itself.
class CommSubscriber {
public:
    CommSubscriber() = default;
    CommSubscriber(const CommSubscriber&) = delete;
    CommSubscriber& operator=(const CommSubscriber&) = delete;
    virtual ~CommSubscriber();

    // A binary SYNC/ESC message was decoded.
    virtual void RxDecodedData(std::int16_t& /*rxOpCode*/, std::int16_t& /*rxLength*/,
                               RxDataArray& /*rxData*/) {}
    // An RS485 message for this station (or broadcast) was decoded.
    virtual void RxDecodedDataRS485(std::int16_t& /*rxOpCode*/, std::int16_t& /*rxLength*/,
                                    RxDataArray& /*rxData*/, std::int32_t& /*srcAddr*/) {}
    // A QSP frame or a lone control character: index of the QspRxEntry (0..63).
    virtual void RxQspData(std::int16_t /*rxQspIndex*/) {}
    // An S-record line: index of the SRecordLine (0..63).
    virtual void RxSRecordData(std::int16_t /*rxSRecordIndex*/) {}
    // Every received chunk as it arrived.
    virtual void RxRawData(std::string& /*rxStr*/) {}
    // One received text line with CR LF appended.
    virtual void RxCrLfData(std::string /*rxStr*/) {}
    // A break was received.
    virtual void RxBreakSignal() {}
    // Line changes, with the new state.
    virtual void RxCtsChange(bool& /*ctsFlag*/) {}
    virtual void RxDcdChange(bool& /*dcdFlag*/) {}
    virtual void RxDsrChange(bool& /*dsrFlag*/) {}
    // CTS did not come in time after RTS was raised.
    virtual void TxCtsTimeout() {}
    // The unit at the far end of the link may now be another one, with no line change to
    // tell it: the serial device went away (present false), or the link was opened again
    // after such a loss or on another serial port (present true). Every window of any of
    // the link's lists is called once. The call with present true comes from the event loop,
    // after whatever opened the link (a window's own send) has returned.
    virtual void LinkDeviceChanged(bool /*present*/) {}
    // The unit behind the link confirmed its transmitter off to another window (a "TXOFF"
    // or a station reset acknowledged), or sent a restart frame: a transmitter this window
    // keyed before that command (commandOrder: its number in the order of the windows' sends;
    // for a restart, the last send before the frame came) is keyed no more; one it keyed
    // later the unit heard after it.
    virtual void LinkTransmitterOff(std::uint64_t /*commandOrder*/) {}
    // A transmission has left the link.
    virtual void TxComplete() {}

    // Socket callbacks (peer port as the socket reports it, signed 16-bit).
    virtual void RxTcpData(std::string& /*rxStr*/, std::string /*tmpPeerAddrStr*/,
                           std::int16_t /*tmpPeerPort*/) {}
    virtual void TcpConnect(bool /*tmpConnected*/) {}
    virtual void TcpLastError(std::int16_t& /*errCode*/, std::string& /*errStr*/) {}
    virtual void RxUdpData(std::string& /*rxStr*/, std::string /*tmpPeerAddrStr*/,
                           std::int16_t /*tmpPeerPort*/) {}
    virtual void UdpLastError(std::int16_t& /*errCode*/, std::string& /*errStr*/) {}
    virtual void RxIcmpData(std::string& /*rxStr*/, std::string /*tmpPeerAddrStr*/,
                            std::int16_t /*tmpPeerPort*/) {}
    virtual void IcmpLastError(std::int16_t& /*errCode*/, std::string& /*errStr*/) {}

    // The job this window has under way over the links it subscribes to, by the name the
    // operator knows it by (the window's caption); "" while it has none. A job runs from its
    // first command to its last reply, the waits between them included: while one runs,
    // nothing may change where a link leads (the port swap asks every subscriber of both
    // links), or the job would take its replies from two modems.
    virtual std::string LinkJob() const { return {}; }

    // The job of this window that holds its links for itself alone, by its caption; "" while
    // it holds none. While one does, no other window's job may start over those links (its
    // frames would reach a unit that takes nothing but the holder's): ComGen::JobMayStart.
    virtual std::string ExclusiveLinkJob() const { return {}; }
    // Whether `other` is a window that serves the job holding the links (a service window
    // the holder has started for it): the hold does not refuse it.
    virtual bool HoldAdmits(const CommSubscriber& /*other*/) const { return false; }

    // ---- The keeper of keyed units (classComm::HoldKeying) ----------------------------------
    // The window still holds a keying it entered with the keeper: the transmitter it keyed has
    // not been confirmed off in that unit (or the unit restarted). A window that answers false
    // has its entry dropped.
    virtual bool HoldsKeying() const { return false; }
    // The window reads the unit back by itself at this return (it is in front, where its
    // own return ticks read it, or its close waits for the unit): the keeper leaves that
    // keying's return to it.
    virtual bool ReadsReturnItself() const { return false; }
    // The keeper asks the window that keyed a unit, at the unit's return, to send the unit on
    // the cable its switch-off now, where the read that tells the unit apart cannot come at
    // once (the window reads the return itself after the unit's restart, or another read or
    // job holds the line). A switch-off is safe for any unit: its answer ends no keying, and
    // the window's own read and its question follow as they would. True when it went out.
    virtual bool SwitchOffUnitBack() { return false; }
    // The window's job apart from a keying it holds (a command outstanding): what keeps the
    // keeper from reading the unit back. A window that counts a keyed transmitter in LinkJob
    // answers here without it.
    virtual std::string LinkJobBesidesKeying() const { return LinkJob(); }
    // A read after a line event that was not this window's own found, by its serial number, the
    // unit this window keyed on the cable, and the unit acknowledged the switch-off that read
    // sent it (command `commandOrder`): the window's keying has ended. The window has not read
    // the unit itself: its own read follows as it would.
    virtual void LinkKeyingSwitchedOff(std::uint64_t /*commandOrder*/) {}
    // A read after a line event found on the cable a unit whose serial number (`foundSerial`)
    // is not that of `keyed`, a unit this window keyed and has not seen switched off (a keying
    // it holds, or a unit it let go of while it stays open): the window tells the operator
    // that the unit keyed may still be transmitting (classComm::TellKeyedUnitsNotOnCable).
    virtual void LinkKeyedUnitNotOnCable(const ExpectedUnit& /*keyed*/, std::uint32_t /*foundSerial*/) {}

    // Whether a link callback of this window is running (and so calls for it are held): a
    // window's time-outs wait meanwhile, as the replies they would wait for may be held.
    bool InLinkCallback() const { return callbackDepth_ > 0; }

private:
    friend class SubscriberList;

    // A call held for this window, with the list it came through (leaving the list drops it).
    struct HeldCall {
        const SubscriberList* list = nullptr;
        std::shared_ptr<const std::function<void(CommSubscriber&)>> call;
    };
    // Makes the held calls in order, unless a callback of this window is running (its own
    // loop makes them when it returns).
    void MakeHeldCalls();
    void DropHeldCalls(const SubscriberList* list);

    int callbackDepth_ = 0;
    std::deque<HeldCall> heldCalls_;
    // Expires when the window is destroyed (a callback may destroy its own window).
    std::shared_ptr<const bool> life_ = std::make_shared<const bool>(true);
};

namespace ComGen {

// Who acts now: the window whose code is running (an event of one of its widgets or timers,
// or a link callback made on it), set where that code is entered and kept for as long as it
// runs. `window` false: no window acts (the main window, a partner program's request, a timer
// or a queued call of no window). `subscriber` is the object through which the acting window
// works over the links; nullptr for a window that works over none. `link`: the link's own work
// (its polling tick, its line events, the acknowledgement of a received frame), which belongs
// to no window and is never refused. `ownWork`: the window's own work rather than an act of the
// operator's (a tick of its timers, a call it queued for itself, a link callback made on it):
// a hold refuses it as any act of the window, but tells nobody, as it refuses a partner
// program's request.
struct Actor {
    bool window = false;
    const CommSubscriber* subscriber = nullptr;
    bool link = false;
    bool ownWork = false;

    static Actor LinkOwn() { return Actor{false, nullptr, true}; }
    static Actor OwnWorkOf(const CommSubscriber* subscriber) { return Actor{true, subscriber, false, true}; }
};
Actor ActingWindow();

// Sets the actor for as long as the object lives, then puts the one before it back.
class ActingAs {
public:
    explicit ActingAs(Actor actor);
    explicit ActingAs(const CommSubscriber* subscriber) : ActingAs(Actor{true, subscriber}) {}
    ~ActingAs();
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

private:
    Actor before_;
};

// `handler` wrapped to run as the own work of `subscriber` (a timer of an object that works
// over the links for its window, and is no widget of it).
template <class Handler>
auto ActingFor(const CommSubscriber* subscriber, Handler handler)
{
    return [subscriber, handler]() {
        const ActingAs acting(Actor::OwnWorkOf(subscriber));
        handler();
    };
}

} // namespace ComGen

// An ordered list of subscribed windows: each window at most once (by object identity), in
// the order of joining; leaving closes the gap and keeps the order of the others.
class SubscriberList {
public:
    SubscriberList() = default;
    SubscriberList(const SubscriberList&) = delete;
    SubscriberList& operator=(const SubscriberList&) = delete;
    ~SubscriberList();

    // Calls every window of the list, in order, as the list stands now: a window that leaves
    // meanwhile is passed over, one that joins is first called for the next delivery. A
    // window inside a callback of its own gets the call when that callback has returned (in
    // the order of arrival); a window whose handler fails does not stop the others. `owner`
    // is the life of the object holding the list: false when it ended during a callback
    // (then nothing of it may be touched).
    using Call = std::function<void(CommSubscriber&)>;
    bool Deliver(const std::weak_ptr<const bool>& owner, Call call);

    // Adds the window at the end unless it is already there; false when it was there.
    bool Add(CommSubscriber* window);
    // Removes the window; false when it was not there.
    bool Remove(CommSubscriber* window);
    bool Contains(const CommSubscriber* window) const;
    std::int16_t Count() const { return static_cast<std::int16_t>(windows_.size()); }
    bool Empty() const { return windows_.empty(); }
    void Clear();
    // The windows in order, as a copy to walk while the list may change.
    std::vector<CommSubscriber*> Snapshot() const { return windows_; }

private:
    std::vector<CommSubscriber*> windows_;
};
