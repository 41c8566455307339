#include "calibration/ui/formtempcomp.h"

#include "calibration/tempcompgrid.h"
#include "calibration/ui/calwindowkit.h"
#include "diagnostics/levelconv.h"
#include "diagnostics/replyparsers.h"
#include "foundation/convert.h"
#include "modem/ui/modemwindowkit.h"
#include "modem/zoruvurtx.h"
#include "modem/zoruvurtxblocks.h"
#include "paramui/parmjobs.h"
#include "platform/dialogs.h"
#include "radio/calibration.h"
#include "radio/imageradio.h"
#include "radio/radionames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using CalWindowKit::AskYesNo;
using CalWindowKit::MakeLabel;
using CalWindowKit::SetLabel;

namespace {

FrameOptions TempCompOptions()
{
    FrameOptions options;
    options.parmMode = 2;
    options.hasDiagnosticsTimer = true;
    options.timersCheckSocketDialog = true;
    options.refusesZoruvurM = true;
    return options;
}

} // namespace

formTempComp::formTempComp() : CommandWindowFrame("formTempComp", TempCompOptions())
{
    setWindowTitle("RSSI Temp Comp");

    labelProg = MakeLabel(this, "labelProg", "Getting Modem Settings...");
    labelFreq = MakeLabel(this, "labelFreq", "Please Wait");
    labelLevel = MakeLabel(this, "labelLevel", "......................");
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
    CalWindowKit::BindDefaultAndCancel(*this, buttonSkip, buttonCancel);

    auto* values = new QGridLayout;
    values->addWidget(labelDiagnostics[0], 0, 0);
    values->addWidget(labelRssiA2D, 0, 1);
    values->addWidget(labelDiagnostics[1], 1, 0);
    values->addWidget(labelTemp, 1, 1);
    values->addWidget(labelDiagnostics[2], 2, 0);
    values->addWidget(labelSavedA2D, 2, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {buttonOK, buttonSkip, buttonSkipToEnd, buttonClear, buttonCancel})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelProg);
    layout->addWidget(labelFreq);
    layout->addWidget(labelLevel);
    layout->addLayout(values);
    layout->addLayout(buttons);

    connect(buttonOK, &QPushButton::clicked, this, [this] { buttonOK_Click(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancel_Click(); });
    connect(buttonClear, &QPushButton::clicked, this, [this] { buttonClear_Click(); });
    connect(buttonSkip, &QPushButton::clicked, this, [this] { buttonSkip_Click(); });
    connect(buttonSkipToEnd, &QPushButton::clicked, this, [this] { buttonSkipToEnd_Click(); });
}

formTempComp::~formTempComp() = default;

// ---- Frame hooks ---------------------------------------------------------------------------

void formTempComp::ClearPendingFlags()
{
    pendingTuneDeck = false;
    pendingRawTemperature = false;
}

void formTempComp::OwnLoad()
{
    SetLabel(labelProg, "Getting Modem Settings...");
    SetLabel(labelFreq, "Please Wait");
    SetLabel(labelLevel, "......................");
    SetLabel(labelRssiA2D, "0");
    SetLabel(labelTemp, "0 C");
    SetLabel(labelSavedA2D, "0");
    buttonOK->setEnabled(true);
    tstPair = 1;
    tstLevel = 0;
    tstTemp = 0;
    readings.Stop();
    replyText.clear();
    rssiTempComp = TestRadSpecs.RssiTempComp;
    parmsTaken = false;
}

void formTempComp::ActivateNextStep()
{
    if (stepState == TempStepParmsRead)
        stepState = TempStepIdle;
    SendTuneDeck();
}

void formTempComp::ShowDirections()
{
    const std::size_t level = static_cast<std::size_t>(std::clamp<std::int16_t>(tstLevel, 0, 5));
    const std::size_t temp = static_cast<std::size_t>(std::clamp<std::int16_t>(tstTemp, 0, 5));
    SetLabel(labelFreq, Diagnostics::FormatRssiDbm(rssiTempComp.LevelPoint[level]) + " " +
                            RadioGeneral::FormatMHzUnit(calChannel.RxFreq));
    SetLabel(labelLevel, "Set Temperature Chamber to " + Convert::CStr(rssiTempComp.TempPoint[temp]) +
                             " C.");
    if (const auto saved = Calibration::TempCompReading(rssiTempComp, tstLevel, tstTemp))
        SetLabel(labelSavedA2D, Convert::CStr(*saved));
}

void formTempComp::TakeParms()
{
    DidararIVSynthesizer::GetChannelRadioParms(calChannel, modemParms, 0);
    Calibration::ApplyTestPoint(calChannel, TestRadSpecs, tstPair, 0, 0);
    SetLabel(labelProg, "Set Signal Generator to");
    ShowDirections();
    parmsTaken = true;
}

void formTempComp::RunPendingRequests()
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

void formTempComp::DiagnosticsTick()
{
    RequestRawTemperature();
}

// ---- Requests ------------------------------------------------------------------------------

void formTempComp::SendDeckBlock(std::int32_t state)
{
    if (state == TempStepDeckBlock0)
        ZoruvurTx::SendParameterBlock("TJDECK00SET 00:", calChannel, 0);
    else
        ZoruvurTx::SendParameterBlockAt("TJDECK00SET 01:", calChannel, 0, true);
}

void formTempComp::SendTuneDeck()
{
    if (stepState == TempStepIdle) {
        if (!IsActiveChild())
            return;
        // A deck type or range without tune points keeps the channel's own frequencies.
        Calibration::ApplyTestPoint(calChannel, TestRadSpecs, tstPair, 0, 0);
        DidararIVSynthesizer::SetChannelFromTable(calChannel, calChannel.RxFreq, calChannel.TxFreq,
                                                  tstPair);
        calChannel.TxSelect = false;
        SendAndAwait(TempStepDeckBlock0, [this] { SendDeckBlock(TempStepDeckBlock0); });
        pendingTuneDeck = false;
        return;
    }
    if (stepState == TempStepReadParms || stepState == TempStepParmsRead)
        return;
    pendingTuneDeck = true;
}

void formTempComp::RequestRawTemperature()
{
    if (stepState != TempStepIdle) {
        pendingRawTemperature = true;
    } else if (IsActiveChild()) {
        rule.StopTimer();
        SendText("GETRawTEMP");
        stepState = TempStepTemperature;
        retryCount = 0;
        replyText.clear();
        pendingRawTemperature = false;
    }
    CalWindowKit::EnsureRunning(*timerResponse);
}

// ---- Replies -------------------------------------------------------------------------------

void formTempComp::RxQspData(std::int16_t rxQspIndex)
{
    const QspRxEntry* entry = FindQspRxEntry(rxQspIndex);
    if (entry == nullptr || !IsTextReply(*entry))
        return;
    switch (stepState) {
    case TempStepDeckBlock0:
        if (!IsOkReply(*entry))
            return;
        rule.StopTimer();
        SendDeckBlock(TempStepDeckBlock1);
        stepState = TempStepDeckBlock1;
        rule.StartTimer();
        break;
    case TempStepDeckBlock1:
        if (!IsOkReply(*entry))
            return;
        rule.StopTimer();
        SetIdle();
        break;
    case TempStepTemperature: {
        rule.StopTimer();
        replyText += entry->data;
        const std::int16_t value = Diagnostics::ParseRawTemperatureReply(replyText);
        if (value != -1000) {
            SetLabel(labelTemp, Diagnostics::FormatTemperature(value));
            if (IsActiveChild()) {
                SendText("GETRawRSSI");
                stepState = TempStepRssi;
                retryCount = 0;
                replyText.clear();
            }
        }
        rule.StartTimer();
        break;
    }
    case TempStepRssi: {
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

void formTempComp::EnableOK()
{
    buttonOK->setEnabled(true);
    if (loaded)
        buttonOK->setFocus();
}

void formTempComp::TakeRssi(std::int16_t value)
{
    SetLabel(labelRssiA2D, Convert::CStr(value));
    SetIdle();
    if (!readings.Add(value))
        return;
    EnableOK();
    if (const auto mean = readings.Mean())
        Calibration::StoreTempCompPoint(rssiTempComp, tstLevel, tstTemp, *mean);
    if (Calibration::AdvanceTempCompPoint(tstLevel, tstTemp))
        FinishCompensation();
    else
        ShowDirections();
}

// ---- Time-outs -----------------------------------------------------------------------------

void formTempComp::ResponseTimeout()
{
    const std::int32_t state = stepState;
    switch (state) {
    case TempStepDeckBlock0:
    case TempStepDeckBlock1:
        ResendOrGiveUp([this, state] { SendDeckBlock(state); }, [this] { SetIdle(); });
        break;
    case TempStepTemperature:
    case TempStepRssi:
        ResendOrGiveUp(
            [this] {
                stepState = TempStepIdle;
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

// ---- Buttons and the end of a run -----------------------------------------------------------

void formTempComp::buttonOK_Click()
{
    readings.Start();
    buttonOK->setEnabled(false);
}

void formTempComp::buttonSkip_Click()
{
    if (!Calibration::AdvanceTempCompPoint(tstLevel, tstTemp)) {
        ShowDirections();
        return;
    }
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
    FinishCompensation();
}

void formTempComp::FinishCompensation()
{
    if (AskYesNo("Do you want to Build the RSSI Temperature Compensation Table with the Current "
                 "Data Points taken (NOT the Current Test File)?")) {
        rssiTempComp.TableID = Diagnostics::TodayAgeStamp();
        TestRadSpecs.RssiTempComp = rssiTempComp;
        Tables::BuildTempCompPoints(modemParms.Table, TestRadSpecs);
        Tables::BuildRssiTempTable(modemParms.Table, TestRadSpecs);
    } else if (AskYesNo("Do you want to Build the RSSI Temperature Compensation Table with the "
                        "Current Test File?")) {
        Tables::BuildRssiTempTable(modemParms.Table, TestRadSpecs);
    }
    if (AskYesNo("Do you want to Program the RSSI Temperature Compensation Table?")) {
        if (parmsTaken) {
            Calibration::CopyTempTableToTables(modemParms.Table, TestRadSpecs.RssiTempComp);
            modemParms.Table.RssiTempTableID = TestRadSpecs.RssiTempComp.TableID;
            TransferParms = modemParms;
            CalWindowKit::StartParmJob(ParmJob::WriteTuneTables, false);
        } else {
            Platform::MsgBox(CalWindowKit::ParmsNotReadMessage);
        }
    }
    stepState = TempStepIdle;
    Unload();
}

void formTempComp::buttonClear_Click()
{
    if (!AskYesNo("Do you want to Clear (use default) RSSI Temp Comp Table?"))
        return;
    if (!parmsTaken) {
        Platform::MsgBox(CalWindowKit::ParmsNotReadMessage);
        return;
    }
    Tables::ClearTable(modemParms.Table, TableKindRssiTemp);
    TransferParms = modemParms;
    CalWindowKit::StartParmJob(ParmJob::WriteTuneTables);
    stepState = TempStepIdle;
    Unload();
}

void formTempComp::buttonCancel_Click()
{
    if ((tstLevel != 0 || tstTemp != 0) &&
        !AskYesNo("Do you want to Cancel and lose the Data Points taken?"))
        return;
    stepState = TempStepIdle;
    Unload();
}
