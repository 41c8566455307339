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
// One process-wide instance: KeyedUnitWatch::Instance().
#pragma once

#include "link/commsubscriber.h"
#include "link/expectedunit.h"

#include <QObject>

#include <cstdint>
#include <optional>

class classComm;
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
    // Counts one more read for the return at the link's counts now; false when its reads are
    // used up.
    bool CountRead(classComm& link);

    // The link's counts for which reads were started, and how many.
    std::optional<LinkEventCounts> readsAt_;
    int reads_ = 0;
};
