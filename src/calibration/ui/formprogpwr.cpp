#include "calibration/ui/formprogpwr.h"

#include "calibration/ui/calwindowkit.h"
#include "diagnostics/levelcurve.h"
#include "diagnostics/replyparsers.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/ui/keys.h"
#include "modem/ui/modemwindowkit.h"
#include "paramui/parmjobs.h"
#include "radio/imageradio.h"
#include "radio/radionames.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <functional>

using CalWindowKit::MakeLabel;
using CalWindowKit::SetLabel;

namespace {

constexpr const char* StartTxText = "Hit OK to Start Tx'ing";

} // namespace

formProgPwr::formProgPwr()
    : CalCommandWindow("formProgPwr", CalFrameOptions(2, false, true),
                       {PwrStepDeckBlock0, PwrStepDeckBlock1})
{
    setWindowTitle("Calibrate Power Table");
    SetKeyPreview(true);

    MakeStatusLabels();
    labelPwrAdj = MakeLabel(this, "labelPwrAdj", "0");
    labelPwrAdjHex = MakeLabel(this, "labelPwrAdjHex", "0x00");
    labelPwrA2D = MakeLabel(this, "labelPwrA2D", "0");
    labelPwrA2DHex = MakeLabel(this, "labelPwrA2DHex", "0x00");
    buttonOK = ModemWindowKit::MakeButton(*this, "buttonOK", "&OK");
    buttonClear = ModemWindowKit::MakeButton(*this, "buttonClear", "C&lear");
    buttonCancel = ModemWindowKit::MakeButton(*this, "buttonCancel", "&Cancel");
    CalWindowKit::BindDefaultAndCancel(buttonOK, buttonCancel);

    QGridLayout* values =
        CalWindowKit::MakeValueRows(this, {{"Power Adjust:", labelPwrAdj, labelPwrAdjHex},
                                           {"Power A/D Value:", labelPwrA2D, labelPwrA2DHex}});
    LayOutWindow(values, {buttonOK, buttonClear, buttonCancel});

    connect(buttonOK, &QPushButton::clicked, this, [this] { buttonOK_Click(); });
    connect(buttonClear, &QPushButton::clicked, this, [this] { buttonClear_Click(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancel_Click(); });
}

formProgPwr::~formProgPwr() = default;

// ---- Frame hooks ---------------------------------------------------------------------------

void formProgPwr::ClearPendingFlags()
{
    CalCommandWindow::ClearPendingFlags();
    pendingTxOn = false;
    pendingTxOff = false;
    pendingRawPower = false;
}

void formProgPwr::OwnLoad()
{
    ResetOpening();
    SetLabel(labelPwrAdj, "0");
    SetLabel(labelPwrAdjHex, "0x00");
    SetLabel(labelPwrA2D, "0");
    SetLabel(labelPwrA2DHex, "0x00");
    txOn = false;
    tunePoint = 1;
    calPoint = 0;
    readings.Stop();
    powerCalPoints = TestRadSpecs.PowerCalPoints;
}

void formProgPwr::TakeChannel()
{
    DidararIVSynthesizer::GetChannelRadioParms(calChannel, modemParms, 0);
    Calibration::ApplyTestPoint(calChannel, TestRadSpecs, tunePoint, rxFreqOffset, txFreqOffset);
    DidararIVSynthesizer::SetChannelFromTable(calChannel, calChannel.RxFreq, calChannel.TxFreq,
                                              tunePoint);
    SetLabel(labelProg, "Modem will Transmit on");
    SetLabel(labelFreq, RadioGeneral::FormatMHzUnit(calChannel.TxFreq));
    SetLabel(labelLevel, StartTxText);
}

void formProgPwr::StopMeasuring()
{
    txOn = false;
    readings.Stop();
}

bool formProgPwr::HoldsReadings() const
{
    return calPoint > 0;
}

void formProgPwr::DropAllReadings()
{
    powerCalPoints = TestRadSpecs.PowerCalPoints;
    calPoint = 0;
}

std::any formProgPwr::PointsAside()
{
    return KeepFieldsAside(powerCalPoints, calPoint);
}

void formProgPwr::PointsBack(const std::any& points)
{
    PutFieldsBack(points, powerCalPoints, calPoint);
}

std::string formProgPwr::MeasurementSummary() const
{
    const auto count =
        static_cast<std::size_t>(std::clamp<int>(calPoint, 0, static_cast<int>(powerCalPoints.AdPoint.size())));
    return "Power Points (A/D) " + ValuesText(powerCalPoints.AdPoint.data(), count);
}

void formProgPwr::RunPendingRequests()
{
    CalCommandWindow::RunPendingRequests();
    if (pendingTxOn) {
        pendingTxOn = false;
        SendTxOn();
    }
    if (pendingTxOff) {
        pendingTxOff = false;
        SendTxOff();
    }
    if (pendingRawPower) {
        pendingRawPower = false;
        RequestRawPower();
    }
}

// ---- Requests ------------------------------------------------------------------------------

void formProgPwr::ShowPowerSetting()
{
    SetLabel(labelPwrAdj, Convert::CStr(calChannel.PwrSet));
    SetLabel(labelPwrAdjHex, "0x" + General::Hex2(calChannel.PwrSet));
}

bool formProgPwr::DeckWriteStep(std::int32_t state) const
{
    // The deck's "TXOFF" is the first command of its tuning.
    return state == PwrStepDeckTxOff || CalCommandWindow::DeckWriteStep(state);
}

void formProgPwr::StartTuneDeck()
{
    calChannel.TxSelect = txOn;
    SendAndAwait(PwrStepDeckTxOff, [this] { SendText("TXOFF"); });
    ShowPowerSetting();
}

void formProgPwr::SendTxOn()
{
    txOn = true;
    if (stepState != PwrStepIdle) {
        pendingTxOn = true;
        return;
    }
    SendAndAwait(PwrStepTxOn, [this] { SendText("TXON 5"); });
    NoteKeyed();
    pendingTxOn = false;
}

void formProgPwr::SendTxOff()
{
    txOn = false;
    if (stepState != PwrStepIdle) {
        pendingTxOff = true;
        return;
    }
    SendAndAwait(PwrStepTxOff, [this] { SendText("TXOFF"); });
    pendingTxOff = false;
}

void formProgPwr::StopKeying()
{
    if (!loaded)
        return;
    txOn = false;
    pendingTxOn = false;
    // A point being measured is measured again once the operator keys anew.
    if (readings.Collecting()) {
        readings.Stop();
        EnableOK();
    }
    if (parmsTaken && calPoint < PowerPoints)
        SetLabel(labelLevel, StartTxText);
}

void formProgPwr::LinkTransmitterOff(std::uint64_t commandOrder)
{
    // News of a unit not read since a line event ends nothing (the frame's rule): the
    // window's own read of the unit decides, and lets go of the unit keyed when it is another.
    const bool keyed = transmitterKeyed;
    CalCommandWindow::LinkTransmitterOff(commandOrder);
    // Another window switched the unit's transmitter off (or reset it, or the unit
    // restarted): the operator's keying has ended, and only his OK keys the unit again. A
    // keying still awaiting its reply goes on (its resend keys the unit and marks it again).
    if (keyed && !transmitterKeyed && stepState != PwrStepTxOn)
        StopKeying();
}

void formProgPwr::RequestRawPower()
{
    RequestReading("GETRawFWPOWER", PwrStepReading, pendingRawPower);
}

void formProgPwr::timerDiagnostics_Timer()
{
    // No guard of its own: the request makes its checks.
    if (loaded)
        RequestRawPower();
}

// ---- Replies -------------------------------------------------------------------------------

void formProgPwr::RxQspData(std::int16_t rxQspIndex)
{
    if (TakeClosingReply(rxQspIndex))
        return;
    const QspRxEntry* entry = ReplyEntry(rxQspIndex);
    if (entry == nullptr || !IsTextReply(*entry))
        return;
    if (stepState == PwrStepReading) {
        if (const auto value = CollectReply<std::int16_t>(
                *entry, Diagnostics::ParseRawForwardPowerReply, -1))
            TakeReading(*value);
        return;
    }
    if (!IsOkReply(*entry) || DeckBlockReply(*entry))
        return;
    switch (stepState) {
    case PwrStepDeckTxOff:
        rule.StopTimer();
        NoteTransmitterOff();
        stepState = PwrStepDeckBlock0;
        SendDeckBlock(PwrStepDeckBlock0);
        rule.StartTimer();
        break;
    case PwrStepTxOff:
    case PwrStepTxOn:
        rule.StopTimer();
        if (stepState == PwrStepTxOff)
            NoteTransmitterOff();
        SetIdle();
        break;
    case PwrStepFinalTxOff:
        rule.StopTimer();
        NoteTransmitterOff();
        // The measurement is done and the transmitter off: it stays off.
        txOn = false;
        pendingTxOn = false;
        SaveTable();
        break;
    default:
        break;
    }
}

void formProgPwr::DeckTuned()
{
    // A deck tuning keys the transmitter again only while the operator's point is being
    // measured: once the five points are measured nothing keys the unit (a save owed, an
    // activation, a power step or a read tunes the deck unkeyed).
    if (txOn && calPoint < PowerPoints) {
        stepState = PwrStepIdle;
        SendTxOn();
    } else {
        SetIdle();
    }
}

void formProgPwr::TakeReading(std::int16_t value)
{
    SetLabel(labelPwrA2D, Convert::CStr(value));
    SetLabel(labelPwrA2DHex, "0x" + General::Hex2(value));
    SetIdle();
    if (!readings.Add(value))
        return;
    EnableOK();
    if (calPoint >= 0 && calPoint < PowerPoints) {
        if (const auto mean = readings.Mean()) {
            const std::int16_t previous =
                calPoint > 0 ? powerCalPoints.AdPoint[static_cast<std::size_t>(calPoint - 1)] : 0;
            powerCalPoints.AdPoint[static_cast<std::size_t>(calPoint)] =
                Calibration::RisingPoint(*mean, calPoint, previous);
        }
        ++calPoint;
    }
    if (calPoint < PowerPoints) {
        SetLabel(labelLevel, StartTxText);
        SendTxOff();
    } else {
        // After the fifth point (and again after a given-up final "TXOFF"): the transmitter
        // goes off and the save question follows; txOn stays set.
        SendFinalTxOff();
    }
}

void formProgPwr::SendFinalTxOff()
{
    SendAndAwait(PwrStepFinalTxOff, [this] { SendText("TXOFF"); });
}

// ---- Time-outs -----------------------------------------------------------------------------

void formProgPwr::ResponseTimeout()
{
    if (DeckBlockTimeout())
        return;
    auto idle = [this] { SetIdle(); };
    switch (stepState) {
    case PwrStepDeckTxOff:
        ResendOrGiveUp([this] { SendText("TXOFF"); }, idle);
        break;
    case PwrStepTxOff:
        ResendOrGiveUp([this] { stepState = PwrStepIdle; SendTxOff(); }, idle);
        break;
    case PwrStepTxOn:
        // Keying that was stopped meanwhile is not asked for again.
        if (!txOn) {
            SetIdle();
            break;
        }
        ResendOrGiveUp([this] { stepState = PwrStepIdle; SendTxOn(); }, idle);
        break;
    case PwrStepReading:
        ReadingTimeout([this] { RequestRawPower(); });
        break;
    case PwrStepFinalTxOff:
        ResendOrGiveUp(
            [this] { SendText("TXOFF"); },
            [this] {
                EnableOK();
                SetIdle();
            },
            false);
        break;
    default:
        break;
    }
}

// ---- Keys and buttons ----------------------------------------------------------------------

void formProgPwr::Form_KeyDown(int& keyCode, int shift)
{
    if (keyCode == KeyCodes::KeyPageUp || keyCode == KeyCodes::KeyPageDown) {
        if (shift != 0 && shift != KeyCodes::CtrlMask)
            return;
        // Another window's writing job has the unit: the step is refused with a word naming
        // that job, before it changes the setting shown.
        if (!OperatorWriteMayStart()) {
            keyCode = 0;
            return;
        }
        calChannel.PwrSet = Calibration::StepPowerSetting(
            calChannel.PwrSet, keyCode == KeyCodes::KeyPageUp, shift == KeyCodes::CtrlMask);
        keyCode = 0;
        SendTuneDeck();
        return;
    }
    if (keyCode == KeyCodes::KeyF9 && shift == 0) {
        keyCode = 0;
        ReadCurrentParms();
    }
}

void formProgPwr::buttonOK_Click()
{
    if (RetryOwedSave())
        return;
    // After a read that set a measurement aside, the deck is tuned now, then keyed.
    ReleaseHeldStart();
    if (!txOn) {
        // No keying on a channel that was never set from the modem's parameters.
        if (!ParmsTakenOrRefuse())
            return;
        if (calPoint >= PowerPoints) {
            // Every point is measured (the unit went away before the save question): nothing
            // is keyed; the transmitter goes off and the save question follows.
            if (stepState == PwrStepIdle)
                SendFinalTxOff();
            return;
        }
        SendTxOn();
        const std::size_t point = static_cast<std::size_t>(calPoint);
        const float watts = point < powerCalPoints.PowerPoint.size() ? powerCalPoints.PowerPoint[point] : 0.0f;
        SetLabel(labelLevel,
                 "Adjust Power (Page Up/Dn) for " + Convert::FormatNumber(watts, "0.0 W"));
        return;
    }
    readings.Start();
    buttonOK->setEnabled(false);
}

void formProgPwr::SaveTable()
{
    const MeasuredPart table = [points = powerCalPoints](ModemParmImage& set) {
        Diagnostics::BuildLevelCurve(set.Table, points);
        set.Tune.PwrCalAdj = PowerCalAdjAfterSave;
    };
    // The production test record takes the points when their table goes to the unit.
    const std::function<void()> record = [points = powerCalPoints] { TestRadSpecs.PowerCalPoints = points; };
    if (OweSaveWhileUnitTaken(ParmJob::WriteTuneTables, table, true, record))
        return;
    const bool save = CalWindowKit::AskYesNo("Do you want to Save Power Table?");
    stepState = PwrStepIdle;
    ProgramAndClose(save, ParmJob::WriteTuneTables, table, true, record);
}

void formProgPwr::buttonClear_Click()
{
    ClearTableAndProgram("Do you want to Clear (use default) Power Curve Settings?",
                         TableKindPower);
}

void formProgPwr::buttonCancel_Click()
{
    Unload();
}
