/*
 * Steps an operator through a series of signal generator levels and turns the averaged RSSI
 * readings into the modem's RSSI table. Opening copies the points of the production test record,
 * and the channel set-up shows the generator frequency and the first level. OK starts a series of
 * readings; each value arrives in TakeRssi, which stores the mean at calPoint, moves to the next
 * level and waits for OK again. After the last point SaveTables asks what to keep and hands the
 * programming to the frame. calPoint is the shared state: it picks the level shown, the slot
 * written and the number of points that count as measured.
 */
#include "calibration/ui/formprogrssi.h"

#include "calibration/tempcompgrid.h"
#include "calibration/ui/calwindowkit.h"
#include "diagnostics/levelconv.h"
#include "diagnostics/replyparsers.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "modem/ui/modemwindowkit.h"
#include "paramui/parmjobs.h"
#include "radio/calibration.h"
#include "radio/imageradio.h"
#include "radio/radionames.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <optional>

using CalWindowKit::MakeLabel;
using CalWindowKit::SetLabel;

formProgRssi::formProgRssi()
    : CalRssiWindow("formProgRssi", CalFrameOptions(2, true, true),
                    {RssiStepDeckBlock0, RssiStepDeckBlock1}, {RssiStepTemperature, RssiStepRssi})
{
    setWindowTitle("Calibrate RSSI Table");

    MakeStatusLabels();
    labelTemp = MakeLabel(this, "labelTemp", "0 C");
    labelTempA2DHex = MakeLabel(this, "labelTempA2DHex", "0x00");
    labelRssiA2D = MakeLabel(this, "labelRssiA2D", "0");
    labelRssiA2DHex = MakeLabel(this, "labelRssiA2DHex", "0x00");
    buttonOK = ModemWindowKit::MakeButton(*this, "buttonOK", "&OK");
    buttonClear = ModemWindowKit::MakeButton(*this, "buttonClear", "C&lear");
    buttonCancel = ModemWindowKit::MakeButton(*this, "buttonCancel", "&Cancel");
    CalWindowKit::BindDefaultAndCancel(buttonOK, buttonCancel);

    QGridLayout* values =
        CalWindowKit::MakeValueRows(this, {{"Temperature:", labelTemp, labelTempA2DHex},
                                           {"RSSI A/D Value:", labelRssiA2D, labelRssiA2DHex}});
    LayOutWindow(values, {buttonOK, buttonClear, buttonCancel});

    connect(buttonOK, &QPushButton::clicked, this, [this] { buttonOK_Click(); });
    connect(buttonClear, &QPushButton::clicked, this, [this] { buttonClear_Click(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancel_Click(); });
}

formProgRssi::~formProgRssi() = default;

// ---- Frame hooks ---------------------------------------------------------------------------

void formProgRssi::OwnLoad()
{
    ResetOpening();
    SetLabel(labelTemp, "0 C");
    SetLabel(labelTempA2DHex, "0x00");
    SetLabel(labelRssiA2D, "0");
    SetLabel(labelRssiA2DHex, "0x00");
    tunePoint = 1;
    calPoint = 0;
    readings.Stop();
    // The copy brings the target levels along with earlier A/D values, which are overwritten point
    // by point.
    rssiCalPoints = TestRadSpecs.RssiCalPoints;
}

void formProgRssi::ShowLevel()
{
    // One comparison covers both ends: a calPoint of -1 becomes a huge size_t and fails the test
    // like an index past the last level, so the label stays as it was.
    const std::size_t point = static_cast<std::size_t>(calPoint);
    if (point < rssiCalPoints.RssiPoint.size())
        SetLabel(labelLevel, Diagnostics::FormatRssiDbm(rssiCalPoints.RssiPoint[point]));
}

void formProgRssi::TakeChannel()
{
    DidararIVSynthesizer::GetChannelRadioParms(calChannel, modemParms, 0);
    Calibration::ApplyTestPoint(calChannel, TestRadSpecs, tunePoint, rxFreqOffset, txFreqOffset);
    SetLabel(labelProg, "Set Signal Generator to");
    SetLabel(labelFreq, RadioGeneral::FormatMHzUnit(calChannel.RxFreq));
    // calPoint is not reset here, so the level shown is that of the point still to be measured.
    ShowLevel();
}

void formProgRssi::StopMeasuring()
{
    readings.Stop();
}

bool formProgRssi::HoldsReadings() const
{
    // Only finished points count; a series still being collected for the first point does not.
    return calPoint > 0;
}

void formProgRssi::DropAllReadings()
{
    rssiCalPoints = TestRadSpecs.RssiCalPoints;
    calPoint = 0;
}

std::any formProgRssi::PointsAside()
{
    // The index travels with the points because it tells which A/D values were measured and which
    // came from the test record.
    return KeepFieldsAside(rssiCalPoints, calPoint);
}

void formProgRssi::PointsBack(const std::any& points)
{
    PutFieldsBack(points, rssiCalPoints, calPoint);
}

std::string formProgRssi::MeasurementSummary() const
{
    // Lists measured values only: with calPoint 2 the first two are shown. The clamp keeps the
    // count within the array.
    const auto count =
        static_cast<std::size_t>(std::clamp<int>(calPoint, 0, static_cast<int>(rssiCalPoints.AdPoint.size())));
    return "RSSI Points (A/D) " + ValuesText(rssiCalPoints.AdPoint.data(), count);
}

// ---- Requests ------------------------------------------------------------------------------

void formProgRssi::StartTuneDeck()
{
    Calibration::ApplyTestPoint(calChannel, TestRadSpecs, tunePoint, rxFreqOffset, txFreqOffset);
    DidararIVSynthesizer::SetChannelFromTable(calChannel, calChannel.RxFreq, calChannel.TxFreq,
                                              tunePoint);
    // The deck is tuned with transmit off, since this measurement only receives.
    calChannel.TxSelect = false;
    SendDeckBlocks();
}

// ---- Replies -------------------------------------------------------------------------------

void formProgRssi::ShowTemperature(std::int16_t value)
{
    // Out-of-range values are limited before display: -3 shows as 0 and 300 as 255.
    const std::int16_t limited = std::clamp<std::int16_t>(value, 0, 255);
    SetLabel(labelTemp, Diagnostics::FormatTemperature(limited));
    SetLabel(labelTempA2DHex, "0x" + General::Hex2(limited));
}

void formProgRssi::TakeRssi(std::int16_t value)
{
    SetLabel(labelRssiA2D, Convert::CStr(value));
    SetLabel(labelRssiA2DHex, "0x" + General::Hex2(value));
    // The step ends with each reading, even when the series needs more, and before SaveTables can
    // run.
    SetIdle();
    if (!readings.Add(value))
        return;
    EnableOK();
    // Once calPoint has reached RssiPoints, a further series stores nothing and does not ask to
    // save again.
    if (calPoint < 0 || calPoint >= RssiPoints)
        return;
    if (const auto mean = readings.Mean()) {
        // RisingPoint gets the value stored for the point before: at calPoint 2 that is
        // AdPoint[1], at the first point 0.
        const std::int16_t previous =
            calPoint > 0 ? rssiCalPoints.AdPoint[static_cast<std::size_t>(calPoint - 1)] : 0;
        rssiCalPoints.AdPoint[static_cast<std::size_t>(calPoint)] =
            Calibration::RisingPoint(*mean, calPoint, previous);
    }
    ++calPoint;
    if (calPoint < RssiPoints)
        ShowLevel();
    else
        SaveTables();
}

// ---- Buttons -------------------------------------------------------------------------------

void formProgRssi::buttonOK_Click()
{
    // A save still owed comes first; otherwise OK would start a new series instead of finishing
    // it.
    if (RetryOwedSave())
        return;
    ReleaseHeldStart();
    readings.Start();
    buttonOK->setEnabled(false);
}

void formProgRssi::SaveTables()
{
    // While another window's writing job has the unit, what was measured (the RSSI table) is
    // kept with its save owed to OK, and nothing is asked.
    if (OweSaveWhileUnitTaken(
            ParmJob::WriteTuneTables,
            [points = rssiCalPoints](ModemParmImage& set) {
                Tables::BuildRssiTable(set.Table, points);
                set.Tune.RssiCalAdj = 0;
            },
            true, [points = rssiCalPoints] { TestRadSpecs.RssiCalPoints = points; }))
        return;
    // The tables to save, built from the values as they are now.
    std::optional<RssiCalPoints> rssiPoints;
    // Each answer fills its own optional, so the two tables are saved independently. No to the
    // first and Yes to the second writes the temperature table alone and leaves RssiCalAdj as it
    // is.
    std::optional<RssiTempComp> tempComp;
    if (CalWindowKit::AskYesNo("Do you want to Save RSSI Table?")) {
        TestRadSpecs.RssiCalPoints = rssiCalPoints;
        rssiPoints = rssiCalPoints;
    }
    // This table comes from the test record; nothing in this window measures it.
    if (CalWindowKit::AskYesNo("Do you want to Save RSSI Temperature Compensation Table?"))
        tempComp = TestRadSpecs.RssiTempComp;
    stepState = RssiStepIdle;
    // With both questions declined the first argument is false. The lambda holds copies, so later
    // changes to the window's points do not reach the tables written.
    ProgramAndClose(rssiPoints || tempComp, ParmJob::WriteTuneTables, [rssiPoints, tempComp](ModemParmImage& set) {
        if (rssiPoints) {
            Tables::BuildRssiTable(set.Table, *rssiPoints);
            set.Tune.RssiCalAdj = 0;
        }
        if (tempComp)
            Calibration::CopyTempTableToTables(set.Table, *tempComp);
    });
}

void formProgRssi::buttonClear_Click()
{
    ClearTableAndProgram("Do you want to Clear (use default) RSSI Curve Settings?", TableKindRssi);
}

void formProgRssi::buttonCancel_Click()
{
    Unload();
}
