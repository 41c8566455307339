// The unit whose values a window holds, and the unit a job that writes them back may write
// them into.
//
// A window that takes a unit's set notes the unit's serial number and the link's counts of
// line events as they stood when its read of the unit started; the job that writes the set
// back checks the unit it finds against the ExpectedUnit made of them (link/expectedunit.h).
//
// Using it:
//  - a window keeps a HeldUnit (registered for its lifetime) and calls Take when it takes
//    a unit's set (the frame of the command windows does so for every window built on it);
//  - it passes Expected() to the job that writes the set back. A window that keeps its set
//    across a DSR fall on purpose (it goes on with the same unit after a short drop) passes
//    Expected(ExpectedUnit::Events::DeviceChangesOnly): then only a device change counts;
//  - a window that gives the unit on a link a new serial number asks the unit for its banner
//    just before it writes the number, and calls HeldUnit::Renumbered with the serial number
//    the unit answered with: every held set of that serial number takes the new one, so the
//    sets held of the unit are still written back into it. A unit that answered with no
//    serial number (0) renumbers nothing: the held sets of 0 cannot be told to be of it;
//    they note the number given (ExpectedUnit::GivenSerial), which the question about the
//    unit on the cable names.
#pragma once

#include "link/expectedunit.h"

#include <cstdint>
#include <optional>

class classComm;

// The link's counts now.
LinkEventCounts EventCountsOf(const classComm& link);

class HeldUnit {
public:
    HeldUnit();
    ~HeldUnit();
    HeldUnit(const HeldUnit&) = delete;
    HeldUnit& operator=(const HeldUnit&) = delete;

    // The window took the set of the unit with this serial number (0: none) from the link,
    // now.
    void Take(const classComm& link, std::uint32_t serial);
    // The same, from a read that started when the link's counts were `readStart` (a read
    // stops when its unit goes away, so the unit read is the one there at its start).
    void Take(const classComm& link, std::uint32_t serial, LinkEventCounts readStart);
    bool Taken() const { return link_ != nullptr; }
    // The serial number of the unit held (renumbered where it was given a new one).
    std::uint32_t Serial() const { return serial_; }
    // What a job that writes the set back may write into. Before a Take: any unit (a window
    // writes back only a set it took).
    ExpectedUnit Expected(ExpectedUnit::Events events = ExpectedUnit::Events::DeviceChangesAndDsrFalls) const;

    // The unit on `link` that answered with serial number `answered` just before it was
    // given `newSerial` (the programming job's banner) took that number: every held unit of
    // that link with serial number `answered` takes the new one, whatever line events came
    // before (the serial number tells the unit). A held unit of another serial number is never
    // renumbered. When `answered` is 0, nothing is renumbered: each held unit of that link
    // without a serial number notes `newSerial` as the number given since its set was taken.
    static void Renumbered(const classComm& link, std::uint32_t answered, std::uint32_t newSerial);

private:
    const classComm* link_ = nullptr;
    std::uint32_t serial_ = 0;
    LinkEventCounts taken_;
    // The serial number this program gave the unit on the link since an unserialled set was
    // taken (see Renumbered).
    std::optional<std::uint32_t> given_;
    // Every held unit, for Renumbered.
    HeldUnit* prev_ = nullptr;
    HeldUnit* next_ = nullptr;
    static HeldUnit* first_;
};
