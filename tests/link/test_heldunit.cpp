// The unit a window holds and the unit a write-back job may write into: two known serial
// numbers tell units apart; exactly one 0 cannot tell; two 0s are the same unit unless a line
// event came since the set was taken. A unit given a new serial number is still the unit every
// window holds of it.
#include "link/heldunit.h"
#include "link_test_util.h"

#include <optional>

namespace {

class HeldUnits : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        link.RegisterForDsrChange(&window, false);
        link.RegisterForQspData(&window, false);
        port->SetDsr(true);
        Tick(2);
    }

    void DsrBlip()
    {
        port->SetDsr(false);
        Tick();
        port->SetDsr(true);
        Tick();
    }

    void DeviceChange()
    {
        port->Unplug("Serial device gone");
    }

    RecordingWindow window;
};

enum class Event { None, DsrBlip, DeviceChange };
using Verdict = ExpectedUnit::Verdict;
using Events = ExpectedUnit::Events;

struct CheckCase {
    std::uint32_t held;  // serial number of the unit whose set was taken
    std::uint32_t found; // serial number on the banner at the write
    Event event;         // between the take and the write
    Events counted;
    Verdict verdict;
};

class ExpectedUnitCheck : public HeldUnits, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ExpectedUnitCheck, SerialNumbersOrTheLineEventsSinceTheTakeDecide)
{
    const CheckCase c = GetParam();
    HeldUnit held;
    held.Take(link, c.held);
    if (c.event == Event::DsrBlip)
        DsrBlip();
    else if (c.event == Event::DeviceChange)
        DeviceChange();
    EXPECT_EQ(held.Expected(c.counted).Check(c.found, EventCountsOf(link)), c.verdict);
    // The question names the reason: a line event since the take, or a serial number on one
    // side only.
    EXPECT_EQ(held.Expected(c.counted).EventSince(EventCountsOf(link)),
              c.event == Event::DeviceChange || (c.event == Event::DsrBlip && c.counted == Events::DeviceChangesAndDsrFalls));
    // A plain serial number knows no line events: 0 is any unit; another number is decided
    // by the serial number found, and cannot be told from a unit without one.
    Verdict plain = Verdict::Same;
    if (c.held != 0 && c.found != 0 && c.held != c.found)
        plain = Verdict::OtherSerial;
    else if (c.held != 0 && c.found == 0)
        plain = Verdict::MayBeOther;
    EXPECT_EQ(ExpectedUnit(c.held).Check(c.found, EventCountsOf(link)), plain);
}

const CheckCase kCheckCases[] = {
    // Both serial numbers known: they alone decide, whatever happened on the line.
    {564, 564, Event::DeviceChange, Events::DeviceChangesAndDsrFalls, Verdict::Same},
    {564, 565, Event::None, Events::DeviceChangesAndDsrFalls, Verdict::OtherSerial},
    // Both 0: any counted event may have brought another unit.
    {0, 0, Event::None, Events::DeviceChangesAndDsrFalls, Verdict::Same},
    {0, 0, Event::DsrBlip, Events::DeviceChangesAndDsrFalls, Verdict::MayBeOther},
    {0, 0, Event::DeviceChange, Events::DeviceChangesAndDsrFalls, Verdict::MayBeOther},
    // Exactly one 0: the numbers cannot tell, event or not.
    {564, 0, Event::DsrBlip, Events::DeviceChangesAndDsrFalls, Verdict::MayBeOther},
    {564, 0, Event::None, Events::DeviceChangesAndDsrFalls, Verdict::MayBeOther},
    {0, 565, Event::DeviceChange, Events::DeviceChangesAndDsrFalls, Verdict::MayBeOther},
    {0, 565, Event::None, Events::DeviceChangesAndDsrFalls, Verdict::MayBeOther},
    // A window that keeps its set across a DSR fall counts device changes only.
    {0, 0, Event::DsrBlip, Events::DeviceChangesOnly, Verdict::Same},
    {0, 0, Event::DeviceChange, Events::DeviceChangesOnly, Verdict::MayBeOther},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExpectedUnitCheck, ::testing::ValuesIn(kCheckCases));

// The counts of a read's start: an event after the read started (and before the set was
// taken) counts as one since.
TEST_F(HeldUnits, TheCountsOfTheReadsStartAreTheTake)
{
    const LinkEventCounts readStart = EventCountsOf(link);
    DsrBlip();
    HeldUnit held;
    held.Take(link, 0, readStart);
    EXPECT_EQ(held.Expected().Check(0, EventCountsOf(link)), Verdict::MayBeOther);
    HeldUnit takenNow;
    takenNow.Take(link, 0);
    EXPECT_EQ(takenNow.Expected().Check(0, EventCountsOf(link)), Verdict::Same);
}

TEST_F(HeldUnits, NothingTakenExpectsAnyUnit)
{
    HeldUnit held;
    DeviceChange();
    EXPECT_EQ(held.Expected().Check(565, EventCountsOf(link)), Verdict::Same);
    EXPECT_EQ(ExpectedUnit().Check(0, EventCountsOf(link)), Verdict::Same);
}

// ---- Renumbering ------------------------------------------------------------------------------

struct RenumberCase {
    const char* name;
    std::uint32_t held;     // the other window's unit
    Event afterHeld;        // between that window's read and the programming
    std::uint32_t answered; // the unit's banner just before the new number was written
    bool renumbered;
};

class Renumber : public HeldUnits, public ::testing::WithParamInterface<RenumberCase> {};

TEST_P(Renumber, ExactlyTheSetsOfTheSerialTheUnitAnsweredWithTakeTheNewNumber)
{
    const RenumberCase c = GetParam();
    HeldUnit held;
    held.Take(link, c.held);
    if (c.afterHeld == Event::DsrBlip)
        DsrBlip();
    else if (c.afterHeld == Event::DeviceChange)
        DeviceChange();
    HeldUnit::Renumbered(link, c.answered, 1000);

    EXPECT_EQ(held.Serial(), c.renumbered ? 1000u : c.held);
    if (!c.renumbered)
        return;
    // The set is written back into the renumbered unit, and then only by its number.
    EXPECT_EQ(held.Expected().Check(1000, EventCountsOf(link)), Verdict::Same);
    DsrBlip();
    EXPECT_EQ(held.Expected().Check(1000, EventCountsOf(link)), Verdict::Same);
    EXPECT_EQ(held.Expected().Check(1001, EventCountsOf(link)), Verdict::OtherSerial);
}

const RenumberCase kRenumberCases[] = {
    {"SameSerial", 564, Event::None, 564, true},
    // The serial number tells the unit, whatever happened on the line before.
    {"SameSerialAfterBlip", 564, Event::DsrBlip, 564, true},
    {"SameSerialAfterDeviceChange", 564, Event::DeviceChange, 564, true},
    // Another unit answered, even with no line event (a cable moved on one adapter).
    {"OtherSerialNoEvent", 4720, Event::None, 4701, false},
    {"OtherSerialAfterBlip", 565, Event::DsrBlip, 564, false},
    // A unit without a serial number renumbers nothing: the sets of 0 are not known as its.
    {"NoSerialAnswered", 0, Event::None, 0, false},
    {"SerialHeldNoneAnswered", 564, Event::None, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, Renumber, ::testing::ValuesIn(kRenumberCases),
                         [](const ::testing::TestParamInfo<RenumberCase>& info) { return std::string(info.param.name); });

// A unit without a serial number given one: the sets held of 0 stay of 0 (they cannot be told
// to be of that unit), and the number given is noted for the question; a later read forgets it.
TEST_F(HeldUnits, AnUnserialledHeldUnitNotesTheNumberGivenAndStillAsks)
{
    HeldUnit unserialled;
    unserialled.Take(link, 0);
    HeldUnit serialled;
    serialled.Take(link, 564);
    HeldUnit::Renumbered(link, 0, 1000);

    EXPECT_EQ(unserialled.Serial(), 0u);
    EXPECT_EQ(unserialled.Expected().GivenSerial(), std::optional<std::uint32_t>(1000));
    EXPECT_EQ(unserialled.Expected().Check(1000, EventCountsOf(link)), Verdict::MayBeOther);
    EXPECT_EQ(unserialled.Expected().Check(565, EventCountsOf(link)), Verdict::MayBeOther);
    EXPECT_EQ(serialled.Serial(), 564u);
    EXPECT_EQ(serialled.Expected().GivenSerial(), std::nullopt);

    unserialled.Take(link, 0);
    EXPECT_EQ(unserialled.Expected().GivenSerial(), std::nullopt);
}

TEST_F(HeldUnits, AHeldUnitOfAnotherLinkIsNotRenumbered)
{
    classComm otherLink;
    HeldUnit held;
    held.Take(otherLink, 564);
    HeldUnit programmer;
    programmer.Take(link, 564);
    HeldUnit::Renumbered(link, 564, 1000);
    EXPECT_EQ(held.Serial(), 564u);
    EXPECT_EQ(programmer.Serial(), 1000u);
}

} // namespace
