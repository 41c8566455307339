// One job that writes to the unit at a time, through the real main window's menus over the
// simulated modem on a pseudo-terminal. While one window's writing job has the unit (its writes,
// its saves, its reset and the unit's restart it waits for), another window's writing job is
// refused at once with a word naming the job under way and sends nothing; the job under way
// ends whole, and the unit holds its values, none of the refused job's.
#include "keyed_frame_fixture.h"

#include "calibration/tempcompgrid.h"
#include "calibration/ui/formprogrssi.h"
#include "calibration/ui/formrxgain.h"
#include "calibration/ui/formtempcomp.h"
#include "diagnostics/levelconv.h"
#include "diagnostics/levelcurve.h"
#include "foundation/ui/keys.h"
#include "modem/ui/formprogcommentid.h"
#include "modem/ui/unitwriter.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "prodtest/consolestate.h"
#include "prodtest/ui/formengtest.h"
#include "prodtest/ui/formprodtest.h"
#include "radio/calibration.h"
#include "radio/radspecs.h"
#include "sim_modem_image.h"
#include "tuning/ui/formusertest.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::size_t CountStarting(const std::vector<std::string>& commands, const std::string& head)
{
    return static_cast<std::size_t>(std::count_if(commands.begin(), commands.end(), [&head](const std::string& command) {
        return command.rfind(head, 0) == 0;
    }));
}

// The commands as the unit took them: a frame lost on its way and sent again counts once.
std::vector<std::string> Collapsed(std::vector<std::string> commands)
{
    commands.erase(std::unique(commands.begin(), commands.end()), commands.end());
    return commands;
}

// The job that has the unit when another is asked for.
enum class First {
    ProductionF10,       // the production console's F10 (one Page Up step), at its first deck block
    ProductionF10Restart, // the same, waiting for the unit's restart after its reset
    ProgramParameters,   // Program Parameters, at its first write
    CopyParameters,      // Copy Parameters, at its first write
    CommentId,           // Program Comment / ID's comment, its first command out
    UserTestProgram,     // User Test's Program Selected Channel, after its first write
};

// The job asked for meanwhile, from another window.
enum class Second {
    Comment,           // Program Comment / ID's Program Comment
    CopyParameters,    // Copy Parameters' OK
    ProgramParameters, // Program Parameters' OK
    ApplyReset,        // Apply Zoruvur Reset's OK
    UserTestProgram,   // User Test's Program Selected Channel
    PowerTableClear,   // Calibrate Power Table's Clear (a table write and save)
    ProductionF10,     // the production console's F10, its step made before the first job
};

struct WriterCase {
    const char* name;
    First first;
    Second second;
};

void PrintTo(const WriterCase& c, std::ostream* os)
{
    *os << c.name;
}

// The unit at full speed, slow (0.3 s before each answer), or on a cable that loses one frame
// of the first job on its way (the job sends it again when its answer does not come).
struct Pace {
    const char* name;
    int replyDelayMs;
    bool lostFrame;
};

void PrintTo(const Pace& p, std::ostream* os)
{
    *os << p.name;
}

// The first job's command whose frame is lost, one that goes out after the job has the unit.
const char* LostCommand(First first)
{
    switch (first) {
    case First::ProductionF10:
    case First::ProductionF10Restart: return "DECK00NOVSET 01"; // its second deck block
    case First::ProgramParameters:
    case First::CopyParameters: return "CWID ";
    case First::CommentId: return "DEV00SAVE";
    case First::UserTestProgram: return "NOVSAVE";
    }
    return "";
}

class OneWriterFixture : public KeyedFrameFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(KeyedFrameFixture::SetUp());
        image = LoadLabUnit();
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
        // The parameter format this program writes, so that a save programs the unit.
        sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 "
                             "SM=02 T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    }

    // Program Comment / ID opened through its menu, its unit read, idle, its timers left to
    // the test.
    formProgCommentID* OpenCommentId()
    {
        Trigger("menuEditProgCommentID");
        formProgCommentID& window = GlobalWindow<formProgCommentID>();
        const bool ready = window.loaded && Pump([&] {
            return !GlobalWindow<formParmsGetCurrent>().loaded && window.rule.cmdStep == formProgCommentID::StepIdle &&
                   !window.textSerNum->text().isEmpty() && window.IsActiveChild();
        }, 15000);
        if (!ready)
            return nullptr;
        DetachTimers(window);
        return &window;
    }

    // User Test opened through its menu, its unit read, idle, its timers left to the test.
    formUserTest* OpenUserTest()
    {
        Trigger("menuUtilsUserTest");
        formUserTest& w = GlobalWindow<formUserTest>();
        if (!w.loaded)
            return nullptr;
        DetachTimers(w);
        return RunParameterRead() && Pump([&] { return w.parmsTaken && FrameIdle(w); }) ? &w : nullptr;
    }

    // Calibrate Power Table opened, its unit read, idle, its timers left to the test.
    formProgPwr* OpenPowerTable()
    {
        CalibrationWindows::OpenPowerCalibration(0, 0);
        formProgPwr& w = GlobalWindow<formProgPwr>();
        if (!w.loaded)
            return nullptr;
        DetachTimers(w);
        return RunParameterRead() && Pump([&] { return w.parmsTaken && FrameIdle(w); }) ? &w : nullptr;
    }

    // The operator brings `w` forward and waits for its activation's own work to end.
    void BringForward(CommandWindowFrame& w)
    {
        w.SetFocusToWindow();
        ASSERT_TRUE(Pump([&] {
            if (GlobalWindow<formParmsGetCurrent>().loaded)
                GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
            return w.IsActiveChild() && FrameIdle(w);
        }, 15000));
    }

    // The operator programs User Test's selected channel as `channel`.
    void PressProgramChannel(formUserTest& w, int channel)
    {
        ASSERT_NO_FATAL_FAILURE(BringForward(w));
        if (w.comboSelectedChan->currentIndex() != channel) {
            w.comboSelectedChan->setCurrentIndex(channel); // puts the channel into use first
            ASSERT_TRUE(Pump([&] { return FrameIdle(w); }, 15000));
        }
        ASSERT_TRUE(w.buttonProgSelectedChan->isEnabled());
        QTest::mouseClick(w.buttonProgSelectedChan, Qt::LeftButton);
    }

    // The lab unit with a firmware that selects one of sixteen channels (User Test programs
    // the one selected).
    void LoadSixteenChannelUnit()
    {
        SetLabUnitIdentity(image.Identity, 21, 221);
        LoadSim(image);
        sim.SetReply("", "001:LUMENWAVE v2.21 Zoruvur-MX BCD \"Lab unit 3\"");
        sim.SetReply("DECK00NOVPARD", DeckReply(image, ChannelCount));
        sim.SetSplitReply("DECK00NOVPARD", 3); // sixteen channel lines are longer than a frame
    }

    // The value of device 0's parameter `number` in the unit; -1 where it has none.
    int UnitDeviceValue(int number)
    {
        for (const auto& [parm, value] : sim.DeviceList(0))
            if (parm == number)
                return value;
        return -1;
    }

    // The operator brings Program Comment / ID forward and programs `comment`.
    void PressProgramComment(formProgCommentID& window, const char* comment)
    {
        window.SetFocusToWindow();
        // Its activation may read the unit again (after a restart it saw behind others).
        ASSERT_TRUE(Pump([&] {
            if (GlobalWindow<formParmsGetCurrent>().loaded)
                GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
            return window.IsActiveChild() && window.rule.cmdStep == formProgCommentID::StepIdle;
        }, 15000));
        window.textComment->setText(comment);
        QTest::mouseClick(window.buttonProgCommentStr, Qt::LeftButton);
    }

    // Program Comment / ID programs `comment` while the unit does not listen: its job has the
    // unit with its first write out. `job` is the job's name.
    void HoldCommentJob(formProgCommentID& window, const char* comment, std::string& job)
    {
        sim.SetListening(false);
        ASSERT_NO_FATAL_FAILURE(PressProgramComment(window, comment));
        ASSERT_EQ(window.rule.cmdStep, formProgCommentID::StepCommentSent);
        job = UnitWriter::JobOnUnit();
        ASSERT_EQ(job, window.CaptionText());
    }

    // Program Comment / ID's job runs to the unit's reset: from command `from` on, the unit heard
    // its comment, its save and its reset with nothing between them (a frame lost and sent again
    // counts once), and holds the comment.
    void ExpectCommentJobWhole(formProgCommentID& window, const std::string& comment, std::size_t from,
                               int resetsBefore)
    {
        ASSERT_TRUE(Await([&] {
            return window.rule.cmdStep == formProgCommentID::StepIdle && sim.ResetsDone() == resetsBefore + 1;
        }, 30000)) << ::testing::PrintToString(CommandsFrom(from));
        const std::vector<std::string> heard = Collapsed(CommandsFrom(from));
        const auto reset = std::find(heard.begin(), heard.end(), "XSTATIONRESET 00");
        ASSERT_NE(reset, heard.end()) << ::testing::PrintToString(heard);
        EXPECT_EQ(std::vector<std::string>(heard.begin(), reset + 1),
                  (std::vector<std::string>{"COMMENT:" + comment, "DEV00SAVE", "XSTATIONRESET 00"}));
        EXPECT_EQ(sim.Comment(), comment);
    }

    // The unit runs at `p` from now on; on a lossy cable the first job's frame `lostCommand`
    // is lost once, and the program's clock is the test's.
    void SetPace(const Pace& p, First first)
    {
        pace = p;
        sim.SetReplyDelay(p.replyDelayMs);
        if (!p.lostFrame)
            return;
        ignoredAtPace = sim.FramesIgnored();
        ResendsOfParmAndCommentJobs();
        ResendsOf(GlobalWindow<formUserTest>());
        sim.SetLoseNextFrom(LostCommand(first));
    }

    // The production console brought forward and its Power Adj stepped once (not saved); false
    // where the step did not come.
    bool StepConsole()
    {
        formProdTest& console = GlobalWindow<formProdTest>();
        console.SetFocusToWindow();
        if (!Pump([&] {
                if (GlobalWindow<formParmsGetCurrent>().loaded)
                    GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
                return console.IsActiveChild() && !GlobalWindow<formParmsGetCurrent>().loaded &&
                       console.parmsTaken && console.testState == TestConsole::StateIdle;
            }, 20000))
            return false;
        DetachServiceTimers();
        const auto before = console.radioParms.PwrAdj[1];
        PressKey(console, Qt::Key_PageUp); // a tune step, not saved
        if (!Pump([&] { return console.testState == TestConsole::StateIdle && console.radioParms.PwrAdj[1] != before; },
                  15000))
            return false;
        steppedPower = console.radioParms.PwrAdj[1];
        return true;
    }

    // The unit stops listening as soon as `heard` holds for what it heard from `from` on:
    // what is sent meanwhile waits in the line. False when that did not come.
    bool HoldUnitWhen(std::size_t from, const std::function<bool(const std::vector<std::string>&)>& heard)
    {
        return Pump([&] {
            if (!heard(CommandsFrom(from)))
                return false;
            sim.SetListening(false);
            return true;
        }, 30000);
    }

    // The first job started from its window as the operator starts it and held where the
    // second is asked for; its caption ("" where it did not get there).
    std::string StartFirst(First first, formProgCommentID& comment, std::size_t from)
    {
        formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
        switch (first) {
        case First::ProductionF10:
        case First::ProductionF10Restart: {
            formProdTest& console = GlobalWindow<formProdTest>();
            if (!StepConsole())
                return {};
            if (first == First::ProductionF10Restart)
                sim.SetResetAnswers(false, false); // the unit restarts when the test says so
            PressKey(console, Qt::Key_F10);
            if (!dialog.loaded)
                return {};
            const std::string caption = dialog.Caption();
            const bool held = first == First::ProductionF10
                                  ? HoldUnitWhen(from, [](const std::vector<std::string>& heard) {
                                        return CountStarting(heard, "DECK00NOVSET ") >= 1;
                                    })
                                  : Await([&] { return dialog.state() == formParmsRdWr::StateWaitRestart; }, 30000);
            return held ? caption : std::string();
        }
        case First::ProgramParameters:
        case First::CopyParameters: {
            // Three values that differ from the unit's.
            UserParms = image;
            UserParms.Dev0.TxTimeout = static_cast<std::int16_t>(UserParms.Dev0.TxTimeout + 1);
            UserParms.Identity.comment = "Programmed";
            UserParms.Cwid = {40, "PROG"};
            Trigger(first == First::ProgramParameters ? "menuEditProgram" : "menuEditCopyParms");
            if (!dialog.loaded)
                return {};
            DetachServiceTimers();
            QTest::mouseClick(dialog.buttonOK, Qt::LeftButton);
            const bool held = HoldUnitWhen(from, [](const std::vector<std::string>& heard) {
                return CountStarting(heard, "COMMENT:") >= 1;
            });
            return held ? dialog.Caption() : std::string();
        }
        case First::CommentId:
            sim.SetListening(false);
            PressProgramComment(comment, "First comment");
            if (comment.rule.cmdStep != formProgCommentID::StepCommentSent)
                return {};
            return comment.CaptionText();
        case First::UserTestProgram: {
            formUserTest& w = GlobalWindow<formUserTest>();
            programmedChannel = w.comboSelectedChan->currentIndex() == 3 ? 5 : 3;
            PressProgramChannel(w, programmedChannel);
            if (HasFatalFailure())
                return {};
            const bool held = HoldUnitWhen(from, [](const std::vector<std::string>& heard) {
                return CountStarting(heard, "DEV00NOVSET ") >= 1;
            });
            return held ? static_cast<const ToolWindow&>(w).UnitWriteJob() : std::string();
        }
        }
        return {};
    }

    // The second job asked for from its window.
    void AskSecond(Second second, formProgCommentID& comment)
    {
        formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
        const char* item = nullptr;
        switch (second) {
        case Second::Comment:
            PressProgramComment(comment, "Second comment");
            return;
        case Second::CopyParameters: item = "menuEditCopyParms"; break;
        case Second::ProgramParameters: item = "menuEditProgram"; break;
        case Second::ApplyReset: item = "menuEditZoruvurReset"; break;
        case Second::UserTestProgram: {
            // The channel selected, as the unit is not listening to a new selection.
            formUserTest& w = GlobalWindow<formUserTest>();
            PressProgramChannel(w, w.comboSelectedChan->currentIndex());
            return;
        }
        case Second::ProductionF10: {
            formProdTest& console = GlobalWindow<formProdTest>();
            console.SetFocusToWindow();
            ASSERT_TRUE(Pump([&] { return console.IsActiveChild(); }));
            PressKey(console, Qt::Key_F10);
            return;
        }
        case Second::PowerTableClear: {
            // Its activation's own deck set-up waits for the unit held by the job under way.
            formProgPwr& w = GlobalWindow<formProgPwr>();
            w.SetFocusToWindow();
            ASSERT_TRUE(Pump([&] { return w.IsActiveChild(); }));
            boxes.Answer(Platform::MsgResult::Yes); // would clear the table, were it asked
            QTest::mouseClick(w.buttonClear, Qt::LeftButton);
            return;
        }
        }
        ASSERT_NO_FATAL_FAILURE(Trigger(item));
        ASSERT_TRUE(dialog.loaded);
        DetachServiceTimers();
        QTest::mouseClick(dialog.buttonOK, Qt::LeftButton);
    }

    // Lets the first job go on to its end.
    bool FinishFirst(First first, formProgCommentID& comment)
    {
        sim.SetListening(true);
        formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
        switch (first) {
        case First::ProductionF10:
            return Await([&] { return !dialog.loaded; }, 30000);
        case First::ProductionF10Restart:
            sim.SendRestart();
            sim.SetResetAnswers(true, true);
            return Await([&] { return !dialog.loaded; }, 30000);
        case First::ProgramParameters:
            return Await([&] { return dialog.state() == formParmsRdWr::StateIdle && dialog.UnitWriteJob().empty(); }, 30000);
        case First::CopyParameters:
            return Await([&] { return !dialog.loaded; }, 30000);
        case First::CommentId:
            return Await([&] { return comment.rule.cmdStep == formProgCommentID::StepIdle; }, 30000);
        case First::UserTestProgram: {
            formUserTest& w = GlobalWindow<formUserTest>();
            return Await([&] { return FrameIdle(w) && static_cast<const ToolWindow&>(w).UnitWriteJob().empty(); }, 30000);
        }
        }
        return false;
    }

    // What the unit heard from the first job is that job whole, and it holds its values.
    void ExpectFirstWhole(First first, const std::vector<std::string>& sent)
    {
        const std::string all = ::testing::PrintToString(sent);
        const std::vector<std::string> heard = Collapsed(sent);
        switch (first) {
        case First::ProductionF10:
        case First::ProductionF10Restart: {
            std::vector<std::string> lines;
            for (const std::string& command : heard)
                if (command.rfind("DECK00NOVSET ", 0) == 0)
                    lines.push_back(command.substr(13, 2));
            EXPECT_EQ(lines, (std::vector<std::string>{"00", "01"})) << all;
            EXPECT_EQ(CountStarting(heard, "DECK00NOVSAVE"), 1u) << all;
            EXPECT_EQ(CountStarting(heard, "XSTATIONRESET"), 1u) << all;
            EXPECT_TRUE(GlobalWindow<formParmsRdWr>().programCompleted);
            // The step the console saved is in the unit.
            EXPECT_EQ(TuneHeldOver(image).PwrAdj[1], steppedPower);
            EXPECT_EQ(sim.Comment(), image.Identity.comment);
            break;
        }
        case First::ProgramParameters:
        case First::CopyParameters:
            EXPECT_EQ(CountStarting(heard, "COMMENT:Programmed"), 1u) << all;
            EXPECT_EQ(CountStarting(heard, "CWID 40,\"PROG\""), 1u) << all;
            EXPECT_EQ(CountStarting(heard, "NOVSAVE"), 1u) << all;
            EXPECT_EQ(CountStarting(heard, "XSTATIONRESET"), 1u) << all;
            EXPECT_GE(CountStarting(heard, "DEV00NOVSET"), 1u) << all;
            EXPECT_EQ(sim.Comment(), "Programmed");
            EXPECT_TRUE(GlobalWindow<formParmsRdWr>().valuesSaved);
            if (first == First::CopyParameters) {
                EXPECT_TRUE(GlobalWindow<formParmsRdWr>().programCompleted);
            }
            break;
        case First::CommentId:
            EXPECT_EQ(heard.size() >= 3 ? std::vector<std::string>(heard.begin(), heard.begin() + 3) : heard,
                      (std::vector<std::string>{"COMMENT:First comment", "DEV00SAVE", "XSTATIONRESET 00"}))
                << all;
            EXPECT_EQ(sim.Comment(), "First comment");
            EXPECT_EQ(sim.ResetsDone(), 1);
            break;
        case First::UserTestProgram: {
            // Its write, its save and its reset, one after the other.
            std::vector<std::string> own;
            for (const std::string& command : heard)
                if (command.rfind("DEV00NOVSET ", 0) == 0 || command == "NOVSAVE" || command.rfind("XSTATIONRESET", 0) == 0)
                    own.push_back(command.substr(0, 11));
            EXPECT_EQ(own, (std::vector<std::string>{"DEV00NOVSET", "NOVSAVE", "XSTATIONRES"})) << all;
            EXPECT_EQ(UnitDeviceValue(formUserTest::SelectedChannelParm), programmedChannel);
            EXPECT_EQ(sim.Comment(), image.Identity.comment);
            break;
        }
        }
    }

    // Nothing of the second job reached the unit.
    static void ExpectNothingOfSecond(Second second, const std::vector<std::string>& heard)
    {
        const std::string all = ::testing::PrintToString(heard);
        switch (second) {
        case Second::Comment:
            EXPECT_EQ(CountStarting(heard, "COMMENT:Second"), 0u) << all;
            break;
        case Second::CopyParameters:
        case Second::ProgramParameters:
            // No read of the second job (its first device list) beyond the first job's own.
            EXPECT_LE(CountStarting(heard, "DEV00NOVPARD"), 1u) << all;
            break;
        case Second::ApplyReset:
            break;
        case Second::UserTestProgram:
            EXPECT_EQ(CountStarting(heard, "DEV00NOVSET "), 0u) << all;
            EXPECT_EQ(CountStarting(heard, "NOVSAVE"), 0u) << all;
            break;
        case Second::PowerTableClear:
            EXPECT_EQ(CountStarting(heard, "DECK00NOVTABLESET"), 0u) << all;
            break;
        case Second::ProductionF10:
            EXPECT_EQ(CountStarting(heard, "DECK00NOVSET"), 0u) << all;
            EXPECT_EQ(CountStarting(heard, "DECK00NOVSAVE"), 0u) << all;
            break;
        }
        EXPECT_LE(CountStarting(heard, "XSTATIONRESET"), 1u) << all;
    }

    ModemParmImage image;
    Pace pace{"FullSpeed", 0, false};
    int ignoredAtPace = 0;
    std::int16_t steppedPower = 0;
    int programmedChannel = 0;
};

class OneWriter : public OneWriterFixture, public ::testing::WithParamInterface<std::tuple<WriterCase, Pace>> {};

// The second job is refused with one word naming the first, which ends whole; the unit holds
// the first job's values and nothing of the second's. Once the first has ended, the refused
// comment goes out whole and is saved.
TEST_P(OneWriter, ASecondWritingJobIsRefusedWithAWordNamingTheFirst)
{
    const WriterCase& c = std::get<0>(GetParam());
    const bool console = c.first == First::ProductionF10 || c.first == First::ProductionF10Restart ||
                         c.second == Second::ProductionF10;
    if (console) {
        ProductionMode = true;
        ASSERT_TRUE(OpenConsoleAndRead("menuTestSelect", GlobalWindow<formProdTest>()));
    }
    if (c.second == Second::ProductionF10) {
        ASSERT_TRUE(StepConsole());
    }
    if (c.first == First::UserTestProgram || c.second == Second::UserTestProgram) {
        LoadSixteenChannelUnit();
        ASSERT_NE(OpenUserTest(), nullptr);
    }
    if (c.second == Second::PowerTableClear) {
        ASSERT_NE(OpenPowerTable(), nullptr);
    }
    formProgCommentID* opened = OpenCommentId();
    ASSERT_NE(opened, nullptr);
    formProgCommentID& comment = *opened;
    const std::size_t from = sim.Commands().size();
    const int resetsBefore = sim.ResetsDone();
    SetPace(std::get<1>(GetParam()), c.first);

    const std::string job = StartFirst(c.first, comment, from);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(job.empty()) << ::testing::PrintToString(CommandsFrom(from));
    EXPECT_EQ(UnitWriter::JobOnUnit(), job);
    boxes.Clear();
    const std::size_t heardBefore = sim.Commands().size();

    ASSERT_NO_FATAL_FAILURE(AskSecond(c.second, comment));
    Pump([] { return false; }, 200); // the word comes from the event loop
    // Refused at once: one word naming the job under way, nothing more sent.
    EXPECT_EQ(boxes.CountBoxesContaining(UnitWriter::RefusalText(job)), 1u);
    ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
    EXPECT_EQ(sim.Commands().size(), heardBefore);
    EXPECT_EQ(comment.rule.cmdStep == formProgCommentID::StepCommentSent, c.first == First::CommentId);

    ASSERT_TRUE(FinishFirst(c.first, comment)) << ::testing::PrintToString(CommandsFrom(from));
    const std::vector<std::string> heard = CommandsFrom(from);
    if (pace.lostFrame) {
        EXPECT_GT(sim.FramesIgnored(), ignoredAtPace) << "no frame was lost"; // and the job sent it again
    }
    ExpectFirstWhole(c.first, heard);
    ExpectNothingOfSecond(c.second, heard);
    EXPECT_EQ(sim.ResetsDone(), resetsBefore + 1);
    // The first job's own end said nothing of a unit not responding.
    EXPECT_EQ(boxes.CountBoxesContaining("not responding"), 0u);
    // Once the job has ended, what waited for the unit (a calibration window's deck tuning) goes
    // out, and then no job has the unit.
    EXPECT_TRUE(Pump([] { return UnitWriter::JobOnUnit().empty(); }, 15000)) << UnitWriter::JobOnUnit();

    if (c.second == Second::ProductionF10) {
        // Pressed again once the comment's job has ended, F10 saves the console's step over
        // the comment the unit holds now.
        boxes.Clear();
        const std::size_t again = sim.Commands().size();
        formProdTest& prod = GlobalWindow<formProdTest>();
        prod.SetFocusToWindow();
        ASSERT_TRUE(Pump([&] {
            if (GlobalWindow<formParmsGetCurrent>().loaded)
                GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
            return prod.IsActiveChild() && !GlobalWindow<formParmsGetCurrent>().loaded && prod.parmsTaken &&
                   prod.testState == TestConsole::StateIdle;
        }, 20000));
        EXPECT_EQ(prod.radioParms.PwrAdj[1], steppedPower); // the step kept over the read
        DetachServiceTimers();
        PressKey(prod, Qt::Key_F10);
        formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
        ASSERT_TRUE(dialog.loaded) << AllBoxes();
        ASSERT_TRUE(Pump([&] { return !dialog.loaded; }, 30000)) << ::testing::PrintToString(CommandsFrom(again));
        EXPECT_TRUE(dialog.programCompleted);
        EXPECT_EQ(CountStarting(CommandsFrom(again), "COMMENT:"), 0u) << ::testing::PrintToString(CommandsFrom(again));
        EXPECT_EQ(sim.Comment(), "First comment");
        EXPECT_EQ(TuneHeldOver(image).PwrAdj[1], steppedPower);
        EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
        return;
    }
    if (c.second != Second::Comment)
        return;
    // Asked again once the first job has ended, the comment goes out and is saved.
    boxes.Clear();
    const std::size_t again = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(PressProgramComment(comment, "Second comment"));
    ASSERT_TRUE(Pump([&] { return comment.rule.cmdStep == formProgCommentID::StepIdle; }, 15000));
    // Its own read of the unit after the restart it saw behind others may come first.
    std::vector<std::string> after = CommandsFrom(again);
    after.erase(after.begin(), std::find(after.begin(), after.end(), "COMMENT:Second comment"));
    ASSERT_GE(after.size(), 3u) << ::testing::PrintToString(CommandsFrom(again));
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 3),
              (std::vector<std::string>{"COMMENT:Second comment", "DEV00SAVE", "XSTATIONRESET 00"}));
    EXPECT_EQ(sim.Comment(), "Second comment");
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    if (c.first == First::ProductionF10 || c.first == First::ProductionF10Restart) {
        EXPECT_EQ(TuneHeldOver(image).PwrAdj[1], steppedPower); // F10's step stays saved
    }
}

// Calibrate Power Table's Page Up pressed while Program Comment / ID's job has the unit: refused
// at once with one word naming that job, the power setting not stepped; the comment's job runs
// whole and the unit holds the comment and its old deck.
TEST_F(OneWriterFixture, APowerTableStepDuringAnotherJobIsRefusedWithAWordNamingIt)
{
    formProgPwr* openedTable = OpenPowerTable();
    ASSERT_NE(openedTable, nullptr);
    formProgPwr& table = *openedTable;
    formProgCommentID* openedComment = OpenCommentId();
    ASSERT_NE(openedComment, nullptr);
    formProgCommentID& comment = *openedComment;
    const std::string deckBefore = sim.ReplyTo("DECK00NOVPARD");
    const std::size_t from = sim.Commands().size();
    const int resetsBefore = sim.ResetsDone();

    std::string job;
    ASSERT_NO_FATAL_FAILURE(HoldCommentJob(comment, "TABLE BESIDE", job));
    table.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return table.IsActiveChild(); }));
    const std::int16_t power = table.calChannel.PwrSet;
    boxes.Clear();
    PressKey(table, Qt::Key_PageUp);
    Pump([] { return false; }, 200); // the word comes from the event loop
    EXPECT_EQ(boxes.CountBoxesContaining(UnitWriter::RefusalText(job)), 1u) << AllBoxes();
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    EXPECT_EQ(table.calChannel.PwrSet, power);

    sim.SetListening(true);
    ASSERT_NO_FATAL_FAILURE(ExpectCommentJobWhole(comment, "TABLE BESIDE", from, resetsBefore));
    EXPECT_EQ(sim.ReplyTo("DECK00NOVPARD"), deckBefore);
    EXPECT_EQ(table.calChannel.PwrSet, power);
}

// The reset that ends a test (User Test's, a test console's), asked while Program Comment /
// ID's job has the unit, waits for that job's end with the window saying whose job it waits
// for; nothing of it goes inside the job, and once the job has ended the test ends and the
// window closes, the unit keyed for the test switched off.
class EndOfTestWaits : public OneWriterFixture, public ::testing::WithParamInterface<FrameKeyer> {};

TEST_P(EndOfTestWaits, ForTheJobUnderWayThenTheTestEnds)
{
    CommandWindowFrame* keyed = OpenKeyedFrame(GetParam());
    ASSERT_NE(keyed, nullptr);
    CommandWindowFrame& w = *keyed;
    QPushButton* close = GetParam() == FrameKeyer::UserTest ? GlobalWindow<formUserTest>().buttonClose
                                                            : GlobalWindow<formEngTest>().buttonClose;
    formProgCommentID* opened = OpenCommentId();
    ASSERT_NE(opened, nullptr);
    formProgCommentID& comment = *opened;
    const std::size_t from = sim.Commands().size();

    sim.SetListening(false);
    ASSERT_NO_FATAL_FAILURE(PressProgramComment(comment, "First comment"));
    ASSERT_EQ(comment.rule.cmdStep, formProgCommentID::StepCommentSent);
    const std::string job = UnitWriter::JobOnUnit();
    ASSERT_EQ(job, comment.CaptionText());
    boxes.Clear();
    w.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return w.IsActiveChild(); }));
    const std::size_t heardBefore = sim.Commands().size();
    QTest::mouseClick(close, Qt::LeftButton);
    Pump([] { return false; }, 200);
    // The test's end waits, saying for which job; nothing of it was sent.
    EXPECT_TRUE(w.loaded);
    EXPECT_NE(w.windowTitle().toStdString().find(UnitWriter::WaitText(job)), std::string::npos)
        << w.windowTitle().toStdString();
    EXPECT_EQ(sim.Commands().size(), heardBefore);
    EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();

    sim.SetListening(true);
    ASSERT_TRUE(Pump([&] { return !w.loaded; }, 30000)) << ::testing::PrintToString(CommandsFrom(from));
    const std::vector<std::string> heard = CommandsFrom(from);
    ASSERT_GE(heard.size(), 3u) << ::testing::PrintToString(heard);
    EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + 3),
              (std::vector<std::string>{"COMMENT:First comment", "DEV00SAVE", "XSTATIONRESET 00"}))
        << ::testing::PrintToString(heard);
    EXPECT_EQ(sim.Comment(), "First comment");
    EXPECT_FALSE(sim.Keyed());
    EXPECT_EQ(boxes.CountBoxesContaining("not responding"), 0u) << AllBoxes();
    EXPECT_EQ(boxes.CountBoxesContaining("Not Responding"), 0u) << AllBoxes();
    EXPECT_TRUE(UnitWriter::JobOnUnit().empty());
}

INSTANTIATE_TEST_SUITE_P(Windows, EndOfTestWaits, ::testing::Values(FrameKeyer::UserTest, FrameKeyer::EngineerTest),
                         [](const ::testing::TestParamInfo<FrameKeyer>& info) {
                             return std::string(info.param == FrameKeyer::UserTest ? "UserTest" : "EngineerTest");
                         });

// How the unit answers User Test's channel program: slow (each answer 0.3 s after its command)
// or with one frame of the program lost once (`lost`: its command's head; the unit hears only
// its second send). Program Comment / ID's Program Comment is pressed once the unit has heard
// the command headed `commentAt`.
struct ProgramPaceCase {
    const char* name;
    int replyDelayMs;
    const char* lost;
    const char* commentAt;
};

void PrintTo(const ProgramPaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChannelProgramFixture : public OneWriterFixture {
protected:
    // The operator chooses the channel below (or above, on the last) with the arrow key in the
    // list; the channel chosen, once the window has put it into use.
    int ChooseNextChannelByKey(formUserTest& w)
    {
        const int start = w.comboSelectedChan->currentIndex();
        w.comboSelectedChan->setFocus();
        QTest::keyClick(w.comboSelectedChan, start < ChannelCount - 1 ? Qt::Key_Down : Qt::Key_Up);
        const int chosen = w.comboSelectedChan->currentIndex();
        return chosen != start && Pump([&] { return FrameIdle(w); }, 15000) ? chosen : -1;
    }

    static std::string ChannelCommand(const char* head, int channel)
    {
        const std::string digits = std::to_string(channel);
        return std::string(head) + "221:" + std::string(3 - digits.size(), '0') + digits;
    }
};

class ChannelProgramPace : public ChannelProgramFixture, public ::testing::WithParamInterface<ProgramPaceCase> {};

// The unit slow, or one frame of the program lost once: the program resends what was lost and
// goes on; Program Comment pressed meanwhile in another window is refused with a word naming
// the program, and sends nothing. The window leaves the program only once the unit has saved the
// channel and restarted, and the unit holds the channel programmed and every other value as it
// held them.
TEST_P(ChannelProgramPace, TheUnitEndsWithTheChannelAndTheCommentIsRefused)
{
    const ProgramPaceCase& c = GetParam();
    LoadSixteenChannelUnit();
    formUserTest* opened = OpenUserTest();
    ASSERT_NE(opened, nullptr);
    formUserTest& w = *opened;
    formProgCommentID* commentOpened = OpenCommentId();
    ASSERT_NE(commentOpened, nullptr);
    formProgCommentID& comment = *commentOpened;
    ASSERT_NO_FATAL_FAILURE(BringForward(w));
    sim.SetReplyDelay(c.replyDelayMs);
    const int channel = ChooseNextChannelByKey(w);
    ASSERT_GE(channel, 0);
    const std::map<int, std::vector<std::pair<int, int>>> before = {
        {0, sim.DeviceList(0)}, {1, sim.DeviceList(1)}, {2, sim.DeviceList(2)}};
    const std::string commentBefore = sim.Comment();
    const int resets = sim.ResetsDone();
    std::string lost;
    if (c.lost != nullptr) {
        lost = std::string(c.lost) == "DEV00NOVSET " ? ChannelCommand(c.lost, channel) : std::string(c.lost);
        sim.SetHearOnlySend(lost, 2);
    }
    const std::size_t from = sim.Commands().size();
    boxes.Clear();

    QTest::mouseClick(w.buttonProgSelectedChan, Qt::LeftButton);
    const std::string job = static_cast<const ToolWindow&>(w).UnitWriteJob();
    ASSERT_FALSE(job.empty());
    const auto heardCommand = [&](const std::string& head) {
        const std::vector<std::string> heard = CommandsFrom(from);
        return std::any_of(heard.begin(), heard.end(), [&](const std::string& command) { return command.rfind(head, 0) == 0; });
    };
    ASSERT_TRUE(Pump([&] { return heardCommand(c.commentAt); }, 15000)) << ::testing::PrintToString(CommandsFrom(from));
    ASSERT_FALSE(static_cast<const ToolWindow&>(w).UnitWriteJob().empty()) << ::testing::PrintToString(CommandsFrom(from));
    ASSERT_NO_FATAL_FAILURE(PressProgramComment(comment, "Pressed during the program"));
    Pump([] { return false; }, 200); // the word comes from the event loop
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    EXPECT_EQ(boxes.LastBox().text, UnitWriter::RefusalText(job));

    // The program goes on behind Program Comment / ID; what was lost is sent again at its
    // time-out. It ends once the unit has saved the channel and restarted.
    bool resent = lost.empty();
    int resetsAtEnd = -1;
    int channelAtEnd = -1;
    ASSERT_TRUE(Pump([&] {
        if (!resent && std::count(sim.Commands().begin(), sim.Commands().end(), lost) == 1 &&
            sim.Unread() == 0) {
            w.timerResponse_Timer();
            resent = true;
        }
        if (!static_cast<const ToolWindow&>(w).UnitWriteJob().empty())
            return false;
        resetsAtEnd = sim.ResetsDone();
        channelAtEnd = UnitDeviceValue(formUserTest::SelectedChannelParm);
        return true;
    }, 30000)) << ::testing::PrintToString(CommandsFrom(from));
    EXPECT_EQ(resetsAtEnd, resets + 1);
    EXPECT_EQ(channelAtEnd, channel);
    EXPECT_EQ(w.stepState, CommandWindowFrame::StateIdle);
    const std::vector<std::string> heard = CommandsFrom(from);
    const std::string all = ::testing::PrintToString(heard);
    if (!lost.empty()) {
        EXPECT_EQ(std::count(heard.begin(), heard.end(), lost), 2) << all;
    }
    EXPECT_EQ(std::count(heard.begin(), heard.end(), ChannelCommand("DEV00NOVSET ", channel)), lost.rfind("DEV00", 0) == 0 ? 2 : 1) << all;
    EXPECT_EQ(CountStarting(heard, "COMMENT:"), 0u) << all;
    EXPECT_EQ(CountStarting(heard, "DEV00SAVE"), 0u) << all;

    // In the unit, value by value: the channel programmed, nothing else changed.
    for (const auto& [device, pairs] : before) {
        const std::vector<std::pair<int, int>>& now = sim.DeviceList(device);
        ASSERT_EQ(now.size(), pairs.size()) << device;
        for (std::size_t n = 0; n < pairs.size(); ++n) {
            const bool selected = device == 0 && pairs[n].first == formUserTest::SelectedChannelParm;
            const std::pair<int, int> expected = selected ? std::make_pair(pairs[n].first, channel) : pairs[n];
            EXPECT_EQ(now[n], expected) << device;
        }
    }
    EXPECT_EQ(sim.Comment(), commentBefore);
    // Only the refusal was said: nothing of a unit not responding.
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    EXPECT_TRUE(UnitWriter::JobOnUnit().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pace, ChannelProgramPace,
    ::testing::Values(ProgramPaceCase{"SlowCommentAtTheWrite", 300, nullptr, "DEV00NOVSET "},
                      ProgramPaceCase{"SlowCommentAtTheReset", 300, nullptr, "XSTATIONRESET"},
                      ProgramPaceCase{"WriteLostOnce", 0, "DEV00NOVSET ", "DEV00NOVSET "},
                      ProgramPaceCase{"SaveLostOnce", 0, "NOVSAVE", "NOVSAVE"},
                      ProgramPaceCase{"ResetLostOnce", 0, "XSTATIONRESET 00", "XSTATIONRESET"},
                      ProgramPaceCase{"SlowSaveLostOnce", 300, "NOVSAVE", "NOVSAVE"}),
    [](const ::testing::TestParamInfo<ProgramPaceCase>& info) { return std::string(info.param.name); });

// How the unit comes back to User Test after the operator chose a channel and did not program
// it.
enum class Return {
    AnotherWindowsJob, // Program Comment / ID programs a comment (its reset, the unit's restart)
    Blip,              // DSR falls and comes back on the same unit
    OtherUnit,         // DSR falls and another unit (another serial number) comes back
};

struct ChoiceCase {
    const char* name;
    Return how;
};

void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChannelChoice : public ChannelProgramFixture {
protected:
    // The unit back on the cable, read by the window in front.
    bool ReadBack(formUserTest& w)
    {
        for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks + 1 && !GlobalWindow<formParmsGetCurrent>().loaded;
             ++tick)
            w.timerResponse_Timer();
        return RunParameterRead() && Pump([&] { return w.parmsTaken && FrameIdle(w); }, 15000);
    }
};

class ChannelChoiceKept : public ChannelChoice, public ::testing::WithParamInterface<ChoiceCase> {};

// The channel the operator chose survives the window's read of the same unit (at its activation
// after another window's job and the unit's restart, or after a blip): the list and the
// frequencies still show it, the window puts it into use on the unit again, and Program Selected
// Chan programs it. Another unit back on the cable is shown with its own channel, and the window
// says at once that the channel chosen was not kept.
TEST_P(ChannelChoiceKept, OverAReadOfTheSameUnitAndSaidNotKeptForAnother)
{
    LoadSixteenChannelUnit();
    formUserTest* opened = OpenUserTest();
    ASSERT_NE(opened, nullptr);
    formUserTest& w = *opened;
    formProgCommentID* commentOpened = OpenCommentId();
    ASSERT_NE(commentOpened, nullptr);
    formProgCommentID& comment = *commentOpened;
    ASSERT_NO_FATAL_FAILURE(BringForward(w));
    const int unitsOwn = w.comboSelectedChan->currentIndex();
    const int channel = ChooseNextChannelByKey(w);
    ASSERT_GE(channel, 0);
    boxes.Clear();
    const std::size_t from = sim.Commands().size();

    switch (GetParam().how) {
    case Return::AnotherWindowsJob:
        ASSERT_NO_FATAL_FAILURE(PressProgramComment(comment, "Another job"));
        ASSERT_TRUE(Pump([&] { return comment.rule.cmdStep == formProgCommentID::StepIdle && sim.ResetsDone() > 0; }, 15000));
        ASSERT_EQ(sim.Comment(), "Another job");
        ASSERT_NO_FATAL_FAILURE(BringForward(w));
        break;
    case Return::Blip:
    case Return::OtherUnit:
        ASSERT_TRUE(SetSimDsr(false));
        ASSERT_TRUE(Pump([&] { return w.stepState == StepModemAbsent; }));
        if (GetParam().how == Return::OtherUnit) // its banner names serial number BCE
            sim.SetReply("", "001:LUMENWAVE v2.21 Zoruvur-MX BCE \"Lab unit 3\"");
        ASSERT_TRUE(SetSimDsr(true));
        ASSERT_TRUE(ReadBack(w));
        break;
    }
    Pump([] { return false; }, 200); // what was sent reaches the unit, a word its box
    std::vector<std::string> heard = CommandsFrom(from);
    const std::string all = ::testing::PrintToString(heard);
    // The window read the unit again.
    const auto read = std::find(heard.begin(), heard.end(), "DEV00NOVPARD");
    ASSERT_NE(read, heard.end()) << all;
    const std::vector<std::string> afterRead(read, heard.end());

    if (GetParam().how == Return::OtherUnit) {
        EXPECT_EQ(w.comboSelectedChan->currentIndex(), unitsOwn);
        EXPECT_EQ(std::count(afterRead.begin(), afterRead.end(), ChannelCommand("DEV00SET ", channel)), 0) << all;
        ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
        EXPECT_NE(boxes.LastBox().text.find(formUserTest::ChoiceNotKeptTail(channel, unitsOwn)), std::string::npos)
            << boxes.LastBox().text;
        EXPECT_EQ(UnitDeviceValue(formUserTest::SelectedChannelParm), unitsOwn);
        return;
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
    EXPECT_EQ(w.comboSelectedChan->currentIndex(), channel);
    EXPECT_EQ(w.textTxFreq->Value(), w.modemParms.Freq[static_cast<std::size_t>(channel)].TxFreq);
    EXPECT_EQ(w.textRxFreq->Value(), w.modemParms.Freq[static_cast<std::size_t>(channel)].RxFreq);
    EXPECT_EQ(std::count(afterRead.begin(), afterRead.end(), ChannelCommand("DEV00SET ", channel)), 1) << all;
    ASSERT_EQ(UnitDeviceValue(formUserTest::SelectedChannelParm), unitsOwn);

    // Program Selected Chan programs the channel chosen.
    const int resets = sim.ResetsDone();
    QTest::mouseClick(w.buttonProgSelectedChan, Qt::LeftButton);
    ASSERT_TRUE(Pump([&] { return sim.ResetsDone() > resets && FrameIdle(w) && static_cast<const ToolWindow&>(w).UnitWriteJob().empty(); }, 15000));
    EXPECT_EQ(UnitDeviceValue(formUserTest::SelectedChannelParm), channel);
    EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
}

INSTANTIATE_TEST_SUITE_P(Returns, ChannelChoiceKept,
                         ::testing::Values(ChoiceCase{"AnotherWindowsJob", Return::AnotherWindowsJob},
                                           ChoiceCase{"Blip", Return::Blip}, ChoiceCase{"OtherUnit", Return::OtherUnit}),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

const WriterCase kWriterCases[] = {
    {"F10ThenCommentAtItsFirstBlock", First::ProductionF10, Second::Comment},
    {"CommentDuringF10sRestart", First::ProductionF10Restart, Second::Comment},
    {"ProgramParametersThenComment", First::ProgramParameters, Second::Comment},
    {"CopyParametersThenComment", First::CopyParameters, Second::Comment},
    {"CommentThenCopyParameters", First::CommentId, Second::CopyParameters},
    {"CommentThenProgramParameters", First::CommentId, Second::ProgramParameters},
    {"CommentThenApplyReset", First::CommentId, Second::ApplyReset},
    {"UserTestsChannelProgramThenComment", First::UserTestProgram, Second::Comment},
    {"CommentThenUserTestsChannelProgram", First::CommentId, Second::UserTestProgram},
    {"CommentThenPowerTableClear", First::CommentId, Second::PowerTableClear},
    {"CommentThenF10", First::CommentId, Second::ProductionF10},
};

const Pace kPaces[] = {
    {"FullSpeed", 0, false},
    {"Slow", 300, false},
    {"LostFrame", 0, true},
};

INSTANTIATE_TEST_SUITE_P(Jobs, OneWriter, ::testing::Combine(::testing::ValuesIn(kWriterCases), ::testing::ValuesIn(kPaces)),
                         [](const ::testing::TestParamInfo<std::tuple<WriterCase, Pace>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// ---- A console's steps beside another window's job ---------------------------------------

struct StepCase {
    const char* name;
    bool production; // the production console, else the engineering one
    bool slow;       // the unit answers 0.3 s after each command
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

// A console's step writes to the unit's working memory: it never goes inside another window's
// writing job (whose save would keep it, whose reset would throw it away), and no other job
// goes inside it.
class StepBesideJob : public OneWriterFixture, public ::testing::WithParamInterface<StepCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OneWriterFixture::SetUp());
        if (GetParam().slow)
            sim.SetReplyDelay(300);
    }

    // The row's console opened through its menu, its unit read and in test mode.
    TestConsoleWindow* OpenConsole()
    {
        if (GetParam().production) {
            ProductionMode = true;
            formProdTest& console = GlobalWindow<formProdTest>();
            return OpenConsoleAndRead("menuTestSelect", console) ? &console : nullptr;
        }
        formEngTest& console = GlobalWindow<formEngTest>();
        return OpenConsoleAndRead("menuEngTest", console) ? &console : nullptr;
    }

    // The value Page Up steps: the power of the tune point shown (production), the power
    // setting (engineering).
    static std::int16_t StepValue(const TestConsoleWindow& console)
    {
        return GetParam().production ? console.radioParms.PwrAdj[1] : console.radioParms.PwrSet;
    }

    // The operator brings the console forward; its own read and test mode, if any, are over.
    bool ConsoleForwardAndIdle(TestConsoleWindow& console)
    {
        console.SetFocusToWindow();
        return Pump([&] {
            formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
            if (service.loaded)
                service.timerAutoStart_Timer();
            return console.IsActiveChild() && !service.loaded && console.parmsTaken &&
                   console.testState == TestConsole::StateIdle && UnitWriter::JobOnUnit().empty();
        }, 30000);
    }
};

// Page Up and Ctrl+Page Down pressed in the console while Program Comment / ID's job has the
// unit: refused at once with one word naming that job, the console's value not stepped and
// nothing of a step sent. The comment's job runs whole; the unit holds the comment and its old
// deck. Once the job has ended, Page Up steps again.
TEST_P(StepBesideJob, AStepKeyDuringAnotherJobIsRefusedWithAWordNamingIt)
{
    TestConsoleWindow* opened = OpenConsole();
    ASSERT_NE(opened, nullptr);
    TestConsoleWindow& console = *opened;
    formProgCommentID* openedComment = OpenCommentId();
    ASSERT_NE(openedComment, nullptr);
    formProgCommentID& comment = *openedComment;
    const std::int16_t before = StepValue(console);
    const std::size_t from = sim.Commands().size();
    const int resetsBefore = sim.ResetsDone();

    std::string job;
    ASSERT_NO_FATAL_FAILURE(HoldCommentJob(comment, "STEP BESIDE", job));
    boxes.Clear();
    console.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return console.IsActiveChild(); }));
    PressKey(console, Qt::Key_PageUp);
    PressKey(console, Qt::Key_PageDown, Qt::ControlModifier);
    Pump([] { return false; }, 200); // the word comes from the event loop
    EXPECT_EQ(boxes.CountBoxesContaining(UnitWriter::RefusalText(job)), 1u) << AllBoxes();
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    EXPECT_EQ(StepValue(console), before);

    sim.SetListening(true);
    ASSERT_NO_FATAL_FAILURE(ExpectCommentJobWhole(comment, "STEP BESIDE", from, resetsBefore));
    ExpectTuneValues(TuneHeldOver(image), image.Tune);
    EXPECT_EQ(StepValue(console), before);
    EXPECT_EQ(boxes.CountBoxesContaining("ot responding"), 0u) << AllBoxes();

    // The job over, the console (its unit read again after the restart) steps at Page Up.
    ASSERT_TRUE(ConsoleForwardAndIdle(console)) << ::testing::PrintToString(CommandsFrom(from));
    const std::size_t stepFrom = sim.Commands().size();
    boxes.Clear();
    PressKey(console, Qt::Key_PageUp);
    ASSERT_TRUE(Pump([&] { return console.testState == TestConsole::StateIdle && sim.Commands().size() > stepFrom; }, 15000));
    EXPECT_EQ(StepValue(console), before + 1);
    EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
}

// Program Comment pressed while a console's step is out (its first write heard, its last not
// acknowledged): refused at once with one word naming the console; the step ends whole with
// nothing of the comment inside it. Pressed again after the step, the comment runs whole.
TEST_P(StepBesideJob, ACommentPressedDuringAStepIsRefusedThenRunsWhole)
{
    TestConsoleWindow* opened = OpenConsole();
    ASSERT_NE(opened, nullptr);
    TestConsoleWindow& console = *opened;
    formProgCommentID* openedComment = OpenCommentId();
    ASSERT_NE(openedComment, nullptr);
    formProgCommentID& comment = *openedComment;
    ASSERT_TRUE(ConsoleForwardAndIdle(console));
    const std::int16_t before = StepValue(console);
    const std::size_t from = sim.Commands().size();
    const int resetsBefore = sim.ResetsDone();

    // The unit does not listen: the step's first write waits in the line, its job out.
    sim.SetListening(false);
    PressKey(console, Qt::Key_PageUp);
    const std::string job = UnitWriter::JobOnUnit();
    ASSERT_EQ(job, static_cast<const ToolWindow&>(console).UnitWriteJob());
    ASSERT_FALSE(job.empty());
    boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(PressProgramComment(comment, "AFTER STEP"));
    Pump([] { return false; }, 200);
    EXPECT_EQ(boxes.CountBoxesContaining(UnitWriter::RefusalText(job)), 1u) << AllBoxes();
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    EXPECT_EQ(comment.rule.cmdStep, formProgCommentID::StepIdle);

    sim.SetListening(true);
    ASSERT_TRUE(Pump([&] { return console.testState == TestConsole::StateIdle && UnitWriter::JobOnUnit().empty(); }, 30000));
    const std::vector<std::string> step = CommandsFrom(from);
    EXPECT_EQ(CountStarting(step, "COMMENT:"), 0u) << ::testing::PrintToString(step);
    EXPECT_EQ(sim.ResetsDone(), resetsBefore);
    EXPECT_EQ(StepValue(console), before + 1);

    boxes.Clear();
    const std::size_t again = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(PressProgramComment(comment, "AFTER STEP"));
    ASSERT_NO_FATAL_FAILURE(ExpectCommentJobWhole(comment, "AFTER STEP", again, resetsBefore));
    ExpectTuneValues(TuneHeldOver(image), image.Tune);
    EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
}

// Program Comment pressed while the console's entry into test mode is out (the console brought
// forward, its first pair heard, the rest of the entry waiting in the line): refused at once with
// one word naming the console; the entry ends whole (its pairs, "ONTP", the test frequencies) with
// nothing of the comment inside it, and the unit keeps its comment unsaved and unreset. Pressed
// again after the entry, the comment runs whole.
TEST_P(StepBesideJob, ACommentPressedDuringTheTestModeEntryIsRefusedThenRunsWhole)
{
    TestConsoleWindow* opened = OpenConsole();
    ASSERT_NE(opened, nullptr);
    TestConsoleWindow& console = *opened;
    formProgCommentID* openedComment = OpenCommentId();
    ASSERT_NE(openedComment, nullptr);
    formProgCommentID& comment = *openedComment;
    const std::size_t from = sim.Commands().size();
    const int resetsBefore = sim.ResetsDone();

    console.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        if (service.loaded)
            service.timerAutoStart_Timer();
        if (CountStarting(CommandsFrom(from), "DEV00SET ") == 0)
            return false;
        sim.SetListening(false);
        return true;
    }, 30000)) << ::testing::PrintToString(CommandsFrom(from));
    const std::string job = UnitWriter::JobOnUnit();
    ASSERT_EQ(job, static_cast<const ToolWindow&>(console).UnitWriteJob());
    ASSERT_FALSE(job.empty());
    boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(PressProgramComment(comment, "AFTER ENTRY"));
    Pump([] { return false; }, 200);
    EXPECT_EQ(boxes.CountBoxesContaining(UnitWriter::RefusalText(job)), 1u) << AllBoxes();
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    EXPECT_EQ(comment.rule.cmdStep, formProgCommentID::StepIdle);

    sim.SetListening(true);
    ASSERT_TRUE(Pump([&] { return console.testState == TestConsole::StateIdle && UnitWriter::JobOnUnit().empty(); }, 30000));
    const std::vector<std::string> entry = CommandsFrom(from);
    const std::string all = ::testing::PrintToString(entry);
    EXPECT_EQ(CountStarting(entry, "COMMENT:"), 0u) << all;
    EXPECT_EQ(CountStarting(entry, "DEV00SAVE"), 0u) << all;
    const auto ontp = std::find(entry.begin(), entry.end(), "ONTP");
    ASSERT_NE(ontp, entry.end()) << all;
    std::vector<std::string> frequencies;
    for (auto command = ontp + 1; command != entry.end(); ++command)
        frequencies.push_back(command->substr(0, std::min<std::size_t>(command->size(), 14)));
    EXPECT_EQ(frequencies, (std::vector<std::string>{"TXOFF", "TJDECK00SET 00", "TJDECK00SET 01"})) << all;
    EXPECT_EQ(sim.ResetsDone(), resetsBefore);
    EXPECT_EQ(sim.Comment(), image.Identity.comment);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();

    boxes.Clear();
    const std::size_t again = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(PressProgramComment(comment, "AFTER ENTRY"));
    ASSERT_NO_FATAL_FAILURE(ExpectCommentJobWhole(comment, "AFTER ENTRY", again, resetsBefore));
    ExpectTuneValues(TuneHeldOver(image), image.Tune);
    EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
}

INSTANTIATE_TEST_SUITE_P(Consoles, StepBesideJob,
                         ::testing::Values(StepCase{"Production", true, false}, StepCase{"ProductionSlow", true, true},
                                           StepCase{"Engineer", false, false}, StepCase{"EngineerSlow", false, true}),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// ---- The calibration windows beside another window's job ----------------------------------

enum class CalWindow { PowerTable, RxGain, Rssi, TempComp };

struct CalCase {
    const char* name;
    CalWindow window;
    bool slow; // the unit answers 0.3 s after each command
    // A cable that loses a frame now and then: one frame of each writing job is lost once on its
    // way, and the job sends it again when its answer does not come.
    bool lostFrame = false;
};

void PrintTo(const CalCase& c, std::ostream* os)
{
    *os << c.name;
}

// A calibration window writes to the unit's working memory as it tunes its deck (at its
// activation, at a power step, with each gain a series tries) and saves what it measured
// through the parameter job dialog. None of it goes inside another window's writing job, and
// no other job goes inside it; the window holds the unit only while its writes are out.
class CalBesideJob : public OneWriterFixture, public ::testing::WithParamInterface<CalCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OneWriterFixture::SetUp());
        sim.SetReply("GETRawTEMP", "001:Raw_Temperature: 55");
        opening = TestRadSpecs.RssiTempComp;
    }

    void Slow()
    {
        if (GetParam().slow)
            sim.SetReplyDelay(300);
    }

    // The row's window opened as the operator opens it, its unit read and its deck tuned: idle,
    // holding no job; its timers are the test's.
    CalCommandWindow* OpenCal()
    {
        CalCommandWindow* w = nullptr;
        switch (GetParam().window) {
        case CalWindow::PowerTable: w = &CalibrationWindows::OpenPowerCalibration(0, 0); break;
        case CalWindow::RxGain: w = &CalibrationWindows::OpenRxGainAdjust(0, 0, 2.0f); break;
        case CalWindow::Rssi: w = &CalibrationWindows::OpenRssiCalibration(0, 0); break;
        case CalWindow::TempComp:
            Trigger("menuEngTempComp");
            w = &GlobalWindow<formTempComp>();
            break;
        }
        if (w == nullptr || !w->loaded)
            return nullptr;
        DetachTimers(*w);
        return RunParameterRead() && WindowIdle(*w) ? w : nullptr;
    }

    // The window idle, its deck tuned, no writing job on the unit.
    bool WindowIdle(CalCommandWindow& w)
    {
        return Pump([&] {
            if (GlobalWindow<formParmsGetCurrent>().loaded)
                GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
            return w.parmsTaken && FrameIdle(w) && !w.pendingTuneDeck && UnitWriter::JobOnUnit().empty();
        }, 30000);
    }

    // Two chamber points (raw RSSI 0x30, then 0x40) measured in RSSI Temp Comp, not saved.
    void MeasureTwoPoints(formTempComp& w)
    {
        for (const int value : {0x30, 0x40}) {
            char reply[32];
            std::snprintf(reply, sizeof reply, "001:Raw_RSSI: %02X", value);
            sim.SetReply("GETRawRSSI", reply);
            ASSERT_TRUE(w.buttonOK->isEnabled());
            QTest::mouseClick(w.buttonOK, Qt::LeftButton);
            for (int i = 0; i < 4; ++i) {
                w.timerDiagnostics_Timer();
                ASSERT_TRUE(Pump([&] { return FrameIdle(w); }, 15000));
            }
        }
    }

    // Skip to End with Yes to building from the points taken and to programming them.
    void SaveTheTwoPoints(formTempComp& w)
    {
        boxes.Answer(Platform::MsgResult::Yes);
        boxes.Answer(Platform::MsgResult::Yes);
        QTest::mouseClick(w.buttonSkipToEnd, Qt::LeftButton);
    }

    // The unit's deck table, value by value: `own`'s with the compensation built from the two
    // points measured.
    static std::vector<int> TableWithTwoPoints(const ModemParmImage& own)
    {
        return TableWithPoints(own, {{0, 0, 0x30}, {1, 0, 0x40}});
    }

    // A chamber point measured: its level, its temperature and the raw RSSI of its readings.
    struct ChamberPoint {
        std::int16_t level;
        std::int16_t temp;
        std::int16_t raw;
    };

    // The unit's deck table, value by value: `own`'s with the compensation built from `points`
    // over the window's opening grid, as a Yes to building the table from the points taken
    // and a Yes to programming it give.
    static std::vector<int> TableWithPoints(const ModemParmImage& own, const std::vector<ChamberPoint>& points)
    {
        ModemParmImage expected = own;
        RadSpecs specs = TestRadSpecs;
        specs.RssiTempComp = opening;
        for (const ChamberPoint& p : points)
            (void)Calibration::StoreTempCompPoint(specs.RssiTempComp, p.level, p.temp, p.raw);
        specs.RssiTempComp.TableID = Diagnostics::TodayAgeStamp();
        Tables::BuildTempCompPoints(expected.Table, specs);
        Tables::BuildRssiTempTable(expected.Table, specs);
        Calibration::CopyTempTableToTables(expected.Table, specs.RssiTempComp);
        expected.Table.RssiTempTableID = specs.RssiTempComp.TableID;
        PtyPair scratch;
        SimModem loaded(scratch);
        SimModemImage::LoadDeckTable(loaded, expected);
        return loaded.DeckTable();
    }

    static inline RssiTempComp opening;
};

// While Program Comment / ID's job has the unit, the window's act that would write is refused at
// once with one word naming that job: Calibrate Power Table's Page Up (the power not stepped),
// Auto Rx Gain Adjust's OK (no series started, the gain field as it was), RSSI Temp Comp's Skip
// to End over two points measured (nothing asked, the points kept). Nothing of it leaves the
// line; the comment's job runs whole.
TEST_P(CalBesideJob, AnActThatWouldWriteDuringAnotherJobIsRefusedWithAWordNamingIt)
{
    CalCommandWindow* opened = OpenCal();
    ASSERT_NE(opened, nullptr) << AllBoxes();
    CalCommandWindow& w = *opened;
    if (GetParam().window == CalWindow::TempComp) {
        ASSERT_NO_FATAL_FAILURE(MeasureTwoPoints(GlobalWindow<formTempComp>()));
    }
    formProgCommentID* openedComment = OpenCommentId();
    ASSERT_NE(openedComment, nullptr);
    formProgCommentID& comment = *openedComment;
    Slow();
    const std::size_t from = sim.Commands().size();
    const int resetsBefore = sim.ResetsDone();

    // The window open and idle: the comment's job starts.
    std::string job;
    ASSERT_NO_FATAL_FAILURE(HoldCommentJob(comment, "CAL BESIDE", job));
    w.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return w.IsActiveChild(); }));
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    boxes.Clear();
    const std::uint32_t sent = ComGen::PrimaryComm().GetTxBytes();
    std::string shownBefore;
    switch (GetParam().window) {
    case CalWindow::PowerTable: {
        formProgPwr& power = GlobalWindow<formProgPwr>();
        shownBefore = power.labelPwrAdj->text().toStdString();
        const std::int16_t setting = power.calChannel.PwrSet;
        PressKey(power, Qt::Key_PageUp);
        EXPECT_EQ(power.calChannel.PwrSet, setting);
        EXPECT_EQ(power.labelPwrAdj->text().toStdString(), shownBefore);
        break;
    }
    case CalWindow::RxGain: {
        formRxGain& gain = GlobalWindow<formRxGain>();
        const double before = gain.textGainAdj->Value();
        QTest::mouseClick(gain.buttonOK, Qt::LeftButton);
        EXPECT_EQ(gain.readingCount, 4); // no series started
        EXPECT_TRUE(gain.buttonOK->isEnabled());
        EXPECT_EQ(gain.textGainAdj->Value(), before);
        break;
    }
    case CalWindow::TempComp: {
        formTempComp& comp = GlobalWindow<formTempComp>();
        const auto point = std::make_pair(comp.tstLevel, comp.tstTemp);
        QTest::mouseClick(comp.buttonSkipToEnd, Qt::LeftButton);
        EXPECT_FALSE(GlobalWindow<formParmsRdWr>().loaded);
        EXPECT_EQ(std::make_pair(comp.tstLevel, comp.tstTemp), point); // the points kept
        EXPECT_FALSE(w.SaveOwed());
        break;
    }
    case CalWindow::Rssi: FAIL() << "no row of this suite";
    }
    Pump([] { return false; }, 200); // the word comes from the event loop
    EXPECT_EQ(boxes.CountBoxesContaining(UnitWriter::RefusalText(job)), 1u) << AllBoxes();
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes(); // nothing asked
    EXPECT_EQ(ComGen::PrimaryComm().GetTxBytes(), sent);
    EXPECT_TRUE(w.loaded);

    sim.SetListening(true);
    ASSERT_NO_FATAL_FAILURE(ExpectCommentJobWhole(comment, "CAL BESIDE", from, resetsBefore));
    ExpectTuneValues(TuneHeldOver(image), image.Tune);
    EXPECT_EQ(boxes.CountBoxesContaining("ot responding"), 0u) << AllBoxes();
}

// The window's own deck tuning out (brought forward, it tunes its deck; the unit has not yet
// acknowledged the first command): the window has the unit, and Program Comment pressed then is
// refused at once with one word naming the window. The tuning ends, and the comment pressed
// again runs whole.
TEST_P(CalBesideJob, ACommentPressedWhileItsDeckTuningIsOutIsRefusedWithAWordNamingTheWindow)
{
    CalCommandWindow* opened = OpenCal();
    ASSERT_NE(opened, nullptr) << AllBoxes();
    CalCommandWindow& w = *opened;
    formProgCommentID* openedComment = OpenCommentId();
    ASSERT_NE(openedComment, nullptr);
    formProgCommentID& comment = *openedComment;
    Slow();
    const std::size_t from = sim.Commands().size();
    const int resetsBefore = sim.ResetsDone();

    sim.SetListening(false);
    w.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return w.IsActiveChild() && !UnitWriter::JobOnUnit().empty(); }));
    const std::string job = UnitWriter::JobOnUnit();
    EXPECT_EQ(job, w.PlainCaptionText());
    boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(PressProgramComment(comment, "AFTER TUNING"));
    Pump([] { return false; }, 200);
    EXPECT_EQ(boxes.CountBoxesContaining(UnitWriter::RefusalText(job)), 1u) << AllBoxes();
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    EXPECT_EQ(comment.rule.cmdStep, formProgCommentID::StepIdle);

    sim.SetListening(true);
    ASSERT_TRUE(Pump([&] { return FrameIdle(w) && UnitWriter::JobOnUnit().empty(); }, 30000))
        << ::testing::PrintToString(CommandsFrom(from));
    const std::vector<std::string> tuning = CommandsFrom(from);
    EXPECT_EQ(CountStarting(tuning, "TJDECK00SET "), 2u) << ::testing::PrintToString(tuning);
    EXPECT_EQ(CountStarting(tuning, "COMMENT:"), 0u) << ::testing::PrintToString(tuning);
    EXPECT_EQ(sim.ResetsDone(), resetsBefore);

    boxes.Clear();
    const std::size_t again = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(PressProgramComment(comment, "AFTER TUNING"));
    ASSERT_NO_FATAL_FAILURE(ExpectCommentJobWhole(comment, "AFTER TUNING", again, resetsBefore));
    EXPECT_EQ(boxes.CountBoxesContaining("ot responding"), 0u) << AllBoxes();
}

INSTANTIATE_TEST_SUITE_P(Windows, CalBesideJob,
                         ::testing::Values(CalCase{"PowerTable", CalWindow::PowerTable, false},
                                           CalCase{"PowerTableSlow", CalWindow::PowerTable, true},
                                           CalCase{"RxGain", CalWindow::RxGain, false},
                                           CalCase{"RxGainSlow", CalWindow::RxGain, true},
                                           CalCase{"TempComp", CalWindow::TempComp, false},
                                           CalCase{"TempCompSlow", CalWindow::TempComp, true}),
                         [](const ::testing::TestParamInfo<CalCase>& info) { return std::string(info.param.name); });

// RSSI Temp Comp's save of two points measured, beside Program Comment / ID's job on the same
// unit, at full speed and with the unit slow.
class CalSaveBesideComment : public CalBesideJob {};

// The save's writes out (its table write heard, not answered): the save has the unit, and
// Program Comment pressed then is refused at once with one word naming the calibration window.
// The save ends whole with nothing of the comment inside it: the unit holds the table built
// from the points and its own comment.
TEST_P(CalSaveBesideComment, ACommentPressedDuringTheSaveIsRefusedWithAWordNamingTheWindow)
{
    CalCommandWindow* opened = OpenCal();
    ASSERT_NE(opened, nullptr) << AllBoxes();
    formTempComp& w = GlobalWindow<formTempComp>();
    ASSERT_NO_FATAL_FAILURE(MeasureTwoPoints(w));
    formProgCommentID* openedComment = OpenCommentId();
    ASSERT_NE(openedComment, nullptr);
    formProgCommentID& comment = *openedComment;
    const std::string commentBefore = sim.Comment();
    w.SetFocusToWindow();
    ASSERT_TRUE(WindowIdle(w));
    Slow();
    const std::size_t from = sim.Commands().size();
    const int resetsBefore = sim.ResetsDone();

    SaveTheTwoPoints(w);
    ASSERT_TRUE(HoldUnitWhen(from, [](const std::vector<std::string>& heard) {
        return CountStarting(heard, "DECK00NOVTABLESET") >= 1;
    }));
    const std::string job = UnitWriter::JobOnUnit();
    EXPECT_EQ(job, w.PlainCaptionText());
    boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(PressProgramComment(comment, "DURING SAVE"));
    Pump([] { return false; }, 200);
    EXPECT_EQ(boxes.CountBoxesContaining(UnitWriter::RefusalText(job)), 1u) << AllBoxes();
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    EXPECT_EQ(comment.rule.cmdStep, formProgCommentID::StepIdle);

    sim.SetListening(true);
    ASSERT_TRUE(Pump([&] { return !w.loaded && !GlobalWindow<formParmsRdWr>().loaded; }, 30000))
        << ::testing::PrintToString(CommandsFrom(from)) << AllBoxes();
    const std::vector<std::string> heard = CommandsFrom(from);
    EXPECT_EQ(CountStarting(heard, "COMMENT:DURING SAVE"), 0u) << ::testing::PrintToString(heard);
    EXPECT_EQ(sim.ResetsDone(), resetsBefore + 1);
    EXPECT_EQ(sim.DeckTable(), TableWithTwoPoints(image));
    EXPECT_EQ(sim.Comment(), commentBefore);
    EXPECT_TRUE(UnitWriter::JobOnUnit().empty());
}

// The points measured and not saved; Program Comment / ID programs a comment (its save, its
// reset and the unit's restart frame); then the window's own save. The unit holds, value by
// value, the table built from the points, its other values as they were, and the new comment.
TEST_P(CalSaveBesideComment, PointsMeasuredBeforeAnotherWindowsCommentAreSavedAndTheCommentKept)
{
    CalCommandWindow* opened = OpenCal();
    ASSERT_NE(opened, nullptr) << AllBoxes();
    formTempComp& w = GlobalWindow<formTempComp>();
    ASSERT_NO_FATAL_FAILURE(MeasureTwoPoints(w));
    formProgCommentID* openedComment = OpenCommentId();
    ASSERT_NE(openedComment, nullptr);
    formProgCommentID& comment = *openedComment;
    const auto devicesBefore = sim.DeviceList(0);
    const auto point = std::make_pair(w.tstLevel, w.tstTemp);
    Slow();
    const int resetsBefore = sim.ResetsDone();
    const std::size_t commentFrom = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(PressProgramComment(comment, "KEPT BESIDE"));
    ASSERT_NO_FATAL_FAILURE(ExpectCommentJobWhole(comment, "KEPT BESIDE", commentFrom, resetsBefore));
    boxes.Clear();

    // Back in the window: the points are still there, and its save programs them.
    w.SetFocusToWindow();
    ASSERT_TRUE(WindowIdle(w)) << AllBoxes();
    EXPECT_EQ(std::make_pair(w.tstLevel, w.tstTemp), point);
    const std::size_t from = sim.Commands().size();
    SaveTheTwoPoints(w);
    ASSERT_TRUE(Pump([&] {
        if (GlobalWindow<formParmsGetCurrent>().loaded)
            GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
        return !w.loaded && !GlobalWindow<formParmsRdWr>().loaded;
    }, 30000)) << ::testing::PrintToString(CommandsFrom(from)) << AllBoxes();
    EXPECT_EQ(sim.ResetsDone(), resetsBefore + 2);
    EXPECT_EQ(sim.DeckTable(), TableWithTwoPoints(image));
    EXPECT_EQ(sim.Comment(), "KEPT BESIDE");
    EXPECT_EQ(sim.DeviceList(0), devicesBefore);
    for (const std::string& command : CommandsFrom(from))
        EXPECT_EQ(command.find("Lab unit"), std::string::npos) << command;
    EXPECT_EQ(boxes.CountBoxesContaining("ot responding"), 0u) << AllBoxes();
}

INSTANTIATE_TEST_SUITE_P(TempComp, CalSaveBesideComment,
                         ::testing::Values(CalCase{"FullSpeed", CalWindow::TempComp, false},
                                           CalCase{"Slow", CalWindow::TempComp, true}),
                         [](const ::testing::TestParamInfo<CalCase>& info) { return std::string(info.param.name); });

// ---- A calibration series that ends on its own beside Program Comment / ID ----------------

// Calibrate Power Table's five points, Auto Rx Gain Adjust's series, Calibrate RSSI Table's six
// levels and RSSI Temp Comp's thirty-six chamber points end at the unit's last reply (the last
// reading, or the "TXOFF" after it) and then ask whether to save; the save goes to the unit
// through the parameter job dialog. Beside them Program Comment / ID programs a comment on the
// same unit, in either order, at full speed, with the unit slow, and on a cable that loses one
// frame of each job (each sent again, at no other cost).
class CalSeriesEndBesideComment : public CalBesideJob {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CalBesideJob::SetUp());
        if (GetParam().window != CalWindow::Rssi)
            return;
        // The unit holds a temperature table and an RSSI adjust of its own, and the test file
        // another temperature table: a save of the RSSI table alone leaves the unit's.
        for (std::size_t i = 0; i < image.Table.RssiTempTable.size(); ++i)
            image.Table.RssiTempTable[i] = static_cast<std::int16_t>(static_cast<int>(i % 7) - 3);
        image.Table.RssiTempTableID = 7100;
        image.Tune.RssiCalAdj = 4;
        LoadSim(image);
        for (std::size_t r = 0; r < 16; ++r)
            for (std::size_t t = 0; t < 16; ++t)
                TestRadSpecs.RssiTempComp.RssiTempTable[r][t] = static_cast<std::int16_t>(10 + r + t);
    }

    // The raw RSSI the unit gives at RSSI Temp Comp's chamber point (level, temperature): rising
    // with the level, a little with the temperature.
    static std::int16_t ChamberRaw(std::int16_t level, std::int16_t temp)
    {
        return static_cast<std::int16_t>(0x30 + 16 * level + temp);
    }

    // Points of a window that takes one at each OK from four raw RSSI readings (Calibrate RSSI
    // Table, RSSI Temp Comp), the raw RSSI of point p from raw(p); the last point's last
    // reading left.
    void RunRssiPoints(CalCommandWindow& w, int points, const std::function<int(int)>& raw)
    {
        for (int p = 0; p < points; ++p) {
            char reply[32];
            std::snprintf(reply, sizeof reply, "001:Raw_RSSI: %02X", raw(p));
            sim.SetReply("GETRawRSSI", reply);
            ASSERT_TRUE(w.buttonOK->isEnabled()) << p;
            QTest::mouseClick(w.buttonOK, Qt::LeftButton);
            const int readings = p + 1 < points ? 4 : 3;
            for (int i = 0; i < readings; ++i) {
                w.timerDiagnostics_Timer();
                ASSERT_TRUE(Pump([&] { return FrameIdle(w); }, 15000)) << p << " " << i;
            }
        }
    }

    // The window's series run as the operator runs it, up to its last reading, not asked yet:
    // Calibrate Power Table's five points, each keyed at OK and measured at OK from four raw
    // A/D readings (0x30, 0x40, ... 0x70), the fifth point's last reading left; Auto Rx Gain
    // Adjust's OK, a series at 1.9 V (the gain raised, the deck tuned again with it), and three
    // readings of the next at 2.0 V; Calibrate RSSI Table's six levels (raw 0x30, 0x40, ...
    // 0x80); RSSI Temp Comp's six levels at each of six chamber temperatures (ChamberRaw). The
    // RSSI windows' points go at full speed, the row's pace from their last reading on.
    void RunSeriesToItsLastReading()
    {
        switch (GetParam().window) {
        case CalWindow::PowerTable: {
            formProgPwr& power = GlobalWindow<formProgPwr>();
            for (int p = 0; p < formProgPwr::PowerPoints; ++p) {
                char reply[48];
                std::snprintf(reply, sizeof reply, "001:Raw_Forward Power: %02X", 0x30 + 16 * p);
                sim.SetReply("GETRawFWPOWER", reply);
                QTest::mouseClick(power.buttonOK, Qt::LeftButton); // keyed for the point
                ASSERT_TRUE(Pump([&] { return FrameIdle(power) && sim.Keyed(); }, 15000)) << p;
                QTest::mouseClick(power.buttonOK, Qt::LeftButton); // measured
                const int readings = p + 1 < formProgPwr::PowerPoints ? 4 : 3;
                for (int i = 0; i < readings; ++i) {
                    power.timerDiagnostics_Timer();
                    ASSERT_TRUE(Pump([&] { return FrameIdle(power); }, 15000)) << p << " " << i;
                }
            }
            return;
        }
        case CalWindow::RxGain: {
            formRxGain& gain = GlobalWindow<formRxGain>();
            gainBefore = gain.textGainAdj->Value();
            QTest::mouseClick(gain.buttonOK, Qt::LeftButton);
            const auto idle = [&] { return FrameIdle(gain) && !gain.pendingTuneDeck; };
            sim.SetReply("GETPEAK", "001:Peak: 01.9 Volts");
            for (int i = 0; i < 4; ++i) {
                gain.timerDiagnostics_Timer();
                ASSERT_TRUE(Pump(idle, 15000)) << i;
            }
            ASSERT_NE(gain.textGainAdj->Value(), gainBefore);
            sim.SetReply("GETPEAK", "001:Peak: 02.0 Volts");
            for (int i = 0; i < 3; ++i) {
                gain.timerDiagnostics_Timer();
                ASSERT_TRUE(Pump(idle, 15000)) << i;
            }
            return;
        }
        case CalWindow::Rssi:
            sim.SetReplyDelay(0);
            ASSERT_NO_FATAL_FAILURE(RunRssiPoints(GlobalWindow<formProgRssi>(), formProgRssi::RssiPoints,
                                                  [](int p) { return 0x30 + 16 * p; }));
            Slow();
            return;
        case CalWindow::TempComp: {
            using Calibration::TempCompLevels;
            sim.SetReplyDelay(0);
            ASSERT_NO_FATAL_FAILURE(RunRssiPoints(GlobalWindow<formTempComp>(), TempCompLevels * Calibration::TempCompTemps,
                                                  [](int p) {
                                                      return ChamberRaw(static_cast<std::int16_t>(p % TempCompLevels),
                                                                        static_cast<std::int16_t>(p / TempCompLevels));
                                                  }));
            Slow();
            return;
        }
        }
    }

    // The window's last reading asked (its diagnostics tick); its reply ends the series.
    static void AskLastReading(CalCommandWindow& w) { w.timerDiagnostics_Timer(); }

    // The window's save questions as a save of what was measured answers them: Calibrate Power
    // Table's Yes; Auto Rx Gain Adjust's OK; Calibrate RSSI Table's Yes to its RSSI table and No
    // to the test file's temperature table; RSSI Temp Comp's Yes to building the table from the
    // points taken and Yes to programming it.
    std::vector<std::pair<std::string, Platform::MsgResult>> SaveQuestions() const
    {
        using Platform::MsgResult;
        switch (GetParam().window) {
        case CalWindow::PowerTable: return {{"Do you want to Save Power Table?", MsgResult::Yes}};
        case CalWindow::RxGain: return {{"Do you want to Save the Rx Gain Adjust?", MsgResult::OK}};
        case CalWindow::Rssi:
            return {{"Do you want to Save RSSI Table?", MsgResult::Yes},
                    {"Do you want to Save RSSI Temperature Compensation Table?", MsgResult::No}};
        case CalWindow::TempComp:
            return {{"Do you want to Build the RSSI Temperature Compensation Table with the Current Data Points taken "
                     "(NOT the Current Test File)?",
                     MsgResult::Yes},
                    {"Do you want to Program the RSSI Temperature Compensation Table?", MsgResult::Yes}};
        }
        return {};
    }

    // The words of the save's job at its end: RSSI Temp Comp's save of its table alone asks
    // whether to reset the unit (its default, OK, resets it).
    std::vector<std::string> SaveEndBoxes() const
    {
        if (GetParam().window != CalWindow::TempComp)
            return {};
        return {"Programming of Parameters is Complete.\r\nFor the Parameters to take Effect, an Zoruvur Reset must be "
                "Applied.\r\nDo you want to Apply an Zoruvur Reset now?"};
    }

    // The RSSI windows ask their reading as a pair (raw temperature, then raw RSSI), the second
    // only while the window is in front.
    bool PairedReading() const
    {
        return GetParam().window == CalWindow::Rssi || GetParam().window == CalWindow::TempComp;
    }

    // The save questions' answers queued.
    void AnswerToSave()
    {
        for (const auto& question : SaveQuestions())
            boxes.Answer(question.second);
    }

    // The boxes shown were the save questions, then `more`.
    void ExpectBoxes(std::size_t fromBox, const std::vector<std::string>& more) const
    {
        std::vector<std::string> expected;
        for (const auto& question : SaveQuestions())
            expected.push_back(question.first);
        expected.insert(expected.end(), more.begin(), more.end());
        std::vector<std::string> shown;
        for (std::size_t i = fromBox; i < boxes.Boxes().size(); ++i)
            shown.push_back(boxes.Boxes()[i].text);
        EXPECT_EQ(shown, expected) << AllBoxes();
    }

    // What the series measured, noted while the window is open.
    void NoteMeasured()
    {
        switch (GetParam().window) {
        case CalWindow::PowerTable: measuredPoints = GlobalWindow<formProgPwr>().powerCalPoints; break;
        case CalWindow::RxGain:
            measuredGain = static_cast<std::int16_t>(GlobalWindow<formRxGain>().textGainAdj->Value());
            break;
        case CalWindow::Rssi: measuredRssi = GlobalWindow<formProgRssi>().rssiCalPoints; break;
        case CalWindow::TempComp: measuredComp = GlobalWindow<formTempComp>().rssiTempComp; break;
        }
    }

    // The unit holds what the series measured, value by value: Calibrate Power Table's points
    // as its deck table's power curve (every other table value its own) and the power
    // calibration adjust a saved table takes; Auto Rx Gain Adjust's gain in the channel its
    // deck reply gives; Calibrate RSSI Table's six points as its RSSI table and the RSSI
    // adjust a saved table takes, its own temperature table kept (not the test file's); RSSI
    // Temp Comp's thirty-six points as its temperature table, which the production test
    // record holds too. Its device values are its own.
    void ExpectMeasuredInTheUnit(const std::vector<std::pair<int, int>>& devicesBefore)
    {
        ModemParmImage held = image;
        std::int16_t linesDone = 0;
        ASSERT_EQ(DidararIVParms::ParseRadioDeckText(linesDone, held, sim.ReplyTo("DECK00NOVPARD"), 0, 40, false), "");
        switch (GetParam().window) {
        case CalWindow::PowerTable: {
            for (std::size_t p = 0; p < measuredPoints.AdPoint.size(); ++p)
                EXPECT_EQ(measuredPoints.AdPoint[p], 0x30 + 16 * static_cast<int>(p)) << p;
            ModemParmImage expected = image;
            Diagnostics::BuildLevelCurve(expected.Table, measuredPoints);
            EXPECT_EQ(sim.DeckTable(), TableOf(expected));
            EXPECT_EQ(held.Tune.PwrCalAdj, formProgPwr::PowerCalAdjAfterSave);
            break;
        }
        case CalWindow::RxGain:
            EXPECT_EQ(held.Freq[0].GainAdj, measuredGain);
            EXPECT_NE(measuredGain, gainBefore);
            break;
        case CalWindow::Rssi: {
            for (std::size_t p = 0; p < measuredRssi.AdPoint.size(); ++p)
                EXPECT_EQ(measuredRssi.AdPoint[p], 0x30 + 16 * static_cast<int>(p)) << p;
            ModemParmImage expected = image;
            Tables::BuildRssiTable(expected.Table, measuredRssi);
            EXPECT_EQ(sim.DeckTable(), TableOf(expected));
            ModemParmImage withTestFile = expected;
            Calibration::CopyTempTableToTables(withTestFile.Table, TestRadSpecs.RssiTempComp);
            EXPECT_NE(sim.DeckTable(), TableOf(withTestFile));
            EXPECT_EQ(held.Tune.RssiCalAdj, 0);
            EXPECT_EQ(TestRadSpecs.RssiCalPoints.AdPoint, measuredRssi.AdPoint);
            break;
        }
        case CalWindow::TempComp: {
            std::vector<ChamberPoint> points;
            for (std::int16_t temp = 0; temp < Calibration::TempCompTemps; ++temp)
                for (std::int16_t level = 0; level < Calibration::TempCompLevels; ++level)
                    points.push_back({level, temp, ChamberRaw(level, temp)});
            for (const ChamberPoint& p : points)
                EXPECT_EQ(measuredComp.Reading[static_cast<std::size_t>(p.level)][static_cast<std::size_t>(p.temp)],
                          p.raw)
                    << p.level << " " << p.temp;
            EXPECT_EQ(sim.DeckTable(), TableWithPoints(image, points));
            EXPECT_EQ(TestRadSpecs.RssiTempComp.Reading, measuredComp.Reading);
            EXPECT_EQ(TestRadSpecs.RssiTempComp.TableID, Diagnostics::TodayAgeStamp());
            break;
        }
        }
        EXPECT_EQ(sim.DeviceList(0), devicesBefore);
    }

    // The deck table the simulated unit holds with `image`'s tables.
    static std::vector<int> TableOf(const ModemParmImage& image)
    {
        PtyPair scratch;
        SimModem loaded(scratch);
        SimModemImage::LoadDeckTable(loaded, image);
        return loaded.DeckTable();
    }

    // Waits, with the unit read wherever a window reads it, until `done` (on a lossy cable, with
    // the jobs' resends).
    bool PumpReading(const std::function<bool()>& done)
    {
        return Await([&] {
            if (GlobalWindow<formParmsGetCurrent>().loaded)
                GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
            return done();
        }, 30000);
    }

    // No command of a save of the unit's parameters or tables among `heard`.
    static bool NoParameterSave(const std::vector<std::string>& heard)
    {
        return std::none_of(heard.begin(), heard.end(), [](const std::string& command) {
            return command.find("NOVSET") != std::string::npos || command.find("NOVTABLESET") != std::string::npos ||
                   command.find("NOVSAVE") != std::string::npos || command.find("NOVTABLESAVE") != std::string::npos;
        });
    }

    // The window keeps what it measured with its save owed to OK, its question boxes gone:
    // it says nothing was programmed, OK enabled, no job dialog.
    static void ExpectSaveOwed(CalCommandWindow& w)
    {
        EXPECT_TRUE(w.loaded);
        EXPECT_TRUE(w.SaveOwed());
        EXPECT_EQ(w.labelProg->text().toStdString(), CalCommandWindow::SaveOwedCaption);
        EXPECT_TRUE(w.buttonOK->isEnabled());
        EXPECT_FALSE(GlobalWindow<formParmsRdWr>().loaded);
    }

    // Program Comment / ID's job, which has the unit with the unit's restart held back, goes on
    // to its end: from command `from` on, the unit heard the comment, its save and its reset
    // with no save of the window's among them, and holds `text`; the window still owes its save.
    void ExpectCommentWholeBeforeTheSave(CalCommandWindow& w, formProgCommentID& comment, std::size_t from,
                                         const std::string& text)
    {
        // The unit restarts once it has acknowledged the comment's reset (a modem acknowledges
        // the reset before it restarts), the job waiting for the restart.
        ASSERT_TRUE(Await([&] { return comment.rule.cmdStep == formProgCommentID::StepWaitingRestart; }, 30000))
            << ::testing::PrintToString(CommandsFrom(from)) << AllBoxes();
        sim.SendRestart();
        sim.SetResetAnswers(true, true);
        ASSERT_TRUE(Await([&] { return comment.rule.cmdStep == formProgCommentID::StepIdle && UnitWriter::JobOnUnit().empty(); },
                          30000));
        const std::vector<std::string> duringComment = CommandsFrom(from);
        EXPECT_TRUE(NoParameterSave(duringComment)) << ::testing::PrintToString(duringComment);
        std::vector<std::string> commentJob;
        for (const std::string& command : duringComment)
            if (command.rfind("COMMENT:", 0) == 0 || command == "DEV00SAVE" || command.rfind("XSTATIONRESET", 0) == 0)
                commentJob.push_back(command);
        EXPECT_EQ(Collapsed(commentJob), (std::vector<std::string>{"COMMENT:" + text, "DEV00SAVE", "XSTATIONRESET 00"}));
        ExpectSentOnceOrResentOnce(commentJob, "DEV00SAVE");
        EXPECT_EQ(sim.Comment(), text);
        EXPECT_TRUE(w.SaveOwed());
    }

    // The operator's OK in the window saves what was measured, asking nothing: the unit holds
    // it, and the comment `text`.
    void ExpectOKSavesTheMeasurement(CalCommandWindow& w, int resetsBefore,
                                     const std::vector<std::pair<int, int>>& devicesBefore, const std::string& text)
    {
        boxes.Clear();
        w.SetFocusToWindow();
        ASSERT_TRUE(WindowIdle(w)) << AllBoxes();
        const std::size_t saveFrom = sim.Commands().size();
        LoseNext(SaveCommandLost());
        QTest::mouseClick(w.buttonOK, Qt::LeftButton);
        ASSERT_TRUE(PumpReading([&] { return !w.loaded && !GlobalWindow<formParmsRdWr>().loaded; }))
            << ::testing::PrintToString(CommandsFrom(saveFrom)) << AllBoxes();
        EXPECT_EQ(sim.ResetsDone(), resetsBefore + 2);
        EXPECT_EQ(CountStarting(CommandsFrom(saveFrom), "COMMENT:"), 0u);
        ExpectSentOnceOrResentOnce(CommandsFrom(saveFrom), SaveCommandLost());
        std::vector<std::string> shown;
        for (const auto& box : boxes.Boxes())
            shown.push_back(box.text);
        EXPECT_EQ(shown, SaveEndBoxes()) << AllBoxes(); // nothing asked but the job's own word
        EXPECT_EQ(sim.Comment(), text);
        ASSERT_NO_FATAL_FAILURE(ExpectMeasuredInTheUnit(devicesBefore));
    }

    // On a lossy cable the program's clock is the test's from here on, and the jobs' windows (the
    // parameter job dialog, the unit's read, Program Comment / ID) resend when their answer does
    // not come.
    void LossyCable()
    {
        if (!GetParam().lostFrame)
            return;
        ignoredAtPace = sim.FramesIgnored();
        ResendsOfParmAndCommentJobs();
    }

    // On a lossy cable, the unit's next frame whose command begins with `prefix` is lost once.
    void LoseNext(const char* prefix)
    {
        if (GetParam().lostFrame)
            sim.SetLoseNextFrom(prefix);
    }

    // The save's frame lost on a lossy cable: its table's save, Auto Rx Gain Adjust's deck save.
    const char* SaveCommandLost() const
    {
        return GetParam().window == CalWindow::RxGain ? "DECK00NOVSAVE" : "DECK00NOVTABLESAVE";
    }

    // On a lossy cable, `lost` frames were lost since LossyCable (each sent again).
    void ExpectLost(int lost) const
    {
        if (GetParam().lostFrame) {
            EXPECT_EQ(sim.FramesIgnored(), ignoredAtPace + lost);
        }
    }

    // `command` went out once among `heard`; on a lossy cable, where its frame was lost, twice
    // (one resend, not a job started over or a resend repeated).
    void ExpectSentOnceOrResentOnce(const std::vector<std::string>& heard, const std::string& command) const
    {
        EXPECT_EQ(CountStarting(heard, command), GetParam().lostFrame ? 2u : 1u)
            << command << " " << ::testing::PrintToString(heard);
    }

    PowerCalPoints measuredPoints;
    std::int16_t measuredGain = 0;
    double gainBefore = 0.0;
    RssiCalPoints measuredRssi;
    RssiTempComp measuredComp;
};

// The save first: the series' last reply, its questions answered to save, and the save's first
// write heard (not answered): Program Comment pressed then is refused at once with one word
// naming the calibration window, and its comment stays typed. The save ends whole and closes
// the window; the unit holds what was measured and its own comment. Program Comment pressed
// again runs whole and the unit keeps the measured values.
TEST_P(CalSeriesEndBesideComment, ACommentPressedDuringTheSaveIsRefusedAndTheSaveEndsWhole)
{
    CalCommandWindow* opened = OpenCal();
    ASSERT_NE(opened, nullptr) << AllBoxes();
    CalCommandWindow& w = *opened;
    formProgCommentID* openedComment = OpenCommentId();
    ASSERT_NE(openedComment, nullptr);
    formProgCommentID& comment = *openedComment;
    const std::string commentBefore = sim.Comment();
    const auto devicesBefore = sim.DeviceList(0);
    w.SetFocusToWindow();
    ASSERT_TRUE(WindowIdle(w)) << AllBoxes();
    Slow();
    ASSERT_NO_FATAL_FAILURE(RunSeriesToItsLastReading());
    const int resetsBefore = sim.ResetsDone();
    boxes.Clear();
    const std::size_t from = sim.Commands().size();
    LossyCable();

    AnswerToSave();
    AskLastReading(w);
    ASSERT_TRUE(HoldUnitWhen(from, [](const std::vector<std::string>& heard) {
        return CountStarting(heard, "DECK00NOVTABLESET") + CountStarting(heard, "DECK00NOVSET ") >= 1;
    })) << ::testing::PrintToString(CommandsFrom(from)) << AllBoxes();
    NoteMeasured(); // the window is open until its save ends
    const std::string job = UnitWriter::JobOnUnit();
    EXPECT_EQ(job, w.PlainCaptionText());
    ASSERT_NO_FATAL_FAILURE(PressProgramComment(comment, "PRESSED DURING SAVE"));
    Pump([] { return false; }, 200); // the word comes from the event loop
    EXPECT_EQ(comment.rule.cmdStep, formProgCommentID::StepIdle);
    EXPECT_EQ(comment.textComment->text().toStdString(), "PRESSED DURING SAVE");

    LoseNext(SaveCommandLost());
    sim.SetListening(true);
    ASSERT_TRUE(PumpReading([&] { return !w.loaded && !GlobalWindow<formParmsRdWr>().loaded; }))
        << ::testing::PrintToString(CommandsFrom(from)) << AllBoxes();
    const std::vector<std::string> heard = CommandsFrom(from);
    EXPECT_EQ(CountStarting(heard, "COMMENT:"), 0u) << ::testing::PrintToString(heard);
    EXPECT_EQ(CountStarting(heard, "XSTATIONRESET"), 1u) << ::testing::PrintToString(heard);
    ExpectSentOnceOrResentOnce(heard, SaveCommandLost());
    EXPECT_EQ(sim.ResetsDone(), resetsBefore + 1);
    std::vector<std::string> said{UnitWriter::RefusalText(job)};
    for (const std::string& word : SaveEndBoxes())
        said.push_back(word);
    ExpectBoxes(0, said);
    EXPECT_EQ(sim.Comment(), commentBefore);
    ASSERT_NO_FATAL_FAILURE(ExpectMeasuredInTheUnit(devicesBefore));

    // Program Comment / ID brought forward reads the unit the save reset; then its comment.
    boxes.Clear();
    comment.SetFocusToWindow();
    ASSERT_TRUE(PumpReading([&] {
        return comment.IsActiveChild() && comment.rule.cmdStep == formProgCommentID::StepIdle &&
               !GlobalWindow<formParmsGetCurrent>().loaded;
    }));
    const std::size_t again = sim.Commands().size();
    LoseNext("DEV00SAVE");
    ASSERT_NO_FATAL_FAILURE(PressProgramComment(comment, "PRESSED DURING SAVE"));
    ASSERT_NO_FATAL_FAILURE(ExpectCommentJobWhole(comment, "PRESSED DURING SAVE", again, resetsBefore + 1));
    ExpectSentOnceOrResentOnce(CommandsFrom(again), "DEV00SAVE");
    EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
    ASSERT_NO_FATAL_FAILURE(ExpectMeasuredInTheUnit(devicesBefore));
    ExpectLost(2); // the save's and the comment's
}

// Program Comment first: its job has the unit (its comment out, the unit's restart held back)
// when the series' last reply comes. The window asks nothing: it says at once, in one word,
// that the comment's job is under way, and keeps what it measured with its save owed to OK.
// Nothing of a save reaches the unit during the comment's job, which ends whole. The
// operator's OK then saves what was measured, as a save answered from the questions would
// (Calibrate RSSI Table's without the test file's temperature table); the unit holds it and
// the comment.
TEST_P(CalSeriesEndBesideComment, TheSeriesEndingDuringACommentAsksNothingAndItsSaveIsOwedToOK)
{
    CalCommandWindow* opened = OpenCal();
    ASSERT_NE(opened, nullptr) << AllBoxes();
    CalCommandWindow& w = *opened;
    formProgCommentID* openedComment = OpenCommentId();
    ASSERT_NE(openedComment, nullptr);
    formProgCommentID& comment = *openedComment;
    const auto devicesBefore = sim.DeviceList(0);
    w.SetFocusToWindow();
    ASSERT_TRUE(WindowIdle(w)) << AllBoxes();
    Slow();
    ASSERT_NO_FATAL_FAILURE(RunSeriesToItsLastReading());
    const int resetsBefore = sim.ResetsDone();
    boxes.Clear();
    const std::size_t from = sim.Commands().size();

    // The last reading asked while the unit does not listen; the comment pressed behind it.
    LossyCable();
    LoseNext("DEV00SAVE");
    sim.SetResetAnswers(false, false); // the unit restarts when the test says so
    sim.SetListening(false);
    AskLastReading(w);
    ASSERT_NO_FATAL_FAILURE(PressProgramComment(comment, "FIRST COMMENT"));
    const std::string job = UnitWriter::JobOnUnit();
    ASSERT_EQ(job, comment.CaptionText());
    sim.SetListening(true);
    if (PairedReading()) {
        // The raw temperature came behind Program Comment / ID: the operator comes back to the
        // window, and its response time-out asks the pair again.
        ASSERT_TRUE(Await([&] { return CountStarting(CommandsFrom(from), "XSTATIONRESET") == 1; }, 30000))
            << ::testing::PrintToString(CommandsFrom(from));
        w.SetFocusToWindow();
        ASSERT_TRUE(Pump([&] { return w.IsActiveChild(); }));
        w.timerResponse_Timer();
    }
    ASSERT_TRUE(Await([&] { return w.SaveOwed() && CountStarting(CommandsFrom(from), "XSTATIONRESET") == 1; }, 30000))
        << ::testing::PrintToString(CommandsFrom(from)) << AllBoxes();
    Pump([] { return false; }, 200); // the word comes from the event loop
    NoteMeasured();
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes(); // nothing asked
    EXPECT_EQ(boxes.Boxes()[0].text, UnitWriter::RefusalText(job));
    ExpectSaveOwed(w);
    EXPECT_EQ(UnitWriter::JobOnUnit(), job); // the comment's job waits for the unit's restart

    ASSERT_NO_FATAL_FAILURE(ExpectCommentWholeBeforeTheSave(w, comment, from, "FIRST COMMENT"));
    ASSERT_NO_FATAL_FAILURE(ExpectOKSavesTheMeasurement(w, resetsBefore, devicesBefore, "FIRST COMMENT"));
    ExpectLost(2); // the comment's and the save's
}

// The series ends with the unit free and asks its first save question; while that box is open
// the operator goes to Program Comment / ID, presses Program Comment (its job has the unit, the
// unit's restart held back), comes back and answers as a save of what was measured is answered.
// The save is refused where it would start, with one word naming the comment's job, and owed to
// OK with the measurement kept; nothing of it reaches the unit during the comment's job, which
// ends whole. OK then saves what was measured over the comment.
TEST_P(CalSeriesEndBesideComment, ACommentStartedWhileTheSaveIsAskedRefusesTheSaveWhichIsOwedToOK)
{
    CalCommandWindow* opened = OpenCal();
    ASSERT_NE(opened, nullptr) << AllBoxes();
    CalCommandWindow& w = *opened;
    formProgCommentID* openedComment = OpenCommentId();
    ASSERT_NE(openedComment, nullptr);
    formProgCommentID& comment = *openedComment;
    const auto devicesBefore = sim.DeviceList(0);
    w.SetFocusToWindow();
    ASSERT_TRUE(WindowIdle(w)) << AllBoxes();
    Slow();
    ASSERT_NO_FATAL_FAILURE(RunSeriesToItsLastReading());
    const int resetsBefore = sim.ResetsDone();
    boxes.Clear();
    const std::size_t from = sim.Commands().size();

    LossyCable();
    LoseNext("DEV00SAVE");
    sim.SetResetAnswers(false, false); // the unit restarts when the test says so
    std::string job;
    bool asked = false;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (asked || box.text != SaveQuestions().front().first)
            return;
        asked = true;
        NoteMeasured();
        PressProgramComment(comment, "WHILE ASKED");
        job = UnitWriter::JobOnUnit();
        w.SetFocusToWindow();
        Pump([&] { return w.IsActiveChild(); });
    });
    AnswerToSave();
    AskLastReading(w);
    ASSERT_TRUE(Await([&] { return asked && w.SaveOwed(); }, 30000))
        << ::testing::PrintToString(CommandsFrom(from)) << AllBoxes();
    boxes.SetWhileOpen({});
    ASSERT_FALSE(HasFatalFailure());
    Pump([] { return false; }, 200); // the word comes from the event loop
    ASSERT_EQ(job, comment.CaptionText());
    ExpectBoxes(0, {UnitWriter::RefusalText(job)});
    ExpectSaveOwed(w);
    EXPECT_EQ(UnitWriter::JobOnUnit(), job); // the comment's job waits for the unit's restart

    ASSERT_NO_FATAL_FAILURE(ExpectCommentWholeBeforeTheSave(w, comment, from, "WHILE ASKED"));
    // The deck tuning the window's activation asked while its question was open goes once the
    // comment's job has ended (it is not left waiting for an idle that came and went).
    ASSERT_TRUE(WindowIdle(w)) << ::testing::PrintToString(CommandsFrom(from)) << AllBoxes();
    EXPECT_EQ(CountStarting(CommandsFrom(from), "TJDECK00SET "), 2u) << ::testing::PrintToString(CommandsFrom(from));
    ASSERT_NO_FATAL_FAILURE(ExpectOKSavesTheMeasurement(w, resetsBefore, devicesBefore, "WHILE ASKED"));
    ExpectLost(2); // the comment's and the save's
}

INSTANTIATE_TEST_SUITE_P(Windows, CalSeriesEndBesideComment,
                         ::testing::Values(CalCase{"PowerTable", CalWindow::PowerTable, false},
                                           CalCase{"PowerTableSlow", CalWindow::PowerTable, true},
                                           CalCase{"RxGain", CalWindow::RxGain, false},
                                           CalCase{"RxGainSlow", CalWindow::RxGain, true},
                                           CalCase{"Rssi", CalWindow::Rssi, false},
                                           CalCase{"RssiSlow", CalWindow::Rssi, true},
                                           CalCase{"TempComp", CalWindow::TempComp, false},
                                           CalCase{"TempCompSlow", CalWindow::TempComp, true},
                                           CalCase{"PowerTableLostFrame", CalWindow::PowerTable, false, true},
                                           CalCase{"RxGainLostFrame", CalWindow::RxGain, false, true},
                                           CalCase{"RssiLostFrame", CalWindow::Rssi, false, true},
                                           CalCase{"TempCompLostFrame", CalWindow::TempComp, false, true}),
                         [](const ::testing::TestParamInfo<CalCase>& info) { return std::string(info.param.name); });

} // namespace
