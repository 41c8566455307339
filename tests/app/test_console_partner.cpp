// Engineer Test opened from the real main window's Engineer menu and driven by a partner program
// over the local IPC console: a reading the partner asks right behind a command is answered
// after the command's step, which reaches the unit whole; a partner that sends its lines
// without waiting has each carried out and answered in the order asked (also by another running
// copy's console); and as the controller of another
// running copy, its F6 while another window's job holds that copy's line switches the copy's
// unit off once the job lets go, the controller showing what the copy did meanwhile. A partner's
// sweep with Port Statistics in front is carried out as with the console in front; the
// operator's F6 after a partner's keying waiting behind a step comes after it. And at the quit:
// a unit put back while the quit's box is open is not put in test mode before the answer.
#include "main_window_fixture.h"
#include "partner_copy.h"

#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "platform/dde.h"
#include "prodtest/consolestate.h"
#include "prodtest/ddecommand.h"
#include "prodtest/ui/formengtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class ConsolePartner : public MainWindowFixture {
protected:
    void SetUp() override
    {
        Platform::Dde::SetSocketFolder(Path("dde"));
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        const ModemParmImage image = LoadLabUnit();
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
    }

    void TearDown() override
    {
        link.Close();
        source.Close();
        StopMainWindow();
        Platform::Dde::SetSocketFolder("");
    }

    // A partner program's topic: its item carries the command lines for the console.
    class PartnerTopic final : public Platform::Dde::TopicHandler {
    public:
        std::string value;
        bool DdeExecute(const std::string& /*command*/) override { return true; }
        bool DdePoke(const std::string& /*item*/, const std::string& /*data*/) override { return false; }
        std::optional<std::string> DdeItemValue(const std::string& name) override
        {
            return name == "Cmd" ? std::optional<std::string>(value) : std::nullopt;
        }
    };

    // The partner links the console back to its item "Cmd" and watches the console's answers.
    void LinkPartner()
    {
        ASSERT_TRUE(source.Open("Cmd", "Tester"));
        link.onData = [this](const std::string& item, const std::string& value) {
            if (item == TestConsoleWindow::AnswerItem)
                answers.push_back(value);
        };
        ASSERT_TRUE(link.Connect("DidararIV", formEngTest::DdeTopic));
        ASSERT_TRUE(link.Advise(TestConsoleWindow::AnswerItem));
        ASSERT_TRUE(link.Execute("App=Tester Topic=Cmd Item=Cmd"));
        ASSERT_TRUE(Pump([this] { return eng.DdeLinked(); }));
        // The advised item's present value has come before the answers are counted.
        ASSERT_TRUE(Pump([this] { return !answers.empty(); }));
    }

    void Command(const std::string& line)
    {
        partner.value = line;
        source.ItemChanged("Cmd", line);
    }

    static std::string Text(const QLabel* label) { return label->text().toStdString(); }

    formEngTest& eng = GlobalWindow<formEngTest>();
    PartnerTopic partner;
    Platform::Dde::Source source{partner};
    Platform::Dde::Link link;
    Strings answers;
};

struct CommandAndReading {
    const char* command;
    const char* reading; // nullptr: the command line asks for the reading itself
    Strings stepHeads;
    const char* answer;
    const char* readingCommand;
    const char* readingAnswer; // how the reading's answer begins
};

} // namespace

// Each command followed at once by a reading (and the one line "TXON 1 GETFWPOWER"): every step
// reaches the unit whole, then the reading, and every reading is answered.
TEST_F(ConsolePartner, ReadingsAskedBehindCommandsAreAnsweredAfterTheirSteps)
{
    ASSERT_TRUE(OpenConsoleAndRead("menuEngTest", eng));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateIdle && eng.parmsTaken; }));
    LinkPartner();
    const CommandAndReading rows[] = {
        {"TXON 1 GETFWPOWER", nullptr, {"TXON 1", "GETRawFWPOWER"}, "OK Tx", "GETFWPOWER", "ddePower="},
        {"Freq=451.025", "GETFWPOWER", {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXON 1", "GETRawFWPOWER"},
         "OK Freq", "GETFWPOWER", "ddePower="},
        {"TXOFF", "GETRSSI", {"TXOFF"}, "OK Rx", "GETRSSI", "ddeRSSI="},
        {"Adjust0=120", "GETRSSI", {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:"}, "OK Adjust", "GETRSSI",
         "ddeRSSI="},
        {"TXON 1", "GETFWPOWER", {"TXON 1", "GETRawFWPOWER"}, "OK Tx", "GETFWPOWER", "ddePower="},
    };
    for (const CommandAndReading& row : rows) {
        SCOPED_TRACE(row.command);
        answers.clear();
        const std::size_t from = sim.Commands().size();
        Command(row.command);
        if (row.reading != nullptr)
            Command(row.reading);
        ASSERT_TRUE(Pump([&] { return answers.size() >= 2; }, 10000)) << Text(eng.labelDdeSrc);
        ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateIdle; }));
        Pump([] { return false; }, 100); // anything more reaches the unit
        ASSERT_EQ(answers.size(), 2U);
        EXPECT_EQ(answers[0], row.answer);
        EXPECT_EQ(answers[1].rfind(row.readingAnswer, 0), 0U) << answers[1];
        Strings expected = row.stepHeads;
        expected.push_back(row.readingCommand);
        EXPECT_EQ(HeadsFrom(from), expected);
        EXPECT_EQ(sim.Keyed(), eng.transmitting);
    }
    EXPECT_EQ(eng.radioParms.PwrSet, 120);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

namespace {

// A partner's lines sent one after another without waiting for the answers: what the unit
// receives (blocks cut after their command word) and the partner's answers, in order.
struct PipelinedRow {
    Strings lines;
    Strings heads;
    Strings answers;
};

const PipelinedRow kPipelinedRows[] = {
    {{"TXON 1", "GETFWPOWER", "TXOFF"}, {"TXON 1", "GETRawFWPOWER", "GETFWPOWER", "TXOFF"}, {"OK Tx", "ddePower=5", "OK Rx"}},
    {{"Freq=451.025", "GETRSSI", "Freq=452.5", "GETRSSI"},
     {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "GETRSSI", "TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:",
      "GETRSSI"},
     {"OK Freq", "ddeRSSI=-90", "OK Freq", "ddeRSSI=-90"}},
    {{"TXON 1", "GETRSSI", "TXOFF", "GETRSSI"},
     {"TXON 1", "GETRawFWPOWER", "GETRSSI", "TXOFF", "GETRSSI"},
     {"OK Tx", "ddeRSSI=-90", "OK Rx", "ddeRSSI=-90"}},
    {{"TXON 1 GETFWPOWER", "Freq=451.025", "GETFWPOWER", "TXOFF"},
     {"TXON 1", "GETRawFWPOWER", "GETFWPOWER", "TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXON 1",
      "GETRawFWPOWER", "GETFWPOWER", "TXOFF"},
     {"OK Tx", "ddePower=5", "OK Freq", "ddePower=5", "OK Rx"}},
};

} // namespace

// Engineer Test (Engineer menu) and a partner that sends its lines without waiting for the
// answers: each step reaches the unit whole and each reading is taken between the steps asked
// around it (the power read while keyed, one RSSI read per frequency of a sweep), every line
// answered in the order asked.
TEST_F(ConsolePartner, PipelinedLinesAreCarriedOutAndAnsweredInTheOrderAsked)
{
    ASSERT_TRUE(OpenConsoleAndRead("menuEngTest", eng));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateIdle && eng.parmsTaken; }));
    LinkPartner();
    // The console's link to the partner's item may still be on its way: until the partner's
    // side has it, a line reaches the console only as the item's value when the link arrives,
    // so lines sent back to back would reach it as their last one. One line answered first.
    const std::size_t linkedAnswers = answers.size();
    Command("TXOFF");
    ASSERT_TRUE(Pump([&] { return answers.size() > linkedAnswers; }, 10000));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateIdle && eng.partnerRequests.empty(); }));
    for (const PipelinedRow& row : kPipelinedRows) {
        SCOPED_TRACE(row.lines.front() + " ... " + row.lines.back());
        answers.clear();
        const std::size_t from = sim.Commands().size();
        for (const std::string& line : row.lines)
            Command(line);
        ASSERT_TRUE(Pump([&] { return answers.size() >= row.answers.size(); }, 10000)) << Text(eng.labelDdeSrc);
        ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateIdle && eng.partnerRequests.empty(); }));
        Pump([] { return false; }, 100); // anything more reaches the unit
        EXPECT_EQ(answers, row.answers);
        EXPECT_EQ(HeadsFrom(from), row.heads);
        EXPECT_FALSE(sim.Keyed());
        EXPECT_FALSE(eng.transmitting);
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// The same partner driving another running copy's Engineer Test (a process of its own, its unit
// on a pseudo-terminal of its own) over the bridge: the copy's unit receives the steps and
// readings in the order asked and the partner's answers come in that order.
TEST_F(ConsolePartner, AnotherCopysConsoleAnswersPipelinedLinesInTheOrderAsked)
{
    PartnerCopyProcess copy;
    ASSERT_TRUE(copy.Start(ENGTEST_PARTNER_PROGRAM, *Platform::Dde::SocketFolder()));
    ASSERT_TRUE(source.Open("Cmd", "Tester"));
    link.onData = [this](const std::string& item, const std::string& value) {
        if (item == TestConsoleWindow::AnswerItem)
            answers.push_back(value);
    };
    std::size_t mark = copy.Mark();
    ASSERT_TRUE(link.Connect("DidararIV", formEngTest::DdeTopic));
    ASSERT_TRUE(link.Advise(TestConsoleWindow::AnswerItem));
    ASSERT_TRUE(link.Execute("App=Tester Topic=Cmd Item=Cmd"));
    ASSERT_TRUE(copy.Heard("LINK App=Tester Topic=Cmd Item=Cmd", mark));
    ASSERT_TRUE(Pump([this] { return !answers.empty(); }));
    const std::size_t own = sim.Commands().size();
    for (const PipelinedRow& row : kPipelinedRows) {
        SCOPED_TRACE(row.lines.front() + " ... " + row.lines.back());
        answers.clear();
        mark = copy.Mark();
        for (const std::string& line : row.lines)
            Command(line);
        ASSERT_TRUE(Pump([&] { return answers.size() >= row.answers.size(); }, 10000));
        // The copy prints what its unit received a moment after: all of it has come once the
        // last answer has, and nothing more follows (its timers tick only when told).
        ASSERT_TRUE(Pump([&] { return copy.CommandsFrom(mark).size() >= row.heads.size(); }));
        Pump([] { return false; }, 100);
        Strings heads;
        for (const std::string& command : copy.CommandsFrom(mark))
            heads.push_back(Head(command));
        EXPECT_EQ(answers, row.answers);
        EXPECT_EQ(heads, row.heads);
        EXPECT_FALSE(copy.Keyed());
    }
    EXPECT_EQ(sim.Commands().size(), own) << "nothing reaches the unit on this copy's cable";
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// Engineer Test (Engineer menu) as the controller of another running copy: the copy's unit
// keyed with F5, then another window's job holds the copy's line when the operator presses F6.
// The copy keeps the switch-off and says its unit still transmits, which the controller shows;
// when the job lets go of the line the copy's unit gets "TXOFF" and the controller shows
// "Rx'ing". Nothing reaches the unit on this copy's cable.
TEST_F(ConsolePartner, ControllersSwitchOffWhileThePartnersLineIsHeldFollowsTheJob)
{
    PartnerCopyProcess copy;
    ASSERT_TRUE(copy.Start(ENGTEST_PARTNER_PROGRAM, *Platform::Dde::SocketFolder()));
    ASSERT_TRUE(OpenConsoleAndRead("menuEngTest", eng));
    const std::size_t own = sim.Commands().size();
    std::size_t mark = copy.Mark();
    eng.checkDdeEnable->click();
    ASSERT_TRUE(eng.ControllerMode());
    ASSERT_TRUE(copy.Heard("LINK App=DidararIV Topic=EngTest Item=labelDdeSrc", mark));
    ASSERT_TRUE(Pump([&] { return Text(eng.labelDdeDst) == TestConsole::KeyingReport(false); }));
    mark = copy.Mark();
    PressKey(eng, Qt::Key_F5);
    ASSERT_TRUE(copy.Heard("KEYED 1", mark));
    ASSERT_TRUE(copy.Heard("> GETRawFWPOWER", mark));
    ASSERT_TRUE(Pump([&] { return Text(eng.labelXcvrStatus) == "Tx'ing"; }));

    mark = copy.Mark();
    copy.Tell("HOLDLINE");
    ASSERT_TRUE(copy.Heard("HELD", mark));
    PressKey(eng, Qt::Key_F6);
    EXPECT_EQ(Text(eng.labelDdeSrc), "TXOFF");
    ASSERT_TRUE(Pump([&] { return Text(eng.labelDdeDst) == TestConsole::KeyingReport(true); }))
        << Text(eng.labelDdeDst);
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Tx'ing");
    Pump([] { return false; }, 3 * TestConsoleWindow::PartnerOwedInterval);
    EXPECT_EQ(copy.CommandsFrom(mark), Strings{});
    EXPECT_TRUE(copy.Keyed());

    mark = copy.Mark();
    copy.Tell("FREELINE");
    ASSERT_TRUE(copy.Heard("KEYED 0", mark));
    ASSERT_TRUE(Pump([&] { return Text(eng.labelDdeDst) == "OK Rx"; })) << Text(eng.labelDdeDst);
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Rx'ing");
    Pump([] { return false; }, 100); // anything more reaches the partner's unit
    EXPECT_EQ(copy.CommandsFrom(mark), Strings{"TXOFF"});
    EXPECT_FALSE(copy.Keyed());
    EXPECT_EQ(sim.Commands().size(), own);
    EXPECT_FALSE(sim.Keyed());
    eng.checkDdeEnable->click();
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// Engineer Test (Engineer menu) with Port Statistics (Utilities menu) in front: a partner's sweep
// of eight frequencies, each read once, sent without waiting: every frequency reaches the unit
// before the reading asked after it, every line is answered in order, and Port Statistics stays
// in front.
TEST_F(ConsolePartner, ASweepWithAnotherWindowInFrontIsCarriedOutAndAnsweredInOrder)
{
    ASSERT_TRUE(OpenConsoleAndRead("menuEngTest", eng));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateIdle && eng.parmsTaken; }));
    LinkPartner();
    const std::size_t linkedAnswers = answers.size();
    Command("TXOFF");
    ASSERT_TRUE(Pump([&] { return answers.size() > linkedAnswers; }, 10000));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateIdle && eng.partnerRequests.empty(); }));
    Trigger("menuUtilsPortStats");
    QMdiSubWindow* front = main->findChild<QMdiArea*>()->currentSubWindow();
    ASSERT_NE(front, nullptr);
    ASSERT_FALSE(eng.IsActiveChild());

    answers.clear();
    const std::size_t from = sim.Commands().size();
    Strings heads;
    Strings expected;
    for (int point = 0; point < 8; ++point) {
        Command("Freq=45" + std::to_string(point) + ".5");
        Command("GETRSSI");
        heads.insert(heads.end(), {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "GETRSSI"});
        expected.insert(expected.end(), {"OK Freq", "ddeRSSI=-90"});
    }
    ASSERT_TRUE(Pump([&] { return answers.size() >= expected.size(); }, 20000)) << Text(eng.labelDdeSrc);
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateIdle && eng.partnerRequests.empty(); }));
    Pump([] { return false; }, 100); // anything more reaches the unit
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(HeadsFrom(from), heads);
    // Each frequency block differs from the one before: the sweep's readings are on its points.
    Strings blocks;
    for (const std::string& command : CommandsFrom(from))
        if (command.rfind("TJDECK00SET 01:", 0) == 0)
            blocks.push_back(command);
    ASSERT_EQ(blocks.size(), 8U);
    for (std::size_t i = 1; i < blocks.size(); ++i)
        EXPECT_NE(blocks[i], blocks[i - 1]) << i;
    EXPECT_EQ(main->findChild<QMdiArea*>()->currentSubWindow(), front) << "the window in front stays in front";
    EXPECT_FALSE(sim.Keyed());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// Engineer Test (Engineer menu): a partner's "TXON" waits behind its frequency's step; the
// operator presses F6 just after it: the keying is carried out, then F6: the unit ends unkeyed
// and the console shows "Rx'ing"; the partner is answered for what was done.
TEST_F(ConsolePartner, TheOperatorsF6AfterAPartnersWaitingKeyingComesAfterIt)
{
    ASSERT_TRUE(OpenConsoleAndRead("menuEngTest", eng));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateIdle && eng.parmsTaken; }));
    LinkPartner();
    const std::size_t linkedAnswers = answers.size();
    Command("TXOFF");
    ASSERT_TRUE(Pump([&] { return answers.size() > linkedAnswers; }, 10000));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateIdle && eng.partnerRequests.empty(); }));

    answers.clear();
    const std::size_t from = sim.Commands().size();
    sim.SetListening(false);
    Command("Freq=451.025");
    ASSERT_TRUE(Pump([&] { return Text(eng.labelDdeDst) == "Freq=451.025"; }));
    Command("TXON 1");
    ASSERT_TRUE(Pump([&] { return eng.partnerRequests.size() == 1; }));
    PressKey(eng, Qt::Key_F6);
    sim.SetListening(true);
    ASSERT_TRUE(Pump([&] { return answers.size() >= 2; }, 10000)) << Text(eng.labelDdeSrc);
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateIdle && eng.partnerRequests.empty(); }));
    Pump([] { return false; }, 100); // anything more reaches the unit
    EXPECT_EQ(HeadsFrom(from),
              (Strings{"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXON 1", "GETRawFWPOWER", "TXOFF"}));
    EXPECT_EQ(answers, (Strings{"OK Freq", "OK Tx"}));
    EXPECT_FALSE(sim.Keyed());
    EXPECT_FALSE(eng.transmitting);
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Rx'ing");
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

namespace {

// Engineer Test (Engineer menu) keyed by F5; the unit pulled; File > Exit: the quit's box names
// it. While the box is open the unit is put back and the console reads it: it is switched off,
// and not put in test mode ("DEV00SET", "ONTP", "TJDECK00SET") before the box is answered. Yes
// ends the program with the unit as it was before the test (no reset owed); No keeps the
// program, and the console goes on: the unit is put in test mode unkeyed.
class ConsoleAtTheQuitsBox : public MainWindowFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        const ModemParmImage image = LoadLabUnit();
        sim.SetReply("DECK00NOVPARD", DeckReply(image, 1));
    }

    void TearDown() override { StopMainWindow(); }

    static bool SetsUp(const std::string& head)
    {
        return head.rfind("DEV00SET", 0) == 0 || head == "ONTP" || head.rfind("TJDECK00SET", 0) == 0;
    }
};

} // namespace

TEST_P(ConsoleAtTheQuitsBox, AUnitPutBackIsNotPutInTestModeBeforeTheAnswer)
{
    const bool goOn = GetParam();
    formEngTest& eng = GlobalWindow<formEngTest>();
    std::size_t from = sim.Commands().size();
    ASSERT_TRUE(OpenConsoleAndRead("menuEngTest", eng));
    ASSERT_TRUE(Pump([&] {
        const Strings heads = HeadsFrom(from);
        return std::find(heads.begin(), heads.end(), "TJDECK00SET 01:") != heads.end() &&
               eng.testState == TestConsole::StateIdle;
    }));
    PressKey(eng, Qt::Key_F5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && eng.testState == TestConsole::StateIdle; }));
    sim.SetSilent(true); // pulled
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemAbsent; }));

    boxes.Clear();
    boxes.Answer(goOn ? Platform::MsgResult::Yes : Platform::MsgResult::No);
    const std::size_t back = sim.Commands().size();
    bool putBack = false;
    bool readWhileOpen = false;
    bool offWhileOpen = false;
    Strings heardWhileOpen;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (putBack || box.title != KeyedUnitsAtQuit::Title)
            return;
        putBack = true;
        sim.SetSilent(false);
        EXPECT_TRUE(SetSimDsr(true));
        // The console's ticks after the return, and its read.
        for (int tick = 0; tick <= TestConsoleWindow::DsrReturnTicks + 1 && !GlobalWindow<formParmsGetCurrent>().loaded;
             ++tick)
            eng.timerResponse_Timer();
        readWhileOpen = RunParameterRead() && Pump([&] { return eng.parmsTaken; });
        // The console's next looks while the box is open (its timer's ticks).
        for (int tick = 0; tick < 3; ++tick) {
            eng.timerPartnerOwed_Timer();
            Pump([] { return false; }, 50); // what it sends reaches the unit
        }
        offWhileOpen = Pump([&] { return !sim.Keyed(); });
        heardWhileOpen = HeadsFrom(back);
    });
    ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
    boxes.SetWhileOpen({});
    ASSERT_TRUE(putBack);
    EXPECT_TRUE(readWhileOpen);
    EXPECT_TRUE(offWhileOpen);
    for (const std::string& head : heardWhileOpen)
        EXPECT_FALSE(SetsUp(head)) << ::testing::PrintToString(heardWhileOpen);

    if (goOn) {
        ASSERT_TRUE(Pump([&] { return !main->isVisible(); }, 15000));
        for (const std::string& head : HeadsFrom(back)) {
            EXPECT_FALSE(SetsUp(head)) << head;
            EXPECT_EQ(head.find("STATIONRESET"), std::string::npos) << head;
            EXPECT_NE(head.rfind("TXON", 0), 0u) << head;
        }
        EXPECT_FALSE(sim.Keyed());
        return;
    }

    // Stayed: the console goes on with the unit read, which it puts in test mode unkeyed.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ASSERT_TRUE(main->isVisible());
    ASSERT_TRUE(eng.loaded);
    from = back + heardWhileOpen.size();
    eng.timerPartnerOwed_Timer(); // its next look, after the answer
    ASSERT_TRUE(Pump([&] {
        const Strings heads = HeadsFrom(from);
        return std::find(heads.begin(), heads.end(), "TJDECK00SET 01:") != heads.end() &&
               eng.testState == TestConsole::StateIdle;
    })) << ::testing::PrintToString(HeadsFrom(back));
    const Strings heads = HeadsFrom(from);
    ASSERT_FALSE(heads.empty());
    EXPECT_EQ(heads.front().rfind("DEV00SET", 0), 0u) << heads.front();
    for (const std::string& head : heads)
        EXPECT_NE(head.rfind("TXON", 0), 0u) << head;
    EXPECT_FALSE(sim.Keyed());
    EXPECT_FALSE(eng.transmitting);
    EXPECT_EQ(eng.labelXcvrStatus->text().toStdString(), "Rx'ing");
}

INSTANTIATE_TEST_SUITE_P(Answers, ConsoleAtTheQuitsBox, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "YesEndsTheProgram" : "NoStays");
                         });
