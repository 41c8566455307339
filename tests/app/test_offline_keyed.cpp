// Offline Diagnostics opened from the Utilities menu of the real main window over the simulated
// modem, its unit keyed with the operator's F5: whichever way the window goes (its Close button
// by its access key, its close box, File > Exit), the unit hears "TXOFF" while the window waits
// for its answer, and the window opened again shows receive with the unit not transmitting. A
// unit keyed and pulled is left to the link: the read that finds it again switches it off,
// whatever unit came between and whatever that unit's restart said. After a line event F5 keys
// nothing until the unit on the cable has been read: it says why and has the unit read, also
// after a read that failed; the quit or F6 before that read has the unit read and switched off.
#include "main_window_fixture.h"

#include "diagnostics/levelmeter.h"
#include "diagnostics/ui/formoffline.h"
#include "foundation/ui/windowservices.h"
#include "link/commsubscriber.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "paramui/ui/keyedunitwatch.h"
#include "sim_modem_image.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>

#include <QTest>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

class OfflineKeyed : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(false));
        LoadLabUnit();
    }

    void TearDown() override { StopMainWindow(); }

    // The window opened through its menu item (its timers detached) and its read of the unit
    // (serial number `serial`) run; nullptr when it did not get there.
    formOffLine* OpenAndRead(std::uint32_t serial = 564)
    {
        Trigger("menuUtilsOffLineDiags");
        formOffLine& w = GlobalWindow<formOffLine>();
        if (::testing::Test::HasFatalFailure() || !w.loaded)
            return nullptr;
        DetachTimers(w);
        if (!RunParameterRead() ||
            !Pump([&] {
                return w.step() == formOffLine::StepIdle && w.unitParms.Identity.serialNumber == serial &&
                       w.IsActiveChild();
            }))
            return nullptr;
        return &w;
    }

    // The window's read of the unit back on the cable: the ticks a returning unit is given,
    // then the read run to its end.
    bool ReadAfterReturn(formOffLine& w)
    {
        const formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        for (int tick = 0; tick < 8 && !service.loaded; ++tick)
            w.timerResponse_Timer();
        return RunParameterRead() && Pump([&] { return w.step() == formOffLine::StepIdle; });
    }

    // A second unit on the same cable, off it for now: the lab unit's image, serial number
    // `letters` ("P": none).
    void PrepareUnit(SimModem& unit, const char* letters)
    {
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 10, 2.10);
        unit.SetListening(false);
        SimModemImage::Load(unit, image);
        unit.SetSerialLetters(letters);
    }

    static std::size_t CountKeyings(const SimModem& unit)
    {
        return static_cast<std::size_t>(std::count_if(unit.Commands().begin(), unit.Commands().end(),
                                                       [](const std::string& c) { return c.rfind("TXON", 0) == 0; }));
    }

    bool KeyedByF5(formOffLine& w)
    {
        PressKey(w, Qt::Key_F5);
        return Pump([&] { return sim.Keyed() && w.step() == formOffLine::StepIdle; });
    }

    std::size_t Count(const SimModem& unit, const std::string& command) const
    {
        return static_cast<std::size_t>(std::count(unit.Commands().begin(), unit.Commands().end(), command));
    }

    static std::string XcvrStatus(const formOffLine& w) { return w.labelXcvrStatus->text().toStdString(); }

    // `from` goes off the cable and `to` comes on it.
    bool Move(SimModem& from, SimModem& to)
    {
        if (!SetSimDsr(false))
            return false;
        from.SetListening(false);
        to.SetListening(true);
        return SetSimDsr(true);
    }
};

enum class CloseBy { CloseButton, CloseBox, Exit };

struct CloseCase {
    const char* name;
    CloseBy by;
    bool f6First; // the control: the unit switched off by F6 before the close
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class OfflineKeyedClose : public OfflineKeyed, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(OfflineKeyedClose, TheUnitKeyedHearsTxOffBeforeTheWindowGoes)
{
    const CloseCase& c = GetParam();
    formOffLine* opened = OpenAndRead();
    ASSERT_NE(opened, nullptr);
    formOffLine& w = *opened;
    ASSERT_TRUE(KeyedByF5(w));
    EXPECT_EQ(XcvrStatus(w), "Tx'ing");
    if (c.f6First) {
        PressKey(w, Qt::Key_F6);
        ASSERT_TRUE(Pump([&] { return !sim.Keyed() && w.step() == formOffLine::StepIdle; }));
    }
    const std::size_t txOffs = Count(sim, "TXOFF");

    switch (c.by) {
    case CloseBy::CloseButton:
        ASSERT_TRUE(PressAccessKey(w, Qt::Key_C)); // Alt+C: "&Close"
        break;
    case CloseBy::CloseBox:
        w.SubWindow()->close();
        break;
    case CloseBy::Exit: {
        // File > Exit, looked at before the unit's answer can have come in.
        QAction* exit = main->MenuItem("menuFileExit");
        ASSERT_NE(exit, nullptr);
        exit->trigger();
        break;
    }
    }
    if (c.f6First) {
        EXPECT_FALSE(w.loaded);
    } else {
        // The window waits for the unit's answer, and goes once it has come.
        EXPECT_TRUE(w.loaded);
        EXPECT_TRUE(main->isVisible());
        ASSERT_TRUE(Pump([&] { return !w.loaded; }));
        EXPECT_EQ(sim.Commands().back(), "TXOFF");
    }
    EXPECT_EQ(Count(sim, "TXOFF"), txOffs + (c.f6First ? 0u : 1u));
    EXPECT_FALSE(sim.Keyed());
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    if (c.by == CloseBy::Exit) {
        // The quit followed the window's close.
        EXPECT_TRUE(Pump([&] { return !main->isVisible(); }));
        return;
    }

    // Opened again: receive shown, the unit not transmitting, nothing keyed.
    const std::size_t seen = sim.Commands().size();
    opened = OpenAndRead();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(XcvrStatus(w), "Rx'ing");
    EXPECT_FALSE(sim.Keyed());
    for (std::size_t i = seen; i < sim.Commands().size(); ++i)
        EXPECT_NE(sim.Commands()[i].rfind("TX", 0), 0u) << sim.Commands()[i];
}

const CloseCase kCloseCases[] = {
    {"CloseButton", CloseBy::CloseButton, false},
    {"CloseBox", CloseBy::CloseBox, false},
    {"Exit", CloseBy::Exit, false},
    {"F6ThenCloseButton", CloseBy::CloseButton, true},
};

INSTANTIATE_TEST_SUITE_P(Closes, OfflineKeyedClose, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The unit keyed (A) is pulled and the window closed: nothing is sent, the link remembers A.
// With B between (another serial number, powered up on the cable: its restart frame comes
// before any read of it, and the window reads it), B hears no switch-off and the mark stays.
// A back: the link's read finds it and switches it off.
class OfflineKeyedPulled : public OfflineKeyed, public ::testing::WithParamInterface<bool> {};

TEST_P(OfflineKeyedPulled, TheUnitKeyedIsSwitchedOffAtItsReturn)
{
    const bool otherBetween = GetParam();
    SimModem unitB(pty);
    {
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 10, 2.10);
        unitB.SetListening(false);
        SimModemImage::Load(unitB, image);
        unitB.SetSerialLetters("BCE");
    }
    formOffLine* opened = OpenAndRead();
    ASSERT_NE(opened, nullptr);
    formOffLine& w = *opened;
    ASSERT_TRUE(KeyedByF5(w));
    const std::size_t heardByA = sim.Commands().size();

    if (otherBetween) {
        ASSERT_TRUE(Move(sim, unitB));
        unitB.SendRestart();
        ASSERT_TRUE(RunParameterRead()); // the restart frame makes the window read B
        ASSERT_TRUE(Pump([&] { return w.step() == formOffLine::StepIdle && w.unitParms.Identity.serialNumber == 565; }));
    } else {
        sim.SetSilent(true); // pulled: nothing reaches A
        ASSERT_TRUE(SetSimDsr(false));
        ASSERT_TRUE(Pump([&] { return w.step() == formOffLine::StepModemGone; }));
    }
    // Until a unit has been read on the cable, the transmitter of the unit keyed may be on.
    EXPECT_EQ(XcvrStatus(w), otherBetween ? "Rx'ing" : Diagnostics::TxMayBeOnStatus);
    ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft()[0].unit.Serial(), 564u);

    const std::size_t heardByB = unitB.Commands().size();
    ASSERT_TRUE(PressAccessKey(w, Qt::Key_C)); // Alt+C: "&Close"
    EXPECT_FALSE(w.loaded);
    EXPECT_EQ(sim.Commands().size(), heardByA);
    EXPECT_EQ(unitB.Commands().size(), heardByB);
    // B hears no keying; at most the keeper's switch-off at its arrival.
    for (const std::string& command : unitB.Commands())
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_LE(Count(unitB, "TXOFF"), 1u);
    EXPECT_TRUE(sim.Keyed());
    ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);

    // A back, with no window open: the link's watch reads it and switches it off.
    sim.SetSilent(false);
    if (otherBetween) {
        ASSERT_TRUE(Move(unitB, sim));
    } else {
        ASSERT_TRUE(SetSimDsr(true));
    }
    ASSERT_TRUE(RunParameterRead());
    EXPECT_TRUE(Pump([&] { return ComGen::PrimaryComm().KeyedUnitsLeft().empty() && !sim.Keyed(); }));
    const std::vector<std::string> heard = CommandsFrom(heardByA);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 1);
    for (const std::string& command : heard)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

INSTANTIATE_TEST_SUITE_P(Returns, OfflineKeyedPulled, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OtherUnitWithItsRestartBetween" : "SameUnitBack");
                         });

// F5 pressed while the unit is away, or back and not read yet: it keys nothing, neither the
// unit back nor another unit put in its place, and the window does not show "Tx'ing"; it says
// why, and with a unit back on the cable has it read at once. F5 after the read keys the unit
// read.
struct EarlyKeyCase {
    const char* name;
    bool pressedWhileAway; // else with the unit back, before its read
    bool otherUnitBack;
};

void PrintTo(const EarlyKeyCase& c, std::ostream* os) { *os << c.name; }

class OfflineEarlyKey : public OfflineKeyed, public ::testing::WithParamInterface<EarlyKeyCase> {};

TEST_P(OfflineEarlyKey, FiveBeforeTheReadKeysNoUnit)
{
    const EarlyKeyCase& c = GetParam();
    SimModem unitB(pty);
    PrepareUnit(unitB, "BCE");
    formOffLine* opened = OpenAndRead();
    ASSERT_NE(opened, nullptr);
    formOffLine& w = *opened;

    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.step() == formOffLine::StepModemGone; }));
    if (c.pressedWhileAway)
        PressKey(w, Qt::Key_F5);
    if (c.otherUnitBack) {
        sim.SetListening(false);
        unitB.SetListening(true);
    }
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return w.step() == formOffLine::StepModemRestart; }));
    if (!c.pressedWhileAway) {
        PressKey(w, Qt::Key_F5);
        // Read now, not after the ticks a returning unit is given.
        EXPECT_TRUE(GlobalWindow<formParmsGetCurrent>().loaded);
    }
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text,
              c.pressedWhileAway ? formOffLine::NoUnitToKeyMessage : formOffLine::UnitNotReadMessage);
    EXPECT_NE(XcvrStatus(w), "Tx'ing");
    EXPECT_FALSE(w.transmitting);

    ASSERT_TRUE(ReadAfterReturn(w));
    SimModem& back = c.otherUnitBack ? unitB : sim;
    EXPECT_EQ(CountKeyings(sim), 0u);
    EXPECT_EQ(CountKeyings(unitB), 0u);
    EXPECT_FALSE(sim.Keyed());
    EXPECT_FALSE(unitB.Keyed());
    EXPECT_NE(XcvrStatus(w), "Tx'ing");
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());

    // Read: F5 keys the unit on the cable, and F6 switches it off.
    PressKey(w, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return back.Keyed() && w.step() == formOffLine::StepIdle; }));
    EXPECT_EQ(back.Commands().back(), "GETRawFWPOWER");
    EXPECT_EQ(CountKeyings(back), 1u);
    EXPECT_EQ(XcvrStatus(w), "Tx'ing");
    PressKey(w, Qt::Key_F6);
    ASSERT_TRUE(Pump([&] { return !back.Keyed() && w.step() == formOffLine::StepIdle; }));
    EXPECT_EQ(CountKeyings(c.otherUnitBack ? sim : unitB), 0u);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

const EarlyKeyCase kEarlyKeyCases[] = {
    {"AwaySameUnitBack", true, false},
    {"AwayOtherUnitBack", true, true},
    {"BackNotReadSameUnit", false, false},
    {"BackNotReadOtherUnit", false, true},
};

INSTANTIATE_TEST_SUITE_P(Keys, OfflineEarlyKey, ::testing::ValuesIn(kEarlyKeyCases),
                         [](const ::testing::TestParamInfo<EarlyKeyCase>& info) { return std::string(info.param.name); });

// After a blip the window's read of the unit back on the cable fails: the unit does not answer,
// or the operator cancels the read. The window keys nothing and shows receive; F5 says why and
// reads the unit (switching it off when the window had keyed it before the blip), and the F5
// after that read keys it once.
enum class ReadFailure { NoAnswer, Cancel };

struct FailedReadCase {
    const char* name;
    ReadFailure failure;
    bool keyedBeforeBlip;
};

void PrintTo(const FailedReadCase& c, std::ostream* os) { *os << c.name; }

class OfflineFailedRead : public OfflineKeyed, public ::testing::WithParamInterface<FailedReadCase> {};

TEST_P(OfflineFailedRead, FiveSaysWhyAndReadsAndTheNextFiveKeys)
{
    const FailedReadCase& c = GetParam();
    formOffLine* opened = OpenAndRead();
    ASSERT_NE(opened, nullptr);
    formOffLine& w = *opened;
    if (c.keyedBeforeBlip) {
        ASSERT_TRUE(KeyedByF5(w));
    }
    const std::size_t heard = sim.Commands().size();
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return w.step() == formOffLine::StepModemRestart; }));

    // The ticks a returning unit is given, then the window's read, which fails.
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    for (int tick = 0; tick < 8 && !service.loaded; ++tick)
        w.timerResponse_Timer();
    ASSERT_TRUE(service.loaded);
    sim.SetSilent(true);
    service.timerAutoStart_Timer();
    ASSERT_NE(service.state(), 0);
    if (c.failure == ReadFailure::NoAnswer) {
        for (int tick = 0; tick < 60 && service.loaded; ++tick)
            service.timerResponse_Timer();
    } else {
        ASSERT_TRUE(PressAccessKey(service, Qt::Key_C)); // Alt+C: "&Cancel"
    }
    sim.SetSilent(false);
    ASSERT_FALSE(service.loaded);
    ASSERT_TRUE(Pump([&] { return w.step() == formOffLine::StepIdle && w.IsActiveChild(); }));
    // The unit keyed has not been read since the blip: its transmitter may be on.
    // (The keeper switched the unit off at its return all the same.)
    EXPECT_EQ(XcvrStatus(w), c.keyedBeforeBlip ? Diagnostics::TxMayBeOnStatus : "Rx'ing");
    EXPECT_FALSE(sim.Keyed());
    if (c.keyedBeforeBlip) {
        ASSERT_FALSE(CommandsFrom(heard).empty());
        EXPECT_EQ(CommandsFrom(heard).front(), "TXOFF");
    }
    const std::size_t failBoxes = boxes.Boxes().size();
    EXPECT_EQ(failBoxes, c.failure == ReadFailure::NoAnswer ? 1u : 0u);

    // F5: nothing keyed, the operator told why, and the unit read.
    PressKey(w, Qt::Key_F5);
    ASSERT_EQ(boxes.Boxes().size(), failBoxes + 1);
    EXPECT_EQ(boxes.LastBox().text, formOffLine::UnitNotReadMessage);
    EXPECT_FALSE(w.transmitting);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] {
        return w.step() == formOffLine::StepIdle && w.unitParms.Identity.serialNumber == 564 && w.IsActiveChild();
    }));
    std::vector<std::string> commands = CommandsFrom(heard);
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const std::string& command) { return command.rfind("TXON", 0) == 0; }),
              0);
    // A unit keyed before the blip is switched off at its return and again by that read.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "TXOFF"), c.keyedBeforeBlip ? 2 : 0);
    EXPECT_FALSE(sim.Keyed());
    EXPECT_NE(XcvrStatus(w), "Tx'ing");
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());

    // The next F5 keys the unit read, once; F6 switches it off.
    ASSERT_TRUE(KeyedByF5(w));
    EXPECT_EQ(sim.Commands().back(), "GETRawFWPOWER");
    EXPECT_EQ(XcvrStatus(w), "Tx'ing");
    commands = CommandsFrom(heard);
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const std::string& command) { return command.rfind("TXON", 0) == 0; }),
              1);
    PressKey(w, Qt::Key_F6);
    ASSERT_TRUE(Pump([&] { return !sim.Keyed() && w.step() == formOffLine::StepIdle; }));
    EXPECT_EQ(boxes.Boxes().size(), failBoxes + 1) << boxes.LastBox().text;
}

const FailedReadCase kFailedReadCases[] = {
    {"NoAnswer", ReadFailure::NoAnswer, false},
    {"Cancel", ReadFailure::Cancel, false},
    {"KeyedBeforeNoAnswer", ReadFailure::NoAnswer, true},
    {"KeyedBeforeCancel", ReadFailure::Cancel, true},
};

INSTANTIATE_TEST_SUITE_P(Failures, OfflineFailedRead, ::testing::ValuesIn(kFailedReadCases),
                         [](const ::testing::TestParamInfo<FailedReadCase>& info) {
                             return std::string(info.param.name);
                         });

// F5 keyed the unit, then a DSR blip with the unit back on the cable: whatever the operator does
// before the window's read of the returning unit (File > Exit by its keys, the main window's
// Alt+F4, F6, the window's Close), the unit is read and switched off, once; a quit ends after it.
enum class AfterBlip { Exit, AltF4, F6, Close };

const char* AfterBlipName(AfterBlip after)
{
    switch (after) {
    case AfterBlip::Exit:
        return "FileExit";
    case AfterBlip::AltF4:
        return "AltF4";
    case AfterBlip::F6:
        return "F6";
    case AfterBlip::Close:
        return "Close";
    }
    return "";
}

void PrintTo(AfterBlip after, std::ostream* os) { *os << AfterBlipName(after); }

class OfflineKeyedBlip : public OfflineKeyed, public ::testing::WithParamInterface<AfterBlip> {};

TEST_P(OfflineKeyedBlip, TheUnitBackIsSwitchedOff)
{
    const AfterBlip after = GetParam();
    formOffLine* opened = OpenAndRead();
    ASSERT_NE(opened, nullptr);
    formOffLine& w = *opened;
    ASSERT_TRUE(KeyedByF5(w));
    const std::size_t heard = sim.Commands().size();
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return w.step() == formOffLine::StepModemRestart; }));
    // The keeper switches the unit off at its return; until a read tells the unit apart the
    // window shows that its transmitter may be on.
    ASSERT_TRUE(Pump([&] { return !sim.Keyed(); }));
    EXPECT_EQ(CommandsFrom(heard), std::vector<std::string>{"TXOFF"});
    EXPECT_EQ(XcvrStatus(w), Diagnostics::TxMayBeOnStatus);

    switch (after) {
    case AfterBlip::Exit:
        // File > Exit by its access keys, through the main window's menu bar.
        QApplication::setActiveWindow(main.get());
        QTest::keyClick(main->windowHandle(), Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(Pump([] { return QApplication::activePopupWidget() != nullptr; }));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_X);
        break;
    case AfterBlip::AltF4:
        main->close(); // Alt+F4 on the main window
        break;
    case AfterBlip::F6:
        PressKey(w, Qt::Key_F6);
        break;
    case AfterBlip::Close:
        ASSERT_TRUE(PressAccessKey(w, Qt::Key_C)); // Alt+C: "&Close"
        EXPECT_FALSE(w.loaded);
        break;
    }
    // The unit on the cable is read (by the window, or after its Close by the link's watch)
    // and switched off again by that read.
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return ComGen::PrimaryComm().KeyedUnitsLeft().empty() && !w.HoldsKeying(); }));
    Pump([] { return false; }, 200); // what was sent reaches the unit
    EXPECT_FALSE(sim.Keyed());
    const std::vector<std::string> commands = CommandsFrom(heard);
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[1], ""); // then the read
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "TXOFF"), 2);
    EXPECT_EQ(CountKeyings(sim), 1u);
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    if (after == AfterBlip::Exit || after == AfterBlip::AltF4) {
        // The quit follows the switch-off.
        EXPECT_TRUE(Pump([&] { return !main->isVisible(); }));
        EXPECT_FALSE(w.loaded);
    } else if (after == AfterBlip::F6) {
        ASSERT_TRUE(Pump([&] { return w.step() == formOffLine::StepIdle; }));
        EXPECT_TRUE(w.loaded);
        EXPECT_EQ(XcvrStatus(w), "Rx'ing");
        EXPECT_EQ(sim.Commands().back(), "TXOFF");
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

INSTANTIATE_TEST_SUITE_P(Moments, OfflineKeyedBlip,
                         ::testing::Values(AfterBlip::Exit, AfterBlip::AltF4, AfterBlip::F6, AfterBlip::Close),
                         [](const ::testing::TestParamInfo<AfterBlip>& info) {
                             return std::string(AfterBlipName(info.param));
                         });

// F6 while the unit keyed is away: nothing can reach it, and the operator is told so; nothing
// is kept for the unit read next. Back and read, the unit is switched off by the read.
TEST_F(OfflineKeyed, FSixWhileTheUnitKeyedIsAwaySaysWhy)
{
    formOffLine* opened = OpenAndRead();
    ASSERT_NE(opened, nullptr);
    formOffLine& w = *opened;
    ASSERT_TRUE(KeyedByF5(w));
    const std::size_t heard = sim.Commands().size();
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.step() == formOffLine::StepModemGone; }));
    PressKey(w, Qt::Key_F6);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, formOffLine::KeyedUnitAwayMessage);
    EXPECT_FALSE(w.pendingTxOff);
    EXPECT_EQ(sim.Commands().size(), heard);

    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(ReadAfterReturn(w));
    ASSERT_TRUE(Pump([&] { return !sim.Keyed(); }));
    const std::vector<std::string> commands = CommandsFrom(heard);
    // Switched off at its return by the keeper, then read, and switched off by the read.
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], "TXOFF");
    EXPECT_EQ(commands[1], "");
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "TXOFF"), 2);
    EXPECT_EQ(CountKeyings(sim), 1u);
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

// The quit after the blip meets a unit on the cable that answers nothing: the quit still ends,
// and says which unit it could not switch off.
TEST_F(OfflineKeyed, AQuitWhoseUnitDoesNotAnswerEndsAndNamesTheUnit)
{
    formOffLine* opened = OpenAndRead();
    ASSERT_NE(opened, nullptr);
    formOffLine& w = *opened;
    ASSERT_TRUE(KeyedByF5(w));
    ASSERT_TRUE(SetSimDsr(false));
    sim.SetSilent(true); // back on the cable, it hears nothing (the keeper's switch-off neither)
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return w.step() == formOffLine::StepModemRestart; }));
    main->close(); // Alt+F4 on the main window
    EXPECT_TRUE(main->isVisible());
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    service.timerAutoStart_Timer();
    for (int tick = 0; tick < 20 && service.loaded; ++tick)
        service.timerResponse_Timer();
    EXPECT_FALSE(service.loaded);
    ASSERT_TRUE(Pump([&] { return !main->isVisible(); }));
    EXPECT_FALSE(w.loaded);
    EXPECT_TRUE(sim.Keyed());
    EXPECT_EQ(boxes.CountBoxesContaining(std::string(formOffLine::QuitNotSwitchedOffMessage) + "564)"), 1u);
    sim.SetSilent(false);
}

// The window chosen from its menu while its close awaits the unit's answer to "TXOFF": it comes
// to the front, and opens again (reading the unit anew) once the close is over.
TEST_F(OfflineKeyed, ChosenWhileItsCloseAwaitsTheSwitchOffItOpensAgainAfterIt)
{
    formOffLine* opened = OpenAndRead();
    ASSERT_NE(opened, nullptr);
    formOffLine& w = *opened;
    ASSERT_TRUE(KeyedByF5(w));
    const std::size_t txOffs = Count(sim, "TXOFF");
    const std::size_t seen = sim.Commands().size();
    sim.SetSilent(true); // the answer comes late
    ASSERT_TRUE(PressAccessKey(w, Qt::Key_C)); // Alt+C: "&Close"
    ASSERT_TRUE(Pump([&] { return Count(sim, "TXOFF") == txOffs + 1; }));
    EXPECT_TRUE(w.loaded);

    Trigger("menuUtilsOffLineDiags");
    EXPECT_TRUE(w.loaded);
    EXPECT_TRUE(w.IsActiveChild());
    EXPECT_FALSE(GlobalWindow<formParmsGetCurrent>().loaded);

    sim.SetSilent(false);
    w.timerResponse_Timer(); // the "TXOFF" again, answered now
    ASSERT_TRUE(Pump([&] { return !sim.Keyed(); }));
    // The close is over and the window opens again: its read of the unit, then receive shown.
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return w.loaded && w.step() == formOffLine::StepIdle && w.IsActiveChild(); }));
    EXPECT_EQ(XcvrStatus(w), "Rx'ing");
    EXPECT_FALSE(w.transmitting);
    EXPECT_EQ(Count(sim, "TXOFF"), txOffs + 2);
    const std::vector<std::string> commands = CommandsFrom(seen);
    for (const std::string& command : commands)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// A (no serial number) keyed and pulled; the unit read next cannot be told from it. The
// operator is asked once whether it is A: Yes (A back) switches A off now; with B (no serial
// number either) in its place, No, B's restart frame or another window's acknowledged "TXOFF"
// from B leaves A remembered: the window closed, A back is switched off at its return, and B is
// never keyed.
enum class Between { SameUnitYes, OtherNo, OtherRestart, OtherSwitchedOffByAnother };

const char* BetweenName(Between between)
{
    switch (between) {
    case Between::SameUnitYes:
        return "SameUnitBackYes";
    case Between::OtherNo:
        return "OtherUnitNo";
    case Between::OtherRestart:
        return "OtherUnitRestartFrame";
    case Between::OtherSwitchedOffByAnother:
        return "OtherUnitSwitchedOffByAnotherWindow";
    }
    return "";
}

void PrintTo(Between between, std::ostream* os) { *os << BetweenName(between); }

struct OtherWindow : CommSubscriber {};

class OfflineUnserialled : public OfflineKeyed, public ::testing::WithParamInterface<Between> {};

TEST_P(OfflineUnserialled, TheUnitKeyedIsSwitchedOffAtItsOwnReturnOnly)
{
    const Between between = GetParam();
    sim.SetSerialLetters("P");
    SimModem unitB(pty);
    PrepareUnit(unitB, "P");
    formOffLine* opened = OpenAndRead(0);
    ASSERT_NE(opened, nullptr);
    formOffLine& w = *opened;
    ASSERT_TRUE(KeyedByF5(w));
    const std::size_t heardByA = sim.Commands().size();
    const std::string question = formParmsGetCurrent::KeyedUnitQuestion;

    if (between == Between::SameUnitYes) {
        ASSERT_TRUE(SetSimDsr(false));
        ASSERT_TRUE(SetSimDsr(true));
        boxes.Answer(Platform::MsgResult::Yes);
        ASSERT_TRUE(ReadAfterReturn(w));
        ASSERT_TRUE(Pump([&] { return !sim.Keyed(); }));
        EXPECT_EQ(boxes.CountBoxesContaining(question), 1u);
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.LastBox().title, General::SameUnitTitle);
        EXPECT_EQ(boxes.LastBox().defaultButton, 2);
        EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
        // Switched off at its return by the keeper, and again after the operator's answer.
        const std::vector<std::string> heard = CommandsFrom(heardByA);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.front(), "TXOFF");
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 2);
        EXPECT_EQ(CountKeyings(sim), 1u);
        ASSERT_TRUE(PressAccessKey(w, Qt::Key_C));
        EXPECT_FALSE(w.loaded);
        EXPECT_EQ(sim.Commands().size(), heardByA + heard.size());
        return;
    }

    ASSERT_TRUE(Move(sim, unitB));
    switch (between) {
    case Between::OtherNo:
        boxes.Answer(Platform::MsgResult::No);
        ASSERT_TRUE(ReadAfterReturn(w));
        EXPECT_EQ(boxes.CountBoxesContaining(question), 1u);
        break;
    case Between::OtherRestart:
        unitB.SendRestart();
        ASSERT_TRUE(RunParameterRead()); // the restart frame makes the window read B
        ASSERT_TRUE(Pump([&] { return w.step() == formOffLine::StepIdle; }));
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
        break;
    case Between::OtherSwitchedOffByAnother: {
        OtherWindow other;
        ComGen::PrimaryComm().TellTransmitterOff(&other, 0);
        ASSERT_TRUE(ReadAfterReturn(w));
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
        break;
    }
    case Between::SameUnitYes:
        break;
    }
    // A is remembered, B is not keyed.
    ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    EXPECT_EQ(CountKeyings(unitB), 0u);
    EXPECT_FALSE(unitB.Keyed());
    EXPECT_TRUE(sim.Keyed());
    const std::size_t heardByB = unitB.Commands().size();
    ASSERT_TRUE(PressAccessKey(w, Qt::Key_C)); // Alt+C: "&Close"
    EXPECT_FALSE(w.loaded);
    EXPECT_EQ(unitB.Commands().size(), heardByB);
    EXPECT_EQ(sim.Commands().size(), heardByA);

    // A back with no window open: the link's watch reads it; asked, the operator says it is A.
    const std::size_t asked = boxes.CountBoxesContaining(question);
    boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_TRUE(Move(unitB, sim));
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return !sim.Keyed(); }));
    EXPECT_EQ(boxes.CountBoxesContaining(question), asked + 1);
    const std::vector<std::string> heard = CommandsFrom(heardByA);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "");
    EXPECT_EQ(heard.back(), "TXOFF");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 1);
    EXPECT_EQ(CountKeyings(sim), 1u);
    EXPECT_EQ(CountKeyings(unitB), 0u);
    EXPECT_EQ(unitB.Commands().size(), heardByB);
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, OfflineUnserialled,
                         ::testing::Values(Between::SameUnitYes, Between::OtherNo, Between::OtherRestart,
                                           Between::OtherSwitchedOffByAnother),
                         [](const ::testing::TestParamInfo<Between>& info) {
                             return std::string(BetweenName(info.param));
                         });

// The unit keyed (A, serial number 564) is pulled, B (another serial number) put on the cable
// and read where the row says, and the program quit (File > Exit through the menu): one box
// names A and the window that keyed it, and nothing reaches A. Yes ends the program; No (Enter:
// the default) keeps it running, the window open as it was and showing no keying; A back is
// switched off at its return, within 2 s with the window in front, then read and switched off
// by the read, and the window keys it again only at the operator's F5.
struct QuitLeftCase {
    const char* name;
    bool otherBetween;
    bool goOn;
};

void PrintTo(const QuitLeftCase& c, std::ostream* os) { *os << c.name; }

class OfflineQuitLeft : public OfflineKeyed, public ::testing::WithParamInterface<QuitLeftCase> {};

TEST_P(OfflineQuitLeft, OneBoxNamesTheUnitAndStayingSwitchesItOffAtItsReturn)
{
    const QuitLeftCase& c = GetParam();
    SimModem unitB(pty);
    PrepareUnit(unitB, "BCE");
    formOffLine* opened = OpenAndRead();
    ASSERT_NE(opened, nullptr);
    formOffLine& w = *opened;
    ASSERT_TRUE(KeyedByF5(w));
    const std::size_t heardByA = sim.Commands().size();
    if (c.otherBetween) {
        ASSERT_TRUE(Move(sim, unitB));
        ASSERT_TRUE(ReadAfterReturn(w));
        ASSERT_EQ(w.unitParms.Identity.serialNumber, 565u);
    } else {
        sim.SetSilent(true); // pulled
        ASSERT_TRUE(SetSimDsr(false));
        ASSERT_TRUE(Pump([&] { return w.step() == formOffLine::StepModemGone; }));
    }
    boxes.Clear();
    if (c.goOn)
        boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));

    ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
    ModemIdentity a;
    a.serialNumber = 564;
    EXPECT_EQ(boxes.LastBox().title, KeyedUnitsAtQuit::Title);
    EXPECT_EQ(boxes.LastBox().text, std::string(KeyedUnitsAtQuit::Heading) + "\r\n    Modem Serial Number " +
                                        General::SerialNumberText(a) + ", keyed by " + w.PlainCaptionText() +
                                        "\r\n" + KeyedUnitsAtQuit::Tail);
    EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    EXPECT_EQ(sim.Commands().size(), heardByA);
    if (c.goOn) {
        ASSERT_TRUE(Pump([&] { return !main->isVisible(); }));
        EXPECT_EQ(sim.Commands().size(), heardByA);
        EXPECT_TRUE(sim.Keyed());
        EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
        return;
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(w.loaded);
    // A is away and B, when it came, was read: A's transmitter may be on until a unit is read.
    EXPECT_EQ(XcvrStatus(w), c.otherBetween ? "Rx'ing" : Diagnostics::TxMayBeOnStatus);
    EXPECT_EQ(w.LinkJob(), "");

    // A back: the keeper switches it off at its return, the window's read switches it off
    // again, and its F5 keys it again.
    boxes.Clear();
    sim.SetSilent(false);
    if (c.otherBetween) {
        ASSERT_TRUE(Move(unitB, sim));
    } else {
        ASSERT_TRUE(SetSimDsr(true));
    }
    // Off within the keeper's ticks of 2 s, the window in front, before the window's read.
    for (int tick = 0; tick < 2000 / KeyedUnitWatch::WatchInterval && sim.Keyed(); ++tick) {
        KeyedUnitWatch::Instance().timerWatch_Timer();
        Pump([&] { return !sim.Keyed(); }, 200);
    }
    EXPECT_FALSE(sim.Keyed());
    EXPECT_TRUE(w.IsActiveChild());
    ASSERT_TRUE(ReadAfterReturn(w));
    ASSERT_TRUE(Pump([&] { return !sim.Keyed(); }));
    Pump([] { return false; }, 200); // what was sent reaches the unit
    const std::vector<std::string> heard = CommandsFrom(heardByA);
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0], "TXOFF");
    EXPECT_EQ(heard[1], ""); // then the read
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 2);
    EXPECT_EQ(CountKeyings(sim), 1u);
    EXPECT_EQ(CountKeyings(unitB), 0u);
    EXPECT_FALSE(sim.Keyed());
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    EXPECT_TRUE(w.loaded);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    ASSERT_TRUE(KeyedByF5(w));
    EXPECT_EQ(CountKeyings(sim), 2u);
}

const QuitLeftCase kQuitLeftCases[] = {
    {"PulledStay", false, false},
    {"PulledGoOn", false, true},
    {"OtherReadStay", true, false},
    {"OtherReadGoOn", true, true},
};

INSTANTIATE_TEST_SUITE_P(Quits, OfflineQuitLeft, ::testing::ValuesIn(kQuitLeftCases),
                         [](const ::testing::TestParamInfo<QuitLeftCase>& info) { return std::string(info.param.name); });

// A keyed by F5; A pulled and B put on the cable (B with another serial number, or A and B both
// without one); the program quit (File > Exit) while the window reads B: nothing has told yet
// whether B is A, so A is out of the quit's reach and its one box names A and the window. Yes
// ends the program, and B hears nothing but the keeper's switch-off at its arrival and the
// read; No keeps the program running.
struct ReadingOtherCase {
    const char* name;
    bool serialled;
    bool goOn;
};

void PrintTo(const ReadingOtherCase& c, std::ostream* os) { *os << c.name; }

class OfflineQuitWhileReadingAnother : public OfflineKeyed, public ::testing::WithParamInterface<ReadingOtherCase> {};

TEST_P(OfflineQuitWhileReadingAnother, TheBoxNamesTheUnitKeyed)
{
    const ReadingOtherCase& c = GetParam();
    if (!c.serialled)
        sim.SetSerialLetters("P");
    SimModem unitB(pty);
    PrepareUnit(unitB, c.serialled ? "BCE" : "P");
    formOffLine* opened = OpenAndRead(c.serialled ? 564u : 0u);
    ASSERT_NE(opened, nullptr);
    formOffLine& w = *opened;
    ASSERT_TRUE(KeyedByF5(w));
    const std::size_t heardByA = sim.Commands().size();

    ASSERT_TRUE(Move(sim, unitB));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    for (int tick = 0; tick < 8 && !service.loaded; ++tick)
        w.timerResponse_Timer();
    ASSERT_TRUE(service.loaded);
    service.timerAutoStart_Timer();
    ASSERT_TRUE(Pump([&] { return !unitB.Commands().empty(); }));
    ASSERT_TRUE(service.loaded);
    EXPECT_TRUE(w.MarksReadAtQuit().empty());

    boxes.Clear();
    boxes.Answer(c.goOn ? Platform::MsgResult::Yes : Platform::MsgResult::No);
    ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
    ASSERT_FALSE(boxes.Boxes().empty());
    const ScriptedResponder::Box box = boxes.Boxes().front();
    EXPECT_EQ(box.title, KeyedUnitsAtQuit::Title);
    const KeyedUnitsAtQuit::UnitLeftBehind a{ExpectedUnit(c.serialled ? 564u : 0u), w.PlainCaptionText()};
    EXPECT_EQ(box.text, std::string(KeyedUnitsAtQuit::Heading) + "\r\n    " + KeyedUnitsAtQuit::UnitLine(a) + "\r\n" +
                            KeyedUnitsAtQuit::Tail);
    EXPECT_EQ(box.defaultButton, 2);
    EXPECT_EQ(sim.Commands().size(), heardByA);

    if (c.goOn) {
        ASSERT_TRUE(Pump([&] { return !main->isVisible(); }, 15000));
        Pump([] { return false; }, 200); // anything sent reaches the units
        EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
        EXPECT_EQ(Count(unitB, "TXOFF"), 1u);
        ASSERT_FALSE(unitB.Commands().empty());
        EXPECT_EQ(unitB.Commands().front(), "TXOFF");
        EXPECT_EQ(CountKeyings(unitB), 0u);
        EXPECT_EQ(sim.Commands().size(), heardByA);
        EXPECT_TRUE(sim.Keyed());
        return;
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(CountKeyings(unitB), 0u);
    EXPECT_EQ(sim.Commands().size(), heardByA);
}

const ReadingOtherCase kReadingOtherCases[] = {
    {"AnotherSerialGoOn", true, true},
    {"NoSerialsGoOn", false, true},
    {"AnotherSerialStay", true, false},
};

INSTANTIATE_TEST_SUITE_P(Quits, OfflineQuitWhileReadingAnother, ::testing::ValuesIn(kReadingOtherCases),
                         [](const ::testing::TestParamInfo<ReadingOtherCase>& info) {
                             return std::string(info.param.name);
                         });

// A (serial number 564) keyed and pulled, B put on the cable and read by the window, B pulled
// and A put back: the window's read of A starts, and the window is closed (its close box)
// within that read, before it started or with its first command out. A is switched off all the
// same, by that read or by the link's watch for it, and nothing keys it again.
class OfflineClosedInRead : public OfflineKeyed, public ::testing::WithParamInterface<bool> {};

TEST_P(OfflineClosedInRead, TheUnitKeyedIsSwitchedOffAllTheSame)
{
    const bool readStarted = GetParam();
    SimModem unitB(pty);
    PrepareUnit(unitB, "BCE");
    formOffLine* opened = OpenAndRead();
    ASSERT_NE(opened, nullptr);
    formOffLine& w = *opened;
    ASSERT_TRUE(KeyedByF5(w));
    const std::size_t heardByA = sim.Commands().size();
    ASSERT_TRUE(Move(sim, unitB));
    ASSERT_TRUE(ReadAfterReturn(w));
    ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    boxes.Clear();

    ASSERT_TRUE(Move(unitB, sim));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    for (int tick = 0; tick < 8 && !service.loaded; ++tick)
        w.timerResponse_Timer();
    ASSERT_TRUE(service.loaded);
    if (readStarted) {
        ASSERT_TRUE(Pump([&] { return sim.Commands().size() > heardByA; }));
    }
    w.Unload(ToolWindow::UnloadMode::ControlMenu); // the window's close box
    ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000))
        << "step " << w.step() << " read open " << service.loaded << " boxes " << boxes.Boxes().size();

    KeyedUnitWatch& watch = KeyedUnitWatch::Instance();
    for (int round = 0; round < 6 && sim.Keyed(); ++round) {
        if (service.loaded) {
            service.timerAutoStart_Timer();
            Pump([&] { return !service.loaded; }, 3000);
        } else {
            watch.timerWatch_Timer();
            Pump([&] { return service.loaded; }, 300);
        }
    }
    EXPECT_TRUE(Pump([&] { return !sim.Keyed(); }))
        << "read open " << service.loaded << " for the watch " << service.forKeyedUnitWatch << " watching "
        << watch.Watching() << " heard " << ::testing::PrintToString(CommandsFrom(heardByA));
    EXPECT_EQ(CountKeyings(sim), 1u);
    EXPECT_EQ(CountKeyings(unitB), 0u);
    EXPECT_TRUE(Pump([] { return ComGen::PrimaryComm().KeyedUnitsLeft().empty(); }));
}

INSTANTIATE_TEST_SUITE_P(Moments, OfflineClosedInRead, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ReadStarted" : "BeforeTheReadStarted");
                         });

} // namespace
