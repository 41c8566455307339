// The production console through the real main window's Production Test menu on a production
// bench. The DAC values editor beside it: F2 fills it with Mid front end 50; the operator steps
// the front end to 51 with PgUp in the console, comes back to the editor, which shows 51, types
// High power 99 and presses Enter (OK). The console keeps 51 and takes 99, and F10 writes both
// into the unit, every other tune value as the unit held it. Steps across a blip of the cable:
// the read after it says once that the steps were replaced, and F10 saves the steps made after
// that read. F10 whose writes and save the unit acknowledged, the unit pulled before its restart
// was seen: the save counts, and the read after its return says nothing of lost steps.
#include "main_window_fixture.h"

#include "foundation/ui/textnum.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "params/deckblocks.h"
#include "prodtest/ui/formdacvals.h"
#include "prodtest/ui/formprodtest.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

class DacEditorBesideConsole : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(false));
        ProductionMode = true;
        image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 10, 2.10);
        image.Dev0.OriginAddress = 1;
        image.Tune.FrontAdj = {40, 50, 60};
        image.Tune.ModAdj = {70, 80, 90};
        image.Tune.PwrAdj = {100, 110, 120};
        image.Tune.RxMod8 = {11, 12, 13};
        image.Tune.RxMod5 = {14, 15, 16};
        image.Tune.TxMod8 = {17, 18, 19};
        image.Tune.TxMod5 = {20, 21, 22};
        LoadSim(image);
        // The parameter format this program writes.
        sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 "
                             "SM=02 T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    }

    void TearDown() override { StopMainWindow(); }

    // Runs the read a window started to its end.
    static bool ReadsToItsEnd()
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        if (!Pump([&] { return service.loaded; }))
            return false;
        return Pump([&] { return !service.loaded; }, 15000);
    }

    // The tune values the unit holds now, as its radio deck reply gives them.
    RadioTuneParms TuneHeld() const { return TuneHeldOver(image); }

    ModemParmImage image;
};

TEST_F(DacEditorBesideConsole, OkAfterAKeyStepInTheConsoleKeepsTheStepAndWritesTheEntry)
{
    ASSERT_NO_FATAL_FAILURE(Trigger("menuTestSelect"));
    formProdTest& console = GlobalWindow<formProdTest>();
    ASSERT_TRUE(console.loaded);
    ASSERT_TRUE(ReadsToItsEnd());
    ASSERT_TRUE(Pump([&] { return console.parmsTaken && console.testState == TestConsole::StateIdle; }, 15000));
    ASSERT_EQ(console.comboFreqPair->currentText().toStdString(), "MID");

    // F2: the editor over the console, with the console's values.
    console.buttonClose->setFocus();
    QTest::keyClick(console.buttonClose, Qt::Key_F2);
    formDacVals& editor = GlobalWindow<formDacVals>();
    ASSERT_TRUE(editor.loaded);
    ASSERT_TRUE(Pump([&] { return editor.IsActiveChild(); }));
    EXPECT_EQ(editor.textFrontAdj[1]->Text(), "50");

    // Back in the console: Front-End Adj chosen with the mouse, PgUp.
    QRadioButton* frontEnd = console.optionAdjSelect[TestConsole::adjFrontEnd];
    console.SetFocusToWindow(); // the operator clicks the window
    QTest::mouseClick(frontEnd, Qt::LeftButton);
    ASSERT_TRUE(Pump([&] { return console.IsActiveChild() && frontEnd->isChecked(); }));
    ASSERT_TRUE(Pump([&] { return console.testState == TestConsole::StateIdle; }, 15000));
    QTest::keyClick(frontEnd, Qt::Key_PageUp);
    ASSERT_TRUE(Pump([&] { return console.testState == TestConsole::StateIdle; }, 15000));
    EXPECT_EQ(console.labelFrontEndAdj->text().toStdString(), "51");

    // Back in the editor: it shows the console's 51; High power 99 typed, Enter.
    TextNum* highPower = editor.textPwrAdj[2];
    editor.SetFocusToWindow();
    QTest::mouseClick(highPower, Qt::LeftButton);
    ASSERT_TRUE(Pump([&] { return editor.IsActiveChild(); }));
    EXPECT_EQ(editor.textFrontAdj[1]->Text(), "51");
    highPower->selectAll();
    QTest::keyClicks(highPower, "99");
    QTest::keyClick(highPower, Qt::Key_Return);
    ASSERT_TRUE(Pump([&] { return !editor.loaded; }));
    EXPECT_EQ(console.labelFrontEndAdj->text().toStdString(), "51");

    // F10 in the console: the unit holds the step and the entry, the rest as it held it.
    console.SetFocusToWindow();
    QTest::mouseClick(frontEnd, Qt::LeftButton);
    ASSERT_TRUE(Pump([&] { return console.IsActiveChild() && console.testState == TestConsole::StateIdle; }, 15000));
    QTest::keyClick(frontEnd, Qt::Key_F10);
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(job.loaded);
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 30000));
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    EXPECT_GE(sim.ResetsDone(), 1);
    RadioTuneParms expected = image.Tune;
    expected.FrontAdj[1] = 51;
    expected.PwrAdj[2] = 99;
    ExpectTuneValues(TuneHeld(), expected);
}

// Power stepped 110 to 111 on Mid, then the cable blips. F10 before the console has read the
// unit again is refused ("not been read"); the read says the step was replaced, once. Power
// stepped 110 to 112 after the read and F10: the unit holds 112 and every other value as it
// held them, and nothing more is said.
TEST_F(DacEditorBesideConsole, StepsAcrossABlipAreReportedAtTheReadAndF10SavesTheStepsAfterIt)
{
    formProdTest& console = GlobalWindow<formProdTest>();
    ASSERT_TRUE(OpenConsoleAndRead("menuTestSelect", console));
    ASSERT_EQ(console.comboFreqPair->currentText().toStdString(), "MID");
    QRadioButton* power = console.optionAdjSelect[TestConsole::adjPower];
    ASSERT_TRUE(power->isChecked());
    power->setFocus();
    const auto step = [&] {
        QTest::keyClick(power, Qt::Key_PageUp);
        return Pump([&] { return console.testState == TestConsole::StateIdle; }, 15000);
    };
    ASSERT_TRUE(step());
    EXPECT_EQ(console.labelPwrAdj->text().toStdString(), "111");

    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return console.testState == TestConsole::StateModemAbsent; }));
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return console.testState == TestConsole::StateModemBack; }));
    QTest::keyClick(power, Qt::Key_F10);
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    EXPECT_FALSE(job.loaded);
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, "The Modem's Parameters have not been read!");

    // The console's ticks wait for the unit to start, then read it.
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks + 1 && !service.loaded; ++tick)
        console.timerResponse_Timer();
    ASSERT_TRUE(ReadsToItsEnd());
    ASSERT_TRUE(Pump([&] {
        return console.parmsTaken && console.testState == TestConsole::StateIdle && boxes.Boxes().size() >= 2;
    }, 15000));
    ASSERT_EQ(boxes.Boxes().size(), 2U);
    EXPECT_EQ(boxes.LastBox().text, formProdTest::StepsNotSavedMessage);
    EXPECT_EQ(console.labelPwrAdj->text().toStdString(), "110");

    ASSERT_TRUE(step());
    ASSERT_TRUE(step());
    EXPECT_EQ(console.labelPwrAdj->text().toStdString(), "112");
    // Nothing was written: the unit holds its own values until the save.
    ExpectTuneValues(TuneHeld(), image.Tune);

    QTest::keyClick(power, Qt::Key_F10);
    ASSERT_TRUE(job.loaded);
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 30000));
    EXPECT_EQ(boxes.Boxes().size(), 2U) << boxes.LastBox().text;
    RadioTuneParms expected = image.Tune;
    expected.PwrAdj[1] = 112;
    ExpectTuneValues(TuneHeld(), expected);
}

// Power stepped 110 to 111 on Mid and F10: the unit acknowledges every write, the save and the
// reset, and is pulled and put back in the job's last seconds; its restart is not seen. The job
// says the unit did not answer its reset's end; the console then reads the unit back: no word
// that the steps were not saved, the unit holds 111 and the console shows it.
TEST_F(DacEditorBesideConsole, F10WhoseRestartIsNotSeenCountsTheSaveTheUnitAcknowledged)
{
    formProdTest& console = GlobalWindow<formProdTest>();
    ASSERT_TRUE(OpenConsoleAndRead("menuTestSelect", console));
    QRadioButton* power = console.optionAdjSelect[TestConsole::adjPower];
    ASSERT_TRUE(power->isChecked());
    power->setFocus();
    QTest::keyClick(power, Qt::Key_PageUp);
    ASSERT_TRUE(Pump([&] { return console.testState == TestConsole::StateIdle; }, 15000));
    ASSERT_EQ(console.labelPwrAdj->text().toStdString(), "111");

    sim.SetResetAnswers(false, false);
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    QObject::disconnect(job.timerResponse, &QTimer::timeout, nullptr, nullptr);
    QTest::keyClick(power, Qt::Key_F10);
    ASSERT_TRUE(job.loaded);
    ASSERT_TRUE(Pump([&] { return job.state() == formParmsRdWr::StateWaitRestart; }, 30000));
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(SetSimDsr(true));
    for (int tick = 0; tick < 100 && job.loaded; ++tick)
        job.timerResponse_Timer();
    ASSERT_FALSE(job.loaded);
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, "Unit not responding to Program Complete!");
    boxes.Clear();

    ASSERT_TRUE(Pump([&] { return console.testState == TestConsole::StateModemBack; }));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks + 1 && !service.loaded; ++tick)
        console.timerResponse_Timer();
    ASSERT_TRUE(ReadsToItsEnd());
    ASSERT_TRUE(Pump([&] { return console.parmsTaken && console.testState == TestConsole::StateIdle; }, 15000));
    QApplication::processEvents();
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    RadioTuneParms expected = image.Tune;
    expected.PwrAdj[1] = 111;
    ExpectTuneValues(TuneHeld(), expected);
    EXPECT_EQ(console.labelPwrAdj->text().toStdString(), "111");
}

} // namespace
