// The tuning wizard, opened from the real main window's Production Test menu, across the moves
// of its unit: DSR falling and rising on the same unit (a cable reseated, the unit's own
// restart), the serial device lost and back, and a move to another unit (with DSR on the same
// adapter, at the same path after a device loss, by Swap Comm Ports while the wizard waits
// for its unit, or with no line event at all). After every line event the wizard reads the
// unit before it sends a step; a step key pressed before that read takes no step. It goes on
// with the unit it tunes and saves into it what it tuned; it sends nothing of its run to
// another unit, names both units when it refuses, and asks once where the serial numbers
// cannot tell. Its run stays bound to the unit tuned until it is saved there: no answer,
// default or No, drops it, and its save is offered again when that unit is back.
#include "main_window_fixture.h"
#include "unit_on_path.h"

#include "foundation/general.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/textnum.h"
#include "foundation/ui/windowservices.h"
#include "link/swapports.h"
#include "modem/ui/formprogcommentid.h"
#include "modem/ui/unitwriter.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "paramui/ui/keyedunitwatch.h"
#include "params/deckblocks.h"
#include "platform/profile.h"
#include "prodtest/ui/formdacvals.h"
#include "terminal/ui/formcomstats.h"
#include "tuning/ui/formtune.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

// How the unit moves.
enum class Move {
    None,          // the unit stays (the control rows)
    DsrBlip,       // DSR falls and rises; the same unit
    DeviceBack,    // the serial device goes away and comes back with the same unit
    DsrToOther,    // DSR falls, the cable goes to unit B on the same adapter, DSR rises
    DeviceToOther, // the device goes away; unit B comes up at the same path
    SwapToOther,   // DSR falls and rises, and while the wizard waits the ports are swapped to B
    QuietToOther,  // unit B answers on the cable with no line event at all
};

// When it moves.
enum class Moment {
    MidRun,      // the receiver gain has been turned; the results are not saved yet
    SaveRestart, // the unit restarts after the wizard's own save
    SaveQuestion, // behind the box that asks whether to save the results
};

// What becomes of the run.
enum class Outcome {
    Saved,        // the tuned values are in the unit, and the verification test goes on
    RefusedByJob, // the save reads unit B and writes nothing, naming both units
    // The wizard reads unit B and keeps its run for unit A, sending B nothing (naming both
    // units, or asking once without serial numbers, the answer No or the default); unit A
    // back, the run goes on and its save goes into A.
    Kept,
    // As Kept, on unit A itself without serial numbers (No, or the default, to the wizard's
    // question); OK then reads it again, asks once, and the run goes on.
    KeptThenOk,
    // The save asks whether the unit on the cable is the unit tuned (the move came behind the
    // save's question); No (the answer given or the default) writes nothing and keeps the
    // run; unit A back by a DSR move, the wizard asks once and offers the save again, which
    // goes into A.
    Declined,
    // As Declined, on unit A itself; OK then reads it, asks once and offers the save again.
    DeclinedThenOk,
};

// The operator's answer to the first "Same Modem?" where the row asks one.
enum class Answer { Yes, No, Default };

struct TuneMoveCase {
    const char* name;
    Move move;
    Moment moment;
    Outcome outcome;
    // A is "BCD" and B "BCE"; else neither has a serial number, and the save asks whether
    // the unit is the one tuned (Yes for Saved).
    bool serialled = true;
    Answer answer = Answer::Yes;
    // The keyed close's rows: the close box instead of the program's quit, and a terminal the
    // operator opens in front while the wizard waits.
    bool closeBox = false;
    bool terminalInFront = false;
    // The unit put on the cable sends its restart frame as it powers up, before it is read.
    bool restartFrame = false;
    // Beside another window's job: the unit slow (its answers this many milliseconds late
    // once the run is tuned), or one frame of each job lost once on its way.
    int replyDelayMs = 0;
    bool lostFrame = false;
    // The quit with the unit on the cable: the unit does not answer its switch-off.
    bool unitSilent = true;
};

void PrintTo(const TuneMoveCase& row, std::ostream* out) { *out << row.name; }

constexpr int UnitAGain = 140;
constexpr int UnitBGain = 90;

class TuneMoves : public MainWindowFixture, public ::testing::WithParamInterface<TuneMoveCase> {
protected:
    void SetUp() override
    {
        // A production bench, without the engineering questions of the save.
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(false));
        ProductionMode = true;
        unitAPath = Path("com1-unit");
        ASSERT_NO_FATAL_FAILURE(PlugUnit(unitA, unitAPath, LettersA(), "Unit A", UnitAGain));
        ASSERT_TRUE(Platform::WritePrivateProfileString("Serial Devices", "Com1", unitAPath, ini));
        classComm& link = ComGen::PrimaryComm();
        link.CloseCommPort();
        ASSERT_TRUE(link.OpenCommPort(true));
    }

    void TearDown() override
    {
        StopMainWindow();
        Platform::SetLinelessDsr(unitAPath, std::nullopt);
        unitA.Unplug();
        unitB.Unplug();
    }

    static formTune& w() { return GlobalWindow<formTune>(); }

    // Queues the row's answer to its first "Same Modem?" (nothing: the box's default).
    void QueueAnswer()
    {
        switch (GetParam().answer) {
        case Answer::Yes:
            boxes.Answer(Platform::MsgResult::Yes);
            break;
        case Answer::No:
            boxes.Answer(Platform::MsgResult::No);
            break;
        case Answer::Default:
            break;
        }
    }

    static std::string SameUnitQuestion()
    {
        return "The Modem was disconnected since its Parameters were read, and Modems without a Serial Number "
               "cannot be told apart.\r\nModem on the cable: Serial Number P - 0\r\nParameters read from: Serial "
               "Number P - 0\r\nIs it the same Modem?";
    }

    // The wizard's one question about the unit it read again (`tail`: what it adds when it
    // keyed the unit tuned).
    void ExpectSameUnitQuestion(std::size_t index, const std::string& tail = {})
    {
        ASSERT_GT(boxes.Boxes().size(), index) << AllBoxes();
        const auto& box = boxes.Boxes()[index];
        EXPECT_EQ(box.text, SameUnitQuestion() + tail);
        EXPECT_EQ(box.title, "Same Modem?");
        EXPECT_EQ(box.defaultButton, 2); // No: the run is kept
    }

    // Nothing of the run reaches `unit` while the run waits for its own unit: not the
    // diagnostics tick, not an activation, not the step keys and buttons.
    void ExpectNothingSentTo(const SimModem& unit)
    {
        // What was sent to it before (a switch-off at its read) has reached it first.
        Pump([] { return false; }, 50);
        EXPECT_TRUE(Pump([&unit] { return unit.Unread() == 0; }));
        const std::size_t seen = unit.Commands().size();
        w().timerDiagnostics_Timer();
        w().Form_Activate();
        int key = KeyCodes::KeyPageDown;
        w().Form_KeyDown(key, 0);
        w().buttonNext_Click();
        w().buttonPrevious_Click();
        Pump([] { return false; }, 300);
        EXPECT_EQ(unit.Commands().size(), seen);
        EXPECT_EQ(w().tuneChannel.GainAdj, tunedGain);
        EXPECT_TRUE(w().otherUnitOnCable);
    }

    // The serial letters of units A and B.
    static const char* LettersA() { return GetParam().serialled ? "BCD" : "P"; }
    static const char* LettersB() { return GetParam().serialled ? "BCE" : "P"; }

    // A Zoruvur-MX 2.21 with short ID 7, sixteen channels whose receiver gain is `gain`.
    static ModemParmImage UnitImage(int gain)
    {
        ModemParmImage image = DefaultImage();
        SetLabUnitIdentity(image.Identity, 21, 221);
        image.Dev0.OriginAddress = 7;
        for (ChannelFreqEntry& channel : image.Freq) {
            channel.GainAdj = static_cast<std::int16_t>(gain);
            channel.GainSet = static_cast<std::int16_t>(gain);
        }
        return image;
    }

    static void LoadUnit(SimModem& modem, const char* serialLetters, const char* comment, int gain)
    {
        const ModemParmImage image = UnitImage(gain);
        SimModemImage::Load(modem, image);
        modem.SetReply("DECK00NOVPARD", DeckReply(image, 16));
        modem.SetSplitReply("DECK00NOVPARD", 3); // longer than one frame holds
        // A parameter list of the unit's version, so that the save programs the unit.
        modem.SetReply("LIST", "001: V2.21 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                               "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
        modem.SetShortId(7);
        modem.SetSerialLetters(serialLetters);
        modem.SetReply("", std::string("007:LUMENWAVE v2.21 Zoruvur-MX ") + serialLetters + " \"" + comment + "\"");
    }

    void PlugUnit(UnitOnPath& unit, const std::string& path, const char* serialLetters, const char* comment,
                  int gain)
    {
        ASSERT_TRUE(unit.Plug(path));
        LoadUnit(unit.Modem(), serialLetters, comment, gain);
    }

    // The DSR line of the cable on com1, as the link polls it.
    bool SetDsr(bool on)
    {
        Platform::SetLinelessDsr(unitAPath, on);
        return Pump([on] { return ComGen::PrimaryComm().GetDSR() == on; });
    }

    bool Idle() const { return w().tuneState == formTune::TuneIdle; }

    // The operator brings the wizard to the front (after a window it opened came up over it).
    void ToFront()
    {
        if (!w().IsActiveChild())
            w().SetFocusToWindow();
    }

    // The read-current-parameters window the wizard opened runs to its end, and the wizard,
    // in front again, sets the deck up for the step shown.
    void RunReadAndSetUp()
    {
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        ASSERT_TRUE(Pump([&] { return !service.loaded; }, 15000));
        ToFront();
        ASSERT_TRUE(Pump([&] { return Idle() && w().buttonOK->isEnabled(); }))
            << "state " << w().tuneState << " step " << w().currentStep << " active " << w().IsActiveChild()
            << " taken " << w().parmsTaken << " other unit " << w().otherUnitOnCable << " boxes " << AllBoxes();
    }

    // From the menu to the receiver gain turned down by one: the set of unit A is read, test
    // mode and the deck are set up, and PgDn sends the new gain.
    void TuneTheGain()
    {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuTestTune"));
        ASSERT_TRUE(w().loaded);
        DetachTimers(w()); // the test runs the wizard's ticks itself
        for (QCheckBox* box : w().checkTests)
            box->setChecked(false);
        w().checkTests[TestRxGain]->setChecked(true);
        w().checkTests[TestRssiCalVerify]->setChecked(true);

        boxes.Answer(Platform::MsgResult::No); // the unit was tuned before: no defaults
        w().buttonStart->click();
        // The read, test mode, and the DAC values window over the wizard.
        ASSERT_TRUE(Pump([] { return GlobalWindow<formDacVals>().loaded && GlobalWindow<formDacVals>().IsActiveChild(); },
                         15000));
        ASSERT_NO_FATAL_FAILURE(RunReadAndSetUp());
        ASSERT_EQ(w().currentStep, TuneStepRxSection);
        ASSERT_TRUE(Pump([] { return GlobalWindow<formTune>().parmsTaken; }));

        w().buttonOK->click(); // the receiver introduction: to Rx Gain
        ASSERT_EQ(w().currentStep, 24);
        ASSERT_TRUE(Pump([&] { return Idle(); }));
        PressKey(w(), Qt::Key_PageDown);
        ASSERT_TRUE(Pump([&] { return Idle() && unitA.Modem().Commands().back() == "GAINRXSET"; }));
        tunedGain = w().tuneChannel.GainAdj;
        ASSERT_EQ(tunedGain, UnitAGain - 1);
        boxes.Clear();
    }

    // DSR falls and rises; the wizard rests, then waits for its unit, which is no job. The
    // unit on the cable hears nothing from the fall on (moveMark) but, where a unit keyed may
    // be the one back, the keeper's "TXOFF" at its return; a step key pressed before its read
    // takes no step.
    void DsrFallsAndRises(const std::function<void()>& whileLow = {})
    {
        const bool keyedAway = w().transmitterKeyed || !ComGen::PrimaryComm().KeyedUnitsLeft().empty();
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(Pump([] { return GlobalWindow<formTune>().tuneState == formTune::TuneDsrLow; }));
        if (whileLow)
            whileLow();
        moveMark = unitA.Modem().Commands().size();
        ASSERT_TRUE(SetDsr(true));
        ASSERT_TRUE(Pump([] { return GlobalWindow<formTune>().tuneState == formTune::TuneDsrHigh; }));
        if (keyedAway) {
            const auto& heard = unitA.Modem().Commands();
            ASSERT_TRUE(Pump([&] { return heard.size() > moveMark; }));
            EXPECT_EQ(heard[moveMark], "TXOFF");
            ++moveMark;
        }
        if (!w().transmitterKeyed) {
            EXPECT_EQ(ComGen::PrimaryComm().RunningJob(), ""); // (a keyed unit away is one)
        }
        ASSERT_NO_FATAL_FAILURE(StepKeyTakesNoStep(unitA.Modem(), moveMark));
    }

    // A step key through the window's keys: no step is taken, nothing reaches the unit.
    void StepKeyTakesNoStep(const SimModem& unit, std::size_t mark)
    {
        const std::int16_t gain = w().tuneChannel.GainAdj;
        const std::int16_t warp = w().tuneChannel.FreqWarpAdj;
        PressKey(w(), Qt::Key_PageDown);
        PressKey(w(), Qt::Key_PageUp, Qt::ControlModifier);
        // (A disabled button with the focus takes no key: the window's handler is given it too.)
        int key = KeyCodes::KeyPageUp;
        w().Form_KeyDown(key, KeyCodes::CtrlMask);
        Pump([] { return false; }, 200); // what was sent reaches the unit
        EXPECT_EQ(unit.Commands().size(), mark);
        EXPECT_EQ(w().tuneChannel.GainAdj, gain);
        EXPECT_EQ(w().tuneChannel.FreqWarpAdj, warp);
    }

    // The ticks of the wait after DSR returned: the wizard reads the unit on the cable before
    // anything else goes to it (its banner is the first thing the unit hears from the fall
    // on), and goes on as the read decides.
    void WaitForTheUnit()
    {
        for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && w().tuneState == formTune::TuneDsrHigh;
             ++tick)
            w().timerResponse_Timer();
        ASSERT_EQ(w().tuneState, formTune::TuneCheckingUnit);
        ASSERT_NO_FATAL_FAILURE(RunReadAndSetUp());
        const auto& commands = unitA.Modem().Commands();
        ASSERT_GT(commands.size(), moveMark);
        EXPECT_EQ(commands[moveMark], "");
    }

    // The device goes away and a unit comes up at its path.
    void DeviceGoesAndComesBack(const char* serialLetters, const char* comment, int gain)
    {
        classComm& link = ComGen::PrimaryComm();
        UnitOnPath& next = GetParam().move == Move::DeviceBack ? unitA : unitB;
        unitA.Unplug();
        ASSERT_TRUE(Pump([&] { return !link.GetCommPortOpen(); }));
        ASSERT_TRUE(Pump([] { return GlobalWindow<formTune>().tuneState == formTune::TuneDsrLow; }));
        EXPECT_TRUE(w().parmsTaken); // the set is kept while the unit is away
        ASSERT_NO_FATAL_FAILURE(PlugUnit(next, unitAPath, serialLetters, comment, gain));
        // A line query (the status bar's, any window's) opens the device there afresh.
        EXPECT_TRUE(link.GetDSR());
    }

    // The unit on the cable now.
    SimModem& UnitOnCable()
    {
        if (aBack)
            return unitA.Modem();
        const Move move = GetParam().move;
        if (move == Move::DeviceToOther || move == Move::SwapToOther)
            return unitB.Modem();
        return unitA.Modem();
    }

    void MoveTheUnit()
    {
        const TuneMoveCase& row = GetParam();
        switch (row.move) {
        case Move::None:
            break;
        case Move::DsrBlip:
            if (!row.serialled)
                QueueAnswer();
            ASSERT_NO_FATAL_FAILURE(DsrFallsAndRises());
            ASSERT_NO_FATAL_FAILURE(WaitForTheUnit());
            if (row.outcome == Outcome::Saved) {
                EXPECT_EQ(w().currentStep, 24); // the run goes on where it was
                EXPECT_EQ(w().tuneChannel.GainAdj, tunedGain);
                // Asked once where the serial numbers cannot tell; Yes goes on.
                ASSERT_EQ(boxes.Boxes().size(), row.serialled ? 0u : 1u) << AllBoxes();
                if (!row.serialled) {
                    ASSERT_NO_FATAL_FAILURE(ExpectSameUnitQuestion(0));
                }
                boxes.Clear();
            }
            break;
        case Move::DsrToOther:
            if (!row.serialled)
                QueueAnswer();
            ASSERT_NO_FATAL_FAILURE(DsrFallsAndRises([this] {
                // The same adapter: unit B answers on it now.
                LoadUnit(unitA.Modem(), LettersB(), "Unit B", UnitBGain);
                deckOfB = unitA.Modem().ReplyTo("DECK00NOVPARD");
                commandsBeforeB = unitA.Modem().Commands().size();
            }));
            ASSERT_NO_FATAL_FAILURE(WaitForTheUnit());
            break;
        case Move::QuietToOther:
            // Unit B answers on the same adapter; the line says nothing.
            LoadUnit(unitA.Modem(), LettersB(), "Unit B", UnitBGain);
            deckOfB = unitA.Modem().ReplyTo("DECK00NOVPARD");
            commandsBeforeB = unitA.Modem().Commands().size();
            break;
        case Move::DeviceBack:
            if (!row.serialled)
                QueueAnswer();
            ASSERT_NO_FATAL_FAILURE(DeviceGoesAndComesBack(LettersA(), "Unit A", UnitAGain));
            ASSERT_NO_FATAL_FAILURE(RunReadAndSetUp());
            EXPECT_EQ(w().currentStep, 24); // the run goes on where it was
            EXPECT_EQ(w().tuneChannel.GainAdj, tunedGain);
            if (!row.serialled) {
                // Asked once, instead of a box that drops the run.
                ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
                ASSERT_NO_FATAL_FAILURE(ExpectSameUnitQuestion(0));
                boxes.Clear();
            }
            break;
        case Move::DeviceToOther:
            if (!row.serialled)
                QueueAnswer();
            ASSERT_NO_FATAL_FAILURE(DeviceGoesAndComesBack(LettersB(), "Unit B", UnitBGain));
            deckOfB = unitB.Modem().ReplyTo("DECK00NOVPARD");
            ASSERT_NO_FATAL_FAILURE(RunReadAndSetUp());
            break;
        case Move::SwapToOther: {
            ASSERT_NO_FATAL_FAILURE(PlugUnit(unitB, Path("com2-unit"), LettersB(), "Unit B", UnitBGain));
            ASSERT_TRUE(Platform::WritePrivateProfileString("Serial Devices", "Com2", Path("com2-unit"), ini));
            deckOfB = unitB.Modem().ReplyTo("DECK00NOVPARD");
            ASSERT_NO_FATAL_FAILURE(DsrFallsAndRises());
            if (!row.serialled)
                QueueAnswer();
            // The wizard only waits for its unit: the swap is made.
            ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsSwapPorts"));
            for (const auto& box : boxes.Boxes())
                ADD_FAILURE() << box.title << ": " << box.text;
            ASSERT_EQ(ComGen::PrimaryComm().portNumber, 2);
            boxes.Clear();
            ASSERT_NO_FATAL_FAILURE(RunReadAndSetUp());
            break;
        }
        }
    }

    // OK on Rx Gain: the transmitter off, the save asked for and answered Yes; the parameter
    // job it starts runs to its end, with the move during the unit's restart where the row
    // says so.
    void Save()
    {
        const TuneMoveCase& row = GetParam();
        SimModem& unit = UnitOnCable();
        if (row.moment == Moment::SaveRestart)
            unit.SetResetAnswers(false, false); // the restart comes when the test says
        boxes.Answer(Platform::MsgResult::Yes); // "Tuning Complete!  Do you want to Save ..."
        bool moved = false;
        if (row.moment == Moment::SaveQuestion) {
            // The cable moves while the question is open (the wizard hears of it only after);
            // the save's job then asks whether the unit is the one tuned.
            QueueAnswer();
            boxes.SetWhileOpen([this, &moved, &row](const ScriptedResponder::Box& box) {
                if (moved || box.text.rfind("Tuning Complete!", 0) != 0)
                    return;
                moved = true;
                EXPECT_TRUE(SetDsr(false));
                if (row.move == Move::DsrToOther) {
                    LoadUnit(unitA.Modem(), LettersB(), "Unit B", UnitBGain);
                    deckOfB = unitA.Modem().ReplyTo("DECK00NOVPARD");
                    commandsBeforeB = unitA.Modem().Commands().size();
                }
                EXPECT_TRUE(SetDsr(true));
            });
        }
        w().buttonOK->click();
        formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
        ASSERT_TRUE(Pump([&] { return job.loaded || w().tuneState == formTune::TuneProgrammingTuned; }));
        if (row.moment == Moment::SaveRestart) {
            ASSERT_TRUE(Pump([&] { return unit.ResetsDone() == 1; }, 30000));
            ASSERT_TRUE(SetDsr(false));
            ASSERT_TRUE(SetDsr(true));
            unit.SendRestart();
        }
        ASSERT_TRUE(Await([&] { return !job.loaded; }, 30000));
        boxes.SetWhileOpen({});
        EXPECT_EQ(moved, row.moment == Moment::SaveQuestion);
    }

    // What unit B holds is its own: its deck and nothing of A's written into it.
    void ExpectUnitBUntouched(const SimModem& unitB, std::size_t from)
    {
        EXPECT_EQ(unitB.ReplyTo("DECK00NOVPARD"), deckOfB);
        const auto& commands = unitB.Commands();
        for (std::size_t i = from; i < commands.size(); ++i) {
            EXPECT_EQ(commands[i].find("NOVSET"), std::string::npos) << commands[i];
            EXPECT_EQ(commands[i].find("SAVE"), std::string::npos) << commands[i];
        }
    }

    // The receiver gain the unit holds, channel by channel.
    static void ExpectGainHeld(const SimModem& unit, int gain)
    {
        ModemParmImage held = UnitImage(0);
        std::int16_t lines = 0;
        ASSERT_EQ(DidararIVParms::ParseRadioDeckText(lines, held, unit.ReplyTo("DECK00NOVPARD"), 0, 40, true), "");
        for (std::size_t channel = 0; channel < held.Freq.size(); ++channel) {
            EXPECT_EQ(held.Freq[channel].GainAdj, gain) << "channel " << channel;
            EXPECT_EQ(held.Freq[channel].GainSet, gain) << "channel " << channel;
        }
    }

    // Unit B was found and the run kept for unit A: nothing of it for B.
    void ExpectRunKeptForA()
    {
        const TuneMoveCase& row = GetParam();
        ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
        if (row.serialled) {
            EXPECT_EQ(boxes.LastBox().text,
                      BothUnits() + "\r\nIts Tuning is kept for that Modem: connect it again and press OK, or press "
                                    "Start to discard it and tune this Modem.");
        } else {
            ASSERT_NO_FATAL_FAILURE(ExpectSameUnitQuestion(0));
        }
        EXPECT_TRUE(w().otherUnitOnCable);
        EXPECT_EQ(w().currentStep, 24);
        EXPECT_TRUE(w().buttonOK->isEnabled());
        EXPECT_FALSE(w().buttonNext->isEnabled());
        // The unit on the cable: B, or (KeptThenOk) unit A the operator did not confirm.
        SimModem& b = UnitOnCable();
        const bool byDsr = row.move == Move::DsrBlip || row.move == Move::DsrToOther;
        const std::size_t from = byDsr ? moveMark : 0;
        for (std::size_t i = from; i < b.Commands().size(); ++i)
            EXPECT_EQ(b.Commands()[i].find("SET"), std::string::npos) << b.Commands()[i];
        ASSERT_NO_FATAL_FAILURE(ExpectNothingSentTo(b));
        // Start would lose the run: it asks first, and its default keeps the run.
        boxes.Clear();
        w().buttonStart->click();
        ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
        EXPECT_EQ(boxes.LastBox().text, "The Tuning of the Modem with Serial Number " +
                                            std::string(row.serialled ? "BCD - 564" : "P - 0") +
                                            " has not been Saved into it.\r\nDo you want to discard it? It is lost then.");
        EXPECT_EQ(boxes.LastBox().defaultButton, 2);
        EXPECT_TRUE(w().otherUnitOnCable);
        EXPECT_EQ(w().currentStep, 24);
        EXPECT_FALSE(GlobalWindow<formParmsGetCurrent>().loaded);
        if (row.move == Move::DsrBlip) {
            ASSERT_NO_FATAL_FAILURE(ExpectGainHeld(b, UnitAGain));
        } else {
            ExpectUnitBUntouched(b, from);
        }
        boxes.Clear();
    }

    // Unit A is on the cable again (the device back at its path, or the ports swapped back):
    // the wizard reads it, asks once where the serial numbers cannot tell, and goes on.
    void BringUnitABack()
    {
        const TuneMoveCase& row = GetParam();
        classComm& link = ComGen::PrimaryComm();
        if (!row.serialled)
            boxes.Answer(Platform::MsgResult::Yes);
        if (row.move == Move::DeviceToOther) {
            unitB.Unplug();
            ASSERT_TRUE(Pump([&] { return !link.GetCommPortOpen(); }));
            ASSERT_NO_FATAL_FAILURE(PlugUnit(unitA, unitAPath, LettersA(), "Unit A", UnitAGain));
            EXPECT_TRUE(link.GetDSR());
            ASSERT_NO_FATAL_FAILURE(RunReadAndSetUp());
        } else if (row.move == Move::DsrToOther) {
            ASSERT_NO_FATAL_FAILURE(DsrFallsAndRises([this] { LoadUnit(unitA.Modem(), LettersA(), "Unit A", UnitAGain); }));
            ASSERT_NO_FATAL_FAILURE(WaitForTheUnit());
        } else if (row.move == Move::DsrBlip) {
            w().buttonOK->click(); // the unit on the cable is looked at again
            ASSERT_EQ(w().tuneState, formTune::TuneCheckingUnit);
            ASSERT_NO_FATAL_FAILURE(RunReadAndSetUp());
        } else {
            ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsSwapPorts"));
            ASSERT_EQ(link.portNumber, 1);
            ASSERT_NO_FATAL_FAILURE(RunReadAndSetUp());
        }
        aBack = true;
        ASSERT_EQ(boxes.Boxes().size(), row.serialled ? 0u : 1u) << AllBoxes();
        if (!row.serialled) {
            ASSERT_NO_FATAL_FAILURE(ExpectSameUnitQuestion(0));
        }
        EXPECT_FALSE(w().otherUnitOnCable);
        EXPECT_EQ(w().currentStep, 24);
        EXPECT_EQ(w().tuneChannel.GainAdj, tunedGain);
        boxes.Clear();
    }

    // The save and the verification test that follows go into the unit.
    void ExpectSavedAndTheRunGoesOn(SimModem& unit)
    {
        ASSERT_NO_FATAL_FAILURE(ExpectGainHeld(unit, tunedGain));
        ToFront();
        ASSERT_TRUE(Pump([&] { return Idle() && w().buttonOK->isEnabled(); }));
        ASSERT_EQ(w().currentStep, TuneStepVerifySection);
        const std::size_t from = unit.Commands().size();
        w().buttonOK->click();
        ASSERT_TRUE(Pump([&] { return Idle() && unit.Commands().size() >= from + 3; }));
        std::vector<std::string> heads;
        for (std::size_t i = from; i < unit.Commands().size(); ++i)
            heads.push_back(Head(unit.Commands()[i]));
        EXPECT_EQ(std::vector<std::string>(heads.begin(), heads.begin() + 3),
                  (std::vector<std::string>{"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:"}));
    }

    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& box : boxes.Boxes())
            all += "[" + box.text + "] ";
        return all;
    }

    static std::string BothUnits()
    {
        return "The Modem on the cable (Serial Number BCE - 565) is not the Modem the Parameters were "
               "read from (Serial Number BCD - 564)!";
    }

    std::string unitAPath;
    UnitOnPath unitA;
    UnitOnPath unitB;
    int tunedGain = 0;
    std::string deckOfB;
    std::size_t commandsBeforeB = 0;
    // What unit A's adapter had heard when DSR last fell.
    std::size_t moveMark = 0;
    // Unit A is on the cable again after a move to B.
    bool aBack = false;
};

TEST_P(TuneMoves, TheRunGoesOnWithItsOwnUnitOnlyAndSaysWhichUnitItFound)
{
    const TuneMoveCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(TuneTheGain());
    if (row.moment == Moment::MidRun) {
        ASSERT_NO_FATAL_FAILURE(MoveTheUnit());
    }
    if (row.outcome == Outcome::Kept || row.outcome == Outcome::KeptThenOk) {
        ASSERT_NO_FATAL_FAILURE(ExpectRunKeptForA());
        ASSERT_NO_FATAL_FAILURE(BringUnitABack());
    }

    ASSERT_NO_FATAL_FAILURE(Save());
    SimModem& unit = UnitOnCable();
    if (row.outcome == Outcome::RefusedByJob) {
        ASSERT_EQ(boxes.Boxes().size(), 2u) << AllBoxes(); // the save question, the refusal
        EXPECT_EQ(boxes.LastBox().text, BothUnits() + "\r\nNothing was Programmed.");
        ExpectUnitBUntouched(unit, commandsBeforeB);
        return;
    }
    if (row.outcome == Outcome::Declined || row.outcome == Outcome::DeclinedThenOk) {
        ASSERT_EQ(boxes.Boxes().size(), 2u) << AllBoxes(); // the save question, the question
        ASSERT_NO_FATAL_FAILURE(ExpectSameUnitQuestion(1));
        if (row.move == Move::DsrToOther)
            ExpectUnitBUntouched(unit, commandsBeforeB);
        ASSERT_NO_FATAL_FAILURE(ExpectGainHeld(unit, row.move == Move::DsrToOther ? UnitBGain : UnitAGain));
        // The run keeps what it tuned, and sends nothing more to the unit on the cable.
        EXPECT_TRUE(w().parmsTaken);
        EXPECT_EQ(w().tuneChannel.GainAdj, tunedGain);
        ASSERT_NO_FATAL_FAILURE(ExpectNothingSentTo(unit));

        // Unit A is found again: the wizard asks once, and offers the save again.
        boxes.Answer(Platform::MsgResult::Yes); // "Is it the same Modem?"
        boxes.Answer(Platform::MsgResult::Yes); // "... Do you want to Save them now?"
        ToFront();
        if (row.outcome == Outcome::Declined) {
            ASSERT_NO_FATAL_FAILURE(DsrFallsAndRises([this] {
                LoadUnit(unitA.Modem(), LettersA(), "Unit A", UnitAGain);
            }));
            for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && w().tuneState == formTune::TuneDsrHigh;
                 ++tick)
                w().timerResponse_Timer();
        } else {
            w().buttonOK->click(); // the unit on the cable is looked at again
        }
        formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
        ASSERT_TRUE(Pump([&] { return job.loaded; }, 15000)) << AllBoxes();
        ASSERT_TRUE(Pump([&] { return !job.loaded; }, 30000));
        ASSERT_EQ(boxes.Boxes().size(), 4u) << AllBoxes();
        ASSERT_NO_FATAL_FAILURE(ExpectSameUnitQuestion(2));
        EXPECT_EQ(boxes.Boxes()[3].text,
                  "The Tuned Parameters were not Saved into this Modem.\r\nDo you want to Save them now?");
        ASSERT_NO_FATAL_FAILURE(ExpectSavedAndTheRunGoesOn(unitA.Modem()));
        return;
    }

    // Saved: the unit holds the tuned gain on every channel (the wizard asked itself, after
    // the move, where the serial numbers cannot tell: the save asks nothing more) ...
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes(); // the save question
    // ... nothing of A is in B (still on the other port after a swap back) ...
    if (aBack && row.move == Move::SwapToOther)
        ExpectUnitBUntouched(unitB.Modem(), 0);
    // ... and the verification test that follows sets the deck up on it.
    ASSERT_NO_FATAL_FAILURE(ExpectSavedAndTheRunGoesOn(unit));
}

INSTANTIATE_TEST_SUITE_P(
    Moves, TuneMoves,
    ::testing::Values(TuneMoveCase{"DsrBlipMidRun", Move::DsrBlip, Moment::MidRun, Outcome::Saved},
                      TuneMoveCase{"DsrBlipInTheSavesRestart", Move::DsrBlip, Moment::SaveRestart, Outcome::Saved},
                      TuneMoveCase{"DeviceLostAndBack", Move::DeviceBack, Moment::MidRun, Outcome::Saved},
                      TuneMoveCase{"DsrToAnotherUnit", Move::DsrToOther, Moment::MidRun, Outcome::Kept},
                      TuneMoveCase{"QuietMoveToAnotherUnit", Move::QuietToOther, Moment::MidRun,
                                   Outcome::RefusedByJob},
                      TuneMoveCase{"DeviceBackWithAnotherUnit", Move::DeviceToOther, Moment::MidRun,
                                   Outcome::Kept},
                      TuneMoveCase{"SwapToAnotherUnitWhileWaiting", Move::SwapToOther, Moment::MidRun,
                                   Outcome::Kept},
                      // Without serial numbers the unit read after a DSR move is the operator's call,
                      // asked once by the wizard.
                      TuneMoveCase{"DsrBlipMidRunNoSerial", Move::DsrBlip, Moment::MidRun, Outcome::Saved, false},
                      TuneMoveCase{"DsrToAnotherUnitNoSerial", Move::DsrToOther, Moment::MidRun, Outcome::Kept,
                                   false, Answer::No},
                      TuneMoveCase{"DsrToAnotherUnitNoSerialDefault", Move::DsrToOther, Moment::MidRun,
                                   Outcome::Kept, false, Answer::Default},
                      // The operator's No (or the default) on the unit tuned itself; OK looks again.
                      TuneMoveCase{"DsrBlipNoSerialNoThenOk", Move::DsrBlip, Moment::MidRun, Outcome::KeptThenOk,
                                   false, Answer::No},
                      TuneMoveCase{"DsrBlipNoSerialDefaultThenOk", Move::DsrBlip, Moment::MidRun,
                                   Outcome::KeptThenOk, false, Answer::Default},
                      // A move behind the save's question: the save's job asks.
                      TuneMoveCase{"DsrToAnotherUnitNoSerialAtTheSave", Move::DsrToOther, Moment::SaveQuestion,
                                   Outcome::Declined, false, Answer::No},
                      TuneMoveCase{"DsrToAnotherUnitNoSerialAtTheSaveDefault", Move::DsrToOther,
                                   Moment::SaveQuestion, Outcome::Declined, false, Answer::Default},
                      TuneMoveCase{"DsrBlipNoSerialAtTheSaveNoThenOk", Move::DsrBlip, Moment::SaveQuestion,
                                   Outcome::DeclinedThenOk, false, Answer::No},
                      // A device change: the wizard itself asks once where the serials cannot tell.
                      TuneMoveCase{"DeviceLostAndBackNoSerial", Move::DeviceBack, Moment::MidRun, Outcome::Saved,
                                   false},
                      TuneMoveCase{"DeviceBackWithAnotherUnitNoSerial", Move::DeviceToOther, Moment::MidRun,
                                   Outcome::Kept, false, Answer::No},
                      TuneMoveCase{"DeviceBackWithAnotherUnitNoSerialDefault", Move::DeviceToOther, Moment::MidRun,
                                   Outcome::Kept, false, Answer::Default},
                      TuneMoveCase{"SwapToAnotherUnitNoSerial", Move::SwapToOther, Moment::MidRun, Outcome::Kept,
                                   false, Answer::No}),
    [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

// ---- The DAC values editor beside the wizard ---------------------------------------------

// The editor the wizard opened at its start stays open while the gain is tuned; the operator
// comes back to it, which shows the tuned gain, types Mid front end 77 and presses Enter (OK):
// the run keeps its tuned gain and takes 77, and its save writes both into the unit, the
// power as the unit held it.
class TuneDacEditor : public TuneMoves {};

TEST_P(TuneDacEditor, OkKeepsTheTunedGainAndTheSaveWritesTheEntry)
{
    ASSERT_NO_FATAL_FAILURE(TuneTheGain());
    formDacVals& editor = GlobalWindow<formDacVals>();
    ASSERT_TRUE(editor.loaded);
    TextNum* midFront = editor.textFrontAdj[1];
    editor.SetFocusToWindow(); // the operator clicks the window
    QTest::mouseClick(midFront, Qt::LeftButton);
    ASSERT_TRUE(Pump([&] { return editor.IsActiveChild(); }));
    EXPECT_EQ(editor.textGainAdj->Text(), std::to_string(tunedGain));
    midFront->selectAll();
    QTest::keyClicks(midFront, "77");
    QTest::keyClick(midFront, Qt::Key_Return);
    ASSERT_TRUE(Pump([&] { return !editor.loaded; }));
    EXPECT_EQ(w().tuneChannel.GainAdj, tunedGain);
    EXPECT_EQ(w().tuneChannel.FrontAdj[1], 77);
    EXPECT_TRUE(w().testDone[TestFrontEnd]);
    EXPECT_FALSE(w().testDone[TestPowerOut]);

    ToFront();
    ASSERT_TRUE(Pump([&] { return Idle() && w().buttonOK->isEnabled(); }));
    ASSERT_NO_FATAL_FAILURE(Save());
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes(); // the save question
    SimModem& unit = unitA.Modem();
    ASSERT_NO_FATAL_FAILURE(ExpectGainHeld(unit, tunedGain));
    ModemParmImage held = UnitImage(0);
    std::int16_t lines = 0;
    ASSERT_EQ(DidararIVParms::ParseRadioDeckText(lines, held, unit.ReplyTo("DECK00NOVPARD"), 0, 40, true), "");
    RadioTuneParms expected = UnitImage(0).Tune;
    expected.FrontAdj[1] = 77;
    EXPECT_EQ(held.Tune.FrontAdj, expected.FrontAdj);
    EXPECT_EQ(held.Tune.ModAdj, expected.ModAdj);
    EXPECT_EQ(held.Tune.PwrAdj, expected.PwrAdj);
}

INSTANTIATE_TEST_SUITE_P(Editor, TuneDacEditor,
                         ::testing::Values(TuneMoveCase{"SameUnit", Move::None, Moment::MidRun, Outcome::Saved}),
                         [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

// ---- Another window's job on the unit tuned ------------------------------------------------

// The gain tuned; Program Comment / ID then programs a new comment into the unit (saved, the
// unit reset; its restart frame is lost, so no window hears that the unit restarted). The
// wizard's save reads the unit first and writes what the run tuned over what the unit holds
// now: the unit keeps the new comment and takes the tuned gain; the comment the run read before
// is never sent back.
class TuneBesideComment : public TuneMoves {
protected:
    // Program Comment / ID opened over the run, in front, its own read of the unit done; its
    // timers are the test's.
    void OpenCommentWindow()
    {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuEditProgCommentID"));
        formProgCommentID& commentWindow = GlobalWindow<formProgCommentID>();
        ASSERT_TRUE(commentWindow.loaded);
        DetachTimers(commentWindow);
        ASSERT_TRUE(Pump([&] {
            return !GlobalWindow<formParmsGetCurrent>().loaded && commentWindow.IsActiveChild() &&
                   commentWindow.rule.cmdStep == formProgCommentID::StepIdle &&
                   commentWindow.textComment->text() == "Unit A";
        }, 15000));
    }

    // The unit at the row's pace from now on; on a lossy cable the program's clock is the
    // test's and the jobs' windows resend when their answer does not come, at the test's ticks
    // alone: a reply slower than the response interval of wall time on a busy machine is no
    // lost frame.
    void SetPace()
    {
        SimModem& unit = unitA.Modem();
        unit.SetReplyDelay(GetParam().replyDelayMs);
        if (!GetParam().lostFrame)
            return;
        resendUnit = &unit;
        ignoredAtPace = unit.FramesIgnored();
        DetachServiceTimers();
        ResendsOfParmAndCommentJobs();
    }

    // On a lossy cable, the unit's next frame whose command begins with `prefix` is lost once.
    void LoseNext(const char* prefix)
    {
        if (GetParam().lostFrame)
            unitA.Modem().SetLoseNextFrom(prefix);
    }

    // On a lossy cable, `lost` frames were lost since SetPace.
    void ExpectLost(int lost)
    {
        if (GetParam().lostFrame) {
            EXPECT_EQ(unitA.Modem().FramesIgnored(), ignoredAtPace + lost);
        }
    }

    int ignoredAtPace = 0;

    // The gain tuned; Program Comment / ID opened and its comment programmed on a unit that has
    // stopped listening (no restart: the run goes on with its unit as read); the wizard brought
    // back in front. `from` is where the unit's commands of the job start, `job` its name.
    void CommentJobBesideTheRun(const char* comment, std::size_t& from, std::string& job)
    {
        ASSERT_NO_FATAL_FAILURE(TuneTheGain());
        SimModem& unit = unitA.Modem();
        unit.SetReplyDelay(GetParam().replyDelayMs);
        ASSERT_NO_FATAL_FAILURE(OpenCommentWindow());
        formProgCommentID& commentWindow = GlobalWindow<formProgCommentID>();
        from = unit.Commands().size();
        commentWindow.textComment->setText(comment);
        unit.SetListening(false);
        unit.SetResetAnswers(false, false);
        QTest::mouseClick(commentWindow.buttonProgCommentStr, Qt::LeftButton);
        ASSERT_EQ(commentWindow.rule.cmdStep, formProgCommentID::StepCommentSent);
        job = UnitWriter::JobOnUnit();
        ASSERT_EQ(job, commentWindow.CaptionText());
        boxes.Clear();
        ToFront();
        ASSERT_TRUE(Pump([&] { return w().IsActiveChild(); }));
    }

    // The unit listens again and the comment's job ends: the unit heard its comment, its save and
    // its station reset first, nothing of the wizard's inside them (what follows is the wizard's
    // set-up at its activation, which waited for the job's end); it holds the comment and its
    // old gain, and the run still shows the gain it tuned.
    void CommentJobEndsWhole(const std::string& comment, std::size_t from)
    {
        SimModem& unit = unitA.Modem();
        formProgCommentID& commentWindow = GlobalWindow<formProgCommentID>();
        unit.SetListening(true);
        ASSERT_TRUE(Pump([&] { return commentWindow.rule.cmdStep == formProgCommentID::StepWaitingRestart; }, 20000));
        for (int tick = 0; tick < 20 && commentWindow.rule.cmdStep != formProgCommentID::StepIdle; ++tick)
            commentWindow.timerResponse_Timer();
        ASSERT_EQ(commentWindow.rule.cmdStep, formProgCommentID::StepIdle);
        unit.SetResetAnswers(true, true);
        Pump([] { return false; }, 300); // anything still on its way reaches the unit
        const std::vector<std::string> heard(unit.Commands().begin() + static_cast<std::ptrdiff_t>(from),
                                             unit.Commands().end());
        ASSERT_GE(heard.size(), 3u) << ::testing::PrintToString(heard);
        EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + 3),
                  (std::vector<std::string>{"COMMENT:" + comment, "DEV00SAVE", "XSTATIONRESET 00"}))
            << ::testing::PrintToString(heard);
        EXPECT_EQ(unit.Comment(), comment);
        ASSERT_NO_FATAL_FAILURE(ExpectGainHeld(unit, UnitAGain));
        EXPECT_EQ(w().tuneChannel.GainAdj, tunedGain);
    }

    // Page Down pressed in the wizard while Program Comment / ID's job has the unit: refused at
    // once with one word naming that job, the gain not stepped and nothing of a step inside the
    // job. The comment's job runs whole; the unit holds the comment and its old gain; the run's
    // save afterwards writes the gain the run tuned and keeps the comment.
    void StepKeyDuringCommentJob()
    {
        std::size_t from = 0;
        std::string job;
        ASSERT_NO_FATAL_FAILURE(CommentJobBesideTheRun("STEP BESIDE", from, job));
        SimModem& unit = unitA.Modem();
        PressKey(w(), Qt::Key_PageDown);
        Pump([] { return false; }, 200); // the word comes from the event loop
        EXPECT_EQ(boxes.CountBoxesContaining(UnitWriter::RefusalText(job)), 1u) << AllBoxes();
        EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
        EXPECT_EQ(w().tuneChannel.GainAdj, tunedGain);

        ASSERT_NO_FATAL_FAILURE(CommentJobEndsWhole("STEP BESIDE", from));

        // The run's own save writes the gain it tuned, over the comment now held.
        boxes.Clear();
        const std::size_t saveFrom = unit.Commands().size();
        ToFront();
        ASSERT_TRUE(Pump([&] { return Idle() && w().buttonOK->isEnabled() && w().IsActiveChild(); }, 20000))
            << "state " << w().tuneState << " boxes " << AllBoxes();
        ASSERT_NO_FATAL_FAILURE(Save());
        EXPECT_EQ(unit.Comment(), "STEP BESIDE");
        for (std::size_t i = saveFrom; i < unit.Commands().size(); ++i)
            EXPECT_EQ(unit.Commands()[i].find("Unit A"), std::string::npos) << unit.Commands()[i];
        ASSERT_NO_FATAL_FAILURE(ExpectGainHeld(unit, tunedGain));
    }

    // Program Comment pressed while the wizard's step is out (its first write sent, its last
    // not acknowledged): refused at once with one word naming the wizard; the step ends whole,
    // with nothing of the comment inside it, and the unit keeps its comment.
    void CommentDuringStep()
    {
        ASSERT_NO_FATAL_FAILURE(TuneTheGain());
        SimModem& unit = unitA.Modem();
        unit.SetReplyDelay(GetParam().replyDelayMs);
        ASSERT_NO_FATAL_FAILURE(OpenCommentWindow());
        formProgCommentID& commentWindow = GlobalWindow<formProgCommentID>();
        ToFront();
        ASSERT_TRUE(Pump([&] { return Idle() && w().buttonOK->isEnabled() && w().IsActiveChild(); }, 20000))
            << "state " << w().tuneState << " boxes " << AllBoxes();
        const std::size_t from = unit.Commands().size();
        const std::string commentBefore = unit.Comment();
        unit.SetListening(false); // the step's first write waits in the line, its job out
        PressKey(w(), Qt::Key_PageDown);
        const std::string job = UnitWriter::JobOnUnit();
        ASSERT_FALSE(job.empty());
        ASSERT_EQ(job, static_cast<const ToolWindow&>(w()).UnitWriteJob());
        boxes.Clear();
        commentWindow.SetFocusToWindow();
        ASSERT_TRUE(Pump([&] {
            return commentWindow.IsActiveChild() && commentWindow.rule.cmdStep == formProgCommentID::StepIdle;
        }));
        commentWindow.textComment->setText("DURING STEP");
        QTest::mouseClick(commentWindow.buttonProgCommentStr, Qt::LeftButton);
        Pump([] { return false; }, 200);
        EXPECT_EQ(boxes.CountBoxesContaining(UnitWriter::RefusalText(job)), 1u) << AllBoxes();
        EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
        EXPECT_EQ(commentWindow.rule.cmdStep, formProgCommentID::StepIdle);

        unit.SetListening(true);
        ASSERT_TRUE(Pump([&] { return Idle() && UnitWriter::JobOnUnit().empty() && unit.Unread() == 0; }, 20000));
        const std::vector<std::string> heard(unit.Commands().begin() + static_cast<std::ptrdiff_t>(from),
                                             unit.Commands().end());
        EXPECT_NE(std::find(heard.begin(), heard.end(), "GAINRXSET"), heard.end()) << ::testing::PrintToString(heard);
        for (const std::string& command : heard)
            EXPECT_EQ(command.rfind("COMMENT:", 0), std::string::npos) << command;
        EXPECT_EQ(w().tuneChannel.GainAdj, tunedGain - 1);
        EXPECT_EQ(unit.Comment(), commentBefore);
        EXPECT_EQ(unit.ResetsDone(), 0);
    }
};

TEST_P(TuneBesideComment, TheSaveKeepsTheCommentProgrammedMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(TuneTheGain());
    SimModem& unit = unitA.Modem();
    ASSERT_NO_FATAL_FAILURE(OpenCommentWindow());
    formProgCommentID& commentWindow = GlobalWindow<formProgCommentID>();
    SetPace();
    commentWindow.textComment->setText("TUNED BESIDE");
    unit.SetResetAnswers(false, false);
    LoseNext("DEV00SAVE");
    QTest::mouseClick(commentWindow.buttonProgCommentStr, Qt::LeftButton);
    ASSERT_TRUE(Await([&] { return commentWindow.rule.cmdStep == formProgCommentID::StepWaitingRestart; }, 20000));
    for (int tick = 0; tick < 20 && commentWindow.rule.cmdStep != formProgCommentID::StepIdle; ++tick)
        commentWindow.timerResponse_Timer();
    ASSERT_EQ(commentWindow.rule.cmdStep, formProgCommentID::StepIdle);
    EXPECT_EQ(boxes.LastBox().text, "Unit not responding to Program Complete!");
    boxes.Clear();
    unit.SetResetAnswers(true, true);
    ASSERT_EQ(unit.Comment(), "TUNED BESIDE");
    const std::size_t from = unit.Commands().size();

    ToFront();
    ASSERT_TRUE(Await([&] { return Idle() && w().buttonOK->isEnabled() && w().IsActiveChild(); }, 20000))
        << "state " << w().tuneState << " boxes " << AllBoxes();
    LoseNext("DECK00NOVSET 01");
    ASSERT_NO_FATAL_FAILURE(Save());
    EXPECT_EQ(unit.ResetsDone(), 2);
    EXPECT_EQ(unit.Comment(), "TUNED BESIDE");
    for (std::size_t i = from; i < unit.Commands().size(); ++i)
        EXPECT_EQ(unit.Commands()[i].find("Unit A"), std::string::npos) << unit.Commands()[i];
    ASSERT_NO_FATAL_FAILURE(ExpectGainHeld(unit, tunedGain));
    ExpectLost(2); // the comment's save and a deck block of the run's save
}

// Program Comment pressed while the run's save has the unit (held at its first write) is
// refused at once with a word naming the save's job; the save ends whole, and the unit holds
// the tuned gain and its own comment, none of the refused one's.
TEST_P(TuneBesideComment, ACommentPressedDuringTheSaveIsRefusedWithAWordNamingTheSave)
{
    ASSERT_NO_FATAL_FAILURE(TuneTheGain());
    SimModem& unit = unitA.Modem();
    ASSERT_NO_FATAL_FAILURE(OpenCommentWindow());
    formProgCommentID& commentWindow = GlobalWindow<formProgCommentID>();
    SetPace();
    ToFront();
    ASSERT_TRUE(Pump([&] { return Idle() && w().buttonOK->isEnabled() && w().IsActiveChild(); }, 20000))
        << "state " << w().tuneState << " boxes " << AllBoxes();
    const std::size_t from = unit.Commands().size();
    const std::string commentBefore = unit.Comment();
    boxes.Answer(Platform::MsgResult::Yes); // "Tuning Complete!  Do you want to Save ..."
    w().buttonOK->click();
    // The unit stops listening once the save's first write has come.
    ASSERT_TRUE(Pump([&] {
        for (std::size_t i = from; i < unit.Commands().size(); ++i)
            if (unit.Commands()[i].find("NOVSET") != std::string::npos) {
                unit.SetListening(false);
                return true;
            }
        return false;
    }, 30000));
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(job.loaded);
    const std::string saving = UnitWriter::JobOnUnit();
    ASSERT_FALSE(saving.empty());
    boxes.Clear();

    commentWindow.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return commentWindow.IsActiveChild() && commentWindow.rule.cmdStep == formProgCommentID::StepIdle; }));
    commentWindow.textComment->setText("DURING SAVE");
    QTest::mouseClick(commentWindow.buttonProgCommentStr, Qt::LeftButton);
    Pump([] { return false; }, 200); // the word comes from the event loop
    EXPECT_EQ(boxes.CountBoxesContaining(UnitWriter::RefusalText(saving)), 1u) << AllBoxes();
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();

    LoseNext("DECK00NOVSAVE");
    unit.SetListening(true);
    ASSERT_TRUE(Await([&] { return !job.loaded; }, 30000));
    EXPECT_EQ(unit.ResetsDone(), 1);
    EXPECT_EQ(unit.Comment(), commentBefore);
    for (std::size_t i = from; i < unit.Commands().size(); ++i)
        EXPECT_EQ(unit.Commands()[i].find("DURING SAVE"), std::string::npos) << unit.Commands()[i];
    ASSERT_NO_FATAL_FAILURE(ExpectGainHeld(unit, tunedGain));
    // The run goes on after its save: its own deck set-up, a writing job of its own, ends too.
    EXPECT_TRUE(Await([] { return UnitWriter::JobOnUnit().empty(); }, 15000)) << UnitWriter::JobOnUnit();
    ExpectLost(1); // the deck save of the run's save
}

TEST_P(TuneBesideComment, AStepKeyDuringTheCommentsJobIsRefusedWithAWordNamingIt)
{
    StepKeyDuringCommentJob();
}

// Next Test and Prev Test clicked in the wizard while Program Comment / ID's job has the unit
// (its comment out on a unit that has stopped listening): each is refused at once with one word
// naming that job, and the run stays at the step shown. The unit hears nothing of the wizard's
// inside the comment's job: its comment, its save and its station reset, and nothing else, and
// it holds the comment whole. Clicked again once the job is over, Next Test moves on.
TEST_P(TuneBesideComment, TheTestKeysDuringTheCommentsJobAreRefusedWithAWordNamingIt)
{
    std::size_t from = 0;
    std::string job;
    ASSERT_NO_FATAL_FAILURE(CommentJobBesideTheRun("KEYS BESIDE", from, job));
    SimModem& unit = unitA.Modem();
    for (QPushButton* key : {w().buttonNext, w().buttonPrevious}) {
        SCOPED_TRACE(key->objectName().toStdString());
        ASSERT_TRUE(key->isEnabled());
        boxes.Clear();
        QTest::mouseClick(key, Qt::LeftButton);
        Pump([] { return false; }, 200); // the word comes from the event loop
        EXPECT_EQ(boxes.CountBoxesContaining(UnitWriter::RefusalText(job)), 1u) << AllBoxes();
        EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
        EXPECT_EQ(w().currentStep, 24);
        EXPECT_EQ(w().tuneState, formTune::TuneIdle);
    }

    ASSERT_NO_FATAL_FAILURE(CommentJobEndsWhole("KEYS BESIDE", from));

    // The job over, Next Test takes the run on to its results.
    boxes.Clear();
    ToFront();
    ASSERT_TRUE(Pump([&] { return Idle() && w().buttonNext->isEnabled() && w().IsActiveChild(); }, 20000))
        << "state " << w().tuneState << " boxes " << AllBoxes();
    const std::size_t nextFrom = unit.Commands().size();
    boxes.Answer(Platform::MsgResult::No); // "Tuning Complete!  Do you want to Save ..."
    QTest::mouseClick(w().buttonNext, Qt::LeftButton);
    EXPECT_NE(w().currentStep, 24);
    EXPECT_TRUE(Pump([&] { return unit.Commands().size() > nextFrom; }));
    EXPECT_EQ(boxes.CountBoxesContaining(UnitWriter::RefusalText(job)), 0u) << AllBoxes();
}

TEST_P(TuneBesideComment, ACommentPressedDuringAStepIsRefusedWithAWordNamingTheWizard)
{
    CommentDuringStep();
}

INSTANTIATE_TEST_SUITE_P(Comment, TuneBesideComment,
                         ::testing::Values(TuneMoveCase{"SameUnit", Move::None, Moment::MidRun, Outcome::Saved},
                                           TuneMoveCase{"SameUnitSlow", Move::None, Moment::MidRun, Outcome::Saved,
                                                        true, Answer::Yes, false, false, false, 300},
                                           TuneMoveCase{"SameUnitLostFrame", Move::None, Moment::MidRun,
                                                        Outcome::Saved, true, Answer::Yes, false, false, false, 0,
                                                        true}),
                         [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

// Two gain steps not saved; Program Comment / ID then programs a comment into the unit tuned and
// its job runs whole: the comment, its save, the station reset and the unit's own restart frame.
// The wizard, brought back, shows its steps and sets the deck up with them; its save writes the
// gain it tuned and the unit keeps the comment.
class TuneBesideCommentRestart : public TuneBesideComment {};

TEST_P(TuneBesideCommentRestart, TheStepsSurviveTheCommentsRestartAndTheSaveWritesThem)
{
    ASSERT_NO_FATAL_FAILURE(TuneTheGain());
    SimModem& unit = unitA.Modem();
    const std::size_t stepFrom = unit.Commands().size();
    PressKey(w(), Qt::Key_PageDown);
    ASSERT_TRUE(Pump([&] {
        return Idle() && unit.Unread() == 0 && unit.Commands().size() > stepFrom && unit.Commands().back() == "GAINRXSET";
    }));
    tunedGain = w().tuneChannel.GainAdj;
    ASSERT_EQ(tunedGain, UnitAGain - 2);
    ASSERT_NO_FATAL_FAILURE(OpenCommentWindow());
    formProgCommentID& commentWindow = GlobalWindow<formProgCommentID>();
    unit.SetReplyDelay(GetParam().replyDelayMs);
    const std::size_t from = unit.Commands().size();
    boxes.Clear();
    commentWindow.textComment->setText("RESTART BESIDE");
    QTest::mouseClick(commentWindow.buttonProgCommentStr, Qt::LeftButton);
    ASSERT_TRUE(Pump([&] {
        return unit.ResetsDone() == 1 && commentWindow.rule.cmdStep == formProgCommentID::StepIdle &&
               UnitWriter::JobOnUnit().empty();
    }, 30000)) << "step " << commentWindow.rule.cmdStep << " boxes " << AllBoxes();
    const std::vector<std::string> heard(unit.Commands().begin() + static_cast<std::ptrdiff_t>(from),
                                         unit.Commands().end());
    ASSERT_GE(heard.size(), 3u) << ::testing::PrintToString(heard);
    EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + 3),
              (std::vector<std::string>{"COMMENT:RESTART BESIDE", "DEV00SAVE", "XSTATIONRESET 00"}))
        << ::testing::PrintToString(heard);
    EXPECT_EQ(unit.Comment(), "RESTART BESIDE");
    ASSERT_NO_FATAL_FAILURE(ExpectGainHeld(unit, UnitAGain));
    EXPECT_EQ(w().tuneChannel.GainAdj, tunedGain);

    // Brought back: the wizard shows its steps and sets the deck up with them.
    const std::size_t backFrom = unit.Commands().size();
    ToFront();
    ASSERT_TRUE(Pump([&] { return Idle() && w().buttonOK->isEnabled() && w().IsActiveChild() && unit.Unread() == 0; },
                     20000))
        << "state " << w().tuneState << " boxes " << AllBoxes();
    EXPECT_EQ(w().currentStep, 24);
    EXPECT_EQ(w().tuneChannel.GainAdj, tunedGain);
    EXPECT_EQ(w().labelCurrentAdjValue->text(), QString::number(tunedGain));
    for (std::size_t i = backFrom; i < unit.Commands().size(); ++i)
        EXPECT_EQ(unit.Commands()[i].find("Unit A"), std::string::npos) << unit.Commands()[i];
    EXPECT_EQ(boxes.Boxes().size(), 0u) << AllBoxes();

    ASSERT_NO_FATAL_FAILURE(Save());
    EXPECT_EQ(unit.ResetsDone(), 2);
    EXPECT_EQ(unit.Comment(), "RESTART BESIDE");
    for (std::size_t i = from; i < unit.Commands().size(); ++i)
        EXPECT_EQ(unit.Commands()[i].find("Unit A"), std::string::npos) << unit.Commands()[i];
    ASSERT_NO_FATAL_FAILURE(ExpectGainHeld(unit, tunedGain));
}

INSTANTIATE_TEST_SUITE_P(Comment, TuneBesideCommentRestart,
                         ::testing::Values(TuneMoveCase{"SameUnit", Move::None, Moment::MidRun, Outcome::Saved},
                                           TuneMoveCase{"SameUnitSlow", Move::None, Moment::MidRun, Outcome::Saved,
                                                        true, Answer::Yes, false, false, false, 300}),
                         [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

// ---- A keyed step when the device goes and comes back -----------------------------------

// The wizard keyed in the frequency warp step; the serial device goes away and comes back with
// the same unit. The wizard notices the unit's return by itself (its ticks look at the line),
// reads the unit and sets the deck up unkeyed at the warp's set-up step, with its buttons and
// the warp tuned: nothing keys the unit before the operator's OK, which keys the warp step
// again. The run's save goes into the unit. The control row keeps the device.
class TuneKeyedMoves : public TuneMoves {
protected:
    void TuneTheWarp()
    {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuTestTune"));
        ASSERT_TRUE(w().loaded);
        DetachTimers(w());
        for (QCheckBox* box : w().checkTests)
            box->setChecked(false);
        w().checkTests[TestFreqWarp]->setChecked(true);
        w().checkTests[TestRssiCalVerify]->setChecked(true);
        boxes.Answer(Platform::MsgResult::No); // no defaults
        w().buttonStart->click();
        ASSERT_TRUE(Pump([] { return GlobalWindow<formDacVals>().loaded && GlobalWindow<formDacVals>().IsActiveChild(); },
                         15000));
        ASSERT_NO_FATAL_FAILURE(RunReadAndSetUp());
        ASSERT_EQ(w().currentStep, TuneStepTxSection);
        w().buttonOK->click(); // the transmitter introduction: to the warp's set-up
        ASSERT_TRUE(Pump([&] { return Idle() && w().currentStep == 5; }));
        w().buttonOK->click(); // set-up confirmed: keyed
        SimModem& unit = unitA.Modem();
        ASSERT_TRUE(Pump([&] { return Idle() && w().currentStep == 6 && unit.Keyed() &&
                                      unit.Commands().back() == "GETRawFWPOWER"; }));
        int key = KeyCodes::KeyPageUp;
        w().Form_KeyDown(key, KeyCodes::CtrlMask);
        ASSERT_TRUE(Pump([&] { return Idle() && unit.Commands().back() == "ADJTXFREQ"; }));
        tunedWarp = w().tuneChannel.FreqWarpAdj;
        ASSERT_NE(tunedWarp, 0);
        tunedGain = w().tuneChannel.GainAdj;
        boxes.Clear();
    }

    static void ExpectWarpHeld(const SimModem& unit, int warp)
    {
        ModemParmImage held = UnitImage(0);
        std::int16_t lines = 0;
        ASSERT_EQ(DidararIVParms::ParseRadioDeckText(lines, held, unit.ReplyTo("DECK00NOVPARD"), 0, 40, true), "");
        for (std::size_t channel = 0; channel < held.Freq.size(); ++channel)
            EXPECT_EQ(held.Freq[channel].FreqWarpAdj, warp) << "channel " << channel;
    }

    int tunedWarp = 0;
};

TEST_P(TuneKeyedMoves, TheKeyedStepComesBackUnkeyedWithItsButtonsAndTheRunSaves)
{
    ASSERT_NO_FATAL_FAILURE(TuneTheWarp());
    classComm& link = ComGen::PrimaryComm();
    if (GetParam().move == Move::DeviceBack) {
        unitA.Unplug();
        ASSERT_TRUE(Pump([&] { return !link.GetCommPortOpen(); }));
        ASSERT_TRUE(Pump([] { return GlobalWindow<formTune>().tuneState == formTune::TuneDsrLow; }));
        EXPECT_FALSE(w().buttonOK->isEnabled());
        w().timerResponse_Timer(); // a tick of the wizard's while the unit is away: it rests
        EXPECT_EQ(w().tuneState, formTune::TuneDsrLow);
        // From here the test gives the link's ticks itself, 50 ms each.
        auto* polling = main->findChild<QTimer*>("timerPrimaryPolling");
        ASSERT_NE(polling, nullptr);
        polling->stop();
        ASSERT_NO_FATAL_FAILURE(PlugUnit(unitA, unitAPath, "BCD", "Unit A", UnitAGain));
        // Nothing else asks the line: the link finds the device back by itself and the wizard
        // in front reads the unit, within a second.
        ASSERT_FALSE(link.GetCommPortOpen());
        for (int tick = 0; tick < 20 && w().tuneState != formTune::TuneCheckingUnit; ++tick) {
            link.timerCtrl_Timer();
            for (int i = 0; i < 3; ++i)
                QApplication::processEvents();
        }
        polling->start();
        ASSERT_EQ(w().tuneState, formTune::TuneCheckingUnit);
        const std::size_t from = unitA.Modem().Commands().size();
        ASSERT_NO_FATAL_FAILURE(RunReadAndSetUp());
        EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
        // At the warp's set-up step, with the value it tuned, unkeyed, its buttons back.
        ASSERT_TRUE(Pump([&] { return Idle() && w().currentStep == 5; }));
        EXPECT_EQ(w().tuneChannel.FreqWarpAdj, tunedWarp);
        // Another activation leaves the buttons as they are, and keys nothing either.
        GlobalWindow<formDacVals>().SetFocusToWindow();
        ToFront();
        ASSERT_TRUE(Pump([&] { return w().IsActiveChild() && Idle(); }));
        for (QPushButton* button : {w().buttonOK, w().buttonNext, w().buttonPrevious})
            EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        Pump([] { return false; }, 200); // what was sent reaches the unit
        for (std::size_t i = from; i < unitA.Modem().Commands().size(); ++i)
            EXPECT_NE(unitA.Modem().Commands()[i].rfind("TXON", 0), 0u) << unitA.Modem().Commands()[i];
        EXPECT_FALSE(unitA.Modem().Keyed());
        // The operator's OK keys the warp step again.
        w().buttonOK->click();
        ASSERT_TRUE(Pump([&] { return Idle() && w().currentStep == 6 && unitA.Modem().Keyed(); }));
        EXPECT_EQ(w().tuneChannel.FreqWarpAdj, tunedWarp);
    }

    // OK ends the warp test; the save goes into the unit.
    boxes.Answer(Platform::MsgResult::Yes); // "Tuning Complete!  Do you want to Save ..."
    w().buttonOK->click();
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(Pump([&] { return job.loaded; }, 15000));
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 30000));
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    ASSERT_NO_FATAL_FAILURE(ExpectWarpHeld(unitA.Modem(), tunedWarp));
}

INSTANTIATE_TEST_SUITE_P(
    Moves, TuneKeyedMoves,
    ::testing::Values(TuneMoveCase{"DeviceKept", Move::None, Moment::MidRun, Outcome::Saved},
                      TuneMoveCase{"DeviceLostAndBack", Move::DeviceBack, Moment::MidRun, Outcome::Saved}),
    [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

// The wizard keyed in the frequency warp step, a warp step taken on unit A; DSR falls, the
// cable goes to unit Z on the same adapter, DSR rises. Step keys pressed before the wizard has
// read Z take no step and send nothing; the read finds Z is not the unit tuned (another serial
// number, or the operator's No or the default where neither has one) and nothing of the run
// reaches Z: no deck, no adjustment, no keying. Unit A back by another DSR move is read and set
// up unkeyed at the warp's set-up step; the operator's OK keys it again, and its save holds
// exactly the warp tuned on it.
class TuneKeyedDsrMoves : public TuneKeyedMoves {};

TEST_P(TuneKeyedDsrMoves, NothingReachesTheUnreadUnitAndNoStepOnItCounts)
{
    const TuneMoveCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(TuneTheWarp());
    SimModem& adapter = unitA.Modem();
    ASSERT_TRUE(adapter.Keyed());
    if (!row.serialled)
        QueueAnswer(); // "Same Modem?" at Z's read: the serial numbers cannot tell
    ASSERT_NO_FATAL_FAILURE(DsrFallsAndRises([this] { LoadUnit(unitA.Modem(), LettersB(), "Unit B", UnitBGain); }));
    const std::size_t zFrom = moveMark;
    ASSERT_NO_FATAL_FAILURE(WaitForTheUnit());
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    if (row.serialled) {
        EXPECT_EQ(boxes.LastBox().text.rfind(BothUnits(), 0), 0u) << boxes.LastBox().text;
        // One box: it also says that A, keyed, may still be transmitting.
        EXPECT_NE(boxes.LastBox().text.find(formTune::KeyedTunedUnitAwayTail), std::string::npos);
    } else {
        ASSERT_NO_FATAL_FAILURE(ExpectSameUnitQuestion(0, formTune::KeyedTunedUnitTail));
    }
    EXPECT_TRUE(w().otherUnitOnCable);
    EXPECT_EQ(w().tuneChannel.FreqWarpAdj, tunedWarp);
    // The wizard has let go of A keyed: the link remembers it, to be switched off at its read.
    EXPECT_FALSE(w().transmitterKeyed);
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    ASSERT_NO_FATAL_FAILURE(ExpectNothingSentTo(adapter));
    const auto& heard = adapter.Commands();
    for (std::size_t i = zFrom; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].find("SET"), std::string::npos) << heard[i];
        EXPECT_EQ(heard[i].find("ADJ"), std::string::npos) << heard[i];
        EXPECT_EQ(heard[i].rfind("TXON", 0), std::string::npos) << heard[i];
    }

    // Unit A back: read (asked once where the serial numbers cannot tell, by the read itself
    // whether A is the unit keyed: the wizard takes that answer), switched off at its read,
    // and set up unkeyed at the warp's set-up step with the warp tuned on it; the operator's
    // OK keys it again.
    boxes.Clear();
    if (!row.serialled)
        boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_NO_FATAL_FAILURE(DsrFallsAndRises([this] { LoadUnit(unitA.Modem(), LettersA(), "Unit A", UnitAGain); }));
    ASSERT_NO_FATAL_FAILURE(WaitForTheUnit());
    ASSERT_EQ(boxes.Boxes().size(), row.serialled ? 0u : 1u) << AllBoxes();
    if (!row.serialled) {
        EXPECT_EQ(boxes.LastBox().text.rfind(formParmsGetCurrent::KeyedUnitQuestion, 0), 0u) << boxes.LastBox().text;
    }
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
    EXPECT_FALSE(w().otherUnitOnCable);
    ASSERT_TRUE(Pump([&] { return Idle() && w().currentStep == 5; }));
    EXPECT_EQ(w().tuneChannel.FreqWarpAdj, tunedWarp);
    Pump([] { return false; }, 200); // what was sent reaches the unit
    EXPECT_EQ(std::find_if(heard.begin() + static_cast<std::ptrdiff_t>(moveMark), heard.end(),
                           [](const std::string& c) { return c.rfind("TXON", 0) == 0; }),
              heard.end());
    EXPECT_FALSE(adapter.Keyed());
    w().buttonOK->click();
    ASSERT_TRUE(Pump([&] {
        return Idle() && w().currentStep == 6 &&
               std::find(heard.begin() + static_cast<std::ptrdiff_t>(moveMark), heard.end(), "TXON 5") !=
                   heard.end();
    }));

    // OK ends the warp test; the save holds the warp tuned on A, nothing of the keys pressed
    // while Z was on the cable.
    boxes.Clear();
    boxes.Answer(Platform::MsgResult::Yes); // "Tuning Complete!  Do you want to Save ..."
    w().buttonOK->click();
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(Pump([&] { return job.loaded; }, 15000));
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 30000));
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    ASSERT_NO_FATAL_FAILURE(ExpectWarpHeld(adapter, tunedWarp));
}

INSTANTIATE_TEST_SUITE_P(
    Moves, TuneKeyedDsrMoves,
    ::testing::Values(TuneMoveCase{"DsrToAnotherUnit", Move::DsrToOther, Moment::MidRun, Outcome::Kept},
                      TuneMoveCase{"DsrToAnotherUnitNoSerial", Move::DsrToOther, Moment::MidRun, Outcome::Kept, false,
                                   Answer::No},
                      TuneMoveCase{"DsrToAnotherUnitNoSerialDefault", Move::DsrToOther, Moment::MidRun, Outcome::Kept,
                                   false, Answer::Default}),
    [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

// The wizard keyed in the frequency warp step on unit A; DSR falls, unit Z comes on the cable
// (its restart frame, sent as it powers up, is no news of A where the row sends it) and the
// wizard reads it (another serial number, or No, the answer given or the default,
// where neither has one): the run waits for A, and the link remembers A keyed. The wizard
// closed (its run discarded) while Z is on the cable sends Z nothing. A back is read with no
// window open and switched off at that read; where the serial numbers cannot tell, the read
// asks once whether it is the unit keyed and switches it off whatever the answer (Yes ends the
// mark, Enter keeps it).
class TuneKeyedOtherThenClose : public TuneKeyedMoves {};

TEST_P(TuneKeyedOtherThenClose, TheUnitKeyedIsSwitchedOffAtItsReadAfterTheWizardClosed)
{
    const TuneMoveCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(TuneTheWarp());
    SimModem& adapter = unitA.Modem();
    ASSERT_TRUE(adapter.Keyed());
    if (!row.serialled)
        QueueAnswer(); // "Same Modem?" at Z's read
    ASSERT_NO_FATAL_FAILURE(DsrFallsAndRises([this] { LoadUnit(unitA.Modem(), LettersB(), "Unit B", UnitBGain); }));
    // Z heard the keeper's switch-off at its return; the adapter stands for A's transmitter
    // again from here on, still on.
    adapter.SetKeyed(true);
    if (row.restartFrame) {
        adapter.SendOtherUnitsRestart(); // Z's, not A's: A's transmitter stays on
        ASSERT_TRUE(Pump([] { return GlobalWindow<formTune>().tuneState != formTune::TuneDsrHigh; }));
        EXPECT_TRUE(w().transmitterKeyed);
    }
    ASSERT_NO_FATAL_FAILURE(WaitForTheUnit());
    ASSERT_TRUE(w().otherUnitOnCable);
    EXPECT_FALSE(w().transmitterKeyed);
    ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    boxes.Clear();
    if (!row.serialled) {
        // Z, which the serial numbers cannot tell from A, was switched off at its read; the
        // adapter stands for A's transmitter again from here on, still on.
        Pump([] { return false; }, 200); // what was sent reaches the unit
        const auto& heard = adapter.Commands();
        EXPECT_EQ(std::count(heard.begin() + static_cast<std::ptrdiff_t>(moveMark), heard.end(), "TXOFF"), 1);
        EXPECT_FALSE(adapter.Keyed());
        adapter.SetKeyed(true);
    }

    boxes.Answer(Platform::MsgResult::Yes); // "Do you want to discard it? It is lost then."
    const std::size_t zHeard = adapter.Commands().size();
    w().Unload(ToolWindow::UnloadMode::ControlMenu);
    ASSERT_TRUE(Pump([] { return !GlobalWindow<formTune>().loaded; }));
    Pump([] { return false; }, 200); // anything sent reaches the unit
    EXPECT_EQ(adapter.Commands().size(), zHeard);
    ASSERT_TRUE(adapter.Keyed()); // A's transmitter, which the adapter models, is still on
    boxes.Clear();

    // A back: the watch reads it for no window, and it is switched off there.
    const bool yes = row.answer != Answer::Default;
    if (!row.serialled && yes)
        boxes.Answer(Platform::MsgResult::Yes); // else Enter: the default, No
    ASSERT_TRUE(SetDsr(false));
    LoadUnit(adapter, LettersA(), "Unit A", UnitAGain);
    const std::size_t aFrom = adapter.Commands().size();
    ASSERT_TRUE(SetDsr(true));
    ASSERT_TRUE(RunParameterRead());
    EXPECT_TRUE(Pump([&] { return !adapter.Keyed(); }));
    const std::vector<std::string> heard(adapter.Commands().begin() + static_cast<std::ptrdiff_t>(aFrom),
                                         adapter.Commands().end());
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), ""); // read first
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 1);
    for (const std::string& command : heard) {
        for (const char* head : {"TXON", "DEV00SET", "DECK00SET", "XSTATIONRESET"})
            EXPECT_NE(command.rfind(head, 0), 0u) << command;
    }
    ASSERT_EQ(boxes.Boxes().size(), row.serialled ? 0u : 1u) << AllBoxes();
    if (!row.serialled) {
        EXPECT_EQ(boxes.LastBox().text.rfind(formParmsGetCurrent::KeyedUnitQuestion, 0), 0u) << boxes.LastBox().text;
        EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    }
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), !row.serialled && !yes ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, TuneKeyedOtherThenClose,
    ::testing::Values(TuneMoveCase{"ToAnotherUnit", Move::DsrToOther, Moment::MidRun, Outcome::Kept},
                      TuneMoveCase{"ToAnotherUnitNoSerialYesAtItsReturn", Move::DsrToOther, Moment::MidRun,
                                   Outcome::Kept, false, Answer::No},
                      TuneMoveCase{"ToAnotherUnitNoSerialEnterAtItsReturn", Move::DsrToOther, Moment::MidRun,
                                   Outcome::Kept, false, Answer::Default},
                      TuneMoveCase{"ToAnotherUnitWithItsRestartFrame", Move::DsrToOther, Moment::MidRun,
                                   Outcome::Kept, true, Answer::Yes, false, false, true},
                      TuneMoveCase{"ToAnotherUnitNoSerialWithItsRestartFrame", Move::DsrToOther, Moment::MidRun,
                                   Outcome::Kept, false, Answer::No, false, false, true}),
    [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

// The wizard keyed in the frequency warp step on unit A, which has no serial number; the cable
// is reseated on A (DSR falls and rises) and the wizard reads it. The serial numbers cannot tell
// A from another unit: the wizard switches the unit on the cable off before it asks (the
// question says so, and what each answer does), whatever the answer. No, or Enter: the run
// waits for the unit tuned, the link remembers A (settled for this return), and the wizard
// closed with its run discarded sends nothing more. Yes: the run goes on with A, unkeyed at the
// warp's set-up step. No window is left keying, and nothing keys A again.
class TuneKeyedReseat : public TuneKeyedMoves {};

TEST_P(TuneKeyedReseat, TheUnitReadIsSwitchedOffBeforeTheQuestionWhateverTheAnswer)
{
    const TuneMoveCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(TuneTheWarp());
    SimModem& unit = unitA.Modem();
    ASSERT_TRUE(unit.Keyed());
    ASSERT_TRUE(w().transmitterKeyed);
    bool offWhileAsked = false;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.title == General::SameUnitTitle)
            offWhileAsked = Pump([&] { return !unit.Keyed(); });
    });
    struct Restore {
        ScriptedResponder& boxes;
        ~Restore() { boxes.SetWhileOpen({}); }
    } restore{boxes};
    QueueAnswer();
    ASSERT_NO_FATAL_FAILURE(DsrFallsAndRises());
    ASSERT_NO_FATAL_FAILURE(WaitForTheUnit());
    boxes.SetWhileOpen({});
    Pump([] { return false; }, 300); // what was sent reaches the unit

    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    EXPECT_EQ(boxes.LastBox().text, SameUnitQuestion() + formTune::KeyedTunedUnitTail);
    EXPECT_EQ(boxes.LastBox().title, General::SameUnitTitle);
    EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    EXPECT_TRUE(offWhileAsked);
    const auto& heard = unit.Commands();
    const auto fromMove = heard.begin() + static_cast<std::ptrdiff_t>(moveMark);
    // (Yes: the deck is then set up again unkeyed at the step's set-up, which sends "TXOFF" too.)
    if (row.answer == Answer::Yes) {
        EXPECT_GE(std::count(fromMove, heard.end(), "TXOFF"), 1);
    } else {
        EXPECT_EQ(std::count(fromMove, heard.end(), "TXOFF"), 1);
    }
    EXPECT_EQ(std::find_if(fromMove, heard.end(), [](const std::string& c) { return c.rfind("TXON", 0) == 0; }),
              heard.end());
    EXPECT_FALSE(unit.Keyed());
    EXPECT_FALSE(w().transmitterKeyed);
    const classComm& link = ComGen::PrimaryComm();
    if (row.answer == Answer::Yes) {
        EXPECT_TRUE(link.KeyedUnitsLeft().empty());
        EXPECT_FALSE(w().otherUnitOnCable);
        ASSERT_TRUE(Pump([&] { return Idle() && w().currentStep == 5; }));
        EXPECT_EQ(w().tuneChannel.FreqWarpAdj, tunedWarp);
        EXPECT_FALSE(unit.Keyed());
        return;
    }
    EXPECT_TRUE(w().otherUnitOnCable);
    ASSERT_EQ(link.KeyedUnitsLeft().size(), 1u);
    EXPECT_TRUE(link.KeyedUnitsLeft().front().Known(EventCountsOf(link)));

    // Closed with its run discarded: nothing keys the unit, and nothing is left keying.
    boxes.Clear();
    boxes.Answer(Platform::MsgResult::Yes); // "Discard Tuning?"
    const std::size_t beforeClose = heard.size();
    w().Unload(ToolWindow::UnloadMode::ControlMenu);
    ASSERT_TRUE(Pump([] { return !GlobalWindow<formTune>().loaded; }));
    Pump([] { return false; }, 200);
    for (std::size_t i = beforeClose; i < heard.size(); ++i)
        EXPECT_NE(heard[i].rfind("TXON", 0), 0u) << heard[i];
    EXPECT_FALSE(unit.Keyed());
    EXPECT_EQ(link.RunningJob(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TuneKeyedReseat,
    ::testing::Values(TuneMoveCase{"ReseatedNo", Move::DsrBlip, Moment::MidRun, Outcome::Kept, false, Answer::No},
                      TuneMoveCase{"ReseatedEnter", Move::DsrBlip, Moment::MidRun, Outcome::Kept, false,
                                   Answer::Default},
                      TuneMoveCase{"ReseatedYes", Move::DsrBlip, Moment::MidRun, Outcome::Saved, false,
                                   Answer::Yes}),
    [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

// The wizard keyed in the frequency warp step (unit A, with its serial number); Port Statistics
// is opened in front of it and the cable blips. The keeper of keyed units reads A back behind the
// window in front and switches it off; that window stays in front, and nothing keys A again.
class TuneKeyedBehind : public TuneKeyedMoves {};

TEST_P(TuneKeyedBehind, TheKeeperSwitchesTheUnitOffBehindTheWindowInFront)
{
    ASSERT_NO_FATAL_FAILURE(TuneTheWarp());
    SimModem& unit = unitA.Modem();
    ASSERT_TRUE(unit.Keyed());
    ASSERT_TRUE(w().transmitterKeyed);
    Trigger("menuUtilsPortStats");
    formComStats& front = GlobalWindow<formComStats>();
    ASSERT_TRUE(Pump([&] { return front.IsActiveChild(); }));

    ASSERT_TRUE(SetDsr(false));
    ASSERT_TRUE(Pump([] { return GlobalWindow<formTune>().tuneState == formTune::TuneDsrLow; }));
    const std::size_t mark = unit.Commands().size();
    ASSERT_TRUE(SetDsr(true));
    // The keeper's ticks, and the read it starts run to its end.
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    for (int tick = 0; tick < 8 && (unit.Keyed() || service.loaded); ++tick) {
        if (service.loaded)
            ASSERT_TRUE(RunParameterRead());
        else
            KeyedUnitWatch::Instance().timerWatch_Timer();
        QApplication::processEvents();
    }
    EXPECT_FALSE(unit.Keyed());
    const auto& heard = unit.Commands();
    ASSERT_GT(heard.size(), mark);
    EXPECT_EQ(heard[mark], ""); // read first
    EXPECT_EQ(std::count(heard.begin() + static_cast<std::ptrdiff_t>(mark), heard.end(), "TXOFF"), 1);
    EXPECT_EQ(std::find_if(heard.begin() + static_cast<std::ptrdiff_t>(mark), heard.end(),
                           [](const std::string& c) { return c.rfind("TXON", 0) == 0; }),
              heard.end());
    EXPECT_TRUE(Pump([&] { return front.IsActiveChild(); }));
    EXPECT_TRUE(w().loaded);
    EXPECT_FALSE(w().transmitterKeyed);
    EXPECT_TRUE(ComGen::PrimaryComm().KeyedUnitsLeft().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Fronts, TuneKeyedBehind,
    ::testing::Values(TuneMoveCase{"PortStatisticsInFront", Move::DsrBlip, Moment::MidRun, Outcome::Kept, true,
                                   Answer::Yes}),
    [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

// The program quit (or the wizard's close box) while the wizard's step keys the unit and DSR
// is low. The close box: the close waits, sends nothing, and says so in the wizard's caption;
// when the unit is back the wizard reads it and resets it (the transmitter goes off) and
// closes. The quit asks once about the unit left keyed, and Enter (No) stays: the wizard stays
// open as it was, with its run, not closing, and leaves the unit to the link; the unit back is
// read at once by the link's watch and switched off ("TXOFF"), whatever window is in front;
// the wizard then reads it and goes on with its run at the warp's set-up step, unkeyed, the
// warp tuned kept; the operator's OK keys it again and the run saves the warp into it. With a
// terminal opened in front meanwhile none of the wizard's ticks is given (the read's own
// start, 0.1 s, is the only timer), so the unit is off well within 2 s of its return. The
// program runs on.
class TuneKeyedQuit : public TuneKeyedMoves {};

TEST_P(TuneKeyedQuit, TheCloseWaitsForTheKeyedUnitAndStayingAtTheQuitKeepsTheRun)
{
    const TuneMoveCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(TuneTheWarp());
    SimModem& unit = unitA.Modem();
    ASSERT_TRUE(unit.Keyed());
    ASSERT_TRUE(SetDsr(false));
    ASSERT_TRUE(Pump([] { return GlobalWindow<formTune>().tuneState == formTune::TuneDsrLow; }));
    const std::size_t seen = unit.Commands().size();
    if (c.closeBox) {
        boxes.Answer(Platform::MsgResult::Yes); // "Do you want to discard it? It is lost then."
        w().Unload(ToolWindow::UnloadMode::ControlMenu);
    } else {
        main->close(); // Alt+F4 on the main window, Enter (No) on the question about the unit
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(w().loaded);
    const bool waits = w().windowTitle().toStdString().find(CommandWindowFrame::WaitCaption) != std::string::npos;
    if (!c.closeBox) {
        EXPECT_FALSE(waits);
        ASSERT_EQ(boxes.CountBoxesContaining(KeyedUnitsAtQuit::Heading), 1u) << AllBoxes();
        EXPECT_NE(boxes.LastBox().text.find(", keyed by " + w().PlainCaptionText()), std::string::npos)
            << boxes.LastBox().text;
        EXPECT_FALSE(w().transmitterKeyed);
        EXPECT_EQ(w().tuneChannel.FreqWarpAdj, tunedWarp);
        EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    }
    EXPECT_EQ(unit.Commands().size(), seen);
    if (c.terminalInFront) {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsTextPrimary"));
        ASSERT_FALSE(w().IsActiveChild());
        w().timerResponse_Timer(); // a tick of the wizard's while the unit is away: it rests
        EXPECT_EQ(unit.Commands().size(), seen);
    }

    ASSERT_TRUE(SetDsr(true));
    if (!c.closeBox) {
        // Read at once (by the link's watch, or the wizard's own read of the unit) and switched
        // off, before anything sets it up.
        boxes.Clear();
        ASSERT_TRUE(RunParameterRead());
        ASSERT_TRUE(Pump([&] { return !unit.Keyed() && ComGen::PrimaryComm().KeyedUnitsLeft().empty(); }));
        EXPECT_EQ(unit.ResetsDone(), 0);
        EXPECT_TRUE(w().loaded);
        EXPECT_EQ(w().tuneChannel.FreqWarpAdj, tunedWarp);
        if (c.terminalInFront) {
            EXPECT_FALSE(w().IsActiveChild());
        }

        // The wizard reads the unit (its ticks, or its activation) and goes on with the run.
        ToFront();
        for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && w().tuneState == formTune::TuneDsrHigh;
             ++tick)
            w().timerResponse_Timer();
        ASSERT_NO_FATAL_FAILURE(RunReadAndSetUp());
        ASSERT_TRUE(Pump([&] { return Idle() && w().currentStep == 5; }));
        const std::vector<std::string> heard(unit.Commands().begin() + static_cast<std::ptrdiff_t>(seen),
                                             unit.Commands().end());
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.front(), ""); // the unit was read first
        const auto off = std::find(heard.begin(), heard.end(), "TXOFF");
        ASSERT_NE(off, heard.end()) << ::testing::PrintToString(heard);
        for (auto command = heard.begin(); command != off; ++command) {
            EXPECT_EQ(command->find("SET"), std::string::npos) << *command;
            EXPECT_EQ(command->find("ADJ"), std::string::npos) << *command;
        }
        EXPECT_EQ(w().tuneChannel.FreqWarpAdj, tunedWarp);
        Pump([] { return false; }, 200); // what was sent reaches the unit
        for (std::size_t i = seen; i < unit.Commands().size(); ++i)
            EXPECT_NE(unit.Commands()[i].rfind("TXON", 0), 0u) << unit.Commands()[i];
        EXPECT_FALSE(unit.Keyed());
        EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();

        // The operator's OK keys the warp step again; OK ends the warp test and the save puts
        // the warp tuned into the unit.
        w().buttonOK->click();
        ASSERT_TRUE(Pump([&] { return Idle() && w().currentStep == 6 && unit.Keyed(); }));
        boxes.Answer(Platform::MsgResult::Yes); // "Tuning Complete!  Do you want to Save ..."
        w().buttonOK->click();
        formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
        ASSERT_TRUE(Pump([&] { return job.loaded; }, 15000));
        ASSERT_TRUE(Pump([&] { return !job.loaded; }, 30000));
        ASSERT_NO_FATAL_FAILURE(ExpectWarpHeld(unit, tunedWarp));
        EXPECT_TRUE(w().loaded);
        EXPECT_TRUE(main->isVisible());
        return;
    }
    if (!c.terminalInFront) {
        // The wait's ticks, each given the time to let the unit's answer in. A reset on its way
        // is not ticked at: on a slow machine that tick would be its resend.
        for (int tick = 0; tick <= 2 * CommandWindowFrame::DsrReturnTicks && unit.ResetsDone() == 0 && w().loaded;
             ++tick) {
            if (w().tuneState != formTune::TuneResetSent)
                w().timerResponse_Timer();
            Pump([&] { return unit.ResetsDone() > 0; }, 300);
        }
    }
    ASSERT_TRUE(Pump([&] { return !w().loaded; }, 15000)) << "state " << w().tuneState;
    EXPECT_EQ(unit.ResetsDone(), 1);
    EXPECT_FALSE(unit.Keyed());
    ASSERT_GT(unit.Commands().size(), seen);
    EXPECT_EQ(unit.Commands()[seen], ""); // the unit was read first
    for (std::size_t i = seen; i < unit.Commands().size(); ++i)
        EXPECT_EQ(unit.Commands()[i].rfind("TXON", 0), std::string::npos) << i;
    if (c.terminalInFront) {
        EXPECT_FALSE(w().IsActiveChild());
    }
    // No quit was asked: the program runs on.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(main->isVisible());
}

// The program quit while the wizard's step keys the unit and DSR is low, Yes on the quit's
// question naming the unit: the program ends at once and the unit hears nothing.
class TuneKeyedQuitYes : public TuneKeyedMoves {};

TEST_P(TuneKeyedQuitYes, TheProgramEndsAndSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(TuneTheWarp());
    SimModem& unit = unitA.Modem();
    ASSERT_TRUE(unit.Keyed());
    ASSERT_TRUE(SetDsr(false));
    ASSERT_TRUE(Pump([] { return GlobalWindow<formTune>().tuneState == formTune::TuneDsrLow; }));
    const std::size_t seen = unit.Commands().size();
    boxes.Clear();
    boxes.Answer(Platform::MsgResult::Yes);
    ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
    ASSERT_TRUE(Pump([&] { return !main->isVisible(); }));
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    EXPECT_EQ(boxes.LastBox().title, KeyedUnitsAtQuit::Title);
    EXPECT_EQ(unit.Commands().size(), seen);
    EXPECT_TRUE(unit.Keyed());
}

INSTANTIATE_TEST_SUITE_P(Quit, TuneKeyedQuitYes,
                         ::testing::Values(TuneMoveCase{"DsrLow", Move::DsrBlip, Moment::MidRun, Outcome::Saved}),
                         [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Quit, TuneKeyedQuit,
    ::testing::Values(TuneMoveCase{"DsrLow", Move::DsrBlip, Moment::MidRun, Outcome::Saved},
                      TuneMoveCase{"DsrLowTerminalInFront", Move::DsrBlip, Moment::MidRun, Outcome::Saved, true,
                                   Answer::Yes, false, true},
                      TuneMoveCase{"DsrLowCloseBoxTerminalInFront", Move::DsrBlip, Moment::MidRun, Outcome::Saved,
                                   true, Answer::Yes, true, true}),
    [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

// The wizard keyed (the frequency warp step), the cable in (DSR up, no line event), and the
// program is quit (File > Exit). The quit switches the unit off and waits for its answer. A unit
// that answers is off, and the program ends with no box. A unit that has stopped answering is
// not reached within the resends: one box names the unit and the wizard, says it may still be
// transmitting, and the program ends (Yes); the unit heard nothing that keys it, and transmits on.
class TuneKeyedSilentQuit : public TuneKeyedMoves {};

TEST_P(TuneKeyedSilentQuit, TheQuitSwitchesTheUnitOffOrOneBoxNamesItAndTheProgramEnds)
{
    const TuneMoveCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(TuneTheWarp());
    SimModem& unit = unitA.Modem();
    ASSERT_TRUE(unit.Keyed());
    const std::string caption = w().PlainCaptionText();
    const std::uint32_t serial = w().heldUnit.Serial();
    unit.SetSilent(row.unitSilent);
    const std::size_t heard = unit.Commands().size();

    boxes.Clear();
    boxes.Answer(Platform::MsgResult::Yes); // the quit's box, if any: leave the unit and end
    ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    for (int round = 0; round < 200 && main->isVisible(); ++round) {
        if (w().loaded && row.unitSilent)
            w().timerResponse_Timer();
        KeyedUnitWatch::Instance().timerWatch_Timer();
        if (service.loaded) {
            service.timerAutoStart_Timer();
            service.timerResponse_Timer();
        }
        Pump([&] { return !main->isVisible(); }, 50);
    }
    ASSERT_FALSE(main->isVisible()) << "state " << w().tuneState << AllBoxes();
    EXPECT_FALSE(w().loaded);
    for (std::size_t i = heard; i < unit.Commands().size(); ++i)
        EXPECT_NE(unit.Commands()[i].rfind("TXON", 0), 0u) << unit.Commands()[i];

    if (!row.unitSilent) {
        EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
        EXPECT_FALSE(unit.Keyed());
        const auto& cmds = unit.Commands();
        EXPECT_NE(std::find(cmds.begin() + static_cast<std::ptrdiff_t>(heard), cmds.end(), "TXOFF"), cmds.end());
        return;
    }
    ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
    const std::string& text = boxes.LastBox().text;
    EXPECT_EQ(boxes.LastBox().title, KeyedUnitsAtQuit::Title);
    const KeyedUnitsAtQuit::UnitLeftBehind left{ExpectedUnit(serial), caption};
    EXPECT_NE(text.find(KeyedUnitsAtQuit::UnitLine(left)), std::string::npos) << text;
    EXPECT_NE(text.find("may still be transmitting"), std::string::npos) << text;
    EXPECT_TRUE(unit.Keyed());
    unit.SetSilent(false);
}

INSTANTIATE_TEST_SUITE_P(
    Quit, TuneKeyedSilentQuit,
    ::testing::Values(TuneMoveCase{"Serialled", Move::None, Moment::MidRun, Outcome::Saved},
                      TuneMoveCase{"NoSerial", Move::None, Moment::MidRun, Outcome::Saved, false},
                      TuneMoveCase{.name = "UnitAnswers",
                                   .move = Move::None,
                                   .moment = Moment::MidRun,
                                   .outcome = Outcome::Saved,
                                   .unitSilent = false}),
    [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

// The wizard keyed (the frequency warp step) on unit A; DSR blips, or A is pulled and put back
// (the row's restart-frame flag), and the program is quit (File > Exit) before the wizard has
// read the unit again. A is on the cable, so the quit reaches it: no box names it; the wizard
// reads it first, ends its run with the station reset (without a serial number it asks whether
// the unit is the one tuned, and is told it is) and closes, and the program ends.
class TuneKeyedOnCableQuit : public TuneKeyedMoves {};

TEST_P(TuneKeyedOnCableQuit, TheQuitReadsTheUnitResetsItAndEnds)
{
    const TuneMoveCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(TuneTheWarp());
    SimModem& unit = unitA.Modem();
    ASSERT_TRUE(unit.Keyed());
    const bool reseat = row.restartFrame;
    ASSERT_NO_FATAL_FAILURE(DsrFallsAndRises([&] {
        if (!reseat)
            return;
        unit.SetSilent(true); // pulled
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        unit.SetSilent(false); // put back
    }));
    // (As if the keeper's switch-off at the return had been lost: the quit's read meets the
    // unit keyed.)
    unit.SetKeyed(true);
    EXPECT_TRUE(w().KeyedUnitsOutOfReach().empty());
    EXPECT_TRUE(KeyedUnitsAtQuit::UnitsLeftBehind().empty());

    boxes.Clear();
    if (!row.serialled)
        boxes.Answer(Platform::MsgResult::Yes); // "Same Modem?": it is
    ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
    ASSERT_TRUE(Pump([&] { return !main->isVisible(); }, 20000)) << "state " << w().tuneState << AllBoxes();
    EXPECT_FALSE(w().loaded);
    EXPECT_TRUE(Pump([&] { return !unit.Keyed(); }));
    EXPECT_EQ(unit.ResetsDone(), 1);
    const auto& heard = unit.Commands();
    ASSERT_GT(heard.size(), moveMark);
    EXPECT_EQ(heard[moveMark], ""); // read first
    for (std::size_t i = moveMark; i < heard.size(); ++i)
        EXPECT_NE(heard[i].rfind("TXON", 0), 0u) << heard[i];
    EXPECT_EQ(boxes.CountBoxesContaining(KeyedUnitsAtQuit::Heading), 0u) << AllBoxes();
    if (row.serialled) {
        EXPECT_TRUE(boxes.Boxes().empty()) << AllBoxes();
    } else {
        ASSERT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
        EXPECT_EQ(boxes.LastBox().title, General::SameUnitTitle);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Quit, TuneKeyedOnCableQuit,
    ::testing::Values(TuneMoveCase{"Blip", Move::DsrBlip, Moment::MidRun, Outcome::Saved},
                      TuneMoveCase{"ReseatNoSerial", Move::DsrBlip, Moment::MidRun, Outcome::Saved, false, Answer::Yes,
                                   false, false, true}),
    [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

// The wizard keyed (the frequency warp step) on unit A; A pulled and unit B put on the cable
// (another serial number, or neither with one); the program is quit (File > Exit) while the
// wizard reads B, its parameters read and its deck table being read: nothing has told yet
// whether B is A, so the quit's one box names A and the wizard. Yes (the row's answer) ends the
// program with nothing sent to B but the read, and A (its transmitter, which the adapter
// models) still keyed; No keeps the program running, and B is keyed by nothing.
class TuneKeyedQuitWhileReadingAnother : public TuneKeyedMoves {};

TEST_P(TuneKeyedQuitWhileReadingAnother, TheBoxNamesTheUnitKeyed)
{
    const TuneMoveCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(TuneTheWarp());
    SimModem& adapter = unitA.Modem();
    ASSERT_TRUE(adapter.Keyed());
    const std::string caption = w().PlainCaptionText();
    const std::uint32_t serialA = w().heldUnit.Serial();
    ASSERT_NO_FATAL_FAILURE(DsrFallsAndRises([this] { LoadUnit(unitA.Modem(), LettersB(), "Unit B", UnitBGain); }));
    // B heard the keeper's switch-off at its return; the adapter stands for A's transmitter
    // again from here on, still on.
    adapter.SetKeyed(true);
    for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && w().tuneState == formTune::TuneDsrHigh; ++tick)
        w().timerResponse_Timer();
    ASSERT_EQ(w().tuneState, formTune::TuneCheckingUnit);
    const auto& heard = adapter.Commands();
    ASSERT_TRUE(Pump([&] {
        return std::any_of(heard.begin() + static_cast<std::ptrdiff_t>(moveMark), heard.end(),
                           [](const std::string& command) { return command.rfind("DECK00NOVTABLEGET", 0) == 0; });
    }, 15000));
    ASSERT_EQ(w().tuneState, formTune::TuneCheckingUnit);
    EXPECT_EQ(w().KeyedUnitsOutOfReach().size(), 1u);

    const bool goOn = row.answer == Answer::Yes;
    boxes.Clear();
    boxes.Answer(goOn ? Platform::MsgResult::Yes : Platform::MsgResult::No);
    ASSERT_NO_FATAL_FAILURE(Trigger("menuFileExit"));
    ASSERT_FALSE(boxes.Boxes().empty());
    const ScriptedResponder::Box box = boxes.Boxes().front();
    EXPECT_EQ(box.title, KeyedUnitsAtQuit::Title);
    const KeyedUnitsAtQuit::UnitLeftBehind a{ExpectedUnit(serialA), caption};
    EXPECT_EQ(box.text, std::string(KeyedUnitsAtQuit::Heading) + "\r\n    " + KeyedUnitsAtQuit::UnitLine(a) + "\r\n" +
                            KeyedUnitsAtQuit::Tail);
    EXPECT_EQ(box.defaultButton, 2);

    if (goOn) {
        ASSERT_TRUE(Pump([&] { return !main->isVisible(); }, 15000));
        Pump([] { return false; }, 200); // anything sent reaches the unit
        EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
        for (std::size_t i = moveMark; i < heard.size(); ++i) {
            for (const char* head : {"TXON", "TXOFF", "STATIONRESET", "XSTATIONRESET", "ONTP", "TJDECK", "ADJ"})
                EXPECT_NE(heard[i].rfind(head, 0), 0u) << heard[i];
        }
        EXPECT_TRUE(adapter.Keyed());
        return;
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(main->isVisible());
    for (std::size_t i = moveMark; i < heard.size(); ++i)
        EXPECT_NE(heard[i].rfind("TXON", 0), 0u) << heard[i];
}

INSTANTIATE_TEST_SUITE_P(
    Quit, TuneKeyedQuitWhileReadingAnother,
    ::testing::Values(TuneMoveCase{"AnotherSerialGoOn", Move::DsrToOther, Moment::MidRun, Outcome::Kept, true,
                                   Answer::Yes},
                      TuneMoveCase{"NoSerialsGoOn", Move::DsrToOther, Moment::MidRun, Outcome::Kept, false,
                                   Answer::Yes},
                      TuneMoveCase{"AnotherSerialStay", Move::DsrToOther, Moment::MidRun, Outcome::Kept, true,
                                   Answer::No},
                      TuneMoveCase{"NoSerialsStay", Move::DsrToOther, Moment::MidRun, Outcome::Kept, false,
                                   Answer::No}),
    [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

// The wizard keyed by unit A (with a serial number) is closed while A is away; unit B, without
// one, comes on the cable first. The wizard reads B, ends its run on it with the station reset
// and asks whether B is the unit tuned: No (the default) keeps A remembered, B's return settled
// by the answer. A back is read with no window open and switched off.
class TuneKeyedCloseMeets : public TuneKeyedMoves {};

TEST_P(TuneKeyedCloseMeets, TheUnitTunedIsRememberedUnlessTheOperatorSaysTheUnitMetIsIt)
{
    ASSERT_NO_FATAL_FAILURE(TuneTheWarp());
    SimModem& adapter = unitA.Modem();
    ASSERT_TRUE(SetDsr(false));
    ASSERT_TRUE(Pump([] { return GlobalWindow<formTune>().tuneState == formTune::TuneDsrLow; }));
    boxes.Answer(Platform::MsgResult::Yes); // "Do you want to discard it? It is lost then."
    w().Unload(ToolWindow::UnloadMode::ControlMenu);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ASSERT_TRUE(w().loaded);
    boxes.Clear();

    LoadUnit(adapter, "P", "Unit B", UnitBGain);
    ASSERT_TRUE(SetDsr(true));
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([&] { return !w().loaded && boxes.Boxes().size() == 1u; }, 15000)) << AllBoxes();
    EXPECT_NE(boxes.LastBox().text.find(CommandWindowFrame::KeyedUnitOnCableTail), std::string::npos)
        << boxes.LastBox().text;
    EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    EXPECT_EQ(adapter.ResetsDone(), 1);
    ASSERT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().size(), 1u);
    EXPECT_EQ(ComGen::PrimaryComm().KeyedUnitsLeft().front().unit.Serial(), General::LettersToUnitId("BCD"));

    // A back: read for no window, one "TXOFF", and the mark ends.
    const std::size_t from = adapter.Commands().size();
    ASSERT_TRUE(SetDsr(false));
    LoadUnit(adapter, "BCD", "Unit A", UnitAGain);
    ASSERT_TRUE(SetDsr(true));
    ASSERT_TRUE(RunParameterRead());
    ASSERT_TRUE(Pump([] { return ComGen::PrimaryComm().KeyedUnitsLeft().empty(); }));
    const std::vector<std::string> heard(adapter.Commands().begin() + static_cast<std::ptrdiff_t>(from),
                                         adapter.Commands().end());
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), 1);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
}

INSTANTIATE_TEST_SUITE_P(
    Close, TuneKeyedCloseMeets,
    ::testing::Values(TuneMoveCase{"UnitWithoutSerialFirst", Move::DsrToOther, Moment::MidRun, Outcome::Kept}),
    [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

// ---- The save cut by the unit going away -----------------------------------------------

// The cable is pulled while the save writes the deck: the job stops ("Unit disconnected..."),
// the wizard keeps its tuned set, and once the same unit is back it reads it and offers the
// save again, which writes the tuned gain into the unit. Without serial numbers the wizard
// asks once whether the unit is the one tuned; its default (No) keeps the run, and OK looks
// at the unit again. The control row is not cut.
class TuneSaveCut : public TuneMoves {};

TEST_P(TuneSaveCut, TheSaveCutByAPullIsOfferedAgainWhenTheUnitIsBack)
{
    const bool cut = GetParam().move == Move::DsrBlip;
    ASSERT_NO_FATAL_FAILURE(TuneTheGain());
    SimModem& unit = unitA.Modem();
    if (cut)
        unit.SetSilentFrom("DECK00NOVSET "); // the deck's first line is the last thing it hears
    boxes.Answer(Platform::MsgResult::Yes); // "Tuning Complete!  Do you want to Save ..."
    w().buttonOK->click();
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(Pump([&] { return job.loaded; }, 15000));
    if (cut) {
        ASSERT_TRUE(Pump([&] { return unit.Commands().back().rfind("DECK00NOVSET ", 0) == 0; }, 15000))
            << unit.Commands().back() << " " << unit.Commands().size();
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
        ASSERT_EQ(boxes.Boxes().size(), 2u) << AllBoxes();
        EXPECT_EQ(boxes.LastBox().text.rfind("Unit disconnected", 0), 0u) << boxes.LastBox().text;
        ASSERT_NO_FATAL_FAILURE(ExpectGainHeld(unit, UnitAGain)); // nothing of the deck written
        // The unit is back: after the wait for it (its ticks, or the activation that follows
        // DSR's return), the wizard reads it and offers the save again.
        const bool serialled = GetParam().serialled;
        const bool byDefault = GetParam().answer == Answer::Default;
        if (!serialled)
            QueueAnswer(); // "Is it the same Modem?"
        if (!byDefault)
            boxes.Answer(Platform::MsgResult::Yes); // "... Save them again?"
        unit.SetSilent(false);
        ASSERT_TRUE(SetDsr(true));
        ToFront();
        ASSERT_TRUE(Pump([&] { return w().IsActiveChild(); }));
        for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && w().tuneState == formTune::TuneDsrHigh; ++tick)
            w().timerResponse_Timer();
        if (!serialled) {
            ASSERT_TRUE(Pump([&] { return boxes.Boxes().size() >= 3u; }, 15000)) << AllBoxes();
            ASSERT_NO_FATAL_FAILURE(ExpectSameUnitQuestion(2));
        }
        if (byDefault) {
            // The default keeps the run for its unit: nothing is written, nothing is sent, and
            // OK looks at the unit again.
            ASSERT_TRUE(Pump([&] { return Idle() && w().otherUnitOnCable; }, 15000));
            ASSERT_NO_FATAL_FAILURE(ExpectGainHeld(unit, UnitAGain));
            ASSERT_NO_FATAL_FAILURE(ExpectNothingSentTo(unit));
            boxes.Clear();
            boxes.Answer(Platform::MsgResult::Yes); // "Is it the same Modem?"
            boxes.Answer(Platform::MsgResult::Yes); // "... Save them again?"
            w().buttonOK->click();
            ASSERT_TRUE(Pump([&] { return boxes.Boxes().size() == 2u; }, 15000)) << AllBoxes();
            ASSERT_NO_FATAL_FAILURE(ExpectSameUnitQuestion(0));
        } else {
            ASSERT_TRUE(Pump([&] { return boxes.Boxes().size() == (serialled ? 3u : 4u); }, 15000)) << AllBoxes();
        }
        EXPECT_EQ(boxes.LastBox().text,
                  "The Modem was Disconnected while the Tuned Parameters were Saved.\r\nDo you want to Save them again?");
        ASSERT_TRUE(Pump([&] { return job.loaded || unit.ResetsDone() == 1; }, 15000));
    }
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 30000));
    const std::size_t boxesShown = !cut ? 1u : GetParam().answer == Answer::Default ? 2u : GetParam().serialled ? 3u : 4u;
    EXPECT_EQ(boxes.Boxes().size(), boxesShown) << AllBoxes();
    ASSERT_NO_FATAL_FAILURE(ExpectGainHeld(unit, tunedGain));
    // The run goes on with the verification test.
    ToFront();
    ASSERT_TRUE(Pump([&] { return Idle() && w().buttonOK->isEnabled(); }));
    EXPECT_EQ(w().currentStep, TuneStepVerifySection);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, TuneSaveCut,
    ::testing::Values(TuneMoveCase{"SaveWritten", Move::None, Moment::MidRun, Outcome::Saved},
                      TuneMoveCase{"SaveCutByAPull", Move::DsrBlip, Moment::MidRun, Outcome::Saved},
                      TuneMoveCase{"SaveCutByAPullNoSerial", Move::DsrBlip, Moment::MidRun, Outcome::Saved, false},
                      TuneMoveCase{"SaveCutByAPullNoSerialDefaultThenOk", Move::DsrBlip, Moment::MidRun,
                                   Outcome::Saved, false, Answer::Default}),
    [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

// ---- The check of the unit kept beneath a step's word -------------------------------------

// The wizard sets its deck up again at its activation on a unit that has gone silent; its
// resends are used up and it says so. While that word is open the serial device goes away and
// comes back with the same unit: the wizard's check of the unit on the cable is asked beneath
// the word, and kept. Once the word is answered the check runs as that check: it finds the unit
// tuned, and the run goes on at its step with the gain it tuned; the read does not start the run
// over from what the unit holds.
class TuneCheckUnderWord : public TuneMoves {};

TEST_P(TuneCheckUnderWord, TheCheckKeptBeneathTheWordRunsAsTheCheckAndTheRunGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(TuneTheGain());
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    classComm& link = ComGen::PrimaryComm();
    const char* const word = "Unit Not Responding to Setting Test Parameters!";
    bool said = false;
    bool kept = false;
    bool readBeneath = true;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (said || box.text != word)
            return;
        said = true;
        unitA.Unplug();
        EXPECT_TRUE(Pump([&] { return !link.GetCommPortOpen(); }));
        EXPECT_TRUE(Pump([] { return GlobalWindow<formTune>().tuneState == formTune::TuneDsrLow; }));
        EXPECT_TRUE(unitA.Plug(unitAPath));
        LoadUnit(unitA.Modem(), LettersA(), "Unit A", UnitAGain);
        // A line query opens the device there afresh, and the link tells the wizard.
        EXPECT_TRUE(link.GetDSR());
        kept = Pump([] { return GlobalWindow<formTune>().ReadOwed(); });
        Pump([] { return false; }, 200);
        readBeneath = service.loaded;
    });
    unitA.Modem().SetSilent(true);
    w().Form_Activate(); // the whole deck set-up for the step shown
    ASSERT_EQ(w().tuneState, formTune::TuneTestParms);
    for (int tick = 0; tick < 10 && !said; ++tick)
        w().timerResponse_Timer();
    boxes.SetWhileOpen({});
    ASSERT_TRUE(said) << AllBoxes();
    EXPECT_TRUE(kept);
    EXPECT_FALSE(readBeneath);

    ASSERT_TRUE(Pump([&] { return service.loaded; }, 5000)) << "the check asked beneath the word did not run";
    EXPECT_EQ(w().tuneState, formTune::TuneCheckingUnit);
    EXPECT_FALSE(w().ReadOwed());
    ASSERT_NO_FATAL_FAILURE(RunReadAndSetUp());
    EXPECT_EQ(w().currentStep, 24);
    EXPECT_EQ(w().tuneChannel.GainAdj, tunedGain);
    EXPECT_EQ(w().labelCurrentAdjValue->text(), QString::number(tunedGain));
    EXPECT_FALSE(w().otherUnitOnCable);
    EXPECT_TRUE(w().parmsTaken);
    EXPECT_EQ(boxes.CountBoxesContaining(word), 1u) << AllBoxes();
    EXPECT_EQ(boxes.Boxes().size(), 1u) << AllBoxes();
}

INSTANTIATE_TEST_SUITE_P(Word, TuneCheckUnderWord,
                         ::testing::Values(TuneMoveCase{"DeviceBack", Move::DeviceBack, Moment::MidRun,
                                                        Outcome::Saved}),
                         [](const ::testing::TestParamInfo<TuneMoveCase>& info) { return std::string(info.param.name); });

} // namespace
