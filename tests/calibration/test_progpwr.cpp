// The power table calibration against the simulated modem.
#include "calib_fixture.h"

#include "calibration/ui/calibrationwindows.h"
#include "calibration/ui/formprogpwr.h"
#include "diagnostics/levelconv.h"
#include "diagnostics/levelcurve.h"
#include "foundation/ui/keys.h"
#include "modem/ui/commandretryrule.h"
#include "modem/zoruvurtx.h"
#include "radio/radionames.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

using ProgPwr = CalWindowTest;

std::string Label(const QLabel* label)
{
    return label->text().toStdString();
}

// Takes one raw power reading from the modem.
void Reading(SimModem& sim, formProgPwr& w, int value)
{
    char reply[40];
    std::snprintf(reply, sizeof reply, "001:Raw_Forward Power: %02X", value);
    sim.SetReply("GETRawFWPOWER", reply);
    w.timerDiagnostics_Timer();
    ASSERT_EQ(w.stepState, PwrStepReading);
    // Back to idle (or, after the fifth point, waiting for the final "TXOFF").
    ASSERT_TRUE(PumpEventsUntil([&] { return w.stepState == PwrStepIdle || w.stepState == PwrStepFinalTxOff; }));
}

TEST_F(ProgPwr, CalibratesFivePointsAndProgramsThePowerTable)
{
    formProgPwr& w = GlobalWindow<formProgPwr>();
    w.txFreqOffset = 75000;
    ASSERT_TRUE(OpenAndRead(w));
    ASSERT_TRUE(w.IsActiveChild());
    ASSERT_TRUE(Pump([&] { return w.stepState == PwrStepIdle && !w.pendingTuneDeck; }));

    // The channel: the Mid tune point of the test record plus the offset; the deck is loaded
    // with the transmitter off.
    const RadSpecsPoint* mid = TunePoint(TestRadSpecs, unit.Tune.RadioType, unit.Tune.RadioRange, 1);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(Label(w.labelProg), "Modem will Transmit on");
    EXPECT_EQ(Label(w.labelFreq), RadioGeneral::FormatMHzUnit(mid->TxFreq + 75000));
    EXPECT_EQ(Label(w.labelLevel), "Hit OK to Start Tx'ing");
    const std::vector<std::string> load = Words(CommandsFrom(sim.Commands().size() - 3));
    EXPECT_EQ(load, (std::vector<std::string>{"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:"}));
    EXPECT_EQ(w.calChannel.PwrSet, unit.Tune.PwrAdj[1]);

    const std::int16_t points[5][4] = {{100, 101, 101, 102},
                                       {100, 100, 101, 101},
                                       {150, 150, 150, 150},
                                       {149, 150, 151, 150},
                                       {200, 200, 200, 200}};
    for (int p = 0; p < 5; ++p) {
        const std::size_t start = sim.Commands().size();
        w.buttonOK_Click(); // key the transmitter, show the target
        ASSERT_TRUE(Pump([&] { return w.stepState == PwrStepIdle; }));
        EXPECT_EQ(CommandsFrom(start), (std::vector<std::string>{"TXON 5"}));
        EXPECT_EQ(Label(w.labelLevel),
                  "Adjust Power (Page Up/Dn) for " +
                      Convert::FormatNumber(TestRadSpecs.PowerCalPoints.PowerPoint[static_cast<std::size_t>(p)], "0.0 W"));
        w.buttonOK_Click(); // measure
        EXPECT_FALSE(w.buttonOK->isEnabled());
        for (const std::int16_t value : points[p])
            Reading(sim, w, value);
        EXPECT_TRUE(w.buttonOK->isEnabled());
        if (p < 4) {
            ASSERT_TRUE(Pump([&] { return w.stepState == PwrStepIdle && !w.txOn; }));
            EXPECT_EQ(sim.Commands().back(), "TXOFF");
        }
    }
    // After the fifth point the transmitter goes off, and the save question follows.
    boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_TRUE(Pump([&] { return w.JobPending(); })); // the window closes at the end of its job
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].text, "Do you want to Save Power Table?");

    const std::array<std::int16_t, 5> expected{101, 102, 150, 151, 200};
    EXPECT_EQ(TestRadSpecs.PowerCalPoints.AdPoint, expected);
    CalibrationTables built = unit.Table;
    Diagnostics::BuildLevelCurve(built, TestRadSpecs.PowerCalPoints);
    EXPECT_EQ(TransferParms.Table.PwrTable, built.PwrTable);
    EXPECT_EQ(TransferParms.Table.PwrTableID, Diagnostics::TodayAgeStamp());
    EXPECT_EQ(TransferParms.Table.RssiTable, unit.Table.RssiTable);
    EXPECT_EQ(TransferParms.Tune.PwrCalAdj, 200);

    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    EXPECT_TRUE(dialog.loaded);
    EXPECT_EQ(dialog.parmMode, ParmJob::WriteTuneTables);
    EXPECT_TRUE(dialog.autoReset);
    EXPECT_FALSE(dialog.check4ParmChanges);
    EXPECT_EQ(dialog.zovaShortID, 7);
}

TEST_F(ProgPwr, PageKeysStepThePowerAndReloadTheDeck)
{
    formProgPwr& w = GlobalWindow<formProgPwr>();
    ASSERT_TRUE(OpenAndRead(w));
    ASSERT_TRUE(Pump([&] { return w.stepState == PwrStepIdle && !w.pendingTuneDeck; }));
    w.calChannel.PwrSet = 255;
    const std::size_t start = sim.Commands().size();

    int key = KeyCodes::KeyPageUp;
    w.Form_KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(w.calChannel.PwrSet, 0);
    EXPECT_EQ(w.stepState, PwrStepDeckTxOff);
    EXPECT_EQ(Label(w.labelPwrAdj), "0");
    EXPECT_EQ(Label(w.labelPwrAdjHex), "0x00");
    // A step while the load runs changes the setting at once and loads again afterwards.
    key = KeyCodes::KeyPageDown;
    w.Form_KeyDown(key, KeyCodes::CtrlMask);
    EXPECT_EQ(w.calChannel.PwrSet, 246);
    EXPECT_TRUE(w.pendingTuneDeck);
    key = KeyCodes::KeyPageUp;
    w.Form_KeyDown(key, KeyCodes::ShiftMask);
    EXPECT_EQ(key, KeyCodes::KeyPageUp); // not consumed
    EXPECT_EQ(w.calChannel.PwrSet, 246);

    ASSERT_TRUE(Pump([&] { return w.stepState == PwrStepIdle && !w.pendingTuneDeck; }));
    EXPECT_EQ(Words(CommandsFrom(start)),
              (std::vector<std::string>{"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXOFF",
                                        "TJDECK00SET 00:", "TJDECK00SET 01:"}));
    // The second channel block carries the power setting (byte 30) and full user power (29).
    const std::string block = sim.Commands().back().substr(15);
    EXPECT_EQ(block.substr(58, 4), "FFF6");
}

TEST_F(ProgPwr, UnansweredCommandIsSentFourTimesThenGivenUp)
{
    formProgPwr& w = GlobalWindow<formProgPwr>();
    ASSERT_TRUE(OpenAndRead(w));
    ASSERT_TRUE(Pump([&] { return w.stepState == PwrStepIdle && !w.pendingTuneDeck; }));
    sim.SetSilent(true);
    const std::size_t start = sim.Commands().size() + 1; // after the first "TXON 5"
    w.buttonOK_Click();
    EXPECT_EQ(w.stepState, PwrStepTxOn);
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() == start; }));
    for (int resend = 1; resend <= 3; ++resend) {
        w.timerResponse_Timer();
        ASSERT_TRUE(Pump([&] { return sim.Commands().size() == start + static_cast<std::size_t>(resend); }))
            << sim.Commands().size() - start << " state " << w.stepState << " retry " << w.retryCount;
        EXPECT_EQ(sim.Commands().back(), "TXON 5");
        EXPECT_EQ(w.retryCount, resend);
        EXPECT_EQ(w.stepState, PwrStepTxOn);
    }
    EXPECT_EQ(mainWindow.counted, 3);
    w.timerResponse_Timer();
    EXPECT_EQ(w.stepState, PwrStepIdle);
    EXPECT_TRUE(boxes.Boxes().empty()); // no message in the calibration windows

    // A reading that times out is requested again without counting on the test number.
    w.timerDiagnostics_Timer();
    EXPECT_EQ(w.stepState, PwrStepReading);
    w.timerResponse_Timer();
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() == start + 5; }));
    EXPECT_EQ(sim.Commands().back(), "GETRawFWPOWER");
    EXPECT_EQ(w.retryCount, 1);
    EXPECT_EQ(mainWindow.counted, 3);
}

TEST_F(ProgPwr, ClearProgramsAnEmptyPowerTable)
{
    formProgPwr& w = GlobalWindow<formProgPwr>();
    ASSERT_TRUE(OpenAndRead(w));
    boxes.Answer(Platform::MsgResult::Yes);
    w.buttonClear_Click();
    EXPECT_TRUE(w.JobPending()); // the window closes at the end of its job
    EXPECT_EQ(TransferParms.Table.PwrTableID, 0);
    EXPECT_EQ(TransferParms.Table.PwrTable, (std::array<std::int16_t, 256>{}));
    EXPECT_EQ(TransferParms.Table.RssiTableID, unit.Table.RssiTableID);
    EXPECT_EQ(GlobalWindow<formParmsRdWr>().parmMode, ParmJob::WriteTuneTables);
}

TEST_F(ProgPwr, AfterAFailedReadNothingIsSentOrProgrammed)
{
    formProgPwr& w = GlobalWindow<formProgPwr>();
    w.Show();
    ASSERT_TRUE(Pump([] { return GlobalWindow<formParmsGetCurrent>().loaded; }));
    GlobalWindow<formParmsGetCurrent>().Unload(); // the read ends without parameters
    ASSERT_EQ(w.stepState, PwrStepIdle);

    // Neither an activation nor a power step loads a channel that was never computed, and
    // OK does not key the transmitter.
    w.Form_Activate();
    int key = KeyCodes::KeyPageUp;
    w.Form_KeyDown(key, 0);
    EXPECT_EQ(w.stepState, PwrStepIdle);
    w.buttonOK_Click();
    EXPECT_EQ(w.stepState, PwrStepIdle);
    EXPECT_FALSE(w.txOn);

    // Clear asks, refuses, and closes the window.
    boxes.Answer(Platform::MsgResult::Yes);
    w.buttonClear_Click();
    EXPECT_FALSE(w.loaded);
    EXPECT_FALSE(GlobalWindow<formParmsRdWr>().loaded);
    EXPECT_EQ(boxes.CountBoxesContaining("have not been read"), 2u);
    EXPECT_EQ(boxes.CountBoxesContaining("Do you want to Clear"), 1u);
}

// The device goes away (a glitch the read itself did not notice) while the window's read
// runs, and the operator has clicked the window: the read's call-back finds the set no longer
// known and asks for a new read, which tells the window how it ends, and the channel is then
// set up from it.
TEST_F(ProgPwr, ReadAskedFromTheReadsCallBackIsAnswered)
{
    formProgPwr& w = GlobalWindow<formProgPwr>();
    w.Show();
    w.timerDiagnostics->stop();
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(Pump([&] { return service.IsActiveChild(); }));
    service.timerAutoStart_Timer();
    ASSERT_TRUE(Pump([&] { return !sim.Commands().empty(); }));
    w.SetFocusToWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.IsActiveChild());
    w.LinkDeviceChanged(false);
    ASSERT_FALSE(w.parmsRequested);

    // The first read's call-back asks for the second, which starts by itself once the first
    // has unloaded the service.
    ASSERT_TRUE(Pump([&] { return !service.loaded && w.stepState != PwrStepReadParms; }, 30000));
    EXPECT_TRUE(w.IsActiveChild());
    EXPECT_EQ(std::count(sim.Commands().begin(), sim.Commands().end(), ""), 2); // two banners
    EXPECT_TRUE(w.parmsTaken);
    EXPECT_FALSE(service.IsRegistered(&w));
    ASSERT_TRUE(Pump([&] { return Words(sim.Commands()).back() == "TJDECK00SET 01:"; }));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ProgPwr, SaveAfterAFailedReadLeavesTheTestRecord)
{
    formProgPwr& w = GlobalWindow<formProgPwr>();
    ASSERT_TRUE(OpenAndRead(w));
    ASSERT_TRUE(Pump([&] { return w.stepState == PwrStepIdle && !w.pendingTuneDeck; }));
    // F9 reads again, and this read fails.
    int key = KeyCodes::KeyF9;
    w.Form_KeyDown(key, 0);
    ASSERT_TRUE(Pump([] { return GlobalWindow<formParmsGetCurrent>().loaded; }));
    GlobalWindow<formParmsGetCurrent>().Unload();

    // The final "TXOFF" of a series is acknowledged and the operator answers Yes.
    const PowerCalPoints before = TestRadSpecs.PowerCalPoints;
    w.powerCalPoints.AdPoint = {10, 20, 30, 40, 50};
    w.stepState = PwrStepFinalTxOff;
    ZoruvurTx::SendCommand("TXOFF", 0, QspFuncText);
    boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_TRUE(Pump([&] { return boxes.CountBoxesContaining("have not been read") == 1u; }));
    EXPECT_EQ(TestRadSpecs.PowerCalPoints, before);
    EXPECT_FALSE(GlobalWindow<formParmsRdWr>().loaded);
    // The window keeps the points and owes their save to OK.
    ASSERT_TRUE(w.loaded);
    EXPECT_TRUE(w.SaveOwed());
    EXPECT_EQ(w.labelProg->text().toStdString(), CalCommandWindow::SaveOwedCaption);
    EXPECT_EQ(w.powerCalPoints.AdPoint, (std::array<std::int16_t, 5>{10, 20, 30, 40, 50}));
}

TEST_F(ProgPwr, CancelWhileKeyedSwitchesTheTransmitterOff)
{
    formProgPwr& w = GlobalWindow<formProgPwr>();
    ASSERT_TRUE(OpenAndRead(w));
    ASSERT_TRUE(Pump([&] { return w.stepState == PwrStepIdle && !w.pendingTuneDeck; }));
    w.buttonOK_Click(); // keys the transmitter
    ASSERT_TRUE(Pump([&] { return w.stepState == PwrStepIdle; }));
    ASSERT_EQ(sim.Commands().back(), "TXON 5");
    w.buttonCancel_Click();
    EXPECT_FALSE(w.loaded);
    ASSERT_TRUE(Pump([&] { return sim.Commands().back() == "TXOFF"; }));
}

// Another window's "TXOFF" or station reset, acknowledged by the unit, ends the keyed mark
// when it went out after the keying; a keying (or its resend) that went out after it keeps
// the mark, as the unit heard it last.
TEST_F(ProgPwr, KeyedMarkEndsWithAnUnkeyingTheUnitHeardAfterTheKeying)
{
    formProgPwr& w = GlobalWindow<formProgPwr>();
    ASSERT_TRUE(OpenAndRead(w));
    ASSERT_TRUE(Pump([&] { return w.stepState == PwrStepIdle && !w.pendingTuneDeck; }));
    classComm& link = CommandRetryRule::Link();

    const std::uint64_t beforeKeying = CommandRetryRule::NextSendOrder();
    w.buttonOK_Click(); // keys the transmitter
    ASSERT_TRUE(Pump([&] { return w.stepState == PwrStepIdle; }));
    ASSERT_TRUE(w.transmitterKeyed);
    link.TellTransmitterOff(nullptr, beforeKeying);
    EXPECT_TRUE(w.transmitterKeyed);
    EXPECT_EQ(w.LinkJob(), w.CaptionText());
    link.TellTransmitterOff(nullptr, CommandRetryRule::NextSendOrder());
    EXPECT_FALSE(w.transmitterKeyed);
    EXPECT_EQ(w.LinkJob(), "");

    // A keying that goes unanswered is sent again after the other window's command.
    sim.SetSilent(true);
    w.SendTxOn();
    ASSERT_EQ(w.stepState, PwrStepTxOn);
    const std::uint64_t otherWindowsTxOff = CommandRetryRule::NextSendOrder();
    w.timerResponse_Timer();
    ASSERT_EQ(w.retryCount, 1);
    link.TellTransmitterOff(nullptr, otherWindowsTxOff);
    EXPECT_TRUE(w.transmitterKeyed);
}

// The unit restarts on its own (a restart frame no window asked for): a unit that restarts is
// not transmitting, and the keyed mark ends as with an acknowledged "TXOFF". A keying still
// awaiting its reply keeps the window's job, and its resend marks the restarted unit keyed.
TEST_F(ProgPwr, KeyedMarkEndsWithTheUnitsRestart)
{
    formProgPwr& w = GlobalWindow<formProgPwr>();
    ASSERT_TRUE(OpenAndRead(w));
    ASSERT_TRUE(Pump([&] { return w.stepState == PwrStepIdle && !w.pendingTuneDeck; }));

    w.buttonOK_Click(); // keys the transmitter
    ASSERT_TRUE(Pump([&] { return w.stepState == PwrStepIdle; }));
    ASSERT_TRUE(w.transmitterKeyed);
    ASSERT_TRUE(sim.Keyed());
    sim.SendRestart();
    ASSERT_TRUE(Pump([&] { return !w.transmitterKeyed; }));
    EXPECT_TRUE(w.loaded);
    EXPECT_EQ(w.LinkJob(), "");

    // The window keys again after the restart: the mark is back, and the unit hears it.
    const std::size_t heard = sim.Commands().size();
    w.SendTxOn();
    ASSERT_TRUE(Pump([&] { return w.stepState == PwrStepIdle; }));
    EXPECT_EQ(CommandsFrom(heard), (std::vector<std::string>{"TXON 5"}));
    EXPECT_TRUE(w.transmitterKeyed);
    EXPECT_TRUE(sim.Keyed());

    // A keying sent again after its time-out, the unit restarting meanwhile.
    w.SendTxOff();
    ASSERT_TRUE(Pump([&] { return w.stepState == PwrStepIdle && !sim.Keyed(); }));
    sim.SetSilent(true);
    w.SendTxOn();
    ASSERT_EQ(w.stepState, PwrStepTxOn);
    w.timerResponse_Timer();
    ASSERT_EQ(w.retryCount, 1);
    sim.SendRestart();
    // The restarted unit is not transmitting, but the keying still awaits its reply: the
    // window's job goes on (nothing may change where the link leads), and the next resend
    // keys the unit again and marks it so.
    ASSERT_TRUE(Pump([&] { return !w.transmitterKeyed; }));
    EXPECT_NE(w.LinkJob(), "");
    w.timerResponse_Timer();
    ASSERT_EQ(w.retryCount, 2);
    EXPECT_TRUE(w.transmitterKeyed);
}

TEST_F(ProgPwr, ZoruvurMModemIsRefused)
{
    sim.SetReply("", "001:LUMENWAVE v2.10.05 Zoruvur-M BCD \"Lab unit 3\"");
    formProgPwr& w = GlobalWindow<formProgPwr>();
    w.Show();
    ASSERT_TRUE(Pump([] { return GlobalWindow<formParmsGetCurrent>().loaded; }));
    GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
    ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
    EXPECT_EQ(boxes.CountBoxesContaining("Zoruvur-M Modems Do Not Support this Test!"), 1u);
}

TEST_F(ProgPwr, ConsoleOpensItWithItsOffsets)
{
    CalibrationWindows::OpenPowerCalibration(-75000, 150000);
    formProgPwr& w = GlobalWindow<formProgPwr>();
    EXPECT_TRUE(w.loaded);
    EXPECT_EQ(w.rxFreqOffset, -75000);
    EXPECT_EQ(w.txFreqOffset, 150000);
    EXPECT_EQ(Label(w.labelProg), "Getting Modem Settings...");
}

} // namespace
