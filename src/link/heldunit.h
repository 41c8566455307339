// The unit whose values a window holds, and the unit a job that writes them back may write
// them into.
//
// A serial number tells units apart, except 0: a unit not yet given a serial number. So a
// window that takes a unit's set also notes how often the link had, by then, lost, reopened
// or changed its device and seen DSR fall (LinkEventCounts). The job that writes the set back
// gets an ExpectedUnit and checks the unit it finds on the banner against it:
//  - both serial numbers known (not 0): the unit is the same one exactly when they are equal;
//  - either is 0: the numbers cannot tell, and any counted line event since the set was
//    taken makes the unit on the cable possibly another one; with none, it is the same.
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
//    serial number (0) renumbers nothing: the held sets of 0 cannot be told to be of it.
#pragma once

#include <cstdint>
#include <optional>

class classComm;

// The link's counts of the events after which the unit behind it may be another one.
struct LinkEventCounts {
    std::uint32_t deviceChanges = 0; // classComm::DeviceChangeCount
    std::uint32_t dsrFalls = 0;      // classComm::DsrDrops
    friend bool operator==(const LinkEventCounts&, const LinkEventCounts&) = default;
};

// The link's counts now.
LinkEventCounts EventCountsOf(const classComm& link);

class ExpectedUnit {
public:
    // Which line events since the set was taken may mean another unit.
    enum class Events { DeviceChangesAndDsrFalls, DeviceChangesOnly };
    // What the unit found is.
    enum class Verdict {
        Same,        // the unit the set came from (or any unit was allowed)
        OtherSerial, // another serial number: another unit
        MayBeOther,  // no serial number to compare, and the unit may have changed since
    };

    // Any unit.
    ExpectedUnit() = default;
    // The unit with this serial number, the line events not noted; 0: any unit. (A plain
    // serial number converts, as jobs were given before line events were noted.)
    ExpectedUnit(std::uint32_t serial) : serial_(serial) {} // NOLINT(google-explicit-constructor)
    // The unit with this serial number (0: it has none), as the link's counts stood when its
    // set was taken.
    ExpectedUnit(std::uint32_t serial, LinkEventCounts taken, Events events = Events::DeviceChangesAndDsrFalls)
        : serial_(serial), taken_(taken), events_(events)
    {
    }

    std::uint32_t Serial() const { return serial_; }
    // The unit found on the cable has serial number `found`; `now` are the link's counts.
    Verdict Check(std::uint32_t found, LinkEventCounts now) const;

private:
    std::uint32_t serial_ = 0;
    std::optional<LinkEventCounts> taken_;
    Events events_ = Events::DeviceChangesAndDsrFalls;
};

class HeldUnit {
public:
    HeldUnit();
    ~HeldUnit();
    HeldUnit(const HeldUnit&) = delete;
    HeldUnit& operator=(const HeldUnit&) = delete;

    // The window took the set of the unit with this serial number (0: none) from the link,
    // now.
    void Take(const classComm& link, std::uint32_t serial);
    bool Taken() const { return link_ != nullptr; }
    // The serial number of the unit held (renumbered where it was given a new one).
    std::uint32_t Serial() const { return serial_; }
    // What a job that writes the set back may write into. Before a Take: any unit (a window
    // writes back only a set it took).
    ExpectedUnit Expected(ExpectedUnit::Events events = ExpectedUnit::Events::DeviceChangesAndDsrFalls) const;

    // The unit on `link` that answered with serial number `answered` just before it was
    // given `newSerial` (the programming job's banner) took that number: every held unit of
    // that link with serial number `answered` takes the new one, whatever line events came
    // before (the serial number tells the unit). Nothing changes when `answered` is 0, and a
    // held unit of another serial number is never renumbered.
    static void Renumbered(const classComm& link, std::uint32_t answered, std::uint32_t newSerial);

private:
    const classComm* link_ = nullptr;
    std::uint32_t serial_ = 0;
    LinkEventCounts taken_;
    // Every held unit, for Renumbered.
    HeldUnit* prev_ = nullptr;
    HeldUnit* next_ = nullptr;
    static HeldUnit* first_;
};
