#include "calibration/ui/formprogpwr.h"

#include "calibration/ui/calwindowkit.h"
#include "diagnostics/levelconv.h"
#include "diagnostics/replyparsers.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/ui/keys.h"
#include "modem/ui/modemwindowkit.h"
#include "modem/zoruvurtx.h"
#include "modem/zoruvurtxblocks.h"
#include "paramui/parmjobs.h"
#include "platform/dialogs.h"
#include "radio/imageradio.h"
#include "radio/radionames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using CalWindowKit::MakeLabel;
using CalWindowKit::SetLabel;

namespace {

FrameOptions ProgPwrOptions()
{
    FrameOptions options;
    options.parmMode = 2;
    options.hasDiagnosticsTimer = true;
    options.timersCheckSocketDialog = false;
    options.refusesZoruvurM = true;
    return options;
}

constexpr const char* StartTxText = "Hit OK to Start Tx'ing";

} // namespace

formProgPwr::formProgPwr() : CommandWindowFrame("formProgPwr", ProgPwrOptions())
{
    setWindowTitle("Calibrate Power Table");
    SetKeyPreview(true);

    labelProg = MakeLabel(this, "labelProg", "Getting Modem Settings...");
    labelFreq = MakeLabel(this, "labelFreq", "Please Wait");
    labelLevel = MakeLabel(this, "labelLevel", "......................");
    labelPwrAdj = MakeLabel(this, "labelPwrAdj", "0");
    labelPwrAdjHex = MakeLabel(this, "labelPwrAdjHex", "0x00");
    labelPwrA2D = MakeLabel(this, "labelPwrA2D", "0");
    labelPwrA2DHex = MakeLabel(this, "labelPwrA2DHex", "0x00");
    buttonOK = ModemWindowKit::MakeButton(*this, "buttonOK", "&OK");
    buttonClear = ModemWindowKit::MakeButton(*this, "buttonClear", "C&lear");
    buttonCancel = ModemWindowKit::MakeButton(*this, "buttonCancel", "&Cancel");
    CalWindowKit::BindDefaultAndCancel(*this, buttonOK, buttonCancel);

    auto* values = new QGridLayout;
    values->addWidget(MakeLabel(this, nullptr, "Power Adjust:"), 0, 0);
    values->addWidget(labelPwrAdj, 0, 1);
    values->addWidget(labelPwrAdjHex, 0, 2);
    values->addWidget(MakeLabel(this, nullptr, "Power A/D Value:"), 1, 0);
    values->addWidget(labelPwrA2D, 1, 1);
    values->addWidget(labelPwrA2DHex, 1, 2);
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

formProgPwr::~formProgPwr() = default;

// ---- Frame hooks ---------------------------------------------------------------------------

void formProgPwr::ClearPendingFlags()
{
    pendingTuneDeck = false;
    pendingTxOn = false;
    pendingTxOff = false;
    pendingRawPower = false;
}

void formProgPwr::OwnLoad()
{
    SetLabel(labelProg, "Getting Modem Settings...");
    SetLabel(labelFreq, "Please Wait");
    SetLabel(labelLevel, "......................");
    SetLabel(labelPwrAdj, "0");
    SetLabel(labelPwrAdjHex, "0x00");
    SetLabel(labelPwrA2D, "0");
    SetLabel(labelPwrA2DHex, "0x00");
    buttonOK->setEnabled(true);
    txOn = false;
    tunePoint = 1;
    calPoint = 0;
    readings.Stop();
    powerCalPoints = TestRadSpecs.PowerCalPoints;
    parmsTaken = false;
}

void formProgPwr::ActivateNextStep()
{
    if (stepState == PwrStepParmsRead)
        stepState = PwrStepIdle;
    SendTuneDeck();
}

void formProgPwr::TakeParms()
{
    DidararIVSynthesizer::GetChannelRadioParms(calChannel, modemParms, 0);
    Calibration::ApplyTestPoint(calChannel, TestRadSpecs, tunePoint, rxFreqOffset, txFreqOffset);
    DidararIVSynthesizer::SetChannelFromTable(calChannel, calChannel.RxFreq, calChannel.TxFreq,
                                              tunePoint);
    SetLabel(labelProg, "Modem will Transmit on");
    SetLabel(labelFreq, RadioGeneral::FormatMHzUnit(calChannel.TxFreq));
    SetLabel(labelLevel, StartTxText);
    parmsTaken = true;
}

void formProgPwr::RunPendingRequests()
{
    if (pendingTuneDeck) {
        pendingTuneDeck = false;
        SendTuneDeck();
    }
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

void formProgPwr::Advance(std::int32_t state, const std::function<void()>& send)
{
    rule.StopTimer();
    stepState = state;
    send();
    rule.StartTimer();
}

void formProgPwr::ShowPowerSetting()
{
    SetLabel(labelPwrAdj, Convert::CStr(calChannel.PwrSet));
    SetLabel(labelPwrAdjHex, "0x" + General::Hex2(calChannel.PwrSet));
}

void formProgPwr::SendTuneDeck()
{
    if (stepState == PwrStepIdle) {
        if (!IsActiveChild())
            return;
        calChannel.TxSelect = txOn;
        SendAndAwait(PwrStepDeckTxOff, [] { SendText("TXOFF"); });
        ShowPowerSetting();
        pendingTuneDeck = false;
        return;
    }
    if (stepState == PwrStepReadParms || stepState == PwrStepParmsRead)
        return;
    pendingTuneDeck = true;
}

void formProgPwr::SendDeckBlock(std::int32_t state)
{
    if (state == PwrStepDeckBlock0)
        ZoruvurTx::SendParameterBlock("TJDECK00SET 00:", calChannel, 0);
    else
        ZoruvurTx::SendParameterBlockAt("TJDECK00SET 01:", calChannel, 0, true);
}

void formProgPwr::SendTxOn()
{
    txOn = true;
    if (stepState != PwrStepIdle) {
        pendingTxOn = true;
        return;
    }
    SendAndAwait(PwrStepTxOn, [] { SendText("TXON 5"); });
    pendingTxOn = false;
}

void formProgPwr::SendTxOff()
{
    txOn = false;
    if (stepState != PwrStepIdle) {
        pendingTxOff = true;
        return;
    }
    SendAndAwait(PwrStepTxOff, [] { SendText("TXOFF"); });
    pendingTxOff = false;
}

void formProgPwr::RequestRawPower()
{
    if (stepState != PwrStepIdle) {
        pendingRawPower = true;
    } else if (IsActiveChild()) {
        rule.StopTimer();
        SendText("GETRawFWPOWER");
        stepState = PwrStepReading;
        retryCount = 0;
        replyText.clear();
        pendingRawPower = false;
    }
    CalWindowKit::EnsureRunning(*timerResponse);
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
    const QspRxEntry* entry = FindQspRxEntry(rxQspIndex);
    if (entry == nullptr || !IsTextReply(*entry))
        return;
    if (stepState == PwrStepReading) {
        rule.StopTimer();
        replyText += entry->data;
        const std::int16_t value = Diagnostics::ParseRawForwardPowerReply(replyText);
        if (value == -1) {
            rule.StartTimer();
            return;
        }
        TakeReading(value);
        return;
    }
    if (!IsOkReply(*entry))
        return;
    switch (stepState) {
    case PwrStepDeckTxOff:
        Advance(PwrStepDeckBlock0, [this] { SendDeckBlock(PwrStepDeckBlock0); });
        break;
    case PwrStepDeckBlock0:
        Advance(PwrStepDeckBlock1, [this] { SendDeckBlock(PwrStepDeckBlock1); });
        break;
    case PwrStepDeckBlock1:
        rule.StopTimer();
        if (txOn) {
            stepState = PwrStepIdle;
            SendTxOn();
        } else {
            SetIdle();
        }
        break;
    case PwrStepTxOff:
    case PwrStepTxOn:
        rule.StopTimer();
        SetIdle();
        break;
    case PwrStepFinalTxOff:
        rule.StopTimer();
        SaveTable();
        break;
    default:
        break;
    }
}

void formProgPwr::EnableOK()
{
    buttonOK->setEnabled(true);
    if (loaded)
        buttonOK->setFocus();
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
    SendAndAwait(PwrStepFinalTxOff, [] { SendText("TXOFF"); });
}

// ---- Time-outs -----------------------------------------------------------------------------

void formProgPwr::ResponseTimeout()
{
    const std::int32_t state = stepState;
    auto idle = [this] { SetIdle(); };
    auto okThenIdle = [this] {
        EnableOK();
        SetIdle();
    };
    switch (state) {
    case PwrStepDeckTxOff:
        ResendOrGiveUp([] { SendText("TXOFF"); }, idle);
        break;
    case PwrStepDeckBlock0:
    case PwrStepDeckBlock1:
        ResendOrGiveUp([this, state] { SendDeckBlock(state); }, idle);
        break;
    case PwrStepTxOff:
        ResendOrGiveUp([this] { stepState = PwrStepIdle; SendTxOff(); }, idle);
        break;
    case PwrStepTxOn:
        ResendOrGiveUp([this] { stepState = PwrStepIdle; SendTxOn(); }, idle);
        break;
    case PwrStepReading:
        ResendOrGiveUp([this] { stepState = PwrStepIdle; RequestRawPower(); }, okThenIdle, false);
        break;
    case PwrStepFinalTxOff:
        ResendOrGiveUp([] { SendText("TXOFF"); }, okThenIdle, false);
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
    if (!txOn) {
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
    if (CalWindowKit::AskYesNo("Do you want to Save Power Table?")) {
        TestRadSpecs.PowerCalPoints = powerCalPoints;
        if (parmsTaken) {
            Diagnostics::BuildLevelCurve(modemParms.Table, powerCalPoints);
            modemParms.Tune.PwrCalAdj = PowerCalAdjAfterSave;
            TransferParms = modemParms;
            CalWindowKit::StartParmJob(ParmJob::WriteTuneTables);
        } else {
            Platform::MsgBox(CalWindowKit::ParmsNotReadMessage);
        }
    }
    stepState = PwrStepIdle;
    Unload();
}

void formProgPwr::buttonClear_Click()
{
    if (!CalWindowKit::AskYesNo("Do you want to Clear (use default) Power Curve Settings?"))
        return;
    if (!parmsTaken) {
        Platform::MsgBox(CalWindowKit::ParmsNotReadMessage);
        return;
    }
    Tables::ClearTable(modemParms.Table, TableKindPower);
    TransferParms = modemParms;
    CalWindowKit::StartParmJob(ParmJob::WriteTuneTables);
    stepState = PwrStepIdle;
    Unload();
}

void formProgPwr::buttonCancel_Click()
{
    Unload();
}
