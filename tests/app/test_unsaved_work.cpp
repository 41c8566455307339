// Two windows on one unit through the real main window's menus, over the simulated modem on a
// pseudo-terminal: the production console and Program Comment / ID. What one window programs is
// never put back to its old value by the other's save, and what the operator changed in one
// window and has not saved (the console's steps, a comment typed) survives the other window's
// job, its reset and the unit's restart, and is saved by the window's own save.
#include "main_window_fixture.h"

#include "calibration/ui/formprogsn.h"
#include "foundation/general.h"
#include "foundation/ui/textnum.h"
#include "modem/globalx.h"
#include "modem/ui/formprogcommentid.h"
#include "modem/ui/formverreqst.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/formradioparms.h"
#include "prodtest/ui/formprodtest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// The unit at full speed, slow (0.3 s before each answer), or on a cable that loses a frame
// now and then (a job's frame lost once on its way: the job sends it again).
struct PaceCase {
    const char* name;
    int replyDelayMs;
    bool lostFrame = false;
};

constexpr PaceCase kFullSpeed{"FullSpeed", 0};
constexpr PaceCase kSlow{"Slow", 300};
constexpr PaceCase kLostFrame{"LostFrame", 0, true};

class UnsavedWork : public MainWindowFixture {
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
        image.Tune.PwrAdj = {100, 166, 120};
        LoadSim(image);
        // The parameter format this program writes.
        sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 "
                             "SM=02 T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    }

    void TearDown() override { StopMainWindow(); }

    // The unit runs at `pace` from now on; on a lossy cable the program's clock is the test's,
    // and the windows whose frames are lost resend when their answer does not come.
    void SetPace(const PaceCase& pace)
    {
        sim.SetReplyDelay(pace.replyDelayMs);
        lostFrames = pace.lostFrame;
        if (!lostFrames)
            return;
        ignoredAtPace = sim.FramesIgnored();
        ResendsOfParmAndCommentJobs();
    }

    // On a lossy cable, the next frame whose command begins with `prefix` is lost once.
    void LoseNext(const char* prefix)
    {
        if (lostFrames)
            sim.SetLoseNextFrom(prefix);
    }

    // The production console opened through its menu and its unit read, Power Adj selected.
    formProdTest* OpenConsole()
    {
        formProdTest& console = GlobalWindow<formProdTest>();
        if (!OpenConsoleAndRead("menuTestSelect", console) || !console.optionAdjSelect[TestConsole::adjPower]->isChecked())
            return nullptr;
        return &console;
    }

    // Program Comment / ID opened through its menu, its unit read, idle and in front.
    formProgCommentID* OpenCommentId()
    {
        Trigger("menuEditProgCommentID");
        formProgCommentID& window = GlobalWindow<formProgCommentID>();
        if (!window.loaded)
            return nullptr;
        DetachTimers(window);
        return Idle(window) ? &window : nullptr;
    }

    static bool Idle(formProgCommentID& window)
    {
        return Pump([&] {
            return !GlobalWindow<formParmsGetCurrent>().loaded && window.rule.cmdStep == formProgCommentID::StepIdle &&
                   !window.textSerNum->text().isEmpty() && window.IsActiveChild();
        }, 15000);
    }

    // The window brought forward as the operator clicks it; its activation's read, if any, run.
    template <class Window>
    static bool BringForward(Window& window)
    {
        window.SetFocusToWindow();
        if (!Pump([&] { return window.IsActiveChild(); }))
            return false;
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        return Pump([] { return !GlobalWindow<formParmsGetCurrent>().loaded; }, 15000);
    }

    // The comment typed into the field, as the operator does it.
    static void TypeComment(formProgCommentID& window, const char* text)
    {
        window.textComment->setFocus();
        window.textComment->selectAll();
        QTest::keyClicks(window.textComment, text);
    }

    // Program Comment pressed in front; true once its job has reset the unit and ended. With
    // `restartLost` the unit's restart frame after the reset is lost: the job ends with its
    // word about it (the comment is saved), and no window hears that the unit restarted.
    bool ProgramComment(formProgCommentID& window, bool restartLost = false)
    {
        const int resets = sim.ResetsDone();
        if (restartLost)
            sim.SetResetAnswers(false, false);
        LoseNext("DEV00SAVE");
        QTest::mouseClick(window.buttonProgCommentStr, Qt::LeftButton);
        if (restartLost) {
            if (!Await([&] { return window.rule.cmdStep == formProgCommentID::StepWaitingRestart; }, 20000))
                return false;
            for (int tick = 0; tick < 20 && window.rule.cmdStep != formProgCommentID::StepIdle; ++tick)
                window.timerResponse_Timer();
            sim.SetResetAnswers(true, true);
            if (boxes.Boxes().size() != 1 || boxes.LastBox().text != "Unit not responding to Program Complete!")
                return false;
            boxes.Clear();
        }
        return Await([&] { return sim.ResetsDone() > resets && window.rule.cmdStep == formProgCommentID::StepIdle; },
                     20000);
    }

    // Page Up on the console's Power Adj, `count` times, each step done.
    static bool StepPowerUp(formProdTest& console, int count)
    {
        QRadioButton* power = console.optionAdjSelect[TestConsole::adjPower];
        power->setFocus();
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(power, Qt::Key_PageUp);
            if (!Pump([&] { return console.testState == TestConsole::StateIdle; }, 15000))
                return false;
        }
        return true;
    }

    // F10 in the console; true once its job has run and ended (after a read it waits for).
    bool SaveTune(formProdTest& console)
    {
        const int resets = sim.ResetsDone();
        LoseNext("DECK00NOVSET 01");
        console.optionAdjSelect[TestConsole::adjPower]->setFocus();
        QTest::keyClick(console.optionAdjSelect[TestConsole::adjPower], Qt::Key_F10);
        formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
        return Await([&] { return job.loaded; }, 20000) && Await([&] { return !job.loaded; }, 30000) &&
               sim.ResetsDone() > resets;
    }

    // The comments the unit was sent from command `from` on.
    std::vector<std::string> CommentsSentFrom(std::size_t from) const
    {
        std::vector<std::string> comments;
        for (const std::string& command : CommandsFrom(from))
            if (command.rfind("COMMENT:", 0) == 0)
                comments.push_back(command);
        return comments;
    }

    RadioTuneParms TuneHeld() const { return TuneHeldOver(image); }

    // Program Parameters opened through its menu, its response timer left to the test.
    formParmsRdWr* OpenProgramParameters()
    {
        Trigger("menuEditProgram");
        formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
        if (!job.loaded || job.parmMode != ParmJob::ProgramSeries)
            return nullptr;
        DetachServiceTimers();
        return &job;
    }

    // The job of Program Parameters has written, saved and reset the unit, and waits for the
    // series' next unit.
    bool ProgramParametersDone(formParmsRdWr& job, int resetsBefore)
    {
        return Await([&] {
            return sim.ResetsDone() > resetsBefore && job.state() == formParmsRdWr::StateIdle && job.UnitWriteJob().empty();
        }, 30000);
    }

    // The three device lists as the unit holds them.
    std::map<int, std::vector<std::pair<int, int>>> DeviceLists()
    {
        return {{0, sim.DeviceList(0)}, {1, sim.DeviceList(1)}, {2, sim.DeviceList(2)}};
    }

    // The device pairs the unit holds now that differ from `before` (lists of the same sizes).
    std::vector<std::pair<int, int>> PairsChangedSince(const std::map<int, std::vector<std::pair<int, int>>>& before)
    {
        std::vector<std::pair<int, int>> changed;
        for (const auto& [device, pairs] : DeviceLists()) {
            const auto& was = before.at(device);
            EXPECT_EQ(pairs.size(), was.size()) << device;
            for (std::size_t n = 0; n < std::min(pairs.size(), was.size()); ++n)
                if (pairs[n] != was[n])
                    changed.push_back(pairs[n]);
        }
        return changed;
    }

    // Program Parameters pressed over the unit as it holds its values now, the editor holding
    // one change of the operator's (on a lossy cable the first frame beginning with `lost` is
    // lost once on its way): the job ends with the unit still holding `comment` (no "COMMENT:"
    // sent) and its CWID, and exactly one device pair changed.
    void ExpectProgramParametersWritesOnlyTheEditorsChange(const std::string& comment, const char* lost = nullptr)
    {
        const auto listsBefore = DeviceLists();
        const std::string cwidBefore = sim.ReplyTo("CWID");
        const std::size_t from = sim.Commands().size();
        const int resets = sim.ResetsDone();
        formParmsRdWr* job = OpenProgramParameters();
        ASSERT_NE(job, nullptr);
        if (lost != nullptr)
            LoseNext(lost);
        QTest::mouseClick(job->buttonOK, Qt::LeftButton);
        ASSERT_TRUE(ProgramParametersDone(*job, resets)) << ::testing::PrintToString(CommandsFrom(from));

        EXPECT_EQ(sim.Comment(), comment);
        EXPECT_TRUE(CommentsSentFrom(from).empty()) << ::testing::PrintToString(CommandsFrom(from));
        EXPECT_EQ(sim.ReplyTo("CWID"), cwidBefore);
        EXPECT_EQ(PairsChangedSince(listsBefore).size(), 1u) << ::testing::PrintToString(CommandsFrom(from));
    }

    // The Setup editor opened through its menu and its transmit time-out stepped once by its
    // arrow, left unsaved there; the scroll bar stepped, or null.
    QScrollBar* StepTxTimeoutInEditor()
    {
        Trigger("menuEditSetup");
        formRadioParms& editor = GlobalWindow<formRadioParms>();
        if (!editor.loaded)
            return nullptr;
        editor.tabModemRadioParms->setCurrentWidget(editor.scrollTxTimeout->parentWidget());
        QScrollBar* timeout = editor.scrollTxTimeout;
        const int stepped = timeout->value() + timeout->singleStep();
        timeout->setFocus();
        timeout->triggerAction(QAbstractSlider::SliderSingleStepAdd); // its arrow clicked
        return timeout->value() == stepped ? timeout : nullptr;
    }

    ModemParmImage image;
    bool lostFrames = false;
    int ignoredAtPace = 0;
};

// When the operator steps the console, against the comment programmed in the other window.
struct StepsCase {
    const char* name;
    int stepsBefore; // Page Up before Program Comment
    int stepsAfter;  // Page Up once the console is back
    // The unit's restart after the comment's reset is lost: the console does not read the unit
    // at its return, and F10 reads it first.
    bool restartLost = false;
    PaceCase pace = kFullSpeed;
};

class UnsavedSteps : public UnsavedWork, public ::testing::WithParamInterface<StepsCase> {};

// The console reads the unit; Program Comment / ID programs a new comment (saved, the unit
// reset); back in the console, with its steps made before the comment (Power Adj 166 -> 168 on
// Mid) or after it, F10 saves: the unit keeps the new comment and holds the console's 168, every
// other tune value as it held it. Nothing sends the old comment back, whether the console heard
// the unit's restart (and read it at its return) or not (F10 reads it first).
TEST_P(UnsavedSteps, F10AfterAnotherWindowsCommentWritesTheStepsOverTheNewComment)
{
    const StepsCase& c = GetParam();
    formProdTest* opened = OpenConsole();
    ASSERT_NE(opened, nullptr);
    formProdTest& console = *opened;
    SetPace(c.pace);
    ASSERT_TRUE(StepPowerUp(console, c.stepsBefore));

    formProgCommentID* commentWindow = OpenCommentId();
    ASSERT_NE(commentWindow, nullptr);
    const std::size_t from = sim.Commands().size();
    TypeComment(*commentWindow, "TWO JOBS SLOW");
    ASSERT_TRUE(ProgramComment(*commentWindow, c.restartLost));
    ASSERT_EQ(sim.Comment(), "TWO JOBS SLOW");

    ASSERT_TRUE(BringForward(console));
    ASSERT_TRUE(Pump([&] { return console.parmsTaken && console.testState == TestConsole::StateIdle; }, 20000));
    EXPECT_EQ(console.labelPwrAdj->text().toStdString(), c.stepsBefore == 2 ? "168" : c.stepsBefore == 1 ? "167" : "166");
    ASSERT_TRUE(StepPowerUp(console, c.stepsAfter));
    EXPECT_EQ(console.labelPwrAdj->text().toStdString(), "168");
    ASSERT_TRUE(SaveTune(console));

    if (lostFrames) {
        EXPECT_EQ(sim.FramesIgnored(), ignoredAtPace + 2) << "the comment's save and a deck block, each lost once";
    }
    EXPECT_EQ(sim.Comment(), "TWO JOBS SLOW");
    EXPECT_EQ(CommentsSentFrom(from), (std::vector<std::string>{"COMMENT:TWO JOBS SLOW"}))
        << ::testing::PrintToString(CommandsFrom(from));
    RadioTuneParms expected = image.Tune;
    expected.PwrAdj[1] = 168;
    ExpectTuneValues(TuneHeld(), expected);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;

    // The console read back after its save shows what the unit holds.
    ASSERT_TRUE(Pump([&] { return console.parmsTaken && console.testState == TestConsole::StateIdle; }, 20000));
    EXPECT_EQ(console.labelPwrAdj->text().toStdString(), "168");
}

INSTANTIATE_TEST_SUITE_P(Steps, UnsavedSteps,
                         ::testing::Values(StepsCase{"StepsAfterTheComment", 0, 2},
                                           StepsCase{"StepsBeforeTheComment", 2, 0},
                                           StepsCase{"StepsBeforeTheCommentSlow", 2, 0, false, kSlow},
                                           StepsCase{"StepsBeforeTheCommentLostFrame", 2, 0, false, kLostFrame},
                                           StepsCase{"StepsAfterTheCommentSlow", 0, 2, false, kSlow},
                                           StepsCase{"StepsAfterTheCommentLostFrame", 0, 2, false, kLostFrame},
                                           StepsCase{"OneBeforeOneAfter", 1, 1},
                                           StepsCase{"StepsBeforeACommentWhoseRestartIsLost", 2, 0, true},
                                           StepsCase{"StepsAfterACommentWhoseRestartIsLost", 0, 2, true}),
                         [](const ::testing::TestParamInfo<StepsCase>& info) { return info.param.name; });

// The console's steps are kept across another window's job while the console is behind (it
// hears the unit's restart), and across the read the console makes when it is brought back: F10
// pressed while that read runs is refused with its word, the read shows the steps over the
// values the unit holds, and F10 then saves them.
TEST_F(UnsavedWork, StepsSurviveTheReadAtTheConsolesReturnAndF10SavesThem)
{
    formProdTest* opened = OpenConsole();
    ASSERT_NE(opened, nullptr);
    formProdTest& console = *opened;
    ASSERT_TRUE(StepPowerUp(console, 2));
    ASSERT_EQ(console.labelPwrAdj->text().toStdString(), "168");

    formProgCommentID* commentWindow = OpenCommentId();
    ASSERT_NE(commentWindow, nullptr);
    TypeComment(*commentWindow, "TWO JOBS SLOW");
    ASSERT_TRUE(ProgramComment(*commentWindow));

    // The console comes forward and reads the unit again; F10 at once.
    console.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return console.IsActiveChild(); }));
    ASSERT_EQ(console.testState, TestConsole::StateReadingParms);
    QTest::keyClick(console.optionAdjSelect[TestConsole::adjPower], Qt::Key_F10);
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, "The Modem's Parameters have not been read!");
    EXPECT_FALSE(GlobalWindow<formParmsRdWr>().loaded);
    boxes.Clear();

    ASSERT_TRUE(Pump([&] { return console.parmsTaken && console.testState == TestConsole::StateIdle; }, 20000));
    EXPECT_EQ(console.labelPwrAdj->text().toStdString(), "168");
    ASSERT_TRUE(SaveTune(console));
    EXPECT_EQ(sim.Comment(), "TWO JOBS SLOW");
    RadioTuneParms expected = image.Tune;
    expected.PwrAdj[1] = 168;
    ExpectTuneValues(TuneHeld(), expected);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// A comment typed in Program Comment / ID and not programmed; the console saves its step meanwhile
// (its job writes and resets the unit). Program Comment / ID brought back reads the unit again:
// the typed text is still in its field, and Program Comment programs it.
TEST_F(UnsavedWork, TypedCommentSurvivesAnotherWindowsJobAndItsRestart)
{
    formProdTest* opened = OpenConsole();
    ASSERT_NE(opened, nullptr);
    formProdTest& console = *opened;
    formProgCommentID* commentWindow = OpenCommentId();
    ASSERT_NE(commentWindow, nullptr);
    formProgCommentID& window = *commentWindow;
    TypeComment(window, "TYPED NOT SAVED");

    ASSERT_TRUE(BringForward(console));
    ASSERT_TRUE(Pump([&] { return console.parmsTaken && console.testState == TestConsole::StateIdle; }, 20000));
    ASSERT_TRUE(StepPowerUp(console, 1));
    ASSERT_TRUE(SaveTune(console));
    EXPECT_EQ(sim.Comment(), "Lab unit 3");

    const int readsBefore = static_cast<int>(std::count(sim.Commands().begin(), sim.Commands().end(), "LIST"));
    ASSERT_TRUE(BringForward(window));
    ASSERT_TRUE(Idle(window));
    // The window read the unit again at its return, and kept the typing over it.
    EXPECT_GT(std::count(sim.Commands().begin(), sim.Commands().end(), "LIST"), readsBefore);
    EXPECT_EQ(window.textComment->text().toStdString(), "TYPED NOT SAVED");
    EXPECT_EQ(window.windowParms.Identity.comment, "Lab unit 3");

    ASSERT_TRUE(ProgramComment(window));
    EXPECT_EQ(sim.Comment(), "TYPED NOT SAVED");
    RadioTuneParms expected = image.Tune;
    expected.PwrAdj[1] = 167;
    ExpectTuneValues(TuneHeld(), expected);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;

    // A later read shows the comment the unit holds: the text programmed is the unit's now.
    QTest::keyClick(window.textComment, Qt::Key_F9);
    ASSERT_TRUE(Idle(window));
    EXPECT_EQ(window.textComment->text().toStdString(), "TYPED NOT SAVED");
}

// After a blip of the cable the window's fields are empty until it has read the unit again: a
// comment typed then, and Program Comment pressed before the read, is answered that the unit is
// being read (no word of a short ID of 0), and nothing is sent. The read keeps the typed text,
// and Program Comment then programs it.
TEST_F(UnsavedWork, ProgramCommentBeforeTheReadAfterABlipWaitsForTheOperatorsTypedText)
{
    formProgCommentID* commentWindow = OpenCommentId();
    ASSERT_NE(commentWindow, nullptr);
    formProgCommentID& window = *commentWindow;
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return window.rule.cmdStep == formProgCommentID::StepModemBack; }));
    ASSERT_TRUE(window.textComment->text().isEmpty());

    TypeComment(window, "AFTER BLIP");
    const std::size_t from = sim.Commands().size();
    QTest::mouseClick(window.buttonProgCommentStr, Qt::LeftButton);
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, formProgCommentID::BeingReadMessage);
    EXPECT_TRUE(CommandsFrom(from).empty()) << ::testing::PrintToString(CommandsFrom(from));
    boxes.Clear();

    for (int tick = 0; tick <= formProgCommentID::ModemBackWait && window.rule.cmdStep == formProgCommentID::StepModemBack;
         ++tick)
        window.timerResponse_Timer();
    ASSERT_TRUE(Idle(window));
    EXPECT_EQ(window.textComment->text().toStdString(), "AFTER BLIP");
    EXPECT_EQ(window.textShortID->Text(), "1");

    ASSERT_TRUE(ProgramComment(window));
    EXPECT_EQ(sim.Comment(), "AFTER BLIP");
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// How the unit comes back to Program Serial Number after the operator typed a serial number and
// short ID and did not program them.
enum class SnReturn {
    AnotherWindowsJob, // Program Comment / ID programs a comment (its reset, the unit's restart)
    OtherUnit,         // the cable reseated on another unit (another serial number)
};

class TypedSerialNumber : public UnsavedWork, public ::testing::WithParamInterface<SnReturn> {};

// The serial number and short ID typed survive the window's read of the same unit (at its
// activation after another window's job and the unit's restart), and Init programs them. Another
// unit read shows its own values, and the window says at once what typed was not kept.
TEST_P(TypedSerialNumber, SurvivesAReadOfTheSameUnitAndIsSaidNotKeptForAnother)
{
    ASSERT_NO_FATAL_FAILURE(Trigger("menuTestProgSN"));
    formProgSN& sn = GlobalWindow<formProgSN>();
    ASSERT_TRUE(sn.loaded);
    DetachTimers(sn);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return sn.stepState == SnStepIdle && sn.parmsTaken; }));
    const std::string ownSerial = sn.textQspAlphaID->Text();
    const std::string ownShortId = sn.textShortID->Text();
    sn.textDecimalID->setFocus();
    sn.textDecimalID->selectAll();
    QTest::keyClicks(sn.textDecimalID, "1000");
    sn.textShortID->setFocus();
    sn.textShortID->selectAll();
    QTest::keyClicks(sn.textShortID, "7");
    const std::string typedSerial = sn.textQspAlphaID->Text();
    ASSERT_EQ(typedSerial, General::UnitIdToLetters(1000));
    const std::size_t from = sim.Commands().size();

    if (GetParam() == SnReturn::OtherUnit) {
        ASSERT_TRUE(SetSimDsr(false));
        ASSERT_TRUE(Pump([&] { return sn.stepState == SnStepDsrLow; }));
        sim.SetSerialLetters("BCE");
        ASSERT_TRUE(SetSimDsr(true));
        for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks + 1 && !GlobalWindow<formParmsGetCurrent>().loaded;
             ++tick)
            sn.timerResponse_Timer();
        ASSERT_TRUE(RunParameterRead());
        ASSERT_TRUE(Pump([&] { return sn.stepState == SnStepIdle && sn.parmsTaken; }));
        // The unit's own values, and one word of what was typed and not kept.
        EXPECT_EQ(sn.textQspAlphaID->Text(), "BCE");
        EXPECT_EQ(sn.textShortID->Text(), ownShortId);
        ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
        EXPECT_NE(boxes.LastBox().text.find(formProgSN::TypedNotKeptTail(typedSerial, "7")), std::string::npos)
            << boxes.LastBox().text;
        EXPECT_EQ(sim.InitSerialNumber(), -1);
        return;
    }
    formProgCommentID* commentWindow = OpenCommentId();
    ASSERT_NE(commentWindow, nullptr);
    TypeComment(*commentWindow, "ANOTHER JOB");
    ASSERT_TRUE(ProgramComment(*commentWindow));
    // The unit's restart was seen behind: the window reads the unit at its activation.
    ASSERT_FALSE(sn.parmsRequested);
    ASSERT_TRUE(BringForward(sn));
    ASSERT_TRUE(Pump([&] { return sn.stepState == SnStepIdle && sn.parmsTaken; }));
    // The window read the unit again at its return, and kept the typing over it.
    const std::vector<std::string> heard = CommandsFrom(from);
    const auto comment = std::find(heard.begin(), heard.end(), "COMMENT:ANOTHER JOB");
    ASSERT_NE(comment, heard.end());
    EXPECT_GE(std::count(comment, heard.end(), "DEV00NOVPARD"), 1) << ::testing::PrintToString(heard);
    EXPECT_NE(typedSerial, ownSerial);
    EXPECT_EQ(sn.textQspAlphaID->Text(), typedSerial);
    EXPECT_EQ(sn.textDecimalID->Text(), "1000");
    EXPECT_EQ(sn.textShortID->Text(), "7");
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;

    // Init programs what was typed.
    const int resets = sim.ResetsDone();
    QTest::mouseClick(sn.buttonInitZoruvur, Qt::LeftButton);
    ASSERT_TRUE(Pump([&] { return sim.ResetsDone() > resets && sn.stepState == SnStepIdle; }, 15000));
    EXPECT_EQ(sim.InitSerialNumber(), 1000);
    EXPECT_EQ(sim.InitShortId(), 7);
    EXPECT_EQ(sim.Comment(), "ANOTHER JOB");
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

INSTANTIATE_TEST_SUITE_P(Returns, TypedSerialNumber,
                         ::testing::Values(SnReturn::AnotherWindowsJob, SnReturn::OtherUnit),
                         [](const ::testing::TestParamInfo<SnReturn>& info) {
                             return std::string(info.param == SnReturn::OtherUnit ? "OtherUnit" : "AnotherWindowsJob");
                         });

class UnsavedPace : public UnsavedWork, public ::testing::WithParamInterface<PaceCase> {};

// The unit's parameters read into the user's set (Read Parameters); the operator steps the
// transmit time-out in the editor and leaves it there unsaved; Program Comment / ID programs a
// comment (saved, the unit reset). Program Parameters then reads the unit and writes over what
// it holds now the one value the operator changed: the unit keeps the new comment, holds the
// changed value, and every other value as it held it. The editor still shows the change.
TEST_P(UnsavedPace, ProgramParametersAfterAnotherWindowsCommentWritesOnlyTheEditorsChange)
{
    SetPace(GetParam());
    ASSERT_NO_FATAL_FAILURE(Trigger("menuEditReadParms"));
    formParmsRdWr& read = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(read.loaded);
    DetachServiceTimers();
    QTest::mouseClick(read.buttonOK, Qt::LeftButton);
    ASSERT_TRUE(Pump([&] { return !read.loaded; }, 30000));
    ASSERT_EQ(UserParms.Identity.comment, sim.Comment());

    QScrollBar* timeout = StepTxTimeoutInEditor();
    ASSERT_NE(timeout, nullptr);
    const int stepped = timeout->value();

    formProgCommentID* commentWindow = OpenCommentId();
    ASSERT_NE(commentWindow, nullptr);
    TypeComment(*commentWindow, "TWO JOBS SLOW");
    ASSERT_TRUE(ProgramComment(*commentWindow));
    ASSERT_EQ(sim.Comment(), "TWO JOBS SLOW");

    // One device value differs from what the unit held: the time-out the operator stepped (its
    // frame lost once on a lossy cable).
    ASSERT_NO_FATAL_FAILURE(ExpectProgramParametersWritesOnlyTheEditorsChange("TWO JOBS SLOW", "DEV00NOVSET "));
    ExpectTuneValues(TuneHeld(), image.Tune);
    if (lostFrames) {
        EXPECT_EQ(sim.FramesIgnored(), ignoredAtPace + 2) << "the comment's save and the editor's change, each lost once";
    }
    EXPECT_EQ(boxes.CountBoxesContaining("not responding"), 0u);

    // The editor still shows the operator's change.
    EXPECT_TRUE(GlobalWindow<formRadioParms>().loaded);
    EXPECT_EQ(timeout->value(), stepped);
}

// Read Parameters takes the unit's banner, and with it the comment the unit holds; Program
// Comment / ID then programs a new comment while the read goes on through the unit's lists. The
// set read holds the old comment, written over since: the operator's change in the editor goes
// in by Program Parameters over what the unit holds now, and the other window's comment stays.
TEST_P(UnsavedPace, ACommentProgrammedDuringTheReadIsNotPutBackByTheEditorsProgram)
{
    SetPace(GetParam());
    formProgCommentID* commentWindow = OpenCommentId();
    ASSERT_NE(commentWindow, nullptr);
    TypeComment(*commentWindow, "DURING THE READ");
    const std::string oldComment = sim.Comment();
    ASSERT_NE(oldComment, "DURING THE READ");

    ASSERT_NO_FATAL_FAILURE(Trigger("menuEditReadParms"));
    formParmsRdWr& read = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(read.loaded);
    DetachServiceTimers();
    const std::size_t readFrom = sim.Commands().size();
    const int resetsBeforeComment = sim.ResetsDone();
    QTest::mouseClick(read.buttonOK, Qt::LeftButton);
    ASSERT_TRUE(Pump([&] { return read.state() > formParmsRdWr::StateFirstRead; }, 15000));
    ASSERT_TRUE(BringForward(*commentWindow));
    LoseNext("DEV00SAVE");
    QTest::mouseClick(commentWindow->buttonProgCommentStr, Qt::LeftButton);
    ASSERT_TRUE(Await([&] {
        return !read.loaded && commentWindow->rule.cmdStep == formProgCommentID::StepIdle &&
               sim.ResetsDone() > resetsBeforeComment;
    }, 30000)) << ::testing::PrintToString(CommandsFrom(readFrom)) << boxes.LastBox().text;
    ASSERT_EQ(sim.Comment(), "DURING THE READ");
    // The set read holds the comment of the banner, taken before the other window wrote.
    ASSERT_EQ(UserParms.Identity.comment, oldComment) << ::testing::PrintToString(CommandsFrom(readFrom));

    ASSERT_NE(StepTxTimeoutInEditor(), nullptr);
    ASSERT_NO_FATAL_FAILURE(ExpectProgramParametersWritesOnlyTheEditorsChange("DURING THE READ"));
    if (lostFrames) {
        EXPECT_EQ(sim.FramesIgnored(), ignoredAtPace + 1) << "the comment's save, lost once";
    }
    EXPECT_EQ(boxes.CountBoxesContaining("not responding"), 0u) << boxes.LastBox().text;
}

// Version Request opened while Program Parameters gives the unit a new short ID: its banner is
// read under the unit's old number, and its board revision asked once the unit has taken the new
// one. The version is shown with the new short ID, and nothing says that the unit does not
// respond.
TEST_P(UnsavedPace, VersionRequestDuringProgramParametersFollowsTheNewShortId)
{
    SetPace(GetParam());
    sim.SetShortId(1);
    UserParms = image;
    // Its writes: the comment and its save, the CWID, then the short ID.
    UserParms.Identity.comment = "RENUMBERED";
    UserParms.Cwid = {40, "RENUM"};
    formParmsRdWr* opened = OpenProgramParameters();
    ASSERT_NE(opened, nullptr);
    formParmsRdWr& job = *opened;
    job.textShortID->SetValue(5);
    const std::size_t from = sim.Commands().size();
    const int resets = sim.ResetsDone();
    LoseNext("DEV00NOVSET 160:"); // the new short ID
    QTest::mouseClick(job.buttonOK, Qt::LeftButton);

    // The unit does not hear the command before the new short ID's first one: the job waits
    // for its answer, and the version's banner waits for its turn behind it.
    const std::string beforeRenumber =
        GlobalX::SupportsWideShortId(image.Identity) ? "DEV00NOVSET 159:" : "CWID 40,";
    sim.SetSilentFrom(beforeRenumber);
    ASSERT_TRUE(Pump([&] {
        const std::vector<std::string> heard = CommandsFrom(from);
        return std::any_of(heard.begin(), heard.end(),
                           [&](const std::string& c) { return c.rfind(beforeRenumber, 0) == 0; });
    }, 30000)) << ::testing::PrintToString(CommandsFrom(from));
    ASSERT_NO_FATAL_FAILURE(Trigger("menuEditVersion"));
    formVerReqst& version = GlobalWindow<formVerReqst>();
    ASSERT_TRUE(version.loaded);
    DetachTimers(version);
    ASSERT_TRUE(Pump([&] { return version.rule.cmdStep == formVerReqst::StepBanner; }));
    // The job sends it again, and the unit hears it.
    sim.SetSilent(false);
    if (testClock)
        testClock->Advance(CommandRetryRule::StandardInterval / 1000.0);
    job.timerResponse_Timer();

    ASSERT_TRUE(ProgramParametersDone(job, resets)) << ::testing::PrintToString(CommandsFrom(from));
    ASSERT_TRUE(Await([&] { return version.rule.cmdStep == formVerReqst::StepIdle; }, 15000))
        << ::testing::PrintToString(CommandsFrom(from));
    const std::vector<std::string> heard = CommandsFrom(from);
    // The banner after the command the unit first missed, the new short ID, then "GETRev".
    const auto missed = std::find_if(heard.begin(), heard.end(),
                                     [&](const std::string& c) { return c.rfind(beforeRenumber, 0) == 0; });
    const auto banner = std::find(missed, heard.end(), "");
    const auto renumber = std::find(banner, heard.end(), "DEV00NOVSET 160:005");
    const auto getRev = std::find(renumber, heard.end(), "GETRev");
    ASSERT_NE(getRev, heard.end()) << ::testing::PrintToString(heard);
    EXPECT_EQ(sim.ShortId(), 5);
    EXPECT_EQ(version.identity.shortId, 5);
    EXPECT_NE(version.labelRead->text().toStdString().find("Short ID = 5"), std::string::npos)
        << version.labelRead->text().toStdString();
    EXPECT_EQ(boxes.CountBoxesContaining("not responding"), 0u) << boxes.LastBox().text;
}

// A comment and a short ID typed in Program Comment / ID and not programmed; the cable blips
// (out and back in on the same unit). The window reads the unit again at its return, and the
// text typed is still in its fields over that read: Program Comment then programs the comment,
// and the unit holds it (its short ID, not programmed, is the unit's own still).
TEST_P(UnsavedPace, CommentTypedBeforeABlipIsKeptOverTheReadAndProgrammed)
{
    SetPace(GetParam());
    formProgCommentID* commentWindow = OpenCommentId();
    ASSERT_NE(commentWindow, nullptr);
    formProgCommentID& window = *commentWindow;
    const int unitShortId = sim.ShortId();
    const std::string typedShortId = std::to_string(unitShortId + 1);
    window.textShortID->setFocus();
    window.textShortID->selectAll();
    QTest::keyClicks(window.textShortID, QString::fromStdString(typedShortId));
    ASSERT_EQ(window.textShortID->Text(), typedShortId);
    TypeComment(window, "TYPED BEFORE BLIP");
    const std::size_t from = sim.Commands().size();

    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return window.rule.cmdStep == formProgCommentID::StepModemBack; }));
    for (int tick = 0; tick <= formProgCommentID::ModemBackWait && window.rule.cmdStep == formProgCommentID::StepModemBack;
         ++tick)
        window.timerResponse_Timer();
    ASSERT_TRUE(Idle(window));
    // The window read the unit again, and kept the typing over it.
    const std::vector<std::string> heard = CommandsFrom(from);
    EXPECT_NE(std::find(heard.begin(), heard.end(), "LIST"), heard.end()) << ::testing::PrintToString(heard);
    EXPECT_EQ(window.textComment->text().toStdString(), "TYPED BEFORE BLIP");
    EXPECT_EQ(window.textShortID->Text(), typedShortId);
    EXPECT_EQ(window.windowParms.Dev0.OriginAddress, unitShortId);
    EXPECT_EQ(window.windowParms.Identity.comment, "Lab unit 3");
    EXPECT_EQ(sim.Comment(), "Lab unit 3");

    ASSERT_TRUE(ProgramComment(window));
    EXPECT_EQ(sim.Comment(), "TYPED BEFORE BLIP");
    EXPECT_EQ(sim.ShortId(), unitShortId);
    ExpectTuneValues(TuneHeld(), image.Tune);
    if (lostFrames) {
        EXPECT_GT(sim.FramesIgnored(), ignoredAtPace) << "no frame was lost";
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

INSTANTIATE_TEST_SUITE_P(Pace, UnsavedPace,
                         ::testing::Values(kFullSpeed, kSlow, kLostFrame),
                         [](const ::testing::TestParamInfo<PaceCase>& info) { return info.param.name; });

} // namespace
