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
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "platform/dde.h"
#include "prodtest/consolestate.h"
#include "prodtest/ddecommand.h"
#include "prodtest/ui/formengtest.h"
#include "foundation/ui/textnum.h"
#include "modem/ui/formverreqst.h"
#include "modem/ui/formprogcommentid.h"
#include "terminal/ui/formcomstats.h"
#include "terminal/ui/terminalwindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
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

    // The unit the cable can go to instead (serial 10), not listening until it is on the cable.
    static void LoadSecondUnit(SimModem& unitB)
    {
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 10, 2.10);
        unitB.SetListening(false);
        SimModemImage::Load(unitB, image);
        unitB.SetReply("DECK00NOVPARD", DeckReply(image, 1));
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

    // Engineer Test opened, read and linked to the partner, one line answered (the console's
    // link to the partner's item is then in place) and idle.
    void OpenLinkedConsole()
    {
        ASSERT_TRUE(OpenConsoleAndRead("menuEngTest", eng));
        ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateIdle && eng.parmsTaken; }));
        ASSERT_NO_FATAL_FAILURE(LinkPartner());
        const std::size_t linkedAnswers = answers.size();
        Command("TXOFF");
        ASSERT_TRUE(Pump([&] { return answers.size() > linkedAnswers; }, 10000));
        ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateIdle && eng.partnerRequests.empty(); }));
    }

    // The linked console behind Program Comment / ID, which is in front with its own read done.
    void OpenCommentOverLinkedConsole()
    {
        ASSERT_NO_FATAL_FAILURE(OpenLinkedConsole());
        ASSERT_NO_FATAL_FAILURE(Trigger("menuEditProgCommentID"));
        formProgCommentID& comment = GlobalWindow<formProgCommentID>();
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        if (service.loaded) {
            ASSERT_TRUE(RunParameterRead());
        }
        ASSERT_TRUE(Pump([&] { return comment.IsActiveChild() && !service.loaded; }, 15000));
    }

    // The unit is back on the cable: the console's response ticks until it reads it (as the
    // timer would give them), its read run, and what it owes carried out.
    bool ConsoleReadsUnitBack()
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        for (int tick = 0; tick <= TestConsoleWindow::DsrReturnTicks + 1 && !service.loaded; ++tick)
            eng.timerResponse_Timer();
        if (!RunParameterRead())
            return false;
        return Pump([&] {
            return eng.parmsTaken && eng.testState == TestConsole::StateIdle && eng.partnerRequests.empty();
        }, 10000);
    }

    // The operator brings `window` forward through the Window menu's list of windows.
    void BringForwardByWindowMenu(QWidget& window)
    {
        auto* menu = main->findChild<QMenu*>("menuWindow");
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
        QString title;
        for (QMdiSubWindow* sub : main->findChild<QMdiArea*>()->subWindowList())
            if (sub->widget() == &window)
                title = sub->windowTitle();
        ASSERT_FALSE(title.isEmpty());
        QAction* item = nullptr;
        for (QAction* action : menu->actions())
            if (action->isCheckable() && action->text().endsWith(QLatin1Char(' ') + title))
                item = action;
        ASSERT_NE(item, nullptr) << title.toStdString();
        const Platform::OriginNote operatorAct(Platform::Origin::OperatorAct);
        item->trigger();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // The console's read of its unit under way runs to its end with the unit silent.
    void FailRead()
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        ASSERT_TRUE(Pump([&] { return service.loaded; }));
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
        service.timerAutoStart_Timer();
        for (int tick = 0; tick < 40 && service.loaded; ++tick)
            service.timerResponse_Timer();
        ASSERT_TRUE(Pump([&] { return !service.loaded; }));
    }

    // The partner asks for an adjustment and a frequency while Program Comment / ID's job has
    // the unit: each is refused at once ("NO Adjust", "NO Freq"), nothing of them reaches the
    // unit, and the comment's job runs whole: the unit holds the comment and its old deck.
    void StepsRefusedDuringTheCommentsJob(bool slow)
    {
        if (slow)
            sim.SetReplyDelay(300);
        ASSERT_NO_FATAL_FAILURE(OpenCommentOverLinkedConsole());
        formProgCommentID& comment = GlobalWindow<formProgCommentID>();
        DetachTimers(comment);
        ASSERT_TRUE(Pump([&] {
            return comment.rule.cmdStep == formProgCommentID::StepIdle && !comment.textSerNum->text().isEmpty();
        }, 15000));
        ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateIdle && eng.partnerRequests.empty(); }));
        const std::string deckBefore = sim.ReplyTo("DECK00NOVPARD");
        const std::int16_t powerBefore = eng.radioParms.PwrSet;
        const std::size_t from = sim.Commands().size();
        const int resetsBefore = sim.ResetsDone();

        sim.SetListening(false);
        comment.textComment->setText("PARTNER BESIDE");
        QTest::mouseClick(comment.buttonProgCommentStr, Qt::LeftButton);
        ASSERT_EQ(comment.rule.cmdStep, formProgCommentID::StepCommentSent);
        std::size_t asked = answers.size();
        Command("Adjust0=" + std::to_string(powerBefore + 5));
        ASSERT_TRUE(Pump([&] { return answers.size() > asked; }, 10000));
        EXPECT_EQ(answers.back(), TestConsole::AdjustRefused);
        asked = answers.size();
        Command("Freq=451.025");
        ASSERT_TRUE(Pump([&] { return answers.size() > asked; }, 10000));
        EXPECT_EQ(answers.back(), TestConsole::FrequencyRefused);
        EXPECT_EQ(eng.radioParms.PwrSet, powerBefore);

        sim.SetListening(true);
        ASSERT_TRUE(Pump([&] {
            return comment.rule.cmdStep == formProgCommentID::StepIdle && sim.ResetsDone() == resetsBefore + 1;
        }, 30000)) << ::testing::PrintToString(CommandsFrom(from));
        const Strings heard = CommandsFrom(from);
        const auto reset = std::find(heard.begin(), heard.end(), "XSTATIONRESET 00");
        ASSERT_NE(reset, heard.end()) << ::testing::PrintToString(heard);
        EXPECT_EQ(Strings(heard.begin(), reset + 1),
                  (Strings{"COMMENT:PARTNER BESIDE", "DEV00SAVE", "XSTATIONRESET 00"}));
        EXPECT_EQ(sim.Comment(), "PARTNER BESIDE");
        EXPECT_EQ(sim.ReplyTo("DECK00NOVPARD"), deckBefore);
    }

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

TEST_F(ConsolePartner, StepsAskedDuringAnotherWindowsJobAreRefused)
{
    StepsRefusedDuringTheCommentsJob(false);
}

TEST_F(ConsolePartner, StepsAskedDuringAnotherWindowsJobAreRefusedOnASlowUnit)
{
    StepsRefusedDuringTheCommentsJob(true);
}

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

namespace {

// Heads of a unit's commands from `from`, a run of "DEV00SET" pairs shown once.
std::vector<std::string> TestModeHeads(const std::vector<std::string>& commands, std::size_t from)
{
    std::vector<std::string> heads;
    for (std::size_t i = from; i < commands.size(); ++i) {
        std::string head = commands[i];
        if (head.rfind("TJDECK00SET ", 0) == 0)
            head = head.substr(0, head.find(':') + 1);
        else if (head.rfind("DEV00SET ", 0) == 0)
            head = "DEV00SET";
        if (head == "DEV00SET" && !heads.empty() && heads.back() == head)
            continue;
        heads.push_back(head);
    }
    return heads;
}

struct LineEventRow {
    const char* name;
    bool swap;         // the cable goes to another unit; else DSR blips on the same unit
    const char* front; // the menu item of the window in front
};

void PrintTo(const LineEventRow& row, std::ostream* out) { *out << row.name; }

class PartnerConsoleAtALineEvent : public ConsolePartner, public ::testing::WithParamInterface<LineEventRow> {};

} // namespace

// Engineer Test controlled by a partner, another window in front (Port Statistics, Version
// Request). DSR blips, or the cable goes to another unit; meanwhile the partner asks a frequency,
// a keying and a reading. The keying is refused at once ("NO Tx": no unit to key); the console,
// still behind, reads the unit on the cable, puts it in test mode, then carries out the
// frequency and the reading, each answered when the unit has heard it. Nothing keys the unit
// and the window in front stays there.
TEST_P(PartnerConsoleAtALineEvent, TheConsoleBehindReadsItsUnitAndCarriesOutWhatWasAsked)
{
    const LineEventRow& row = GetParam();
    SimModem unitB(pty);
    LoadSecondUnit(unitB);
    ASSERT_NO_FATAL_FAILURE(OpenLinkedConsole());
    ASSERT_NO_FATAL_FAILURE(Trigger(row.front));
    if (std::string(row.front) == "menuEditVersion") {
        formVerReqst& version = GlobalWindow<formVerReqst>();
        ASSERT_TRUE(Pump([&] { return version.rule.cmdStep == 0 && version.identity.serialNumber != 0; }));
    }
    QMdiSubWindow* front = main->findChild<QMdiArea*>()->currentSubWindow();
    ASSERT_NE(front, nullptr);
    ASSERT_FALSE(eng.IsActiveChild());

    answers.clear();
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemAbsent; }));
    SimModem& unit = row.swap ? unitB : sim;
    if (row.swap) {
        sim.SetListening(false);
        unitB.SetListening(true);
    }
    const std::size_t from = unit.Commands().size();
    Command("Freq=451.025");
    Command("TXON 1");
    Command("GETRSSI");
    ASSERT_TRUE(Pump([&] { return eng.partnerRequests.size() == 3; }));
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemBack; }));
    EXPECT_EQ(answers, Strings{"NO Tx"}) << "nothing but the refusal before the unit is back";

    ASSERT_TRUE(ConsoleReadsUnitBack()) << eng.testState;
    Pump([] { return false; }, 100); // anything more reaches the unit
    std::vector<std::string> heads = TestModeHeads(unit.Commands(), from);
    const auto entry = std::find(heads.begin(), heads.end(), "DEV00SET");
    ASSERT_NE(entry, heads.end()) << ::testing::PrintToString(heads);
    EXPECT_EQ(std::vector<std::string>(entry, heads.end()),
              (Strings{"DEV00SET", "ONTP", "TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXOFF", "TJDECK00SET 00:",
                       "TJDECK00SET 01:", "GETRSSI"}));
    EXPECT_EQ(answers, (Strings{"NO Tx", "OK Freq", "ddeRSSI=-90"}));
    for (const std::string& command : unit.Commands())
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_FALSE(unit.Keyed());
    EXPECT_FALSE(eng.transmitting);
    EXPECT_EQ(eng.textTxFreq->Text(), "451.025000");
    EXPECT_EQ(main->findChild<QMdiArea*>()->currentSubWindow(), front) << "the window in front stays in front";
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

INSTANTIATE_TEST_SUITE_P(Events, PartnerConsoleAtALineEvent,
                         ::testing::Values(LineEventRow{"BlipBehindPortStatistics", false, "menuUtilsPortStats"},
                                           LineEventRow{"SwapBehindVersionRequest", true, "menuEditVersion"}),
                         [](const ::testing::TestParamInfo<LineEventRow>& info) {
                             return std::string(info.param.name);
                         });

namespace {

enum class Interruption { Activation, ReadParameters };

struct InterruptionRow {
    const char* name;
    Interruption interruption;
};

void PrintTo(const InterruptionRow& row, std::ostream* out) { *out << row.name; }

class PartnerReadingsInterrupted : public ConsolePartner, public ::testing::WithParamInterface<InterruptionRow> {};

} // namespace

// Engineer Test behind Port Statistics, a partner's 40 readings sent without waiting. Part way,
// with a reading outstanding, the operator brings the console forward (its activation enters
// test mode again), or opens Edit > Read Parameters: every reading is answered exactly once,
// in order, and the unit heard each request once.
TEST_P(PartnerReadingsInterrupted, EveryPipelinedReadingIsAnsweredOnce)
{
    const InterruptionRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenLinkedConsole());
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsPortStats"));
    ASSERT_FALSE(eng.IsActiveChild());
    answers.clear();
    const std::size_t from = sim.Commands().size();
    constexpr std::size_t Readings = 40;
    for (std::size_t i = 0; i < Readings; ++i)
        Command("GETRSSI");
    ASSERT_TRUE(Pump([&] { return answers.size() >= 20 && eng.testState == TestConsole::StateReadRssi; }, 10000));
    if (row.interruption == Interruption::Activation) {
        QMdiArea* area = main->findChild<QMdiArea*>();
        QMdiSubWindow* console = nullptr;
        for (QMdiSubWindow* sub : area->subWindowList())
            if (sub->widget() == &eng)
                console = sub;
        ASSERT_NE(console, nullptr);
        area->setActiveSubWindow(console);
        ASSERT_TRUE(eng.IsActiveChild());
    } else {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuEditReadParms"));
        formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
        ASSERT_TRUE(dialog.loaded);
        QTest::mouseClick(dialog.buttonOK, Qt::LeftButton);
        ASSERT_TRUE(Pump([&] { return !dialog.loaded || dialog.state() == formParmsRdWr::StateIdle; }, 30000));
    }
    // A repeated answer reaches the partner with the empty text between: the answers are the
    // texts that are not empty.
    const auto given = [this] {
        Strings texts;
        std::copy_if(answers.begin(), answers.end(), std::back_inserter(texts),
                     [](const std::string& text) { return !text.empty(); });
        return texts;
    };
    ASSERT_TRUE(Pump([&] { return given().size() >= Readings; }, 20000)) << given().size();
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateIdle && eng.partnerRequests.empty(); }));
    Pump([] { return false; }, 200); // anything more reaches the unit and the partner
    EXPECT_EQ(given(), Strings(Readings, "ddeRSSI=-90"));
    const Strings heads = HeadsFrom(from);
    EXPECT_EQ(static_cast<std::size_t>(std::count(heads.begin(), heads.end(), "GETRSSI")), Readings);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

INSTANTIATE_TEST_SUITE_P(Interruptions, PartnerReadingsInterrupted,
                         ::testing::Values(InterruptionRow{"ConsoleBroughtForward", Interruption::Activation},
                                           InterruptionRow{"ReadParameters", Interruption::ReadParameters}),
                         [](const ::testing::TestParamInfo<InterruptionRow>& info) {
                             return std::string(info.param.name);
                         });

// Engineer Test controlled by a partner: the partner's frequency step is outstanding (the unit
// silent) and its reading waits behind it; the operator presses F5, Page Up and F6, kept behind
// the reading. The cable goes to another unit: F5 and Page Up are dropped, which the console
// says; the reading and F6 are kept. The new unit is read and put in test mode; it gets the
// reading and then F6's "TXOFF", and never a "TXON".
TEST_F(ConsolePartner, KeysKeptBehindAPartnerAtALineEventAreDroppedButTheSwitchOff)
{
    SimModem unitB(pty);
    LoadSecondUnit(unitB);
    ASSERT_NO_FATAL_FAILURE(OpenLinkedConsole());
    const std::int16_t pwrBefore = eng.radioParms.PwrSet;
    answers.clear();
    sim.SetSilent(true);
    Command("Freq=451.025");
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateApplyTxOff; }));
    Command("GETRSSI");
    ASSERT_TRUE(Pump([&] { return eng.partnerRequests.size() == 1; }));
    PressKey(eng, Qt::Key_F5);
    PressKey(eng, Qt::Key_PageUp);
    PressKey(eng, Qt::Key_F6);
    ASSERT_EQ(eng.partnerRequests.size(), 4u);

    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemAbsent; }));
    sim.SetListening(false);
    unitB.SetListening(true);
    const std::size_t from = unitB.Commands().size();
    EXPECT_EQ(eng.partnerRequests.size(), 2u) << "the reading and F6 stay";
    EXPECT_EQ(Text(eng.labelTest), std::string(TestConsoleWindow::KeysDroppedWord) + "F5, Page Up" +
                                       TestConsoleWindow::KeysDroppedTail);
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(ConsoleReadsUnitBack()) << eng.testState;
    Pump([] { return false; }, 100); // anything more reaches the unit

    const std::vector<std::string> heads = TestModeHeads(unitB.Commands(), from);
    const auto entry = std::find(heads.begin(), heads.end(), "DEV00SET");
    ASSERT_NE(entry, heads.end()) << ::testing::PrintToString(heads);
    EXPECT_EQ(std::vector<std::string>(entry, heads.end()),
              (Strings{"DEV00SET", "ONTP", "TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "GETRSSI", "TXOFF"}));
    for (const std::string& command : unitB.Commands())
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_FALSE(unitB.Keyed());
    EXPECT_FALSE(eng.transmitting);
    EXPECT_EQ(eng.radioParms.PwrSet, pwrBefore) << "Page Up was not carried out";
    EXPECT_EQ(answers, (Strings{"OK Freq", "ddeRSSI=-90"}));
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// Engineer Test controlled by a partner, Program Comment / ID in front with the operator typing
// into its comment. DSR blips: the console reads its unit back for its partner out of sight; every
// letter, space and Return typed across that read stays in the comment, the comment window keeps
// the focus, no key ends the console's read, and the partner's reading asked meanwhile is answered
// by the unit's reading, not refused.
TEST_F(ConsolePartner, TheConsolesReadForItsPartnerRunsBehindTheCommentTheOperatorTypes)
{
    ASSERT_NO_FATAL_FAILURE(OpenCommentOverLinkedConsole());
    formProgCommentID& comment = GlobalWindow<formProgCommentID>();
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_FALSE(eng.IsActiveChild());
    QApplication::setActiveWindow(main.get());
    comment.textComment->setFocus();
    comment.textComment->clear();
    ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() == comment.textComment; }));

    answers.clear();
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemAbsent; }));
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemBack; }));
    for (int tick = 0; tick <= TestConsoleWindow::DsrReturnTicks + 1 && !service.loaded; ++tick) {
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork); // the console's timer
        eng.timerResponse_Timer();
    }
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    bool everInSight = false;
    const auto look = [&] {
        everInSight = everInSight || (service.loaded && (!service.LoadedBehind() || service.IsActiveChild() ||
                                                         (service.SubWindow() != nullptr && !service.SubWindow()->isHidden())));
        return !service.loaded;
    };
    look();
    const std::string text = "BENCH SEVEN UNIT ALPHA";
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text.substr(0, 6)));
    {
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
        service.timerAutoStart_Timer();
    }
    Pump([&] { look(); return service.state() != 0; }, 200);
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text.substr(6)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    Command("GETRSSI");
    ASSERT_TRUE(Pump(look, 15000));
    ASSERT_TRUE(Pump([&] { return eng.parmsTaken && eng.testState == TestConsole::StateIdle && eng.partnerRequests.empty(); },
                     10000));
    Pump([] { return false; }, 100); // anything more reaches the partner

    EXPECT_FALSE(everInSight) << "the console's read came into sight";
    EXPECT_EQ(comment.textComment->text().toStdString(), text + " ");
    EXPECT_TRUE(comment.IsActiveChild());
    EXPECT_EQ(QApplication::focusWidget(), comment.textComment);
    EXPECT_FALSE(GlobalWindow<formParmsGetCurrent>().CancelledAt().has_value()) << "a key ended the read";
    EXPECT_EQ(answers, Strings{"ddeRSSI=-90"});
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

namespace {

// The window the operator types into while the console reads its unit for its partner: Port
// Statistics, Program Comment / ID, or his own Edit > Read Parameters dialog waiting for its OK.
enum class TypedFront { PortStatistics, Comment, ReadParameters };
// What happens on the cable: DSR drops and comes straight back; the cable is out long enough
// for the console to see its unit gone, then back on the same unit; or back on another unit.
enum class CableEvent { Blip, Reseat, Swap };

struct TypingRow {
    const char* name;
    TypedFront front;
    CableEvent event;
};

void PrintTo(const TypingRow& row, std::ostream* out) { *out << row.name; }

class TypingAcrossPartnerRead : public ConsolePartner, public ::testing::WithParamInterface<TypingRow> {
protected:
    // The window in front, opened through its menu with its own read (if any) over, and the
    // control that has the operator's keys: the text field, Port Statistics' Clear button, or
    // the Read Parameters dialog's OK (its only other control is Cancel).
    std::pair<ToolWindow*, QWidget*> OpenFront(TypedFront front)
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        switch (front) {
        case TypedFront::PortStatistics: {
            Trigger("menuUtilsPortStats");
            formComStats& w = TerminalWindows::ComStats();
            if (!Pump([&] { return w.IsActiveChild(); }))
                return {nullptr, nullptr};
            return {&w, w.primary.buttonClear};
        }
        case TypedFront::Comment: {
            Trigger("menuEditProgCommentID");
            formProgCommentID& w = GlobalWindow<formProgCommentID>();
            if (service.loaded && !RunParameterRead())
                return {nullptr, nullptr};
            if (!Pump([&] { return w.IsActiveChild() && !service.loaded; }, 15000))
                return {nullptr, nullptr};
            return {&w, w.textComment};
        }
        case TypedFront::ReadParameters: {
            Trigger("menuEditReadParms");
            formParmsRdWr& w = GlobalWindow<formParmsRdWr>();
            if (!Pump([&] { return w.IsActiveChild(); }))
                return {nullptr, nullptr};
            return {&w, w.buttonOK};
        }
        }
        return {nullptr, nullptr};
    }
};

} // namespace

// Engineer Test controlled by a partner, a window of the operator's in front with his keys
// (Port Statistics, Program Comment / ID, Read Parameters). The cable blips, is
// reseated, or goes to another unit: the console reads the unit on the cable for its partner out
// of sight. Letters typed in two halves around that read's start, then Space and Return, all
// reach the window in front: its text holds every letter and the space, it keeps the focus, no
// key ends the console's read, and the partner's reading asked meanwhile is answered with the
// reading of the unit on the cable. With the operator's own Read Parameters dialog in front,
// Return presses its OK once: its read runs after the console's, one at a time on the line, and
// ends with its own box alone.
TEST_P(TypingAcrossPartnerRead, EveryKeyStaysWithTheWindowInFrontAndTheReadRunsOutOfSight)
{
    const TypingRow& row = GetParam();
    SimModem unitB(pty);
    LoadSecondUnit(unitB);
    ASSERT_NO_FATAL_FAILURE(OpenLinkedConsole());
    const auto [front, keys] = OpenFront(row.front);
    ASSERT_NE(front, nullptr);
    ASSERT_FALSE(eng.IsActiveChild());
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    QApplication::setActiveWindow(main.get());
    keys->setFocus();
    auto* field = qobject_cast<QLineEdit*>(keys);
    if (field != nullptr)
        field->clear();
    ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() == keys; }));

    answers.clear();
    SimModem& unit = row.event == CableEvent::Swap ? unitB : sim;
    ASSERT_TRUE(SetSimDsr(false));
    if (row.event != CableEvent::Blip) {
        ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemAbsent; }));
    }
    if (row.event == CableEvent::Swap) {
        sim.SetListening(false);
        unitB.SetListening(true);
    }
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemBack; }));
    for (int tick = 0; tick <= TestConsoleWindow::DsrReturnTicks + 1 && !service.loaded; ++tick) {
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork); // the console's timer
        eng.timerResponse_Timer();
    }
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    bool everInSight = false;
    const auto look = [&] {
        everInSight = everInSight || (service.loaded && (!service.LoadedBehind() || service.IsActiveChild() ||
                                                         (service.SubWindow() != nullptr && !service.SubWindow()->isHidden())));
        return !service.loaded;
    };
    look();
    formParmsRdWr& readDialog = GlobalWindow<formParmsRdWr>();
    const bool ownRead = row.front == TypedFront::ReadParameters;
    int okPresses = 0;
    if (ownRead)
        QObject::connect(readDialog.buttonOK, &QPushButton::clicked, readDialog.buttonOK, [&] { ++okPresses; });
    const std::size_t before = unit.Commands().size();
    // Space on a focused button presses it: on the Read Parameters dialog's OK that would be a
    // press of its own, so there letters alone go before Return, the one press.
    const std::string text = ownRead ? "BENCHSEVENUNITALPHA" : "BENCH SEVEN UNIT ALPHA";
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text.substr(0, 6)));
    {
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
        service.timerAutoStart_Timer();
    }
    Pump([&] { look(); return unit.Commands().size() > before; }, 2000);
    ASSERT_TRUE(service.loaded) << "the console's read ended before the keys";
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text.substr(6)));
    if (!ownRead)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Command("GETRSSI");
    ASSERT_TRUE(Pump(look, 15000));
    ASSERT_TRUE(Pump([&] { return eng.parmsTaken && eng.testState == TestConsole::StateIdle && eng.partnerRequests.empty(); },
                     10000));
    if (ownRead) {
        ASSERT_TRUE(Pump([&] { look(); return !readDialog.loaded; }, 15000)) << readDialog.state();
    }
    Pump([] { return false; }, 100); // anything more reaches the partner

    EXPECT_GT(unit.Commands().size(), before) << "the unit on the cable was not read";
    EXPECT_FALSE(everInSight) << "the console's read came into sight";
    EXPECT_FALSE(service.CancelledAt().has_value()) << "a key ended the read";
    EXPECT_EQ(answers, Strings{"ddeRSSI=-90"});
    if (!ownRead) {
        EXPECT_FALSE(eng.IsActiveChild());
        if (field != nullptr) {
            EXPECT_EQ(field->text().toStdString(), text + " ");
        }
        EXPECT_TRUE(front->IsActiveChild());
        EXPECT_EQ(QApplication::focusWidget(), keys);
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
        return;
    }
    // Return pressed the dialog's OK once, and its read ran whole beside the console's, one
    // request at a time: the unit heard each request of a read twice (the console's and the
    // dialog's), none resent, none dropped. Its close hands the front to the console beneath.
    EXPECT_EQ(okPresses, 1);
    EXPECT_TRUE(readDialog.parmsWereFound);
    Strings heads;
    for (std::size_t i = before; i < unit.Commands().size(); ++i)
        heads.push_back(Head(unit.Commands()[i]));
    for (const char* request : {"", "GETRev", "LIST", "CWID", "DECK00NOVPARD", "DEV00NOVPARD", "DEV01NOVPARD",
                                "DEV02NOVPARD"})
        EXPECT_EQ(std::count(heads.begin(), heads.end(), request), 2) << request << ::testing::PrintToString(heads);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

INSTANTIATE_TEST_SUITE_P(
    Fronts, TypingAcrossPartnerRead,
    ::testing::Values(TypingRow{"PortStatisticsBlip", TypedFront::PortStatistics, CableEvent::Blip},
                      TypingRow{"PortStatisticsReseat", TypedFront::PortStatistics, CableEvent::Reseat},
                      TypingRow{"PortStatisticsSwap", TypedFront::PortStatistics, CableEvent::Swap},
                      TypingRow{"CommentBlip", TypedFront::Comment, CableEvent::Blip},
                      TypingRow{"CommentReseat", TypedFront::Comment, CableEvent::Reseat},
                      TypingRow{"CommentSwap", TypedFront::Comment, CableEvent::Swap},
                      TypingRow{"ReadParametersBlip", TypedFront::ReadParameters, CableEvent::Blip},
                      TypingRow{"ReadParametersReseat", TypedFront::ReadParameters, CableEvent::Reseat},
                      TypingRow{"ReadParametersSwap", TypedFront::ReadParameters, CableEvent::Swap}),
    [](const ::testing::TestParamInfo<TypingRow>& info) { return std::string(info.param.name); });

// Engineer Test controlled by a partner, Program Comment / ID in front. DSR blips and the unit
// does not answer the console's read for its partner: the read is tried again, the partner's
// reading asked meanwhile waits for it. A unit that answers the next read is followed as ever and
// the partner's readings are answered with readings; a unit silent for every read of its return
// is not read again, the console says so and the partner is told its reading is refused.
TEST_F(ConsolePartner, AConsoleWhoseReadForItsPartnerFailsReadsAgainOrSaysItGaveUp)
{
    struct Row {
        int failedReads;
        Strings answers;
        bool gaveUp;
    };
    const Row rows[] = {
        {1, {"ddeRSSI=-90", "OK Rx", "ddeRSSI=-90"}, false},
        {TestConsoleWindow::PartnerReadsPerReturn, {"NO RSSI", "OK Rx", "NO RSSI"}, true},
    };
    ASSERT_NO_FATAL_FAILURE(OpenCommentOverLinkedConsole());
    formProgCommentID& comment = GlobalWindow<formProgCommentID>();
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.failedReads);
        answers.clear();
        ASSERT_TRUE(SetSimDsr(false));
        ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemAbsent; }));
        ASSERT_TRUE(SetSimDsr(true));
        ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemBack; }));
        for (int tick = 0; tick <= TestConsoleWindow::DsrReturnTicks + 1 && !service.loaded; ++tick) {
            const Platform::OriginNote ownWork(Platform::Origin::OwnWork); // the console's timer
            eng.timerResponse_Timer();
        }
        sim.SetSilent(true);
        for (int read = 0; read < row.failedReads; ++read) {
            ASSERT_TRUE(Pump([&] { return service.loaded; })) << "read " << read;
            const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
            service.timerAutoStart_Timer();
            if (read == 0)
                Command("GETRSSI"); // asked while the unit is being read
            for (int tick = 0; tick < 40 && service.loaded; ++tick)
                service.timerResponse_Timer();
            ASSERT_TRUE(Pump([&] { return !service.loaded; }));
        }
        sim.SetSilent(false);
        if (!row.gaveUp) {
            ASSERT_TRUE(RunParameterRead());
            ASSERT_TRUE(Pump([&] {
                return eng.parmsTaken && eng.testState == TestConsole::StateIdle && eng.partnerRequests.empty();
            }, 10000));
        } else {
            Pump([&] { return service.loaded; }, 600); // a read tried again would start meanwhile
            EXPECT_FALSE(service.loaded) << "read again after its reads were used up";
        }
        ASSERT_TRUE(Pump([&] { return answers.size() == 1; }, 10000)) << Text(eng.labelTest);
        // The partner's next requests (an answer reaches it only when unlike the one before).
        Command("TXOFF");
        ASSERT_TRUE(Pump([&] { return answers.size() == 2; }, 10000)) << Text(eng.labelTest);
        Command("GETRSSI");
        ASSERT_TRUE(Pump([&] { return answers.size() == 3; }, 10000)) << Text(eng.labelTest);
        EXPECT_EQ(answers, row.answers);
        EXPECT_EQ(Text(eng.labelTest) == TestConsoleWindow::UnitNotReadWord, row.gaveUp) << Text(eng.labelTest);
        EXPECT_TRUE(comment.IsActiveChild());
        // The reads behind show no box: the console's status line says when they are used up.
        EXPECT_EQ(boxes.CountBoxesContaining("Unit not responding"), 0u);
    }
}

// Engineer Test in front, no partner. DSR blips; the console's own read at its unit's return fails
// (the unit silent) once, or for all of its reads. Once: it is read again out of sight with no box,
// and the unit read is put in test mode. All: the console says so in its status line, with no box,
// and reads nothing more on its own; brought forward again through the Window menu (Port
// Statistics in front meanwhile), it reads the unit again, and the read clears the word.
class ConsoleOwnRead : public ConsolePartner, public ::testing::WithParamInterface<int> {};

TEST_P(ConsoleOwnRead, AConsoleInFrontWhoseOwnReadFailsReadsAgainAndOneThatGaveUpReadsWhenBroughtForward)
{
    const int failedReads = GetParam();
    const bool gaveUp = failedReads >= TestConsoleWindow::OwnReadsPerReturn;
    ASSERT_TRUE(OpenConsoleAndRead("menuEngTest", eng));
    ASSERT_TRUE(eng.IsActiveChild());
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemAbsent; }));
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemBack; }));
    boxes.Clear();
    for (int tick = 0; tick <= TestConsoleWindow::DsrReturnTicks + 1 && !service.loaded; ++tick) {
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork); // the console's timer
        eng.timerResponse_Timer();
    }
    sim.SetSilent(true);
    for (int read = 0; read < failedReads; ++read) {
        SCOPED_TRACE(read);
        ASSERT_NO_FATAL_FAILURE(FailRead());
    }
    sim.SetSilent(false);
    if (!gaveUp) {
        ASSERT_TRUE(RunParameterRead()) << "the failed read was not read again";
        ASSERT_TRUE(Pump([&] { return eng.parmsTaken && eng.testState == TestConsole::StateIdle; }, 10000));
        EXPECT_TRUE(Text(eng.labelTest).empty()) << Text(eng.labelTest);
    } else {
        Pump([&] { return service.loaded; }, 600); // a read tried again would start meanwhile
        EXPECT_FALSE(service.loaded) << "read again after its reads were used up";
        EXPECT_EQ(Text(eng.labelTest), TestConsoleWindow::OwnUnitNotReadWord);
        EXPECT_FALSE(eng.parmsTaken);

        ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsPortStats"));
        ASSERT_FALSE(eng.IsActiveChild());
        ASSERT_NO_FATAL_FAILURE(BringForwardByWindowMenu(eng));
        ASSERT_TRUE(RunParameterRead()) << "brought forward, the console did not read its unit";
        ASSERT_TRUE(Pump([&] { return eng.parmsTaken && eng.testState == TestConsole::StateIdle; }, 10000));
        EXPECT_TRUE(Text(eng.labelTest).empty()) << Text(eng.labelTest);
    }
    EXPECT_EQ(boxes.CountBoxesContaining("Unit not responding"), 0u);
    EXPECT_TRUE(eng.IsActiveChild());
}

INSTANTIATE_TEST_SUITE_P(FailedReads, ConsoleOwnRead, ::testing::Values(1, TestConsoleWindow::OwnReadsPerReturn));

// A console a partner controls gave up reading its unit behind Program Comment / ID (its word
// shown, the partner's requests refused): brought forward through the Window menu, it reads the
// unit again, the word is cleared and the partner's requests are carried out again.
TEST_F(ConsolePartner, AConsoleThatGaveUpReadsAgainWhenBroughtForward)
{
    ASSERT_NO_FATAL_FAILURE(OpenCommentOverLinkedConsole());
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(SetSimDsr(false));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemAbsent; }));
    ASSERT_TRUE(SetSimDsr(true));
    ASSERT_TRUE(Pump([&] { return eng.testState == TestConsole::StateModemBack; }));
    for (int tick = 0; tick <= TestConsoleWindow::DsrReturnTicks + 1 && !service.loaded; ++tick) {
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
        eng.timerResponse_Timer();
    }
    sim.SetSilent(true);
    for (int read = 0; read < TestConsoleWindow::PartnerReadsPerReturn; ++read) {
        SCOPED_TRACE(read);
        ASSERT_NO_FATAL_FAILURE(FailRead());
    }
    sim.SetSilent(false);
    ASSERT_TRUE(Pump([&] { return Text(eng.labelTest) == TestConsoleWindow::UnitNotReadWord; }));

    ASSERT_NO_FATAL_FAILURE(BringForwardByWindowMenu(eng));
    ASSERT_TRUE(RunParameterRead()) << "brought forward, the console did not read its unit";
    ASSERT_TRUE(Pump([&] { return eng.parmsTaken && eng.testState == TestConsole::StateIdle; }, 10000));
    EXPECT_TRUE(Text(eng.labelTest).empty()) << Text(eng.labelTest);
    answers.clear();
    Command("GETRSSI");
    ASSERT_TRUE(Pump([&] { return !answers.empty(); }, 10000));
    EXPECT_EQ(answers.front().rfind("ddeRSSI=", 0), 0u) << answers.front();
    EXPECT_EQ(boxes.CountBoxesContaining("Unit not responding"), 0u);
}
