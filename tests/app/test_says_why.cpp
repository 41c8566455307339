// What the program cannot do yet, or did behind a window, is said to the operator. A window keyed
// its unit through the real main window's menus and the operator's key, over the simulated modem
// on a pseudo-terminal; then the cable blips or the unit stops answering:
// - User Test's F5 before its unit has been read again says at once why nothing is keyed, and the
//   read afterwards keys nothing;
// - Offline Diagnostics' readings from before a blip are cleared until new ones come;
// - another window's switch-off of Offline Diagnostics' keying is said in Offline Diagnostics;
// - a test console's quit whose end of test (a station reset) the unit does not answer names the
//   unit once in the quit's box, and the program ends.
//
// The windows' response ticks and the reads are driven by their handlers; every window's own
// timers are detached.
#include "keyed_frame_fixture.h"

#include "diagnostics/ui/formoffline.h"
#include "foundation/ui/windowservices.h"
#include "modem/globalx.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "paramui/ui/keyedunitwatch.h"
#include "tuning/ui/formusertest.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

class SaysWhy : public KeyedFrameFixture {
protected:
    // The window's ticks after the unit's return, then its read; true once it is idle with the
    // unit's set.
    bool ReadsUnitBack(CommandWindowFrame& w)
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        for (int step = 0; step < 4 * CommandWindowFrame::DsrReturnTicks; ++step) {
            if (w.parmsTaken && FrameIdle(w))
                return true;
            if (service.loaded) {
                if (!RunParameterRead())
                    return false;
            } else {
                w.timerResponse_Timer();
            }
            Pump([&] { return service.loaded || (w.parmsTaken && FrameIdle(w)); }, 100);
        }
        return w.parmsTaken && FrameIdle(w);
    }

    bool Heard(std::size_t from, const std::string& prefix) const
    {
        const std::vector<std::string> commands = CommandsFrom(from);
        return std::any_of(commands.begin(), commands.end(),
                           [&](const std::string& command) { return command.rfind(prefix, 0) == 0; });
    }
};

// F5 pressed with the unit away (DSR low), or back and not read yet: one box of the operator's own
// key says why nothing is keyed; the read of the unit afterwards keys nothing (its switch-off at the
// return is all it hears), and only F5 after the read keys it.
struct F5Case {
    const char* name;
    bool unitBack;
    const char* said;
};

void PrintTo(const F5Case& row, std::ostream* out) { *out << row.name; }

class UserTestF5AfterABlip : public SaysWhy, public ::testing::WithParamInterface<F5Case> {};

TEST_P(UserTestF5AfterABlip, SaysWhyAndKeysNothing)
{
    const F5Case& row = GetParam();
    CommandWindowFrame* opened = OpenKeyedFrame(FrameKeyer::UserTest);
    ASSERT_NE(opened, nullptr);
    formUserTest& w = GlobalWindow<formUserTest>();
    DetachServiceTimers();
    const std::size_t heard = sim.Commands().size();
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
    if (row.unitBack) {
        ASSERT_TRUE(SetSimDsr(true));
        ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrHighState; }));
    }

    boxes.Clear();
    PressKey(w, Qt::Key_F5);
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    EXPECT_EQ(boxes.LastBox().text, row.said);
    EXPECT_EQ(boxes.LastBox().origin, Platform::Origin::OperatorAct);
    EXPECT_FALSE(Heard(heard, "TXON"));

    if (!row.unitBack) {
        ASSERT_TRUE(SetSimDsr(true));
    }
    ASSERT_TRUE(ReadsUnitBack(w));
    Pump([] { return false; }, 200);
    EXPECT_FALSE(Heard(heard, "TXON")) << "the F5 before the read keyed the unit read";
    EXPECT_FALSE(sim.Keyed());
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();

    PressKey(w, Qt::Key_F5);
    EXPECT_TRUE(Pump([&] { return sim.Keyed(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Units, UserTestF5AfterABlip,
    ::testing::Values(F5Case{"Away", false, formUserTest::NoUnitToKeyMessage},
                      F5Case{"BackNotRead", true, formUserTest::UnitBeingReadMessage}),
    [](const ::testing::TestParamInfo<F5Case>& info) { return std::string(info.param.name); });

// Offline Diagnostics shows the readings of its unit (a status read and a meter reading); the cable
// blips with the window in front, or behind Port Statistics (brought forward after). The readings
// from before the blip are not shown as current: the status and the meter's level are cleared
// until the window has read the unit again and new readings come.
class OfflineReadingsAfterABlip : public SaysWhy, public ::testing::WithParamInterface<bool> {};

TEST_P(OfflineReadingsAfterABlip, OldReadingsAreClearedUntilNewOnesCome)
{
    const bool behind = GetParam();
    Trigger("menuUtilsOffLineDiags");
    formOffLine& w = GlobalWindow<formOffLine>();
    ASSERT_TRUE(w.loaded);
    DetachTimers(w);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return w.step() == formOffLine::StepIdle && w.IsActiveChild(); }));
    DetachServiceTimers();
    const auto readings = [&] {
        w.buttonDiagsRead_Click();
        if (!Pump([&] { return w.step() == formOffLine::StepIdle; }))
            return false;
        w.timerDiagnostics_Timer();
        return Pump([&] { return w.step() == formOffLine::StepIdle; });
    };
    const auto shown = [&] {
        return w.labelRssiLevel->text().toStdString() + " | " + w.labelCurrentLevel->text().toStdString();
    };
    ASSERT_TRUE(readings());
    const std::string current = "-80 dBm | -90 dBm";
    ASSERT_EQ(shown(), current);

    if (behind) {
        ASSERT_NE(OpenInFront(false), nullptr);
    }
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(SetSimDsr(true));
    if (behind) {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsOffLineDiags"));
        ASSERT_TRUE(Pump([&] { return w.IsActiveChild(); }));
    }
    EXPECT_EQ(shown(), "---- dBm | ---- dBm") << "readings from before the blip shown as current";
    EXPECT_EQ(w.labelUnitId->text().toStdString(), "----");

    // The window reads the unit again: still nothing shown until new readings come.
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    for (int tick = 0; tick < 4 * CommandWindowFrame::DsrReturnTicks; ++tick) {
        if (w.step() == formOffLine::StepIdle && !service.loaded)
            break;
        if (service.loaded) {
            ASSERT_TRUE(RunParameterRead());
        } else {
            w.timerResponse_Timer();
        }
        Pump([&] { return service.loaded || w.step() == formOffLine::StepIdle; }, 100);
    }
    ASSERT_EQ(w.step(), formOffLine::StepIdle);
    EXPECT_EQ(shown(), "---- dBm | ---- dBm");
    ASSERT_TRUE(readings());
    EXPECT_EQ(shown(), current);
}

INSTANTIATE_TEST_SUITE_P(Windows, OfflineReadingsAfterABlip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "BehindPortStatistics" : "InFront");
                         });

// Offline Diagnostics keyed the unit; User Test brought forward switches it off (its F6). The end
// of Offline Diagnostics' keying is said in Offline Diagnostics, once, as the program's own word,
// naming the unit; the window shows receiving.
TEST_F(SaysWhy, AnotherWindowsSwitchOffOfOfflineDiagnosticsKeyingIsSaidThere)
{
    formOffLine* offline = OpenKeyedOffline();
    ASSERT_NE(offline, nullptr);
    ASSERT_TRUE(offline->transmitting);
    Trigger("menuUtilsUserTest");
    formUserTest& userTest = GlobalWindow<formUserTest>();
    ASSERT_TRUE(userTest.loaded);
    DetachTimers(userTest);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return userTest.parmsTaken && FrameIdle(userTest); }));
    boxes.Clear();
    if (sim.Keyed())
        PressKey(userTest, Qt::Key_F6);
    ASSERT_TRUE(Pump([&] { return !sim.Keyed() && FrameIdle(userTest) && !boxes.Boxes().empty(); }));
    Pump([] { return false; }, 100);

    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    const std::string& text = boxes.LastBox().text;
    EXPECT_EQ(text.find(std::string(formOffLine::KeyingEndedElsewhereWord) + "564)"), 0u) << text;
    EXPECT_EQ(boxes.LastBox().origin, Platform::Origin::OwnWork);
    EXPECT_FALSE(offline->transmitting);
    EXPECT_TRUE(userTest.IsActiveChild());
}

// The same after a swap: User Test keyed unit A; the cable is moved to unit B without a switch-off,
// and Offline Diagnostics, opened in front, reads B and keys it. User Test brought forward reads B
// and switches it off: the end of Offline Diagnostics' keying of B is said in Offline Diagnostics.
TEST_F(SaysWhy, UserTestBroughtForwardAfterASwapSaysInOfflineDiagnosticsThatItsKeyingEnded)
{
    SimModem unitB(pty);
    LoadSecondLabUnit(unitB);
    ASSERT_NE(OpenKeyedFrame(FrameKeyer::UserTest), nullptr);
    formUserTest& userTest = GlobalWindow<formUserTest>();
    ASSERT_TRUE(SetSimDsr(false));
    sim.SetListening(false);
    unitB.SetListening(true);
    ASSERT_TRUE(SetSimDsr(true));

    Trigger("menuUtilsOffLineDiags");
    formOffLine& offline = GlobalWindow<formOffLine>();
    ASSERT_TRUE(offline.loaded);
    DetachTimers(offline);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return offline.step() == formOffLine::StepIdle && offline.IsActiveChild(); }));
    PressKey(offline, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return unitB.Keyed() && offline.step() == formOffLine::StepIdle; })) << AllBoxes();
    boxes.Clear();

    Trigger("menuUtilsUserTest");
    ASSERT_TRUE(ReadsUnitBack(userTest)) << AllBoxes();
    ASSERT_TRUE(Pump([&] { return !unitB.Keyed(); })) << AllBoxes();
    Pump([] { return false; }, 200);

    std::size_t said = 0;
    for (const ScriptedResponder::Box& box : boxes.Boxes()) {
        if (box.text.rfind(formOffLine::KeyingEndedElsewhereWord, 0) != 0)
            continue;
        ++said;
        EXPECT_EQ(box.origin, Platform::Origin::OwnWork);
    }
    EXPECT_EQ(said, 1u) << AllBoxes();
    EXPECT_FALSE(offline.transmitting);
    unitB.SetListening(false);
    sim.SetListening(true);
}

// A test console keyed its unit; the cable blips and the operator leaves the program before the
// console has read the unit again. The quit reads the unit and ends the test with a station
// reset, which the unit does not answer: the unit is named once, in the quit's one box, by its
// serial number and the console that keyed it, and the operator's Yes ends the program.
class ConsoleQuitEndsByAReset : public SaysWhy, public ::testing::WithParamInterface<FrameKeyer> {};

TEST_P(ConsoleQuitEndsByAReset, TheQuitNamesTheSilentUnitOnceAndEnds)
{
    CommandWindowFrame* opened = OpenKeyedFrame(GetParam());
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    const KeyedUnitsAtQuit::UnitLeftBehind unit{ExpectedUnit(564u), w.PlainCaptionText()};
    DetachServiceTimers();
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(SetSimDsr(true));
    sim.SetSilentFrom(GlobalX::SupportsXStationReset(w.modemParms.Identity, false) ? "XSTATIONRESET"
                                                                                    : "STATIONRESET");
    const std::size_t heard = sim.Commands().size();

    boxes.Clear();
    boxes.Answer(Platform::MsgResult::Yes); // the quit's box: leave the unit and end
    ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    for (int round = 0; round < 200 && main->isVisible(); ++round) {
        if (w.loaded)
            w.timerResponse_Timer();
        KeyedUnitWatch::Instance().timerWatch_Timer();
        if (service.loaded) {
            service.timerAutoStart_Timer();
            service.timerResponse_Timer();
        }
        Pump([&] { return !main->isVisible(); }, 50);
    }
    EXPECT_FALSE(main->isVisible()) << AllBoxes();
    EXPECT_FALSE(w.loaded);
    EXPECT_TRUE(Heard(heard, "STATIONRESET") || Heard(heard, "XSTATIONRESET")) << "the quit did not end the test";

    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    EXPECT_EQ(boxes.LastBox().title, KeyedUnitsAtQuit::Title);
    EXPECT_NE(boxes.LastBox().text.find(KeyedUnitsAtQuit::UnitLine(unit)), std::string::npos) << AllBoxes();
    EXPECT_NE(boxes.LastBox().text.find("may still be transmitting"), std::string::npos) << AllBoxes();
    sim.SetSilent(false);
}

INSTANTIATE_TEST_SUITE_P(Consoles, ConsoleQuitEndsByAReset,
                         ::testing::Values(FrameKeyer::EngineerTest, FrameKeyer::ProductionTest),
                         [](const ::testing::TestParamInfo<FrameKeyer>& info) {
                             return std::string(info.param == FrameKeyer::EngineerTest ? "EngineerTest"
                                                                                      : "ProductionTest");
                         });

} // namespace
