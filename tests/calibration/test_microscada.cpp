// The external I/O test against the simulated modem.
#include "calib_fixture.h"

#include "calibration/ui/calibrationwindows.h"
#include "calibration/ui/formmicroscada.h"
#include "diagnostics/stationfilter.h"
#include "foundation/ui/textnum.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

namespace {

// Adds a station filter of three stations to the calibration fixture. Station 1 is the simulated
// unit's own address, so the window can offer 5 and 300 as remote units.
class MicroScada : public CalWindowTest {
protected:
    void SetUp() override
    {
        CalWindowTest::SetUp();
        Diagnostics::ResetStationFilter(Diagnostics::StationFilter);
        const std::int16_t ids[] = {1, 5, 300};
        for (std::size_t i = 0; i < std::size(ids); ++i)
            Diagnostics::StationFilter.Entries[i].StationId = ids[i];
        // The entries are written directly, so the count has to be set by hand to match them.
        Diagnostics::StationFilter.Count = 3;
        sim.SetAnswerAltFunction(true);
    }
    void TearDown() override
    {
        // The windows close before the filter is emptied, because the filter is global and
        // outlives the test.
        CalWindowTest::TearDown();
        Diagnostics::ResetStationFilter(Diagnostics::StationFilter);
    }

    // Opens the window and takes it through its parameter read, ticking the service's start timer
    // by hand since the fixture detached the service timers. It returns once the service has
    // unloaded, the window is idle and the station list is built. It uses EXPECT because ASSERT
    // needs a function returning void, so a failed wait does not stop the calling test.
    formMicroScada& OpenRead()
    {
        CalibrationWindows::OpenMicroScada();
        formMicroScada& w = GlobalWindow<formMicroScada>();
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        EXPECT_TRUE(Pump([&] { return service.loaded; }));
        service.timerAutoStart_Timer();
        EXPECT_TRUE(Pump([&] { return !service.loaded && w.testState == ScadaIdle && w.listReady; }, 15000));
        return w;
    }
    bool Idle(formMicroScada& w) { return Pump([&] { return w.testState == ScadaIdle; }); }
    static std::string Text(const QLabel* label) { return label->text().toStdString(); }
};

TEST_F(MicroScada, LocalUnitShowsAndSwitchesItsOutputLine)
{
    formMicroScada& w = OpenRead();
    // Emptied by the window as it loads and by the read service as its read starts (both reach
    // the one main window).
    EXPECT_EQ(mainWindow.cleared, 2);
    // The address read from the modem, not the 7 that the fixture put into UserParms.
    EXPECT_EQ(w.textLocalId->Text(), "1");
    // The filter's stations without the local one.
    ASSERT_EQ(w.comboRemoteIDs->count(), 2);
    EXPECT_EQ(w.comboRemoteIDs->itemText(0).toStdString(), "5");
    EXPECT_EQ(w.comboRemoteIDs->itemText(1).toStdString(), "300");
    EXPECT_EQ(Text(w.labelUnitId), "-");

    // Remembers how many commands the modem has heard, so that the checks below leave out those of
    // the parameter read.
    const std::size_t start = sim.Commands().size();
    w.buttonDiagsRead_Click();
    ASSERT_TRUE(Idle(w));
    // The local unit's lines are known from its parameters: line 1 is an output.
    EXPECT_EQ(CommandsFrom(start), (std::vector<std::string>{"DIAG"}));
    EXPECT_EQ(sim.CommandFunctions().back(), 's');
    EXPECT_EQ(Text(w.labelUnitId), "1");
    EXPECT_EQ(Text(w.labelExt1), "ON (Grounded)"); // 0.9 V
    EXPECT_TRUE(w.checkExt1OutputOn->isChecked());
    EXPECT_TRUE(w.checkExt1OutputOn->isEnabled());
    EXPECT_EQ(Text(w.labelExt2), "12.0 V");
    EXPECT_FALSE(w.checkExt2OutputOn->isEnabled());

    // Switching line 1 off: the command, then the status again.
    w.checkExt1OutputOn->click();
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(CommandsFrom(start + 1), (std::vector<std::string>{"EXT1C", "DIAG"}));
    EXPECT_EQ(Text(w.labelExt1), "OFF (Open)");
    EXPECT_FALSE(w.checkExt1OutputOn->isChecked());
}

TEST_F(MicroScada, ActivationKeepsTheListAndDisplayOfAFilterWithNothingNew)
{
    // An empty filter, and one whose other IDs are invalid or repeated.
    const std::vector<std::vector<std::int16_t>> filters{{}, {1, 7, 0, 255, 2000, 7}};
    for (const auto& ids : filters) {
        Diagnostics::ResetStationFilter(Diagnostics::StationFilter);
        for (std::size_t i = 0; i < ids.size(); ++i)
            Diagnostics::StationFilter.Entries[i].StationId = ids[i];
        Diagnostics::StationFilter.Count = static_cast<std::int16_t>(ids.size());
        formMicroScada& w = OpenRead();
        // Of the second filter 7 alone remains: 1 is the local unit, 0, 255 and 2000 are not valid
        // IDs, and the last 7 is a repeat.
        EXPECT_EQ(w.comboRemoteIDs->count(), ids.empty() ? 0 : 1);
        w.buttonDiagsRead_Click();
        ASSERT_TRUE(Idle(w));
        ASSERT_EQ(Text(w.labelUnitId), "1");
        // The unit label starts as "-", so a \"1\" that survives this call shows that the
        // activation did not reset the display.
        w.Form_Activate();
        EXPECT_EQ(Text(w.labelUnitId), "1") << ids.size();
        EXPECT_TRUE(w.unitStatus[0].statusRead);
        // Unloads the window so that the next round opens it afresh and builds its list from the
        // new filter.
        w.Unload();
    }
}

TEST_F(MicroScada, OutputBoxActsOnTheUnitChosenNotTheOneAddressedLast)
{
    formMicroScada& w = OpenRead();
    w.buttonDiagsRead_Click(); // the local unit: line 1 is an output
    ASSERT_TRUE(Idle(w));
    // The remote unit 5 says its line 1 is no output.
    w.optionRemote->setChecked(true);
    w.comboRemoteIDs->setCurrentIndex(0);
    w.buttonDiagsRead_Click();
    // Slot 0 of unitStatus is the local unit and a remote one sits at its list index plus 1, so
    // station 5 is slot 1. Waiting for statusRead too keeps the wait from ending on an idle state
    // before the status has come.
    ASSERT_TRUE(Pump([&] { return w.testState == ScadaIdle && w.unitStatus[1].statusRead; }));
    sim.SetInputLine(1, true);
    w.checkExt1OutputOn->click();
    ASSERT_TRUE(Pump([&] { return w.testState == ScadaIdle && sim.Commands().back() == "DIAG"; }));
    ASSERT_EQ(w.unitStatus[1].status.IoFlags & 0x10, 0);
    sim.SetInputLine(1, false);

    // Back to the local unit, whose line 1 box is the one the operator clicks.
    w.optionLocal->setChecked(true);
    // The box follows the flags kept for the local unit, although the last status received came
    // from unit 5 and had the output bit cleared.
    ASSERT_TRUE(w.checkExt1OutputOn->isEnabled());
    const std::size_t start = sim.Commands().size();
    w.checkExt1OutputOn->click();
    // Waits for both commands, since being idle alone does not show that the click has led to
    // anything.
    ASSERT_TRUE(Pump([&] { return w.testState == ScadaIdle && sim.Commands().size() >= start + 2; }));
    EXPECT_EQ(CommandsFrom(start), (std::vector<std::string>{"EXT1C", "DIAG"}));
    EXPECT_EQ(sim.CommandFunctions()[start], 's');
}

TEST_F(MicroScada, RemoteUnitIsAskedForItsDeviceListFirst)
{
    formMicroScada& w = OpenRead();
    w.optionRemote->setChecked(true);
    EXPECT_TRUE(w.comboRemoteIDs->isEnabled());
    w.comboRemoteIDs->setCurrentIndex(1); // 300
    const std::size_t start = sim.Commands().size();
    w.buttonDiagsRead_Click();
    // A unit whose lines are not yet known is asked for its device parameters before its status,
    // so one click sends two commands.
    ASSERT_TRUE(Pump([&] { return w.testState == ScadaIdle && sim.Commands().size() == start + 2; }));
    EXPECT_EQ(CommandsFrom(start), (std::vector<std::string>{"DEV00NOVPARD", "DIAG"}));
    EXPECT_EQ(sim.CommandFunctions()[start], 's');
    EXPECT_EQ(sim.CommandFunctions()[start + 1], 't');
    // ParmsRead is remembered per unit, which is why the second click below adds just one command,
    // the third in total.
    EXPECT_TRUE(w.unitStatus[2].status.ParmsRead);
    EXPECT_TRUE(w.unitStatus[2].statusRead);
    // The second request goes out at once.
    w.buttonDiagsRead_Click();
    ASSERT_TRUE(Pump([&] { return w.testState == ScadaIdle && sim.Commands().size() == start + 3; }));
    EXPECT_EQ(sim.Commands().back(), "DIAG");
}

TEST_F(MicroScada, LineThatIsNotAnOutputShowsItsVoltage)
{
    formMicroScada& w = OpenRead();
    w.buttonDiagsRead_Click();
    ASSERT_TRUE(Idle(w));
    sim.SetInputLine(1, true);
    w.checkExt1OutputOn->click();
    ASSERT_TRUE(Pump([&] { return w.testState == ScadaIdle && sim.Commands().back() == "DIAG"; }));
    EXPECT_EQ(w.unitStatus[0].status.IoFlags & 0x10, 0);
    // The same 0.9 V reads \"ON (Grounded)\" while the line is an output; the output flag decides
    // which form is shown.
    EXPECT_EQ(Text(w.labelExt1), "0.9 V");
    EXPECT_FALSE(w.checkExt1OutputOn->isEnabled());
}

TEST_F(MicroScada, RequestsWhileBusyRunOneAtATime)
{
    formMicroScada& w = OpenRead();
    const std::size_t start = sim.Commands().size();
    w.buttonDiagsRead_Click();
    w.buttonDiagsRead_Click();
    w.buttonDiagsRead_Click(); // adds nothing to the one queued
    // The waiting request is a flag, not a count: the first click runs, the second sets the flag
    // and the third finds it set, so three clicks send two commands.
    EXPECT_TRUE(w.pendingDiags);
    ASSERT_TRUE(Pump([&] { return w.testState == ScadaIdle && !w.pendingDiags; }));
    EXPECT_EQ(CommandsFrom(start), (std::vector<std::string>{"DIAG", "DIAG"}));
}

TEST_F(MicroScada, UnansweredStatusIsResentThreeTimesWithoutAMessage)
{
    formMicroScada& w = OpenRead();
    sim.SetSilent(true);
    // Includes the first \"DIAG\", which the click below sends, so that start + resend is the
    // total after that many resends.
    const std::size_t start = sim.Commands().size() + 1;
    w.buttonDiagsRead_Click();
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() == start; }));
    // Time-outs are ticked by hand. The state stays at waiting for the acknowledgement through
    // three resends, making four sends in all.
    for (std::size_t resend = 1; resend <= 3; ++resend) {
        w.timerResponse_Timer();
        EXPECT_EQ(w.testState, ScadaDiagAck);
        ASSERT_TRUE(Pump([&] { return sim.Commands().size() == start + resend; }));
    }
    // Just the resends count on the main window's test number, not the first send.
    EXPECT_EQ(mainWindow.counted, 3);
    // The fourth time-out gives up: the window goes idle without a message box, and the voltage
    // label stays blank.
    w.timerResponse_Timer();
    EXPECT_EQ(w.testState, ScadaIdle);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(Text(w.labelExt1), "---- V");
}

TEST_F(MicroScada, LateStatusOfTheUnitPolledBeforeIsNotShownForTheUnitNowAddressed)
{
    formMicroScada& w = OpenRead();
    w.optionRemote->setChecked(true);
    w.comboRemoteIDs->setCurrentIndex(1); // 300
    w.buttonDiagsRead_Click();
    ASSERT_TRUE(Pump([&] { return w.testState == ScadaIdle && w.unitStatus[2].statusRead; }));
    // Keeps what unit 300 reported. The late frame carries 07.7 V for both lines, so showing it by
    // mistake would change this text.
    const std::string line1 = Text(w.labelExt1);

    // Unit 5's status comes late, after its acknowledgement, while 300 is addressed.
    const std::string late = std::string(1, '\x06') +
        SimModem::Frame(General::UnitIdToLetters(5), 0, 's',
                        "005:Unit ID=005,FPWR=05.0,RPWR=00.3,RSSI=-080,Remote RSSI=-070,TEMP=+025,"
                        "SWB+=13.8,PEAK=01.5,EXT1=07.7,EXT2=07.7,Good=014,Total=015",
                        true);
    const std::size_t start = sim.Commands().size();
    // The click comes before the frame is written, so the window is already waiting for 300 when
    // unit 5's status reaches it.
    w.buttonDiagsRead_Click();
    // Goes straight onto the line rather than through the simulated modem's replies, which still
    // answer the request to 300.
    ASSERT_TRUE(pty.WriteMaster(late));
    ASSERT_TRUE(Pump([&] { return w.testState == ScadaIdle && sim.Commands().size() > start; }));
    EXPECT_EQ(Text(w.labelExt1), line1);
}

} // namespace
