// The operator's read of the unit (Engineer Test's F9, Tune Radio's Start) in a window whose
// step is under way: beneath the word that the unit did not answer the step, and while the
// step's request is out on the line to a slow unit. The read waits: it starts once the word
// has been answered and the step has ended, or once the step's reply has reached the step,
// and the window ends holding what that read found. Nothing of the read goes out while the
// step's request waits for its reply.
//
// The windows, opened through the real main window's menus over the simulated modem on a
// pseudo-terminal, have their timers detached: the test gives their response ticks.
#include "keyed_frame_fixture.h"

#include "diagnostics/levelconv.h"
#include "foundation/ui/textnum.h"
#include "foundation/ui/windowservices.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "prodtest/consolestate.h"
#include "prodtest/ui/formdacvals.h"
#include "prodtest/ui/formengtest.h"
#include "tuning/tunetypes.h"
#include "tuning/ui/formtune.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int ReadGain = 140;
constexpr int LaterGain = 77;
constexpr std::int16_t LaterThreshold = 40;

class StepReads : public KeyedFrameFixture {
protected:
    static formParmsGetCurrent& Service() { return GlobalWindow<formParmsGetCurrent>(); }

    // A Zoruvur-MX 2.21 with sixteen channels whose receiver gain is `gain` and whose RSSI
    // threshold is `threshold`, as the simulated modem holds it from now on.
    void LoadUnit(int gain, std::int16_t threshold)
    {
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 21, 221);
        image.Dev0.OriginAddress = 7;
        image.Tune.RssiThresh = threshold;
        for (ChannelFreqEntry& channel : image.Freq) {
            channel.GainAdj = static_cast<std::int16_t>(gain);
            channel.GainSet = static_cast<std::int16_t>(gain);
        }
        LoadSim(image);
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 16));
        sim.SetSplitReply("DECK00NOVPARD", 3);
        sim.SetShortId(7);
        sim.SetReply("", "007:LUMENWAVE v2.21 Zoruvur-MX BCD \"Lab unit 3\"");
    }

    // Engineer Test opened through its menu, its unit read and test mode entered.
    formEngTest* OpenEngineerTest()
    {
        formEngTest& w = GlobalWindow<formEngTest>();
        const std::size_t from = sim.Commands().size();
        if (!OpenConsoleAndRead("menuEngTest", w))
            return nullptr;
        const auto entered = [&] {
            const std::vector<std::string> heads = HeadsFrom(from);
            return std::find(heads.begin(), heads.end(), "TJDECK00SET 01:") != heads.end() &&
                   w.testState == TestConsole::StateIdle;
        };
        return Pump(entered) ? &w : nullptr;
    }

    // Tune Radio opened through its menu with the receiver gain test ticked, Start pressed,
    // its read run and the deck set up for the receiver section.
    formTune* OpenTuneRadio()
    {
        Trigger("menuTestTune");
        formTune& w = GlobalWindow<formTune>();
        if (!w.loaded)
            return nullptr;
        DetachTimers(w);
        for (QCheckBox* box : w.checkTests)
            box->setChecked(false);
        w.checkTests[TestRxGain]->setChecked(true);
        w.checkTests[TestRssiCalVerify]->setChecked(true);
        QTest::mouseClick(w.buttonStart, Qt::LeftButton);
        if (!RunParameterRead() || !TuneSetUpAfterRead(w))
            return nullptr;
        return w.currentStep == TuneStepRxSection ? &w : nullptr;
    }

    // After Tune Radio's read: the DAC values window came up over it; the operator brings the
    // wizard forward and it sets the deck up for the step shown.
    bool TuneSetUpAfterRead(formTune& w)
    {
        if (!Pump([] { return GlobalWindow<formDacVals>().loaded; }, 15000))
            return false;
        Pump([] { return GlobalWindow<formDacVals>().IsActiveChild(); }, 2000);
        if (!w.IsActiveChild())
            w.SetFocusToWindow();
        return Pump([&] { return w.tuneState == formTune::TuneIdle && w.buttonOK->isEnabled(); }, 15000);
    }

    // The window's response ticks, as its timer gives them, until `done` (at most `ticks`).
    template <class Window>
    static void TickUntil(Window& w, const std::function<bool()>& done, int ticks = 10)
    {
        for (int tick = 0; tick < ticks && !done(); ++tick) {
            const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
            w.timerResponse_Timer();
        }
    }

    // Every command the unit heard from `from` on is one of `step`'s, in its order, none sent
    // twice.
    void ExpectOnlyTheStep(std::size_t from, const std::vector<std::string>& step) const
    {
        EXPECT_EQ(HeadsFrom(from), step);
    }

    void ExpectOneBoxAtATime() const
    {
        for (const ScriptedResponder::Box& box : boxes.Boxes())
            EXPECT_EQ(box.openBeneath, 0u) << box.text;
    }
};

} // namespace

// Engineer Test enters test mode again at its activation, on a unit that has gone silent: its
// resends are used up and it says so. With that word open the unit answers again (its RSSI
// threshold changed meanwhile) and the operator presses F9. Nothing is read beneath the word;
// once it is answered, the step ends (the console's pending keys run) and the read the operator
// asked for runs: the console shows the threshold that read found.
TEST_F(StepReads, EngineerTestF9UnderTheWordReadsAfterIt)
{
    LoadUnit(ReadGain, 60);
    formEngTest* opened = OpenEngineerTest();
    ASSERT_NE(opened, nullptr) << AllBoxes();
    formEngTest& w = *opened;
    formParmsGetCurrent& service = Service();
    boxes.Clear();

    bool pressed = false;
    bool readBeneath = true;
    std::size_t heardAtWord = 0;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (pressed || box.text != TestConsole::NotRespondingTestParms)
            return;
        pressed = true;
        EXPECT_EQ(box.origin, Platform::Origin::OwnWork);
        // The last send has reached the unit: it answers what it hears from now on.
        EXPECT_TRUE(SentHeard());
        sim.SetSilent(false);
        LoadUnit(ReadGain, LaterThreshold);
        PressKey(w, Qt::Key_F9);
        Pump([] { return false; }, 200);
        readBeneath = service.loaded;
        heardAtWord = sim.Commands().size();
    });
    sim.SetSilent(true);
    const std::size_t from = sim.Commands().size();
    w.Form_Activate(); // each activation enters test mode again
    TickUntil(w, [&] { return pressed; });
    ASSERT_TRUE(pressed) << AllBoxes();
    boxes.SetWhileOpen({});
    EXPECT_FALSE(readBeneath);
    ExpectOnlyTheStep(from, std::vector<std::string>(4, "DEV00SET 019:000"));
    EXPECT_EQ(heardAtWord, from + 4);

    ASSERT_TRUE(RunParameterRead()) << "the read asked under the word did not run";
    // The console takes the unit it read and enters test mode on it again.
    ASSERT_TRUE(Pump([&] {
        return w.parmsTaken && w.testState == TestConsole::StateIdle &&
               static_cast<const ToolWindow&>(w).UnitWriteJob().empty() && sim.Commands().back().rfind("TJDECK00SET 01:", 0) == 0;
    }, 15000)) << AllBoxes();
    EXPECT_EQ(w.radioParms.RssiThresh, LaterThreshold);
    EXPECT_EQ(w.labelRssiThreshold->text().toStdString(), Diagnostics::FormatRssiDbm(LaterThreshold));
    EXPECT_EQ(boxes.CountBoxesContaining(TestConsole::NotRespondingTestParms), 1u) << AllBoxes();
    ExpectOneBoxAtATime();
}

// Tune Radio sets its deck up again at its activation, on a unit that has gone silent: its
// resends are used up and it says so. With that word open the unit answers again (its receiver
// gain changed meanwhile) and the operator clicks Start, which reads the unit. Nothing is read
// beneath the word; once it is answered the run starts from that read: the wizard tunes the
// gain it found and the DAC values window shows it.
TEST_F(StepReads, TuneRadioStartUnderTheWordReadsAfterIt)
{
    LoadUnit(ReadGain, 60);
    formTune* opened = OpenTuneRadio();
    ASSERT_NE(opened, nullptr) << AllBoxes();
    formTune& w = *opened;
    ASSERT_EQ(w.tuneChannel.GainAdj, ReadGain);
    formParmsGetCurrent& service = Service();
    boxes.Clear();

    const char* const word = "Unit Not Responding to Setting Test Parameters!";
    bool pressed = false;
    bool readBeneath = true;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (pressed || box.text != word)
            return;
        pressed = true;
        EXPECT_EQ(box.origin, Platform::Origin::OwnWork);
        // The last send has reached the unit: it answers what it hears from now on.
        EXPECT_TRUE(SentHeard());
        sim.SetSilent(false);
        LoadUnit(LaterGain, 60);
        QTest::mouseClick(w.buttonStart, Qt::LeftButton);
        Pump([] { return false; }, 200);
        readBeneath = service.loaded;
    });
    sim.SetSilent(true);
    const std::size_t from = sim.Commands().size();
    w.Form_Activate(); // the whole deck set-up for the step shown
    TickUntil(w, [&] { return pressed; });
    ASSERT_TRUE(pressed) << AllBoxes();
    boxes.SetWhileOpen({});
    EXPECT_FALSE(readBeneath);
    ExpectOnlyTheStep(from, std::vector<std::string>(4, "DEV00SET 019:000"));

    ASSERT_TRUE(Pump([&] { return service.loaded; }, 3000)) << "the read asked under the word did not run";
    EXPECT_EQ(w.tuneState, formTune::TuneReadingParms);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(TuneSetUpAfterRead(w)) << "state " << w.tuneState << " step " << w.currentStep << AllBoxes();
    EXPECT_EQ(w.tuneChannel.GainAdj, LaterGain);
    EXPECT_EQ(GlobalWindow<formDacVals>().textGainAdj->Text(), std::to_string(LaterGain));
    EXPECT_EQ(boxes.CountBoxesContaining(word), 1u) << AllBoxes();
    ExpectOneBoxAtATime();
}

// Engineer Test keys its unit (F5) on a slow unit; F9 is pressed while "TXON" waits for its
// answer. The read does not take the line from the step: the step's answer reaches the step,
// which reads the forward power, and only then does the read start, with nothing outstanding;
// the read then runs to its end.
TEST_F(StepReads, EngineerTestF9DuringAStepReadsAfterTheStep)
{
    LoadUnit(ReadGain, 60);
    formEngTest* opened = OpenEngineerTest();
    ASSERT_NE(opened, nullptr) << AllBoxes();
    formEngTest& w = *opened;
    formParmsGetCurrent& service = Service();
    boxes.Clear();

    sim.SetReplyDelay(300);
    const std::size_t from = sim.Commands().size();
    PressKey(w, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() > from; }));
    ASSERT_EQ(w.testState, TestConsole::StateTxOn);
    PressKey(w, Qt::Key_F9);
    EXPECT_FALSE(service.loaded);
    EXPECT_EQ(w.testState, TestConsole::StateTxOn);

    ASSERT_TRUE(Pump([&] { return service.loaded; }, 5000)) << "the read did not follow the step";
    sim.SetReplyDelay(0);
    const std::size_t heardAtRead = sim.Commands().size();
    EXPECT_TRUE(w.transmitting);
    EXPECT_TRUE(sim.Keyed());
    EXPECT_FALSE(w.rule.CommandOutstanding());
    const std::vector<std::string> heard = CommandsFrom(from);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].rfind("TXON ", 0), 0u) << heard[0];
    EXPECT_EQ(heard[1], "GETRawFWPOWER");

    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return w.parmsTaken && w.testState == TestConsole::StateIdle; }, 15000)) << AllBoxes();
    EXPECT_GT(sim.Commands().size(), heardAtRead);
    EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
}

// Tune Radio sets its deck up at its activation on a slow unit; Start is clicked while the
// first test-mode pair waits for its answer. The set-up runs to its end, each command answered
// before the next, and only then does the read of the new run start.
TEST_F(StepReads, TuneRadioStartDuringASetUpReadsAfterIt)
{
    LoadUnit(ReadGain, 60);
    formTune* opened = OpenTuneRadio();
    ASSERT_NE(opened, nullptr) << AllBoxes();
    formTune& w = *opened;
    formParmsGetCurrent& service = Service();
    boxes.Clear();

    // The set-up as it goes at an activation, on a unit that answers at once.
    std::size_t from = sim.Commands().size();
    w.Form_Activate();
    ASSERT_TRUE(Pump([&] { return w.tuneState == formTune::TuneIdle && sim.Commands().size() > from; }));
    const std::vector<std::string> setUp = HeadsFrom(from);
    ASSERT_FALSE(setUp.empty());

    sim.SetReplyDelay(150);
    from = sim.Commands().size();
    w.Form_Activate();
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() > from; }));
    ASSERT_NE(w.tuneState, formTune::TuneIdle);
    QTest::mouseClick(w.buttonStart, Qt::LeftButton);
    EXPECT_FALSE(service.loaded);

    ASSERT_TRUE(Pump([&] { return service.loaded; }, 15000))
        << "the read did not follow the set-up: state " << w.tuneState << " step " << w.currentStep << " owed "
        << w.ReadOwed() << " heard " << ::testing::PrintToString(HeadsFrom(from)) << " set-up "
        << ::testing::PrintToString(setUp);
    sim.SetReplyDelay(0);
    EXPECT_FALSE(w.rule.CommandOutstanding());
    ExpectOnlyTheStep(from, setUp);
    EXPECT_EQ(w.tuneState, formTune::TuneReadingParms);

    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(TuneSetUpAfterRead(w)) << "state " << w.tuneState << " step " << w.currentStep << AllBoxes();
    EXPECT_TRUE(w.parmsTaken);
    EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
}

// Tune Radio's run starts: its read is taken and test mode goes to a slow unit, pair by pair.
// Start is clicked while a pair waits for its answer. The pairs run to their end, each answered
// before the next, and the read of the new run follows right after the last answer, with the
// wizard at rest and nothing else on the line: it does not wait for a later set-up.
TEST_F(StepReads, TuneRadioStartDuringTheTestModeEntryReadsRightAfterIt)
{
    LoadUnit(ReadGain, 60);
    Trigger("menuTestTune");
    formTune& w = GlobalWindow<formTune>();
    ASSERT_TRUE(w.loaded);
    DetachTimers(w);
    for (QCheckBox* box : w.checkTests)
        box->setChecked(false);
    w.checkTests[TestRxGain]->setChecked(true);
    w.checkTests[TestRssiCalVerify]->setChecked(true);
    formParmsGetCurrent& service = Service();
    QTest::mouseClick(w.buttonStart, Qt::LeftButton);
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    const std::size_t beforeRead = sim.Commands().size();
    sim.SetReplyDelay(150);
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return w.tuneState == formTune::TuneTestParms; })) << "state " << w.tuneState;
    ASSERT_EQ(w.currentStep, TuneStepReadParms);
    boxes.Clear();
    QTest::mouseClick(w.buttonStart, Qt::LeftButton);
    EXPECT_TRUE(w.ReadOwed());
    EXPECT_FALSE(service.loaded);
    EXPECT_EQ(w.tuneState, formTune::TuneTestParms);

    ASSERT_TRUE(Pump([&] { return service.loaded; }, 15000))
        << "the read did not follow the test mode entry: state " << w.tuneState << " step " << w.currentStep
        << " owed " << w.ReadOwed();
    sim.SetReplyDelay(0);
    EXPECT_EQ(w.tuneState, formTune::TuneReadingParms);
    EXPECT_FALSE(w.rule.CommandOutstanding());
    // From the first pair on the unit heard the pairs of test mode, each once, and nothing else.
    const std::vector<std::string> heads = HeadsFrom(beforeRead);
    const auto isPair = [](const std::string& head) { return head.rfind("DEV00SET ", 0) == 0; };
    const auto first = std::find_if(heads.begin(), heads.end(), isPair);
    ASSERT_NE(first, heads.end()) << ::testing::PrintToString(heads);
    std::vector<std::string> entry(first, heads.end());
    EXPECT_TRUE(std::all_of(entry.begin(), entry.end(), isPair)) << ::testing::PrintToString(entry);
    EXPECT_EQ(entry.size(), static_cast<std::size_t>(w.testParmUpper) + 1) << ::testing::PrintToString(entry);
    std::sort(entry.begin(), entry.end());
    EXPECT_EQ(std::adjacent_find(entry.begin(), entry.end()), entry.end()) << ::testing::PrintToString(entry);

    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(TuneSetUpAfterRead(w)) << "state " << w.tuneState << " step " << w.currentStep << AllBoxes();
    EXPECT_TRUE(w.parmsTaken);
    EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
}

// Production mode: Start asks whether to program the defaults. While that question is open the
// wizard's diagnostics tick polls the unit, which is slow, and the poll is still out when the
// operator says Yes. The parameter job that programs the defaults does not start over the poll:
// the poll's answer reaches the wizard, and only then does the job start, the unit hearing one
// request at a time.
TEST_F(StepReads, TuneRadioDefaultsAgreedDuringAPollStartAfterThePoll)
{
    LoadUnit(ReadGain, 60);
    ProductionMode = true;
    Trigger("menuTestTune");
    formTune& w = GlobalWindow<formTune>();
    ASSERT_TRUE(w.loaded);
    DetachTimers(w);
    DetachServiceTimers();
    ASSERT_TRUE(Pump([&] { return w.IsActiveChild() && w.tuneState == formTune::TuneIdle; }));
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    boxes.Clear();
    sim.SetReplyDelay(300);
    const std::size_t from = sim.Commands().size();
    bool polled = false;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (polled || box.text.rfind("Do you want to Over-Write Program Parameters", 0) != 0)
            return;
        // The wizard's timer ticks behind the question.
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
        w.timerDiagnostics_Timer();
        polled = w.tuneState == formTune::TuneReadDiag;
    });
    boxes.Answer(Platform::MsgResult::Yes);
    QTest::mouseClick(w.buttonStart, Qt::LeftButton);
    boxes.SetWhileOpen({});
    ASSERT_TRUE(polled) << AllBoxes();
    EXPECT_FALSE(job.loaded) << "the parameter job started over the poll";
    EXPECT_EQ(w.tuneState, formTune::TuneReadDiag);
    EXPECT_TRUE(w.rule.CommandOutstanding());

    ASSERT_TRUE(Pump([&] { return job.loaded; }, 5000)) << "the parameter job did not follow the poll";
    EXPECT_EQ(w.tuneState, formTune::TuneProgrammingDefaults);
    EXPECT_FALSE(w.rule.CommandOutstanding());
    // The poll's answer reached the wizard before the job began.
    EXPECT_EQ(w.labelTemperature->text().toStdString(), "25 C");
    const std::vector<std::string> heads = HeadsFrom(from);
    ASSERT_FALSE(heads.empty());
    EXPECT_EQ(heads.front(), "DIAG");
    EXPECT_EQ(std::count(heads.begin(), heads.end(), "DIAG"), 1) << ::testing::PrintToString(heads);
    sim.SetReplyDelay(0);
}
