// The engineering console driven over DDE on the local-socket bridge: a partner program links
// the console back to its own item, sends command lines through it and reads the answers; a
// partner that cannot be reached is reported; and the console as the controller of another
// copy's console: against a stand-in, and against another copy (engtest_partner) whose console
// has a simulated unit of its own, where the keying the controller passed on ends when it lets
// go of the partner and the controller shows the keying and power the partner tells.
#include "partner_copy.h"
#include "prodtest_fixture.h"

#include "foundation/ui/keys.h"
#include "foundation/ui/textnum.h"
#include "link/classcomm.h"
#include "modem/zoruvurtx.h"
#include "modem/zoruvurtxblocks.h"
#include "params/deckblocks.h"
#include "platform/serialcontrol.h"
#include "prodtest/ui/formengtest.h"
#include "radio/channelparms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

using namespace TestConsole;
using Platform::Dde::Link;
using Platform::Dde::Source;
using Strings = std::vector<std::string>;

namespace {

// Another tool window the operator brings to the front of the console.
class PartnerFrontWindow final : public ToolWindow {
public:
    PartnerFrontWindow()
    {
        setObjectName("formPartnerFront");
        setWindowTitle("Front");
        resize(200, 100);
    }
};

// The answers a partner sees for these, in order: a repeated answer comes after an empty text.
Strings AsSeen(const Strings& answers)
{
    Strings seen;
    std::string last;
    for (const std::string& answer : answers) {
        if (answer == last)
            seen.push_back("");
        seen.push_back(answer);
        last = answer;
    }
    return seen;
}

// A partner program's topic: its item carries the command lines for the console.
class PartnerTopic final : public Platform::Dde::TopicHandler {
public:
    std::string item = "Cmd";
    std::string value;
    Strings executed;

    bool DdeExecute(const std::string& command) override
    {
        executed.push_back(command);
        return true;
    }
    bool DdePoke(const std::string& /*item*/, const std::string& /*data*/) override { return false; }
    std::optional<std::string> DdeItemValue(const std::string& name) override
    {
        if (name != item)
            return std::nullopt;
        return value;
    }
};

class EngDdeTest : public ConsoleTest {
protected:
    void TearDown() override
    {
        Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
        Platform::Dde::SetApplicationName("DidararIV");
        ConsoleTest::TearDown();
    }

    std::string Text(const QLabel* label) const { return label->text().toStdString(); }

    // The partner's command line: its item changes and the console's link delivers it.
    void Command(const std::string& line)
    {
        partner.value = line;
        source.ItemChanged(partner.item, line);
    }
    bool Answered(const std::string& answer)
    {
        return Pump([this, answer] { return std::find(answers.begin(), answers.end(), answer) != answers.end(); });
    }
    // Opens the partner's conversation with the console and asks it to link back.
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
        // The advise sends the item's value of the moment: it has arrived before a test counts
        // the answers that follow.
        ASSERT_TRUE(Pump([this] { return !answers.empty(); }));
    }

    // Another window comes to the front of the console.
    void BringAnotherWindowToTheFront()
    {
        GlobalWindow<PartnerFrontWindow>().Show();
        ASSERT_TRUE(Pump([] { return GlobalWindow<PartnerFrontWindow>().IsActiveChild(); }));
        ASSERT_FALSE(eng.IsActiveChild());
    }

    formEngTest& eng = GlobalWindow<formEngTest>();
    PartnerTopic partner;
    Source source{partner};
    Link link;
    Strings answers;
};

} // namespace

TEST_F(EngDdeTest, PartnerLinksBackSendsCommandsAndReadsAnswers)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    EXPECT_EQ(eng.DdeServedTopic(), formEngTest::DdeTopic);
    LinkPartner();
    EXPECT_EQ(Text(eng.labelTest), "App=Tester Topic=Cmd Item=Cmd");
    EXPECT_EQ(eng.DdeDstLinkTopic(), "Tester|Cmd");

    // Keying in a chosen mode.
    std::size_t from = sim.Commands().size();
    Command("TXON 3");
    ASSERT_TRUE(Answered("OK Tx"));
    ASSERT_TRUE(WaitIdle(eng));
    EXPECT_EQ(CommandsFrom(from), (Strings{"TXON 3", "GETRawFWPOWER"}));
    EXPECT_EQ(eng.comboTransmitMode->currentText().toStdString(), "Mod Balance");
    EXPECT_TRUE(eng.transmitting);

    // A frequency: both fields, the tune DACs recomputed for it, the channel applied.
    from = sim.Commands().size();
    Command("Freq=451.025");
    ASSERT_TRUE(Answered("OK Freq"));
    ASSERT_TRUE(WaitIdle(eng));
    EXPECT_EQ(eng.textRxFreq->Value(), 451025000.0);
    EXPECT_EQ(eng.textTxFreq->Value(), 451025000.0);
    EXPECT_EQ(eng.radioParms.FrontSet,
              DidararIVSynthesizer::InterpolateDac(451025000, eng.radioParms.RadioType, eng.radioParms.RadioRange,
                                                   false, eng.radioParms.FrontAdj));
    EXPECT_EQ(HeadsFrom(from),
              (Strings{"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXON 3", "GETRawFWPOWER"}));

    // A reading: answered with the value as the console shows it.
    Command("GETRSSI DIAG");
    ASSERT_TRUE(Answered("ddeRSSI=-90"));
    EXPECT_EQ(CommandsFrom(sim.Commands().size() - 1), Strings{"GETRSSI"});

    // An adjustment whose value runs to the end of the line, then the receive side.
    answers.clear();
    from = sim.Commands().size();
    Command("Adjust3=12 TXOFF");
    ASSERT_TRUE(Answered("OK Rx"));
    ASSERT_TRUE(WaitIdle(eng));
    EXPECT_EQ(eng.radioParms.DevSet, 0);
    EXPECT_EQ(answers, (Strings{"OK Adjust", "OK Rx"}));
    EXPECT_EQ(HeadsFrom(from), (Strings{"DECK00SET 01:", "MODSET", "TXOFF"}));

    // The same answer twice reaches the partner with an empty text between.
    answers.clear();
    Command("TXOFF");
    ASSERT_TRUE(Pump([this] { return answers.size() >= 2; }));
    EXPECT_EQ(answers, (Strings{"", "OK Rx"}));

    // The partner ends its conversation.
    link.Close();
    ASSERT_TRUE(Pump([this] { return Text(eng.labelTest) == "Link Closed!!!"; }));
    EXPECT_FALSE(eng.DdeLinked());
    EXPECT_TRUE(boxes.Boxes().empty());
}

namespace {

// Why the console cannot key its unit when its partner asks.
enum class KeyingBlocked {
    UnitAway,        // DSR is down
    UnitBackNotRead, // DSR is back, the unit not read again yet
    LineHeld,        // another window's job holds the line
};

struct BlockedKeyingCase {
    const char* name;
    KeyingBlocked why;
};

class PartnerKeyingRefused : public EngDdeTest, public ::testing::WithParamInterface<BlockedKeyingCase> {};

} // namespace

// An automated partner (it never asks "TXSTATE") is answered "NO Tx" for a "TXON" the console
// does not carry out, and the keying is not kept: the unit read again afterwards is not keyed
// until the partner's next "TXON", which is answered "OK Tx".
TEST_P(PartnerKeyingRefused, AnsweredNoTxAndNotKeptForLater)
{
    const KeyingBlocked why = GetParam().why;
    ASSERT_TRUE(OpenInTestMode(eng));
    LinkPartner();
    std::optional<LineHolder> holder;
    switch (why) {
    case KeyingBlocked::UnitAway:
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(Pump([this] { return eng.testState == StateModemAbsent; }));
        break;
    case KeyingBlocked::UnitBackNotRead:
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(SetDsr(true));
        ASSERT_TRUE(Pump([this] { return eng.testState == StateModemBack; }));
        break;
    case KeyingBlocked::LineHeld:
        holder.emplace();
        ASSERT_TRUE(holder->Held());
        break;
    }
    const std::size_t from = sim.Commands().size();
    answers.clear();
    Command("TXON 1");
    ASSERT_TRUE(Answered("NO Tx")) << Text(eng.labelDdeSrc);
    EXPECT_EQ(answers, Strings{"NO Tx"});
    if (why == KeyingBlocked::LineHeld) {
        // Sent as an execute, the request is refused and the answer says so too.
        std::optional<bool> accepted;
        link.onAck = [&](Platform::Dde::Request request, bool ok) {
            if (request == Platform::Dde::Request::Execute)
                accepted = ok;
        };
        ASSERT_TRUE(link.Execute("TXON 1"));
        ASSERT_TRUE(Pump([&] { return accepted.has_value() && answers.size() >= 3; }));
        EXPECT_FALSE(*accepted);
        EXPECT_EQ(answers, (Strings{"NO Tx", "", "NO Tx"}));
    }
    EXPECT_FALSE(eng.transmitting);
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Rx'ing");

    // The unit on the cable again, read and in test mode: nothing keys it.
    switch (why) {
    case KeyingBlocked::UnitAway:
        ASSERT_TRUE(SetDsr(true));
        [[fallthrough]];
    case KeyingBlocked::UnitBackNotRead:
        ASSERT_TRUE(ReadAfterReturn(eng));
        ASSERT_TRUE(InTestModeFrom(eng, from));
        break;
    case KeyingBlocked::LineHeld:
        holder.reset();
        break;
    }
    PumpEventsUntil([] { return false; }, 100); // anything sent reaches the unit
    EXPECT_FALSE(HeardKeying(from));
    EXPECT_FALSE(sim.Keyed());
    EXPECT_FALSE(eng.transmitting);

    // The partner's next "TXON" keys the unit read, once.
    const std::size_t keyed = sim.Commands().size();
    answers.clear();
    Command("TXON 1");
    ASSERT_TRUE(Answered("OK Tx"));
    ASSERT_TRUE(WaitIdle(eng));
    EXPECT_EQ(CommandsFrom(keyed), (Strings{"TXON 1", "GETRawFWPOWER"}));
    EXPECT_TRUE(sim.Keyed());
    EXPECT_TRUE(eng.transmitting);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

const BlockedKeyingCase kBlockedKeyingCases[] = {
    {"UnitAway", KeyingBlocked::UnitAway},
    {"UnitBackNotRead", KeyingBlocked::UnitBackNotRead},
    {"LineHeld", KeyingBlocked::LineHeld},
};

INSTANTIATE_TEST_SUITE_P(Ways, PartnerKeyingRefused, ::testing::ValuesIn(kBlockedKeyingCases),
                         [](const ::testing::TestParamInfo<BlockedKeyingCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// A partner's command, its reading asked while the step it started is outstanding (in the same
// line, or as the next line), and what the unit then receives.
struct ReadingDuringStepCase {
    const char* name;
    bool keyedBefore;    // the partner keyed the unit first
    const char* command; // the command line that starts the step
    const char* reading; // the next line, or nullptr when the command line asks the reading
    Strings heads;       // the commands the unit receives: the step's, then the reading
    Strings answers;     // the partner's answers, in order
};

class PartnerReadingDuringStep : public EngDdeTest, public ::testing::WithParamInterface<ReadingDuringStepCase> {
protected:
    void TearDown() override
    {
        sim.SetListening(true);
        EngDdeTest::TearDown();
    }

    // The radio-information block of the channel as the console sends it.
    static std::string RadioInfoCommand(const ChannelRadioParms& channel)
    {
        General::ByteBuffer block(ZoruvurTx::BlockBufferValues, 0);
        const std::int16_t count = DidararIVParms::BuildRadioInfoBytes(block, channel);
        return ZoruvurTx::CommandBytesText("TJDECK00SET 00:", block, count);
    }
};

} // namespace

// A reading asked while the console carries out a step for the partner is neither dropped nor
// does it abandon the step: the step's commands reach the unit whole, then the reading is sent
// and answered.
TEST_P(PartnerReadingDuringStep, IsAnsweredAfterTheStepWhole)
{
    const ReadingDuringStepCase& c = GetParam();
    ASSERT_TRUE(OpenInTestMode(eng));
    LinkPartner();
    if (c.keyedBefore) {
        Command("TXON 1");
        ASSERT_TRUE(Answered("OK Tx"));
        ASSERT_TRUE(WaitIdle(eng));
        ASSERT_TRUE(sim.Keyed());
    }
    answers.clear();
    const std::size_t from = sim.Commands().size();
    // The unit reads nothing for a while: the step stays outstanding while the reading comes.
    sim.SetListening(false);
    Command(c.command);
    ASSERT_TRUE(Pump([&] { return eng.testState != StateIdle; }));
    if (c.reading != nullptr) {
        Command(c.reading);
        ASSERT_TRUE(Pump([&] { return Text(eng.labelDdeDst) == c.reading; }));
    }
    PumpEventsUntil([] { return false; }, 100);
    EXPECT_NE(eng.testState, StateIdle);

    sim.SetListening(true);
    ASSERT_TRUE(Pump([&] { return answers.size() >= c.answers.size(); })) << Text(eng.labelDdeSrc);
    ASSERT_TRUE(WaitIdle(eng));
    PumpEventsUntil([] { return false; }, 100); // anything more reaches the unit
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(HeadsFrom(from), c.heads);
    EXPECT_EQ(sim.Keyed(), eng.transmitting);
    // The deck blocks carry the console's settings, the partner's adjustment included.
    if (std::string(c.command).rfind("Adjust0=", 0) == 0) {
        EXPECT_EQ(eng.radioParms.PwrSet, 120);
    }
    const std::size_t block = IndexOf("TJDECK00SET 00:", from);
    if (block != std::string::npos) {
        EXPECT_EQ(sim.Commands()[block], RadioInfoCommand(eng.radioParms));
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

const ReadingDuringStepCase kReadingDuringStepCases[] = {
    {"KeyingThenPower", false, "TXON 1", "GETFWPOWER", {"TXON 1", "GETRawFWPOWER", "GETFWPOWER"},
     {"OK Tx", "ddePower=5"}},
    {"KeyingAndPowerInOneLine", false, "TXON 1 GETFWPOWER", nullptr, {"TXON 1", "GETRawFWPOWER", "GETFWPOWER"},
     {"OK Tx", "ddePower=5"}},
    {"FrequencyThenRssi", false, "Freq=451.025", "GETRSSI", {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "GETRSSI"},
     {"OK Freq", "ddeRSSI=-90"}},
    {"FrequencyKeyedThenPower", true, "Freq=451.025", "GETFWPOWER",
     {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXON 1", "GETRawFWPOWER", "GETFWPOWER"},
     {"OK Freq", "ddePower=5"}},
    {"SwitchOffThenRssi", true, "TXOFF", "GETRSSI", {"TXOFF", "GETRSSI"}, {"OK Rx", "ddeRSSI=-90"}},
    {"AdjustmentThenRssi", false, "Adjust0=120", "GETRSSI", {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "GETRSSI"},
     {"OK Adjust", "ddeRSSI=-90"}},
};

INSTANTIATE_TEST_SUITE_P(Ways, PartnerReadingDuringStep, ::testing::ValuesIn(kReadingDuringStepCases),
                         [](const ::testing::TestParamInfo<ReadingDuringStepCase>& info) {
                             return std::string(info.param.name);
                         });

// Readings asked while another of the partner's readings is outstanding: kept in the order
// asked, sent one at a time, each answered (a kind asked twice is read and answered twice).
TEST_F(EngDdeTest, PartnersReadingsDuringAReadingFollowItOneAtATime)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    LinkPartner();
    answers.clear();
    const std::size_t from = sim.Commands().size();
    sim.SetListening(false);
    Command("DIAG");
    ASSERT_TRUE(Pump([this] { return eng.testState == StateReadStatus; }));
    for (const char* line : {"GETRSSI", "GETFWPOWER", "GETRSSI"}) {
        Command(line);
        ASSERT_TRUE(Pump([&] { return Text(eng.labelDdeDst) == line; }));
    }
    PumpEventsUntil([] { return false; }, 100);
    EXPECT_EQ(eng.testState, StateReadStatus);

    // The status reading completes; then the three kept readings, one at a time.
    sim.SetListening(true);
    ASSERT_TRUE(Pump([&] { return answers.size() >= 3; })) << Text(eng.labelDdeSrc);
    ASSERT_TRUE(WaitIdle(eng));
    PumpEventsUntil([] { return false; }, 100);
    EXPECT_EQ(CommandsFrom(from), (Strings{"DIAG", "GETRSSI", "GETFWPOWER", "GETRSSI"}));
    EXPECT_EQ(answers, (Strings{"ddeRSSI=-90", "ddePower=5", "ddeRSSI=-90"}));
}

namespace {

// A partner's lines sent one after another without waiting for the answers, all of them in
// before the unit answers the first step: what the unit receives, command by command, and the
// partner's answers in order.
struct PipelinedCase {
    const char* name;
    Strings lines;
    Strings heads;
    Strings answers;
    bool behind = false; // another window is in front of the console meanwhile
};

class PipelinedPartner : public EngDdeTest {
protected:
    void TearDown() override
    {
        sim.SetListening(true);
        EngDdeTest::TearDown();
    }

    // Sends the lines while the unit reads nothing, each seen by the console before the next.
    void SendWhileTheUnitWaits(const Strings& lines)
    {
        sim.SetListening(false);
        for (const std::string& line : lines) {
            Command(line);
            ASSERT_TRUE(Pump([&] { return Text(eng.labelDdeDst) == line; })) << line;
        }
    }

    // The synthesizer blocks ("TJDECK00SET 01:", the frequencies) among the commands from `from`.
    Strings SynthBlocksFrom(std::size_t from) const
    {
        Strings blocks;
        for (std::size_t i = from; i < sim.Commands().size(); ++i)
            if (sim.Commands()[i].rfind("TJDECK00SET 01:", 0) == 0)
                blocks.push_back(sim.Commands()[i]);
        return blocks;
    }
};

class PartnerPipelinedLines : public PipelinedPartner, public ::testing::WithParamInterface<PipelinedCase> {};

} // namespace

// Each reading is taken after the steps asked before it and before those asked after it, and
// answered in its turn; no reading is merged with another asked at another point.
TEST_P(PartnerPipelinedLines, EachReadingIsTakenAndAnsweredInTheStateItWasAskedIn)
{
    const PipelinedCase& c = GetParam();
    ASSERT_TRUE(OpenInTestMode(eng));
    LinkPartner();
    if (c.behind) {
        ASSERT_NO_FATAL_FAILURE(BringAnotherWindowToTheFront());
    }
    answers.clear();
    const std::size_t from = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(SendWhileTheUnitWaits(c.lines));
    EXPECT_NE(eng.testState, StateIdle); // the first line's step or reading is outstanding

    sim.SetListening(true);
    ASSERT_TRUE(Pump([&] { return answers.size() >= c.answers.size(); }, 10000)) << Text(eng.labelDdeSrc);
    ASSERT_TRUE(WaitIdle(eng));
    PumpEventsUntil([] { return false; }, 100); // anything more reaches the unit
    EXPECT_EQ(HeadsFrom(from), c.heads);
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(sim.Keyed(), eng.transmitting);
    EXPECT_FALSE(sim.Keyed());
    EXPECT_TRUE(eng.partnerRequests.empty());
    if (c.behind) {
        EXPECT_TRUE(GlobalWindow<PartnerFrontWindow>().IsActiveChild()) << "the window in front stays in front";
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

const PipelinedCase kPipelinedCases[] = {
    {"KeyPowerSwitchOff",
     {"TXON 1", "GETFWPOWER", "TXOFF"},
     {"TXON 1", "GETRawFWPOWER", "GETFWPOWER", "TXOFF"},
     {"OK Tx", "ddePower=5", "OK Rx"}},
    {"KeyAndPowerInOneLineThenSwitchOff",
     {"TXON 1 GETFWPOWER", "TXOFF"},
     {"TXON 1", "GETRawFWPOWER", "GETFWPOWER", "TXOFF"},
     {"OK Tx", "ddePower=5", "OK Rx"}},
    {"RssiSweepOfTwoFrequencies",
     {"Freq=451.025", "GETRSSI", "Freq=452.5", "GETRSSI"},
     {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "GETRSSI", "TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:",
      "GETRSSI"},
     {"OK Freq", "ddeRSSI=-90", "OK Freq", "ddeRSSI=-90"}},
    {"RssiKeyedThenReceiving",
     {"TXON 1", "GETRSSI", "TXOFF", "GETRSSI"},
     {"TXON 1", "GETRawFWPOWER", "GETRSSI", "TXOFF", "GETRSSI"},
     {"OK Tx", "ddeRSSI=-90", "OK Rx", "ddeRSSI=-90"}},
    {"PowerBeforeAndWhileKeyed",
     {"GETFWPOWER", "TXON 1", "GETFWPOWER", "TXOFF"},
     {"GETFWPOWER", "TXON 1", "GETRawFWPOWER", "GETFWPOWER", "TXOFF"},
     {"ddePower=5", "OK Tx", "ddePower=5", "OK Rx"}},
    {"PowerSweepKeyed",
     {"Freq=451.025", "TXON 1", "GETFWPOWER", "Freq=452.5", "GETFWPOWER", "TXOFF"},
     {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXON 1", "GETRawFWPOWER", "GETFWPOWER", "TXOFF",
      "TJDECK00SET 00:", "TJDECK00SET 01:", "TXON 1", "GETRawFWPOWER", "GETFWPOWER", "TXOFF"},
     {"OK Freq", "OK Tx", "ddePower=5", "OK Freq", "ddePower=5", "OK Rx"}},
    {"AdjustmentBetweenReadings",
     {"GETRSSI", "Adjust0=120 GETRSSI", "DIAG", "GETRSSI"},
     {"GETRSSI", "TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "GETRSSI", "DIAG", "GETRSSI"},
     {"ddeRSSI=-90", "OK Adjust", "ddeRSSI=-90", "", "ddeRSSI=-90"}},
    // Another window in front: the console carries out what its partner asks all the same.
    {"RssiSweepBehindAnotherWindow",
     {"Freq=451.025", "GETRSSI", "Freq=452.5", "GETRSSI", "Freq=453.75", "GETRSSI"},
     {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "GETRSSI", "TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:",
      "GETRSSI", "TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "GETRSSI"},
     {"OK Freq", "ddeRSSI=-90", "OK Freq", "ddeRSSI=-90", "OK Freq", "ddeRSSI=-90"},
     true},
    {"AdjustmentsBehindAnotherWindow",
     {"Adjust0=120", "GETRSSI", "Adjust3=12", "GETRSSI"},
     {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "GETRSSI", "DECK00SET 01:", "MODSET", "GETRSSI"},
     {"OK Adjust", "ddeRSSI=-90", "OK Adjust", "ddeRSSI=-90"},
     true},
    {"PowerSweepKeyedBehindAnotherWindow",
     {"Freq=451.025", "TXON 1", "GETFWPOWER", "Freq=452.5", "GETFWPOWER", "TXOFF"},
     {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXON 1", "GETRawFWPOWER", "GETFWPOWER", "TXOFF",
      "TJDECK00SET 00:", "TJDECK00SET 01:", "TXON 1", "GETRawFWPOWER", "GETFWPOWER", "TXOFF"},
     {"OK Freq", "OK Tx", "ddePower=5", "OK Freq", "ddePower=5", "OK Rx"},
     true},
};

INSTANTIATE_TEST_SUITE_P(Ways, PartnerPipelinedLines, ::testing::ValuesIn(kPipelinedCases),
                         [](const ::testing::TestParamInfo<PipelinedCase>& info) {
                             return std::string(info.param.name);
                         });

// The two frequencies of a sweep each reach the unit before the reading asked after them: the
// first reading is taken on the first frequency, the second on the second.
TEST_F(PipelinedPartner, EachRssiOfASweepIsReadOnItsOwnFrequency)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    LinkPartner();
    answers.clear();
    const std::size_t from = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(SendWhileTheUnitWaits({"Freq=451.025", "GETRSSI", "Freq=452.5", "GETRSSI"}));
    sim.SetListening(true);
    ASSERT_TRUE(Pump([&] { return answers.size() >= 4; }, 10000)) << Text(eng.labelDdeSrc);
    ASSERT_TRUE(WaitIdle(eng));
    const Strings sweep = SynthBlocksFrom(from);
    ASSERT_EQ(sweep.size(), 2U);
    EXPECT_NE(sweep[0], sweep[1]);
    const std::size_t firstRead = IndexOf("GETRSSI", from);
    ASSERT_NE(firstRead, std::string::npos);
    EXPECT_EQ(SynthBlocksFrom(firstRead + 1), Strings{sweep[1]});
    EXPECT_EQ(eng.textRxFreq->Value(), 452500000.0);

    // The first block is the first frequency's: the console sends the same for it alone.
    const std::size_t again = sim.Commands().size();
    Command("Freq=451.025");
    ASSERT_TRUE(Pump([&] { return SynthBlocksFrom(again).size() == 1; }));
    ASSERT_TRUE(WaitIdle(eng));
    EXPECT_EQ(SynthBlocksFrom(again), Strings{sweep[0]});
}

// A step carried out for a partner with another window in front is resent and given up by the
// console's own ticks as with the console in front, and the partner's next request follows it;
// the window in front stays in front.
TEST_F(PipelinedPartner, APartnersStepTimesOutWithAnotherWindowInFront)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    LinkPartner();
    ASSERT_NO_FATAL_FAILURE(BringAnotherWindowToTheFront());
    answers.clear();
    const std::size_t from = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(SendWhileTheUnitWaits({"Freq=451.025", "GETRSSI"}));
    ASSERT_EQ(eng.testState, StateApplyTxOff);
    ASSERT_EQ(eng.partnerRequests.size(), 1U);
    for (int tick = 0; tick < MaxResends; ++tick) {
        eng.timerResponse_Timer(); // resent
        EXPECT_EQ(eng.testState, StateApplyTxOff);
    }
    eng.timerResponse_Timer(); // given up: the reading asked next is sent
    EXPECT_EQ(eng.testState, StateReadRssi);
    EXPECT_TRUE(eng.partnerRequests.empty());
    sim.SetListening(true);
    ASSERT_TRUE(Pump([&] { return CommandsFrom(from).size() >= 5; }));
    PumpEventsUntil([] { return false; }, 100); // anything more reaches the unit
    EXPECT_EQ(HeadsFrom(from), (Strings{"TXOFF", "TXOFF", "TXOFF", "TXOFF", "GETRSSI"}));
    EXPECT_FALSE(answers.empty());
    EXPECT_EQ(answers.front(), "OK Freq");
    EXPECT_TRUE(GlobalWindow<PartnerFrontWindow>().IsActiveChild());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// A console its partner controls enters test mode at its activation, and another window comes
// to the front before the unit has acknowledged "ONTP": the test frequencies are applied all the
// same, and the partner's keying asked meanwhile follows them; the window in front stays there.
TEST_F(PipelinedPartner, ATestModeEntryEndedBehindAnotherWindowAppliesTheFrequencies)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    LinkPartner();
    ASSERT_NO_FATAL_FAILURE(BringAnotherWindowToTheFront());
    const std::size_t from = sim.Commands().size();
    sim.SetListening(false);
    eng.SetFocusToWindow(); // its activation enters test mode again
    ASSERT_TRUE(Pump([this] { return eng.IsActiveChild() && eng.testState == StateTestModeParms; }));
    ASSERT_NO_FATAL_FAILURE(BringAnotherWindowToTheFront());
    answers.clear();
    Command("TXON 1");
    ASSERT_TRUE(Pump([this] { return eng.partnerRequests.size() == 1; }));
    sim.SetListening(true);
    ASSERT_TRUE(Pump([&] { return answers.size() >= 1 && eng.partnerRequests.empty(); }, 10000))
        << Text(eng.labelDdeSrc);
    ASSERT_TRUE(WaitIdle(eng));
    PumpEventsUntil([] { return false; }, 100); // anything more reaches the unit
    EXPECT_EQ(answers, Strings{"OK Tx"});
    const Strings heads = HeadsFrom(from);
    const auto ontp = std::find(heads.begin(), heads.end(), "ONTP");
    ASSERT_NE(ontp, heads.end()) << ::testing::PrintToString(heads);
    ASSERT_NE(ontp, heads.begin());
    for (auto head = heads.begin(); head != ontp; ++head)
        EXPECT_EQ(head->rfind("DEV00SET ", 0), 0U) << *head;
    EXPECT_EQ(Strings(ontp + 1, heads.end()),
              (Strings{"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXON 1", "GETRawFWPOWER"}));
    EXPECT_TRUE(sim.Keyed());
    EXPECT_TRUE(GlobalWindow<PartnerFrontWindow>().IsActiveChild());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// Requests kept for a partner are dropped when its link closes, but for a switch-off, which the
// unit still gets: nothing else is read, tuned or keyed for a partner that has gone.
TEST_F(PipelinedPartner, KeptRequestsAreDroppedWhenThePartnerGoesButItsSwitchOff)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    LinkPartner();
    const std::size_t from = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(
        SendWhileTheUnitWaits({"TXON 1", "GETFWPOWER", "Freq=452.5", "TXOFF", "GETRSSI", "TXON 3"}));
    EXPECT_EQ(eng.partnerRequests.size(), 5U);
    link.Close();
    ASSERT_TRUE(Pump([this] { return Text(eng.labelTest) == "Link Closed!!!"; }));
    EXPECT_FALSE(eng.DdeLinked());
    EXPECT_EQ(eng.partnerRequests.size(), 1U);

    sim.SetListening(true);
    ASSERT_TRUE(Pump([this] { return eng.partnerRequests.empty() && eng.testState == StateIdle; }));
    PumpEventsUntil([] { return false; }, 100); // anything more reaches the unit
    EXPECT_EQ(CommandsFrom(from), (Strings{"TXON 1", "GETRawFWPOWER", "TXOFF"}));
    EXPECT_FALSE(sim.Keyed());
    EXPECT_FALSE(eng.transmitting);
    EXPECT_NE(eng.textRxFreq->Value(), 452500000.0);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// A partner that asks far faster than the console works: beyond the bound each request is
// refused at once with its refusal, but a switch-off, which is kept (those one behind the other
// are one) and reaches the unit after the requests kept before it, answered to each.
TEST_F(PipelinedPartner, BeyondTheBoundEachRequestIsRefusedAtOnceButASwitchOff)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    LinkPartner();
    answers.clear();
    const std::size_t from = sim.Commands().size();
    const double frequency = eng.textRxFreq->Value();
    sim.SetListening(false);
    const auto line = [this](const char* text) {
        eng.labelDdeDst->setText(text);
        eng.labelDdeDst_Change();
    };
    line("TXON 1"); // carried out at once: its step is outstanding
    Strings expected{"OK Tx"};
    for (std::size_t i = 0; i < TestConsoleWindow::MaxKeptPartnerRequests; ++i)
        line(i % 2 == 0 ? "GETRSSI" : "DIAG");
    ASSERT_EQ(eng.partnerRequests.size(), TestConsoleWindow::MaxKeptPartnerRequests);
    const std::pair<const char*, Strings> beyond[] = {
        {"Freq=452.5", {"NO Freq"}},    {"GETRSSI", {"NO RSSI"}},
        {"DIAG", {"NO DIAG"}},          {"GETFWPOWER", {"NO Power"}},
        {"Adjust0=5", {"NO Adjust"}},   {"TXON 1", {"NO Tx"}},
        {"Freq=453 TXON 3 GETRSSI", {"NO Freq", "NO Tx", "NO RSSI"}},
        {"TXOFF", {}},                  {"TXOFF", {}},
    };
    for (const auto& [text, refusals] : beyond) {
        line(text);
        expected.insert(expected.end(), refusals.begin(), refusals.end());
    }
    ASSERT_EQ(eng.partnerRequests.size(), TestConsoleWindow::MaxKeptPartnerRequests + 1);
    EXPECT_EQ(eng.partnerRequests.back().line, "TXOFF");
    EXPECT_EQ(eng.partnerRequests.back().switchOffs, 2U);
    // The refusals are the partner's at once, before anything kept is carried out.
    ASSERT_TRUE(Pump([&] { return answers.size() >= AsSeen(expected).size(); })) << Text(eng.labelDdeSrc);
    EXPECT_EQ(answers, AsSeen(expected));

    sim.SetListening(true);
    ASSERT_TRUE(Pump([this] { return eng.partnerRequests.empty() && eng.testState == StateIdle; }, 20000));
    for (std::size_t i = 0; i < TestConsoleWindow::MaxKeptPartnerRequests; i += 2)
        expected.push_back("ddeRSSI=-90"); // a "DIAG" is shown, not answered
    expected.push_back("OK Rx");
    expected.push_back("OK Rx");
    ASSERT_TRUE(Pump([&] { return answers.size() >= AsSeen(expected).size(); }, 10000)) << Text(eng.labelDdeSrc);
    PumpEventsUntil([] { return false; }, 100); // anything more reaches the unit and the partner
    EXPECT_EQ(answers, AsSeen(expected));
    const Strings heard = CommandsFrom(from);
    ASSERT_EQ(heard.size(), TestConsoleWindow::MaxKeptPartnerRequests + 3);
    EXPECT_EQ(heard.front(), "TXON 1");
    EXPECT_EQ(heard.back(), "TXOFF");
    EXPECT_FALSE(HeardKeying(from + 1));
    EXPECT_FALSE(sim.Keyed());
    EXPECT_FALSE(eng.transmitting);
    EXPECT_EQ(eng.textRxFreq->Value(), frequency);
}

// A partner's "TXOFF" while another window's job holds the line is not dropped: the unit stays
// keyed while the job runs (the partner is told so), and gets its "TXOFF" when the job lets go
// of the line; the partner is then told "OK Rx".
TEST_F(EngDdeTest, PartnersSwitchOffWhileTheLineIsHeldFollowsTheJob)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    LinkPartner();
    Command("TXON 1");
    ASSERT_TRUE(Answered("OK Tx"));
    ASSERT_TRUE(WaitIdle(eng));
    ASSERT_TRUE(sim.Keyed());

    std::optional<LineHolder> holder;
    holder.emplace();
    ASSERT_TRUE(holder->Held());
    answers.clear();
    const std::size_t from = sim.Commands().size();
    Command("TXOFF");
    ASSERT_TRUE(Answered(KeyingReport(true)));
    // Its ticks while the job holds the line send nothing.
    eng.timerPartnerOwed_Timer();
    PumpEventsUntil([] { return false; }, 2 * TestConsoleWindow::PartnerOwedInterval);
    EXPECT_EQ(CommandsFrom(from), Strings{});
    EXPECT_TRUE(sim.Keyed());
    EXPECT_TRUE(eng.transmitting);
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Tx'ing");

    holder.reset();
    eng.timerPartnerOwed_Timer();
    ASSERT_TRUE(Answered("OK Rx"));
    ASSERT_TRUE(WaitIdle(eng));
    PumpEventsUntil([] { return false; }, 100); // anything more reaches the unit
    EXPECT_EQ(CommandsFrom(from), Strings{"TXOFF"});
    EXPECT_FALSE(sim.Keyed());
    EXPECT_FALSE(eng.transmitting);
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Rx'ing");
    EXPECT_EQ(answers, (Strings{KeyingReport(true), "OK Rx"}));
    EXPECT_FALSE(eng.timerPartnerOwed->isActive());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// A partner's switch-offs while another window's job holds the line, many of them: each is told
// the keying as it stands, and when the job lets go the unit gets one "TXOFF", each answered
// "OK Rx". What else the partner asks meanwhile is refused, each with its refusal.
TEST_F(EngDdeTest, SwitchOffsKeptThroughAHoldAreOneSwitchOffAnsweredToEach)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    LinkPartner();
    Command("TXON 1");
    ASSERT_TRUE(Answered("OK Tx"));
    ASSERT_TRUE(WaitIdle(eng));
    ASSERT_TRUE(sim.Keyed());

    std::optional<LineHolder> holder;
    holder.emplace();
    ASSERT_TRUE(holder->Held());
    answers.clear();
    const std::size_t from = sim.Commands().size();
    Strings expected;
    const std::pair<const char*, Strings> refused[] = {
        {"Freq=452.5", {"NO Freq"}},
        {"Adjust0=5 GETRSSI", {"NO Adjust", "NO RSSI"}},
        {"GETFWPOWER", {"NO Power"}},
    };
    for (const auto& [text, refusals] : refused) {
        Command(text);
        expected.insert(expected.end(), refusals.begin(), refusals.end());
        ASSERT_TRUE(Pump([&] { return answers.size() >= AsSeen(expected).size(); })) << text;
    }
    constexpr std::size_t switchOffs = TestConsoleWindow::MaxKeptPartnerRequests;
    for (std::size_t i = 0; i < switchOffs; ++i) {
        Command("TXOFF");
        expected.push_back(KeyingReport(true));
        ASSERT_TRUE(Pump([&] { return answers.size() >= AsSeen(expected).size(); })) << i;
    }
    ASSERT_EQ(eng.partnerRequests.size(), 1U);
    EXPECT_EQ(eng.partnerRequests.front().switchOffs, switchOffs);
    eng.timerPartnerOwed_Timer();
    PumpEventsUntil([] { return false; }, 100);
    EXPECT_EQ(CommandsFrom(from), Strings{});
    EXPECT_TRUE(sim.Keyed());

    holder.reset();
    eng.timerPartnerOwed_Timer();
    for (std::size_t i = 0; i < switchOffs; ++i)
        expected.push_back("OK Rx");
    ASSERT_TRUE(Pump([&] { return answers.size() >= AsSeen(expected).size(); })) << Text(eng.labelDdeSrc);
    ASSERT_TRUE(WaitIdle(eng));
    PumpEventsUntil([] { return false; }, 100); // anything more reaches the unit and the partner
    EXPECT_EQ(CommandsFrom(from), Strings{"TXOFF"});
    EXPECT_EQ(answers, AsSeen(expected));
    EXPECT_FALSE(sim.Keyed());
    EXPECT_FALSE(eng.transmitting);
    EXPECT_NE(eng.textRxFreq->Value(), 452500000.0);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

namespace {

// A partner's "TXON" that cannot key the unit it was asked for: asked while the unit is away
// (behind a reading kept meanwhile, or alone), or still waiting behind a step or reading when a
// line event comes. Refused with "NO Tx" at once; the unit read after the return (the same unit
// or another one) is put in test mode unkeyed, and the rest of what the partner asked follows.
enum class KeyingAsked {
    AwayBehindAReading,      // unit away; "GETRSSI" kept, then "TXON 1"
    AwayAlone,               // unit away; "TXON 1"
    AwayOtherUnitBack,       // as AwayBehindAReading, another unit put on the cable
    WaitingBehindAReading,   // "GETRSSI" outstanding, "TXON 1" kept; DSR falls
    WaitingBehindAFrequency, // "Freq=" outstanding, "Freq=... TXON 1" kept; DSR falls
};

struct AwayKeyingCase {
    const char* name;
    KeyingAsked asked;
    Strings answersAtOnce; // before the unit is back
    Strings answersAfter;  // after it is read and in test mode
};

class PartnerKeyingOfUnitAway : public PipelinedPartner, public ::testing::WithParamInterface<AwayKeyingCase> {};

} // namespace

TEST_P(PartnerKeyingOfUnitAway, IsRefusedAtOnceAndKeysNoUnitReadAfterTheReturn)
{
    const AwayKeyingCase& c = GetParam();
    ASSERT_TRUE(OpenInTestMode(eng));
    LinkPartner();
    answers.clear();
    switch (c.asked) {
    case KeyingAsked::AwayBehindAReading:
    case KeyingAsked::AwayOtherUnitBack:
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(Pump([this] { return eng.testState == StateModemAbsent; }));
        Command("GETRSSI");
        ASSERT_TRUE(Pump([this] { return eng.partnerRequests.size() == 1; }));
        Command("TXON 1");
        break;
    case KeyingAsked::AwayAlone:
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(Pump([this] { return eng.testState == StateModemAbsent; }));
        Command("TXON 1");
        break;
    case KeyingAsked::WaitingBehindAReading:
        ASSERT_NO_FATAL_FAILURE(SendWhileTheUnitWaits({"GETRSSI", "TXON 1"}));
        ASSERT_EQ(eng.partnerRequests.size(), 1U);
        ASSERT_TRUE(SetDsr(false));
        break;
    case KeyingAsked::WaitingBehindAFrequency:
        ASSERT_NO_FATAL_FAILURE(SendWhileTheUnitWaits({"Freq=451.025", "Freq=452.5 TXON 1"}));
        ASSERT_EQ(eng.partnerRequests.size(), 1U);
        ASSERT_TRUE(SetDsr(false));
        break;
    }
    ASSERT_TRUE(Pump([&] { return answers.size() >= c.answersAtOnce.size(); })) << Text(eng.labelDdeSrc);
    PumpEventsUntil([] { return false; }, 50);
    EXPECT_EQ(answers, c.answersAtOnce);
    EXPECT_FALSE(eng.transmitting);
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Rx'ing");

    // Back on the cable (another unit, in one row), read and put in test mode.
    if (c.asked == KeyingAsked::AwayOtherUnitBack)
        sim.SetSerialLetters("Q");
    sim.SetListening(true);
    const std::size_t back = sim.Commands().size();
    ASSERT_TRUE(SetDsr(true));
    ASSERT_TRUE(ReadAfterReturn(eng));
    ASSERT_TRUE(InTestModeFrom(eng, back));
    Strings expected = c.answersAtOnce;
    expected.insert(expected.end(), c.answersAfter.begin(), c.answersAfter.end());
    ASSERT_TRUE(Pump([&] { return answers.size() >= expected.size() && eng.partnerRequests.empty(); }))
        << Text(eng.labelDdeSrc);
    ASSERT_TRUE(WaitIdle(eng));
    PumpEventsUntil([] { return false; }, 100); // anything more reaches the unit
    EXPECT_EQ(answers, expected);
    EXPECT_FALSE(HeardKeying(back));
    EXPECT_FALSE(sim.Keyed());
    EXPECT_FALSE(eng.transmitting);
    if (c.asked == KeyingAsked::WaitingBehindAFrequency) {
        EXPECT_EQ(eng.textRxFreq->Value(), 452500000.0); // the rest of the line was carried out
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

const AwayKeyingCase kAwayKeyingCases[] = {
    {"AwayBehindAReading", KeyingAsked::AwayBehindAReading, {"NO Tx"}, {"ddeRSSI=-90"}},
    {"AwayAlone", KeyingAsked::AwayAlone, {"NO Tx"}, {}},
    {"AwayAnotherUnitBack", KeyingAsked::AwayOtherUnitBack, {"NO Tx"}, {"ddeRSSI=-90"}},
    {"WaitingBehindAReadingAtALineEvent", KeyingAsked::WaitingBehindAReading, {"NO RSSI", "NO Tx"}, {}},
    {"WaitingBehindAFrequencyAtALineEvent", KeyingAsked::WaitingBehindAFrequency, {"OK Freq", "NO Tx"},
     {"OK Freq"}},
};

INSTANTIATE_TEST_SUITE_P(Ways, PartnerKeyingOfUnitAway, ::testing::ValuesIn(kAwayKeyingCases),
                         [](const ::testing::TestParamInfo<AwayKeyingCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// The operator's key pressed while a partner's request waits behind a step: the two are
// carried out in the order made, whatever their kinds; a switch-off with no keying waiting before
// it goes at once (the unit ends as in the order made).
struct KeyOrderCase {
    const char* name;
    Strings lines;      // the partner's, sent while the unit reads nothing
    Qt::Key key;        // then the operator's key
    Strings heads;      // what the unit receives, in order
    Strings answers;    // the partner's answers
    bool keyed;         // the unit transmits at the end
};

class OperatorKeyAfterPartner : public PipelinedPartner, public ::testing::WithParamInterface<KeyOrderCase> {};

} // namespace

TEST_P(OperatorKeyAfterPartner, IsCarriedOutAsInTheOrderMade)
{
    const KeyOrderCase& c = GetParam();
    ASSERT_TRUE(OpenInTestMode(eng));
    LinkPartner();
    if (std::string(c.name).find("Keyed") != std::string::npos) {
        Command("TXON 1");
        ASSERT_TRUE(Answered("OK Tx"));
        ASSERT_TRUE(WaitIdle(eng));
        ASSERT_TRUE(sim.Keyed());
    }
    answers.clear();
    const std::size_t from = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(SendWhileTheUnitWaits(c.lines));
    ASSERT_FALSE(eng.partnerRequests.empty());
    eng.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return eng.IsActiveChild(); }));
    QTest::keyClick(eng.focusWidget() != nullptr ? eng.focusWidget() : &eng, c.key);

    sim.SetListening(true);
    ASSERT_TRUE(Pump([&] { return answers.size() >= c.answers.size(); }, 10000)) << Text(eng.labelDdeSrc);
    ASSERT_TRUE(Pump([&] { return eng.partnerRequests.empty() && eng.testState == StateIdle; }));
    PumpEventsUntil([] { return false; }, 100); // anything more reaches the unit
    EXPECT_EQ(HeadsFrom(from), c.heads);
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(sim.Keyed(), c.keyed);
    EXPECT_EQ(eng.transmitting, c.keyed);
    EXPECT_EQ(Text(eng.labelXcvrStatus), c.keyed ? "Tx'ing" : "Rx'ing");
    if (c.key == Qt::Key_PageUp) {
        EXPECT_EQ(eng.radioParms.PwrSet, 121); // the step on the partner's setting
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

const KeyOrderCase kKeyOrderCases[] = {
    {"F6AfterKeying",
     {"Freq=451.025", "TXON 1"},
     Qt::Key_F6,
     {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXON 1", "GETRawFWPOWER", "TXOFF"},
     {"OK Freq", "OK Tx"},
     false},
    {"F6AfterKeyingBehindAReading",
     {"GETRSSI", "TXON 1"},
     Qt::Key_F6,
     {"GETRSSI", "TXON 1", "GETRawFWPOWER", "TXOFF"},
     {"ddeRSSI=-90", "OK Tx"},
     false},
    {"KeyedF5AfterSwitchOff",
     {"Freq=451.025", "TXOFF"},
     Qt::Key_F5,
     {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXON 1", "GETRawFWPOWER", "TXOFF", "TXON 1",
      "GETRawFWPOWER"},
     {"OK Freq", "OK Rx"},
     true},
    {"KeyedF6BehindAFrequencyGoesAtOnce",
     {"Freq=451.025", "GETRSSI"},
     Qt::Key_F6,
     {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXOFF", "GETRSSI"},
     {"OK Freq", "ddeRSSI=-90"},
     false},
    {"PageUpAfterAdjustment",
     {"Freq=451.025", "Adjust0=120"},
     Qt::Key_PageUp,
     {"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXOFF",
      "TJDECK00SET 00:", "TJDECK00SET 01:"},
     {"OK Freq", "OK Adjust"},
     false},
};

INSTANTIATE_TEST_SUITE_P(Ways, OperatorKeyAfterPartner, ::testing::ValuesIn(kKeyOrderCases),
                         [](const ::testing::TestParamInfo<KeyOrderCase>& info) {
                             return std::string(info.param.name);
                         });

// A partner's reading request never abandons the console's step outstanding: with the unit
// back on the cable the console reads it and enters test mode although the partner asks for
// readings meanwhile; the readings asked meanwhile are sent once test mode is entered.
TEST_F(EngDdeTest, PartnersReadingsDoNotAbandonTheReadOfAUnitBack)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    LinkPartner();
    ASSERT_TRUE(SetDsr(false));
    ASSERT_TRUE(SetDsr(true));
    ASSERT_TRUE(Pump([this] { return eng.testState == StateModemBack; }));
    const std::size_t from = sim.Commands().size();
    Command("DIAG");
    PumpEventsUntil([] { return false; }, 50);
    EXPECT_EQ(eng.testState, StateModemBack);

    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    for (int tick = 0; tick <= TestConsoleWindow::DsrReturnTicks + 1 && !service.loaded; ++tick)
        eng.timerResponse_Timer();
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    Command("GETRSSI");
    PumpEventsUntil([] { return false; }, 50);
    EXPECT_EQ(eng.testState, StateReadingParms);
    answers.clear();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(InTestModeFrom(eng, from));
    ASSERT_TRUE(Answered("ddeRSSI=-90"));
    ASSERT_TRUE(WaitIdle(eng));
    // The readings follow test mode's last command, in the order asked.
    const std::size_t entered = IndexOf("TJDECK00SET 01:", from);
    for (std::size_t i = from; i < entered; ++i)
        EXPECT_TRUE(sim.Commands()[i] != "DIAG" && sim.Commands()[i] != "GETRSSI") << sim.Commands()[i];
    EXPECT_EQ(CommandsFrom(entered + 1), (Strings{"DIAG", "GETRSSI"}));
    EXPECT_EQ(answers, Strings{"ddeRSSI=-90"});

    // Idle in test mode, the console reads for its partner at once.
    answers.clear();
    Command("GETFWPOWER");
    ASSERT_TRUE(Answered("ddePower=5"));
}

TEST_F(EngDdeTest, UnlinkedConsoleCarriesOutCommandsButNeitherAnswersNorReads)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    ASSERT_TRUE(link.Connect("DidararIV", formEngTest::DdeTopic));
    const std::size_t from = sim.Commands().size();
    ASSERT_TRUE(link.Execute("TXON 1 GETRSSI"));
    ASSERT_TRUE(WaitCommands(from + 2));
    ASSERT_TRUE(WaitIdle(eng));
    EXPECT_EQ(CommandsFrom(from), (Strings{"TXON 1", "GETRawFWPOWER"}));
    EXPECT_EQ(Text(eng.labelDdeSrc), "Source");
}

TEST_F(EngDdeTest, PartnerThatCannotBeReachedIsReportedAndItsNamesKept)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    ASSERT_TRUE(link.Connect("DidararIV", formEngTest::DdeTopic));
    ASSERT_TRUE(link.Execute("App=Nobody Topic=Cmd"));
    ASSERT_TRUE(Pump([this] { return Text(eng.labelDdeDst) == "App=Nobody Topic=Cmd"; }));
    EXPECT_TRUE(boxes.Boxes().empty()); // the link waits for the last name
    ASSERT_TRUE(link.Execute("Item=Cmd"));
    ASSERT_TRUE(Pump([this] { return !boxes.Boxes().empty(); }));
    EXPECT_EQ(boxes.LastBox().text.rfind("Unable to Connect to Nobody!", 0), 0U);
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::None);
    EXPECT_FALSE(eng.DdeLinked());

    // A later name retries with the kept ones; a name that is no DDE name never reaches a
    // socket and fails the same way.
    ASSERT_TRUE(link.Execute("App=../../tmp/x"));
    ASSERT_TRUE(Pump([this] { return boxes.Boxes().size() == 2; }));
    EXPECT_EQ(boxes.LastBox().text.rfind("Unable to Connect to ../../tmp/x!", 0), 0U);
    ASSERT_TRUE(source.Open("Cmd", "Tester"));
    ASSERT_TRUE(link.Execute("App=Tester"));
    ASSERT_TRUE(Pump([this] { return eng.DdeLinked(); }));
    EXPECT_EQ(eng.DdeDstLinkTopic(), "Tester|Cmd");
}

TEST_F(EngDdeTest, ControllerPassesItsCommandsToThePartnerConsole)
{
    // This copy serves under its own name; the partner copy is "DidararIV".
    ASSERT_TRUE(Platform::Dde::SetApplicationName("CopyA"));
    ASSERT_TRUE(OpenInTestMode(eng));
    PartnerTopic partnerConsole;
    partnerConsole.item = TestConsoleWindow::AnswerItem;
    Source partnerSource(partnerConsole);
    ASSERT_TRUE(partnerSource.Open(formEngTest::DdeTopic, "DidararIV"));

    eng.checkDdeEnable->setChecked(true);
    ASSERT_TRUE(eng.ControllerMode());
    ASSERT_TRUE(Pump([&] { return !partnerConsole.executed.empty(); }));
    EXPECT_EQ(partnerConsole.executed[0], "App=CopyA Topic=EngTest Item=labelDdeSrc");
    EXPECT_EQ(Text(eng.labelTest), "App=CopyA Topic=EngTest Item=labelDdeSrc");

    // The partner links back to the controller's answer item.
    Link back;
    Strings received;
    back.onData = [&](const std::string& /*item*/, const std::string& value) { received.push_back(value); };
    ASSERT_TRUE(back.Connect("CopyA", formEngTest::DdeTopic));
    ASSERT_TRUE(back.Advise(TestConsoleWindow::AnswerItem));
    ASSERT_TRUE(Pump([&] { return !received.empty(); }));

    const std::size_t from = sim.Commands().size();
    int f5 = KeyCodes::KeyF5;
    eng.Form_KeyDown(f5, 0);
    EXPECT_FALSE(eng.partnerTransmitting); // shown once the partner says it keyed
    partnerSource.ItemChanged(TestConsoleWindow::AnswerItem, "OK Tx");
    ASSERT_TRUE(Pump([&] { return eng.partnerTransmitting; }));
    EXPECT_FALSE(eng.transmitting); // the partner's keying, not this cable's unit's
    eng.timerDiagnostics_Timer();
    EXPECT_EQ(eng.testState, StateIdle); // the controller itself waits for nothing
    ASSERT_TRUE(Pump([&] { return received.size() >= 3; }));
    EXPECT_EQ(Strings(received.end() - 2, received.end()), (Strings{"TXON 1", "DIAG"}));
    PumpEventsUntil([] { return false; }, 50);
    EXPECT_EQ(sim.Commands().size(), from); // nothing went to this copy's modem

    // The partner's answers show in the destination; the controller ignores them.
    partnerSource.ItemChanged(TestConsoleWindow::AnswerItem, "TXON 5");
    ASSERT_TRUE(Pump([&] { return Text(eng.labelDdeDst) == "TXON 5"; }));
    EXPECT_EQ(sim.Commands().size(), from);

    // Clearing the box ends controller mode without a message.
    eng.checkDdeEnable->setChecked(false);
    EXPECT_FALSE(eng.ControllerMode());
    EXPECT_FALSE(eng.DdeLinked());
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The power a partner tells is shown only when a unit can report it: a plain decimal number of
// watts from 0 to 3276.7; any other text leaves the meter as it was.
TEST_F(EngDdeTest, ControllerShowsOnlyAPowerAUnitCanReport)
{
    ASSERT_TRUE(Platform::Dde::SetApplicationName("CopyA"));
    ASSERT_TRUE(OpenInTestMode(eng));
    PartnerTopic partnerConsole;
    partnerConsole.item = TestConsoleWindow::AnswerItem;
    Source partnerSource(partnerConsole);
    ASSERT_TRUE(partnerSource.Open(formEngTest::DdeTopic, "DidararIV"));
    eng.checkDdeEnable->setChecked(true);
    ASSERT_TRUE(eng.ControllerMode());
    ASSERT_TRUE(Pump([&] { return !partnerConsole.executed.empty(); }));
    const auto tell = [&](const std::string& text) {
        partnerSource.ItemChanged(TestConsoleWindow::AnswerItem, text);
        return Pump([&] { return Text(eng.labelDdeDst) == text; });
    };
    ASSERT_TRUE(tell("OK Tx"));
    ASSERT_TRUE(eng.partnerTransmitting);

    const struct {
        const char* power;
        const char* shown; // nullptr: the meter keeps "1.0 W"
    } cases[] = {
        {"5.5", "5.5 W"},
        {"0", "0.0 W"},
        {"3276.7", "3276.7 W"},
        {"2.5E-07", "0.0 W"},
        {"1e39", nullptr},    // beyond a single
        {"-1e308", nullptr},  // likewise, and negative
        {"3276.8", nullptr},  // beyond what a unit reports
        {"-0.5", nullptr},
        {"&O777", nullptr},   // a radix form
        {"&H10", nullptr},
        {"1e", nullptr},
        {"5.5 W", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.power);
        ASSERT_TRUE(tell("ddePower=1"));
        ASSERT_EQ(Text(eng.labelCurrentLevel), "1.0 W");
        ASSERT_TRUE(tell(std::string("ddePower=") + c.power));
        EXPECT_EQ(Text(eng.labelCurrentLevel), c.shown != nullptr ? c.shown : "1.0 W");
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

TEST_F(EngDdeTest, TwoCopiesUnderOneNameControllerReachesTheOtherCopy)
{
    // Both copies serve "DidararIV|EngTest"; the other copy runs in a process of its own.
    ASSERT_EQ(Platform::Dde::ApplicationName(), "DidararIV");
    ASSERT_TRUE(OpenInTestMode(eng));
    EXPECT_EQ(eng.DdeServedTopic(), formEngTest::DdeTopic);
    QProcess copy;
    copy.start(QStringLiteral(DDE_COPY_PROGRAM),
               {QString::fromStdString(*Platform::Dde::SocketFolder()), QStringLiteral("DidararIV")});
    ASSERT_TRUE(copy.waitForStarted());
    std::string said;
    const auto heard = [&](const std::string& line) {
        return Pump([&] {
            said += copy.readAllStandardOutput().toStdString();
            return said.find(line + "\n") != std::string::npos;
        });
    };
    ASSERT_TRUE(heard("READY")) << said;

    // The controller links to the other copy's console, never to its own, and the other copy
    // links back to this one.
    eng.checkDdeEnable->setChecked(true);
    ASSERT_TRUE(eng.ControllerMode());
    ASSERT_TRUE(heard("EXEC App=DidararIV Topic=EngTest Item=labelDdeSrc")) << said;
    ASSERT_TRUE(heard("LINKED")) << said;

    // F5 reaches the other copy; nothing goes to this copy's modem.
    const std::size_t from = sim.Commands().size();
    int f5 = KeyCodes::KeyF5;
    eng.Form_KeyDown(f5, 0);
    ASSERT_TRUE(heard("DATA TXON 1")) << said;
    EXPECT_EQ(sim.Commands().size(), from);
    EXPECT_TRUE(boxes.Boxes().empty());

    copy.closeWriteChannel();
    EXPECT_TRUE(copy.waitForFinished(5000));
}

TEST_F(EngDdeTest, ControllerWithoutAnotherCopyIsToldSo)
{
    // Only this copy serves the console: the controller does not link to itself.
    ASSERT_TRUE(OpenInTestMode(eng));
    eng.checkDdeEnable->setChecked(true);
    EXPECT_FALSE(eng.ControllerMode());
    EXPECT_FALSE(eng.checkDdeEnable->isChecked());
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text.rfind("Unable to Connect to DidararIV!", 0), 0U);
}

TEST_F(EngDdeTest, PartnerMarkupShowsAsPlainText)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    LinkPartner();
    Command("<b>Hello</b> &amp; <img src=x>");
    ASSERT_TRUE(Pump([this] { return Text(eng.labelDdeDst) == "<b>Hello</b> &amp; <img src=x>"; }));
    for (const QLabel* label : {eng.labelDdeDst, eng.labelDdeSrc, eng.labelTest})
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

// ---- The controller and a partner copy with a unit of its own ----------------------------------

namespace {

// This copy's console controls the console of another running copy (a process of its own with
// its own simulated unit); both serve under the program's name.
class ControllerOfCopy : public ConsoleTest {
protected:
    void StartPartner(PartnerCopyProcess& copy)
    {
        ASSERT_TRUE(copy.Start(ENGTEST_PARTNER_PROGRAM, *Platform::Dde::SocketFolder())) << Said(copy);
    }

    // "DDE En:" ticked: the partner links back and tells its keying.
    void Control(PartnerCopyProcess& copy)
    {
        const std::size_t mark = copy.Mark();
        eng.checkDdeEnable->setChecked(true);
        ASSERT_TRUE(eng.ControllerMode());
        ASSERT_TRUE(copy.Heard("LINK App=DidararIV Topic=EngTest Item=labelDdeSrc", mark)) << Said(copy);
        ASSERT_TRUE(Pump([this] { return Text(eng.labelDdeDst).rfind("ddeTx=", 0) == 0; }))
            << Text(eng.labelDdeDst) << "\n" << Said(copy);
    }

    // F5 as the operator presses it: the partner's unit keyed.
    void KeyPartner(PartnerCopyProcess& copy)
    {
        const std::size_t mark = copy.Mark();
        QTest::keyClick(eng.focusWidget() != nullptr ? eng.focusWidget() : &eng, Qt::Key_F5);
        ASSERT_TRUE(copy.Heard("KEYED 1", mark)) << Said(copy);
        ASSERT_TRUE(copy.Heard("> GETRawFWPOWER", mark)) << Said(copy);
        EXPECT_EQ(copy.CommandsFrom(mark), (Strings{"TXON 1", "GETRawFWPOWER"}));
        ASSERT_TRUE(Pump([this] { return Text(eng.labelDdeDst) == "OK Tx"; }));
        EXPECT_EQ(Text(eng.labelXcvrStatus), "Tx'ing");
    }

    // The requests of `ticks` diagnostics ticks, as the controller passes them to the partner.
    Strings Polls(int ticks)
    {
        Strings asked;
        for (int tick = 0; tick < ticks; ++tick) {
            eng.timerDiagnostics_Timer();
            asked.push_back(Text(eng.labelDdeSrc));
        }
        return asked;
    }

    // The requests of two diagnostics ticks, as the partner is asked them; the partner's unit
    // has had them and the partner's answer to the level reading has come back. The partner's
    // hot link on this console's answer item may still be on its way when the first tick
    // comes: the partner then gets that request as the item's present value when the link is
    // accepted, and a second tick before that would have replaced it there. So the second
    // tick comes once the partner's unit has had the first request.
    Strings TwoPolls(PartnerCopyProcess& copy)
    {
        const std::size_t mark = copy.Mark();
        Strings asked;
        for (int tick = 0; tick < 2; ++tick) {
            asked.push_back(Polls(1).front());
            EXPECT_TRUE(copy.Heard("> " + asked.back(), mark)) << Said(copy);
        }
        EXPECT_TRUE(Pump([this] {
            const std::string answer = Text(eng.labelDdeDst);
            return answer.rfind("ddeRSSI=", 0) == 0 || answer.rfind("ddePower=", 0) == 0;
        })) << Text(eng.labelDdeDst);
        std::sort(asked.begin(), asked.end());
        return asked;
    }

    // The partner entered test mode on its unit (its commands from line `from` on) and is idle.
    static bool InTestModeAgain(PartnerCopyProcess& copy, std::size_t from)
    {
        return Pump([&] {
            const Strings commands = copy.CommandsFrom(from);
            const bool entered = std::any_of(commands.begin(), commands.end(), [](const std::string& c) {
                return c.rfind("TJDECK00SET 01:", 0) == 0;
            });
            const Strings& lines = copy.Lines();
            const auto state = std::find_if(lines.rbegin(), lines.rend(),
                                            [](const std::string& line) { return line.rfind("STATE ", 0) == 0; });
            return entered && state != lines.rend() && *state == "STATE " + std::to_string(StateIdle);
        });
    }

    static std::string Said(PartnerCopyProcess& copy)
    {
        std::string all;
        for (const std::string& line : copy.Lines())
            all += line + "\n";
        return all;
    }

    static std::string Text(const QLabel* label) { return label->text().toStdString(); }

    formEngTest& eng = GlobalWindow<formEngTest>();
};

enum class LetGo { WindowClosed, CloseBox, BoxCleared, ProgramQuits };

struct LetGoCase {
    const char* name;
    LetGo how;
};

class ControllerLetsGo : public ControllerOfCopy, public ::testing::WithParamInterface<LetGoCase> {};

} // namespace

// The keying the controller passed on ends when it lets go of the partner: the partner's unit
// is told "TXOFF" (by the partner console) and stops transmitting; nothing keys this copy's unit.
TEST_P(ControllerLetsGo, ThePartnersUnitIsSwitchedOff)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    PartnerCopyProcess copy;
    ASSERT_NO_FATAL_FAILURE(StartPartner(copy));
    ASSERT_NO_FATAL_FAILURE(Control(copy));
    const std::size_t own = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(KeyPartner(copy));
    EXPECT_TRUE(eng.keyedPartner);

    const std::size_t mark = copy.Mark();
    switch (GetParam().how) {
    case LetGo::WindowClosed:
        eng.buttonClose->click();
        break;
    case LetGo::CloseBox:
        eng.Unload(ToolWindow::UnloadMode::ControlMenu);
        break;
    case LetGo::BoxCleared:
        eng.checkDdeEnable->setChecked(false);
        EXPECT_FALSE(eng.DdeLinked());
        EXPECT_EQ(Text(eng.labelXcvrStatus), "Rx'ing");
        break;
    case LetGo::ProgramQuits:
        eng.Unload(ToolWindow::UnloadMode::MdiForm);
        break;
    }
    if (GetParam().how != LetGo::BoxCleared) {
        ASSERT_TRUE(Pump([this] { return !eng.loaded; }, 15000));
    }
    ASSERT_TRUE(copy.Heard("KEYED 0", mark)) << Said(copy);
    ASSERT_TRUE(copy.Heard("LINK Link Closed!!!", mark)) << Said(copy);
    PumpEventsUntil([] { return false; }, 100); // anything more reaches the partner's unit
    EXPECT_EQ(copy.CommandsFrom(mark), Strings{"TXOFF"});
    EXPECT_FALSE(copy.Keyed());
    EXPECT_FALSE(eng.keyedPartner);
    EXPECT_FALSE(eng.partnerTransmitting);
    EXPECT_FALSE(HeardKeying(own));
    EXPECT_FALSE(sim.Keyed());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

const LetGoCase kLetGoCases[] = {
    {"WindowClosed", LetGo::WindowClosed},
    {"CloseBox", LetGo::CloseBox},
    {"BoxCleared", LetGo::BoxCleared},
    {"ProgramQuits", LetGo::ProgramQuits},
};

INSTANTIATE_TEST_SUITE_P(Ways, ControllerLetsGo, ::testing::ValuesIn(kLetGoCases),
                         [](const ::testing::TestParamInfo<LetGoCase>& info) { return std::string(info.param.name); });

// The partner's keying ends without the controller: the partner program ends and is started
// again, or its unit restarts (as after a firmware load). The controller stops showing "Tx'ing"
// and asks the partner for its RSSI, not its forward power; the keying is no longer the
// controller's to end.
TEST_F(ControllerOfCopy, PartnersKeyingEndedWithoutTheControllerIsShown)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    auto copy = std::make_unique<PartnerCopyProcess>();
    ASSERT_NO_FATAL_FAILURE(StartPartner(*copy));
    ASSERT_NO_FATAL_FAILURE(Control(*copy));
    ASSERT_NO_FATAL_FAILURE(KeyPartner(*copy));

    // The partner program ends and is started again.
    ASSERT_TRUE(copy->Quit());
    ASSERT_TRUE(Pump([this] { return !eng.DdeLinked() && !eng.checkDdeEnable->isChecked(); }));
    EXPECT_FALSE(eng.partnerTransmitting);
    EXPECT_FALSE(eng.keyedPartner);
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Rx'ing");
    copy = std::make_unique<PartnerCopyProcess>();
    ASSERT_NO_FATAL_FAILURE(StartPartner(*copy));
    ASSERT_FALSE(copy->Keyed());
    // The new partner links back to the controller's answer item, which still says "TXON 1":
    // that is no command to it.
    ASSERT_NO_FATAL_FAILURE(Control(*copy));
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Rx'ing");
    EXPECT_FALSE(eng.partnerTransmitting);
    EXPECT_EQ(TwoPolls(*copy), (Strings{"DIAG", "GETRSSI"}));
    EXPECT_EQ(copy->CommandsFrom(0), (Strings{"DIAG", "GETRSSI"}));
    EXPECT_FALSE(copy->Keyed());

    // Keyed again, then the partner's unit restarts.
    ASSERT_NO_FATAL_FAILURE(KeyPartner(*copy));
    const std::size_t mark = copy->Mark();
    copy->Tell("RESTART");
    ASSERT_TRUE(copy->Heard("KEYED 0", mark)) << Said(*copy);
    ASSERT_TRUE(Pump([this] { return Text(eng.labelXcvrStatus) == "Rx'ing"; })) << Text(eng.labelDdeDst);
    EXPECT_FALSE(eng.partnerTransmitting);
    EXPECT_FALSE(eng.keyedPartner);
    // The partner reads its unit again and enters test mode; then it takes the polls.
    ASSERT_TRUE(InTestModeAgain(*copy, mark)) << Said(*copy);
    EXPECT_EQ(TwoPolls(*copy), (Strings{"DIAG", "GETRSSI"}));
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// The controller's F6 while another window's job holds the partner's line: the partner keeps
// the switch-off and tells that its unit still transmits, which the controller shows; when the
// job lets go of the line the partner's unit gets its "TXOFF" and the controller shows "Rx'ing".
TEST_F(ControllerOfCopy, SwitchOffWhileThePartnersLineIsHeldFollowsTheJob)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    PartnerCopyProcess copy;
    ASSERT_NO_FATAL_FAILURE(StartPartner(copy));
    ASSERT_NO_FATAL_FAILURE(Control(copy));
    ASSERT_NO_FATAL_FAILURE(KeyPartner(copy));
    const std::size_t own = sim.Commands().size();

    std::size_t mark = copy.Mark();
    copy.Tell("HOLDLINE");
    ASSERT_TRUE(copy.Heard("HELD", mark)) << Said(copy);
    QTest::keyClick(eng.focusWidget() != nullptr ? eng.focusWidget() : &eng, Qt::Key_F6);
    ASSERT_TRUE(Pump([this] { return Text(eng.labelDdeDst) == KeyingReport(true); })) << Text(eng.labelDdeDst);
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Tx'ing");
    EXPECT_TRUE(eng.partnerTransmitting);
    PumpEventsUntil([] { return false; }, 3 * TestConsoleWindow::PartnerOwedInterval);
    EXPECT_EQ(copy.CommandsFrom(mark), Strings{});
    EXPECT_TRUE(copy.Keyed());

    mark = copy.Mark();
    copy.Tell("FREELINE");
    ASSERT_TRUE(copy.Heard("KEYED 0", mark)) << Said(copy);
    ASSERT_TRUE(Pump([this] { return Text(eng.labelDdeDst) == "OK Rx"; })) << Text(eng.labelDdeDst);
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Rx'ing");
    EXPECT_FALSE(eng.partnerTransmitting);
    EXPECT_FALSE(eng.keyedPartner);
    PumpEventsUntil([] { return false; }, 100); // anything more reaches the partner's unit
    EXPECT_EQ(copy.CommandsFrom(mark), Strings{"TXOFF"});
    EXPECT_FALSE(copy.Keyed());
    EXPECT_EQ(CommandsFrom(own), Strings{});
    EXPECT_FALSE(sim.Keyed());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// The partner keyed by its own operator: the controller shows it (while linked, and after its
// window was closed and opened again), its meter shows the forward power the partner reports,
// and letting go leaves that keying alone.
TEST_F(ControllerOfCopy, ShowsThePartnersOwnKeyingAndReportedPower)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    PartnerCopyProcess copy;
    ASSERT_NO_FATAL_FAILURE(StartPartner(copy));
    ASSERT_NO_FATAL_FAILURE(Control(copy));
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Rx'ing");

    const std::size_t mark = copy.Mark();
    copy.Tell("F5");
    ASSERT_TRUE(copy.Heard("KEYED 1", mark)) << Said(copy);
    ASSERT_TRUE(Pump([this] { return Text(eng.labelXcvrStatus) == "Tx'ing"; })) << Text(eng.labelDdeDst);
    EXPECT_TRUE(eng.partnerTransmitting);
    EXPECT_FALSE(eng.keyedPartner);

    // Closed and opened again: the controller shows the partner transmitting.
    eng.buttonClose->click();
    ASSERT_TRUE(Pump([this] { return !eng.loaded; }, 15000));
    ASSERT_TRUE(copy.Heard("LINK Link Closed!!!", mark)) << Said(copy);
    ASSERT_TRUE(OpenInTestMode(eng));
    ASSERT_NO_FATAL_FAILURE(Control(copy));
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Tx'ing");
    EXPECT_EQ(Text(eng.labelTitleLevel), "Fwd Pwr");
    EXPECT_EQ(TwoPolls(copy), (Strings{"DIAG", "GETFWPOWER"}));
    // The partner's unit reads 5.0 W.
    ASSERT_TRUE(Pump([this] { return Text(eng.labelCurrentLevel) == "5.0 W"; })) << Text(eng.labelDdeDst);

    // Letting go ends no keying the controller did not make.
    const std::size_t linked = copy.Mark();
    eng.checkDdeEnable->setChecked(false);
    ASSERT_TRUE(copy.Heard("LINK Link Closed!!!", linked)) << Said(copy);
    PumpEventsUntil([] { return false; }, 200); // anything more reaches the partner's unit
    // (The polls reached the partner's unit; no "TXOFF" did.)
    EXPECT_EQ(copy.CommandsFrom(mark), (Strings{"TXON 1", "GETRawFWPOWER", "DIAG", "GETFWPOWER"}));
    EXPECT_TRUE(copy.Keyed());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

// ---- The partner's unit away, back, reseated or restarted -------------------------------------

namespace {

enum class PartnerUnit {
    Away,        // DSR down at the partner
    BackNotRead, // DSR back, the unit not read again yet
};

struct PartnerUnitCase {
    const char* name;
    PartnerUnit state;
};

class ControllerOfUnreadPartner : public ControllerOfCopy, public ::testing::WithParamInterface<PartnerUnitCase> {};

enum class PartnerUnitEvent {
    Reseated,  // DSR falls and rises; the partner's ticks wait for the unit and read it
    Restarted, // the unit's restart frame; the partner reads it at once
};

struct PartnerEventCase {
    const char* name;
    PartnerUnitEvent event;
};

class ControllerOfReturningPartner : public ControllerOfCopy,
                                     public ::testing::WithParamInterface<PartnerEventCase> {};

} // namespace

// The partner cannot key a unit it has not read: the controller's F5 is answered "NO Tx", no
// "TXON" reaches the partner's unit, and the controller shows "Rx'ing" and asks for RSSI, not
// for power; the partner keeps nothing for its unit's read.
TEST_P(ControllerOfUnreadPartner, F5IsRefusedAndTheControllerShowsReceiving)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    PartnerCopyProcess copy;
    ASSERT_NO_FATAL_FAILURE(StartPartner(copy));
    ASSERT_NO_FATAL_FAILURE(Control(copy));
    const std::size_t mark = copy.Mark();
    copy.Tell("AWAY");
    ASSERT_TRUE(copy.Heard("STATE " + std::to_string(StateModemAbsent), mark)) << Said(copy);
    if (GetParam().state == PartnerUnit::BackNotRead) {
        copy.Tell("BACK");
        ASSERT_TRUE(copy.Heard("STATE " + std::to_string(StateModemBack), mark)) << Said(copy);
    }

    QTest::keyClick(eng.focusWidget() != nullptr ? eng.focusWidget() : &eng, Qt::Key_F5);
    EXPECT_EQ(Text(eng.labelDdeSrc), "TXON 1");
    ASSERT_TRUE(Pump([this] { return Text(eng.labelDdeDst) == "NO Tx"; })) << Text(eng.labelDdeDst) << "\n"
                                                                             << Said(copy);
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Rx'ing");
    EXPECT_EQ(Text(eng.labelTitleLevel), "RSSI");
    EXPECT_FALSE(eng.partnerTransmitting);
    EXPECT_FALSE(eng.keyedPartner);
    Strings asked = Polls(4);
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (Strings{"DIAG", "DIAG", "GETRSSI", "GETRSSI"}));

    PumpEventsUntil([] { return false; }, 200); // anything sent reaches the partner's unit
    for (const std::string& command : copy.CommandsFrom(mark))
        EXPECT_NE(command.rfind("TXON", 0), 0U) << command;
    EXPECT_FALSE(copy.Keyed());
    EXPECT_FALSE(HeardKeying(0));
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

const PartnerUnitCase kPartnerUnitCases[] = {
    {"Away", PartnerUnit::Away},
    {"BackNotRead", PartnerUnit::BackNotRead},
};

INSTANTIATE_TEST_SUITE_P(Ways, ControllerOfUnreadPartner, ::testing::ValuesIn(kPartnerUnitCases),
                         [](const ::testing::TestParamInfo<PartnerUnitCase>& info) {
                             return std::string(info.param.name);
                         });

// The partner's unit reseated or restarted while the controller polls: the polls that come
// while the partner waits for its unit or reads it abandon nothing; the partner reads its unit
// and enters test mode, the controller's next F5 keys that unit once, and F6 switches it off.
TEST_P(ControllerOfReturningPartner, PartnerReadsItsUnitAndTheNextF5KeysIt)
{
    ASSERT_TRUE(OpenInTestMode(eng));
    PartnerCopyProcess copy;
    ASSERT_NO_FATAL_FAILURE(StartPartner(copy));
    ASSERT_NO_FATAL_FAILURE(Control(copy));
    ASSERT_NO_FATAL_FAILURE(KeyPartner(copy));

    const std::size_t mark = copy.Mark();
    copy.Tell("HOLD"); // the partner's read waits until the controller has polled during it
    // Each phase gets one poll, so that the partner hears a request other than the one before.
    const auto pollHeard = [&](const char* what) {
        const Strings asked = Polls(1);
        ASSERT_TRUE(copy.Heard("HEARD " + asked.back(), mark)) << what << "\n" << Said(copy);
    };
    if (GetParam().event == PartnerUnitEvent::Reseated) {
        copy.Tell("AWAY");
        ASSERT_TRUE(copy.Heard("STATE " + std::to_string(StateModemAbsent), mark)) << Said(copy);
        copy.Tell("BACK");
        ASSERT_TRUE(copy.Heard("STATE " + std::to_string(StateModemBack), mark)) << Said(copy);
        ASSERT_TRUE(Pump([this] { return Text(eng.labelXcvrStatus) == "Rx'ing"; })) << Text(eng.labelDdeDst);
        ASSERT_NO_FATAL_FAILURE(pollHeard("while the partner waits for its unit"));
        for (int tick = 0; tick <= TestConsoleWindow::DsrReturnTicks + 1; ++tick)
            copy.Tell("TICK");
    } else {
        copy.Tell("RESTART");
        ASSERT_TRUE(copy.Heard("KEYED 0", mark)) << Said(copy);
    }
    ASSERT_TRUE(copy.Heard("READING", mark)) << Said(copy);
    ASSERT_TRUE(Pump([this] { return Text(eng.labelXcvrStatus) == "Rx'ing"; })) << Text(eng.labelDdeDst);
    EXPECT_FALSE(eng.keyedPartner);
    ASSERT_NO_FATAL_FAILURE(pollHeard("while the partner reads its unit"));
    copy.Tell("READ");

    // The partner enters test mode on its unit, as with no controller.
    ASSERT_TRUE(InTestModeAgain(copy, mark)) << Said(copy);
    Strings heads;
    for (const std::string& command : copy.CommandsFrom(mark))
        heads.push_back(command.substr(0, command.find_first_of(" :")));
    EXPECT_NE(std::find(heads.begin(), heads.end(), "ONTP"), heads.end()) << Said(copy);
    EXPECT_EQ(std::count(heads.begin(), heads.end(), "DIAG") + std::count(heads.begin(), heads.end(), "GETRSSI"), 0)
        << Said(copy);
    EXPECT_EQ(std::count(heads.begin(), heads.end(), "TXON"), 0) << Said(copy);

    // The controller's next F5 keys it, once; F6 switches it off.
    const std::size_t keyed = copy.Mark();
    ASSERT_NO_FATAL_FAILURE(KeyPartner(copy));
    const std::size_t off = copy.Mark();
    QTest::keyClick(eng.focusWidget() != nullptr ? eng.focusWidget() : &eng, Qt::Key_F6);
    ASSERT_TRUE(copy.Heard("KEYED 0", off)) << Said(copy);
    ASSERT_TRUE(Pump([this] { return Text(eng.labelDdeDst) == "OK Rx"; })) << Text(eng.labelDdeDst);
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Rx'ing");
    PumpEventsUntil([] { return false; }, 100); // anything more reaches the partner's unit
    EXPECT_EQ(copy.CommandsFrom(keyed), (Strings{"TXON 1", "GETRawFWPOWER", "TXOFF"}));
    EXPECT_FALSE(copy.Keyed());
    EXPECT_FALSE(HeardKeying(0));
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

const PartnerEventCase kPartnerEventCases[] = {
    {"Reseated", PartnerUnitEvent::Reseated},
    {"Restarted", PartnerUnitEvent::Restarted},
};

INSTANTIATE_TEST_SUITE_P(Ways, ControllerOfReturningPartner, ::testing::ValuesIn(kPartnerEventCases),
                         [](const ::testing::TestParamInfo<PartnerEventCase>& info) {
                             return std::string(info.param.name);
                         });
