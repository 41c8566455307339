// Watches the Primary link for the return of a unit that a window keyed and let go of before
// it was switched off (classComm::KeyedUnitsLeft), so that the unit is switched off when it is
// seen again, whichever window keyed it and whether or not a window is open to read it.
//
// While the link holds such a mark, the watcher is on the link's DSR list (which keeps the
// port open and its lines polled). When the unit on the cable may have changed (DSR rose, the
// device came back or the link was opened on another one) and no read has found the unit on
// the cable since, it has that unit read through the shared read service (the identity only,
// for no window): the service switches off a unit it finds among the marks. It never starts
// over the operator's work: not while a window has a job over the link, a window holds it
// for itself alone, the read service is open or a box is open; its tick tries again while the
// unit is still unread. A read that found the unit (the one marked or another), or that the
// operator cancelled, ends the watch until the next line event; a read that failed is tried
// again at most ReadsPerReturn times in all. With no mark left, the watcher leaves the link
// and its tick stops.
//
// The watch is also the keeper's hand for the keyings windows still hold
// (classComm::KeyingsHeld): after a line event, once a unit is on the cable again and nothing
// has read it, it has the unit read the same way, whatever window is in front and without
// bringing any window forward; the read service switches off a unit it finds to be, or cannot
// tell from, a unit keyed (a keying held is no job that keeps the read back).
//
// Where that read cannot come at once (the window that keyed the unit reads its return itself,
// after the unit's restart, or another read or job holds the line), the watch has the window
// that keyed it send the unit on the cable "TXOFF" at the return, once for that return
// (CommSubscriber::SwitchOffUnitBack): a switch-off is safe for any unit, so the unit is off
// within a tick of its return whichever window is in front. Its answer ends no keying: the
// window's own read, or the watch's when the line is free, still tells the unit apart.
//
// One process-wide instance: KeyedUnitWatch::Instance().
#pragma once

#include "link/commsubscriber.h"
#include "link/expectedunit.h"

#include <QObject>

#include <cstdint>
#include <optional>

class classComm;
class CommandRetryRule;
class QTimer;

class KeyedUnitWatch final : public QObject, public CommSubscriber {
public:
    static constexpr int WatchInterval = 500;
    static constexpr int ReadsPerReturn = 2;

    static KeyedUnitWatch& Instance();

    // A window left a mark on the Primary link, or entered a keying there: the watch begins
    // (at once, if the unit on the cable has not been read since its last line event).
    void Watch();
    // Whether the watcher is on the Primary link now.
    bool Watching() const;

    // The watcher's tick (timerWatch), also tried from the event loop after each line event.
    void timerWatch_Timer();

    // A keying window's switch-off at its unit's return (CommSubscriber::SwitchOffUnitBack):
    // "TXOFF" aside through the window's rule to the unit on the cable, once for the return
    // (`sentAt` holds the return it went to). Nothing while the window's own command awaits its
    // answer, a read of the unit is under way or has told it apart since the return (either
    // would take the switch-off's answer for its own, or needs none), or another window holds
    // the line for itself alone. The unit on the cable is not known since the return: its
    // answer is taken whatever unit address it gives. True when it went out.
    static bool SwitchOffAtReturn(CommandRetryRule& rule, std::optional<LinkEventCounts>& sentAt);

    QTimer* timerWatch = nullptr;

    // Link callbacks.
    void RxDsrChange(bool& dsrFlag) override;
    void LinkDeviceChanged(bool present) override;
    void LinkTransmitterOff(std::uint64_t commandOrder) override;

private:
    explicit KeyedUnitWatch(QObject* parent);

    // Joins the link's DSR list when its port is open and the watcher is not on it yet.
    void JoinLink(classComm& link);
    // Tries the read from the event loop, once the link's callback has returned.
    void TryLater();
    // Leaves the link and stops the tick; forgets the reads counted.
    void StopWatching(classComm& link);
    // A mark on the link for which nothing is known of the unit on the cable since its last
    // line event (no read found it there, the operator did not answer about it, the unit did
    // not confirm its transmitter off), or a keying held whose unit had a line event since it
    // was last known on the cable.
    static bool MarkAwaitsUnit(classComm& link);
    // Nothing of the operator's work would be disturbed by a read now (a window's keying held
    // is not counted as its job: the read is for that keying).
    static bool ReadMayStart(classComm& link);
    // The switch-off at the return where the read cannot come at once (see above): asked of
    // the windows that keyed a unit not known on the cable since the last line event, until
    // one has sent it; once for the return.
    void SwitchOffBeforeRead(classComm& link);

    // Counts one more read for the return at the link's counts now; false when its reads are
    // used up.
    bool CountRead(classComm& link);

    // The link's counts for which reads were started, and how many.
    std::optional<LinkEventCounts> readsAt_;
    int reads_ = 0;
    // The link's counts of the return the switch-off before the read went to.
    std::optional<LinkEventCounts> offBeforeReadAt_;
};
