// A window keyed its unit through the real main window's menus and the operator's key; the cable
// blips and the unit is silent after its return. The read of it that fails (the window's own read
// of its return, or the keeper's) says so once, in one box naming the unit and the window that
// keyed it, however often the unit is read again; the program's quit then names the unit in its
// one box and ends.
//
// The keeper's ticks, the windows' response ticks and the reads are driven by their handlers;
// every window's own timers are detached.
#include "keyed_frame_fixture.h"

#include "calibration/ui/formprogpwr.h"
#include "foundation/ui/windowservices.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "paramui/ui/keyedunitwatch.h"
#include "tuning/ui/formusertest.h"

#include <QApplication>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Keyer { UserTest, PowerCalibration };
enum class Front { KeyingWindow, PortStatistics };

struct FrontCase {
    std::string name;
    Keyer keyer;
    Front front;
};

void PrintTo(const FrontCase& row, std::ostream* out) { *out << row.name; }

std::string KeyerName(Keyer keyer) { return keyer == Keyer::UserTest ? "UserTest" : "PowerCalibration"; }

class KeeperSilent : public KeyedFrameFixture, public ::testing::WithParamInterface<FrontCase> {
protected:
    CommandWindowFrame* OpenKeyed(Keyer keyer)
    {
        return OpenKeyedFrame(keyer == Keyer::UserTest ? FrameKeyer::UserTest : FrameKeyer::PowerCalibration);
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

};

// The unit is silent after its return, the keying window in front (its own read fails) or behind
// Port Statistics (the keeper's read fails). One box names the unit and the window that keyed it,
// however often the unit is read again; File > Exit then names the unit in the quit's one box,
// and Yes ends the program.
class SilentAfterReturn : public KeeperSilent {};

TEST_P(SilentAfterReturn, OneBoxNamesTheUnitAndTheQuitEnds)
{
    const FrontCase& row = GetParam();
    CommandWindowFrame* opened = OpenKeyed(row.keyer);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    const std::string caption = w.PlainCaptionText();
    if (row.front == Front::PortStatistics) {
        ASSERT_NE(OpenInFront(false), nullptr);
    }
    DetachServiceTimers();
    boxes.Clear();
    ASSERT_TRUE(SetSimDsr(false));
    sim.SetSilent(true);
    ASSERT_TRUE(SetSimDsr(true));

    // Every read the window (in front) or the keeper (behind) makes of the silent unit, run
    // to its end: the first attempts at this return and later ones.
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    const auto readsFail = [&](int reads) {
        for (int read = 0; read < reads; ++read) {
            if (row.front == Front::KeyingWindow) {
                if (!WindowStartsItsRead(w))
                    return;
            } else {
                for (int tick = 0; tick < 4 && !service.loaded; ++tick) {
                    KeyedUnitWatch::Instance().timerWatch_Timer();
                    QApplication::processEvents();
                }
                if (!service.loaded)
                    return;
            }
            service.timerAutoStart_Timer();
            for (int tick = 0; tick < 40 && service.loaded; ++tick)
                service.timerResponse_Timer();
            Pump([&] { return !service.loaded; }, 200);
        }
    };
    readsFail(3);
    ASSERT_FALSE(service.loaded);
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    const KeyedUnitsAtQuit::UnitLeftBehind unit{ExpectedUnit(564u), caption};
    EXPECT_EQ(boxes.LastBox().text, std::string("Unit not responding with Version!") +
                                        formParmsGetCurrent::NotAnsweredHeading + "\r\n    " +
                                        KeyedUnitsAtQuit::UnitLine(unit) + formParmsGetCurrent::NotAnsweredTail);
    EXPECT_TRUE(sim.Keyed());
    readsFail(2);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();

    // The quit: its one box names the unit; Yes ends the program.
    boxes.Clear();
    boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
    for (int round = 0; round < 150 && main->isVisible(); ++round) {
        if (w.loaded)
            w.timerResponse_Timer();
        if (service.loaded) {
            service.timerAutoStart_Timer();
            service.timerResponse_Timer();
        }
        Pump([&] { return !main->isVisible(); }, 100);
    }
    EXPECT_FALSE(main->isVisible()) << AllBoxes();
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    EXPECT_EQ(boxes.LastBox().title, KeyedUnitsAtQuit::Title);
    EXPECT_NE(boxes.LastBox().text.find(KeyedUnitsAtQuit::UnitLine(unit)), std::string::npos) << boxes.LastBox().text;
    sim.SetSilent(false);
}

std::vector<FrontCase> SilentCases()
{
    std::vector<FrontCase> rows;
    for (const Keyer keyer : {Keyer::UserTest, Keyer::PowerCalibration})
        for (const Front front : {Front::KeyingWindow, Front::PortStatistics})
            rows.push_back({KeyerName(keyer) + (front == Front::KeyingWindow ? "InFront" : "BehindPortStatistics"),
                            keyer, front});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Windows, SilentAfterReturn, ::testing::ValuesIn(SilentCases()),
                         [](const ::testing::TestParamInfo<FrontCase>& info) { return info.param.name; });

} // namespace
