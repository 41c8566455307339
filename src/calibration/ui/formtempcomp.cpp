/*
 * Takes averaged RSSI readings over a grid of generator levels and chamber temperatures and turns
 * them into a compensation table. tstLevel and tstTemp name the point being taken: OK starts a
 * series, TakeRssi stores its mean there and moves on, and past the last point FinishCompensation
 * asks what to build and program. Readings go into rssiTempComp, the window's working copy;
 * TestRadSpecs, the production record, takes them over when the operator agrees to a save or
 * build, or when an owed save starts.
 */
#include "calibration/ui/formtempcomp.h"

#include "calibration/tempcompgrid.h"
#include "calibration/ui/calwindowkit.h"
#include "diagnostics/levelconv.h"
#include "diagnostics/replyparsers.h"
#include "foundation/convert.h"
#include "link/linkhold.h"
#include "modem/ui/modemwindowkit.h"
#include "paramui/parmjobs.h"
#include "radio/calibration.h"
#include "radio/imageradio.h"
#include "radio/radionames.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>

using CalWindowKit::AskYesNo;
using CalWindowKit::MakeLabel;
using CalWindowKit::SetLabel;

formTempComp::formTempComp()
    : CalRssiWindow("formTempComp", CalFrameOptions(2, true, true),
                    {TempStepDeckBlock0, TempStepDeckBlock1}, {TempStepTemperature, TempStepRssi})
{
    setWindowTitle("RSSI Temp Comp");

    MakeStatusLabels();
    const char* titles[3] = {"RSSI A/D Value:", "Temperature:", "Saved A/D:"};
    for (std::size_t i = 0; i < labelDiagnostics.size(); ++i)
        labelDiagnostics[i] = MakeLabel(this, "labelDiagnostics", titles[i]);
    labelRssiA2D = MakeLabel(this, "labelRssiA2D", "0");
    labelTemp = MakeLabel(this, "labelTemp", "0 C");
    labelSavedA2D = MakeLabel(this, "labelSavedA2D", "0");
    buttonOK = ModemWindowKit::MakeButton(*this, "buttonOK", "&OK");
    buttonCancel = ModemWindowKit::MakeButton(*this, "buttonCancel", "&Cancel");
    buttonClear = ModemWindowKit::MakeButton(*this, "buttonClear", "C&lear");
    buttonSkip = ModemWindowKit::MakeButton(*this, "buttonSkip", "S&kip");
    buttonSkipToEnd = ModemWindowKit::MakeButton(*this, "buttonSkipToEnd", "&Skip to End");
    buttonSkipToEnd->setToolTip("Skips to End to Build and/or Program Temperature Table.");
    CalWindowKit::BindDefaultAndCancel(buttonSkip, buttonCancel);

    auto* values = new QGridLayout;
    values->addWidget(labelDiagnostics[0], 0, 0);
    values->addWidget(labelRssiA2D, 0, 1);
    values->addWidget(labelDiagnostics[1], 1, 0);
    values->addWidget(labelTemp, 1, 1);
    values->addWidget(labelDiagnostics[2], 2, 0);
    values->addWidget(labelSavedA2D, 2, 1);
    LayOutWindow(values, {buttonOK, buttonSkip, buttonSkipToEnd, buttonClear, buttonCancel});

    connect(buttonOK, &QPushButton::clicked, this, [this] { buttonOK_Click(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancel_Click(); });
    connect(buttonClear, &QPushButton::clicked, this, [this] { buttonClear_Click(); });
    connect(buttonSkip, &QPushButton::clicked, this, [this] { buttonSkip_Click(); });
    connect(buttonSkipToEnd, &QPushButton::clicked, this, [this] { buttonSkipToEnd_Click(); });
}

formTempComp::~formTempComp() = default;

// ---- Frame hooks ---------------------------------------------------------------------------

void formTempComp::OwnLoad()
{
    ResetOpening();
    SetLabel(labelRssiA2D, "0");
    SetLabel(labelTemp, "0 C");
    SetLabel(labelSavedA2D, "0");
    tstPair = 1;
    tstLevel = 0;
    tstTemp = 0;
    readings.Stop();
    replyText.clear();
    // The grid starts from the saved compensation, so a point that is skipped keeps its earlier
    // value and the finished grid can mix new and saved readings.
    rssiTempComp = TestRadSpecs.RssiTempComp;
}

void formTempComp::ShowDirections()
{
    // tstTemp stands at 6 once the last temperature is done, so both indexes are clamped to 0..5
    // before they are used to look up a point.
    const std::size_t level = static_cast<std::size_t>(std::clamp<std::int16_t>(tstLevel, 0, 5));
    const std::size_t temp = static_cast<std::size_t>(std::clamp<std::int16_t>(tstTemp, 0, 5));
    SetLabel(labelFreq, Diagnostics::FormatRssiDbm(rssiTempComp.LevelPoint[level]) + " " +
                            RadioGeneral::FormatMHzUnit(calChannel.RxFreq));
    SetLabel(labelLevel, "Set Temperature Chamber to " + Convert::CStr(rssiTempComp.TempPoint[temp]) +
                             " C.");
    // The lookup gets the indexes unclamped and may give nothing; the label then keeps the text it
    // had.
    if (const auto saved = Calibration::TempCompReading(rssiTempComp, tstLevel, tstTemp))
        SetLabel(labelSavedA2D, Convert::CStr(*saved));
}

void formTempComp::TakeChannel()
{
    DidararIVSynthesizer::GetChannelRadioParms(calChannel, modemParms, 0);
    Calibration::ApplyTestPoint(calChannel, TestRadSpecs, tstPair, 0, 0);
    SetLabel(labelProg, "Set Signal Generator to");
    ShowDirections();
}

void formTempComp::StopMeasuring()
{
    readings.Stop();
}

bool formTempComp::HoldsReadings() const
{
    // Judged by the place in the grid alone: a point passed with Skip counts as well, while a
    // series still running at the first point does not.
    return tstLevel != 0 || tstTemp != 0;
}

void formTempComp::DropAllReadings()
{
    rssiTempComp = TestRadSpecs.RssiTempComp;
    tstLevel = 0;
    tstTemp = 0;
}

std::any formTempComp::PointsAside()
{
    return KeepFieldsAside(rssiTempComp, tstLevel, tstTemp);
}

void formTempComp::PointsBack(const std::any& points)
{
    PutFieldsBack(points, rssiTempComp, tstLevel, tstTemp);
}

std::string formTempComp::MeasurementSummary() const
{
    // The points go level by level at each temperature: the readings of the temperature
    // measured last.
    using Calibration::TempCompLevels;
    // Counts the points passed so far. With six levels, tstTemp 2 and tstLevel 3 give 2 * 6 + 3 =
    // 15.
    const int measured = std::clamp(tstTemp * TempCompLevels + tstLevel, 0, TempCompLevels * Calibration::TempCompTemps);
    if (measured == 0)
        return "Temperature Compensation Readings none";
    // Works from the last point passed, hence the minus 1. A count of 15 gives temperature 14 / 6
    // = 2 with 14 % 6 + 1 = 3 levels; a count of 6 gives temperature 0 with all 6 levels, where 6
    // / 6 would name a temperature not yet measured.
    const auto temp = static_cast<std::size_t>((measured - 1) / TempCompLevels);
    const auto levels = static_cast<std::size_t>((measured - 1) % TempCompLevels + 1);
    std::array<std::int16_t, 6> column{};
    // Reading is indexed by level first, so the values of one temperature do not lie side by side
    // and are gathered here.
    for (std::size_t level = 0; level < levels && level < column.size(); ++level)
        column[level] = rssiTempComp.Reading[level][temp];
    return std::to_string(measured) + " Temperature Compensation Points, Readings at " +
           std::to_string(rssiTempComp.TempPoint[temp]) + " C: " + ValuesText(column.data(), levels);
}

// ---- Requests ------------------------------------------------------------------------------

void formTempComp::StartTuneDeck()
{
    // A deck type or range without tune points keeps the channel's own frequencies.
    Calibration::ApplyTestPoint(calChannel, TestRadSpecs, tstPair, 0, 0);
    // Takes the frequencies that ApplyTestPoint left in calChannel, so it has to follow that call.
    DidararIVSynthesizer::SetChannelFromTable(calChannel, calChannel.RxFreq, calChannel.TxFreq,
                                              tstPair);
    calChannel.TxSelect = false;
    SendDeckBlocks();
}

// ---- Replies -------------------------------------------------------------------------------

void formTempComp::ShowTemperature(std::int16_t value)
{
    SetLabel(labelTemp, Diagnostics::FormatTemperature(value));
}

void formTempComp::TakeRssi(std::int16_t value)
{
    SetLabel(labelRssiA2D, Convert::CStr(value));
    SetIdle();
    // Readings also arrive when no series runs and are then only shown. Until a series is complete
    // there is nothing to store.
    if (!readings.Add(value))
        return;
    EnableOK();
    // Stored before the indexes advance, since they still name the point just measured. Readings
    // of 100, 102, 101 and 101 store a mean of 101.
    if (const auto mean = readings.Mean())
        Calibration::StoreTempCompPoint(rssiTempComp, tstLevel, tstTemp, *mean);
    // Moves both indexes in place, level first: level 5 at temperature 0 is followed by level 0 at
    // temperature 1. True means the grid is finished.
    if (Calibration::AdvanceTempCompPoint(tstLevel, tstTemp))
        FinishCompensation();
    else
        ShowDirections();
}

// ---- Buttons and the end of a run -----------------------------------------------------------

void formTempComp::buttonOK_Click()
{
    if (RetryOwedSave())
        return;
    ReleaseHeldStart();
    readings.Start();
    // Stays off until TakeRssi has the whole series, so a second click cannot restart it halfway.
    buttonOK->setEnabled(false);
}

void formTempComp::buttonSkip_Click()
{
    if (!Calibration::AdvanceTempCompPoint(tstLevel, tstTemp)) {
        ShowDirections();
        return;
    }
    // Skipping past the last point ends with this question instead of FinishCompensation: Yes
    // saves and builds the table without programming it, No leaves TestRadSpecs as it was, and the
    // window closes either way.
    if (AskYesNo("Do you want to Save RSSI Temp Comp Table to Production Parameters?")) {
        rssiTempComp.TableID = Diagnostics::TodayAgeStamp();
        TestRadSpecs.RssiTempComp = rssiTempComp;
        Tables::BuildRssiTempTable(modemParms.Table, TestRadSpecs);
    }
    stepState = TempStepIdle;
    Unload();
}

void formTempComp::buttonSkipToEnd_Click()
{
    // The end's save would write to the unit: refused at once, before its questions, while
    // another window holds the link for its job alone or another window's writing job has the
    // unit, as Clear is (a save of this window's own brings its dialog forward instead).
    if (!SaveRuns() && (!ComGen::JobMayStart(*this) || !OperatorWriteMayStart()))
        return;
    FinishCompensation();
}

void formTempComp::FinishCompensation()
{
    // Its save runs already: nothing is asked again.
    if (SaveRuns())
        return;
    if (OweMeasuredTableWhileUnitTaken())
        return;
    if (AskYesNo("Do you want to Build the RSSI Temperature Compensation Table with the Current "
                 "Data Points taken (NOT the Current Test File)?")) {
        // The stamp is set before the copy, so the record and the job below both carry it.
        rssiTempComp.TableID = Diagnostics::TodayAgeStamp();
        TestRadSpecs.RssiTempComp = rssiTempComp;
        Tables::BuildTempCompPoints(modemParms.Table, TestRadSpecs);
        Tables::BuildRssiTempTable(modemParms.Table, TestRadSpecs);
    } else if (AskYesNo("Do you want to Build the RSSI Temperature Compensation Table with the "
                        "Current Test File?")) {
        // rssiTempComp is left out here: the table is built from the record as it stands.
        Tables::BuildRssiTempTable(modemParms.Table, TestRadSpecs);
    }
    const bool program = AskYesNo("Do you want to Program the RSSI Temperature Compensation Table?");
    stepState = TempStepIdle;
    // Called for a No as well. The job holds its own copy of the compensation, so later changes to
    // TestRadSpecs do not reach it.
    ProgramAndClose(
        program, ParmJob::WriteTuneTables,
        [comp = TestRadSpecs.RssiTempComp](ModemParmImage& set) {
            Calibration::CopyTempTableToTables(set.Table, comp);
            set.Table.RssiTempTableID = comp.TableID;
        },
        false);
}

bool formTempComp::OweMeasuredTableWhileUnitTaken()
{
    // The table the data points taken build, as a Yes to building it from them and to
    // programming it gives, worked out over a copy of the unit's tables (the window's own set
    // stays as read); the production test record takes it when its save starts.
    RadSpecs specs = TestRadSpecs;
    specs.RssiTempComp = rssiTempComp;
    specs.RssiTempComp.TableID = Diagnostics::TodayAgeStamp();
    CalibrationTables tables = modemParms.Table;
    Tables::BuildTempCompPoints(tables, specs);
    Tables::BuildRssiTempTable(tables, specs);
    // specs is gone once this returns, so both lambdas hold copies: one fills the unit's tables,
    // the other updates TestRadSpecs.
    return OweSaveWhileUnitTaken(
        ParmJob::WriteTuneTables,
        [comp = specs.RssiTempComp](ModemParmImage& set) {
            Calibration::CopyTempTableToTables(set.Table, comp);
            set.Table.RssiTempTableID = comp.TableID;
        },
        false, [comp = specs.RssiTempComp] { TestRadSpecs.RssiTempComp = comp; });
}

void formTempComp::buttonClear_Click()
{
    ClearTableAndProgram("Do you want to Clear (use default) RSSI Temp Comp Table?",
                         TableKindRssiTemp);
}

void formTempComp::buttonCancel_Click()
{
    // Asks only once the grid has moved on; at the first point the window closes at once.
    if ((tstLevel != 0 || tstTemp != 0) &&
        !AskYesNo("Do you want to Cancel and lose the Data Points taken?"))
        return;
    stepState = TempStepIdle;
    Unload();
}
