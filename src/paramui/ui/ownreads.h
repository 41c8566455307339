#pragma once

#include "link/expectedunit.h"

#include <functional>
#include <optional>

class QObject;
class QTimer;
class ParmsSubscriber;
class formParmsGetCurrent;

// The reads of its unit a window makes for the program's own work. A read the program's own work
// asks for (the unit's return, a timer, a reply, a partner's request: Platform::CurrentOrigin)
// runs out of sight even with the window in front: the operator's keys stay with the window he
// types into, and no key ends the read. When it fails (the unit does not answer, or the read ends
// for another cause with the unit still on the cable) it is read again, out of sight and without a
// box, until the reads of that return of the unit (one line event) are used up; the last one's
// failure is told once: by the read's box (naming the window's keyed unit where there is one), or
// by the window's own word where it says so itself. A window that reads at its own ticks instead (a
// close waiting for its unit) tells a failure of those reads once for a return of the unit, by the
// first failed read's box, and not at every read after it. A read the operator asks for (a key, a
// menu, bringing the window forward) shows its box when it fails, as always.
class OwnReads {
public:
    // Reads for one return of the unit, and how long a read owed waits for another read under
    // way to end before it looks again (ms).
    static constexpr int ReadsPerReturn = 2;
    static constexpr int OwedInterval = 200;

    // `owner` runs the read owed from its event loop, and `timer` (the owner's, single shot)
    // looks again while another read runs. `mayReadAgain` says whether the window, as it is now,
    // still wants the read owed; `readAgain` starts it (as the program's own work).
    OwnReads(QObject& owner, QTimer& timer, std::function<bool()> mayReadAgain, std::function<void()> readAgain);

    // Forgets the reads made and any read owed (the window loads or unloads).
    void Reset();
    // Notes the read `service` is about to make for the window and shows the service: out of
    // sight for a read of the program's own. `retried`: the window wants a failed read of its own
    // read again (not a close waiting for its unit, which reads at its own ticks and tells the
    // first failure of a return's reads, by its box); `saysUsedUp`: the window says itself that
    // its reads are used up, so no read of its own shows the read's box.
    void Show(formParmsGetCurrent& service, bool retried, bool saysUsedUp);
    // The read under way is one of the program's own.
    bool UnderWay() const { return own_; }
    // The return of the unit on the cable now has reads of the window's own left.
    bool ReadsLeft() const;
    // The read just started is a check the window's own steps answer when it fails: it is not
    // read again, and its failure shows the read's box.
    void KeepOnce(const ParmsSubscriber* window);
    // Ends the read: when it was one of the program's own, failed, the window goes on
    // (`windowGoesOn`) and its unit is on the cable with reads left for its return, the read is
    // owed and made once the call backs are over. True when it will be.
    bool Ended(bool parmsWereFound, bool typeMismatch, bool windowGoesOn);

private:
    void ReadOwed();

    QObject& owner_;
    QTimer& timer_;
    std::function<bool()> mayReadAgain_;
    std::function<void()> readAgain_;
    bool own_ = false;
    // The read under way is one of the program's own that the window makes at its own ticks.
    bool atOwnTicks_ = false;
    // The link's counts of the return the reads were made for, and how many.
    std::optional<LinkEventCounts> readsAt_;
    int reads_ = 0;
    // The return (the link's counts) for which a failure of the reads at the window's own ticks
    // has been told.
    std::optional<LinkEventCounts> failureToldAt_;
};
