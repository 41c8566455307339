// What the test consoles key and write after the unit on their cable was read again.
//
// The engineering console as its partner's controller ("DDE En:" ticked, a partner copy
// linked): F5 keys the partner, and nothing the console does afterwards (an activation, F9, a
// power step, the return of its own unit, F6) keys the unit on its own cable; F6 leaves that
// unit unkeyed; the level meter shows the partner's keying. Without controller mode F5 keys
// the unit on the cable.
//
// The production console's F10 after a read of the unit (after a save cut by a pull, keyed or
// not, after DSR came back, after F9): the tune points it writes are the unit's own, value by
// value, never the deck's present setting read from the unit in place of a point.
//
// Both consoles: the unit keyed (A) pulled while it transmits, another unit (B) put on and
// read, then A back: A is switched off at its read, with or without serial numbers (without
// them the operator says at B's read that B is another unit, and at A's that A is the unit
// left keyed), and the console holds A's set, not B's.
// The same with the console closed while B is on the cable, B having sent its restart frame
// or not: A back with no window open is switched off at its read.
// Both consoles with neither unit serialled, B read with nothing from B, its restart frame or
// another window's switch-off, the console closed or left open, the operator's answer either
// way: only his No leaves A to the link, whose read switches A off at its return.
#include "prodtest_fixture.h"

#include "foundation/ui/keys.h"
#include "foundation/ui/windowservices.h"
#include "modem/zoruvurtx.h"
#include "params/deckblocks.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitword.h"
#include "paramui/ui/formparmsrdwr.h"
#include "platform/serialcontrol.h"
#include "prodtest/ui/formengtest.h"
#include "prodtest/ui/formprodtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace TestConsole;

namespace {

// A console test whose cable's DSR line the test sets (the pseudo-terminal reads as a cable
// with DSR asserted unless told otherwise).
class ConsoleLineTest : public ConsoleTest {
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        TestRadSpecs.RxOffset = 1;
        TestRadSpecs.TxOffset = 4;
        TestRadSpecs.RssiThreshold = 30;
    }

    void TearDown() override
    {
        Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
        Platform::Dde::SetApplicationName("DidararIV");
        ConsoleTest::TearDown();
    }

    static void Key(TestConsoleWindow& w, int keyCode)
    {
        w.Form_KeyDown(keyCode, 0);
    }

    static std::string Text(const QLabel* label) { return label->text().toStdString(); }

    // A second unit for the same cable, off it for now: this unit's image with a transmitter
    // time-out of its own; serialled "BCE", else both units without a serial number.
    void PrepareOtherUnit(SimModem& other, bool serialled)
    {
        ModemParmImage image = unit;
        image.Dev0.TxTimeout = 45;
        other.SetListening(false);
        SimModemImage::LoadDeviceLists(other, image);
        other.SetReply("DECK00NOVPARD", DeckReply(image, 1));
        if (serialled) {
            other.SetSerialLetters("BCE");
        } else {
            sim.SetSerialLetters("P");
            other.SetSerialLetters("P");
        }
    }

    // The cable moves from `from` to `to`: DSR falls, the unit there changes, DSR rises.
    bool Move(SimModem& from, SimModem& to)
    {
        if (!SetDsr(false))
            return false;
        from.SetListening(false);
        to.SetListening(true);
        to.SetSilent(false);
        return SetDsr(true);
    }
};

// ---- The engineering console as its partner's controller ----------------------------------

enum class AfterPartnerKeyed {
    Activation,     // the console activated again: test mode entered again
    ReadAgain,      // F9
    PowerSteps,     // PgUp and PgDn on the power setting
    LocalUnitBack,  // the partner keyed while this cable's unit is away; the unit back, read
    PartnerUnkeyed, // F6
};

struct ControllerCase {
    const char* name;
    AfterPartnerKeyed after;
    // The operator had keyed the unit on this cable (F5) before he ticked "DDE En:".
    bool localKeyedBefore;
};

void PrintTo(const ControllerCase& row, std::ostream* out) { *out << row.name; }

class EngController : public ConsoleLineTest, public ::testing::WithParamInterface<ControllerCase> {
protected:
    // The partner copy's console: its topic under the program's name, its answer item.
    class PartnerConsole final : public Platform::Dde::TopicHandler {
    public:
        std::vector<std::string> executed;
        bool DdeExecute(const std::string& command) override
        {
            executed.push_back(command);
            return true;
        }
        bool DdePoke(const std::string&, const std::string&) override { return false; }
        std::optional<std::string> DdeItemValue(const std::string& name) override
        {
            if (name != TestConsoleWindow::AnswerItem)
                return std::nullopt;
            return std::string();
        }
    };

    // The partner copy's console is reached under the program's own name.
    void LinkPartner()
    {
        ASSERT_TRUE(partnerSource.Open(formEngTest::DdeTopic, "DidararIV"));
        eng.checkDdeEnable->setChecked(true);
        ASSERT_TRUE(eng.ControllerMode());
        ASSERT_TRUE(Pump([&] { return !partner.executed.empty(); }));
    }

    formEngTest& eng = GlobalWindow<formEngTest>();
    PartnerConsole partner;
    Platform::Dde::Source partnerSource{partner};
};

TEST_P(EngController, OnlyTheOperatorsOwnKeyKeysTheUnitOnThisCable)
{
    const ControllerCase& row = GetParam();
    // This copy serves under its own name; the partner copy is "DidararIV".
    ASSERT_TRUE(Platform::Dde::SetApplicationName("CopyA"));
    ASSERT_TRUE(OpenInTestMode(eng));
    if (row.localKeyedBefore) {
        Key(eng, KeyCodes::KeyF5);
        ASSERT_TRUE(Pump([&] { return sim.Keyed() && eng.testState == StateIdle; }));
    }
    ASSERT_NO_FATAL_FAILURE(LinkPartner());
    if (row.after == AfterPartnerKeyed::LocalUnitBack) {
        // The unit on this cable is away when the partner is keyed.
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(Pump([&] { return eng.testState == StateModemAbsent; }));
    }
    const std::size_t from = sim.Commands().size();

    // F5 keys the partner: its answer item says "TXON", the meter shows the partner keyed once
    // the partner answers that it keyed its unit, and nothing goes to this cable's unit.
    Key(eng, KeyCodes::KeyF5);
    EXPECT_EQ(Text(eng.labelDdeSrc), "TXON 1");
    EXPECT_FALSE(eng.partnerTransmitting);
    partnerSource.ItemChanged(TestConsoleWindow::AnswerItem, "OK Tx");
    ASSERT_TRUE(Pump([&] { return eng.partnerTransmitting; }));
    EXPECT_EQ(eng.transmitting, row.localKeyedBefore);
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Tx'ing");
    PumpEventsUntil([] { return false; }, 50);
    EXPECT_EQ(sim.Commands().size(), from);

    switch (row.after) {
    case AfterPartnerKeyed::Activation: {
        eng.SetFocusToWindow();
        ASSERT_TRUE(Pump([&] { return eng.IsActiveChild(); }));
        const std::size_t mark = sim.Commands().size();
        eng.Form_Activate();
        ASSERT_TRUE(InTestModeFrom(eng, mark));
        break;
    }
    case AfterPartnerKeyed::ReadAgain: {
        const std::size_t mark = sim.Commands().size();
        Key(eng, KeyCodes::KeyF9);
        ASSERT_TRUE(RunParameterRead());
        ASSERT_TRUE(InTestModeFrom(eng, mark));
        break;
    }
    case AfterPartnerKeyed::PowerSteps:
        for (int key : {KeyCodes::KeyPageUp, KeyCodes::KeyPageDown}) {
            const std::size_t mark = sim.Commands().size();
            Key(eng, key);
            ASSERT_TRUE(InTestModeFrom(eng, mark));
        }
        break;
    case AfterPartnerKeyed::LocalUnitBack: {
        const std::size_t mark = sim.Commands().size();
        ASSERT_TRUE(SetDsr(true));
        ASSERT_TRUE(ReadAfterReturn(eng));
        ASSERT_TRUE(InTestModeFrom(eng, mark));
        break;
    }
    case AfterPartnerKeyed::PartnerUnkeyed:
        Key(eng, KeyCodes::KeyF6);
        EXPECT_EQ(Text(eng.labelDdeSrc), "TXOFF");
        EXPECT_FALSE(eng.partnerTransmitting);
        EXPECT_EQ(Text(eng.labelXcvrStatus), "Rx'ing");
        ASSERT_TRUE(WaitIdle(eng));
        break;
    }
    // The console's polls while the partner is keyed ask the partner, not this cable's unit.
    for (int tick = 0; tick < 2; ++tick) {
        eng.timerDiagnostics_Timer();
        ASSERT_TRUE(WaitIdle(eng));
    }
    PumpEventsUntil([] { return false; }, 200); // what was sent reaches the unit
    EXPECT_FALSE(HeardKeying(from));
    EXPECT_FALSE(sim.Keyed());
    EXPECT_FALSE(eng.transmitting);
    EXPECT_EQ(eng.partnerTransmitting, row.after != AfterPartnerKeyed::PartnerUnkeyed);
    EXPECT_EQ(Text(eng.labelXcvrStatus), row.after == AfterPartnerKeyed::PartnerUnkeyed ? "Rx'ing" : "Tx'ing");

    // Out of controller mode the meter shows this cable's unit: not keyed.
    eng.checkDdeEnable->setChecked(false);
    EXPECT_FALSE(eng.ControllerMode());
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Rx'ing");
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

const ControllerCase kControllerCases[] = {
    {"Activation", AfterPartnerKeyed::Activation, false},
    {"ReadAgain", AfterPartnerKeyed::ReadAgain, false},
    {"PowerSteps", AfterPartnerKeyed::PowerSteps, false},
    {"LocalUnitBack", AfterPartnerKeyed::LocalUnitBack, false},
    {"PartnerUnkeyed", AfterPartnerKeyed::PartnerUnkeyed, false},
    // F6 also unkeys the unit on this cable that the operator keyed before controller mode.
    {"PartnerUnkeyedLocalKeyedBefore", AfterPartnerKeyed::PartnerUnkeyed, true},
};

INSTANTIATE_TEST_SUITE_P(Acts, EngController, ::testing::ValuesIn(kControllerCases),
                         [](const ::testing::TestParamInfo<ControllerCase>& info) {
                             return std::string(info.param.name);
                         });

// The control: with "DDE En:" clear, F5 keys the unit on this cable.
TEST_F(ConsoleLineTest, EngineerF5OutsideControllerModeKeysTheUnitOnTheCable)
{
    formEngTest& eng = GlobalWindow<formEngTest>();
    ASSERT_TRUE(OpenInTestMode(eng));
    const std::size_t from = sim.Commands().size();
    Key(eng, KeyCodes::KeyF5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && eng.testState == StateIdle; }));
    EXPECT_TRUE(HeardKeying(from));
    EXPECT_TRUE(eng.transmitting);
    EXPECT_FALSE(eng.partnerTransmitting);
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Tx'ing");
    Key(eng, KeyCodes::KeyF6);
    ASSERT_TRUE(Pump([&] { return !sim.Keyed() && eng.testState == StateIdle; }));
    EXPECT_EQ(Text(eng.labelXcvrStatus), "Rx'ing");
}

// ---- The production console's F10 after a read of the unit --------------------------------

enum class ReadBy {
    None,            // control: F10 on the set read at the opening
    CutSaveKeyed,    // F5, then F10 cut by a pull; the unit back and read
    CutSaveUnkeyed,  // F10 cut by a pull; the unit back and read
    DsrReturn,       // DSR falls and rises; the unit read
    ReadAgain,       // F9
};

struct F10Case {
    const char* name;
    ReadBy read;
    // After the read the operator steps the power up (PgUp): F10 writes his value into the
    // Mid point, the other values as the unit had them.
    bool powerStep;
};

void PrintTo(const F10Case& row, std::ostream* out) { *out << row.name; }

class ProdF10AfterRead : public ConsoleLineTest, public ::testing::WithParamInterface<F10Case> {
protected:
    void SetUp() override
    {
        ConsoleLineTest::SetUp();
        // The parameter format this program writes.
        sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                             "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    }

    void TearDown() override
    {
        boxes.SetWhileOpen({});
        ConsoleLineTest::TearDown();
    }

    // F10's job run to its end; true when it ended.
    bool SaveRunsToItsEnd()
    {
        formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
        Key(prod, KeyCodes::KeyF10);
        if (!job.loaded)
            return false;
        job.timerAutoStart_Timer();
        return Pump([&] { return !job.loaded; }, 15000);
    }

    formProdTest& prod = GlobalWindow<formProdTest>();
};

TEST_P(ProdF10AfterRead, TheTunePointsWrittenAreTheUnitsOwn)
{
    const F10Case& row = GetParam();
    const RadioTuneParms tuneBefore = TuneHeld();
    ASSERT_EQ(tuneBefore.FrontAdj, (std::array<std::int16_t, 3>{40, 50, 60}));
    ASSERT_TRUE(OpenInTestMode(prod));
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    QObject::disconnect(job.timerAutoStart, &QTimer::timeout, nullptr, nullptr);
    ASSERT_EQ(prod.comboFreqPair->currentData().toInt(), 1); // MID

    if (row.read == ReadBy::CutSaveKeyed) {
        Key(prod, KeyCodes::KeyF5);
        ASSERT_TRUE(Pump([&] { return sim.Keyed() && prod.testState == StateIdle; }));
    }
    // The test mode entered after the read waits at "ONTP" (the only command the unit leaves
    // unanswered from `ignored` on): its frequencies are not applied, and F10 meets the
    // settings the read left.
    int ignored = sim.FramesIgnored();
    if (row.read != ReadBy::None)
        sim.SetSilentFrom("ONTP");
    switch (row.read) {
    case ReadBy::None:
        break;
    case ReadBy::CutSaveKeyed:
    case ReadBy::CutSaveUnkeyed: {
        // Pulled while the job writes: the job stops with its word, and the unit is back on
        // the cable while that box is open.
        sim.SetSilentFrom("DEV0");
        boxes.SetWhileOpen([&](const ScriptedResponder::Box&) {
            sim.SetSilent(false);
            sim.SetSilentFrom("ONTP");
            EXPECT_TRUE(SetDsr(true));
        });
        Key(prod, KeyCodes::KeyF10);
        ASSERT_TRUE(job.loaded);
        job.timerAutoStart_Timer();
        Platform::SetLinelessDsr(pty.SlavePath(), false);
        ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
        boxes.SetWhileOpen({});
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().text, "Unit disconnected: the Parameters were not all Programmed!");
        boxes.Clear();
        ASSERT_TRUE(prod.loaded);
        ignored = sim.FramesIgnored();
        ASSERT_TRUE(ReadAfterReturn(prod));
        break;
    }
    case ReadBy::DsrReturn:
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(Pump([&] { return prod.testState == StateModemAbsent; }));
        ASSERT_TRUE(SetDsr(true));
        ASSERT_TRUE(ReadAfterReturn(prod));
        break;
    case ReadBy::ReadAgain:
        Key(prod, KeyCodes::KeyF9);
        ASSERT_TRUE(RunParameterRead());
        break;
    }
    if (row.read != ReadBy::None) {
        ASSERT_TRUE(Pump([&] { return prod.testState == StateOntp && sim.FramesIgnored() > ignored; }));
    }
    RadioTuneParms expected = tuneBefore;
    if (row.powerStep) {
        Key(prod, KeyCodes::KeyPageUp); // its apply waits for the step outstanding
        expected.PwrAdj[1] = static_cast<std::int16_t>(expected.PwrAdj[1] + 1);
    }
    // What the console shows is what F10 writes: the Mid point's settings.
    EXPECT_EQ(Text(prod.labelFrontEndAdj), std::to_string(expected.FrontAdj[1]));
    EXPECT_EQ(Text(prod.labelModAdj), std::to_string(expected.ModAdj[1]));
    EXPECT_EQ(Text(prod.labelPwrAdj), std::to_string(expected.PwrAdj[1]));
    sim.SetSilent(false);
    ASSERT_TRUE(SaveRunsToItsEnd());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    EXPECT_GE(sim.ResetsDone(), 1);

    // Every tune point as the unit had it (or as the operator stepped it), value by value.
    ExpectTuneHeld(expected);
}

const F10Case kF10Cases[] = {
    {"OpeningRead", ReadBy::None, false},
    {"CutSaveKeyed", ReadBy::CutSaveKeyed, false},
    {"CutSaveUnkeyed", ReadBy::CutSaveUnkeyed, false},
    {"DsrReturn", ReadBy::DsrReturn, false},
    {"ReadAgain", ReadBy::ReadAgain, false},
    {"ReadAgainPowerStep", ReadBy::ReadAgain, true},
    {"CutSaveKeyedPowerStep", ReadBy::CutSaveKeyed, true},
};

INSTANTIATE_TEST_SUITE_P(Reads, ProdF10AfterRead, ::testing::ValuesIn(kF10Cases),
                         [](const ::testing::TestParamInfo<F10Case>& info) { return std::string(info.param.name); });

// ---- The unit keyed comes back after another unit ------------------------------------------

struct KeyedBackCase {
    const char* name;
    Console console;
    bool serialled;
};

void PrintTo(const KeyedBackCase& row, std::ostream* out) { *out << row.name; }

class ConsoleKeyedUnitBack : public ConsoleLineTest, public ::testing::WithParamInterface<KeyedBackCase> {
protected:
    void SetUp() override
    {
        ConsoleLineTest::SetUp();
        PrepareOtherUnit(unitB, GetParam().serialled);
    }

    static TestConsoleWindow& Window() { return ConsoleWindow(GetParam().console); }

    SimModem unitB{pty};
};

TEST_P(ConsoleKeyedUnitBack, TheUnitKeyedIsSwitchedOffAtItsReadWhateverCameBetween)
{
    TestConsoleWindow& w = Window();
    ASSERT_TRUE(OpenInTestMode(w));
    Key(w, KeyCodes::KeyF5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && w.testState == StateIdle; }));

    // A is pulled while it transmits; B is put on and read, and tested unkeyed.
    ASSERT_TRUE(Move(sim, unitB));
    ASSERT_TRUE(ReadAfterReturn(w));
    ASSERT_TRUE(Pump([&] {
        const auto& heard = unitB.Commands();
        return std::any_of(heard.begin(), heard.end(), [](const std::string& c) { return c.rfind("TJDECK00SET 01:", 0) == 0; }) &&
               w.testState == StateIdle;
    }));
    EXPECT_EQ(w.modemParms.Dev0.TxTimeout, 45);
    EXPECT_FALSE(unitB.Keyed());
    EXPECT_TRUE(sim.Keyed()); // A, away, still transmits
    const bool unserialled = !GetParam().serialled;
    if (unserialled) {
        // The serial numbers cannot tell B from A: the console asked, and Enter said another unit.
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().title, General::SameUnitTitle);
        EXPECT_EQ(boxes.LastBox().answer, Platform::MsgResult::No);
        boxes.Clear();
        // A's read asks whether it is the unit left keyed: Yes.
        boxes.Answer(Platform::MsgResult::Yes);
    } else {
        // B's serial number is not A's: the console said at B's read that A may still transmit.
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().text, KeyedUnitWord::Text(ExpectedUnit(564), 565, w.PlainCaptionText()));
        boxes.Clear();
    }
    EXPECT_FALSE(w.transmitterKeyed);
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);

    // A comes back: switched off at its return, then read and told apart (switched off again
    // by the read before its test mode), and not keyed again.
    const std::size_t from = sim.Commands().size();
    ASSERT_TRUE(Move(unitB, sim));
    ASSERT_TRUE(ReadAfterReturn(w));
    ASSERT_TRUE(InTestModeFrom(w, from));
    PumpEventsUntil([] { return false; }, 200);
    const std::vector<std::string> heard = CommandsFrom(from);
    ASSERT_GE(heard.size(), 2u);
    // The keeper switches the unit off at its return, before the read that tells it apart.
    ASSERT_EQ(heard[0], "TXOFF") << ::testing::PrintToString(heard);
    ASSERT_EQ(heard[1], "") << ::testing::PrintToString(heard); // then the read
    const auto testMode =
        std::find_if(heard.begin(), heard.end(), [](const std::string& c) { return c.rfind("DEV00SET", 0) == 0; });
    EXPECT_NE(std::find(heard.begin() + 2, testMode, "TXOFF"), testMode) << ::testing::PrintToString(heard);
    EXPECT_FALSE(HeardKeying(from));
    EXPECT_FALSE(sim.Keyed());
    EXPECT_FALSE(w.transmitting);
    // What the console held for B ended with B: it holds A's set.
    EXPECT_EQ(w.modemParms.Dev0.TxTimeout, 30);
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    if (unserialled) {
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().text.rfind(formParmsGetCurrent::KeyedUnitQuestion, 0), 0u) << boxes.LastBox().text;
        return;
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
}

INSTANTIATE_TEST_SUITE_P(
    Units, ConsoleKeyedUnitBack,
    ::testing::Values(KeyedBackCase{"EngineerSerialled", Console::Engineer, true},
                      KeyedBackCase{"EngineerUnserialled", Console::Engineer, false},
                      KeyedBackCase{"ProductionSerialled", Console::Production, true},
                      KeyedBackCase{"ProductionUnserialled", Console::Production, false}),
    [](const ::testing::TestParamInfo<KeyedBackCase>& info) { return std::string(info.param.name); });

// ---- The unit keyed, left behind another unit, comes back with no window open ---------------

// The console keyed unit A (test mode set its transmitter time-out to 0: it transmits until it
// is told otherwise); A is pulled, unit B is put on the cable, with or without the restart
// frame a unit sends as it powers up, and the console reads B and tests it unkeyed. B's restart
// is no news of A: the console lets go of A keyed when its read finds B, and the link remembers
// A. The console is closed (its end of test resets B, the unit it tested); A put back with no
// window open is read and switched off at that read. B never hears a keying.
struct LeftBehindCase {
    const char* name;
    Console console;
    bool restartFrame;
};

void PrintTo(const LeftBehindCase& row, std::ostream* out) { *out << row.name; }

class ConsoleKeyedUnitLeftBehind : public ConsoleLineTest, public ::testing::WithParamInterface<LeftBehindCase> {
protected:
    void SetUp() override
    {
        ConsoleLineTest::SetUp();
        PrepareOtherUnit(unitB, true);
    }

    static TestConsoleWindow& Window() { return ConsoleWindow(GetParam().console); }

    SimModem unitB{pty};
};

TEST_P(ConsoleKeyedUnitLeftBehind, TheUnitKeyedIsSwitchedOffWhenItIsBackAfterTheConsoleClosed)
{
    const LeftBehindCase& row = GetParam();
    TestConsoleWindow& w = Window();
    ASSERT_TRUE(OpenInTestMode(w));
    Key(w, KeyCodes::KeyF5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && w.testState == StateIdle; }));
    const std::size_t heardByA = sim.Commands().size();

    // A pulled while it transmits; B on the cable, its restart frame where the row says.
    ASSERT_TRUE(Move(sim, unitB));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    if (row.restartFrame) {
        unitB.SendRestart();
        // The restart starts the console's read of the unit, or its ticks do.
        ASSERT_TRUE(Pump([&] { return service.loaded || w.testState == StateModemBack; }));
        Pump([&] { return service.loaded; }, 200);
        EXPECT_TRUE(w.transmitterKeyed); // not A's news
    }
    for (int tick = 0; tick <= TestConsoleWindow::DsrReturnTicks + 1 && !service.loaded; ++tick)
        w.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] {
        const auto& heard = unitB.Commands();
        return std::any_of(heard.begin(), heard.end(),
                           [](const std::string& c) { return c.rfind("TJDECK00SET 01:", 0) == 0; }) &&
               w.testState == StateIdle;
    }));
    EXPECT_EQ(w.modemParms.Dev0.TxTimeout, 45); // B's set
    EXPECT_FALSE(w.transmitterKeyed);
    ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().front().unit.Serial(), 564u); // A
    EXPECT_TRUE(sim.Keyed());
    // B's read: the console said that A may still transmit.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, KeyedUnitWord::Text(ExpectedUnit(564), 565, w.PlainCaptionText()));
    boxes.Clear();

    // Closed: the end of test resets B and the console unloads.
    w.buttonClose->click();
    ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
    EXPECT_EQ(unitB.ResetsDone(), 1);
    EXPECT_FALSE(unitB.Keyed());
    for (const std::string& command : unitB.Commands())
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_EQ(sim.Commands().size(), heardByA);
    EXPECT_TRUE(sim.Keyed());

    // A back, no window open: read for no window, and switched off at that read.
    ExpectSwitchedOffAtItsReturn(unitB, heardByA, [&] { return Move(unitB, sim); });
}

INSTANTIATE_TEST_SUITE_P(
    Units, ConsoleKeyedUnitLeftBehind,
    ::testing::Values(LeftBehindCase{"EngineerRestartFrame", Console::Engineer, true},
                      LeftBehindCase{"EngineerNoRestartFrame", Console::Engineer, false},
                      LeftBehindCase{"ProductionRestartFrame", Console::Production, true},
                      LeftBehindCase{"ProductionNoRestartFrame", Console::Production, false}),
    [](const ::testing::TestParamInfo<LeftBehindCase>& info) { return std::string(info.param.name); });

// ---- The unit keyed and another unit neither serial number can tell apart ------------------

// The console keyed unit A (serial number 0); A is pulled while it transmits and unit B (serial
// number 0 too) is put on the cable and read: with nothing from B, after B's restart frame, or
// followed by another window's "TXOFF" that B acknowledges. The console asks once whether B is
// the unit keyed (No, the default, the answer the row gives). No: the console lets go of A,
// which the link remembers with this return settled, B's test-mode switch-off and its reset
// end nothing of A's, and A is switched off at its return, with the console open (the keeper's
// switch-off at the return, then the console's read) or closed (the read for no window). Yes:
// B's switch-off ends the keying, and nothing is left marked. B never hears a keying.
enum class FromB {
    Nothing,
    RestartFrame,      // B's restart frame as it powers up, before its read
    OtherWindowsTxOff, // after B's read, another window's "TXOFF", acknowledged by B
};

struct SameUnitCase {
    const char* name;
    Console console;
    FromB fromB;
    // The console is closed while B is on the cable (else A comes back with it open).
    bool closed;
    // The operator says B is the unit keyed.
    bool same;
};

void PrintTo(const SameUnitCase& row, std::ostream* out) { *out << row.name; }

class ConsoleUnserialledUnitRead : public ConsoleLineTest, public ::testing::WithParamInterface<SameUnitCase> {
protected:
    void SetUp() override
    {
        ConsoleLineTest::SetUp();
        PrepareOtherUnit(unitB, false);
    }

    static TestConsoleWindow& Window() { return ConsoleWindow(GetParam().console); }

    static bool HeardByB(const SimModem& b, const char* head)
    {
        const auto& heard = b.Commands();
        return std::any_of(heard.begin(), heard.end(), [head](const std::string& c) { return c.rfind(head, 0) == 0; });
    }

    SimModem unitB{pty};
};

TEST_P(ConsoleUnserialledUnitRead, TheOperatorSaysWhetherTheUnitReadIsTheUnitKeyed)
{
    const SameUnitCase& row = GetParam();
    TestConsoleWindow& w = Window();
    const classComm& link = ComGen::PrimaryComm();
    ASSERT_TRUE(OpenInTestMode(w));
    Key(w, KeyCodes::KeyF5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && w.testState == StateIdle; }));
    ASSERT_TRUE(w.transmitterKeyed);
    const std::size_t heardByA = sim.Commands().size();

    // A pulled while it transmits; B on the cable and read.
    ASSERT_TRUE(Move(sim, unitB));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    if (row.fromB == FromB::RestartFrame) {
        unitB.SendRestart();
        ASSERT_TRUE(Pump([&] { return service.loaded || w.testState == StateModemBack; }));
        Pump([&] { return service.loaded; }, 200);
        EXPECT_TRUE(w.transmitterKeyed); // not A's news
    }
    boxes.Answer(row.same ? Platform::MsgResult::Yes : Platform::MsgResult::No);
    for (int tick = 0; tick <= TestConsoleWindow::DsrReturnTicks + 1 && !service.loaded; ++tick)
        w.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return HeardByB(unitB, "TJDECK00SET 01:") && w.testState == StateIdle; }));
    EXPECT_EQ(w.modemParms.Dev0.TxTimeout, 45); // B's set

    // One question, at B's read, No by default.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().title, General::SameUnitTitle);
    EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    EXPECT_NE(boxes.LastBox().text.find(CommandWindowFrame::SameKeyedUnitTail), std::string::npos)
        << boxes.LastBox().text;
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
    boxes.Clear();

    if (row.fromB == FromB::OtherWindowsTxOff) {
        // Another window switches the unit on the cable off, and B acknowledges it.
        const std::size_t seen = unitB.Commands().size();
        ZoruvurTx::SendCommand("TXOFF", 0, QspFuncText);
        ASSERT_TRUE(Pump([&] { return unitB.Commands().size() > seen; }));
        ASSERT_EQ(unitB.Commands().back(), "TXOFF");
        ComGen::PrimaryComm().TellTransmitterOff(nullptr, CommandRetryRule::NextSendOrder());
    }
    // B was switched off by its test mode; the console's keying is over for B either way.
    EXPECT_TRUE(HeardByB(unitB, "TXOFF"));
    EXPECT_FALSE(unitB.Keyed());
    EXPECT_TRUE(sim.Keyed()); // A, away, still transmits
    EXPECT_FALSE(w.transmitterKeyed);
    if (row.same) {
        EXPECT_TRUE(link.KeyedUnitsLeft().empty());
    } else {
        ASSERT_EQ(link.KeyedUnitsLeft().size(), 1u);
        EXPECT_EQ(link.KeyedUnitsLeft().front().unit.Serial(), 0u); // A
    }

    if (!row.closed && !row.same) {
        // A back with the console open: switched off at its return; then the read asks
        // whether it is the unit left keyed (Yes), switches it off, and the console tests it
        // unkeyed.
        boxes.Answer(Platform::MsgResult::Yes);
        ASSERT_TRUE(Move(unitB, sim));
        ASSERT_TRUE(ReadAfterReturn(w));
        ASSERT_TRUE(InTestModeFrom(w, heardByA));
        PumpEventsUntil([] { return false; }, 200);
        const std::vector<std::string> heard = CommandsFrom(heardByA);
        ASSERT_GE(heard.size(), 2u);
        // The keeper switches the unit off at its return, before the read that tells it apart.
        EXPECT_EQ(heard[0], "TXOFF") << ::testing::PrintToString(heard);
        EXPECT_EQ(heard[1], "") << ::testing::PrintToString(heard); // then the read
        const auto off = std::find(heard.begin() + 2, heard.end(), "TXOFF");
        ASSERT_NE(off, heard.end()) << ::testing::PrintToString(heard);
        // The read's switch-off, before its test mode is entered.
        EXPECT_LT(off, std::find_if(heard.begin(), heard.end(),
                                    [](const std::string& c) { return c.rfind("DEV00SET", 0) == 0; }));
        EXPECT_FALSE(HeardKeying(heardByA));
        EXPECT_FALSE(sim.Keyed());
        EXPECT_TRUE(link.KeyedUnitsLeft().empty());
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().text.rfind(formParmsGetCurrent::KeyedUnitQuestion, 0), 0u) << boxes.LastBox().text;
        boxes.Clear();
    }

    // Closed: the end of test resets the unit on the cable and the console unloads.
    SimModem& onCable = !row.closed && !row.same ? sim : unitB;
    const int resets = onCable.ResetsDone();
    w.buttonClose->click();
    ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
    EXPECT_EQ(onCable.ResetsDone(), resets + 1);
    EXPECT_FALSE(HeardByB(unitB, "TXON"));
    EXPECT_FALSE(unitB.Keyed());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    if (row.same) {
        EXPECT_TRUE(link.KeyedUnitsLeft().empty());
        return;
    }
    if (!row.closed)
        return;
    // A left keyed behind the reset of B; back with no window open: switched off at its read.
    EXPECT_EQ(link.KeyedUnitsLeft().size(), 1u);
    EXPECT_EQ(sim.Commands().size(), heardByA);
    EXPECT_TRUE(sim.Keyed());
    ExpectSwitchedOffAtItsReturn(unitB, heardByA, [&] { return Move(unitB, sim); }, true);
}

std::vector<SameUnitCase> SameUnitCases()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const char* console : {"Engineer", "Production"})
            for (const char* fromB : {"Nothing", "RestartFrame", "OtherWindowsTxOff"})
                for (const char* window : {"Closed", "Open"})
                    for (const char* answer : {"No", "Yes"})
                        all.push_back(std::string(console) + fromB + window + answer);
        return all;
    }();
    std::vector<SameUnitCase> rows;
    std::size_t i = 0;
    for (Console console : {Console::Engineer, Console::Production})
        for (FromB fromB : {FromB::Nothing, FromB::RestartFrame, FromB::OtherWindowsTxOff})
            for (bool closed : {true, false})
                for (bool same : {false, true})
                    rows.push_back(SameUnitCase{names[i++].c_str(), console, fromB, closed, same});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, ConsoleUnserialledUnitRead, ::testing::ValuesIn(SameUnitCases()),
                         [](const ::testing::TestParamInfo<SameUnitCase>& info) {
                             return std::string(info.param.name);
                         });

// The question at B's read is open while the line drops (answered Yes, the unit said to be the
// one keyed), or while the operator closes the console (answered No): the console takes nothing
// from B's read, sends B nothing that sets it up or keys it, and A is left to the link (with
// the return unsettled when the line dropped), to be switched off at its return.
struct BehindQuestionCase {
    const char* name;
    bool lineDrops; // else the console is closed
};

void PrintTo(const BehindQuestionCase& row, std::ostream* out) { *out << row.name; }

class ConsoleBehindQuestion : public ConsoleLineTest, public ::testing::WithParamInterface<BehindQuestionCase> {
protected:
    void SetUp() override
    {
        ConsoleLineTest::SetUp();
        PrepareOtherUnit(unitB, false);
    }

    void TearDown() override
    {
        boxes.SetWhileOpen({});
        ConsoleLineTest::TearDown();
    }

    SimModem unitB{pty};
};

TEST_P(ConsoleBehindQuestion, TheUnitKeyedIsLeftToTheLink)
{
    const BehindQuestionCase& row = GetParam();
    formEngTest& w = GlobalWindow<formEngTest>();
    const classComm& link = ComGen::PrimaryComm();
    ASSERT_TRUE(OpenInTestMode(w));
    Key(w, KeyCodes::KeyF5);
    ASSERT_TRUE(Pump([&] { return sim.Keyed() && w.testState == StateIdle; }));
    const std::size_t heardByA = sim.Commands().size();
    ASSERT_TRUE(Move(sim, unitB));
    const std::size_t bFrom = unitB.Commands().size();

    boxes.Answer(row.lineDrops ? Platform::MsgResult::Yes : Platform::MsgResult::No);
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.title != General::SameUnitTitle)
            return;
        if (row.lineDrops) {
            EXPECT_TRUE(SetDsr(false));
            EXPECT_TRUE(Pump([&] { return w.testState == StateModemAbsent; }));
        } else {
            w.buttonClose->click();
            EXPECT_TRUE(Pump([&] { return !w.loaded; }));
        }
    });
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(Pump([&] { return w.testState == StateModemBack; }));
    for (int tick = 0; tick <= TestConsoleWindow::DsrReturnTicks + 1 && !service.loaded; ++tick)
        w.timerResponse_Timer();
    ASSERT_TRUE(RunParameterRead());
    boxes.SetWhileOpen({});
    // The console whose unit is away when the read ends says so and closes, as at any
    // activation without a unit.
    ASSERT_TRUE(Pump([&] { return !w.loaded; }));
    ASSERT_EQ(boxes.Boxes().size(), row.lineDrops ? 2u : 1u) << boxes.LastBox().text;
    EXPECT_EQ(boxes.Boxes().front().title, General::SameUnitTitle);
    if (row.lineDrops) {
        EXPECT_EQ(boxes.LastBox().text, CommandRetryRule::NoModemMessage);
    }
    boxes.Clear();
    PumpEventsUntil([] { return false; }, 200); // anything sent reaches the unit

    ASSERT_EQ(link.KeyedUnitsLeft().size(), 1u);
    EXPECT_EQ(link.KeyedUnitsLeft().front().settledAt.has_value(), !row.lineDrops);
    EXPECT_TRUE(sim.Keyed());
    EXPECT_EQ(sim.Commands().size(), heardByA);
    EXPECT_FALSE(unitB.Keyed());
    const std::vector<std::string> heardByB(unitB.Commands().begin() + static_cast<std::ptrdiff_t>(bFrom),
                                            unitB.Commands().end());
    for (const std::string& command : heardByB) {
        for (const char* head : {"TXON", "ONTP", "DEV00SET", "TJDECK", "DECK00SET"})
            EXPECT_NE(command.rfind(head, 0), 0u) << command;
    }
    // A back with no window open: the read asks whether it is the unit left keyed (Yes) and
    // switches it off.
    ExpectSwitchedOffAtItsReturn(unitB, heardByA, [&] { return Move(unitB, sim); }, true);
}

INSTANTIATE_TEST_SUITE_P(Rows, ConsoleBehindQuestion,
                         ::testing::Values(BehindQuestionCase{"LineDropsYes", true},
                                           BehindQuestionCase{"ClosedNo", false}),
                         [](const ::testing::TestParamInfo<BehindQuestionCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
