// A firmware load through the real main window's menus, with the program's own parameter
// windows: the simulated modem answers them, and from the power cycle to the run command the
// simulated bootloader has the line (both on one pseudo-terminal). What the operator chooses
// from the menus meanwhile is refused and leaves the line to the job under way (the table of
// windows and moments is in test_firmware_hold.cpp).
#include "app/appstate.h"
#include "app/mdimain.h"
#include "firmware/bootloader.h"
#include "firmware/ui/formprogflash.h"
#include "foundation/ui/keys.h"
#include "firmware/ui/progflashcommands.h"
#include "link/linkhold.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "paramui/ui/keyedunitwatch.h"
#include "prodtest/consolestate.h"
#include "prodtest/ui/formengtest.h"
#include "platform/serialcontrol.h"
#include "tuning/ui/formusertest.h"
#include "main_window_fixture.h"

#include "../firmware/fwtest.h"
#include "sim_bootloader.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Platform::MsgResult;

class FirmwareLoadOnMenus : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(Engineer()));
        factory = DefaultImage();
        // Parameter and radio table formats this program writes.
        sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                             "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
        const ModemParmImage unit = SimModemImage::LabUnit();
        SimModemImage::Load(sim, unit);
        SimModemImage::LoadFactoryState(sim, factory);
        for (int device = 0; device <= 2; ++device)
            before[device] = Values(sim.DeviceList(device));
        beforeTable = sim.DeckTable();

        firmware = fwtest::FirmwareBytes(32768, 1, 2000, "Zoruvur-MX");
        const QString code = dir.filePath("zoruvurm.bin");
        ASSERT_TRUE(fwtest::WriteFile(code, firmware));
        AppState::CodeFileName = code.toStdString();
        LineTo(true);
    }
    void TearDown() override { StopMainWindow(); }

    // The main window shows the Engineer menu.
    virtual bool Engineer() const { return false; }

    static formProgFlash& Flash() { return ProgFlashCommands::ProgFlashWindow(); }
    static FlashJobState State() { return Flash().jobState(); }

    void LineTo(bool application)
    {
        boot.SetListening(!application);
        sim.SetListening(application);
    }

    // Runs events until done() holds; once the bootloader has taken its run command the
    // modem's application has the line again.
    bool Until(const std::function<bool()>& done, int maxMs = 30000)
    {
        return Pump([&] {
            if (boot.Core().RunCommands() > 0)
                LineTo(true);
            return done();
        }, maxMs);
    }

    // Program Firmware, OK: the read and the factory defaults through the parameter windows,
    // the power cycle, banner and statistics, and the first frames of the load. The window's
    // time-outs are the test's.
    void LoadUnderWay()
    {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuProgramFirmware"));
        QObject::disconnect(Flash().timerResponse, &QTimer::timeout, nullptr, nullptr);
        QTest::mouseClick(Flash().buttonOK, Qt::LeftButton);
        ASSERT_TRUE(Until([] { return State() == FlashJobState::WaitPowerOff; }))
            << "state " << static_cast<int>(State());
        ASSERT_EQ(sim.Comment(), factory.Identity.comment); // the factory defaults came first
        boot.SetPower(false);
        ASSERT_TRUE(Until([] { return State() == FlashJobState::WaitPowerOn; }));
        LineTo(false);
        boot.SetPower(true);
        ASSERT_TRUE(Until([] { return State() == FlashJobState::BootRequest; }));
        ASSERT_TRUE(Flash().IsActiveChild());
        Flash().timerResponse_Timer(); // boot request
        ASSERT_TRUE(Until([] { return State() == FlashJobState::StatsRequest; }));
        Flash().timerResponse_Timer(); // statistics
        ASSERT_TRUE(Until([] { return State() == FlashJobState::Formatting; }));
        Flash().timerResponse_Timer(); // the first frame
        ASSERT_EQ(State(), FlashJobState::WritingSectors);
        ASSERT_TRUE(Until([&] { return boot.Core().GoodFrames() >= 3; }));
    }

    static std::map<int, int> Values(const std::vector<std::pair<int, int>>& pairs)
    {
        return {pairs.begin(), pairs.end()};
    }

    // The load is in the flash and the modem holds every value it had before the job.
    void ExpectLoadedAndModemWhole()
    {
        const auto& flash = boot.Core().Flash();
        const std::size_t base = 32768 + 3072 + 4;
        EXPECT_TRUE(boot.Core().BankCrcValid(1));
        EXPECT_TRUE(std::equal(firmware.begin() + 3072 + 4, firmware.begin() + 3072 + 4 + 2000,
                               flash.begin() + static_cast<std::ptrdiff_t>(base)));
        ExpectModemWhole();
    }

    // The modem holds every value it had before the job, value by value.
    void ExpectModemWhole()
    {
        for (int device = 0; device <= 2; ++device) {
            const std::map<int, int> now = Values(sim.DeviceList(device));
            for (const auto& [number, value] : before[device]) {
                const auto held = now.find(number);
                ASSERT_NE(held, now.end()) << "device " << device << " parameter " << number;
                EXPECT_EQ(held->second, value) << "device " << device << " parameter " << number;
            }
        }
        EXPECT_EQ(sim.Comment(), "Lab unit 3");
        EXPECT_EQ(sim.ReplyTo("CWID"), "001:CWID is 30,\"LAB3\",");
        EXPECT_EQ(sim.DeckTable(), beforeTable);
    }

    SimBootloader boot{pty};
    ModemParmImage factory;
    std::map<int, int> before[3];
    std::vector<int> beforeTable;
    fwtest::ByteBuffer firmware;
};

// The Primary ASCII terminal runs the link at its own speed; chosen during the restore it is
// refused and leaves the line at the parameter windows' speed, the programming window comes
// back to the front, and the restore completes with every value back in the modem.
TEST_F(FirmwareLoadOnMenus, TerminalChosenDuringTheRestoreLeavesTheLineToTheRestore)
{
    classComm& link = ComGen::PrimaryComm();
    link.baudRate = 19200; // the terminal's speed
    sim.SetAnswerOnlyAtBaud(link.qspBaudRate);
    ASSERT_NO_FATAL_FAILURE(LoadUnderWay());

    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(Until([&] {
        return State() == FlashJobState::RestoreJob && dialog.loaded && dialog.state() >= formParmsRdWr::StateComment;
    }, 60000)) << "state " << static_cast<int>(State());
    sim.SetListening(false);
    const std::size_t shown = boxes.Boxes().size();
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsTextPrimary"));
    EXPECT_EQ(link.GetWorkingBaudRate(), link.qspBaudRate);
    EXPECT_TRUE(Flash().IsActiveChild());
    ASSERT_EQ(boxes.Boxes().size(), shown + 1);
    EXPECT_EQ(boxes.LastBox().text, ComGen::HoldRefusalText("Program Flash"));
    sim.SetListening(true);

    ASSERT_TRUE(Until([] { return !Flash().loaded; }, 60000))
        << "state " << static_cast<int>(State()) << ", dialog at " << dialog.state();
    EXPECT_EQ(boxes.LastBox().text, "Flash Programming Complete.");
    ExpectLoadedAndModemWhole();
}

// The cable pulled for a moment while the restore writes: the job dialog says that the unit
// went away, the programming window waits for it and, once DSR is back, offers the restore
// again; the modem ends with every value it had, after one load only.
TEST_F(FirmwareLoadOnMenus, CablePulledDuringTheRestoreIsOfferedAgainWhenTheUnitIsBack)
{
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    // The dialog's time-outs are the test's (none is needed).
    QObject::disconnect(dialog.timerResponse, &QTimer::timeout, nullptr, nullptr);
    // The restore's write of the TX time-out is lost on its way: the restore waits there.
    const std::string txTimeout = "DEV00NOVSET 031:033";
    ASSERT_NO_FATAL_FAILURE(LoadUnderWay());
    sim.SetHearOnlySend(txTimeout, 2);
    boxes.Answer(MsgResult::OK);  // the unit went away
    boxes.Answer(MsgResult::Yes); // the restore again
    ASSERT_TRUE(Until([&] {
        const auto& heard = sim.Commands();
        return dialog.loaded && dialog.state() == formParmsRdWr::StateDev0 && !heard.empty() &&
               heard.back() == txTimeout;
    }, 60000)) << "state " << static_cast<int>(State()) << ", dialog at " << dialog.state();

    // The line's DSR as the link's poll of the pseudo-terminal reads it; asserted again
    // whatever happens below.
    struct CableBack {
        std::string path;
        ~CableBack() { Platform::SetLinelessDsr(path, std::nullopt); }
    } cableBack{pty.SlavePath()};
    Platform::SetLinelessDsr(pty.SlavePath(), false);
    ASSERT_TRUE(Until([] { return State() == FlashJobState::AwaitUnitBack; }, 10000))
        << "state " << static_cast<int>(State());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Unit disconnected: the Parameters were not all Programmed!");
    Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);

    ASSERT_TRUE(Until([] { return !Flash().loaded; }, 60000))
        << "state " << static_cast<int>(State()) << ", dialog at " << dialog.state();
    std::vector<std::string> shown;
    for (const auto& box : boxes.Boxes())
        shown.push_back(box.text);
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Unit disconnected: the Parameters were not all Programmed!",
                         "The Flash was Programmed.\r\nThe Programmable Parameters may be lost in the Modem.\r\n"
                         "Do you want to Program the saved Parameters back into the Modem now?",
                         "Flash Programming Complete."}));
    EXPECT_EQ(boot.Core().BootRequests(), 1);
    ExpectLoadedAndModemWhole();
}

// Engineer Test keyed (F5) before Program Firmware: the load's power cycle ends the test's
// keying. The console, in front again after "Flash Programming Complete.", reads the loaded modem
// and enters test mode once more, with its transmitter off: no "TXON" goes out after the load
// unless the operator keys it again (F5, the control: keyed once more).
class FirmwareLoadKeyed : public FirmwareLoadOnMenus {
protected:
    bool Engineer() const override { return true; }
};

TEST_F(FirmwareLoadKeyed, EngineerTestKeyedBeforeTheLoadLeavesTheLoadedModemUnkeyed)
{
    formEngTest& eng = GlobalWindow<formEngTest>();
    ASSERT_TRUE(OpenConsoleAndRead("menuEngTest", eng));
    const auto idle = [&] { return eng.testState == TestConsole::StateIdle && eng.parmsTaken; };
    PressKey(eng, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && idle(); }));

    ASSERT_NO_FATAL_FAILURE(LoadUnderWay());
    ASSERT_TRUE(Until([] { return !Flash().loaded; }, 60000)) << "state " << static_cast<int>(State());
    EXPECT_EQ(boxes.LastBox().text, "Flash Programming Complete.");
    const std::size_t complete = sim.Commands().size();

    // The console takes the loaded modem up again: read, test mode, nothing keyed.
    if (!eng.IsActiveChild())
        eng.Show();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return idle() && sim.Commands().size() > complete; }, 15000));
    ASSERT_TRUE(Pump([&] { return idle(); }, 15000));
    const std::vector<std::string> after = CommandsFrom(complete);
    EXPECT_NE(std::find(after.begin(), after.end(), "ONTP"), after.end()); // test mode again
    for (const std::string& command : after)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_FALSE(eng.transmitting);
    EXPECT_FALSE(eng.transmitterKeyed);

    // The operator keys it again: F5 does.
    PressKey(eng, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return eng.transmitting && idle(); }));
    const std::vector<std::string> keyed = CommandsFrom(complete);
    EXPECT_EQ(std::count_if(keyed.begin(), keyed.end(), [](const std::string& c) { return c.rfind("TXON", 0) == 0; }),
              1);
}

// Unit A (with a serial number) keyed by User Test and left keyed (closed while away, closed
// again: Yes); the unit loaded has no serial number, so it may be A. The load's read asks about
// it once (No, the default: it is switched off all the same, and A stays remembered); its power
// cycle switched any transmitter off, so its later reads ask nothing more. A put back after the
// load is switched off.
TEST_F(FirmwareLoadKeyed, AUnitLeftKeyedIsAskedAboutAtMostOnceInALoad)
{
    const ModemParmImage image = SimModemImage::LabUnit();
    SimModem unitA(pty);
    SimModemImage::Load(unitA, image);
    unitA.SetSerialLetters("BCE");
    sim.SetSerialLetters("P");
    sim.SetListening(false);
    unitA.SetListening(true);

    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsUserTest"));
    formUserTest& user = GlobalWindow<formUserTest>();
    ASSERT_TRUE(user.loaded);
    DetachTimers(user);
    const auto idle = [&] { return user.stepState == CommandWindowFrame::StateIdle; };
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return user.parmsTaken && idle(); }));
    int key = KeyCodes::KeyF5;
    user.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([&] { return unitA.Keyed() && idle(); }));
    unitA.SetSilent(true); // pulled
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return user.stepState == user.Options().dsrLowState; }));
    user.Unload(ToolWindow::UnloadMode::ControlMenu); // the close waits for A
    ASSERT_TRUE(user.loaded);
    boxes.Answer(MsgResult::Yes);
    user.Unload(ToolWindow::UnloadMode::ControlMenu); // closed again: left keyed
    ASSERT_FALSE(user.loaded);
    ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);

    // The unit to load comes on the cable; the watch's read of it is cancelled, so that the
    // load's own read is the first to meet it.
    unitA.SetListening(false);
    LineTo(true);
    ASSERT_TRUE(SetSimDsr(true));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    service.buttonCancel_Click();
    ASSERT_TRUE(Pump([&] { return !service.loaded; }));
    boxes.Clear();

    const std::size_t before = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(LoadUnderWay());
    const std::size_t asked = boxes.CountBoxesContaining(formParmsGetCurrent::KeyedUnitQuestion);
    EXPECT_EQ(asked, 1u);
    ASSERT_TRUE(Until([] { return !Flash().loaded; }, 60000)) << "state " << static_cast<int>(State());
    EXPECT_EQ(boxes.LastBox().text, "Flash Programming Complete.");
    EXPECT_EQ(boxes.CountBoxesContaining(formParmsGetCurrent::KeyedUnitQuestion), 1u);
    const std::vector<std::string> loaded = CommandsFrom(before);
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "TXOFF"), 1); // at the question, whatever the answer
    ExpectLoadedAndModemWhole();
    // Nothing reads the loaded unit again for the mark.
    KeyedUnitWatch::Instance().timerWatch_Timer();
    EXPECT_FALSE(service.loaded);

    // A is back: read, and switched off.
    unitA.SetSilent(false);
    ASSERT_TRUE(SetSimDsr(false));
    sim.SetListening(false);
    unitA.SetListening(true);
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(RunParameterRead());
    EXPECT_TRUE(Pump([&] { return !unitA.Keyed(); }));
    EXPECT_EQ(std::count(unitA.Commands().begin(), unitA.Commands().end(), "TXOFF"), 1);
    EXPECT_EQ(boxes.CountBoxesContaining(formParmsGetCurrent::KeyedUnitQuestion), 1u);
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
}


// User Test keyed (F5) before Program Firmware; after the load, Edit > Read Parameters and
// three Escapes, then the User Test's ticks and reads: nothing keys the loaded modem; the
// operator's F5 keys it, once.
TEST_F(FirmwareLoadKeyed, UserTestKeyedBeforeTheLoadKeysTheLoadedModemOnlyAtF5)
{
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsUserTest"));
    formUserTest& user = GlobalWindow<formUserTest>();
    ASSERT_TRUE(user.loaded);
    DetachTimers(user);
    const auto idle = [&] { return user.stepState == CommandWindowFrame::StateIdle; };
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return user.parmsTaken && idle(); }));
    PressKey(user, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && idle(); }));
    user.timerDiagnostics_Timer();
    ASSERT_TRUE(Pump(idle));

    ASSERT_NO_FATAL_FAILURE(LoadUnderWay());
    ASSERT_TRUE(Until([] { return !Flash().loaded; }, 60000)) << "state " << static_cast<int>(State());
    EXPECT_EQ(boxes.LastBox().text, "Flash Programming Complete.");
    const std::size_t complete = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(Trigger("menuEditReadParms"));
    for (int escape = 0; escape < 3; ++escape) {
        QMdiSubWindow* front = ToolWindow::MdiArea()->currentSubWindow();
        ASSERT_NE(front, nullptr);
        PressKey(*front->widget(), Qt::Key_Escape);
        Pump([] { return false; }, 50);
    }
    // Twenty seconds of the window's ticks, its reads run as they come.
    for (int tick = 0; tick < 16; ++tick) {
        if (GlobalWindow<formParmsGetCurrent>().loaded) {
            ASSERT_TRUE(RunParameterRead());
        }
        user.timerResponse_Timer();
        user.timerDiagnostics_Timer();
        Pump(idle, 1000);
    }
    ASSERT_TRUE(Pump([&] { return user.parmsTaken && idle(); }));
    const std::vector<std::string> after = CommandsFrom(complete);
    for (const std::string& command : after)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_FALSE(sim.Keyed());
    EXPECT_FALSE(user.transmitting);

    PressKey(user, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && idle(); }));
    const std::vector<std::string> keyed = CommandsFrom(complete);
    EXPECT_EQ(std::count_if(keyed.begin(), keyed.end(), [](const std::string& c) { return c.rfind("TXON", 0) == 0; }),
              1);
}

// ---- Leaving the program during a load ------------------------------------------------------

enum class QuitKeyer { UserTest, EngineerTest };
enum class QuitAt { Read, FactoryDefaults };

struct QuitDuringLoadCase {
    const char* name;
    QuitKeyer keyer;
    QuitAt at;
    // The bootloader never answers: the load fails, the retry is declined and the restore taken.
    bool loadFails;
};

void PrintTo(const QuitDuringLoadCase& c, std::ostream* out)
{
    *out << c.name;
}

class FirmwareQuitDuringLoad : public FirmwareLoadKeyed, public ::testing::WithParamInterface<QuitDuringLoadCase> {
protected:
    // The window of the row, opened through its menu, its unit read and keyed by F5.
    CommandWindowFrame* OpenKeyed(QuitKeyer keyer)
    {
        if (keyer == QuitKeyer::EngineerTest) {
            formEngTest& eng = GlobalWindow<formEngTest>();
            if (!OpenConsoleAndRead("menuEngTest", eng))
                return nullptr;
            PressKey(eng, Qt::Key_F5);
            const bool keyed =
                Pump([&] { return sim.Keyed() && eng.testState == TestConsole::StateIdle && eng.transmitting; });
            return keyed ? &eng : nullptr;
        }
        Trigger("menuUtilsUserTest");
        formUserTest& user = GlobalWindow<formUserTest>();
        if (!user.loaded)
            return nullptr;
        DetachTimers(user);
        const auto idle = [&] { return user.stepState == CommandWindowFrame::StateIdle; };
        if (!RunParameterRead() || !Pump([&] { return user.parmsTaken && idle(); }))
            return nullptr;
        PressKey(user, Qt::Key_F5);
        return Pump([&] { return sim.Keyed() && idle(); }) ? &user : nullptr;
    }
};

// A window keyed its unit on the cable; Program Firmware on that unit, OK, and File > Exit in
// the load's first steps (its read, or its factory defaults): the operator is told once that
// the program ends when the load has ended, and nothing else is asked or closed. The load goes
// on through its own steps: the power prompt answered, the flashing, the restore (or, failing,
// its error, the retry declined and the restore taken), every value back in the unit; the
// power cycle is the load's and ends nothing. Only then the quit goes on: the unit is switched
// off and the program ends.
TEST_P(FirmwareQuitDuringLoad, TheProgramEndsAfterTheLoadHasEndedThroughItsOwnSteps)
{
    const QuitDuringLoadCase& c = GetParam();
    CommandWindowFrame* keyedBy = OpenKeyed(c.keyer);
    ASSERT_NE(keyedBy, nullptr);
    CommandWindowFrame& w = *keyedBy;

    ASSERT_NO_FATAL_FAILURE(Trigger("menuProgramFirmware"));
    QObject::disconnect(Flash().timerResponse, &QTimer::timeout, nullptr, nullptr);
    // Whether the program still ran when the load's window went.
    std::optional<bool> runningAtLoadEnd;
    const QMetaObject::Connection atLoadEnd = QObject::connect(
        &Flash(), &ToolWindow::WindowUnloaded, main.get(), [&] { runningAtLoadEnd = main->isVisible(); });
    QTest::mouseClick(Flash().buttonOK, Qt::LeftButton);
    if (c.at == QuitAt::FactoryDefaults)
        ASSERT_TRUE(Until([] { return State() == FlashJobState::DefaultsJob; }));
    else
        ASSERT_EQ(State(), FlashJobState::ReadingParms);
    const std::size_t shown = boxes.Boxes().size();

    ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(w.loaded);
    ASSERT_EQ(boxes.Boxes().size(), shown + 1);
    EXPECT_EQ(boxes.LastBox().text, std::string("Program Flash") + KeyedUnitsAtQuit::WaitsForLineJobTail);
    EXPECT_TRUE(boxes.LastBox().notice);

    if (c.loadFails)
        boot.Core().SetSilent(true);
    ASSERT_TRUE(Until([] { return State() == FlashJobState::WaitPowerOff; }, 60000))
        << "state " << static_cast<int>(State());
    ASSERT_EQ(sim.Comment(), factory.Identity.comment); // the factory defaults reached the unit
    boot.SetPower(false);
    ASSERT_TRUE(Until([] { return State() == FlashJobState::WaitPowerOn; }));
    LineTo(false);
    boot.SetPower(true);
    ASSERT_TRUE(Until([] { return State() == FlashJobState::BootRequest; }));
    // The power cycle is the load's: the program runs on, and so does the window keyed.
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(w.loaded);
    Flash().timerResponse_Timer(); // boot request
    if (c.loadFails) {
        boxes.Answer(MsgResult::OK);     // "Modem not responding with Boot Information!"
        boxes.Answer(MsgResult::Cancel); // no retry
        boxes.Answer(MsgResult::Yes);    // the restore
        for (int tick = 0; tick <= BootloaderCommandSet::MaxResends && State() == FlashJobState::AwaitBanner; ++tick)
            Flash().timerResponse_Timer();
    } else {
        ASSERT_TRUE(Until([] { return State() == FlashJobState::StatsRequest; }));
        Flash().timerResponse_Timer(); // statistics
        ASSERT_TRUE(Until([] { return State() == FlashJobState::Formatting; }));
        Flash().timerResponse_Timer(); // the first frame
    }
    ASSERT_TRUE(Until([] { return !Flash().loaded; }, 60000)) << "state " << static_cast<int>(State());
    QObject::disconnect(atLoadEnd);
    EXPECT_EQ(runningAtLoadEnd, std::optional<bool>(true));
    ASSERT_TRUE(Until([&] { return !main->isVisible(); }, 30000));
    EXPECT_FALSE(w.loaded);

    // Every value back in the unit, the unit switched off.
    if (c.loadFails) {
        EXPECT_EQ(boot.Core().GoodFrames(), 0);
        ExpectModemWhole();
    } else {
        ExpectLoadedAndModemWhole();
    }
    EXPECT_FALSE(sim.Keyed());
    std::vector<std::string> texts;
    for (std::size_t i = shown; i < boxes.Boxes().size(); ++i)
        texts.push_back(boxes.Boxes()[i].text);
    std::vector<std::string> expected = {std::string("Program Flash") + KeyedUnitsAtQuit::WaitsForLineJobTail};
    if (c.loadFails) {
        expected.insert(expected.end(),
                        {"Modem not responding with Boot Information!",
                         "Do you want to try to Program the Flash Again? (Recommended)?",
                         "The Modem's Parameters are at their Factory Defaults.\r\n"
                         "Do you want to Program the saved Parameters back into the Modem now?",
                         "The Parameters were Programmed back into the Modem.\r\nThe Flash was NOT Programmed."});
    } else {
        expected.emplace_back("Flash Programming Complete.");
    }
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Quits, FirmwareQuitDuringLoad,
    ::testing::Values(QuitDuringLoadCase{"UserTestAtTheRead", QuitKeyer::UserTest, QuitAt::Read, false},
                      QuitDuringLoadCase{"EngineerTestAtTheFactoryDefaults", QuitKeyer::EngineerTest,
                                         QuitAt::FactoryDefaults, false},
                      QuitDuringLoadCase{"UserTestAtTheFactoryDefaultsLoadFails", QuitKeyer::UserTest,
                                         QuitAt::FactoryDefaults, true},
                      QuitDuringLoadCase{"EngineerTestAtTheReadLoadFails", QuitKeyer::EngineerTest, QuitAt::Read,
                                         true}),
    [](const ::testing::TestParamInfo<QuitDuringLoadCase>& info) { return std::string(info.param.name); });

// Unit A (with a serial number) keyed by User Test and left keyed (closed while away, closed
// again: Yes); another unit on the cable is loaded. File > Exit during the load: the one
// "Modem Transmitting" box names A (Yes: leave it), the operator is told that the program ends
// after the load, and once the load has completed the program ends without asking about A again.
TEST_F(FirmwareLoadKeyed, AQuitDuringALoadAsksOnceAboutAUnitKeyedAway)
{
    const ModemParmImage image = SimModemImage::LabUnit();
    SimModem unitA(pty);
    SimModemImage::Load(unitA, image);
    unitA.SetSerialLetters("BCE");
    sim.SetListening(false);
    unitA.SetListening(true);

    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsUserTest"));
    formUserTest& user = GlobalWindow<formUserTest>();
    ASSERT_TRUE(user.loaded);
    DetachTimers(user);
    const auto idle = [&] { return user.stepState == CommandWindowFrame::StateIdle; };
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return user.parmsTaken && idle(); }));
    PressKey(user, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return unitA.Keyed() && idle(); }));
    unitA.SetSilent(true); // pulled
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return user.stepState == user.Options().dsrLowState; }));
    user.Unload(ToolWindow::UnloadMode::ControlMenu); // the close waits for A
    ASSERT_TRUE(user.loaded);
    boxes.Answer(MsgResult::Yes);
    user.Unload(ToolWindow::UnloadMode::ControlMenu); // closed again: left keyed
    ASSERT_FALSE(user.loaded);
    ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);

    // The unit to load comes on the cable; the watch's read of it is cancelled.
    unitA.SetListening(false);
    LineTo(true);
    ASSERT_TRUE(SetSimDsr(true));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    service.buttonCancel_Click();
    ASSERT_TRUE(Pump([&] { return !service.loaded; }));
    boxes.Clear();

    ASSERT_NO_FATAL_FAILURE(LoadUnderWay());
    boxes.Answer(MsgResult::Yes); // leave A keyed
    ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].title, KeyedUnitsAtQuit::Title);
    EXPECT_NE(boxes.Boxes()[0].text.find("Modem Serial Number"), std::string::npos) << boxes.Boxes()[0].text;
    EXPECT_EQ(boxes.Boxes()[1].text, std::string("Program Flash") + KeyedUnitsAtQuit::WaitsForLineJobTail);

    ASSERT_TRUE(Until([] { return !Flash().loaded; }, 60000)) << "state " << static_cast<int>(State());
    ASSERT_TRUE(Until([&] { return !main->isVisible(); }, 30000));
    ExpectLoadedAndModemWhole();
    std::size_t asked = 0;
    for (const auto& box : boxes.Boxes())
        asked += box.title == KeyedUnitsAtQuit::Title ? 1 : 0;
    EXPECT_EQ(asked, 1u);
    EXPECT_EQ(boxes.LastBox().text, "Flash Programming Complete.");
    EXPECT_EQ(boxes.Boxes().size(), 3u) << boxes.LastBox().text;
}

} // namespace
