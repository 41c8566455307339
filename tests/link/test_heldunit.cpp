// The unit a window holds and the unit a write-back job may write into: serial numbers tell
// units apart, and where one is 0 the link's line events since the set was taken do; a unit
// given a new serial number is still the unit every window holds of it.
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
    // A plain serial number knows no line events: only two known serial numbers differ.
    const bool bothKnown = c.held != 0 && c.found != 0;
    EXPECT_EQ(ExpectedUnit(c.held).Check(c.found, EventCountsOf(link)),
              bothKnown && c.held != c.found ? Verdict::OtherSerial : Verdict::Same);
}

const CheckCase kCheckCases[] = {
    // Both serial numbers known: they alone decide, whatever happened on the line.
    {564, 564, Event::DeviceChange, Events::DeviceChangesAndDsrFalls, Verdict::Same},
    {564, 565, Event::None, Events::DeviceChangesAndDsrFalls, Verdict::OtherSerial},
    // Either is 0: any counted event may have brought another unit.
    {0, 0, Event::None, Events::DeviceChangesAndDsrFalls, Verdict::Same},
    {0, 0, Event::DsrBlip, Events::DeviceChangesAndDsrFalls, Verdict::MayBeOther},
    {0, 0, Event::DeviceChange, Events::DeviceChangesAndDsrFalls, Verdict::MayBeOther},
    {564, 0, Event::DsrBlip, Events::DeviceChangesAndDsrFalls, Verdict::MayBeOther},
    {0, 565, Event::DeviceChange, Events::DeviceChangesAndDsrFalls, Verdict::MayBeOther},
    {0, 565, Event::None, Events::DeviceChangesAndDsrFalls, Verdict::Same},
    // A window that keeps its set across a DSR fall counts device changes only.
    {0, 0, Event::DsrBlip, Events::DeviceChangesOnly, Verdict::Same},
    {0, 0, Event::DeviceChange, Events::DeviceChangesOnly, Verdict::MayBeOther},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExpectedUnitCheck, ::testing::ValuesIn(kCheckCases));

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
