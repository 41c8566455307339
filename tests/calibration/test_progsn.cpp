// The serial-number window against the simulated modem.
#include "calib_fixture.h"

#include "calibration/initcommand.h"
#include "calibration/ui/calibrationwindows.h"
#include "calibration/ui/formprogsn.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/textnum.h"

#include <QCheckBox>
#include <iostream>
#include <QLabel>
#include <QLineEdit>

namespace {

class ProgSN : public CalWindowTest {
protected:
    // The banner the Init asks for first, answered by hand while the modem is silent.
    void AnswerBanner(const formProgSN& w)
    {
        ASSERT_EQ(w.stepState, SnStepInitBanner);
        ASSERT_TRUE(Pump([&] { return !sim.Commands().empty() && sim.Commands().back().empty(); }));
        ASSERT_TRUE(pty.WriteMaster(SimModem::Frame("P", 0, 's', SimModem::DefaultBanner(), true)));
        ASSERT_TRUE(Pump([&] { return w.stepState == SnStepInit; }));
    }

    // How many of the commands the modem saw since `from` are "INITZORUVUR ".
    std::size_t InitsFrom(std::size_t from) const
    {
        std::size_t inits = 0;
        for (std::size_t i = from; i < sim.Commands().size(); ++i)
            inits += sim.Commands()[i].rfind(Calibration::InitCommandWord, 0) == 0 ? 1 : 0;
        return inits;
    }
};

// The banner's serial number "BCD" is hex 234.
constexpr std::uint32_t BannerSerial = 0x234;

TEST_F(ProgSN, ShowsTheModemsNumbersAndProgramsNewOnes)
{
    CalibrationWindows::OpenProgramSerialNumber();
    formProgSN& w = GlobalWindow<formProgSN>();
    ASSERT_TRUE(OpenAndRead(w));
    EXPECT_EQ(w.stepState, SnStepIdle);
    EXPECT_EQ(w.textQspAlphaID->Text(), "BCD");
    EXPECT_EQ(w.textDecimalID->Text(), "564");
    EXPECT_EQ(w.textShortID->Text(), "1");
    EXPECT_EQ(w.textShortID->nummax(), 1023); // a Zoruvur-MX 2.10 takes wide short IDs
    EXPECT_EQ(w.initCommand, Calibration::BuildInitCommandText(BannerSerial, 1, true));
    EXPECT_EQ(w.textInitStr->text().toStdString(), w.initCommand);

    // A new serial number typed in decimal updates the letters and the command.
    w.textDecimalID->SetText("4294967295");
    EXPECT_EQ(w.textQspAlphaID->Text(), "OOOOOOOO");
    w.textShortID->SetText("300");
    EXPECT_EQ(w.initCommand.substr(12, 18), "FFFFFFFF2C01000000");

    const std::size_t start = sim.Commands().size();
    w.buttonInitZoruvur_Click();
    EXPECT_EQ(w.stepState, SnStepInitBanner);
    EXPECT_EQ(w.labelProgram->text().toStdString(), "Programming Serial Number.  Please Wait....");
    // The unit's banner names it, then the modem accepts the block (its CRC checks), the
    // station is reset and restarts.
    ASSERT_TRUE(Pump([&] { return w.stepState == SnStepIdle; }));
    EXPECT_EQ(CommandsFrom(start), (std::vector<std::string>{"", w.initCommand, "XSTATIONRESET 00"}));
    EXPECT_EQ(sim.InitCrcErrors(), 0);
    EXPECT_EQ(sim.InitSerialNumber(), 4294967295LL);
    EXPECT_EQ(sim.InitShortId(), 300);
    EXPECT_EQ(sim.ResetsDone(), 1);
    EXPECT_TRUE(w.labelProgram->text().isEmpty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ProgSN, RefusedShortIdSendsNothing)
{
    formProgSN& w = GlobalWindow<formProgSN>();
    ASSERT_TRUE(OpenAndRead(w));
    const std::string before = w.initCommand;
    for (const char* id : {"255", "1024"}) {
        w.textShortID->SetText(id);
        const std::size_t start = sim.Commands().size();
        w.buttonInitZoruvur_Click();
        EXPECT_EQ(w.stepState, SnStepIdle);
        EXPECT_EQ(sim.Commands().size(), start);
        EXPECT_EQ(w.initCommand, before);
    }
    EXPECT_EQ(boxes.CountBoxesContaining("An ID of 255 is an Invalid Short ID!"), 2u);
    EXPECT_EQ(boxes.CountBoxesContaining("An ID of 1024 is too Large of a Short ID!"), 2u);
}

TEST_F(ProgSN, UnansweredInitIsResentAsEditedThenReported)
{
    formProgSN& w = GlobalWindow<formProgSN>();
    ASSERT_TRUE(OpenAndRead(w));
    sim.SetSilent(true);
    const std::size_t start = sim.Commands().size() + 2;
    w.buttonInitZoruvur_Click();
    ASSERT_NO_FATAL_FAILURE(AnswerBanner(w));
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() == start; }));
    // Editing the fields meanwhile rebuilds the command and leaves its time-out running.
    w.textShortID->SetText("5");
    w.textDecimalID->SetText("1000");
    EXPECT_TRUE(w.timerResponse->isActive());
    EXPECT_EQ(w.initCommand, Calibration::BuildInitCommandText(1000, 5, true));
    for (int resend = 1; resend <= 3; ++resend) {
        w.timerResponse_Timer();
        ASSERT_TRUE(Pump([&] { return sim.Commands().size() == start + static_cast<std::size_t>(resend); }));
        EXPECT_EQ(sim.Commands().back(), w.initCommand);
    }
    EXPECT_EQ(mainWindow.counted, 3);
    EXPECT_TRUE(boxes.Boxes().empty());
    w.timerResponse_Timer();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "Unit not responding to Init Command!");
    EXPECT_EQ(boxes.LastBox().title, "Error");
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Critical);
    EXPECT_EQ(w.stepState, SnStepIdle);
}

// Counts the QSP frames the link hands on, after the windows subscribed before it.
struct FrameCounter final : CommSubscriber {
    int frames = 0;
    void RxQspData(std::int16_t) override { ++frames; }
};

TEST_F(ProgSN, OkOfTheModemToAnySendCompletesTheInit)
{
    formProgSN& w = GlobalWindow<formProgSN>();
    ASSERT_TRUE(OpenAndRead(w));
    FrameCounter counter;
    ComGen::PrimaryComm().RegisterForQspData(&counter, false);
    sim.SetSilent(true);
    const std::size_t start = sim.Commands().size() + 2;
    w.buttonInitZoruvur_Click();
    ASSERT_NO_FATAL_FAILURE(AnswerBanner(w));
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() == start; }));
    w.timerResponse_Timer(); // the first send went unanswered: sent again
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() == start + 1; }));

    // Another unit's ":Ok" answers nothing.
    ASSERT_TRUE(pty.WriteMaster(SimModem::Frame("C", 0, 's', "003:Ok", true)));
    ASSERT_TRUE(Pump([&] { return counter.frames == 2; }));
    EXPECT_EQ(w.stepState, SnStepInit);

    // The modem's, late for the first send or in time for the resend, goes on to the reset.
    sim.SetSilent(false);
    ASSERT_TRUE(pty.WriteMaster(SimModem::Frame("P", 0, 's', "001:Ok", true)));
    ASSERT_TRUE(Pump([&] { return w.stepState == SnStepIdle; }));
    EXPECT_EQ(sim.Commands().back(), "XSTATIONRESET 00");
    EXPECT_TRUE(boxes.Boxes().empty());
    ComGen::PrimaryComm().DeRegisterForAll(&counter);
}

// A second Init in the same window after the first changed the short ID: the unit answers
// from its new address, and the window takes that answer.
TEST_F(ProgSN, ASecondInitAddressesTheUnitByTheShortIdTheFirstGaveIt)
{
    sim.SetShortId(1);
    formProgSN& w = GlobalWindow<formProgSN>();
    ASSERT_TRUE(OpenAndRead(w));
    const struct {
        const char* serial;
        const char* shortId;
    } inits[] = {{"1000", "5"}, {"1001", "5"}, {"1002", "9"}};
    for (const auto& init : inits) {
        SCOPED_TRACE(init.serial);
        w.textDecimalID->SetText(init.serial);
        w.textShortID->SetText(init.shortId);
        const std::size_t from = sim.Commands().size();
        w.buttonInitZoruvur_Click();
        ASSERT_TRUE(Pump([&] { return w.stepState == SnStepIdle; }));
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
        EXPECT_EQ(sim.InitSerialNumber(), std::stoll(init.serial));
        EXPECT_EQ(sim.InitShortId(), std::stoi(init.shortId));
        EXPECT_EQ(InitsFrom(from), 1u); // taken at the first send
        EXPECT_EQ(CommandsFrom(from).back(), "XSTATIONRESET 00");
        EXPECT_EQ(w.rule.localUnit, std::stoi(init.shortId));
    }
}

// The unit on the cable is not the one the window read (the cable moved on the same adapter,
// with no line event): the sets held of the unit that answered the Init's banner take the new
// number, those of the unit read do not.
TEST_F(ProgSN, TheSetsOfTheUnitThatAnsweredTheBannerTakeTheNewNumber)
{
    formProgSN& w = GlobalWindow<formProgSN>();
    ASSERT_TRUE(OpenAndRead(w));
    ASSERT_EQ(w.heldUnit.Serial(), BannerSerial);
    HeldUnit unitRead;
    unitRead.Take(ComGen::PrimaryComm(), BannerSerial);
    HeldUnit unitOnCable;
    unitOnCable.Take(ComGen::PrimaryComm(), BannerSerial + 1);
    sim.SetSerialLetters("BCE"); // BannerSerial + 1
    w.textDecimalID->SetText("1000");
    w.buttonInitZoruvur_Click();
    ASSERT_TRUE(Pump([&] { return w.stepState == SnStepIdle; }));
    EXPECT_EQ(sim.InitSerialNumber(), 1000);
    EXPECT_EQ(unitOnCable.Serial(), 1000u);
    EXPECT_EQ(unitRead.Serial(), BannerSerial);
    EXPECT_EQ(w.heldUnit.Serial(), BannerSerial);
}

TEST_F(ProgSN, RestartWaitsAreCountedInTicks)
{
    formProgSN& w = GlobalWindow<formProgSN>();
    ASSERT_TRUE(OpenAndRead(w));
    sim.SetResetAnswers(false, false); // the reset is acknowledged, the restart never comes
    w.buttonInitZoruvur_Click();
    ASSERT_TRUE(Pump([&] { return w.stepState == SnStepResetRestart; }));
    EXPECT_EQ(w.resetWaitLimit, 4); // "XSTATIONRESET 00": four further ticks
    for (int tick = 0; tick < 4; ++tick) {
        w.timerResponse_Timer();
        EXPECT_EQ(w.stepState, SnStepResetRestart);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    w.timerResponse_Timer();
    EXPECT_EQ(boxes.CountBoxesContaining("Unit not responding to Program Complete!"), 1u);
    EXPECT_EQ(w.stepState, SnStepIdle);
}

TEST_F(ProgSN, DtrTestDropsTheModemAndItsReturnReadsTheParametersAgain)
{
    formProgSN& w = GlobalWindow<formProgSN>();
    ASSERT_TRUE(OpenAndRead(w));
    // The box drives DTR; the modem answers with DSR, which reaches the window through the
    // link's DSR event (a pseudo-terminal has no DSR of its own to drop).
    classComm& link = ComGen::PrimaryComm();
    w.checkTest->click();
    EXPECT_TRUE(w.checkTest->isChecked());
    EXPECT_TRUE(link.GetDTR());
    w.checkTest->click();
    EXPECT_FALSE(link.GetDTR());
    bool dsr = false;
    w.RxDsrChange(dsr);
    EXPECT_EQ(w.stepState, SnStepDsrLow);
    w.checkTest->click();
    EXPECT_TRUE(link.GetDTR());
    dsr = true;
    w.RxDsrChange(dsr);
    EXPECT_EQ(w.stepState, SnStepDsrHigh);
    for (int tick = 0; tick < 5; ++tick)
        w.timerResponse_Timer();
    EXPECT_EQ(w.stepState, SnStepDsrHigh);
    w.timerResponse_Timer(); // the sixth tick reads the parameters again
    EXPECT_EQ(w.stepState, SnStepReadParms);
    EXPECT_TRUE(Pump([] { return GlobalWindow<formParmsGetCurrent>().loaded; }));
}

TEST_F(ProgSN, F9ReadsAgainOnlyWithoutModifiers)
{
    formProgSN& w = GlobalWindow<formProgSN>();
    ASSERT_TRUE(OpenAndRead(w));
    int key = KeyCodes::KeyF9;
    w.Form_KeyDown(key, KeyCodes::ShiftMask);
    EXPECT_EQ(key, KeyCodes::KeyF9);
    EXPECT_EQ(w.stepState, SnStepIdle);
    w.Form_KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(w.stepState, SnStepReadParms);
    EXPECT_TRUE(Pump([] { return GlobalWindow<formParmsGetCurrent>().loaded; }));
}

} // namespace
