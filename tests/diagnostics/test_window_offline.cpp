// The offline diagnostics window against the simulated modem on a pseudo-terminal.
#include "test_window_fixture.h"

#include "diagnostics/ui/diagwindows.h"
#include "diagnostics/ui/formoffline.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/panel3d.h"
#include "foundation/ui/textnum.h"

#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// A status line as a modem answers "DIAG": RSSI -85 dBm, 13.8 V, 25 C, line 1 grounded
// (0.5 V), line 2 at 12.0 V, 10 of 10 preambles.
std::string DiagReply(const char* unit)
{
    return std::string(unit) + ":Unit ID=" + unit +
           ",FPWR=00.0,RPWR=00.0,RSSI=-085,Remote RSSI=-080,TEMP=+025,SWB+=13.8,PEAK=01.0,"
           "EXT1=00.5,EXT2=12.0,Good=010,Total=010";
}

std::string Text(const QLabel* label)
{
    return label->text().toStdString();
}

class OfflineWindow : public DiagWindowTest {
protected:
    // Opens the window and lets it read the local modem's parameters (unit 1).
    formOffLine& Open()
    {
        DetachTimers(GlobalWindow<formOffLine>()); // the tests tick its time-outs themselves
        DiagWindows::ShowOfflineDiagnostics();
        formOffLine& window = GlobalWindow<formOffLine>();
        EXPECT_TRUE(window.loaded);
        EXPECT_EQ(window.step(), formOffLine::StepReadParms);
        EXPECT_TRUE(GlobalWindow<formParmsGetCurrent>().loaded);
        FinishParameterRead(LocalModem(1));
        // The meter poll would interleave its own commands.
        window.checkDiagEn->setChecked(false);
        if (!window.IsActiveChild())
            window.SetFocusToWindow();
        return window;
    }

    // The simulated modem's serial number ("BCD").
    static constexpr std::uint32_t SimSerial = 564;

    // Opens the window and lets it read the local modem (unit 1, the simulated modem's
    // serial number).
    formOffLine& OpenRead()
    {
        DetachTimers(GlobalWindow<formOffLine>());
        DiagWindows::ShowOfflineDiagnostics();
        formOffLine& window = GlobalWindow<formOffLine>();
        EXPECT_TRUE(window.loaded);
        ModemParmImage image = LocalModem(1);
        image.Identity.serialNumber = SimSerial;
        FinishParameterRead(image);
        window.checkDiagEn->setChecked(false);
        if (!window.IsActiveChild())
            window.SetFocusToWindow();
        return window;
    }

    // An F key pressed on the window (no modifier).
    static void PressF(formOffLine& window, int keyCode)
    {
        int key = keyCode;
        window.Form_KeyDown(key, 0);
    }

    std::size_t Count(const std::string& command) const
    {
        return static_cast<std::size_t>(
            std::count(sim.Commands().begin(), sim.Commands().end(), command));
    }
};

TEST_F(OfflineWindow, ReadsTheLocalParametersThenPollsTheLocalUnitAndShowsItsStatus)
{
    sim.SetReply("DIAG", DiagReply("001"));
    formOffLine& window = Open();
    ASSERT_TRUE(window.IsActiveChild());
    // The read was taken and the (empty) test parameters applied: nothing outstanding.
    EXPECT_EQ(window.step(), formOffLine::StepIdle);
    EXPECT_EQ(window.textLocalId->Text(), "1");
    EXPECT_EQ(window.remoteWaitLimit, 3);
    EXPECT_EQ(window.testParmLast, -1);
    ASSERT_EQ(window.unitStatus.size(), 1u);
    EXPECT_TRUE(window.unitStatus[0].ParmsRead);
    EXPECT_EQ(window.unitStatus[0].TxTimeout, 45);

    window.buttonDiagsRead_Click();
    EXPECT_EQ(window.step(), formOffLine::StepDiagAck);
    EXPECT_EQ(window.activity, formOffLine::ActivityPoll);
    ASSERT_TRUE(Until([&] { return window.step() == formOffLine::StepIdle; }));

    EXPECT_EQ(sim.Commands().back(), "DIAG");
    EXPECT_EQ(window.activity, formOffLine::ActivityIdle);
    EXPECT_EQ(Text(window.labelUnitId), "1");
    EXPECT_EQ(Text(window.labelRssiLevel), "-85 dBm");
    EXPECT_EQ(Text(window.labelBatteryVoltage), "13.8 V");
    EXPECT_EQ(Text(window.labelTemperature), "25 C");
    EXPECT_EQ(Text(window.labelFwdPwr), "0.0 W");
    EXPECT_EQ(Text(window.labelPreambleGood), "10");
    EXPECT_EQ(Text(window.labelPreambleTotal), "10");
    EXPECT_EQ(Text(window.labelTxTimeout), "45 S");
    // Line 1 is an output, grounded; line 2 an input shown as a voltage.
    EXPECT_EQ(Text(window.labelExt1), "ON (Grounded)");
    EXPECT_TRUE(window.checkExt1OutputOn->isChecked());
    EXPECT_TRUE(window.checkExt1OutputOn->isEnabled());
    EXPECT_EQ(Text(window.labelExt2), "12.0 V");
    EXPECT_FALSE(window.checkExt2OutputOn->isEnabled());
    // Powers follow the dBm choice at once.
    window.checkDbmPwr->setChecked(true);
    EXPECT_EQ(Text(window.labelFwdPwr), "0.0 dBm");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(OfflineWindow, AnUnansweredPollIsSentFourTimesThenEndsWithoutAMessage)
{
    formOffLine& window = Open();
    sim.SetSilent(true);
    window.buttonDiagsRead_Click();
    ASSERT_TRUE(Until([&] { return Count("DIAG") == 1; }));

    for (int resend = 1; resend <= 3; ++resend) {
        window.timerResponse_Timer();
        EXPECT_EQ(window.step(), formOffLine::StepDiagAck);
        EXPECT_EQ(window.rule.retryCount, resend);
        ASSERT_TRUE(Until([&] { return Count("DIAG") == static_cast<std::size_t>(resend + 1); }));
    }
    EXPECT_EQ(mainWindow.counted, 3);
    window.timerResponse_Timer();
    EXPECT_EQ(window.step(), formOffLine::StepIdle);
    EXPECT_EQ(window.activity, formOffLine::ActivityIdle);
    EXPECT_EQ(Count("DIAG"), 4u);
    EXPECT_TRUE(boxes.Boxes().empty());

    // Another window taking the focus abandons a poll under way.
    window.buttonDiagsRead_Click();
    EXPECT_EQ(window.activity, formOffLine::ActivityPoll);
    GlobalWindow<formParmsGetCurrent>().Show();
    ASSERT_FALSE(window.IsActiveChild());
    EXPECT_EQ(window.activity, formOffLine::ActivityIdle);
    EXPECT_EQ(window.step(), formOffLine::StepIdle);
    ASSERT_TRUE(Until([&] { return Count("DIAG") == 5; }));
    window.timerResponse_Timer();
    EXPECT_EQ(window.step(), formOffLine::StepIdle);
}

TEST_F(OfflineWindow, ARemoteNotYetReadIsAskedForItsBannerAndListBeforeItsPoll)
{
    SetStations({{1, -1}, {5, -1}});
    ModemParmImage remote = LocalModem(5);
    remote.Dev0.TxTimeout = 0;
    remote.Dev0.ExternalIo = 0x30;
    sim.SetDeviceList(0, Dev0Pairs(remote));
    sim.SetReply("DIAG", DiagReply("005"));
    formOffLine& window = Open();
    // The local unit is not listed among the remotes.
    ASSERT_EQ(window.comboRemoteIDs->count(), 1);
    EXPECT_EQ(window.comboRemoteIDs->itemText(0), "5");
    ASSERT_EQ(window.unitStatus.size(), 2u);
    EXPECT_EQ(window.unitStatus[1].IoFlags, 0x30);

    window.optionRemote->setChecked(true);
    // Keying a remote whose parameters are unknown is refused.
    window.TxOn();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "You need to Get Diagnostics from Remote Modem 5 first,\r\n"
                                    "to determine if the Tx Timeout is Disabled.");
    EXPECT_EQ(window.step(), formOffLine::StepIdle);

    window.buttonDiagsRead_Click();
    EXPECT_EQ(window.activity, formOffLine::ActivityUnitParms);
    EXPECT_TRUE(window.pendingGetDiags);
    ASSERT_TRUE(Until([&] { return Count("DIAG") == 1 && window.step() == formOffLine::StepIdle; }));
    const std::vector<std::string> tail(sim.Commands().end() - 3, sim.Commands().end());
    EXPECT_EQ(tail, (std::vector<std::string>{"", "DEV00NOVPARD", "DIAG"}));
    EXPECT_TRUE(window.unitStatus[1].ParmsRead);
    EXPECT_EQ(window.unitStatus[1].TxTimeout, 0);
    EXPECT_EQ(Text(window.labelUnitId), "5");

    // Now known: a Tx timeout of 0 refuses keying, naming the unit.
    window.TxOn();
    EXPECT_EQ(boxes.LastBox().text, "Remote Modem 5 has Tx Timeout Disabled!\r\n"
                                    "The Remote Modem will not unkey the Transmitter!");
    EXPECT_EQ(Count("TXON 1"), 0u);
}

TEST_F(OfflineWindow, AScanSkipsRemotesThatDoNotAnswerAndEndsWhereItBegan)
{
    SetStations({{1, -1}, {5, -1}, {9, -1}});
    formOffLine& window = Open();
    ASSERT_EQ(window.comboRemoteIDs->count(), 2);
    window.optionRemote->setChecked(true);
    window.optionRemoteList->setChecked(true);
    window.comboRemoteIDs->setCurrentIndex(1);
    sim.SetSilent(true);

    window.buttonDiagsRead_Click();
    EXPECT_TRUE(window.scanAll);
    EXPECT_EQ(window.unitsToPoll, 3);
    EXPECT_EQ(window.panelProgress->FloodPercent(), 33);
    // Every step runs out of time: the local unit's poll, then each remote's banner.
    for (int tick = 0; tick < 20 && window.activity != formOffLine::ActivityIdle; ++tick)
        window.timerResponse_Timer();
    EXPECT_EQ(window.activity, formOffLine::ActivityIdle);
    EXPECT_EQ(window.step(), formOffLine::StepIdle);
    EXPECT_EQ(boxes.CountBoxesContaining("Unit not responding with Device 0!"), 2u);
    EXPECT_EQ(window.comboRemoteIDs->currentIndex(), 1);
    EXPECT_EQ(window.panelProgress->FloodPercent(), 0);
}

TEST_F(OfflineWindow, FiveKeysTheLocalTransmitterForItsTimeoutPeriod)
{
    formOffLine& window = Open();
    struct Case {
        std::int16_t txTimeout;
        int interval;
        std::int16_t extraTicks;
    };
    // Periods from 61 s on run as two ticks of half the period (halves to even).
    std::size_t keyed = 0;
    for (const Case c : {Case{45, 45000, 0}, Case{120, 60000, 1}, Case{61, 30000, 1}}) {
        window.transmitting = false;
        window.unitStatus[0].TxTimeout = c.txTimeout;
        int key = KeyCodes::KeyF5;
        window.Form_KeyDown(key, 0);
        EXPECT_EQ(key, 0);
        EXPECT_TRUE(window.transmitting);
        EXPECT_EQ(window.timerTxDisplay->interval(), c.interval) << c.txTimeout;
        EXPECT_EQ(window.txDisplayExtraTicks, c.extraTicks) << c.txTimeout;
        // The unit acknowledges and answers ":Ok"; the forward power read ends the request.
        ++keyed;
        ASSERT_TRUE(Until([&] { return Count("TXON 1") == keyed && window.step() == formOffLine::StepIdle; }));
        EXPECT_EQ(sim.Commands().back(), "GETRawFWPOWER");
    }
    EXPECT_EQ(Text(window.labelXcvrStatus), "Tx'ing");

    // The end of the keyed period returns to receive.
    window.timerTxDisplay_Timer();
    EXPECT_TRUE(window.transmitting);
    window.timerTxDisplay_Timer();
    EXPECT_FALSE(window.transmitting);
    EXPECT_EQ(Text(window.labelXcvrStatus), "Rx'ing");

    // F5 with Shift does nothing.
    int key = KeyCodes::KeyF5;
    window.Form_KeyDown(key, 1);
    EXPECT_EQ(key, KeyCodes::KeyF5);
    EXPECT_FALSE(window.transmitting);
}

// The window keyed the modem on the cable with F5 (the unit read has the simulated modem's
// serial number, 564) and is closed: its Close button, its close box, the program's quit, or
// Close after F6. A unit still keyed hears "TXOFF" while the window waits for its answer, and
// the window goes once it has answered (a quit follows then); F6's acknowledged "TXOFF" leaves
// nothing to switch off. The window opened again shows receive and keys nothing.
TEST_F(OfflineWindow, AUnitKeyedIsSwitchedOffBeforeTheWindowGoesWhicheverWayItCloses)
{
    enum class Close { Button, Box, Quit };
    struct Case {
        const char* name;
        Close by;
        bool f6First;
    };
    for (const Case c : {Case{"Close", Close::Button, false}, Case{"close box", Close::Box, false},
                         Case{"quit", Close::Quit, false}, Case{"F6 then Close", Close::Button, true}}) {
        SCOPED_TRACE(c.name);
        formOffLine& window = OpenRead();
        ASSERT_TRUE(window.IsActiveChild());
        PressF(window, KeyCodes::KeyF5);
        ASSERT_TRUE(Until([&] { return sim.Keyed() && window.step() == formOffLine::StepIdle; }));
        if (c.f6First) {
            PressF(window, KeyCodes::KeyF6);
            ASSERT_TRUE(Until([&] { return !sim.Keyed() && window.step() == formOffLine::StepIdle; }));
        }
        const std::size_t txOffs = Count("TXOFF");
        const int quits = mainWindow.mainWindowCloses;
        bool unloaded = false;
        switch (c.by) {
        case Close::Button:
            window.buttonClose->click();
            break;
        case Close::Box:
            unloaded = window.Unload(ToolWindow::UnloadMode::ControlMenu);
            break;
        case Close::Quit:
            unloaded = window.Unload(ToolWindow::UnloadMode::MdiForm);
            break;
        }
        if (c.f6First) {
            EXPECT_FALSE(window.loaded);
            EXPECT_EQ(Count("TXOFF"), txOffs); // no second "TXOFF"
        } else {
            EXPECT_FALSE(unloaded);
            EXPECT_TRUE(window.loaded); // until the unit has answered
            EXPECT_NE(window.step(), formOffLine::StepIdle); // its "TXOFF" awaits the answer
            ASSERT_TRUE(Until([&] { return !window.loaded; }));
            EXPECT_EQ(Count("TXOFF"), txOffs + 1);
            EXPECT_EQ(sim.Commands().back(), "TXOFF");
        }
        EXPECT_FALSE(sim.Keyed());
        EXPECT_EQ(mainWindow.mainWindowCloses, quits + (c.by == Close::Quit && !c.f6First ? 1 : 0));
        EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    }

    const std::size_t seen = sim.Commands().size();
    formOffLine& window = OpenRead();
    EXPECT_EQ(Text(window.labelXcvrStatus), "Rx'ing");
    EXPECT_FALSE(window.transmitting);
    window.buttonClose->click();
    EXPECT_FALSE(window.loaded);
    EXPECT_EQ(sim.Commands().size(), seen);
    EXPECT_FALSE(sim.Keyed());
}

// The close's "TXOFF" unanswered: sent four times in all, then the window goes and the link
// remembers the unit keyed, for the read that finds it to switch it off. A quit that follows
// the close says which unit it could not switch off.
TEST_F(OfflineWindow, AnUnansweredSwitchOffAtTheCloseLeavesTheUnitToTheLink)
{
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "Close");
        sim.SetSilent(false);
        formOffLine& window = OpenRead();
        PressF(window, KeyCodes::KeyF5);
        ASSERT_TRUE(Until([&] { return sim.Keyed() && window.step() == formOffLine::StepIdle; }));
        sim.SetSilent(true);
        const std::size_t txOffs = Count("TXOFF");
        const int quits = mainWindow.mainWindowCloses;
        if (quit)
            EXPECT_FALSE(window.Unload(ToolWindow::UnloadMode::MdiForm));
        else
            window.buttonClose->click();
        ASSERT_TRUE(Until([&] { return Count("TXOFF") == txOffs + 1; }));
        for (std::size_t resend = 1; resend <= 3; ++resend) {
            window.timerResponse_Timer();
            ASSERT_TRUE(Until([&] { return Count("TXOFF") == txOffs + resend + 1; }));
            EXPECT_TRUE(window.loaded);
        }
        window.timerResponse_Timer();
        EXPECT_FALSE(window.loaded);
        EXPECT_EQ(Count("TXOFF"), txOffs + 4);
        EXPECT_EQ(mainWindow.mainWindowCloses, quits + (quit ? 1 : 0));
        const auto& left = ComGen::PrimaryComm().KeyedUnitsLeft();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].unit.Serial(), SimSerial);
        if (quit) {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.LastBox().text, std::string(formOffLine::QuitNotSwitchedOffMessage) + "564).\r\n" +
                                                formOffLine::QuitNotSwitchedOffTail);
        } else {
            EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
        }
    }
}

// A remote (station 5, its Tx timeout known) keyed over QSP: the close sends "TXOFF" to that
// remote, not to the modem on the cable, and its acknowledgement ends the close.
TEST_F(OfflineWindow, TheCloseSwitchesOffTheRemoteItKeyed)
{
    SetStations({{1, -1}, {5, -1}});
    sim.SetDeviceList(0, Dev0Pairs(LocalModem(5)));
    sim.SetReply("DIAG", DiagReply("005"));
    formOffLine& window = OpenRead();
    window.optionRemote->setChecked(true);
    window.buttonDiagsRead_Click();
    ASSERT_TRUE(Until([&] { return Count("DIAG") == 1 && window.step() == formOffLine::StepIdle; }));
    PressF(window, KeyCodes::KeyF5);
    ASSERT_TRUE(Until([&] { return Count("TXON 1") == 1 && window.step() == formOffLine::StepIdle; }));
    const std::string remote = sim.CommandUnits().back(); // the letters "TXON 1" went to
    EXPECT_EQ(sim.Commands().back(), "TXON 1");
    EXPECT_EQ(Text(window.labelXcvrStatus), "Tx'ing");

    window.buttonClose->click();
    EXPECT_TRUE(window.loaded);
    ASSERT_TRUE(Until([&] { return !window.loaded; }));
    EXPECT_EQ(Count("TXOFF"), 1u);
    EXPECT_EQ(sim.Commands().back(), "TXOFF");
    EXPECT_EQ(sim.CommandUnits().back(), remote);
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
}

// News that a transmitter is off ends the window's keying only when it is news of the unit it
// keyed. The unit restarts with no line event since the keying: the keying has ended, the window
// shows receive and its close sends nothing. After a line event (DSR fell) the keying is the
// link's to end: a restart frame from the unit on the cable before any read of it ends nothing,
// and the close leaves the mark for the read that finds the unit keyed.
TEST_F(OfflineWindow, OnlyNewsOfTheUnitKeyedEndsTheKeying)
{
    for (const bool lineEventFirst : {false, true}) {
        SCOPED_TRACE(lineEventFirst ? "after a line event" : "no line event");
        formOffLine& window = OpenRead();
        PressF(window, KeyCodes::KeyF5);
        ASSERT_TRUE(Until([&] { return sim.Keyed() && window.step() == formOffLine::StepIdle; }));
        if (lineEventFirst) {
            Platform::SetLinelessDsr(pty.SlavePath(), false);
            ASSERT_TRUE(Until([] { return !ComGen::PrimaryComm().GetDSR(); }));
            Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
            ASSERT_TRUE(Until([] { return ComGen::PrimaryComm().GetDSR(); }));
            EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
        }
        sim.SendRestart(); // the unit on the cable restarted (the simulated one stops keying)
        ASSERT_TRUE(Until([&] { return GlobalWindow<formParmsGetCurrent>().loaded; }));
        EXPECT_EQ(Text(window.labelXcvrStatus), "Rx'ing");
        EXPECT_FALSE(window.transmitting);
        // The mark stays: the unit that restarted was not read since the line event.
        EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), lineEventFirst ? 1u : 0u);

        const std::size_t seen = sim.Commands().size();
        window.buttonClose->click();
        EXPECT_FALSE(window.loaded);
        EXPECT_EQ(sim.Commands().size(), seen);
        EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), lineEventFirst ? 1u : 0u);
        if (GlobalWindow<formParmsGetCurrent>().loaded)
            GlobalWindow<formParmsGetCurrent>().Unload();
    }
}

TEST_F(OfflineWindow, TheOutputBoxesSetOrClearTheirLineAndARequestMadeMeanwhileWaits)
{
    formOffLine& window = Open();
    {
        const QSignalBlocker quiet1(window.checkExt1OutputOn);
        const QSignalBlocker quiet2(window.checkExt2OutputOn);
        window.checkExt1OutputOn->setChecked(true);
        window.checkExt2OutputOn->setChecked(false);
    }
    window.SetExtOutput1();
    EXPECT_EQ(window.step(), formOffLine::StepExt1Ack);
    EXPECT_FALSE(window.pendingExt1);
    // Line 2 waits for line 1's command to end, then goes out by itself.
    window.SetExtOutput2();
    EXPECT_TRUE(window.pendingExt2);
    EXPECT_EQ(window.step(), formOffLine::StepExt1Ack);
    ASSERT_TRUE(Until([&] { return Count("EXT2C") == 1u && window.step() == formOffLine::StepIdle; }));
    EXPECT_EQ(Count("EXT1S"), 1u);
    EXPECT_FALSE(window.pendingExt2);
    const auto ext1 = std::find(sim.Commands().begin(), sim.Commands().end(), "EXT1S");
    const auto ext2 = std::find(sim.Commands().begin(), sim.Commands().end(), "EXT2C");
    EXPECT_LT(ext1, ext2);
}

TEST_F(OfflineWindow, TheMeterPollAsksForTheReadingOfTheStateAndShowsIt)
{
    sim.SetReply("GETRSSI", "001:RSSI: -85 dBm");
    sim.SetReply("GETPEAK", "001:Peak: 1.5 Volts");
    sim.SetReply("GETFWPOWER", "001:Forward Power: 2.0 Watts");
    sim.SetReply("GETRVPOWER", "001:Reverse Power: 0.5 Watts");
    formOffLine& window = Open();
    window.checkDiagEn->setChecked(true);
    struct Case {
        bool transmitting;
        bool peakOrReverse;
        const char* command;
        const char* shown;
    };
    for (const Case c : {Case{false, false, "GETRSSI", "-85 dBm"}, Case{false, true, "GETPEAK", "1.5 V"},
                         Case{true, false, "GETFWPOWER", "2.0 W"}, Case{true, true, "GETRVPOWER", "0.5 W"}}) {
        window.transmitting = c.transmitting;
        window.checkPeakAndRevPwr->setChecked(c.peakOrReverse);
        window.timerDiagnostics_Timer();
        ASSERT_NE(window.step(), formOffLine::StepIdle) << c.command;
        ASSERT_TRUE(Until([&] { return window.step() == formOffLine::StepIdle; })) << c.command;
        EXPECT_EQ(sim.Commands().back(), c.command);
        EXPECT_EQ(Text(window.labelCurrentLevel), c.shown);
    }
    // An answer that never completes ends its step after one interval, without a resend.
    sim.SetSilent(true);
    window.timerDiagnostics_Timer();
    window.timerResponse_Timer();
    EXPECT_EQ(window.step(), formOffLine::StepIdle);
    EXPECT_EQ(mainWindow.counted, 0);
    // No poll while a command is outstanding, or with the box cleared.
    window.rule.cmdStep = formOffLine::StepDiagReply;
    window.timerDiagnostics_Timer();
    EXPECT_EQ(window.step(), formOffLine::StepDiagReply);
    window.rule.cmdStep = formOffLine::StepIdle;
    window.checkDiagEn->setChecked(false);
    window.timerDiagnostics_Timer();
    EXPECT_EQ(window.step(), formOffLine::StepIdle);
}

TEST_F(OfflineWindow, SaveWritesTheLogAndNoAtTheQuestionAppendsASecondBlock)
{
    sim.SetReply("DIAG", DiagReply("001"));
    formOffLine& window = Open();
    window.buttonDiagsRead_Click();
    ASSERT_TRUE(Until([&] { return window.step() == formOffLine::StepIdle; }));

    const std::string log = Path("offline.txt");
    boxes.AnswerFile(log);
    window.buttonSave_Click();
    ASSERT_EQ(boxes.Files().size(), 1u);
    EXPECT_EQ(boxes.Files()[0].request.title, "Save Offline Diagnostics File As");
    EXPECT_EQ(boxes.Files()[0].request.filterIndex, 2);
    EXPECT_EQ(window.logFileName, log);
    const std::string row = "    1   -85   13.8     25   0.0   0.0     10     10";
    EXPECT_EQ(row.size(), 51u);
    auto lines = Lines(ReadFile(log));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].size(), 20u); // "hh:mm:ss  mm/dd/yyyy"
    EXPECT_EQ(lines[0].substr(8, 2), "  ");
    EXPECT_EQ(lines[1], formOffLine::LogHeader);
    EXPECT_EQ(lines[2], row);
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "");

    boxes.AnswerFile(log);
    boxes.Answer(Platform::MsgResult::No);
    window.buttonSave_Click();
    EXPECT_EQ(boxes.LastBox().text, log + " already exists!\r\nDo you want to over-write the file?\r\n"
                                          "Click Yes to Over-Write File.\r\n"
                                          "Click No to Append Data to End of File.\r\n"
                                          "Click Cancel to Save Nothing.");
    lines = Lines(ReadFile(log));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[6], formOffLine::LogHeader);
    EXPECT_EQ(lines[7], row);

    // Cancel at the question leaves the file as it is; a cancelled dialog writes nothing.
    boxes.AnswerFile(log);
    boxes.Answer(Platform::MsgResult::Cancel);
    window.buttonSave_Click();
    boxes.AnswerFile(std::nullopt);
    window.buttonSave_Click();
    EXPECT_EQ(Lines(ReadFile(log)).size(), 10u);
}

TEST_F(OfflineWindow, SettingsKeepPositionAndLogFileOnlyOnceTheWindowWasShown)
{
    formOffLine& window = GlobalWindow<formOffLine>();
    window.RestoreFormParameters(ini, formOffLine::SectionName);
    window.SaveFormParameters(ini, formOffLine::SectionName);
    EXPECT_EQ(General::ReadIni(ini, formOffLine::SectionName, "Offline Diagnostics File", "none"), "none");

    Open();
    window.logFileName = Path("mine.txt");
    window.Unload();
    window.SaveFormParameters(ini, formOffLine::SectionName);
    EXPECT_EQ(General::ReadIni(ini, formOffLine::SectionName, "Offline Diagnostics File", ""),
              Path("mine.txt"));
    window.logFileName.clear();
    window.RestoreFormParameters(ini, formOffLine::SectionName);
    EXPECT_EQ(window.logFileName, Path("mine.txt"));
}

} // namespace
