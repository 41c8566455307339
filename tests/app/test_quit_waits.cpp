// The program's quit and what is under way when it is asked, through the real main window over
// the simulated modem on a pseudo-terminal. A quit (Alt+F4 or File > Exit) in the middle of a job
// that writes to the unit tells the operator once that the program ends when the job has ended;
// the job goes on through every block, its saves and its reset, and the program ends only after
// it. A quit during a window's read of its keyed unit after a line event waits for the read,
// which decides whether the unit is in the quit's reach; a quit whose own read of the unit fails
// names the unit in its one box. What the operator agreed in the quit stays agreed, and nothing
// said in it promises what an ending program will not do.
#include "keyed_frame_fixture.h"

#include "calibration/ui/calibrationwindows.h"
#include "calibration/ui/formprogpwr.h"
#include "calibration/ui/formprogsn.h"
#include "foundation/ui/keys.h"
#include "modem/ui/formprogcommentid.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "prodtest/consolestate.h"
#include "prodtest/ui/formengtest.h"
#include "prodtest/ui/formprodtest.h"
#include "tuning/ui/formusertest.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Notes what the simulated modem had heard when the main window went away.
class EndWatch final : public QObject {
public:
    EndWatch(QWidget& window, const SimModem& modem) : modem_(modem) { window.installEventFilter(this); }
    bool ended = false;
    std::vector<std::string> heardAtEnd;
    int resetsAtEnd = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && !ended) {
            ended = true;
            heardAtEnd = modem_.Commands();
            resetsAtEnd = modem_.ResetsDone();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const SimModem& modem_;
};

std::size_t CountStarting(const std::vector<std::string>& commands, const std::string& head)
{
    return static_cast<std::size_t>(std::count_if(commands.begin(), commands.end(), [&head](const std::string& command) {
        return command.rfind(head, 0) == 0;
    }));
}

std::size_t IndexOfFirst(const std::vector<std::string>& commands, const std::string& head, std::size_t from = 0)
{
    for (std::size_t i = from; i < commands.size(); ++i)
        if (commands[i].rfind(head, 0) == 0)
            return i;
    return commands.size();
}

class QuitWaits : public KeyedFrameFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        image = LoadLabUnit();
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
        // The parameter format this program writes, so that a save programs the unit.
        sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 "
                             "SM=02 T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    }

    void TearDown() override
    {
        boxes.SetWhileOpen({});
        StopMainWindow();
    }

    void Quit(bool byMenu)
    {
        if (byMenu) {
            ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
        } else {
            main->close(); // Alt+F4 on the main window
        }
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // A window's job that writes to a unit is under way.
    static bool AnyWriteJob()
    {
        const std::vector<ToolWindow*> windows = ToolWindow::AllWindows();
        return std::any_of(windows.begin(), windows.end(),
                           [](const ToolWindow* window) { return window->loaded && !window->UnitWriteJob().empty(); });
    }

    std::size_t Notices(const std::string& job) const
    {
        return boxes.CountBoxesContaining(job + KeyedUnitsAtQuit::WaitsForLineJobTail);
    }

    ModemParmImage image;
};

// ---- A quit during a job that writes to the unit ------------------------------------------------

enum class Job { ProgramParameters, ApplyReset, ProductionF10, PowerTableSave, CommentId, SerialNumber };

// What the job meets once it is under way, with another window brought in front of it.
enum class Trouble {
    None,         // nothing: the job's window stays in front
    SaveLost,     // the first send of its save is lost on the way (the second is heard)
    SilentUnit,   // the unit falls silent at its first save (DSR stays up)
};

struct JobCase {
    const char* name;
    Job job;
    bool byMenu;         // File > Exit, else Alt+F4
    bool noticeOpenLong; // the notice left open while the job runs to its end
    Trouble trouble;
};

void PrintTo(const JobCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuitDuringJob : public QuitWaits, public ::testing::WithParamInterface<JobCase> {
protected:
    // The job started from its window as the operator starts it; `mid` is true once the job is
    // under way far enough for the quit (some of its writes heard); its caption is returned.
    std::string StartJob(Job job, std::function<bool()>& mid)
    {
        formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
        const std::size_t from = sim.Commands().size();
        const auto heardFrom = [this, from](const char* head, std::size_t n) {
            return [this, from, head, n] { return CountStarting(CommandsFrom(from), head) >= n; };
        };
        switch (job) {
        case Job::ProgramParameters: {
            // Three values that differ from the unit's: three device blocks to write.
            UserParms = image;
            UserParms.Dev0.TxTimeout = static_cast<std::int16_t>(UserParms.Dev0.TxTimeout + 1);
            UserParms.Identity.comment = "Quit test";
            UserParms.Cwid = {40, "QUIT"};
            Trigger("menuEditProgram");
            if (!dialog.loaded)
                return {};
            QTest::mouseClick(dialog.buttonOK, Qt::LeftButton);
            mid = [this, from] {
                const std::vector<std::string> heard = CommandsFrom(from);
                return std::any_of(heard.begin(), heard.end(), [](const std::string& command) {
                    return command.find("SET") != std::string::npos || command.rfind("COMMENT:", 0) == 0;
                });
            };
            return dialog.Caption();
        }
        case Job::ApplyReset:
            // The unit restarts when the test says so (SendRestart): the quit meets the job
            // waiting for it.
            sim.SetResetAnswers(false, false);
            Trigger("menuEditZoruvurReset");
            if (!dialog.loaded)
                return {};
            boxes.Answer(Platform::MsgResult::OK); // "Do you want to Apply an Zoruvur Reset now?"
            QTest::mouseClick(dialog.buttonOK, Qt::LeftButton);
            mid = heardFrom("STATIONRESET", 1);
            return dialog.Caption();
        case Job::ProductionF10: {
            ProductionMode = true;
            formProdTest& console = GlobalWindow<formProdTest>();
            if (!OpenConsoleAndRead("menuTestSelect", console))
                return {};
            DetachServiceTimers();
            tick = [&console] { console.timerResponse_Timer(); };
            const auto stepped = console.radioParms.PwrAdj[1];
            PressKey(console, Qt::Key_PageUp); // a tune step, not saved
            if (!Pump([&] { return console.testState == TestConsole::StateIdle && console.radioParms.PwrAdj[1] != stepped; }))
                return {};
            PressKey(console, Qt::Key_F10);
            if (!dialog.loaded)
                return {};
            // Alt+F4 as soon as the job has begun: it has its read and every write still to do.
            mid = [&dialog] { return dialog.loaded && dialog.state() != formParmsRdWr::StateIdle; };
            return dialog.Caption();
        }
        case Job::PowerTableSave: {
            CalibrationWindows::OpenPowerCalibration(0, 0);
            formProgPwr& power = GlobalWindow<formProgPwr>();
            if (!power.loaded)
                return {};
            DetachTimers(power);
            const auto idle = [&] { return power.stepState == PwrStepIdle && !power.pendingTuneDeck && power.parmsTaken; };
            if (!RunParameterRead() || !Pump(idle, 15000))
                return {};
            for (int p = 0; p < formProgPwr::PowerPoints; ++p) {
                char reply[48];
                std::snprintf(reply, sizeof reply, "001:Raw_Forward Power: %02X", 0x30 + 16 * p);
                sim.SetReply("GETRawFWPOWER", reply);
                QTest::keyClick(power.buttonOK, Qt::Key_Space); // keyed for the point
                if (!Pump([&] { return idle() && sim.Keyed(); }))
                    return {};
                if (p == formProgPwr::PowerPoints - 1)
                    boxes.Answer(Platform::MsgResult::Yes); // "Do you want to Save Power Table?"
                QTest::keyClick(power.buttonOK, Qt::Key_Space); // measured
                for (int i = 0; i < 4 && !dialog.loaded; ++i) {
                    power.timerDiagnostics_Timer();
                    if (!Pump([&] { return idle() || power.stepState == PwrStepFinalTxOff || dialog.loaded; }))
                        return {};
                }
            }
            if (!Pump([&] { return dialog.loaded; }))
                return {};
            mid = heardFrom("DECK00NOVTABLESET", 3);
            // The save is the calibration window's job: the job window's notice names it so.
            return power.PlainCaptionText();
        }
        case Job::CommentId: {
            Trigger("menuEditProgCommentID");
            formProgCommentID& window = GlobalWindow<formProgCommentID>();
            if (!window.loaded || !Pump([&] {
                    return !GlobalWindow<formParmsGetCurrent>().loaded && window.rule.cmdStep == formProgCommentID::StepIdle &&
                           !window.textSerNum->text().isEmpty() && window.IsActiveChild();
                }, 15000))
                return {};
            window.textComment->setText("Quit test");
            QTest::mouseClick(window.buttonProgCommentStr, Qt::LeftButton);
            mid = heardFrom("COMMENT:", 1);
            return window.CaptionText();
        }
        case Job::SerialNumber: {
            Trigger("menuTestProgSN");
            formProgSN& window = GlobalWindow<formProgSN>();
            if (!window.loaded || !RunParameterRead() ||
                !Pump([&] { return window.stepState == SnStepIdle && window.parmsTaken; }, 15000))
                return {};
            window.textDecimalID->SetText("1000");
            window.buttonInitZoruvur->click();
            mid = [&window] { return window.stepState != SnStepIdle; };
            return window.PlainCaptionText();
        }
        }
        return {};
    }

    static const char* LostSave(Job job) { return job == Job::CommentId ? "DEV00SAVE" : "NOVSAVE"; }

    // Sets up the trouble the job meets (before it starts).
    void Arrange(Trouble trouble, Job job)
    {
        if (trouble == Trouble::SaveLost)
            sim.SetHearOnlySend(LostSave(job), 2);
        else if (trouble == Trouble::SilentUnit)
            sim.SetSilentFrom("DEV00SAVE");
    }

    // The job under way, its window's response timer left to the test (ticks given only when
    // the job waits for a reply that does not come), and Port Statistics opened in front of it.
    void PutBehind(Job job)
    {
        ToolWindow* window = nullptr;
        if (job == Job::CommentId) {
            formProgCommentID& w = GlobalWindow<formProgCommentID>();
            DetachTimers(w);
            tick = [&w] { w.timerResponse_Timer(); };
            window = &w;
        } else {
            formParmsRdWr& w = GlobalWindow<formParmsRdWr>();
            DetachTimers(w);
            tick = [&w] { w.timerResponse_Timer(); };
            window = &w;
        }
        Trigger("menuUtilsPortStats");
        ASSERT_FALSE(window->IsActiveChild());
        ASSERT_TRUE(window->loaded);
    }

    // The response tick of a window whose timers the test drives (empty: none).
    std::function<void()> tick;
    // Lets the job go on after the quit, where the unit held it up (empty: nothing to do).
    std::function<void()> release;

    // What the unit heard from the job's first write on is the whole job: every block, its
    // saves, its reset.
    void ExpectWholeJob(Job job, const std::vector<std::string>& heard, int resets)
    {
        const formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
        switch (job) {
        case Job::ProgramParameters: {
            // Each value that differed, its save, the values' save and the reset, in order.
            std::size_t at = 0;
            for (const char* head : {"COMMENT:Quit test", "DEV00SAVE", "CWID 40,\"QUIT\"", "DEV00NOVSET", "NOVSAVE",
                                     "XSTATIONRESET"}) {
                at = IndexOfFirst(heard, head, at);
                ASSERT_LT(at, heard.size()) << head << " " << ::testing::PrintToString(heard);
            }
            EXPECT_TRUE(dialog.valuesSaved);
            EXPECT_EQ(sim.Comment(), "Quit test");
            EXPECT_EQ(resets, 1);
            break;
        }
        case Job::ApplyReset:
            EXPECT_EQ(resets, 1);
            break;
        case Job::ProductionF10: {
            // Every line of the deck, each once and in order, then the deck's save, the save
            // of the values and the reset.
            std::vector<std::string> lines;
            for (const std::string& command : heard)
                if (command.rfind("DECK00NOVSET ", 0) == 0)
                    lines.push_back(command.substr(13, 2));
            EXPECT_EQ(lines, (std::vector<std::string>{"00", "01"})) << ::testing::PrintToString(heard);
            std::size_t lastLine = 0;
            for (std::size_t i = 0; i < heard.size(); ++i)
                if (heard[i].rfind("DECK00NOVSET ", 0) == 0)
                    lastLine = i;
            const std::size_t deckSave = IndexOfFirst(heard, "DECK00NOVSAVE");
            EXPECT_GT(deckSave, lastLine);
            EXPECT_LT(deckSave, heard.size()) << ::testing::PrintToString(heard);
            EXPECT_GT(IndexOfFirst(heard, "NOVSAVE", deckSave + 1), deckSave);
            EXPECT_LT(IndexOfFirst(heard, "NOVSAVE", deckSave + 1), heard.size()) << ::testing::PrintToString(heard);
            EXPECT_GE(resets, 1);
            EXPECT_TRUE(dialog.programCompleted);
            break;
        }
        case Job::PowerTableSave: {
            // The deck's lines and their save, then every block of the table, each once and in
            // order, the table's save, the values' save and the reset.
            std::vector<std::string> blocks;
            for (const std::string& command : heard)
                if (command.rfind("DECK00NOVTABLESET ", 0) == 0)
                    blocks.push_back(command.substr(18, 4));
            ASSERT_EQ(blocks.size(), 25u) << ::testing::PrintToString(heard);
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                char offset[8];
                std::snprintf(offset, sizeof offset, "%04X", static_cast<unsigned>(0x20 * i));
                EXPECT_EQ(blocks[i], offset);
            }
            std::size_t at = IndexOfFirst(heard, "DECK00NOVSET");
            for (const char* head : {"DECK00NOVSAVE", "DECK00NOVTABLESET", "DECK00NOVTABLESAVE", "NOVSAVE", "XSTATIONRESET"}) {
                at = IndexOfFirst(heard, head, at);
                ASSERT_LT(at, heard.size()) << head << " " << ::testing::PrintToString(heard);
            }
            EXPECT_EQ(IndexOfFirst(heard, "DECK00NOVTABLESET", at), heard.size());
            EXPECT_TRUE(dialog.programCompleted);
            EXPECT_EQ(resets, 1);
            break;
        }
        case Job::CommentId: {
            const std::size_t comment = IndexOfFirst(heard, "COMMENT:");
            ASSERT_LT(comment, heard.size());
            EXPECT_LT(IndexOfFirst(heard, "DEV00SAVE", comment), heard.size()) << ::testing::PrintToString(heard);
            EXPECT_EQ(sim.Comment(), "Quit test");
            EXPECT_EQ(resets, 1);
            break;
        }
        case Job::SerialNumber:
            EXPECT_LT(IndexOfFirst(heard, "INITZORUVUR "), heard.size()) << ::testing::PrintToString(heard);
            EXPECT_EQ(sim.InitSerialNumber(), 1000);
            EXPECT_EQ(resets, 1);
            break;
        }
    }
};

TEST_P(QuitDuringJob, TheJobEndsWholeAndThenTheProgram)
{
    const JobCase& c = GetParam();
    std::function<bool()> mid;
    const std::size_t before = sim.Commands().size();
    const int resetsBefore = sim.ResetsDone();
    Arrange(c.trouble, c.job);
    const std::string caption = StartJob(c.job, mid);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(caption.empty());
    ASSERT_TRUE(Pump(mid, 30000)) << ::testing::PrintToString(CommandsFrom(before));
    if (c.trouble != Trouble::None) {
        ASSERT_NO_FATAL_FAILURE(PutBehind(c.job));
    }
    boxes.Clear();
    EndWatch watch(*main, sim);

    // The notice left open while the job goes on: the job's own boxes wait for it.
    bool endedBeneathNotice = false;
    if (c.noticeOpenLong) {
        boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
            if (!box.notice)
                return;
            if (release)
                std::exchange(release, {})();
            // Until the job has ended beneath it, and a while after.
            EXPECT_TRUE(Pump([] { return !AnyWriteJob(); }, 30000));
            Pump([] { return false; }, 300);
            endedBeneathNotice = !main->isVisible();
        });
    }
    ASSERT_NO_FATAL_FAILURE(Quit(c.byMenu));
    if (release) {
        // The job waits for the unit, and so does the program.
        Pump([] { return false; }, 300);
        EXPECT_TRUE(main->isVisible());
        std::exchange(release, {})();
    }
    if (c.job == Job::ApplyReset) {
        // The job waits for the unit's restart, and so does the program.
        Pump([] { return false; }, 300);
        EXPECT_TRUE(main->isVisible());
        sim.SetResetAnswers(true, true);
        sim.SendRestart();
    }
    // (A window whose timers the test drives gets its ticks meanwhile; a job behind another
    // window gets its time-out once it waits for a reply that does not come.)
    const auto ended = [&] { return !main->isVisible(); };
    for (int round = 0; round < 300 && !ended(); ++round) {
        if (c.trouble != Trouble::None) {
            const std::size_t heard = sim.Commands().size();
            if (!Pump([&] { return ended() || sim.Commands().size() != heard; }, 300) && tick)
                tick();
            continue;
        }
        if (tick)
            tick();
        Pump(ended, 100);
    }
    ASSERT_TRUE(ended()) << ::testing::PrintToString(CommandsFrom(before));
    boxes.SetWhileOpen({});
    EXPECT_FALSE(endedBeneathNotice);
    ASSERT_TRUE(watch.ended);

    // One notice, naming the job; the job's end came before the program's.
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(Notices(caption), 1u) << boxes.LastBox().text;
    EXPECT_TRUE(boxes.Boxes().front().notice);
    EXPECT_EQ(boxes.CountBoxesContaining(KeyedUnitsAtQuit::Heading), 0u);
    ASSERT_GE(watch.heardAtEnd.size(), before);
    const std::vector<std::string> heard(watch.heardAtEnd.begin() + static_cast<std::ptrdiff_t>(before),
                                         watch.heardAtEnd.end());
    if (c.trouble == Trouble::SilentUnit) {
        // Every send of the save, then the job's own word; nothing after it.
        EXPECT_EQ(CountStarting(heard, "DEV00SAVE"), 1u + CommandRetryRule::MaxResends) << ::testing::PrintToString(heard);
        EXPECT_EQ(heard.back(), "DEV00SAVE") << ::testing::PrintToString(heard);
        EXPECT_EQ(boxes.CountBoxesContaining("Unit not responding"), 1u) << boxes.LastBox().text;
        EXPECT_EQ(watch.resetsAtEnd, resetsBefore);
        sim.SetSilent(false);
    } else {
        ASSERT_NO_FATAL_FAILURE(ExpectWholeJob(c.job, heard, watch.resetsAtEnd - resetsBefore));
        if (c.trouble == Trouble::SaveLost) {
            EXPECT_EQ(CountStarting(heard, LostSave(c.job)), 2u) << ::testing::PrintToString(heard);
        }
    }
    // Nothing of the job came after the program ended. The port closes with the program, so
    // what the unit hears later was on its way at the end: at most the banner request of a
    // read that a window began at the unit's restart as the job let go of the line.
    Pump([] { return false; }, 200);
    const std::vector<std::string> late(sim.Commands().begin() + static_cast<std::ptrdiff_t>(watch.heardAtEnd.size()),
                                        sim.Commands().end());
    EXPECT_TRUE(late.empty() || late == std::vector<std::string>{""}) << ::testing::PrintToString(CommandsFrom(before));
}

const JobCase kJobCases[] = {
    {"ProgramParameters", Job::ProgramParameters, true, false, Trouble::None},
    {"ProgramParametersNoticeOpen", Job::ProgramParameters, false, true, Trouble::None},
    {"ApplyReset", Job::ApplyReset, false, false, Trouble::None},
    {"ProductionConsoleF10", Job::ProductionF10, false, false, Trouble::None},
    {"ProductionConsoleF10NoticeOpen", Job::ProductionF10, true, true, Trouble::None},
    {"PowerTableSave", Job::PowerTableSave, true, false, Trouble::None},
    {"CommentId", Job::CommentId, false, false, Trouble::None},
    {"CommentIdNoticeOpen", Job::CommentId, true, true, Trouble::None},
    {"SerialNumber", Job::SerialNumber, true, false, Trouble::None},
    // Behind Port Statistics: a frame lost, or the unit silent, then Alt+F4. The job times out,
    // resends and completes (or gives its own word) as in front, and then the program ends.
    {"CommentIdSaveLostBehind", Job::CommentId, false, false, Trouble::SaveLost},
    {"ProgramParametersSaveLostBehind", Job::ProgramParameters, false, false, Trouble::SaveLost},
    {"ProgramParametersSilentBehind", Job::ProgramParameters, true, false, Trouble::SilentUnit},
};

INSTANTIATE_TEST_SUITE_P(Jobs, QuitDuringJob, ::testing::ValuesIn(kJobCases),
                         [](const ::testing::TestParamInfo<JobCase>& info) { return std::string(info.param.name); });

// ---- A quit and a unit keyed ------------------------------------------------------------------

using Keyer = FrameKeyer;

// A window that holds the Primary link for itself alone while `job` names its job (as the
// programming window does during a firmware load).
class HoldingWindow final : public CommSubscriber {
public:
    std::string ExclusiveLinkJob() const override { return job; }
    std::string LinkJob() const override { return job; }
    std::string job;
};

class QuitKeyed : public QuitWaits {
protected:
    // The window opened, its unit (A, the simulated modem) read and keyed by the operator's key.
    CommandWindowFrame* OpenKeyedBy(Keyer keyer) { return OpenKeyedFrame(keyer); }

    static bool Idle(const CommandWindowFrame& w) { return FrameIdle(w); }

    static bool ReadShown() { return GlobalWindow<formParmsGetCurrent>().loaded; }

    // DSR falls and comes back on the same unit: the window waits its ticks to read it.
    bool Blip(CommandWindowFrame& w)
    {
        return SetSimDsr(false) && Pump([&] { return w.stepState == w.Options().dsrLowState; }) && SetSimDsr(true) &&
               Pump([&] { return w.stepState == w.Options().dsrHighState; });
    }

    // Until the program has ended, the window's ticks given (its timers are the test's).
    bool EndsWithTicks(CommandWindowFrame& w)
    {
        for (int round = 0; round < 150 && main->isVisible(); ++round) {
            if (w.loaded)
                w.timerResponse_Timer();
            Pump([&] { return !main->isVisible(); }, 100);
        }
        return !main->isVisible();
    }

    static std::size_t QuitBoxes(const ScriptedResponder& responder)
    {
        return responder.CountBoxesContaining(KeyedUnitsAtQuit::Heading);
    }
};

// A window keyed its unit; a DSR blip on the cable; the window's own read of the unit is under
// way when the program is quit (Yes queued for any box). The keeper switched the unit off at
// its return; the quit waits for the read, which tells it apart as the unit keyed. The quit's
// box names nothing; the window's own switch-off follows ("TXOFF", or the console's end of
// test) and the program ends.
class QuitDuringKeyedRead : public QuitKeyed, public ::testing::WithParamInterface<Keyer> {};

TEST_P(QuitDuringKeyedRead, TheQuitWaitsForTheReadAndSwitchesTheUnitOff)
{
    const Keyer keyer = GetParam();
    CommandWindowFrame* opened = OpenKeyedBy(keyer);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    const std::size_t blip = sim.Commands().size();
    ASSERT_TRUE(Blip(w));
    // The keeper switches the unit off at its return; the window still holds its keying until
    // its read tells the unit apart.
    ASSERT_TRUE(Pump([&] { return !sim.Keyed(); }));
    Pump([] { return false; }, 200); // its answer is in
    EXPECT_EQ(CommandsFrom(blip), std::vector<std::string>{"TXOFF"});
    EXPECT_TRUE(w.transmitterKeyed);
    const std::size_t heard = sim.Commands().size();
    for (int step = 0; step < 4 * CommandWindowFrame::DsrReturnTicks && !ReadShown(); ++step) {
        w.timerResponse_Timer();
        Pump([] { return ReadShown(); }, 100);
    }
    ASSERT_TRUE(ReadShown());
    GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
    ASSERT_TRUE(Pump([&] { return sim.Commands().size() > heard; }));
    ASSERT_TRUE(w.ReadsKeyedUnitBack());
    ASSERT_TRUE(w.transmitterKeyed);

    boxes.Clear();
    boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_NO_FATAL_FAILURE(Quit(true));
    ASSERT_TRUE(EndsWithTicks(w)) << ::testing::PrintToString(CommandsFrom(heard));
    Pump([&] { return !sim.Keyed(); });

    EXPECT_FALSE(sim.Keyed());
    EXPECT_EQ(QuitBoxes(boxes), 0u);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    const std::vector<std::string> commands = CommandsFrom(heard);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), ""); // the read went on
    // Switched off: "TXOFF", or a console's end of test.
    EXPECT_TRUE(std::find(commands.begin(), commands.end(), "TXOFF") != commands.end() || sim.ResetsDone() > 0)
        << ::testing::PrintToString(commands);
    for (const std::string& command : commands)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
}

INSTANTIATE_TEST_SUITE_P(Windows, QuitDuringKeyedRead,
                         ::testing::Values(Keyer::UserTest, Keyer::EngineerTest, Keyer::PowerCalibration),
                         [](const ::testing::TestParamInfo<Keyer>& info) {
                             switch (info.param) {
                             case Keyer::UserTest: return std::string("UserTest");
                             case Keyer::EngineerTest: return std::string("EngineerTest");
                             case Keyer::PowerCalibration: return std::string("PowerCalibration");
                             case Keyer::ProductionTest: return std::string("ProductionTest");
                             }
                             return std::string();
                         });

// A window keyed its unit; a DSR blip; the program is quit before the window has read the unit
// again, and the unit on the cable, switched off by the keeper at its return, then answers
// nothing (the silent modem): the quit's read of it fails once and is not read again; the read
// says nothing of its own. The quit's one box names
// the unit and the window that keyed it: Yes ends the program; No keeps it running with
// the window open as it was, not closing, and the unit left to the link for its return.
struct FailedReadCase {
    const char* name;
    Keyer keyer;
    bool goOn;
};

void PrintTo(const FailedReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuitReadFails : public QuitKeyed, public ::testing::WithParamInterface<FailedReadCase> {};

TEST_P(QuitReadFails, TheBoxNamesTheUnitAndTheOperatorDecides)
{
    const FailedReadCase& c = GetParam();
    CommandWindowFrame* opened = OpenKeyedBy(c.keyer);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    const std::string caption = w.PlainCaptionText();
    const std::size_t blip = sim.Commands().size();
    ASSERT_TRUE(Blip(w));
    // The keeper switches the unit off at its return; the unit then falls silent. The
    // switch-off's answer ends no keying: the window still holds it until a read.
    ASSERT_TRUE(Pump([&] { return !sim.Keyed(); }));
    Pump([] { return false; }, 200); // its answer is in
    sim.SetSilent(true);
    EXPECT_EQ(CommandsFrom(blip), std::vector<std::string>{"TXOFF"});
    EXPECT_TRUE(w.transmitterKeyed);
    DetachServiceTimers();
    const std::size_t heard = sim.Commands().size();

    boxes.Clear();
    boxes.Answer(c.goOn ? Platform::MsgResult::Yes : Platform::MsgResult::No);
    ASSERT_NO_FATAL_FAILURE(Quit(false));
    EXPECT_TRUE(main->isVisible());
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    service.timerAutoStart_Timer();
    for (int tick = 0; tick < 40 && service.loaded; ++tick)
        service.timerResponse_Timer();
    ASSERT_FALSE(service.loaded);
    ASSERT_TRUE(Pump([&] { return QuitBoxes(boxes) != 0; }));

    // The quit's one box naming the unit.
    ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
    const KeyedUnitsAtQuit::UnitLeftBehind a{ExpectedUnit(564u), caption};
    EXPECT_EQ(boxes.Boxes()[0].title, KeyedUnitsAtQuit::Title);
    EXPECT_EQ(boxes.Boxes()[0].text, std::string(KeyedUnitsAtQuit::Heading) + "\r\n    " + KeyedUnitsAtQuit::UnitLine(a) +
                                         "\r\n" + KeyedUnitsAtQuit::Tail);

    if (c.goOn) {
        ASSERT_TRUE(EndsWithTicks(w));
        EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
    } else {
        // No read again for the quit, and no close waiting: the window is as it was.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(main->isVisible());
        ASSERT_TRUE(w.loaded);
        EXPECT_FALSE(w.Closing());
        EXPECT_EQ(w.windowTitle().toStdString().find(CommandWindowFrame::WaitCaption), std::string::npos);
        EXPECT_FALSE(w.transmitterKeyed);
        ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
        EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
        // (It reads the unit on the cable again, as after any line event.)
        for (int tick = 0; tick < 40 && service.loaded; ++tick)
            service.timerResponse_Timer();
    }
    // The read was the only thing sent: the unit never answered, so nothing else went to it.
    const std::vector<std::string> commands = CommandsFrom(heard);
    ASSERT_FALSE(commands.empty());
    for (const std::string& command : commands)
        EXPECT_TRUE(command.empty() || command == "GETRev") << command; // the reads' banner requests
    EXPECT_FALSE(sim.Keyed()); // off since the keeper's switch-off at its return
    sim.SetSilent(false);
}

const FailedReadCase kFailedReadCases[] = {
    {"UserTestGoOn", Keyer::UserTest, true},
    {"UserTestStay", Keyer::UserTest, false},
    {"EngineerTestGoOn", Keyer::EngineerTest, true},
};

INSTANTIATE_TEST_SUITE_P(Windows, QuitReadFails, ::testing::ValuesIn(kFailedReadCases),
                         [](const ::testing::TestParamInfo<FailedReadCase>& info) { return std::string(info.param.name); });

// User Test keyed A; a firmware load holds the line; A pulled; the program quit: its box names A.
// While the box is open A comes back on the cable (not read yet), and it is answered Yes: the
// quit waits for the load. A goes away again before the load ends. What the operator agreed
// stands: when the load has ended the quit ends the program without asking about A again.
TEST_F(QuitKeyed, WhatTheOperatorAgreedInTheQuitStaysAgreed)
{
    CommandWindowFrame* opened = OpenKeyedBy(Keyer::UserTest);
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    HoldingWindow holder;
    holder.job = "Program Flash";
    ComGen::PrimaryComm().RegisterForDsrChange(&holder, false);
    sim.SetSilent(true); // pulled
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));

    boxes.Clear();
    boxes.Answer(Platform::MsgResult::Yes);
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.title == KeyedUnitsAtQuit::Title) {
            EXPECT_TRUE(SetSimDsr(true)); // back, not read
        }
    });
    ASSERT_NO_FATAL_FAILURE(Quit(true));
    boxes.SetWhileOpen({});
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(boxes.Boxes().size(), 2u) << boxes.LastBox().text;
    EXPECT_EQ(boxes.Boxes()[0].title, KeyedUnitsAtQuit::Title);
    EXPECT_EQ(boxes.Boxes()[1].text, std::string("Program Flash") + KeyedUnitsAtQuit::WaitsForLineJobTail);

    // Away again; the load ends.
    ASSERT_TRUE(SetSimDsr(false));
    holder.job.clear();
    ComGen::PrimaryComm().DeRegisterForAll(&holder);
    KeyedUnitsAtQuit::LineJobEnded();
    ASSERT_TRUE(EndsWithTicks(w));
    EXPECT_EQ(QuitBoxes(boxes), 1u);
    EXPECT_EQ(boxes.Boxes().size(), 2u) << boxes.LastBox().text;
    sim.SetSilent(false);
}

// The same with a unit without a serial number, keyed by User Test or Engineer Test: once the
// operator has agreed in the quit to leave it, the window's read of the unit back on the cable
// asks nothing ("Same Modem?" included): the load ends, the program ends, and the unit hears
// nothing but its read and a switch-off.
class QuitKeyedUnserialled : public QuitKeyed, public ::testing::WithParamInterface<Keyer> {};

TEST_P(QuitKeyedUnserialled, NothingIsAskedAfterTheQuitsBoxWasAnsweredYes)
{
    sim.SetSerialLetters("P");
    CommandWindowFrame* opened = OpenKeyedBy(GetParam());
    ASSERT_NE(opened, nullptr);
    CommandWindowFrame& w = *opened;
    HoldingWindow holder;
    holder.job = "Program Flash";
    ComGen::PrimaryComm().RegisterForDsrChange(&holder, false);
    sim.SetSilent(true); // pulled
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == w.Options().dsrLowState; }));
    const std::size_t heardByA = sim.Commands().size();

    boxes.Clear();
    boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_NO_FATAL_FAILURE(Quit(true));
    ASSERT_EQ(boxes.Boxes().size(), 2u) << boxes.LastBox().text;
    EXPECT_EQ(boxes.Boxes()[0].title, KeyedUnitsAtQuit::Title);

    // Back on the cable while the load runs; the load ends and the window reads the unit.
    sim.SetSilent(false);
    ASSERT_TRUE(SetSimDsr(true));
    holder.job.clear();
    ComGen::PrimaryComm().DeRegisterForAll(&holder);
    KeyedUnitsAtQuit::LineJobEnded();
    ASSERT_TRUE(EndsWithTicks(w));
    EXPECT_EQ(boxes.Boxes().size(), 2u) << boxes.LastBox().text;
    for (const std::string& command : CommandsFrom(heardByA)) {
        for (const char* head : {"DEV00SET", "ONTP", "TXON", "DECK00SET", "TJDECK"})
            EXPECT_NE(command.rfind(head, 0), 0u) << command;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, QuitKeyedUnserialled, ::testing::Values(Keyer::UserTest, Keyer::EngineerTest),
                         [](const ::testing::TestParamInfo<Keyer>& info) {
                             return std::string(info.param == Keyer::UserTest ? "UserTest" : "EngineerTest");
                         });

} // namespace
