#include "calibration/ui/formprogrssi.h"

#include "calibration/tempcompgrid.h"
#include "calibration/ui/calwindowkit.h"
#include "diagnostics/levelconv.h"
#include "diagnostics/replyparsers.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "modem/ui/modemwindowkit.h"
#include "modem/zoruvurtx.h"
#include "modem/zoruvurtxblocks.h"
#include "paramui/parmjobs.h"
#include "platform/dialogs.h"
#include "radio/calibration.h"
#include "radio/imageradio.h"
#include "radio/radionames.h"

#include <QGridLayout>

#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using CalWindowKit::MakeLabel;
using CalWindowKit::SetLabel;

namespace {

FrameOptions ProgRssiOptions()
{
    FrameOptions options;
    options.parmMode = 2;
    options.hasDiagnosticsTimer = true;
    options.timersCheckSocketDialog = true;
    options.refusesZoruvurM = true;
    return options;
}

} // namespace

formProgRssi::formProgRssi() : CommandWindowFrame("formProgRssi", ProgRssiOptions())
{
    setWindowTitle("Calibrate RSSI Table");

    labelProg = MakeLabel(this, "labelProg", "Getting Modem Settings...");
    labelFreq = MakeLabel(this, "labelFreq", "Please Wait");
    labelLevel = MakeLabel(this, "labelLevel", "......................");
    labelTemp = MakeLabel(this, "labelTemp", "0 C");
    labelTempA2DHex = MakeLabel(this, "labelTempA2DHex", "0x00");
    labelRssiA2D = MakeLabel(this, "labelRssiA2D", "0");
    labelRssiA2DHex = MakeLabel(this, "labelRssiA2DHex", "0x00");
    buttonOK = ModemWindowKit::MakeButton(*this, "buttonOK", "&OK");
    buttonClear = ModemWindowKit::MakeButton(*this, "buttonClear", "C&lear");
    buttonCancel = ModemWindowKit::MakeButton(*this, "buttonCancel", "&Cancel");
    CalWindowKit::BindDefaultAndCancel(*this, buttonOK, buttonCancel);

    auto* values = new QGridLayout;
    values->addWidget(MakeLabel(this, nullptr, "Temperature:"), 0, 0);
    values->addWidget(labelTemp, 0, 1);
    values->addWidget(labelTempA2DHex, 0, 2);
    values->addWidget(MakeLabel(this, nullptr, "RSSI A/D Value:"), 1, 0);
    values->addWidget(labelRssiA2D, 1, 1);
    values->addWidget(labelRssiA2DHex, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(buttonOK);
    buttons->addWidget(buttonClear);
    buttons->addWidget(buttonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelProg);
    layout->addWidget(labelFreq);
    layout->addWidget(labelLevel);
    layout->addLayout(values);
    layout->addLayout(buttons);

    connect(buttonOK, &QPushButton::clicked, this, [this] { buttonOK_Click(); });
    connect(buttonClear, &QPushButton::clicked, this, [this] { buttonClear_Click(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancel_Click(); });
}

formProgRssi::~formProgRssi() = default;

// ---- Frame hooks ---------------------------------------------------------------------------

void formProgRssi::ClearPendingFlags()
{
    pendingTuneDeck = false;
    pendingRawTemperature = false;
}

void formProgRssi::OwnLoad()
{
    SetLabel(labelProg, "Getting Modem Settings...");
    SetLabel(labelFreq, "Please Wait");
    SetLabel(labelLevel, "......................");
    SetLabel(labelTemp, "0 C");
    SetLabel(labelTempA2DHex, "0x00");
    SetLabel(labelRssiA2D, "0");
    SetLabel(labelRssiA2DHex, "0x00");
    buttonOK->setEnabled(true);
    tunePoint = 1;
    calPoint = 0;
    readings.Stop();
    rssiCalPoints = TestRadSpecs.RssiCalPoints;
    parmsTaken = false;
}

void formProgRssi::ActivateNextStep()
{
    if (stepState == RssiStepParmsRead)
        stepState = RssiStepIdle;
    SendTuneDeck();
}

void formProgRssi::ShowLevel()
{
    const std::size_t point = static_cast<std::size_t>(calPoint);
    if (point < rssiCalPoints.RssiPoint.size())
        SetLabel(labelLevel, Diagnostics::FormatRssiDbm(rssiCalPoints.RssiPoint[point]));
}

void formProgRssi::TakeParms()
{
    DidararIVSynthesizer::GetChannelRadioParms(calChannel, modemParms, 0);
    Calibration::ApplyTestPoint(calChannel, TestRadSpecs, tunePoint, rxFreqOffset, txFreqOffset);
    SetLabel(labelProg, "Set Signal Generator to");
    SetLabel(labelFreq, RadioGeneral::FormatMHzUnit(calChannel.RxFreq));
    ShowLevel();
    parmsTaken = true;
}

void formProgRssi::RunPendingRequests()
{
    if (pendingTuneDeck) {
        pendingTuneDeck = false;
        SendTuneDeck();
    }
    if (pendingRawTemperature) {
        pendingRawTemperature = false;
        RequestRawTemperature();
    }
}

void formProgRssi::DiagnosticsTick()
{
    RequestRawTemperature();
}

// ---- Requests ------------------------------------------------------------------------------

void formProgRssi::SendDeckBlock(std::int32_t state)
{
    if (state == RssiStepDeckBlock0)
        ZoruvurTx::SendParameterBlock("TJDECK00SET 00:", calChannel, 0);
    else
        ZoruvurTx::SendParameterBlockAt("TJDECK00SET 01:", calChannel, 0, true);
}

void formProgRssi::SendTuneDeck()
{
    if (stepState == RssiStepIdle) {
        if (!IsActiveChild())
            return;
        Calibration::ApplyTestPoint(calChannel, TestRadSpecs, tunePoint, rxFreqOffset, txFreqOffset);
        DidararIVSynthesizer::SetChannelFromTable(calChannel, calChannel.RxFreq, calChannel.TxFreq,
                                                  tunePoint);
        calChannel.TxSelect = false;
        SendAndAwait(RssiStepDeckBlock0, [this] { SendDeckBlock(RssiStepDeckBlock0); });
        pendingTuneDeck = false;
        return;
    }
    if (stepState == RssiStepReadParms || stepState == RssiStepParmsRead)
        return;
    pendingTuneDeck = true;
}

void formProgRssi::RequestRawTemperature()
{
    if (stepState != RssiStepIdle) {
        pendingRawTemperature = true;
    } else if (IsActiveChild()) {
        rule.StopTimer();
        SendText("GETRawTEMP");
        stepState = RssiStepTemperature;
        retryCount = 0;
        replyText.clear();
        pendingRawTemperature = false;
    }
    CalWindowKit::EnsureRunning(*timerResponse);
}

// ---- Replies -------------------------------------------------------------------------------

void formProgRssi::RxQspData(std::int16_t rxQspIndex)
{
    const QspRxEntry* entry = FindQspRxEntry(rxQspIndex);
    if (entry == nullptr || !IsTextReply(*entry))
        return;
    switch (stepState) {
    case RssiStepDeckBlock0:
        if (!IsOkReply(*entry))
            return;
        rule.StopTimer();
        SendDeckBlock(RssiStepDeckBlock1);
        stepState = RssiStepDeckBlock1;
        rule.StartTimer();
        break;
    case RssiStepDeckBlock1:
        if (!IsOkReply(*entry))
            return;
        rule.StopTimer();
        SetIdle();
        break;
    case RssiStepTemperature: {
        rule.StopTimer();
        replyText += entry->data;
        const std::int16_t value = Diagnostics::ParseRawTemperatureReply(replyText);
        if (value == -1000) {
            rule.StartTimer();
            return;
        }
        TakeTemperature(value);
        break;
    }
    case RssiStepRssi: {
        rule.StopTimer();
        replyText += entry->data;
        const std::int16_t value = Diagnostics::ParseRawRssiReply(replyText);
        if (value == -1) {
            rule.StartTimer();
            return;
        }
        TakeRssi(value);
        break;
    }
    default:
        break;
    }
}

void formProgRssi::TakeTemperature(std::int16_t value)
{
    const std::int16_t limited = std::clamp<std::int16_t>(value, 0, 255);
    SetLabel(labelTemp, Diagnostics::FormatTemperature(limited));
    SetLabel(labelTempA2DHex, "0x" + General::Hex2(limited));
    if (IsActiveChild()) {
        SendText("GETRawRSSI");
        stepState = RssiStepRssi;
        retryCount = 0;
        replyText.clear();
    }
    rule.StartTimer();
}

void formProgRssi::EnableOK()
{
    buttonOK->setEnabled(true);
    if (loaded)
        buttonOK->setFocus();
}

void formProgRssi::TakeRssi(std::int16_t value)
{
    SetLabel(labelRssiA2D, Convert::CStr(value));
    SetLabel(labelRssiA2DHex, "0x" + General::Hex2(value));
    SetIdle();
    if (!readings.Add(value))
        return;
    EnableOK();
    if (calPoint < 0 || calPoint >= RssiPoints)
        return;
    if (const auto mean = readings.Mean()) {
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

// ---- Time-outs -----------------------------------------------------------------------------

void formProgRssi::ResponseTimeout()
{
    const std::int32_t state = stepState;
    switch (state) {
    case RssiStepDeckBlock0:
    case RssiStepDeckBlock1:
        ResendOrGiveUp([this, state] { SendDeckBlock(state); }, [this] { SetIdle(); });
        break;
    case RssiStepTemperature:
    case RssiStepRssi:
        ResendOrGiveUp(
            [this] {
                stepState = RssiStepIdle;
                RequestRawTemperature();
            },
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

// ---- Buttons -------------------------------------------------------------------------------

void formProgRssi::buttonOK_Click()
{
    readings.Start();
    buttonOK->setEnabled(false);
}

void formProgRssi::SaveTables()
{
    bool programmingDue = false;
    if (CalWindowKit::AskYesNo("Do you want to Save RSSI Table?")) {
        TestRadSpecs.RssiCalPoints = rssiCalPoints;
        Tables::BuildRssiTable(modemParms.Table, TestRadSpecs.RssiCalPoints);
        modemParms.Tune.RssiCalAdj = 0;
        programmingDue = true;
    }
    if (CalWindowKit::AskYesNo("Do you want to Save RSSI Temperature Compensation Table?")) {
        Calibration::CopyTempTableToTables(modemParms.Table, TestRadSpecs.RssiTempComp);
        programmingDue = true;
    }
    if (programmingDue) {
        if (parmsTaken) {
            TransferParms = modemParms;
            CalWindowKit::StartParmJob(ParmJob::WriteTuneTables);
        } else {
            Platform::MsgBox(CalWindowKit::ParmsNotReadMessage);
        }
    }
    stepState = RssiStepIdle;
    Unload();
}

void formProgRssi::buttonClear_Click()
{
    if (!CalWindowKit::AskYesNo("Do you want to Clear (use default) RSSI Curve Settings?"))
        return;
    if (!parmsTaken) {
        Platform::MsgBox(CalWindowKit::ParmsNotReadMessage);
        return;
    }
    Tables::ClearTable(modemParms.Table, TableKindRssi);
    TransferParms = modemParms;
    CalWindowKit::StartParmJob(ParmJob::WriteTuneTables);
    stepState = RssiStepIdle;
    Unload();
}

void formProgRssi::buttonCancel_Click()
{
    Unload();
}
