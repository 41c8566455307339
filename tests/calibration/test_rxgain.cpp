// The receiver gain adjustment against the simulated modem.
#include "calib_fixture.h"

#include "calibration/ui/calibrationwindows.h"
#include "calibration/ui/formrxgain.h"
#include "foundation/ui/textnum.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <cstdio>

namespace {

class RxGain : public CalWindowTest {
protected:
    formRxGain& OpenIdle(float target)
    {
        CalibrationWindows::OpenRxGainAdjust(0, 0, target);
        formRxGain& w = GlobalWindow<formRxGain>();
        if (w.timerDiagnostics != nullptr)
            w.timerDiagnostics->stop();
        EXPECT_TRUE(Pump([] { return GlobalWindow<formParmsGetCurrent>().loaded; }));
        GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
        EXPECT_TRUE(Pump([&] { return !GlobalWindow<formParmsGetCurrent>().loaded && w.stepState == GainStepIdle &&
                                      !w.pendingTuneDeck; },
                         15000));
        return w;
    }

    // Four peak readings at the level given; returns when the window is idle again.
    void Series(formRxGain& w, const char* volts)
    {
        sim.SetReply("GETPEAK", std::string("001:Peak: ") + volts + " Volts");
        for (int i = 0; i < 4 && w.loaded; ++i) {
            w.timerDiagnostics_Timer();
            ASSERT_TRUE(Pump(
                [&] { return !w.loaded || w.SaveOwed() || (w.stepState == GainStepIdle && !w.pendingTuneDeck); }));
        }
    }
};

TEST_F(RxGain, CorrectsTheGainUntilTheLevelIsReachedAndProgramsIt)
{
    formRxGain& w = OpenIdle(2.0f);
    EXPECT_EQ(w.textAutoRxGainVpp->Text(), "2.0");
    EXPECT_EQ(w.textDeltaVpp->Text(), "0.05");
    EXPECT_EQ(w.textAdjustFactor->Text(), "64.000");
    EXPECT_FALSE(w.textGainAdj->isEnabled()); // editable only in engineering mode
    EXPECT_EQ(w.textGainAdj->Value(), unit.Freq[0].GainAdj);
    w.textGainAdj->SetValue(100);

    w.buttonOK_Click();
    EXPECT_FALSE(w.buttonOK->isEnabled());
    const std::size_t start = sim.Commands().size();
    Series(w, "01.9");
    // 100 + 64 x 0.1 gives 106, and the deck is tuned again with it (gain adjust: byte 35).
    EXPECT_EQ(w.textGainAdj->Text(), "106");
    EXPECT_EQ(w.labelCurrentLevel->text().toStdString(), "1.9 V");
    const std::vector<std::string> sent = CommandsFrom(start);
    ASSERT_GE(sent.size(), 6u);
    EXPECT_EQ(Words({sent[4], sent[5]}), (std::vector<std::string>{"TJDECK00SET 00:", "TJDECK00SET 01:"}));
    EXPECT_EQ(sent[5].substr(15 + 70, 2), "6A");

    boxes.Answer(Platform::MsgResult::OK);
    Series(w, "02.0");
    ASSERT_TRUE(w.JobPending()); // the window closes at the end of its job
    EXPECT_EQ(boxes.LastBox().text, "Do you want to Save the Rx Gain Adjust?");
    EXPECT_EQ(GlobalWindow<formParmsRdWr>().parmMode, ParmJob::WriteTuneSettings);
    for (const ChannelFreqEntry& channel : TransferParms.Freq)
        EXPECT_EQ(channel.GainAdj, 106);
}

// The unit on the cable changes while the gain is adjusted, with no line event the window
// hears: the save writes nothing into the other unit and says so.
TEST_F(RxGain, SaveWritesNothingIntoAnotherUnitThanTheOneAdjusted)
{
    formRxGain& w = OpenIdle(2.0f);
    w.buttonOK_Click();
    ModemParmImage other = unit;
    other.Dev0.TxTimeout = 45;
    other.Dev1.DataForwardTimer = 9;
    sim.SetSerialLetters("BCE");
    LoadDeviceLists(other);
    const auto lists = SimModemImage::DeviceLists(other);
    const std::size_t moved = sim.Commands().size();

    boxes.Answer(Platform::MsgResult::OK); // save
    Series(w, "02.0");
    ASSERT_TRUE(w.JobPending());
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
    // The window stays with the gain adjusted, kept for the unit it was adjusted on.
    EXPECT_TRUE(w.loaded);
    EXPECT_TRUE(w.SaveOwed());

    EXPECT_EQ(boxes.LastBox().text.rfind("The Modem on the cable (Serial Number BCE - ", 0), 0u)
        << boxes.LastBox().text;
    for (int device = 0; device <= 2; ++device)
        EXPECT_EQ(sim.DeviceList(device), lists.at(device)) << "device " << device;
    EXPECT_EQ(sim.ResetsDone(), 0);
    for (const std::string& command : CommandsFrom(moved)) {
        EXPECT_EQ(command.find("NOVSET"), std::string::npos) << command;
        EXPECT_EQ(command.find("SAVE"), std::string::npos) << command;
    }
}

// The question comes while the window handles a reply. While it is open the window's timers
// tick on and send nothing, and the frames the modem sends meanwhile are acknowledged at once.
TEST_F(RxGain, ItsQuestionHoldsItsTimersWhileTheModemsFramesAreAcknowledgedAtOnce)
{
    formRxGain& w = OpenIdle(2.0f);
    w.buttonOK_Click();
    std::size_t commandsAtBox = 0;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.text != "Do you want to Save the Rx Gain Adjust?")
            return;
        commandsAtBox = sim.Commands().size();
        // The reply that brought the question was acknowledged before the window got it.
        ASSERT_TRUE(Pump([&] { return sim.AcksReceived() == sim.FramesAnswered(); }));
        const int acksAtBox = sim.AcksReceived();
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(pty.WriteMaster(SimModem::Frame("A", 0, 's', "001:Peak: 02.0 Volts", true)));
            EXPECT_TRUE(Pump([&] { return sim.AcksReceived() == acksAtBox + i; })) << i;
            w.timerDiagnostics_Timer();
            w.timerResponse_Timer();
        }
        EXPECT_EQ(sim.Commands().size(), commandsAtBox);
    });
    boxes.Answer(Platform::MsgResult::Cancel);
    Series(w, "02.0");
    EXPECT_EQ(boxes.CountBoxesContaining("Do you want to Save the Rx Gain Adjust?"), 1u);
    EXPECT_GT(commandsAtBox, 0u);
    EXPECT_FALSE(w.loaded);
}

TEST_F(RxGain, CancelSwitchesTheTransmitterOff)
{
    formRxGain& w = OpenIdle(2.0f);
    ASSERT_EQ(Words({sim.Commands().back()}), std::vector<std::string>{"TJDECK00SET 01:"});
    w.buttonCancel_Click();
    EXPECT_FALSE(w.loaded);
    ASSERT_TRUE(Pump([&] { return sim.Commands().back() == "TXOFF"; }));
}

TEST_F(RxGain, ThirdClampEndsTheRunWithoutWriting)
{
    formRxGain& w = OpenIdle(5.0f);
    w.textGainAdj->SetValue(250);
    w.buttonOK_Click();
    Series(w, "00.0"); // 250 + 320 leaves 0..255
    EXPECT_EQ(w.textGainAdj->Text(), "255");
    EXPECT_EQ(w.clampCount, 1);
    Series(w, "00.0");
    EXPECT_EQ(w.clampCount, 2);
    Series(w, "00.0");
    EXPECT_FALSE(w.loaded);
    EXPECT_EQ(boxes.CountBoxesContaining("A solution could NOT be found!"), 1u);
    EXPECT_FALSE(GlobalWindow<formParmsRdWr>().loaded);
}

// The cable moves to another unit (the link opened on another port) while the save question
// is open, inside the window's handling of the last reading: the save refuses the set read
// from the first unit, and the unit now on the link is sent nothing.
TEST_F(RxGain, SaveAnsweredAfterTheUnitChangedBehindItsQuestionWritesNothing)
{
    PtyPair otherDevice;
    ASSERT_TRUE(otherDevice.PublishAsPort(ini, 2));
    SimModem otherUnit(otherDevice);
    formRxGain& w = OpenIdle(2.0f);
    w.buttonOK_Click();
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.text != "Do you want to Save the Rx Gain Adjust?")
            return;
        classComm& link = ComGen::PrimaryComm();
        link.CloseCommPort();
        link.portNumber = 2;
        EXPECT_TRUE(link.OpenCommPort(false));
    });
    boxes.Answer(Platform::MsgResult::OK);
    Series(w, "02.0");
    boxes.SetWhileOpen({});
    // The window stays with the gain adjusted and owes its save to OK.
    EXPECT_TRUE(w.loaded);
    EXPECT_TRUE(w.SaveOwed());
    EXPECT_EQ(boxes.CountBoxesContaining("The Modem's Parameters have not been read!"), 1u);
    EXPECT_FALSE(GlobalWindow<formParmsRdWr>().loaded);
    QApplication::processEvents();
    // No value and no save reaches the unit now on the link.
    for (const std::string& command : otherUnit.Commands()) {
        EXPECT_EQ(command.find("NOVSET"), std::string::npos) << command;
        EXPECT_EQ(command.find("SAVE"), std::string::npos) << command;
    }
}

} // namespace
