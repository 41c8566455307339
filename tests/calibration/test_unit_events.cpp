// The calibration windows that tune the deck and measure, across moves of their unit on the
// DSR line: the same unit back (a cable reseated), the cable on another unit B, and over to B
// and back to A before the save. When DSR falls a window stops measuring and keying (a point
// half measured is measured again); it sends nothing to the unit on the cable before it has
// read it; the same unit goes on with the points measured on it; another unit is said, naming
// both, its measurement set aside for it and the unit on the cable calibrated from the start
// once the operator presses OK; back on A, A's measurement is taken up again. Units without
// serial numbers are the operator's call, asked once, and No (the default) keeps the
// measurement for its unit. A save writes into a unit only what was measured on it, value by
// value as the unit holds it. Each row ends with a save that goes through.
#include "calib_fixture.h"

#include "calibration/tempcompgrid.h"
#include "calibration/ui/calibrationwindows.h"
#include "calibration/ui/formprogpwr.h"
#include "calibration/ui/formprogrssi.h"
#include "calibration/ui/formrxgain.h"
#include "calibration/ui/formtempcomp.h"
#include "diagnostics/levelconv.h"
#include "diagnostics/levelcurve.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/textnum.h"
#include "foundation/ui/windowservices.h"
#include "link/swapports.h"
#include "modem/ui/unitwriter.h"
#include "modem/zoruvurtx.h"
#include "paramui/parmjobs.h"
#include "paramui/ui/keyedunitword.h"
#include "paramui/ui/parmwindows.h"
#include "params/deckblocks.h"
#include "radio/calibration.h"
#include "platform/serialcontrol.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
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

// How a save fails to complete in its unit (CalSaveFails).
enum class SaveFault {
    None,
    NoReplyFirst, // the unit stops answering at the job's first write (the radio block)
    NoReplyLater, // at a later step, its deck save: part was written
    Cancelled,    // the job dialog's Cancel while it waits at its first write
    NoReset,      // all written and saved, the unit's restart never comes
    SameUnitNo,   // a DSR blip before the job's start; its "Same Modem?" answered No
};

// What follows a save that did not complete (CalSaveEndsUnkeyed).
enum class Then {
    Nothing,
    Activation,    // the window activated again: it tunes its deck
    Ticks,         // ticks of its diagnostics and response timers
    CableReseated, // DSR falls and rises on the same unit, which is read again
};

// Around the read of unit B after the unit keyed went (CalUnserialledKeyedRead).
enum class FromB {
    Nothing,
    RestartFrame,      // B's restart frame as it powers up, before its read
    OtherWindowsTxOff, // after B's read, another window's "TXOFF", acknowledged by B
};

struct MoveCase {
    const char* name;
    Kind kind;
    Move move;
    // Neither unit has a serial number: the window asks whether the unit read after the move
    // is the one measured, and gets this answer (OK: none given, the default button's).
    bool serialless = false;
    Platform::MsgResult answer = Platform::MsgResult::OK;
    SaveFault fault = SaveFault::None;
    // A measurement of another unit is set aside while the save fails.
    bool aside = false;
    // The unserialled units whose saves are cut in turn (CalUnserialledUnits).
    int units = 0;
    // Another job writes into the unit while its save is owed (CalOwedSaveWrittenElsewhere).
    bool writtenElsewhere = false;
    // What follows the save that did not complete (CalSaveEndsUnkeyed).
    Then then = Then::Nothing;
    // What unit B sends around its read, and whether the window is closed while B is on the
    // cable (CalUnserialledKeyedRead).
    FromB fromB = FromB::Nothing;
    bool closed = false;
};

constexpr const char* SerialA = "BCD - 564";
constexpr const char* SerialB = "BCE - 565";

void PrintTo(const MoveCase& row, std::ostream* out) { *out << row.name; }

std::string RowName(const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; }

// One row for each of the four windows, with the move given.
auto EveryWindow(Move move)
{
    return ::testing::Values(MoveCase{"Power", Kind::Power, move}, MoveCase{"RxGain", Kind::RxGain, move},
                             MoveCase{"Rssi", Kind::Rssi, move}, MoveCase{"TempComp", Kind::TempComp, move});
}

// What the window says when its read finds another serial number: the measurement it held
// (kept: set aside for its unit), whether one of the unit read is taken up again, and whether
// the window let go of the unit it had keyed.
std::string OtherSaid(const char* onCable, const char* readFrom, bool kept, bool takenUp, bool keyed)
{
    std::string text = std::string("The Modem on the cable (Serial Number ") + onCable +
                       ") is not the Modem the Parameters were read from (Serial Number " + readFrom + ")!";
    if (kept)
        text += "\r\nWhat was measured is kept for the Modem it was measured on and offered again when that Modem "
                "is back (Cancel loses it).";
    text += takenUp ? "\r\nWhat was measured on this Modem before is taken up again: press OK to go on."
                    : "\r\nThis Modem is calibrated from the start: press OK to start.";
    // The window let go of the unit it keyed: the link has it switched off at its read.
    if (keyed)
        text += CalCommandWindow::KeyedUnitLetGoText;
    return text;
}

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
        unitC.SetListening(false);
        for (SimModem* modem : {&unitB, &swappedB, &unitC}) {
            SimModemImage::Load(*modem, other);
            modem->SetSerialLetters("BCE");
        }
        if (GetParam().serialless)
            for (SimModem* modem : {&sim, &unitB, &swappedB, &unitC})
                modem->SetSerialLetters("P");
        ASSERT_TRUE(secondPty.PublishAsPort(ini, 2));
        ComGen::SecondaryComm().InitCommCtrl(Platform::CreateRealSerialControl(ini), 1, 2, nullptr);
        // The parameter format this program writes, so that a save programs the unit.
        for (SimModem* modem : {&sim, &unitB, &swappedB, &unitC})
            modem->SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 "
                                    "SM=02 T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
        opening = TestRadSpecs;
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

    // What a unit reads at a measuring point: A from 0x30 up, C from 0x60 up, B from 0x90 up.
    int Value(const SimModem& modem, const SimModem& a, int point) const
    {
        return (&modem == &a ? 0x30 : &modem == &unitC ? 0x60 : 0x90) + 16 * point;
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
            modem.SetReply("GETPEAK", &modem == &sim && !belowTarget ? "001:Peak: 02.0 Volts" : "001:Peak: 01.9 Volts");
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

    // A unit of this cable that the window keyed still transmits: the keeper has the window
    // switch off whatever unit comes back on the cable at its return, before its read.
    bool KeyedUnitOut() const { return sim.Keyed() || unitB.Keyed() || unitC.Keyed(); }

    // DSR falls with `from` on the cable and rises with `to` there; the window waits for the
    // unit, reads it and sets its deck up again. Nothing reaches `to` before its read but the
    // switch-off at its return, while a unit the window keyed is still out.
    void MoveCable(SimModem& from, SimModem& to)
    {
        CalCommandWindow& w = Window();
        ASSERT_TRUE(SentHeard()); // a switch-off sent at the last read counts as heard before
        const bool keyed = from.Keyed();
        const bool offAtReturn = KeyedUnitOut();
        const std::size_t fromSeen = from.Commands().size();
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitAway; })) << "state " << w.stepState;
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
        ASSERT_NO_FATAL_FAILURE(ReadAgain(to, mark, offAtReturn));
        if (&from != &to) {
            EXPECT_EQ(from.Commands().size(), fromSeen); // nothing went to the unit away
        }
        // A transmitter the window keyed goes off on the unit read, not on one away.
        EXPECT_TRUE(Pump([&] { return !to.Keyed(); }, 2000));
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
    // on. With `offAtReturn` (a unit the window keyed is out) the keeper has the window switch
    // off the unit on the cable at its return: "TXOFF" comes first, then the read.
    void ReadAgain(SimModem& to, std::size_t mark, bool offAtReturn = false)
    {
        CalCommandWindow& w = Window();
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        if (offAtReturn) {
            const bool keyingHeld = w.transmitterKeyed;
            ASSERT_TRUE(Pump([&] { return to.Commands().size() > mark; }, 2000)) << "no switch-off at the return";
            EXPECT_EQ(to.Commands()[mark], "TXOFF");
            ++mark;
            // Its answer ends no keying: only the read tells the unit on the cable apart.
            Pump([] { return false; }, 100);
            EXPECT_EQ(w.transmitterKeyed, keyingHeld);
            EXPECT_FALSE(w.parmsTaken);
        }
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
        case Kind::RxGain: {
            // The first series is below the target: the gain moves, and the second is on it.
            belowTarget = true;
            ASSERT_NO_FATAL_FAILURE(Point(modem, 0));
            belowTarget = false;
            modem.SetReply("GETPEAK", "001:Peak: 02.0 Volts");
            boxes.Answer(Platform::MsgResult::OK);
            for (int i = 0; i < 4 && w.loaded && w.stepState != CalCommandWindow::StateUnitAway; ++i) {
                w.timerDiagnostics_Timer();
                ASSERT_TRUE(Pump([&] { return !w.loaded || Idle() || GlobalWindow<formParmsRdWr>().loaded; }));
                if (GlobalWindow<formParmsRdWr>().loaded)
                    break;
            }
            break;
        }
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

    // The window's save runs to its end, and the window closes. A window that keeps a
    // measurement of another unit stays until the operator's Cancel loses it.
    void SaveEnds()
    {
        CalCommandWindow& w = Window();
        const bool keepsAside = w.MeasurementsAside() > 0;
        formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
        ASSERT_TRUE(Pump([&] { return job.loaded || !w.loaded; }));
        if (keepsAside) {
            ASSERT_TRUE(Pump([&] { return !job.loaded && !w.JobPending(); }, 30000));
            ASSERT_TRUE(w.loaded);
            EXPECT_EQ(w.labelProg->text().toStdString(), CalCommandWindow::SavedWithMeasurementAsideCaption);
            auto* cancel = w.findChild<QPushButton*>("buttonCancel");
            ASSERT_NE(cancel, nullptr);
            cancel->click();
        }
        ASSERT_TRUE(Pump([&] { return !job.loaded && !w.loaded; }, 30000));
        // Only the window's own questions were asked (and the job's reset question where the
        // window leaves the reset to the operator).
        for (const auto& box : boxes.Boxes()) {
            const bool resetQuestion = box.text.rfind("Programming of Parameters is Complete.", 0) == 0;
            EXPECT_TRUE(box.text.rfind("Do you want to ", 0) == 0 || resetQuestion) << box.text;
        }
    }

    // The unit holds, value by value, what was measured on it (its own set with the measured
    // table or gain), and the save wrote into this unit.
    void ExpectSavedInto(SimModem& modem)
    {
        const ModemParmImage& own = &modem == &sim ? unit : other;
        if (GetParam().kind == Kind::RxGain) {
            EXPECT_EQ(StoredGain(modem), own.Freq[0].GainAdj + 6);
        } else {
            EXPECT_EQ(modem.DeckTable(), TableOf(Measured(own, Value(modem, sim, 0))));
        }
        EXPECT_TRUE(Wrote(modem));
        if (!GetParam().serialless) {
            EXPECT_EQ(TransferParms.Identity.serialNumber, &modem == &sim ? 564u : 565u);
        }
    }

    // A unit that holds its own set: nothing was written into it.
    void ExpectUntouched(const SimModem& modem, const ModemParmImage& own)
    {
        EXPECT_FALSE(Wrote(modem));
        ExpectOwnValues(modem, own);
    }

    // The unit's calibration table and receiver gain are its own.
    static void ExpectOwnValues(const SimModem& modem, const ModemParmImage& own)
    {
        EXPECT_EQ(modem.DeckTable(), TableOf(own));
        EXPECT_EQ(StoredGain(modem), own.Freq[0].GainAdj);
    }

    // The set `own` with the tables the window builds from points measured from `first` up
    // (16 a point): what the unit must hold after the save.
    ModemParmImage Measured(const ModemParmImage& own, int first) const
    {
        ModemParmImage image = own;
        switch (GetParam().kind) {
        case Kind::Power: {
            PowerCalPoints points = opening.PowerCalPoints;
            for (std::size_t p = 0; p < points.AdPoint.size(); ++p)
                points.AdPoint[p] = static_cast<std::int16_t>(first + 16 * static_cast<int>(p));
            Diagnostics::BuildLevelCurve(image.Table, points);
            break;
        }
        case Kind::Rssi: {
            RssiCalPoints points = opening.RssiCalPoints;
            for (std::size_t p = 0; p < points.AdPoint.size(); ++p)
                points.AdPoint[p] = static_cast<std::int16_t>(first + 16 * static_cast<int>(p));
            Tables::BuildRssiTable(image.Table, points);
            break;
        }
        case Kind::TempComp: {
            RadSpecs specs = opening;
            (void)Calibration::StoreTempCompPoint(specs.RssiTempComp, 0, 0, static_cast<std::int16_t>(first));
            (void)Calibration::StoreTempCompPoint(specs.RssiTempComp, 1, 0, static_cast<std::int16_t>(first + 16));
            specs.RssiTempComp.TableID = Diagnostics::TodayAgeStamp();
            Tables::BuildTempCompPoints(image.Table, specs);
            Tables::BuildRssiTempTable(image.Table, specs);
            Calibration::CopyTempTableToTables(image.Table, specs.RssiTempComp);
            image.Table.RssiTempTableID = specs.RssiTempComp.TableID;
            break;
        }
        case Kind::RxGain:
            break;
        }
        return image;
    }

    // The receiver gain of the first channel line the unit holds.
    static int StoredGain(const SimModem& modem)
    {
        ModemParmImage stored;
        std::int16_t lines = 0;
        const std::string rest = DidararIVParms::ParseRadioDeckText(lines, stored, modem.ReplyTo("DECK00NOVPARD"), 0, 40, false);
        EXPECT_TRUE(rest.empty());
        return stored.Freq[0].GainAdj;
    }

    // A parameter or table write reached the unit (from its command `from` on).
    static bool Wrote(const SimModem& modem, std::size_t from = 0)
    {
        for (std::size_t i = from; i < modem.Commands().size(); ++i) {
            const std::string& command = modem.Commands()[i];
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
    // The production test record as the window opened.
    RadSpecs opening;
    // The receiver gain window's next readings of unit A are below the target.
    bool belowTarget = false;
    SimModem unitB{pty};
    // A third unit on the same cable, with B's set (the rows of several unserialled units).
    SimModem unitC{pty};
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
    if (asks && row.answer != Platform::MsgResult::OK)
        boxes.Answer(row.answer); // else the default button's answer
    // The receiver gain window holds no points: its search starts again from the unit's gain.
    const bool points = row.kind != Kind::RxGain;
    const auto otherSaid = [&](const char* onCable, const char* readFrom, bool takenUp, bool keyed) {
        if (!row.serialless)
            said.push_back(OtherSaid(onCable, readFrom, points, takenUp && points, keyed));
    };
    switch (row.move) {
    case Move::DsrBlip:
        ASSERT_NO_FATAL_FAILURE(MoveCable(sim, sim));
        break;
    case Move::DsrToOther:
        ASSERT_NO_FATAL_FAILURE(MoveCable(sim, unitB));
        otherSaid(SerialB, SerialA, false, powerKeyed);
        onCable = &unitB;
        break;
    case Move::SwapToOther:
        ASSERT_NO_FATAL_FAILURE(SwapToB());
        otherSaid(SerialB, SerialA, false, false);
        onCable = &swappedB;
        break;
    case Move::DsrToOtherAndBack:
        ASSERT_NO_FATAL_FAILURE(MoveCable(sim, unitB));
        otherSaid(SerialB, SerialA, false, powerKeyed);
        ASSERT_NO_FATAL_FAILURE(ExpectMeasured(unitB, false));
        EXPECT_EQ(Window().MeasurementsAside(), points ? 1u : 0u);
        ASSERT_NO_FATAL_FAILURE(MeasureSome(unitB));
        EXPECT_EQ(unitB.Keyed(), powerKeyed);
        // Back on A: B's points are set aside for B, A's taken up again. B, keyed, is named at
        // once as possibly transmitting (A's read switches A off first, and the word comes
        // meanwhile), before the window's own box about A.
        ASSERT_NO_FATAL_FAILURE(MoveCable(unitB, sim));
        if (powerKeyed && !row.serialless)
            said.push_back(KeyedUnitWord::Text(ExpectedUnit(565), 564, Window().PlainCaptionText()));
        otherSaid(SerialA, SerialB, true, false);
        EXPECT_EQ(Window().MeasurementsAside(), points ? 1u : 0u);
        break;
    }
    std::vector<std::string> texts;
    for (const auto& box : boxes.Boxes())
        texts.push_back(box.text);
    const bool kept = (row.move == Move::DsrBlip && (!asks || row.answer == Platform::MsgResult::Yes)) ||
                      (row.move == Move::DsrToOtherAndBack && !row.serialless);
    if (asks) {
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].rfind("The Modem was disconnected since its Parameters were read, and Modems without a "
                                 "Serial Number cannot be told apart.", 0), 0u) << texts[0];
        // No, the default, keeps the measurement for the unit it was measured on.
        EXPECT_NE(texts[0].find("Is it the same Modem?\r\nYes: what was measured goes on with this Modem.\r\nNo: "
                                "what was measured is kept for the Modem it was measured on"),
                  std::string::npos) << texts[0];
        EXPECT_EQ(boxes.LastBox().buttons, Platform::MsgButtons::YesNo);
        EXPECT_EQ(boxes.LastBox().defaultButton, 2);
        EXPECT_EQ(Window().MeasurementsAside(), kept ? 0u : 1u);
    } else {
        EXPECT_EQ(texts, said);
    }
    if (asks && !kept) {
        // After No nothing goes to the unit on the cable before the operator's OK: no
        // reading, no deck, no keying.
        CalCommandWindow& w = Window();
        ASSERT_TRUE(SentHeard()); // the switch-off sent before the question is heard first
        const std::size_t heard = onCable->Commands().size();
        w.timerDiagnostics_Timer();
        w.timerResponse_Timer();
        if (row.kind == Kind::Power) {
            int key = KeyCodes::KeyPageUp;
            GlobalWindow<formProgPwr>().Form_KeyDown(key, 0);
        }
        Pump([] { return false; }, 100); // what was sent reaches the unit
        EXPECT_EQ(onCable->Commands().size(), heard);
        EXPECT_FALSE(onCable->Keyed());
        EXPECT_TRUE(w.StartHeld());
    }
    ASSERT_NO_FATAL_FAILURE(ExpectMeasured(*onCable, kept && row.kind != Kind::RxGain));
    boxes.Clear();

    ASSERT_NO_FATAL_FAILURE(MeasureAllAndSave(*onCable, kept && row.kind != Kind::RxGain ? 1 : 0));
    ASSERT_NO_FATAL_FAILURE(ExpectSavedInto(*onCable));
    // The other unit holds its own tables, and nothing was written into it.
    for (SimModem* away : {&sim, &unitB, &swappedB}) {
        if (away != onCable)
            ExpectUntouched(*away, away == &sim ? unit : other);
    }
}

// The window's own save cut by a pull of the cable: the job writes nothing and the window
// keeps its measurement and the save it owes, bound to unit A. Then A comes back (DsrBlip), B
// is on the cable when DSR returns (DsrToOther), or the link is swapped to B's port
// (SwapToOther). The same unit goes on with the save owed; for another one the save is set
// aside (said, or asked where the serial numbers cannot tell: No and the default keep it for
// A), nothing is sent to the unit on the cable before OK, and OK starts measuring it, never
// saving A's values into it. Once A is back (read, or confirmed where the serial numbers
// cannot tell) OK saves into A what was measured on it, value by value as A holds it; B holds
// its own set.
class CalSaveCut : public CalUnitEvents {
protected:
    // The calibration of A to its save, cut by a pull during the save's first write: the job
    // ends, A is away (still silent) and the window owes the save.
    void CutSaveByPull()
    {
        const std::string firstWrite = GetParam().kind == Kind::RxGain ? "DECK00NOVSET" : "DECK00NOVTABLESET";
        sim.SetSilentFrom(firstWrite);
        ASSERT_NO_FATAL_FAILURE(MeasureAll(sim, 0));
        formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
        ASSERT_TRUE(Pump([&] { return !sim.Commands().empty() && sim.Commands().back().rfind(firstWrite, 0) == 0; },
                         30000));
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
        ASSERT_TRUE(Window().loaded);
        ASSERT_TRUE(Window().SaveOwed());
    }

    // The window opened on A and everything measured; its save cut by a pull.
    void MeasureAndCutTheSave()
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_NO_FATAL_FAILURE(CutSaveByPull());
    }

    // The operator's answer to the question at the next read, when one is asked.
    void QueueAnswer()
    {
        if (GetParam().serialless && GetParam().answer != Platform::MsgResult::OK)
            boxes.Answer(GetParam().answer);
    }

    // The window sends nothing to the unit on the cable: readings asked, a power step, a key.
    void ExpectNothingSent(SimModem& onCable)
    {
        CalCommandWindow& w = Window();
        const std::size_t heard = onCable.Commands().size();
        for (int tick = 0; tick < 3; ++tick) {
            w.timerDiagnostics_Timer();
            w.timerResponse_Timer();
        }
        if (GetParam().kind == Kind::Power) {
            int key = KeyCodes::KeyPageUp;
            GlobalWindow<formProgPwr>().Form_KeyDown(key, 0);
        }
        Pump([] { return false; }, 100); // what was sent reaches the unit
        EXPECT_EQ(onCable.Commands().size(), heard);
        EXPECT_FALSE(onCable.Keyed());
        EXPECT_TRUE(w.StartHeld());
    }

    // OK on a unit that is not the one measured: measuring starts on it (the deck tuned, the
    // power window keys it); no save is started.
    void OkStartsMeasuring(SimModem& onCable)
    {
        CalCommandWindow& w = Window();
        const std::size_t heard = onCable.Commands().size();
        w.buttonOK->click();
        EXPECT_FALSE(GlobalWindow<formParmsRdWr>().loaded);
        ASSERT_TRUE(Pump([&] { return Idle(); }));
        EXPECT_FALSE(w.StartHeld());
        ASSERT_GT(onCable.Commands().size(), heard);
        EXPECT_EQ(onCable.Keyed(), GetParam().kind == Kind::Power);
        EXPECT_FALSE(Wrote(onCable, heard));
        EXPECT_FALSE(GlobalWindow<formParmsRdWr>().loaded);
    }
};

TEST_P(CalSaveCut, TheSaveOwedIsBoundToTheUnitMeasured)
{
    const MoveCase& row = GetParam();
    CalCommandWindow& w = Window();
    ASSERT_NO_FATAL_FAILURE(MeasureAndCutTheSave());
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    EXPECT_EQ(boxes.LastBox().text.rfind("Unit disconnected", 0), 0u) << boxes.LastBox().text;
    const std::string cutCaption =
        row.kind == Kind::RxGain ? CalCommandWindow::SaveOwedCaption : CalCommandWindow::PartWrittenCaption;
    EXPECT_EQ(w.labelProg->text().toStdString(), cutCaption);
    EXPECT_TRUE(w.buttonOK->isEnabled());
    EXPECT_TRUE(w.SaveOwed());
    EXPECT_EQ(w.stepState, CalCommandWindow::StateUnitAway);
    ExpectOwnValues(sim, unit);
    EXPECT_EQ(sim.ResetsDone(), 0);

    // OK while the unit is away saves nothing and keeps the window.
    boxes.Clear();
    sim.SetSilent(false);
    w.buttonOK->click();
    EXPECT_TRUE(w.loaded);
    EXPECT_FALSE(job.loaded);
    EXPECT_TRUE(w.SaveOwed());
    EXPECT_EQ(w.stepState, CalCommandWindow::StateUnitAway);
    boxes.Clear();

    QueueAnswer();
    SimModem* onCable = &sim;
    switch (row.move) {
    case Move::DsrBlip:
        ASSERT_NO_FATAL_FAILURE(MoveCable(sim, sim));
        break;
    case Move::DsrToOther:
        ASSERT_NO_FATAL_FAILURE(MoveCable(sim, unitB));
        onCable = &unitB;
        break;
    case Move::SwapToOther:
        ASSERT_NO_FATAL_FAILURE(SwapToB());
        onCable = &swappedB;
        break;
    case Move::DsrToOtherAndBack:
        FAIL() << "not a row of this table";
    }
    const bool same = row.move == Move::DsrBlip && (!row.serialless || row.answer == Platform::MsgResult::Yes);
    const bool goesOn = same || (row.serialless && row.answer == Platform::MsgResult::Yes);
    if (row.serialless) {
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().title, "Same Modem?");
        EXPECT_EQ(boxes.LastBox().defaultButton, 2);
        EXPECT_NE(boxes.LastBox().text.find("No: what was measured is kept for the Modem it was measured on"),
                  std::string::npos) << boxes.LastBox().text;
    } else if (same) {
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    } else {
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().text, OtherSaid(SerialB, SerialA, true, false, false));
    }
    boxes.Clear();
    EXPECT_EQ(w.SaveOwed(), goesOn);
    EXPECT_EQ(w.MeasurementsAside(), goesOn ? 0u : 1u);

    if (!goesOn) {
        // Another unit, or one the operator did not confirm: nothing goes to it before OK, and
        // OK starts measuring it without saving anything into it.
        ASSERT_NO_FATAL_FAILURE(ExpectNothingSent(*onCable));
        // (The swap back is refused while the power window keys B: that row goes back unkeyed.)
        const bool keysB = row.kind == Kind::Power && row.move != Move::SwapToOther;
        if (row.kind != Kind::Power || keysB) {
            ASSERT_NO_FATAL_FAILURE(OkStartsMeasuring(*onCable));
        }
        EXPECT_EQ(w.MeasurementsAside(), 1u);
        boxes.Clear();
        // A back: its save is offered again (asked where the serial numbers cannot tell). The
        // power window keyed the unit it started measuring; where the serial numbers cannot
        // tell A from that unit it asks first whether A is that unit: No.
        const bool keyedAsked = row.serialless && keysB;
        if (keyedAsked)
            boxes.Answer(Platform::MsgResult::No);
        if (row.serialless)
            boxes.Answer(Platform::MsgResult::Yes);
        switch (row.move) {
        case Move::DsrBlip:
            ASSERT_NO_FATAL_FAILURE(MoveCable(sim, sim));
            break;
        case Move::DsrToOther:
            ASSERT_NO_FATAL_FAILURE(MoveCable(unitB, sim));
            break;
        default: {
            ASSERT_TRUE(SetDsr(true)); // A's cable, on the port swapped away
            const std::size_t mark = sim.Commands().size();
            ASSERT_TRUE(ComGen::SwapCommPorts());
            ASSERT_EQ(ComGen::PrimaryComm().portNumber, 1);
            // The unit behind the new port is read at once (its read may have started already).
            ASSERT_TRUE(Pump([&] {
                return w.stepState == CalCommandWindow::StateUnitBack || GlobalWindow<formParmsGetCurrent>().loaded;
            }));
            ASSERT_NO_FATAL_FAILURE(ReadAgain(sim, mark));
            break;
        }
        }
        ASSERT_EQ(boxes.Boxes().size(), keyedAsked ? 2u : 1u);
        if (keyedAsked) {
            EXPECT_EQ(boxes.Boxes().front().title, General::SameUnitTitle);
            EXPECT_NE(boxes.Boxes().front().text.find(CommandWindowFrame::SameKeyedUnitTail), std::string::npos)
                << boxes.Boxes().front().text;
            EXPECT_EQ(boxes.Boxes().front().answer, Platform::MsgResult::No);
        }
        if (row.serialless) {
            EXPECT_NE(boxes.LastBox().text.find("A measurement of that Modem was kept for it (its save did not go "
                                                "through).\r\nMeasured until "),
                      std::string::npos) << boxes.LastBox().text;
            EXPECT_NE(boxes.LastBox().text.find("\r\nYes: it is taken up again"), std::string::npos)
                << boxes.LastBox().text;
            EXPECT_EQ(boxes.LastBox().defaultButton, 2);
        } else {
            EXPECT_EQ(boxes.LastBox().text, OtherSaid(SerialA, SerialB, false, true, keysB));
        }
        EXPECT_TRUE(w.SaveOwed());
        EXPECT_EQ(w.MeasurementsAside(), 0u);
        EXPECT_EQ(w.labelProg->text().toStdString(), cutCaption);
        onCable = &sim;
    }

    // OK saves what was measured on A into A: the values measured, not those read since.
    boxes.Clear();
    w.buttonOK->click();
    ASSERT_NO_FATAL_FAILURE(SaveEnds());
    ASSERT_NO_FATAL_FAILURE(ExpectSavedInto(sim));
    for (SimModem* away : {&unitB, &swappedB})
        ExpectUntouched(*away, other);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, CalSaveCut,
    ::testing::Values(
        MoveCase{"PowerABack", Kind::Power, Move::DsrBlip}, MoveCase{"PowerBBack", Kind::Power, Move::DsrToOther},
        MoveCase{"PowerSwapToB", Kind::Power, Move::SwapToOther},
        MoveCase{"PowerABackNoSerialYes", Kind::Power, Move::DsrBlip, true, Platform::MsgResult::Yes},
        MoveCase{"PowerABackNoSerialNo", Kind::Power, Move::DsrBlip, true, Platform::MsgResult::No},
        MoveCase{"PowerABackNoSerialDefault", Kind::Power, Move::DsrBlip, true},
        MoveCase{"PowerBBackNoSerialNo", Kind::Power, Move::DsrToOther, true, Platform::MsgResult::No},
        MoveCase{"PowerBBackNoSerialDefault", Kind::Power, Move::DsrToOther, true},
        MoveCase{"RxGainABack", Kind::RxGain, Move::DsrBlip}, MoveCase{"RxGainBBack", Kind::RxGain, Move::DsrToOther},
        MoveCase{"RxGainSwapToB", Kind::RxGain, Move::SwapToOther},
        MoveCase{"RxGainABackNoSerialYes", Kind::RxGain, Move::DsrBlip, true, Platform::MsgResult::Yes},
        MoveCase{"RxGainABackNoSerialNo", Kind::RxGain, Move::DsrBlip, true, Platform::MsgResult::No},
        MoveCase{"RxGainABackNoSerialDefault", Kind::RxGain, Move::DsrBlip, true},
        MoveCase{"RxGainBBackNoSerialNo", Kind::RxGain, Move::DsrToOther, true, Platform::MsgResult::No},
        MoveCase{"RxGainBBackNoSerialDefault", Kind::RxGain, Move::DsrToOther, true},
        MoveCase{"RssiABack", Kind::Rssi, Move::DsrBlip}, MoveCase{"RssiBBack", Kind::Rssi, Move::DsrToOther},
        MoveCase{"RssiSwapToB", Kind::Rssi, Move::SwapToOther},
        MoveCase{"RssiABackNoSerialYes", Kind::Rssi, Move::DsrBlip, true, Platform::MsgResult::Yes},
        MoveCase{"RssiABackNoSerialNo", Kind::Rssi, Move::DsrBlip, true, Platform::MsgResult::No},
        MoveCase{"RssiABackNoSerialDefault", Kind::Rssi, Move::DsrBlip, true},
        MoveCase{"RssiBBackNoSerialNo", Kind::Rssi, Move::DsrToOther, true, Platform::MsgResult::No},
        MoveCase{"RssiBBackNoSerialDefault", Kind::Rssi, Move::DsrToOther, true},
        MoveCase{"TempCompABack", Kind::TempComp, Move::DsrBlip},
        MoveCase{"TempCompBBack", Kind::TempComp, Move::DsrToOther},
        MoveCase{"TempCompSwapToB", Kind::TempComp, Move::SwapToOther},
        MoveCase{"TempCompABackNoSerialYes", Kind::TempComp, Move::DsrBlip, true, Platform::MsgResult::Yes},
        MoveCase{"TempCompABackNoSerialNo", Kind::TempComp, Move::DsrBlip, true, Platform::MsgResult::No},
        MoveCase{"TempCompABackNoSerialDefault", Kind::TempComp, Move::DsrBlip, true},
        MoveCase{"TempCompBBackNoSerialNo", Kind::TempComp, Move::DsrToOther, true, Platform::MsgResult::No},
        MoveCase{"TempCompBBackNoSerialDefault", Kind::TempComp, Move::DsrToOther, true}),
    RowName);

// The save owed, run by OK with the cable moved to B without a line event: the job finds B's
// serial number and writes nothing; the window stays with A's measurement (a close by its
// close box asks first, and its default keeps the window), reads B, and keeps the measurement
// for A; once A is back OK saves it into A.
class CalSaveFindsOther : public CalSaveCut {};

TEST_P(CalSaveFindsOther, TheSaveRefusedForAnotherUnitStaysWithItsUnit)
{
    CalCommandWindow& w = Window();
    ASSERT_NO_FATAL_FAILURE(MeasureAndCutTheSave());
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    sim.SetSilent(false);
    ASSERT_NO_FATAL_FAILURE(MoveCable(sim, sim));
    ASSERT_TRUE(w.SaveOwed());

    // B on the cable, no line event: OK runs the save, which finds B and writes nothing.
    sim.SetListening(false);
    unitB.SetListening(true);
    boxes.Clear();
    std::size_t mark = unitB.Commands().size();
    w.buttonOK->click();
    ASSERT_TRUE(Pump([&] { return job.loaded; }));
    ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
    // (The save sends "TXOFF" first, for a transmitter of the deck the window took over.)
    if (unitB.Commands().size() > mark && unitB.Commands()[mark] == "TXOFF")
        ++mark;
    ASSERT_TRUE(w.loaded);
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].text, "The Modem on the cable (Serial Number BCE - 565) is not the Modem the Parameters "
                                     "were read from (Serial Number BCD - 564)!\r\nNothing was Programmed.");
    EXPECT_TRUE(w.SaveOwed());
    EXPECT_EQ(w.labelProg->text().toStdString(), CalCommandWindow::SaveOwedCaption);

    // Closed by its close box: the question says the measurement is lost; its default keeps
    // the window.
    boxes.Clear();
    EXPECT_FALSE(w.Unload(ToolWindow::UnloadMode::ControlMenu));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.LastBox().text.find("Close and lose the measurement?"), std::string::npos);
    EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    ASSERT_TRUE(w.loaded);

    // The window reads B and keeps the measurement for A.
    boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(ReadAgain(unitB, mark));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, OtherSaid(SerialB, SerialA, true, false, false));
    EXPECT_FALSE(w.SaveOwed());
    EXPECT_EQ(w.MeasurementsAside(), 1u);
    ExpectUntouched(unitB, other);

    // A back: OK saves A's measurement into A.
    boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(MoveCable(unitB, sim));
    EXPECT_TRUE(w.SaveOwed());
    boxes.Clear();
    w.buttonOK->click();
    ASSERT_NO_FATAL_FAILURE(SaveEnds());
    ASSERT_NO_FATAL_FAILURE(ExpectSavedInto(sim));
    ExpectUntouched(unitB, other);
}

INSTANTIATE_TEST_SUITE_P(Saves, CalSaveFindsOther,
                         EveryWindow(Move::DsrToOther),
                         RowName);

// A save that does not complete in its unit, with no line event: the unit stops answering at
// the job's first write or at a later step, the operator cancels the job dialog, or the unit
// never restarts after the values were saved; with or without a measurement of another unit
// set aside meanwhile. The window stays with the measurement and its save owed, says what was
// written (never "Saved"), and OK saves it once the unit answers; nothing else is written and
// the unit set aside keeps its own values.
class CalSaveFails : public CalSaveCut {
protected:
    static const char* FaultAt(SaveFault fault)
    {
        return fault == SaveFault::NoReplyLater ? "DECK00NOVSAVE" : "DECK00NOVSET 00:";
    }

    void ArmFault(SimModem& modem)
    {
        if (GetParam().fault == SaveFault::NoReset)
            modem.SetResetAnswers(false, false);
        else
            modem.SetSilentFrom(FaultAt(GetParam().fault));
    }

    // The job meets its fault and ends (its response ticks given by the test).
    void SaveFails(const SimModem& modem)
    {
        formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
        ASSERT_TRUE(Pump([&] { return job.loaded; }));
        const SaveFault fault = GetParam().fault;
        if (fault == SaveFault::NoReset) {
            ASSERT_TRUE(Pump([&] { return job.state() == formParmsRdWr::StateWaitRestart; }, 30000));
        } else {
            const std::string at = FaultAt(fault);
            ASSERT_TRUE(Pump([&] { return !modem.Commands().empty() && modem.Commands().back().rfind(at, 0) == 0; },
                             30000));
        }
        if (fault == SaveFault::Cancelled) {
            auto* cancel = job.findChild<QPushButton*>("buttonCancel");
            ASSERT_NE(cancel, nullptr);
            cancel->click();
        }
        for (int tick = 0; tick < 12 && job.loaded; ++tick)
            job.timerResponse_Timer();
        ASSERT_TRUE(Pump([&] { return !job.loaded && !Window().JobPending(); }));
    }
};

TEST_P(CalSaveFails, TheMeasurementAndItsSaveStayUntilTheSaveCompletes)
{
    const MoveCase& row = GetParam();
    CalCommandWindow& w = Window();
    ASSERT_NO_FATAL_FAILURE(Open());
    SimModem* measured = &sim;
    const ModemParmImage* own = &unit;
    if (row.aside) {
        // A's save cut by a pull, B on the cable when DSR returns: A's measurement is set aside
        // for A, and B is calibrated.
        ASSERT_NO_FATAL_FAILURE(CutSaveByPull());
        sim.SetSilent(false);
        ASSERT_NO_FATAL_FAILURE(MoveCable(sim, unitB));
        ASSERT_EQ(w.MeasurementsAside(), 1u);
        measured = &unitB;
        own = &other;
    }
    ArmFault(*measured);
    boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(MeasureAll(*measured, 0));
    ASSERT_NO_FATAL_FAILURE(SaveFails(*measured));

    struct Said {
        const char* box;
        const char* caption;
    };
    const Said said = [&]() -> Said {
        switch (row.fault) {
        case SaveFault::NoReplyFirst: return {"Unit not responding to Program Tune!", CalCommandWindow::SaveOwedCaption};
        case SaveFault::NoReplyLater: return {"Unit not responding to Deck Save!", CalCommandWindow::PartWrittenCaption};
        case SaveFault::NoReset:
            return {"Unit not responding to Program Complete!", CalCommandWindow::NotResetCaption};
        default: return {nullptr, CalCommandWindow::SaveOwedCaption};
        }
    }();
    ASSERT_TRUE(w.loaded);
    EXPECT_TRUE(w.SaveOwed());
    EXPECT_TRUE(w.buttonOK->isEnabled());
    EXPECT_EQ(w.labelProg->text().toStdString(), said.caption);
    EXPECT_EQ(w.MeasurementsAside(), row.aside ? 1u : 0u);
    if (said.box != nullptr) {
        EXPECT_EQ(boxes.CountBoxesContaining(said.box), 1u);
    }
    for (const auto& box : boxes.Boxes())
        EXPECT_EQ(box.text.find("Saved"), std::string::npos) << box.text;
    if (row.fault == SaveFault::NoReplyFirst || row.fault == SaveFault::Cancelled)
        ExpectOwnValues(*measured, *own); // nothing was written
    EXPECT_EQ(measured->ResetsDone(), row.fault == SaveFault::NoReset ? 1 : 0);

    // The unit answers again: OK saves the measurement into it, and the window closes (one
    // that keeps a measurement of another unit stays for it until Cancel).
    measured->SetSilent(false);
    measured->SetResetAnswers(true, true);
    boxes.Clear();
    w.buttonOK->click();
    ASSERT_NO_FATAL_FAILURE(SaveEnds());
    ASSERT_NO_FATAL_FAILURE(ExpectSavedInto(*measured));
    if (row.aside)
        ExpectOwnValues(sim, unit);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, CalSaveFails,
    ::testing::Values(
        MoveCase{"PowerNoReplyFirst", Kind::Power, Move::DsrBlip, false, Platform::MsgResult::OK, SaveFault::NoReplyFirst},
        MoveCase{"PowerNoReplyLater", Kind::Power, Move::DsrBlip, false, Platform::MsgResult::OK, SaveFault::NoReplyLater},
        MoveCase{"PowerCancelled", Kind::Power, Move::DsrBlip, false, Platform::MsgResult::OK, SaveFault::Cancelled},
        MoveCase{"PowerNoReset", Kind::Power, Move::DsrBlip, false, Platform::MsgResult::OK, SaveFault::NoReset},
        MoveCase{"PowerNoReplyFirstAside", Kind::Power, Move::DsrBlip, false, Platform::MsgResult::OK,
                 SaveFault::NoReplyFirst, true},
        MoveCase{"RxGainNoReplyFirst", Kind::RxGain, Move::DsrBlip, false, Platform::MsgResult::OK, SaveFault::NoReplyFirst},
        MoveCase{"RxGainNoReplyLater", Kind::RxGain, Move::DsrBlip, false, Platform::MsgResult::OK, SaveFault::NoReplyLater},
        MoveCase{"RxGainCancelled", Kind::RxGain, Move::DsrBlip, false, Platform::MsgResult::OK, SaveFault::Cancelled},
        MoveCase{"RxGainCancelledAside", Kind::RxGain, Move::DsrBlip, false, Platform::MsgResult::OK,
                 SaveFault::Cancelled, true},
        MoveCase{"RssiNoReplyFirst", Kind::Rssi, Move::DsrBlip, false, Platform::MsgResult::OK, SaveFault::NoReplyFirst},
        MoveCase{"RssiNoReplyLater", Kind::Rssi, Move::DsrBlip, false, Platform::MsgResult::OK, SaveFault::NoReplyLater},
        MoveCase{"RssiCancelled", Kind::Rssi, Move::DsrBlip, false, Platform::MsgResult::OK, SaveFault::Cancelled},
        MoveCase{"RssiNoReplyLaterAside", Kind::Rssi, Move::DsrBlip, false, Platform::MsgResult::OK,
                 SaveFault::NoReplyLater, true},
        MoveCase{"TempCompNoReplyFirst", Kind::TempComp, Move::DsrBlip, false, Platform::MsgResult::OK,
                 SaveFault::NoReplyFirst},
        MoveCase{"TempCompNoReplyLater", Kind::TempComp, Move::DsrBlip, false, Platform::MsgResult::OK,
                 SaveFault::NoReplyLater},
        MoveCase{"TempCompCancelled", Kind::TempComp, Move::DsrBlip, false, Platform::MsgResult::OK, SaveFault::Cancelled},
        MoveCase{"TempCompNoResetAside", Kind::TempComp, Move::DsrBlip, false, Platform::MsgResult::OK,
                 SaveFault::NoReset, true}),
    RowName);

// A save that did not complete (the rows of CalSaveFails, and the job's own "Same Modem?"
// answered No after a DSR blip before it started), then the window activated again (its deck
// tuned), its timers' ticks, or the cable reseated and the unit read again: once the points
// are measured nothing keys the unit. No "TXON" reaches it from the fifth point's "TXOFF" on,
// and its transmitter stays off until the operator's OK saves the measurement into it.
class CalSaveEndsUnkeyed : public CalSaveFails {
protected:
    // The heads of the commands the unit heard from `from` on.
    std::vector<std::string> HeardFrom(std::size_t from) const
    {
        std::vector<std::string> heads;
        for (std::size_t i = from; i < sim.Commands().size(); ++i)
            heads.push_back(Head(sim.Commands()[i]));
        return heads;
    }

    // Just past the last keying the unit heard (0: none).
    std::size_t PastLastKeying() const
    {
        const auto& heard = sim.Commands();
        for (std::size_t i = heard.size(); i-- > 0;)
            if (heard[i].rfind("TXON", 0) == 0)
                return i + 1;
        return 0;
    }

    void ExpectUnkeyedSince(std::size_t from) const
    {
        for (const std::string& head : HeardFrom(from))
            EXPECT_NE(head.rfind("TXON", 0), 0u) << head;
        EXPECT_FALSE(sim.Keyed());
    }

    // The window settles: a read of the unit it started runs to its end, and a command the
    // silent unit left unanswered is sent again at a tick of the window's response timer.
    bool Settle()
    {
        CalCommandWindow& w = Window();
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        for (int round = 0; round < 8; ++round) {
            if (service.loaded)
                service.timerAutoStart_Timer();
            if (Pump([&] { return !service.loaded && (Idle() || w.stepState == CalCommandWindow::StateUnitBack); },
                     round == 0 ? 15000 : 2000))
                return true;
            if (!service.loaded)
                w.timerResponse_Timer();
        }
        return false;
    }

    // The save meets its fault and ends; the window stays and owes it.
    void SaveEndsUnfinished(formParmsRdWr& job)
    {
        CalCommandWindow& w = Window();
        if (GetParam().fault != SaveFault::SameUnitNo) {
            ASSERT_NO_FATAL_FAILURE(SaveFails(sim));
            return;
        }
        // The job waits for its start; DSR falls and rises on the same unit meanwhile. The
        // job asks whether it is the same unit: No writes nothing. The window then reads the
        // unit and asks too: Yes keeps its save owed for it.
        ASSERT_TRUE(Pump([&] { return job.loaded; }));
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(SetDsr(true));
        boxes.Answer(Platform::MsgResult::No);
        boxes.Answer(Platform::MsgResult::Yes);
        job.timerAutoStart_Timer();
        ASSERT_TRUE(Pump([&] { return !job.loaded && !w.JobPending(); }, 15000));
        EXPECT_TRUE(ParmWindows::ParmJobDeclined());
        formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
        for (int tick = 0; tick <= CommandWindowFrame::DsrReturnTicks && !service.loaded && !Idle(); ++tick)
            w.timerResponse_Timer();
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(Idle());
        EXPECT_EQ(boxes.CountBoxesContaining("Is it the same Modem?"), 2u);
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
        EXPECT_FALSE(Wrote(sim));
    }
};

TEST_P(CalSaveEndsUnkeyed, NothingKeysTheUnitOnceThePointsAreMeasured)
{
    const MoveCase& row = GetParam();
    CalCommandWindow& w = Window();
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_NO_FATAL_FAILURE(Open());
    if (row.fault == SaveFault::SameUnitNo)
        QObject::disconnect(job.timerAutoStart, &QTimer::timeout, nullptr, nullptr);
    else
        ArmFault(sim);
    boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(MeasureAll(sim, 0));
    // From the fifth point's keying on: the power window keyed the unit for each point and
    // switched it off after it.
    const std::size_t measured = PastLastKeying();
    if (row.kind == Kind::Power) {
        ASSERT_GT(measured, 0u);
        // The last reading leaves the window sending its final "TXOFF": wait until the unit
        // has heard it.
        EXPECT_TRUE(Pump([&] {
            const auto heard = HeardFrom(measured);
            return std::find(heard.begin(), heard.end(), "TXOFF") != heard.end();
        }));
    } else {
        ASSERT_EQ(measured, 0u);
    }
    ASSERT_NO_FATAL_FAILURE(SaveEndsUnfinished(job));
    ASSERT_TRUE(w.loaded);
    ASSERT_TRUE(w.SaveOwed());
    sim.SetSilent(false);
    sim.SetResetAnswers(true, true);
    ASSERT_TRUE(Settle()) << "state " << w.stepState;
    ExpectUnkeyedSince(measured);

    const std::size_t before = sim.Commands().size();
    switch (row.then) {
    case Then::Activation: {
        w.SetFocusToWindow();
        ASSERT_TRUE(Pump([&] { return w.IsActiveChild(); }));
        w.Form_Activate();
        ASSERT_TRUE(Settle());
        if (!Idle()) { // a unit to be read first: its read's activation tunes the deck
            w.Form_Activate();
            ASSERT_TRUE(Settle());
        }
        // The deck was tuned again.
        ASSERT_TRUE(Pump([&] {
            const auto heard = HeardFrom(before);
            return Idle() && std::find(heard.begin(), heard.end(), "TJDECK00SET 01:") != heard.end();
        })) << "state " << w.stepState;
        break;
    }
    case Then::Ticks:
        for (int tick = 0; tick < 3; ++tick) {
            w.timerDiagnostics_Timer();
            w.timerResponse_Timer();
            ASSERT_TRUE(Settle());
        }
        break;
    case Then::CableReseated:
        if (row.serialless)
            boxes.Answer(Platform::MsgResult::Yes); // "Same Modem?": the unit measured
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitAway; }));
        ASSERT_TRUE(SetDsr(true));
        ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitBack; }));
        ASSERT_NO_FATAL_FAILURE(ReadAgain(sim, sim.Commands().size()));
        ASSERT_TRUE(w.SaveOwed());
        break;
    case Then::Nothing:
        break;
    }
    Pump([] { return false; }, 200); // what was sent reaches the unit
    ExpectUnkeyedSince(measured);
    EXPECT_TRUE(w.SaveOwed());

    // The operator's OK saves the measurement into the unit (read first where the window
    // awaits it); nothing keys it on the way.
    boxes.Clear();
    w.buttonOK->click();
    if (GlobalWindow<formParmsGetCurrent>().loaded) {
        GlobalWindow<formParmsGetCurrent>().timerAutoStart_Timer();
    }
    if (row.fault == SaveFault::SameUnitNo) {
        // (The job's start was left to the test.)
        ASSERT_TRUE(Pump([&] { return job.loaded; }, 15000));
        job.timerAutoStart_Timer();
    }
    ASSERT_NO_FATAL_FAILURE(SaveEnds());
    ASSERT_NO_FATAL_FAILURE(ExpectSavedInto(sim));
    ExpectUnkeyedSince(measured);
}

// Each ending of the power window's save x what follows it; the listening windows, which never
// key, once each.
std::vector<MoveCase> SaveEndsUnkeyedRows()
{
    struct Ending {
        const char* name;
        SaveFault fault;
    };
    struct Follow {
        const char* name;
        Then then;
    };
    static const Ending endings[] = {{"NoReplyFirst", SaveFault::NoReplyFirst},
                                     {"NoReplyLater", SaveFault::NoReplyLater},
                                     {"Cancelled", SaveFault::Cancelled},
                                     {"NoReset", SaveFault::NoReset},
                                     {"SameUnitNo", SaveFault::SameUnitNo}};
    static const Follow follows[] = {
        {"Activation", Then::Activation}, {"Ticks", Then::Ticks}, {"CableReseated", Then::CableReseated}};
    static std::vector<std::string> names;
    names.reserve(std::size(endings) * std::size(follows));
    std::vector<MoveCase> rows;
    for (const Ending& ending : endings) {
        for (const Follow& follow : follows) {
            names.push_back(std::string("Power") + ending.name + follow.name);
            MoveCase row{names.back().c_str(), Kind::Power, Move::DsrBlip};
            row.fault = ending.fault;
            row.serialless = ending.fault == SaveFault::SameUnitNo;
            row.then = follow.then;
            rows.push_back(row);
        }
    }
    const std::pair<const char*, Kind> listening[] = {
        {"RxGainCancelledActivation", Kind::RxGain}, {"RssiNoReplyFirstActivation", Kind::Rssi},
        {"TempCompNoReplyLaterActivation", Kind::TempComp}};
    const SaveFault faults[] = {SaveFault::Cancelled, SaveFault::NoReplyFirst, SaveFault::NoReplyLater};
    for (std::size_t i = 0; i < std::size(listening); ++i) {
        MoveCase row{listening[i].first, listening[i].second, Move::DsrBlip};
        row.fault = faults[i];
        row.then = Then::Activation;
        rows.push_back(row);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Saves, CalSaveEndsUnkeyed, ::testing::ValuesIn(SaveEndsUnkeyedRows()), RowName);

// The save cut by a pull; while A is away its other values change elsewhere (its TX time-out,
// the other calibration table, the receiver gain of a table window's unit). OK pressed while
// the window waits for A's return reads A first, then saves: the measured part goes into A,
// every other value stays as A holds it now. The receiver gain window's field shows the gain
// its save writes.
class CalOwedSaveOnLatestRead : public CalSaveCut {};

TEST_P(CalOwedSaveOnLatestRead, TheMeasuredPartGoesIntoTheUnitAsItIsNow)
{
    const Kind kind = GetParam().kind;
    CalCommandWindow& w = Window();
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(CutSaveByPull());
    sim.SetSilent(false);

    ModemParmImage changed = unit;
    changed.Dev0.TxTimeout = 77;
    for (std::size_t i = 0; i < changed.Table.PwrTable.size(); ++i) {
        if (kind == Kind::Power)
            changed.Table.RssiTable[i] = static_cast<std::int16_t>(150 - (i % 80));
        else
            changed.Table.PwrTable[i] = static_cast<std::int16_t>((i * 5) % 240);
    }
    (kind == Kind::Power ? changed.Table.RssiTableID : changed.Table.PwrTableID) = 7300;
    if (kind != Kind::RxGain)
        for (ChannelFreqEntry& channel : changed.Freq)
            channel.GainAdj = static_cast<std::int16_t>(channel.GainAdj + 5);
    SimModemImage::Load(sim, changed);

    // DSR back: OK during the wait for the unit's return reads it first; the save follows.
    ASSERT_TRUE(SetDsr(true));
    ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitBack; }));
    const std::size_t mark = sim.Commands().size();
    boxes.Clear();
    w.buttonOK->click();
    EXPECT_EQ(w.labelProg->text().toStdString(), CalCommandWindow::SaveAfterReadCaption);
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(service.loaded);
    service.timerAutoStart_Timer();
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    ASSERT_TRUE(Pump([&] { return !service.loaded && (job.loaded || !w.loaded); }, 15000));
    ASSERT_LT(mark, sim.Commands().size());
    EXPECT_EQ(sim.Commands()[mark], ""); // the read came first
    if (kind == Kind::RxGain) {
        EXPECT_EQ(GlobalWindow<formRxGain>().textGainAdj->Value(), unit.Freq[0].GainAdj + 6);
    }
    ASSERT_NO_FATAL_FAILURE(SaveEnds());

    EXPECT_EQ(sim.DeckTable(), TableOf(Measured(changed, Value(sim, sim, 0))));
    EXPECT_EQ(StoredGain(sim), kind == Kind::RxGain ? unit.Freq[0].GainAdj + 6 : changed.Freq[0].GainAdj);
    EXPECT_EQ(sim.DeviceList(0), SimModemImage::DeviceLists(changed).at(0));
}

INSTANTIATE_TEST_SUITE_P(Saves, CalOwedSaveOnLatestRead,
                         EveryWindow(Move::DsrBlip),
                         RowName);

// A save the unit did not answer stays owed; with no line event, another job then writes the
// unit's TX time-out and its other calibration table (control: nothing written meanwhile). OK
// reads the unit first when another job wrote into it since the window's read: the measured
// part goes into the values the unit holds then. Without such a write the save starts at once.
class CalOwedSaveWrittenElsewhere : public CalSaveFails {};

TEST_P(CalOwedSaveWrittenElsewhere, OkReadsTheUnitFirstWhenAnotherJobWroteIntoIt)
{
    const MoveCase& row = GetParam();
    // A first save (no fault): the other job writes before the measurement, and the save the
    // measurement asks for reads the unit first in the same way.
    const bool firstSave = row.fault == SaveFault::None;
    CalCommandWindow& w = Window();
    ASSERT_NO_FATAL_FAILURE(Open());
    if (!firstSave) {
        ArmFault(sim);
        ASSERT_NO_FATAL_FAILURE(MeasureAll(sim, 0));
        ASSERT_NO_FATAL_FAILURE(SaveFails(sim));
        ASSERT_TRUE(w.loaded);
        ASSERT_TRUE(w.SaveOwed());
        sim.SetSilent(false);
    }

    ModemParmImage now = unit;
    if (row.writtenElsewhere) {
        // Another window's save: the unit's TX time-out and its other table.
        ModemParmImage changed = unit;
        changed.Dev0.TxTimeout = 77;
        changed.Tune.RssiThresh = static_cast<std::int16_t>(unit.Tune.RssiThresh + 7);
        for (std::size_t i = 0; i < changed.Table.PwrTable.size(); ++i) {
            if (row.kind == Kind::Power)
                changed.Table.RssiTable[i] = static_cast<std::int16_t>(150 - (i % 80));
            else
                changed.Table.PwrTable[i] = static_cast<std::int16_t>((i * 5) % 240);
        }
        (row.kind == Kind::Power ? changed.Table.RssiTableID : changed.Table.PwrTableID) = 7300;
        changed.Unread.Table = false; // a set with its table read: the job writes the table
        TransferParms = changed;
        formParmsRdWr& other = GlobalWindow<formParmsRdWr>();
        // The window's own deck tuning, a writing job while out, has ended first.
        ASSERT_TRUE(Pump([] { return UnitWriter::JobOnUnit().empty(); }));
        ASSERT_TRUE(ParmWindows::StartParmJob(ParmJob::WriteTuneTables, true, 1, nullptr, nullptr));
        // Its reset: before a first save, none (a restart would have the window read its unit
        // again by itself).
        boxes.Answer(firstSave ? Platform::MsgResult::No : Platform::MsgResult::Yes);
        ASSERT_TRUE(Pump([&] { return !other.loaded; }, 30000));
        ASSERT_EQ(sim.DeviceList(0), SimModemImage::DeviceLists(changed).at(0));
        ASSERT_EQ(sim.DeckTable(), TableOf(changed));
        now = changed;
    }

    const std::size_t mark = sim.Commands().size();
    boxes.Clear();
    if (firstSave) {
        ASSERT_NO_FATAL_FAILURE(MeasureAll(sim, 0));
    } else {
        // The window's own steps after the other job (its read and deck set-up at the unit's
        // restart) have ended: a read asked during a step waits for the step's end.
        ASSERT_TRUE(Pump([&] { return w.stepState == CommandWindowFrame::StateIdle; }, 15000));
        w.buttonOK->click();
    }
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    // (A first save's read may have run already while the measurement's steps were pumped.)
    if (!firstSave) {
        EXPECT_EQ(service.loaded, row.writtenElsewhere);
    }
    if (service.loaded) {
        EXPECT_EQ(w.labelProg->text().toStdString(), CalCommandWindow::SaveAfterReadCaption);
        service.timerAutoStart_Timer();
        ASSERT_TRUE(Pump([&] { return !service.loaded; }, 15000));
        EXPECT_FALSE(Wrote(sim, mark)); // nothing is written before the read has ended
    }
    ASSERT_NO_FATAL_FAILURE(SaveEnds());
    if (row.kind == Kind::RxGain) {
        EXPECT_EQ(StoredGain(sim), unit.Freq[0].GainAdj + 6);
        EXPECT_EQ(sim.DeckTable(), TableOf(now));
    } else {
        EXPECT_EQ(sim.DeckTable(), TableOf(Measured(now, Value(sim, sim, 0))));
    }
    EXPECT_EQ(sim.DeviceList(0), SimModemImage::DeviceLists(now).at(0));
    ModemParmImage stored;
    std::int16_t lines = 0;
    (void)DidararIVParms::ParseRadioDeckText(lines, stored, sim.ReplyTo("DECK00NOVPARD"), 0, 40, false);
    EXPECT_EQ(stored.Tune.RssiThresh, now.Tune.RssiThresh);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, CalOwedSaveWrittenElsewhere,
    ::testing::Values(MoveCase{"Power", Kind::Power, Move::DsrBlip, false, Platform::MsgResult::OK,
                               SaveFault::NoReplyFirst, false, 0, true},
                      MoveCase{"RxGain", Kind::RxGain, Move::DsrBlip, false, Platform::MsgResult::OK,
                               SaveFault::NoReplyFirst, false, 0, true},
                      MoveCase{"Rssi", Kind::Rssi, Move::DsrBlip, false, Platform::MsgResult::OK,
                               SaveFault::NoReplyFirst, false, 0, true},
                      MoveCase{"PowerNothingWritten", Kind::Power, Move::DsrBlip, false, Platform::MsgResult::OK,
                               SaveFault::NoReplyFirst},
                      MoveCase{"PowerFirstSave", Kind::Power, Move::DsrBlip, false, Platform::MsgResult::OK,
                               SaveFault::None, false, 0, true},
                      MoveCase{"RssiFirstSave", Kind::Rssi, Move::DsrBlip, false, Platform::MsgResult::OK,
                               SaveFault::None, false, 0, true}),
    RowName);

// The power window closed while its keyed unit is away: when the unit is back the close reads
// only its identity (no calibration table) and switches it off.
class CalKeyedClose : public CalUnitEvents {};

TEST_P(CalKeyedClose, TheCloseReadsTheIdentityOnlyBeforeTheSwitchOff)
{
    CalCommandWindow& w = Window();
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(StartPoint());
    ASSERT_TRUE(sim.Keyed());
    ASSERT_TRUE(SetDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitAway; }));
    EXPECT_FALSE(w.Unload(ToolWindow::UnloadMode::ControlMenu));
    ASSERT_TRUE(w.loaded);

    const std::size_t mark = sim.Commands().size();
    ASSERT_TRUE(SetDsr(true));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    ASSERT_TRUE(Pump([&] { return service.loaded; }));
    EXPECT_EQ(service.parmMode, 1);
    service.timerAutoStart_Timer();
    ASSERT_TRUE(Pump([&] { return !w.loaded && !sim.Keyed(); }, 15000));
    const std::vector<std::string> heard(sim.Commands().begin() + static_cast<std::ptrdiff_t>(mark),
                                         sim.Commands().end());
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "");
    EXPECT_EQ(heard.back(), "TXOFF");
    for (const std::string& command : heard)
        EXPECT_NE(command.rfind("DECK00NOVTABLEGET", 0), 0u) << command;
}

INSTANTIATE_TEST_SUITE_P(Closes, CalKeyedClose, ::testing::Values(MoveCase{"Power", Kind::Power, Move::DsrBlip}),
                         RowName);

// The power window keys unit A for a point; the cable is pulled while A transmits, unit B is
// put on and read (not the unit measured: A's points are set aside for A and B's start waits
// for OK), then A comes back with nothing done on B. The keeper has A switched off at its
// return, and the read tells it apart after (switching it off again), before the window's OK,
// whatever came between; the hold of B's start ended when B left. A's points are taken up
// again, and the save puts them into A only. Without serial numbers the read of A asks once
// whether A is the unit keyed: A is switched off whatever the answer, and Yes both ends the
// mark and takes A's points up (no second question); No (Enter) keeps the mark and the points
// set aside for their unit.
class CalKeyedUnitBack : public CalUnitEvents {};

TEST_P(CalKeyedUnitBack, TheUnitKeyedIsSwitchedOffAtItsReadWhateverCameBetween)
{
    const MoveCase& row = GetParam();
    formProgPwr& w = GlobalWindow<formProgPwr>();
    const classComm& link = ComGen::PrimaryComm();
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(MeasureSome(sim));
    ASSERT_TRUE(sim.Keyed());
    ASSERT_TRUE(w.transmitterKeyed);

    // B read: A's points set aside (B asked about where the serial numbers cannot tell: No,
    // the default), nothing sent to B before OK. The window lets go of A, which the link
    // remembers.
    ASSERT_NO_FATAL_FAILURE(MoveCable(sim, unitB));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    if (!row.serialless) {
        EXPECT_EQ(boxes.LastBox().text, OtherSaid(SerialB, SerialA, true, false, true));
    }
    EXPECT_TRUE(w.StartHeld());
    EXPECT_EQ(w.MeasurementsAside(), 1u);
    EXPECT_FALSE(w.transmitterKeyed);
    ASSERT_EQ(link.KeyedUnitsLeft().size(), 1u);
    EXPECT_TRUE(sim.Keyed());
    EXPECT_FALSE(unitB.Keyed());
    boxes.Clear();

    // A back, nothing done on B. The keeper has the window switch A off at its return, before
    // its read (MoveCable checks it); the read then tells A apart and switches it off again,
    // no OK pressed.
    if (row.serialless && row.answer != Platform::MsgResult::OK)
        boxes.Answer(row.answer);
    const std::size_t aFrom = sim.Commands().size();
    ASSERT_NO_FATAL_FAILURE(MoveCable(unitB, sim));
    ASSERT_FALSE(sim.Keyed());
    const std::vector<std::string> heard(sim.Commands().begin() + static_cast<std::ptrdiff_t>(aFrom),
                                         sim.Commands().end());
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0], "TXOFF");
    EXPECT_EQ(heard[1], "");
    EXPECT_NE(std::find(heard.begin() + 2, heard.end(), "TXOFF"), heard.end());
    for (const std::string& command : heard)
        EXPECT_NE(command.rfind("TXON", 0), 0u) << command;
    EXPECT_FALSE(w.StartHeld());
    EXPECT_FALSE(w.txOn);

    const bool takenUp = !row.serialless || row.answer == Platform::MsgResult::Yes;
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    if (row.serialless) {
        // One question, the read's: whatever the answer, A is off.
        EXPECT_EQ(boxes.LastBox().text.rfind(formParmsGetCurrent::KeyedUnitQuestion, 0), 0u) << boxes.LastBox().text;
        EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    } else {
        EXPECT_EQ(boxes.LastBox().text, OtherSaid(SerialA, SerialB, false, true, false));
    }
    EXPECT_EQ(link.KeyedUnitsLeft().size(), takenUp ? 0u : 1u);
    EXPECT_EQ(w.MeasurementsAside(), takenUp ? 0u : 1u);
    ASSERT_NO_FATAL_FAILURE(ExpectMeasured(sim, takenUp));
    boxes.Clear();

    // The calibration goes on (or starts over) on A, keyed by the operator's OK only; the
    // save puts into A what was measured on A, and B holds its own tables.
    ASSERT_NO_FATAL_FAILURE(MeasureAllAndSave(sim, takenUp ? 1 : 0));
    ASSERT_NO_FATAL_FAILURE(ExpectSavedInto(sim));
    ExpectUntouched(unitB, other);
    EXPECT_FALSE(unitB.Keyed());
}

INSTANTIATE_TEST_SUITE_P(
    Returns, CalKeyedUnitBack,
    ::testing::Values(MoveCase{"Serialled", Kind::Power, Move::DsrToOtherAndBack},
                      MoveCase{"NoSerialYes", Kind::Power, Move::DsrToOtherAndBack, true, Platform::MsgResult::Yes},
                      MoveCase{"NoSerialEnter", Kind::Power, Move::DsrToOtherAndBack, true}),
    RowName);

// Units without serial numbers, A, B (and C), each measured and its save cut by a pull in
// turn, the next one on the cable said not to be the unit measured: every measurement is kept
// for its unit. A unit the serial numbers cannot tell from them is offered each one in turn,
// the latest first, named by the time its unit went away and its points; the operator takes up
// only the unit's own, and No (or the default) to each keeps them all. Every unit then holds,
// value by value, what was measured on it, and nothing of another's.
class CalUnserialledUnits : public CalSaveCut {
protected:
    // The measured points of `unit` as the offer names them.
    std::string PointsOf(const SimModem& unit) const
    {
        const int count = GetParam().kind == Kind::Power ? formProgPwr::PowerPoints : formProgRssi::RssiPoints;
        std::string text = GetParam().kind == Kind::Power ? "Power Points (A/D) " : "RSSI Points (A/D) ";
        for (int p = 0; p < count; ++p)
            text += (p == 0 ? "" : ", ") + std::to_string(Value(unit, sim, p));
        return text;
    }

    // The offers among the boxes from `first` on name, in this order, the measurements of
    // `units`, each with its time and points, and "k of n" where there are several.
    void ExpectOffers(std::size_t first, const std::vector<const SimModem*>& units)
    {
        ASSERT_EQ(boxes.Boxes().size(), first + units.size()) << AllTexts();
        for (std::size_t i = 0; i < units.size(); ++i) {
            const auto& box = boxes.Boxes()[first + i];
            EXPECT_EQ(box.title, "Same Modem?");
            EXPECT_EQ(box.defaultButton, 2);
            EXPECT_NE(box.text.find("A measurement of that Modem was kept for it (its save did not go through)."),
                      std::string::npos) << box.text;
            EXPECT_NE(box.text.find(" (when its Modem went away): " + PointsOf(*units[i]) + ".\r\nYes: it is taken up"),
                      std::string::npos) << box.text;
            const std::size_t at = box.text.find("Measured until ");
            ASSERT_NE(at, std::string::npos) << box.text;
            const std::string time = box.text.substr(at + 15, 8);
            EXPECT_TRUE(time.size() == 8 && time[2] == ':' && time[5] == ':') << time;
            // Where several are offered, each says which of them it is.
            const std::string ordinal = "\r\nKept measurement " + std::to_string(i + 1) + " of " +
                                        std::to_string(units.size()) +
                                        " that the Serial Numbers cannot tell from this Modem:\r\n";
            EXPECT_EQ(box.text.find(ordinal) != std::string::npos, units.size() > 1) << box.text;
        }
    }

    std::string AllTexts() const
    {
        std::string all;
        for (const auto& box : boxes.Boxes())
            all += "[" + box.text + "] ";
        return all;
    }

    // The save owed (or started by OK) runs to its end in the unit on the cable.
    void SaveGoesThrough()
    {
        formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
        Window().buttonOK->click();
        ASSERT_TRUE(Pump([&] { return job.loaded; }, 15000)) << AllTexts();
        ASSERT_TRUE(Pump([&] { return !job.loaded && !Window().JobPending(); }, 30000));
    }
};

TEST_P(CalUnserialledUnits, EachUnitIsOfferedEveryMeasurementItMayOwnAndGetsOnlyItsOwn)
{
    const std::size_t n = static_cast<std::size_t>(GetParam().units);
    CalCommandWindow& w = Window();
    std::vector<SimModem*> units = {&sim, &unitB, &unitC};
    units.resize(n);
    ASSERT_NO_FATAL_FAILURE(Open());
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();

    // Each unit measured, its save cut; the next unit on the cable is not the one measured.
    // The measurements kept before are offered on it, the latest first; the last move brings
    // A back, which takes up its own.
    for (std::size_t i = 0; i < n; ++i) {
        SimModem& measured = *units[i];
        SimModem& next = *units[(i + 1) % n];
        measured.SetSilentFrom("DECK00NOVTABLESET");
        ASSERT_NO_FATAL_FAILURE(MeasureAll(measured, 0));
        ASSERT_TRUE(Pump([&] { return measured.Commands().back().rfind("DECK00NOVTABLESET", 0) == 0; }, 30000));
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(Pump([&] { return !job.loaded; }, 15000));
        measured.SetSilent(false);
        ASSERT_TRUE(w.SaveOwed());
        boxes.Clear();
        boxes.Answer(Platform::MsgResult::No); // "Same Modem?": not the unit measured
        std::vector<const SimModem*> offered;
        for (std::size_t j = i; j-- > 0;) {
            offered.push_back(units[j]);
            boxes.Answer(units[j] == &next ? Platform::MsgResult::Yes : Platform::MsgResult::No);
        }
        ASSERT_NO_FATAL_FAILURE(MoveCable(measured, next));
        ASSERT_NO_FATAL_FAILURE(ExpectOffers(1, offered));
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
        const bool ownTakenUp = &next == &sim;
        EXPECT_EQ(w.SaveOwed(), ownTakenUp);
        EXPECT_EQ(w.MeasurementsAside(), ownTakenUp ? n - 1 : i + 1);
        EXPECT_EQ(w.StartHeld(), !ownTakenUp);
        ExpectOwnValues(next, &next == &sim ? unit : other);
    }

    // Each unit's own measurement saved into it; after each save the window reads the unit
    // again, the measurements still kept are offered, and None (the default) keeps them all.
    std::vector<SimModem*> kept(units.begin() + 1, units.end());
    for (std::size_t k = 0; k < n; ++k) {
        SimModem& onCable = *units[k];
        if (k > 0) {
            // The unit's own is taken up among those kept, offered the latest first.
            boxes.Clear();
            std::vector<const SimModem*> offered;
            for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
                offered.push_back(*it);
                boxes.Answer(*it == &onCable ? Platform::MsgResult::Yes : Platform::MsgResult::No);
                if (*it == &onCable)
                    break;
            }
            ASSERT_NO_FATAL_FAILURE(MoveCable(*units[k - 1], onCable));
            ASSERT_NO_FATAL_FAILURE(ExpectOffers(0, offered));
            kept.erase(std::find(kept.begin(), kept.end(), &onCable));
            ASSERT_TRUE(w.SaveOwed());
        }
        boxes.Clear();
        ASSERT_NO_FATAL_FAILURE(SaveGoesThrough());
        ASSERT_NO_FATAL_FAILURE(ExpectSavedInto(onCable));
        if (kept.empty()) {
            ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
            break;
        }
        ASSERT_TRUE(w.loaded);
        EXPECT_EQ(w.labelProg->text().toStdString(), CalCommandWindow::SavedWithMeasurementAsideCaption);
        const std::size_t asked = boxes.Boxes().size();
        ASSERT_NO_FATAL_FAILURE(ReadAgain(onCable, onCable.Commands().size()));
        std::vector<const SimModem*> offered(kept.rbegin(), kept.rend());
        ASSERT_NO_FATAL_FAILURE(ExpectOffers(asked, offered));
        EXPECT_EQ(w.MeasurementsAside(), kept.size());
        EXPECT_FALSE(w.SaveOwed());
    }
    for (SimModem* unitOnBench : units)
        ASSERT_NO_FATAL_FAILURE(ExpectSavedInto(*unitOnBench));
}

INSTANTIATE_TEST_SUITE_P(
    Saves, CalUnserialledUnits,
    ::testing::Values(MoveCase{"PowerTwoUnits", Kind::Power, Move::DsrToOther, true, Platform::MsgResult::No, SaveFault::None, false, 2},
                      MoveCase{"PowerThreeUnits", Kind::Power, Move::DsrToOther, true, Platform::MsgResult::No, SaveFault::None, false, 3},
                      MoveCase{"RssiThreeUnits", Kind::Rssi, Move::DsrToOther, true, Platform::MsgResult::No, SaveFault::None, false, 3}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// A save owed (cut by a pull, the unit back: DsrBlip) or set aside for its unit (cut, another
// unit on the cable: DsrToOther), and the production console's key that starts the window
// over (its offsets given). The key asks first, saying the measurement is lost: No (the
// default) keeps the window as it was, its offsets too, and sends nothing; OK then saves the
// measurement into the unit it was measured on, value by value. Yes starts the window over:
// nothing is kept and nothing written.
class CalStartedOver : public CalSaveCut {
protected:
    void StartOver()
    {
        switch (GetParam().kind) {
        case Kind::Power:
            CalibrationWindows::OpenPowerCalibration(-75000, 150000);
            break;
        case Kind::Rssi:
            CalibrationWindows::OpenRssiCalibration(-75000, 150000);
            break;
        case Kind::RxGain:
            CalibrationWindows::OpenRxGainAdjust(-75000, 150000, 1.5f);
            break;
        case Kind::TempComp:
            FAIL() << "no key starts it over";
        }
    }

    std::int32_t RxOffset() const
    {
        switch (GetParam().kind) {
        case Kind::Power:
            return GlobalWindow<formProgPwr>().rxFreqOffset;
        case Kind::Rssi:
            return GlobalWindow<formProgRssi>().rxFreqOffset;
        default:
            return GlobalWindow<formRxGain>().rxFreqOffset;
        }
    }
};

TEST_P(CalStartedOver, TheKeyAsksFirstAndNoKeepsTheMeasurementForItsUnit)
{
    const MoveCase& row = GetParam();
    CalCommandWindow& w = Window();
    ASSERT_NO_FATAL_FAILURE(MeasureAndCutTheSave());
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    sim.SetSilent(false);
    const bool aside = row.move == Move::DsrToOther;
    SimModem& onCable = aside ? unitB : sim;
    ASSERT_NO_FATAL_FAILURE(MoveCable(sim, onCable));
    ASSERT_EQ(w.SaveOwed(), !aside);
    ASSERT_EQ(w.MeasurementsAside(), aside ? 1u : 0u);

    boxes.Clear();
    const bool yes = row.answer == Platform::MsgResult::Yes;
    if (yes)
        boxes.Answer(Platform::MsgResult::Yes);
    const std::size_t heard = onCable.Commands().size();
    ASSERT_NO_FATAL_FAILURE(StartOver());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "What was measured has not been saved into the Modem it was measured on.\r\n"
                                    "Start again and lose the measurement?");
    EXPECT_EQ(boxes.LastBox().buttons, Platform::MsgButtons::YesNo);
    EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    ASSERT_TRUE(w.loaded);
    if (yes) {
        // Started over with the key's offsets: nothing kept, the unit on the cable read anew.
        EXPECT_FALSE(w.SaveOwed());
        EXPECT_EQ(w.MeasurementsAside(), 0u);
        EXPECT_EQ(RxOffset(), -75000);
        ASSERT_TRUE(RunParameterRead());
        ASSERT_TRUE(Pump([&] { return Idle(); }, 15000));
        EXPECT_FALSE(job.loaded);
        ExpectOwnValues(sim, unit); // (it heard the cut save's first write, unanswered)
        ExpectUntouched(unitB, other);
        return;
    }
    // No: the window as it was, with its offsets; nothing sent.
    EXPECT_EQ(w.SaveOwed(), !aside);
    EXPECT_EQ(w.MeasurementsAside(), aside ? 1u : 0u);
    EXPECT_EQ(RxOffset(), 0);
    EXPECT_FALSE(GlobalWindow<formParmsGetCurrent>().loaded);
    Pump([] { return false; }, 100); // what was sent reaches the unit
    EXPECT_EQ(onCable.Commands().size(), heard);
    if (aside) {
        // A back: its save is offered again.
        ASSERT_NO_FATAL_FAILURE(MoveCable(unitB, sim));
        ASSERT_TRUE(w.SaveOwed());
    }
    boxes.Clear();
    w.buttonOK->click();
    ASSERT_NO_FATAL_FAILURE(SaveEnds());
    ASSERT_NO_FATAL_FAILURE(ExpectSavedInto(sim));
    ExpectUntouched(unitB, other);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CalStartedOver,
    ::testing::Values(MoveCase{"PowerOwedNo", Kind::Power, Move::DsrBlip},
                      MoveCase{"PowerOwedYes", Kind::Power, Move::DsrBlip, false, Platform::MsgResult::Yes},
                      MoveCase{"PowerAsideNo", Kind::Power, Move::DsrToOther},
                      MoveCase{"PowerAsideYes", Kind::Power, Move::DsrToOther, false, Platform::MsgResult::Yes},
                      MoveCase{"RssiOwedNo", Kind::Rssi, Move::DsrBlip},
                      MoveCase{"RssiOwedYes", Kind::Rssi, Move::DsrBlip, false, Platform::MsgResult::Yes},
                      MoveCase{"RssiAsideNo", Kind::Rssi, Move::DsrToOther},
                      MoveCase{"RssiAsideYes", Kind::Rssi, Move::DsrToOther, false, Platform::MsgResult::Yes},
                      MoveCase{"RxGainOwedNo", Kind::RxGain, Move::DsrBlip},
                      MoveCase{"RxGainOwedYes", Kind::RxGain, Move::DsrBlip, false, Platform::MsgResult::Yes},
                      MoveCase{"RxGainAsideNo", Kind::RxGain, Move::DsrToOther},
                      MoveCase{"RxGainAsideYes", Kind::RxGain, Move::DsrToOther, false, Platform::MsgResult::Yes}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// The power window keyed unit B after A's measurement was set aside for A, and closed while B
// is away: the close asks about A's measurement before it waits. Yes: the close waits for B,
// switches it off once it is back and read, and unloads without asking again. No: the window
// stays with A's measurement, no close under way.
class CalKeyedCloseAside : public CalSaveCut {};

TEST_P(CalKeyedCloseAside, TheCloseAsksBeforeItWaitsAndItsAnswerStands)
{
    CalCommandWindow& w = Window();
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(MeasureSome(sim));
    ASSERT_NO_FATAL_FAILURE(MoveCable(sim, unitB));
    ASSERT_EQ(w.MeasurementsAside(), 1u);
    ASSERT_NO_FATAL_FAILURE(OkStartsMeasuring(unitB));
    ASSERT_TRUE(unitB.Keyed());
    ASSERT_TRUE(SetDsr(false));
    ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitAway; }));

    boxes.Clear();
    const bool yes = GetParam().answer == Platform::MsgResult::Yes;
    if (yes)
        boxes.Answer(Platform::MsgResult::Yes);
    EXPECT_FALSE(w.Unload(ToolWindow::UnloadMode::ControlMenu));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.LastBox().text, "What was measured has not been saved into the Modem it was measured on.\r\n"
                                    "Close and lose the measurement?");
    EXPECT_EQ(boxes.LastBox().defaultButton, 2);
    ASSERT_TRUE(w.loaded);
    const bool waiting = w.windowTitle().toStdString().find(CommandWindowFrame::WaitCaption) != std::string::npos;
    EXPECT_EQ(waiting, yes);
    EXPECT_EQ(w.Closing(), yes);
    EXPECT_EQ(w.MeasurementsAside(), 1u);

    const std::size_t mark = unitB.Commands().size();
    ASSERT_TRUE(SetDsr(true));
    formParmsGetCurrent& service = GlobalWindow<formParmsGetCurrent>();
    if (yes) {
        // Read at once, switched off, unloaded: no second question.
        ASSERT_TRUE(Pump([&] { return service.loaded; }));
        service.timerAutoStart_Timer();
        ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
        EXPECT_TRUE(Pump([&] { return !unitB.Keyed(); }));
        EXPECT_EQ(unitB.Commands()[mark], "");
        EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
        return;
    }
    // No: B, still keyed, is switched off at its return; the window reads B again and goes
    // on, A's measurement still kept for A.
    ASSERT_NO_FATAL_FAILURE(ReadAgain(unitB, mark, true));
    EXPECT_TRUE(w.loaded);
    EXPECT_EQ(w.MeasurementsAside(), 1u);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.LastBox().text;
    ExpectUntouched(sim, unit);
}

INSTANTIATE_TEST_SUITE_P(Answers, CalKeyedCloseAside,
                         ::testing::Values(MoveCase{"No", Kind::Power, Move::DsrToOther},
                                           MoveCase{"Yes", Kind::Power, Move::DsrToOther, false,
                                                    Platform::MsgResult::Yes}),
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
    {"PowerToOtherNoSerialNo", Kind::Power, Move::DsrToOther, true, Platform::MsgResult::No},
    {"PowerToOtherNoSerialDefault", Kind::Power, Move::DsrToOther, true},
    {"TempCompBlipNoSerialNo", Kind::TempComp, Move::DsrBlip, true, Platform::MsgResult::No},
    {"RssiToOtherNoSerialNo", Kind::Rssi, Move::DsrToOther, true, Platform::MsgResult::No},
    {"RxGainToOtherNoSerial", Kind::RxGain, Move::DsrToOther, true},
};

INSTANTIATE_TEST_SUITE_P(Moves, CalUnitEvents, ::testing::ValuesIn(kMoveCases),
                         RowName);

// Calibrate Power Table keyed unit A (serial number 0) before its first measurement; A is
// pulled while it transmits and unit B (serial number 0 too) is put on the cable and read:
// with nothing from B, after B's restart frame, or followed by another window's "TXOFF" that
// B acknowledges. The keeper has the window switch B off at its return, before its read: its
// answer ends no keying. The window asks once whether B is the unit keyed. No (the default):
// the window lets go of A, which the link remembers with this return settled; nothing B
// acknowledges and nothing the window sends B ends A's keying, and A is switched off at its
// return, with the window open (at once, and again at the window's read) or closed (the read
// for no window). Yes: the keying goes on, and the switch-off of B as the window sets its deck
// up ends it; nothing is left marked. B never hears a keying.
class CalUnserialledKeyedRead : public CalUnitEvents {
protected:
    static bool Heard(const SimModem& modem, std::size_t from, const char* head)
    {
        const auto& heard = modem.Commands();
        return std::any_of(heard.begin() + static_cast<std::ptrdiff_t>(std::min(from, heard.size())), heard.end(),
                           [head](const std::string& c) { return c.rfind(head, 0) == 0; });
    }

    // `head` heard after the unit's read from `from` on (the read's first command, ""): the
    // switch-off at the return, before the read, does not count.
    static bool HeardAfterRead(const SimModem& modem, std::size_t from, const char* head)
    {
        const auto& heard = modem.Commands();
        const auto read = std::find(heard.begin() + static_cast<std::ptrdiff_t>(std::min(from, heard.size())),
                                    heard.end(), std::string());
        return read != heard.end() && Heard(modem, static_cast<std::size_t>(read - heard.begin()) + 1, head);
    }
};

TEST_P(CalUnserialledKeyedRead, TheOperatorSaysWhetherTheUnitReadIsTheUnitKeyed)
{
    const MoveCase& row = GetParam();
    formProgPwr& w = GlobalWindow<formProgPwr>();
    classComm& link = ComGen::PrimaryComm();
    // The line stays open with no window open, as the main window keeps it.
    link.ForceCommPortOpen(TxModeQsp, 9600, 8, 1, "n");
    ASSERT_TRUE(link.comPortOpen);
    ASSERT_NO_FATAL_FAILURE(Open());
    w.buttonOK->click(); // keys A for the first point; nothing measured yet
    ASSERT_TRUE(Pump([&] { return Idle() && sim.Keyed(); }));
    ASSERT_TRUE(w.transmitterKeyed);
    const std::size_t heardByA = sim.Commands().size();

    // A pulled while it transmits; B on the cable and read.
    const bool same = row.answer == Platform::MsgResult::Yes;
    boxes.Answer(row.answer);
    const std::size_t bFrom = unitB.Commands().size();
    if (row.fromB == FromB::RestartFrame) {
        ASSERT_TRUE(SetDsr(false));
        ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitAway; }));
        sim.SetListening(false);
        unitB.SetListening(true);
        ASSERT_TRUE(SetDsr(true));
        ASSERT_TRUE(Pump([&] { return w.stepState == CalCommandWindow::StateUnitBack; }));
        unitB.SendRestart();
        Pump([] { return GlobalWindow<formParmsGetCurrent>().loaded; }, 300);
        EXPECT_TRUE(w.transmitterKeyed); // not A's news
        // The keeper had B switched off at its return, before its restart frame and its read.
        ASSERT_NO_FATAL_FAILURE(ReadAgain(unitB, bFrom, true));
    } else {
        ASSERT_NO_FATAL_FAILURE(MoveCable(sim, unitB));
    }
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
    // B was switched off at its return (ReadAgain checks it), and the deck set up on B after
    // its read switched B off again: with Yes that ended the keying.
    EXPECT_TRUE(HeardAfterRead(unitB, bFrom, "TXOFF"));
    EXPECT_FALSE(w.transmitterKeyed);
    EXPECT_FALSE(unitB.Keyed());
    EXPECT_TRUE(sim.Keyed()); // A, away, still transmits
    EXPECT_EQ(sim.Commands().size(), heardByA);
    if (same) {
        EXPECT_TRUE(link.KeyedUnitsLeft().empty());
    } else {
        ASSERT_EQ(link.KeyedUnitsLeft().size(), 1u);
        EXPECT_EQ(link.KeyedUnitsLeft().front().unit.Serial(), 0u); // A
    }

    if (!row.closed && !same) {
        // A back with the window open: the keeper has the window switch it off at its return
        // (MoveCable checks it); the read asks whether it is the unit left keyed (Yes) and
        // switches it off again; the window keys nothing.
        boxes.Answer(Platform::MsgResult::Yes);
        ASSERT_NO_FATAL_FAILURE(MoveCable(unitB, sim));
        EXPECT_FALSE(sim.Keyed());
        EXPECT_TRUE(HeardAfterRead(sim, heardByA, "TXOFF"));
        EXPECT_FALSE(Heard(sim, heardByA, "TXON"));
        EXPECT_TRUE(link.KeyedUnitsLeft().empty());
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.LastBox().text.rfind(formParmsGetCurrent::KeyedUnitQuestion, 0), 0u) << boxes.LastBox().text;
        boxes.Clear();
    }

    // The close box: a keying still held is ended on the unit on the cable.
    w.Unload(ToolWindow::UnloadMode::ControlMenu);
    ASSERT_TRUE(Pump([&] { return !w.loaded; }, 15000));
    PumpEventsUntil([] { return false; }, 200); // anything sent reaches the unit
    EXPECT_FALSE(Heard(unitB, bFrom, "TXON"));
    EXPECT_FALSE(unitB.Keyed());
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    if (same) {
        EXPECT_TRUE(Heard(unitB, bFrom, "TXOFF"));
        EXPECT_TRUE(link.KeyedUnitsLeft().empty());
        return;
    }
    if (!row.closed)
        return;
    // A left keyed; back with no window open: switched off at its read.
    EXPECT_EQ(link.KeyedUnitsLeft().size(), 1u);
    EXPECT_EQ(sim.Commands().size(), heardByA);
    EXPECT_TRUE(sim.Keyed());
    const auto moveBack = [&] {
        if (!SetDsr(false))
            return false;
        unitB.SetListening(false);
        sim.SetListening(true);
        return SetDsr(true);
    };
    ExpectSwitchedOffAtItsReturn(unitB, heardByA, moveBack, true);
}

std::vector<MoveCase> UnserialledKeyedReadCases()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const char* fromB : {"Nothing", "RestartFrame", "OtherWindowsTxOff"})
            for (const char* window : {"Closed", "Open"})
                for (const char* answer : {"No", "Yes"})
                    all.push_back(std::string(fromB) + window + answer);
        return all;
    }();
    std::vector<MoveCase> rows;
    std::size_t i = 0;
    for (FromB fromB : {FromB::Nothing, FromB::RestartFrame, FromB::OtherWindowsTxOff})
        for (bool closed : {true, false})
            for (Platform::MsgResult answer : {Platform::MsgResult::No, Platform::MsgResult::Yes}) {
                MoveCase row{names[i++].c_str(), Kind::Power, Move::DsrToOther, true, answer};
                row.fromB = fromB;
                row.closed = closed;
                rows.push_back(row);
            }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, CalUnserialledKeyedRead, ::testing::ValuesIn(UnserialledKeyedReadCases()), RowName);

} // namespace
