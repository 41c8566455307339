// The calibration windows that tune the deck and measure, across moves of their unit on the
// DSR line: the same unit back (a cable reseated), the cable on another unit B, and over to B
// and back to A before the save. When DSR falls a window stops measuring and keying (a point
// half measured is measured again); it sends nothing to the unit on the cable before it has
// read it; the same unit goes on with the points measured on it; another unit is said, naming
// both, and calibrated from the start; units without serial numbers are the operator's call,
// asked once. A save writes into a unit only what was measured on it, value by value. Each
// row ends with a save that goes through.
#include "calib_fixture.h"

#include "calibration/ui/calibrationwindows.h"
#include "calibration/ui/formprogpwr.h"
#include "calibration/ui/formprogrssi.h"
#include "calibration/ui/formrxgain.h"
#include "calibration/ui/formtempcomp.h"
#include "foundation/ui/textnum.h"
#include "link/swapports.h"
#include "platform/serialcontrol.h"

#include <QLabel>
#include <QPushButton>

#include <array>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Kind { Power, RxGain, Rssi, TempComp };
enum class Move {
    DsrBlip,           // DSR falls and rises on the same unit A
    DsrToOther,        // DSR falls, the cable goes to unit B, DSR rises
    DsrToOtherAndBack, // over to B, something measured there, and back to A
    SwapToOther,       // the Primary link swapped to the port where B is (a device change)
};

struct MoveCase {
    const char* name;
    Kind kind;
    Move move;
    // Neither unit has a serial number: the window asks whether the unit read after the move
    // is the one measured, and gets this answer.
    bool serialless = false;
    Platform::MsgResult answer = Platform::MsgResult::OK;
};

void PrintTo(const MoveCase& row, std::ostream* out) { *out << row.name; }

constexpr const char* BOnCable =
    "The Modem on the cable (Serial Number BCE - 565) is not the Modem the Parameters were read from "
    "(Serial Number BCD - 564)!\r\nNothing measured before is kept: calibrate this Modem from the start.";
constexpr const char* AOnCable =
    "The Modem on the cable (Serial Number BCD - 564) is not the Modem the Parameters were read from "
    "(Serial Number BCE - 565)!\r\nNothing measured before is kept: calibrate this Modem from the start.";
constexpr const char* KeyedStillOn = "\r\nThe Modem keyed before may still be transmitting!";

class CalUnitEvents : public CalWindowTest, public ::testing::WithParamInterface<MoveCase> {
protected:
    void SetUp() override
    {
        CalWindowTest::SetUp();
        other = unit;
        other.Table.PwrTableID = 7005;
        other.Table.RssiTableID = 7105;
        for (std::size_t i = 0; i < other.Table.PwrTable.size(); ++i) {
            other.Table.PwrTable[i] = static_cast<std::int16_t>((i * 3) % 250);
            other.Table.RssiTable[i] = static_cast<std::int16_t>(140 - (i % 90));
        }
        for (ChannelFreqEntry& channel : other.Freq)
            channel.GainAdj = static_cast<std::int16_t>(channel.GainAdj + 30);
        unitB.SetListening(false);
        for (SimModem* modem : {&unitB, &swappedB}) {
            SimModemImage::Load(*modem, other);
            modem->SetSerialLetters("BCE");
        }
        if (GetParam().serialless)
            for (SimModem* modem : {&sim, &unitB, &swappedB})
                modem->SetSerialLetters("P");
        ASSERT_TRUE(secondPty.PublishAsPort(ini, 2));
        ComGen::SecondaryComm().InitCommCtrl(Platform::CreateRealSerialControl(ini), 1, 2, nullptr);
        // The parameter format this program writes, so that a save programs the unit.
        for (SimModem* modem : {&sim, &unitB, &swappedB})
            modem->SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 "
                                    "SM=02 T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
    }

    void TearDown() override
    {
        Platform::SetLinelessDsr(pty.SlavePath(), std::nullopt);
        CalWindowTest::TearDown();
    }

    CalCommandWindow& Window() const
    {
        switch (GetParam().kind) {
        case Kind::Power:
            return GlobalWindow<formProgPwr>();
        case Kind::RxGain:
            return GlobalWindow<formRxGain>();
        case Kind::Rssi:
            return GlobalWindow<formProgRssi>();
        case Kind::TempComp:
            break;
        }
        return GlobalWindow<formTempComp>();
    }

    bool Idle() const
    {
        CalCommandWindow& w = Window();
        return w.stepState == CommandWindowFrame::StateIdle && !w.pendingTuneDeck && w.parmsTaken;
    }

    // The window opened and its read of unit A run; the deck is set up.
    void Open()
    {
        CalCommandWindow& w = Window();
        if (GetParam().kind == Kind::RxGain) {
            CalibrationWindows::OpenRxGainAdjust(0, 0, 2.0f);
            DetachTimers(w);
            ASSERT_TRUE(Pump([] { return GlobalWindow<formParmsGetCurrent>().loaded; }));
            GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
        } else {
            w.Show();
            DetachTimers(w);
            ASSERT_TRUE(Pump([] { return GlobalWindow<formParmsGetCurrent>().loaded; }));
            GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
        }
        ASSERT_TRUE(Pump([&] { return !GlobalWindow<formParmsGetCurrent>().loaded && Idle(); }, 15000));
    }

    // What a unit reads at a measuring point: A from 0x30 up, B from 0x90 up.
    static int Value(const SimModem& modem, const SimModem& a, int point)
    {
        return (&modem == &a ? 0x30 : 0x90) + 16 * point;
    }

    // The operator starts measuring the point (the power window keys the transmitter first).
    void StartPoint()
    {
        CalCommandWindow& w = Window();
        if (GetParam().kind == Kind::Power) {
            w.buttonOK->click();
            ASSERT_TRUE(Pump([&] { return Idle(); }));
        }
        ASSERT_TRUE(w.buttonOK->isEnabled());
        w.buttonOK->click();
        ASSERT_FALSE(w.buttonOK->isEnabled());
    }

    // One reading of the unit on the cable, as a diagnostics tick asks for it. The receiver
    // gain window reads the level of its signal: A's is on the target, B's below it.
    void Reading(SimModem& modem, int value)
    {
        CalCommandWindow& w = Window();
        char reply[48];
        switch (GetParam().kind) {
        case Kind::Power:
            std::snprintf(reply, sizeof reply, "001:Raw_Forward Power: %02X", value);
            modem.SetReply("GETRawFWPOWER", reply);
            break;
        case Kind::RxGain:
            modem.SetReply("GETPEAK", &modem == &sim ? "001:Peak: 02.0 Volts" : "001:Peak: 01.9 Volts");
            break;
        case Kind::Rssi:
        case Kind::TempComp:
            modem.SetReply("GETRawTEMP", "001:Raw_Temperature: 55");
            std::snprintf(reply, sizeof reply, "001:Raw_RSSI: %02X", value);
            modem.SetReply("GETRawRSSI", reply);
            break;
        }
        w.timerDiagnostics_Timer();
        ASSERT_NE(w.stepState, CommandWindowFrame::StateIdle);
        ASSERT_TRUE(Pump([&] {
            return !w.loaded || Idle() || (GetParam().kind == Kind::Power && w.stepState == PwrStepFinalTxOff);
        }));
    }

    void Point(SimModem& modem, int point, int readings = 4)
    {
        ASSERT_NO_FATAL_FAILURE(StartPoint());
        for (int i = 0; i < readings; ++i)
            ASSERT_NO_FATAL_FAILURE(Reading(modem, Value(modem, sim, point)));
    }

    // A first point measured and the second half measured.
    void MeasureSome(SimModem& modem)
    {
        if (GetParam().kind == Kind::RxGain) {
            // A series of B's below the target moves the gain before the move.
            ASSERT_NO_FATAL_FAILURE(Point(modem, 0, &modem == &sim ? 2 : 4));
            if (&modem != &sim) {
                for (int i = 0; i < 2; ++i)
                    ASSERT_NO_FATAL_FAILURE(Reading(modem, 0));
                EXPECT_EQ(GlobalWindow<formRxGain>().textGainAdj->Value(), other.Freq[0].GainAdj + 6);
            }
            return;
        }
        ASSERT_NO_FATAL_FAILURE(Point(modem, 0));
        ASSERT_NO_FATAL_FAILURE(Point(modem, 1, 2));
    }

    // The DSR line of the cable, as the link polls it.
    bool SetDsr(bool on)
    {
        Platform::SetLinelessDsr(pty.SlavePath(), on ? std::nullopt : std::optional<bool>(false));
        return Pump([on] { return ComGen::PrimaryComm().GetDSR() == on; });
    }

    // DSR falls with `from` on the cable and rises with `to` there; the window waits for the
    // unit, reads it and sets its deck up again. Nothing reaches `to` before its read.
    void MoveCable(SimModem& from, SimModem& to)
    {
        CalCommandWindow& w = Window();
        const bool keyed = from.Keyed();
        const std::size_t fromSeen = from.Commands().size();
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitAway; }));
        EXPECT_FALSE(w.parmsTaken);
        EXPECT_TRUE(w.buttonOK->isEnabled());
        if (GetParam().kind == Kind::Power) {
            EXPECT_FALSE(GlobalWindow<formProgPwr>().txOn);
        }
        w.timerDiagnostics_Timer(); // a reading asked while the unit is away waits
        if (&from != &to) {
            from.SetListening(false);
            to.SetListening(true);
        }
        const std::size_t mark = to.Commands().size();
        ASSERT_TRUE(SetDsr(true));
        ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitBack; }));
        ASSERT_NO_FATAL_FAILURE(ReadAgain(to, mark));
        if (&from != &to) {
            EXPECT_EQ(from.Commands().size(), fromSeen); // nothing went to the unit away
        }
        // A transmitter the window keyed goes off on the unit read, not on one away.
        EXPECT_FALSE(to.Keyed());
        if (&from != &to) {
            EXPECT_EQ(from.Keyed(), keyed);
        }
    }

    // The Primary link swapped from A's port to B's: the device change stops the window as
    // a DSR fall does, and the unit on the new port is read before anything goes to it.
    void SwapToB()
    {
        CalCommandWindow& w = Window();
        const std::size_t seenByA = sim.Commands().size();
        const std::size_t mark = swappedB.Commands().size();
        ASSERT_TRUE(ComGen::SwapCommPorts());
        ASSERT_EQ(ComGen::PrimaryComm().portNumber, 2);
        // The unit behind the new port is read at once (its read may have started already).
        ASSERT_TRUE(Pump([&] {
            return w.stepState == CalCommandWindow::StateUnitBack || GlobalWindow<formParmsGetCurrent>().loaded;
        }));
        EXPECT_FALSE(w.parmsTaken);
        EXPECT_TRUE(w.buttonOK->isEnabled());
        ASSERT_NO_FATAL_FAILURE(ReadAgain(swappedB, mark));
        EXPECT_EQ(sim.Commands().size(), seenByA);
    }

    // The window waits its ticks for the unit (after a device change it reads at once), reads
    // it, and sets its deck up again; the unit's banner is the first thing it hears from `mark`
    // on.
    void ReadAgain(SimModem& to, std::size_t mark)
    {
        CalCommandWindow& w = Window();
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && !service.loaded; ++tick)
            w.timerResponse_Timer();
        ASSERT_TRUE(service.loaded);
        service.timerAutoStart_Timer();
        ASSERT_TRUE(Pump([&] { return !service.loaded && Idle(); }, 15000))
            << "state " << w.stepState << " taken " << w.parmsTaken;
        // The unit there was read before anything else went to it.
        ASSERT_LT(mark, to.Commands().size());
        EXPECT_EQ(to.Commands()[mark], "");
    }

    // What the window holds measured since its first read: nothing, or (firstPointKept) the
    // first point measured on A before a move back to A; never a point half measured. The
    // receiver gain search starts again from the gain of the unit on the cable.
    void ExpectMeasured(const SimModem& onCable, bool firstPointKept)
    {
        const int points = firstPointKept ? 1 : 0;
        const auto expectPoints = [&](const auto& measured, const auto& opening) {
            if (firstPointKept) {
                EXPECT_EQ(measured[0], Value(sim, sim, 0));
            } else {
                EXPECT_EQ(measured, opening);
            }
        };
        switch (GetParam().kind) {
        case Kind::Power: {
            const formProgPwr& w = GlobalWindow<formProgPwr>();
            EXPECT_EQ(w.calPoint, points);
            expectPoints(w.powerCalPoints.AdPoint, TestRadSpecs.PowerCalPoints.AdPoint);
            EXPECT_FALSE(w.readings.Collecting());
            break;
        }
        case Kind::RxGain: {
            const formRxGain& w = GlobalWindow<formRxGain>();
            EXPECT_EQ(w.readingCount, 4);
            const ModemParmImage& image = &onCable == &sim ? unit : other;
            EXPECT_EQ(w.textGainAdj->Value(), image.Freq[0].GainAdj);
            break;
        }
        case Kind::Rssi: {
            const formProgRssi& w = GlobalWindow<formProgRssi>();
            EXPECT_EQ(w.calPoint, points);
            expectPoints(w.rssiCalPoints.AdPoint, TestRadSpecs.RssiCalPoints.AdPoint);
            EXPECT_FALSE(w.readings.Collecting());
            break;
        }
        case Kind::TempComp: {
            const formTempComp& w = GlobalWindow<formTempComp>();
            EXPECT_EQ(w.tstLevel + w.tstTemp != 0, firstPointKept);
            expectPoints(w.rssiTempComp.Reading[0], TestRadSpecs.RssiTempComp.Reading[0]);
            EXPECT_FALSE(w.readings.Collecting());
            break;
        }
        }
    }

    // The whole calibration on the unit on the cable from point `from` on, saved with Yes (OK)
    // to each question.
    void MeasureAllAndSave(SimModem& modem, int from)
    {
        ASSERT_NO_FATAL_FAILURE(MeasureAll(modem, from));
        ASSERT_NO_FATAL_FAILURE(SaveEnds());
    }

    // The calibration from point `from` on, to the save's start (its questions answered Yes).
    void MeasureAll(SimModem& modem, int from)
    {
        CalCommandWindow& w = Window();
        switch (GetParam().kind) {
        case Kind::Power:
            for (int p = from; p < formProgPwr::PowerPoints; ++p) {
                if (p == formProgPwr::PowerPoints - 1)
                    boxes.Answer(Platform::MsgResult::Yes);
                ASSERT_NO_FATAL_FAILURE(Point(modem, p));
            }
            break;
        case Kind::RxGain:
            if (&modem != &sim) {
                // B's first series is below the target: the gain moves, and the second is on it.
                ASSERT_NO_FATAL_FAILURE(Point(modem, 0));
                modem.SetReply("GETPEAK", "001:Peak: 02.0 Volts");
                boxes.Answer(Platform::MsgResult::OK);
                for (int i = 0; i < 4 && w.loaded; ++i) {
                    w.timerDiagnostics_Timer();
                    ASSERT_TRUE(Pump([&] { return !w.loaded || Idle(); }));
                }
            } else {
                boxes.Answer(Platform::MsgResult::OK);
                ASSERT_NO_FATAL_FAILURE(Point(modem, 0));
            }
            break;
        case Kind::Rssi:
            for (int p = from; p < formProgRssi::RssiPoints; ++p) {
                if (p == formProgRssi::RssiPoints - 1) {
                    boxes.Answer(Platform::MsgResult::Yes); // the RSSI table
                    boxes.Answer(Platform::MsgResult::No);  // not the temperature table
                }
                ASSERT_NO_FATAL_FAILURE(Point(modem, p));
            }
            break;
        case Kind::TempComp:
            if (from == 0) {
                ASSERT_NO_FATAL_FAILURE(Point(modem, 0));
            }
            ASSERT_NO_FATAL_FAILURE(Point(modem, 1));
            boxes.Answer(Platform::MsgResult::Yes); // built with the points taken
            boxes.Answer(Platform::MsgResult::Yes); // programmed
            GlobalWindow<formTempComp>().buttonSkipToEnd_Click();
            break;
        }
    }

    // The window's save runs to its end, and the window closes.
    void SaveEnds()
    {
        CalCommandWindow& w = Window();
        // The window closes when its save has ended.
        formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
        ASSERT_TRUE(Pump([&] { return job.loaded || !w.loaded; }));
        ASSERT_TRUE(Pump([&] { return !job.loaded && !w.loaded; }, 30000));
        // Only the window's own questions were asked (and the job's reset question where the
        // window leaves the reset to the operator).
        for (const auto& box : boxes.Boxes()) {
            const bool resetQuestion = box.text.rfind("Programming of Parameters is Complete.", 0) == 0;
            EXPECT_TRUE(box.text.rfind("Do you want to ", 0) == 0 || resetQuestion) << box.text;
        }
    }

    // The save holds, value by value, what was measured on `modem`, and it is in that unit.
    void ExpectSavedInto(SimModem& modem)
    {
        const int a = Value(modem, sim, 0);
        switch (GetParam().kind) {
        case Kind::Power: {
            std::array<std::int16_t, 5> points{};
            for (int p = 0; p < 5; ++p)
                points[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(a + 16 * p);
            EXPECT_EQ(TestRadSpecs.PowerCalPoints.AdPoint, points);
            break;
        }
        case Kind::RxGain: {
            const ModemParmImage& image = &modem == &sim ? unit : other;
            const int gain = image.Freq[0].GainAdj + (&modem == &sim ? 0 : 6);
            for (const ChannelFreqEntry& channel : TransferParms.Freq)
                EXPECT_EQ(channel.GainAdj, gain);
            break;
        }
        case Kind::Rssi: {
            std::array<std::int16_t, formProgRssi::RssiPoints> points{};
            for (int p = 0; p < formProgRssi::RssiPoints; ++p)
                points[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(a + 16 * p);
            EXPECT_EQ(TestRadSpecs.RssiCalPoints.AdPoint, points);
            break;
        }
        case Kind::TempComp:
            EXPECT_EQ(TestRadSpecs.RssiTempComp.Reading[0][0], a);
            EXPECT_EQ(TestRadSpecs.RssiTempComp.Reading[1][0], a + 16);
            break;
        }
        // What the job was given is in the unit, and it wrote into this unit only.
        if (GetParam().kind != Kind::RxGain) {
            EXPECT_EQ(modem.DeckTable(), TableOf(TransferParms));
        }
        EXPECT_TRUE(Wrote(modem));
        if (!GetParam().serialless) {
            EXPECT_EQ(TransferParms.Identity.serialNumber, &modem == &sim ? 564u : 565u);
        }
    }

    static bool Wrote(const SimModem& modem)
    {
        for (const std::string& command : modem.Commands()) {
            if (command.find("NOVSET") != std::string::npos || command.find("NOVTABLESET") != std::string::npos)
                return true;
        }
        return false;
    }

    static std::vector<int> TableOf(const ModemParmImage& image)
    {
        PtyPair scratch;
        SimModem loaded(scratch);
        SimModemImage::LoadDeckTable(loaded, image);
        return loaded.DeckTable();
    }

    ModemParmImage other;
    SimModem unitB{pty};
    PtyPair secondPty;
    SimModem swappedB{secondPty};
};

TEST_P(CalUnitEvents, MeasurementsFollowTheUnitAndASaveHoldsOnlyItsOwn)
{
    const MoveCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(MeasureSome(sim));
    const bool powerKeyed = row.kind == Kind::Power;
    ASSERT_EQ(sim.Keyed(), powerKeyed);

    SimModem* onCable = &sim;
    std::vector<std::string> said;
    // Without serial numbers the window asks once, at the read after the move, when it holds
    // points measured.
    const bool asks = row.serialless && row.kind != Kind::RxGain;
    if (asks)
        boxes.Answer(row.answer);
    const auto otherSaid = [&](const char* text, bool keyed) {
        if (!row.serialless)
            said.push_back(std::string(text) + (keyed ? KeyedStillOn : ""));
    };
    switch (row.move) {
    case Move::DsrBlip:
        ASSERT_NO_FATAL_FAILURE(MoveCable(sim, sim));
        break;
    case Move::DsrToOther:
        ASSERT_NO_FATAL_FAILURE(MoveCable(sim, unitB));
        otherSaid(BOnCable, powerKeyed);
        onCable = &unitB;
        break;
    case Move::SwapToOther:
        ASSERT_NO_FATAL_FAILURE(SwapToB());
        otherSaid(BOnCable, false);
        onCable = &swappedB;
        break;
    case Move::DsrToOtherAndBack:
        ASSERT_NO_FATAL_FAILURE(MoveCable(sim, unitB));
        otherSaid(BOnCable, powerKeyed);
        ASSERT_NO_FATAL_FAILURE(ExpectMeasured(unitB, false));
        ASSERT_NO_FATAL_FAILURE(MeasureSome(unitB));
        EXPECT_EQ(unitB.Keyed(), powerKeyed);
        ASSERT_NO_FATAL_FAILURE(MoveCable(unitB, sim));
        otherSaid(AOnCable, powerKeyed);
        break;
    }
    std::vector<std::string> texts;
    for (const auto& box : boxes.Boxes())
        texts.push_back(box.text);
    const bool kept = row.move == Move::DsrBlip && (!asks || row.answer == Platform::MsgResult::Yes);
    if (asks) {
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].rfind("The Modem was disconnected since its Parameters were read, and Modems without a "
                                 "Serial Number cannot be told apart.", 0), 0u) << texts[0];
        EXPECT_NE(texts[0].find("Is it the same Modem?\r\nNo: nothing measured before is kept"), std::string::npos);
        EXPECT_EQ(boxes.LastBox().buttons, Platform::MsgButtons::YesNo);
        EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    } else {
        EXPECT_EQ(texts, said);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectMeasured(*onCable, kept && row.kind != Kind::RxGain));
    boxes.Clear();

    ASSERT_NO_FATAL_FAILURE(MeasureAllAndSave(*onCable, kept && row.kind != Kind::RxGain ? 1 : 0));
    ASSERT_NO_FATAL_FAILURE(ExpectSavedInto(*onCable));
    // The other unit holds its own tables, and nothing was written into it.
    for (SimModem* away : {&sim, &unitB, &swappedB}) {
        if (away == onCable)
            continue;
        EXPECT_FALSE(Wrote(*away));
        EXPECT_EQ(away->DeckTable(), TableOf(away == &sim ? unit : other));
    }
}

// The window's own save cut by a pull of the cable: the job writes nothing and the window
// keeps its points and the save it owes; the same unit back is read again, and OK saves the
// points into it, value by value.
class CalSaveCut : public CalUnitEvents {};

TEST_P(CalSaveCut, TheSaveCutByAPullIsOwedAndGoesIntoTheUnitWhenItIsBack)
{
    CalCommandWindow& w = Window();
    ASSERT_NO_FATAL_FAILURE(Open());
    sim.SetSilentFrom("DECK00NOV"); // the first write is the last thing the unit hears
    ASSERT_NO_FATAL_FAILURE(MeasureAll(sim, 0));
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(Pump([&] { return !sim.Commands().empty() && sim.Commands().back().rfind("DECK00NOV", 0) == 0; },
                     30000));
    ASSERT_TRUE(SetDsr(false));
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
    ASSERT_TRUE(w.loaded);
    EXPECT_EQ(boxes.LastBox().text.rfind("Unit disconnected", 0), 0u) << boxes.LastBox().text;
    EXPECT_EQ(w.labelProg->text().toStdString(), "Nothing was Programmed: press OK to Save again.");
    EXPECT_TRUE(w.buttonOK->isEnabled());
    EXPECT_EQ(sim.DeckTable(), TableOf(unit));
    EXPECT_EQ(sim.ResetsDone(), 0);

    // OK while the unit is away saves nothing and keeps the window.
    boxes.Clear();
    sim.SetSilent(false);
    w.buttonOK->click();
    EXPECT_TRUE(w.loaded);
    EXPECT_FALSE(job.loaded);
    const std::size_t mark = sim.Commands().size();
    ASSERT_TRUE(SetDsr(true));
    ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitBack; }));
    ASSERT_NO_FATAL_FAILURE(ReadAgain(sim, mark));
    boxes.Clear();
    w.buttonOK->click();
    ASSERT_NO_FATAL_FAILURE(SaveEnds());
    ASSERT_NO_FATAL_FAILURE(ExpectSavedInto(sim));
}

INSTANTIATE_TEST_SUITE_P(Saves, CalSaveCut,
                         ::testing::Values(MoveCase{"Power", Kind::Power, Move::DsrBlip},
                                           MoveCase{"Rssi", Kind::Rssi, Move::DsrBlip},
                                           MoveCase{"TempComp", Kind::TempComp, Move::DsrBlip}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

const MoveCase kMoveCases[] = {
    {"PowerDsrBlip", Kind::Power, Move::DsrBlip},
    {"PowerToOther", Kind::Power, Move::DsrToOther},
    {"PowerToOtherAndBack", Kind::Power, Move::DsrToOtherAndBack},
    {"RxGainDsrBlip", Kind::RxGain, Move::DsrBlip},
    {"RxGainToOther", Kind::RxGain, Move::DsrToOther},
    {"RxGainToOtherAndBack", Kind::RxGain, Move::DsrToOtherAndBack},
    {"RssiDsrBlip", Kind::Rssi, Move::DsrBlip},
    {"RssiToOther", Kind::Rssi, Move::DsrToOther},
    {"RssiToOtherAndBack", Kind::Rssi, Move::DsrToOtherAndBack},
    {"TempCompDsrBlip", Kind::TempComp, Move::DsrBlip},
    {"TempCompToOther", Kind::TempComp, Move::DsrToOther},
    {"TempCompToOtherAndBack", Kind::TempComp, Move::DsrToOtherAndBack},
    // A swap is refused while a transmitter is keyed: the windows that only listen.
    {"RxGainSwapToOther", Kind::RxGain, Move::SwapToOther},
    {"RssiSwapToOther", Kind::Rssi, Move::SwapToOther},
    {"TempCompSwapToOther", Kind::TempComp, Move::SwapToOther},
    // Units without serial numbers: the operator says whether the points go on.
    {"PowerBlipNoSerialYes", Kind::Power, Move::DsrBlip, true, Platform::MsgResult::Yes},
    {"TempCompBlipNoSerialNo", Kind::TempComp, Move::DsrBlip, true, Platform::MsgResult::No},
    {"RssiToOtherNoSerialNo", Kind::Rssi, Move::DsrToOther, true, Platform::MsgResult::No},
    {"RxGainToOtherNoSerial", Kind::RxGain, Move::DsrToOther, true},
};

INSTANTIATE_TEST_SUITE_P(Moves, CalUnitEvents, ::testing::ValuesIn(kMoveCases),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

} // namespace
