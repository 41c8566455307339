// The unit a job that writes a unit's own values back may write them into, and the rule that
// decides whether the unit it finds on the banner is that unit.
//
// A serial number tells units apart, except 0: a unit not yet given a serial number. So the
// window that took the set also notes how often the link had, by then, lost, reopened or
// changed its device and seen DSR fall (LinkEventCounts). The job that writes the set back
// checks the unit it finds against it:
//  - both serial numbers known (not 0): the unit is the same one exactly when they are equal;
//  - exactly one of them 0: the numbers cannot tell, whatever happened on the line;
//  - both 0: any counted line event since the set was taken makes the unit on the cable
//    possibly another one; with none, it is the same.
// Where the numbers cannot tell (MayBeOther), the job asks the operator (one question).
//
// A library of its own below the link and the shared window kit: the main window's seam passes
// an ExpectedUnit without linking the link.
#pragma once

#include <cstdint>
#include <optional>

// The link's counts of the events after which the unit behind it may be another one.
struct LinkEventCounts {
    std::uint32_t deviceChanges = 0; // classComm::DeviceChangeCount
    std::uint32_t dsrFalls = 0;      // classComm::DsrDrops
    friend bool operator==(const LinkEventCounts&, const LinkEventCounts&) = default;
};

class ExpectedUnit {
public:
    // Which line events since the set was taken may mean another unit.
    enum class Events { DeviceChangesAndDsrFalls, DeviceChangesOnly };
    // What the unit found is.
    enum class Verdict {
        Same,        // the unit the set came from (or any unit was allowed)
        OtherSerial, // another serial number: another unit
        MayBeOther,  // the serial numbers cannot tell: the operator decides
    };

    // Any unit.
    ExpectedUnit() = default;
    // The unit with this serial number, the line events not noted; 0: any unit.
    ExpectedUnit(std::uint32_t serial) : serial_(serial) {} // NOLINT(google-explicit-constructor)
    // The unit with this serial number (0: it has none), as the link's counts stood when its
    // set was taken.
    ExpectedUnit(std::uint32_t serial, LinkEventCounts taken, Events events = Events::DeviceChangesAndDsrFalls)
        : serial_(serial), taken_(taken), events_(events)
    {
    }

    std::uint32_t Serial() const { return serial_; }
    // Any unit will do (nothing to check).
    bool AnyUnit() const { return serial_ == 0 && !taken_; }
    // The unit found on the cable has serial number `found`; `now` are the link's counts.
    Verdict Check(std::uint32_t found, LinkEventCounts now) const;
    // A counted line event came since the set was taken (the unit may have been swapped).
    bool EventSince(LinkEventCounts now) const;
    // The set was taken from a unit without a serial number, and since then this program gave
    // the unit on the link the serial number `serial` (HeldUnit::Renumbered): the unit held
    // may be that one or another one, so the verdict stays the operator's, but the question
    // names the number given.
    void NoteGiven(std::uint32_t serial) { given_ = serial; }
    std::optional<std::uint32_t> GivenSerial() const { return given_; }
    // The same unit as noted by the same window's read: the same serial number, taken at the
    // same counts, with the same events counted.
    bool SameAs(const ExpectedUnit& other) const
    {
        return serial_ == other.serial_ && taken_ == other.taken_ && events_ == other.events_;
    }

private:
    std::uint32_t serial_ = 0;
    std::optional<LinkEventCounts> taken_;
    Events events_ = Events::DeviceChangesAndDsrFalls;
    std::optional<std::uint32_t> given_;
};
