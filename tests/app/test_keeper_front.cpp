// A window keyed its unit through the real main window's menus and the operator's key; the cable
// blips while the keying window itself is in front, or while the operator's Read Parameters runs
// in front of it. The keeper of keyed units cannot read the unit back at once there (the window
// reads its return itself once the unit has restarted; the operator's read holds the line): the
// unit on the cable is sent "TXOFF" at its return all the same, within the watch's first ticks,
// and the window's own read (or the keeper's, once the line is free) follows as before.
//
// The keeper's ticks, the windows' response ticks and the reads are driven by their handlers;
// every window's own timers are detached.
#include "keyed_frame_fixture.h"

#include "calibration/ui/formprogpwr.h"
#include "diagnostics/levelmeter.h"
#include "foundation/ui/windowservices.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "paramui/ui/keyedunitwatch.h"
#include "tuning/ui/formusertest.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The watch's ticks that 2 s holds.
constexpr int TicksIn2s = 2000 / KeyedUnitWatch::WatchInterval;

enum class Keyer { UserTest, PowerCalibration };
enum class Front { KeyingWindow, ReadParameters, PortStatistics };

struct FrontCase {
    std::string name;
    Keyer keyer;
    Front front;
};

void PrintTo(const FrontCase& row, std::ostream* out) { *out << row.name; }

std::string KeyerName(Keyer keyer) { return keyer == Keyer::UserTest ? "UserTest" : "PowerCalibration"; }

std::size_t CountOf(const std::vector<std::string>& heard, const char* head)
{
    return static_cast<std::size_t>(std::count_if(heard.begin(), heard.end(),
                                                  [head](const std::string& c) { return c.rfind(head, 0) == 0; }));
}

class KeeperFront : public KeyedFrameFixture, public ::testing::WithParamInterface<FrontCase> {
protected:
    CommandWindowFrame* OpenKeyed(Keyer keyer)
    {
        return OpenKeyedFrame(keyer == Keyer::UserTest ? FrameKeyer::UserTest : FrameKeyer::PowerCalibration);
    }

    // The transmit state User Test shows ("" for Calibrate Power Table, which shows none).
    static std::string XcvrStatus(Keyer keyer)
    {
        return keyer == Keyer::UserTest ? GlobalWindow<formUserTest>().labelXcvrStatus->text().toStdString()
                                        : std::string();
    }

    // The keeper's ticks after the return, each with the bytes it sent let through; true once
    // the unit has heard its switch-off within `ticks` of them.
    bool OffWithinTicks(int ticks)
    {
        for (int tick = 0; tick < ticks; ++tick) {
            if (!sim.Keyed())
                return true;
            KeyedUnitWatch::Instance().timerWatch_Timer();
            Pump([&] { return !sim.Keyed(); }, 2000); // the bytes sent, through the pseudo-terminal
        }
        return !sim.Keyed();
    }

    // The window's response ticks after the return until it starts its own read of the unit.
    static bool WindowStartsItsRead(CommandWindowFrame& w)
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        for (int tick = 0; tick <= 2 * CommandWindowFrame::DsrReturnTicks && !service.loaded; ++tick) {
            w.timerResponse_Timer();
            Pump([&] { return service.loaded; }, 100);
        }
        return service.loaded;
    }

    // The ticks of the keeper and of the keying window (brought back to the front when the
    // dialog closed) until one of them has read the unit back and the keying has ended.
    bool ReadTellsTheUnitApart(CommandWindowFrame& w)
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        for (int tick = 0; tick < 4 * CommandWindowFrame::DsrReturnTicks; ++tick) {
            if (service.loaded) {
                if (!RunParameterRead())
                    return false;
            } else {
                KeyedUnitWatch::Instance().timerWatch_Timer();
                w.timerResponse_Timer();
            }
            Pump([&] { return !w.transmitterKeyed && FrameIdle(w) && !service.loaded; }, 200);
            if (!w.transmitterKeyed && FrameIdle(w) && !service.loaded)
                return true;
        }
        return false;
    }
};

TEST_P(KeeperFront, TheUnitBackIsSwitchedOffWithin2sAndTheWindowsReadFollows)
{
    const FrontCase& row = GetParam();
    CommandWindowFrame* opened = OpenKeyed(row.keyer);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    bool offInBox = false;
    if (row.front == Front::ReadParameters) {
        // The operator's read of the whole set is under way when the cable blips; its box that
        // says so is still open when the unit is back.
        ASSERT_NO_FATAL_FAILURE(Trigger("menuEditReadParms"));
        ASSERT_TRUE(dialog.loaded);
        QTest::mouseClick(dialog.buttonOK, Qt::LeftButton);
        ASSERT_TRUE(Pump([&] { return dialog.state() != formParmsRdWr::StateIdle; }));
        ASSERT_FALSE(w.IsActiveChild());
        boxes.SetWhileOpen([&](const ScriptedResponder::Box&) {
            if (SetSimDsr(true))
                offInBox = OffWithinTicks(TicksIn2s);
        });
    } else {
        ASSERT_TRUE(w.IsActiveChild());
    }
    ASSERT_TRUE(sim.Keyed());
    const std::size_t before = sim.Commands().size();

    if (row.front == Front::ReadParameters) {
        // (The box brings the unit back while it is open.)
        Platform::SetLinelessDsr(pty.SlavePath(), false);
        ASSERT_TRUE(Pump([&] { return !dialog.loaded || dialog.state() == formParmsRdWr::StateIdle; }));
        boxes.SetWhileOpen({});
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_TRUE(offInBox);
        boxes.Clear();
    } else {
        ASSERT_TRUE(SetSimDsr(false));
        ASSERT_TRUE(SetSimDsr(true));
    }
    const bool offIn2s = OffWithinTicks(TicksIn2s);
    const std::vector<std::string> atReturn = CommandsFrom(before);
    ASSERT_TRUE(offIn2s);
    EXPECT_EQ(CountOf(atReturn, "TXOFF"), 1u) << ::testing::PrintToString(atReturn);
    // Heard before it is told apart: the window still shows that its transmitter may be on.
    EXPECT_TRUE(w.transmitterKeyed);
    if (row.keyer == Keyer::UserTest) {
        EXPECT_EQ(XcvrStatus(row.keyer), Diagnostics::TxMayBeOnStatus);
    }

    if (row.front == Front::KeyingWindow) {
        // The keying window's own read follows as before: the unit is its own, off already.
        EXPECT_EQ(atReturn.front(), "TXOFF");
        ASSERT_TRUE(WindowStartsItsRead(w));
        ASSERT_TRUE(RunParameterRead());
        ASSERT_TRUE(Pump([&] { return w.parmsTaken && FrameIdle(w); }));
        EXPECT_TRUE(w.IsActiveChild());
    } else {
        // The box answered, the unit is read back and told apart.
        ASSERT_TRUE(ReadTellsTheUnitApart(w));
    }
    Pump([] { return false; }, 200); // anything more reaches the unit
    EXPECT_FALSE(w.transmitterKeyed);
    EXPECT_FALSE(sim.Keyed());
    if (row.keyer == Keyer::UserTest) {
        EXPECT_NE(XcvrStatus(row.keyer), Diagnostics::TxMayBeOnStatus);
    }
    const std::vector<std::string> heard = CommandsFrom(before);
    EXPECT_EQ(CountOf(heard, "TXON"), 0u) << ::testing::PrintToString(heard);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    EXPECT_TRUE(ComGen::PrimaryComm().KeyingsHeld().empty());
}

std::vector<FrontCase> FrontCases()
{
    std::vector<FrontCase> rows;
    for (const Keyer keyer : {Keyer::UserTest, Keyer::PowerCalibration})
        for (const Front front : {Front::KeyingWindow, Front::ReadParameters})
            rows.push_back({KeyerName(keyer) + (front == Front::KeyingWindow ? "InFront" : "BehindReadParameters"),
                            keyer, front});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Windows, KeeperFront, ::testing::ValuesIn(FrontCases()),
                         [](const ::testing::TestParamInfo<FrontCase>& info) { return info.param.name; });

} // namespace
