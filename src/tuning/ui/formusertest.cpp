#include "tuning/ui/formusertest.h"

#include "diagnostics/levelmeter.h"

#include "tuning/ui/readingdisplay.h"

#include "diagnostics/diagdecoders.h"
#include "diagnostics/replyparsers.h"
#include "foundation/modes.h"
#include "foundation/ui/quitboxgate.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/panel3d.h"
#include "foundation/ui/textnum.h"
#include "foundation/ui/windowservices.h"
#include "link/classcomm.h"
#include "modem/globalx.h"
#include "modem/ui/modemwindowkit.h"
#include "modem/ui/unitwriter.h"
#include "modem/zoruvurtx.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

FrameOptions UserTestOptions()
{
    FrameOptions options;
    options.parmMode = 1;
    options.followsDsr = true;
    options.dsrLowState = StepModemAbsent;
    options.dsrHighState = StepModemBack;
    options.hasDiagnosticsTimer = true;
    options.timersCheckSocketDialog = false;
    return options;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption)
{
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    if (name != nullptr)
        label->setObjectName(name);
    return label;
}

constexpr std::int16_t EnqWaitLimit = 4;

} // namespace

formUserTest::formUserTest() : CommandWindowFrame("formUserTest", UserTestOptions())
{
    setWindowTitle("User Test");
    SetKeyPreview(true);
    meter_ = std::make_unique<ReadingDisplay::LevelMeterOf<formUserTest>>(*this);

    comboSelectedChan = new QComboBox(this);
    comboSelectedChan->setObjectName("comboSelectedChan");
    for (int channel = 1; channel <= 16; ++channel)
        comboSelectedChan->addItem(QString::number(channel), channel - 1);
    comboTransmitMode = new QComboBox(this);
    comboTransmitMode->setObjectName("comboTransmitMode");
    comboTransmitMode->addItem("Tone", 1);
    comboTransmitMode->addItem("Mod Balance", 3);
    comboTransmitMode->addItem("Random Data", 4);
    comboTransmitMode->addItem("No Modulation", 5);

    auto makeFreq = [this](const char* name) {
        auto* field = new TextNum(this);
        field->setObjectName(name);
        field->setNumtype(TextNum::TypeFrequency);
        field->setNumformat("0.000000");
        field->setNummin(100);
        field->setNummax(999);
        field->setMaxlength(10);
        field->SetSteps(0.01, 0.1, 1, 10);
        field->setLocked(true);
        connect(field, &TextNum::BeginDrag, field, [field] { field->Drag(); });
        return field;
    };
    textRxFreq = makeFreq("textRxFreq");
    textTxFreq = makeFreq("textTxFreq");

    buttonProgSelectedChan =
        ModemWindowKit::MakeButton(*this, "buttonProgSelectedChan", "&Program Selected Chan");
    buttonClose = ModemWindowKit::MakeButton(*this, "buttonClose", "&Close");
    checkDbmPwr = new QCheckBox("Power in d&Bm", this);
    checkDbmPwr->setObjectName("checkDbmPwr");
    checkPeakAndRevPwr = new QCheckBox("&Vpp", this);
    checkPeakAndRevPwr->setObjectName("checkPeakAndRevPwr");
    labelTitleLevel = MakeLabel(this, "labelTitleLevel", "RSSI");
    labelCurrentLevel = MakeLabel(this, "labelCurrentLevel", "-130 dBm");
    panelCurrentLevel = new Panel3D(this);
    panelCurrentLevel->setObjectName("panelCurrentLevel");
    panelCurrentLevel->setMinimumSize(200, 20);

    frameDiags = new QGroupBox("Diagnostics:", this);
    frameDiags->setObjectName("frameDiags");
    labelXcvrStatus = MakeLabel(frameDiags, "labelXcvrStatus", "Rx'ing");
    labelUnitId = MakeLabel(frameDiags, "labelUnitId", "0");
    labelRssiLevel = MakeLabel(frameDiags, "labelRssiLevel", "0 dBm");
    labelFwdPwr = MakeLabel(frameDiags, "labelFwdPwr", "0.0 W");
    labelRevPwr = MakeLabel(frameDiags, "labelRevPwr", "0.0 W");
    labelTemperature = MakeLabel(frameDiags, "labelTemperature", "0 C");
    labelBatteryVoltage = MakeLabel(frameDiags, "labelBatteryVoltage", "0.0 V");
    labelAnalog1 = MakeLabel(frameDiags, "labelAnalog1", "0.0 V");
    labelAnalog2 = MakeLabel(frameDiags, "labelAnalog2", "0.0 V");
    labelPreambleGood = MakeLabel(frameDiags, "labelPreambleGood", "0");
    labelPreambleTotal = MakeLabel(frameDiags, "labelPreambleTotal", "0");
    const std::pair<const char*, QLabel*> statusRows[] = {
        {"XCVR Status:", labelXcvrStatus},      {"Unit ID:", labelUnitId},
        {"RSSI Level:", labelRssiLevel},        {"Forward Power:", labelFwdPwr},
        {"Reverse Power:", labelRevPwr},        {"Temperature:", labelTemperature},
        {"Battery Voltage:", labelBatteryVoltage}, {"External I/O 1:", labelAnalog1},
        {"External I/O 2:", labelAnalog2},      {"Preamble Good:", labelPreambleGood},
        {"Preamble Total:", labelPreambleTotal},
    };
    auto* diagGrid = new QGridLayout(frameDiags);
    int row = 0;
    for (const auto& [caption, value] : statusRows) {
        diagGrid->addWidget(MakeLabel(frameDiags, nullptr, caption), row, 0);
        diagGrid->addWidget(value, row, 1);
        ++row;
    }
    labelHelp[0] = MakeLabel(this, "labelHelp", "F5: Tx on Tx Freq");
    labelHelp[1] = MakeLabel(this, "labelHelp", "F6: Rx on Rx Freq");
    labelTxOffStatus = MakeLabel(this, "labelTxOffStatus", "");
    labelTxOffStatus->setWordWrap(true);
    labelTxOffStatus->hide();

    auto* chanLabel = MakeLabel(this, nullptr, "Se&lected Channel:");
    chanLabel->setBuddy(comboSelectedChan);
    auto* modeLabel = MakeLabel(this, nullptr, "Tx Mo&de:");
    modeLabel->setBuddy(comboTransmitMode);
    auto* inputs = new QGridLayout;
    inputs->addWidget(chanLabel, 0, 0);
    inputs->addWidget(comboSelectedChan, 0, 1);
    inputs->addWidget(modeLabel, 1, 0);
    inputs->addWidget(comboTransmitMode, 1, 1);
    inputs->addWidget(MakeLabel(this, nullptr, "Rx Frequency:"), 2, 0);
    inputs->addWidget(textRxFreq, 2, 1);
    inputs->addWidget(MakeLabel(this, nullptr, "Tx Frequency:"), 3, 0);
    inputs->addWidget(textTxFreq, 3, 1);
    auto* level = new QVBoxLayout;
    level->addWidget(labelTitleLevel);
    level->addWidget(labelCurrentLevel);
    level->addWidget(panelCurrentLevel);
    level->addWidget(checkPeakAndRevPwr);
    level->addWidget(checkDbmPwr);
    level->addWidget(labelHelp[0]);
    level->addWidget(labelHelp[1]);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(buttonProgSelectedChan);
    buttons->addStretch();
    buttons->addWidget(buttonClose);
    auto* top = new QHBoxLayout;
    top->addLayout(inputs);
    top->addLayout(level);
    top->addWidget(frameDiags);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(labelTxOffStatus);
    layout->addLayout(buttons);

    connect(comboSelectedChan, &QComboBox::currentIndexChanged, this,
            [this](int) { comboSelectedChan_Click(); });
    connect(buttonProgSelectedChan, &QPushButton::clicked, this,
            [this] { buttonProgSelectedChan_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    connect(checkPeakAndRevPwr, &QCheckBox::toggled, this, [this](bool) { checkPeakAndRevPwr_Click(); });
}

formUserTest::~formUserTest() = default;

// ---- Load, activation, parameters ----------------------------------------------------------

void formUserTest::ClearPendingFlags()
{
    selectPending = false;
    programPending = false;
    txOnPending = false;
    txOffPending = false;
    endPending = false;
    offAsked_.reset();
}

void formUserTest::OwnLoad()
{
    // The status values' column holds the widest value a reading shows from the start, at the
    // font the window has now: the window opens at one size whatever the panel showed at its
    // last opening, and a reading never shows cut off.
    const QFontMetrics metrics = labelRssiLevel->fontMetrics();
    int widest = 0;
    for (const char* sample : {"-130 dBm", "-30.0 dBm", "3276.7 W", "25.5 V", "-128 C", "Tx'ing"})
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(sample)));
    for (QLabel* value : {labelXcvrStatus, labelUnitId, labelRssiLevel, labelFwdPwr, labelRevPwr,
                          labelTemperature, labelBatteryVoltage, labelAnalog1, labelAnalog2,
                          labelPreambleGood, labelPreambleTotal})
        value->setMinimumWidth(widest);

    transmitting = false;
    UpdateLevelMeter();
    ShowSwitchOffStatus();
    offOwed_ = false;
    keyedUnit_.reset();
    leftAtQuit_ = false;
    activateAfterOff_ = false;
    chosenChannel_.reset();
    unitChannel_.reset();
    diagnosticsOn = true;
    channelSelectEnabled = false;
    comboSelectedChan->setEnabled(false);
    buttonProgSelectedChan->setEnabled(false);
    comboTransmitMode->setCurrentIndex(0);
}

void formUserTest::ActivateNextStep()
{
    // A unit not read since DSR fell or the device changed is read before anything goes to
    // it (the return's ticks may have been held while the window was behind).
    if (UnitEventSinceRead() &&
        (stepState == StepIdle || stepState == StepModemAbsent || stepState == StepModemBack)) {
        ReadCurrentParms();
        return;
    }
    // The switch-off of a unit read while the window was behind goes on; its answer brings
    // the activation step.
    if (stepState == StepTxOff && activateAfterOff_)
        return;
    if (stepState == StepParmsRead) {
        stepState = StepIdle;
        if (offOwed_) {
            // The unit read after the line event is switched off first; the channel is put
            // into use once it has answered.
            selectPending = channelSelectEnabled;
            SwitchOffUnitRead();
            return;
        }
        if (channelSelectEnabled)
            SelectChannel();
        else
            SetIdle();
        return;
    }
    SetIdle();
}

void formUserTest::UpdateParms(bool& parmsWereFound, bool& typeMismatch)
{
    CommandWindowFrame::UpdateParms(parmsWereFound, typeMismatch);
    // Taken while another window is in front: the unit is switched off now, not at the
    // window's next activation.
    if (loaded && offOwed_ && stepState == StepParmsRead && !closeWhenUnitBack) {
        activateAfterOff_ = true;
        SwitchOffUnitRead();
    }
}

void formUserTest::SwitchOffUnitRead()
{
    // offOwed_ stays set while a box below is open: nothing is polled meanwhile.
    const ExpectedUnit keyed = keyedUnit_.value_or(ExpectedUnit());
    const std::int32_t step = stepState;
    const LinkEventCounts readAt = readAt_;
    const auto lineChanged = [readAt] { return EventCountsOf(CommandRetryRule::Link()) != readAt; };
    if (unitFound == ExpectedUnit::Verdict::OtherSerial) {
        // The unit keyed is not on the cable: the link remembers it (this unit is known not to
        // be it), and the read that finds it again switches it off. A unit the window let go of
        // already (its read did) is remembered once.
        if (transmitterKeyed)
            RememberUnitKeyed(keyed, readAt);
        transmitterKeyed = false;
        // This box is the word about the unit keyed, unless that was said already.
        if (TakeKeyedUnitWord(keyed))
            Platform::MsgBox(General::OtherUnitText(modemParms.Identity, unitHeldBefore, true) +
                                 (KeyedUnitsAtQuit::QuitUnderWay() ? OtherUnitReadAtQuitTail : OtherUnitReadTail),
                             Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation);
    } else if (unitFound == ExpectedUnit::Verdict::MayBeOther && transmitterKeyed) {
        // The operator answered at the read already (the frame's question about the unit keyed):
        // that answer stands, and a No there has left the unit keyed to the link. Else he is
        // asked now, the unit on the cable switched off first.
        std::optional<bool> said = KeyedUnitAnswerAt(readAt);
        if (!said) {
            SwitchOffUnitReadFirst(readAt);
            // In the program's quit the question says what the quit does, and a unit the
            // operator agreed there to leave is not asked about again.
            said = AnswerAgreedAtQuit(keyed);
            if (!said) {
                const bool bothWithout = unitHeldBefore == 0 && modemParms.Identity.serialNumber == 0;
                said = General::AskSameUnit(
                    KeyedUnitSameQuestion(unitHeldBefore, bothWithout, unitGivenBefore) +
                    (KeyedUnitsAtQuit::QuitUnderWay() ? SameKeyedUnitAtQuitTail : KeyedUnitReadTail));
            }
            NoteKeyedUnitAnswer(readAt, *said);
        }
        // Unless the operator says the unit on the cable is the one keyed (and it is still
        // there), the unit keyed is remembered below the windows for its own return; the
        // answer stands for this return of the unit on the cable.
        const bool changed = lineChanged();
        if ((!*said || changed) && transmitterKeyed) {
            RememberUnitKeyed(keyed, changed ? std::nullopt : std::optional<LinkEventCounts>(readAt));
            transmitterKeyed = false;
        }
    }
    // A unit the serial numbers cannot tell from the unit keyed, after the window let go of
    // that unit (a line event behind its question): the link remembers it, and the read
    // service asks about it at the read and switches the unit off; the window asks nothing
    // more about this return.
    offOwed_ = false;
    keyedUnit_.reset();
    ShowSwitchOffOwed();
    // The line changed behind a box, or the window was closed or read again meanwhile: the
    // unit read is gone or read anew, and the unit keyed is the link's to switch off.
    if (!loaded || stepState != step || lineChanged()) {
        activateAfterOff_ = false;
        return;
    }
    txOffPending = false;
    // Switched off at this read already, once the unit has acknowledged it: before the question
    // about it, or by the operator's F6 before the read; or by the read itself (it found, or
    // asked about, a unit left keyed, and resent its switch-off as any command). A switch-off
    // sent aside and not acknowledged is sent again here, awaited as any step.
    if (SwitchOffAcknowledgedAt(readAt) || GlobalWindow<formParmsGetCurrent>().SwitchOffAcknowledgedAt(readAt)) {
        EndSwitchOff();
        return;
    }
    SendAndAwait(StepTxOff, [this] { SendText("TXOFF"); });
}

void formUserTest::EndSwitchOff()
{
    if (std::exchange(activateAfterOff_, false)) {
        stepState = StepParmsRead;
        if (IsActiveChild())
            ActivateNextStep();
        return;
    }
    SetIdle();
}

void formUserTest::TakeParms()
{
    channelSelectEnabled = false;
    const bool sixteen = GlobalX::SupportsSixteenChannels(modemParms.Identity);
    int index = sixteen ? modemParms.Dev0.SelectedChannelIndex : 0;
    if (sixteen && index >= 0 && index < ChannelCount)
        index = ChannelShownAtRead(index);
    else
        chosenChannel_.reset();
    if (index >= 0 && index < ChannelCount) {
        comboSelectedChan->setCurrentIndex(index);
        ShowChannelFreqs(index);
    }
    channelSelectEnabled = sixteen;
    comboSelectedChan->setEnabled(sixteen);
    buttonProgSelectedChan->setEnabled(sixteen);
    // A close that waits for the unit keyed ends the keying itself.
    if (closeWhenUnitBack || Closing()) {
        offOwed_ = false;
        keyedUnit_.reset();
    }
    readAt_ = GlobalWindow<formParmsGetCurrent>().ReadStartCounts().value_or(
        EventCountsOf(CommandRetryRule::Link()));
    // The unit on the cable has been read: what F6 did before the read is no longer shown.
    ShowSwitchOffStatus();
    if (leftAtQuit_)
        ShowSwitchOffOwed();
}

std::string formUserTest::ChoiceNotKeptTail(int chosen, int unitsOwn)
{
    return "\r\nChannel " + std::to_string(chosen + 1) +
           ", chosen in the Selected Channel list and not programmed, was not kept: the list shows "
           "Channel " + std::to_string(unitsOwn + 1) +
           ", the Selected Channel of the Modem on the cable. Choose the channel again to test or "
           "program it on this Modem.";
}

int formUserTest::ChannelShownAtRead(int unitsOwn)
{
    unitChannel_ = unitsOwn;
    const std::optional<int> chosen = chosenChannel_;
    if (!chosen)
        return unitsOwn;
    // The same unit (no other serial number, nor a unit the serial numbers cannot tell from it
    // after a line event unless the operator said at this read that it is the unit keyed): the
    // choice stays, over the unit's own channel, until programmed.
    const LinkEventCounts readStart = GlobalWindow<formParmsGetCurrent>().ReadStartCounts().value_or(
        EventCountsOf(CommandRetryRule::Link()));
    if (unitFound == ExpectedUnit::Verdict::Same ||
        (unitFound == ExpectedUnit::Verdict::MayBeOther && KeyedUnitAnswerAt(readStart).value_or(false)))
        return *chosen;
    chosenChannel_.reset();
    if (*chosen == unitsOwn || Closing())
        return unitsOwn;
    std::string text = General::OtherUnitText(modemParms.Identity, unitHeldBefore,
                                              unitFound == ExpectedUnit::Verdict::OtherSerial) +
                       ChoiceNotKeptTail(*chosen, unitsOwn);
    // The word that the unit keyed may still be transmitting waits for this same read: one box
    // says both, that word first (where it names the unit the choice was made on, the units
    // are not named twice).
    if (std::optional<KeyedUnitWord::WaitingWord> word = TakeWaitingKeyedUnitWord())
        text = word->unit.Serial() == unitHeldBefore ? word->text + ChoiceNotKeptTail(*chosen, unitsOwn)
                                                     : word->text + "\r\n" + text;
    Platform::MsgBox(text, Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation);
    return unitsOwn;
}

void formUserTest::NoteChannelChosen(int index)
{
    if (unitChannel_ == index)
        chosenChannel_.reset();
    else
        chosenChannel_ = index;
}

void formUserTest::NoteChannelProgrammed()
{
    unitChannel_ = programIndex_;
    if (chosenChannel_ == programIndex_)
        chosenChannel_.reset();
}

void formUserTest::ReadCurrentParms()
{
    CommandWindowFrame::ReadCurrentParms();
}

void formUserTest::RxDsrChange(bool& dsrFlag)
{
    if (!dsrFlag && loaded)
        KeyingEndedByLineEvent();
    else if (loaded && std::exchange(offAsked_, std::nullopt))
        ShowSwitchOffStatus(); // a unit is back on the cable: F6 now reaches it
    CommandWindowFrame::RxDsrChange(dsrFlag);
}

void formUserTest::LinkDeviceChanged(bool present)
{
    if (loaded)
        KeyingEndedByLineEvent();
    CommandWindowFrame::LinkDeviceChanged(present);
}

void formUserTest::LinkTransmitterOff(std::uint64_t commandOrder)
{
    const bool keyed = transmitterKeyed;
    CommandWindowFrame::LinkTransmitterOff(commandOrder);
    if (keyed && !transmitterKeyed && loaded)
        ShowKeyingEnded();
    // The unit on the cable may have acknowledged the switch-off F6 sent it before its read.
    if (loaded && offAsked_)
        ShowSwitchOffStatus();
    // A unit left at the quit may be the one that confirmed.
    if (loaded && leftAtQuit_)
        ShowSwitchOffOwed();
}

void formUserTest::KeyingLeftAtQuit()
{
    offOwed_ = false;
    keyedUnit_.reset();
    leftAtQuit_ = UnitLetGo().has_value();
    ShowKeyingEnded();
    ShowSwitchOffOwed();
}

void formUserTest::KeyingEndedByKeeper()
{
    offOwed_ = false;
    keyedUnit_.reset();
    ShowKeyingEnded();
    ShowSwitchOffOwed();
}

bool formUserTest::LeftUnitMayBeOn() const
{
    if (!leftAtQuit_ || !UnitLetGo())
        return false;
    const classComm& link = CommandRetryRule::Link();
    const LinkEventCounts now = EventCountsOf(link);
    if (GlobalWindow<formParmsGetCurrent>().LastUnitReadAt() == now)
        return false;
    const ExpectedUnit& left = *UnitLetGo();
    const std::vector<classComm::KeyedUnitLeft>& marks = link.KeyedUnitsLeft();
    return std::any_of(marks.begin(), marks.end(), [&](const classComm::KeyedUnitLeft& mark) {
        const bool same = left.Serial() != 0 ? mark.unit.Serial() == left.Serial() : mark.unit.SameAs(left);
        return same && !mark.Known(now);
    });
}

void formUserTest::ShowSwitchOffOwed()
{
    if (offOwed_ || LeftUnitMayBeOn()) {
        meter_->SetXcvrStatusCaption(Diagnostics::TxMayBeOnStatus);
        return;
    }
    if (labelXcvrStatus->text() == QLatin1String(Diagnostics::TxMayBeOnStatus))
        UpdateLevelMeter();
}

void formUserTest::ShowKeyingEnded()
{
    txOnPending = false;
    if (transmitting) {
        transmitting = false;
        UpdateLevelMeter();
    }
}

void formUserTest::KeyingEndedByLineEvent()
{
    // The unit that may be keyed is the one the window read last (any unit when it has read
    // none); a second event before the read keeps the first one's.
    if ((transmitterKeyed || offOwed_) && !Closing()) {
        if (!offOwed_)
            keyedUnit_ = heldUnit.Expected();
        offOwed_ = true;
    }
    activateAfterOff_ = false;
    ShowKeyingEnded();
    ShowSwitchOffOwed();
    // What F6 did concerned the unit on the cable before this event.
    if (std::exchange(offAsked_, std::nullopt))
        ShowSwitchOffStatus();
}

void formUserTest::ShowChannelFreqs(int index)
{
    if (index < 0 || index >= ChannelCount)
        return;
    const ChannelFreqEntry& entry = modemParms.Freq[static_cast<std::size_t>(index)];
    textTxFreq->SetValue(entry.TxFreq);
    textRxFreq->SetValue(entry.RxFreq);
}

// ---- Requests ------------------------------------------------------------------------------

void formUserTest::RunPendingRequests()
{
    if (endPending) {
        endPending = false;
        EndTest();
    }
    if (selectPending) {
        selectPending = false;
        SelectChannel();
    }
    if (programPending) {
        programPending = false;
        ProgramSelectedChannel();
    }
    if (txOnPending) {
        txOnPending = false;
        TransmitOn();
    }
    if (txOffPending) {
        txOffPending = false;
        TransmitOff();
    }
}

void formUserTest::SelectChannel()
{
    if (stepState == StepReadParms || stepState == StepParmsRead)
        return; // the channel is put into use when the parameters have been taken
    if (stepState != StepIdle) {
        selectPending = true;
        return;
    }
    const int index = comboSelectedChan->currentIndex();
    if (!IsActiveChild() || index < 0 || index >= ChannelCount)
        return;
    // Another window's writing job has the unit: the selection (a setting the unit keeps until
    // a save) would go into that job and be saved by it; it follows once the job has ended.
    if (!UnitFreeOrWait([this] { SelectChannel(); })) {
        selectPending = true;
        return;
    }
    SendAndAwait(StepSelectChannel, [index] {
        ZoruvurTx::SendCommandPair("DEV00SET ", SelectedChannelParm, static_cast<std::int16_t>(index), 0);
    });
    selectPending = false;
}

void formUserTest::ProgramSelectedChannel()
{
    if (stepState == StepReadParms || stepState == StepParmsRead)
        return;
    if (stepState != StepIdle) {
        programPending = true;
        return;
    }
    const int index = comboSelectedChan->currentIndex();
    if (!IsActiveChild() || index < 0 || index >= ChannelCount)
        return;
    // Another window's job that writes to the unit has it: refused with a word naming it.
    if (!UnitWriter::JobMayStart(this))
        return;
    CommandRetryRule::Link().NoteParmWriteSent();
    programIndex_ = static_cast<std::int16_t>(index);
    SendAndAwait(StepProgramChannel, [this] { SendProgramChannel(); });
    programPending = false;
}

void formUserTest::SendProgramChannel()
{
    ZoruvurTx::SendCommandPair("DEV00NOVSET ", SelectedChannelParm, programIndex_, 0);
}

std::int16_t formUserTest::SelectedTransmitMode() const
{
    const QVariant data = comboTransmitMode->currentData();
    return data.isValid() ? static_cast<std::int16_t>(data.toInt()) : std::int16_t{1};
}

void formUserTest::TransmitOn()
{
    // After a line event there is no unit to key until the unit on the cable has been read: a
    // keying asked before that read (the unit away, or back and not read yet) is not kept for
    // it, and only F5 after the read keys it.
    if (UnitEventSinceRead()) {
        txOnPending = false;
        return;
    }
    if (!transmitting) {
        transmitting = true;
        UpdateLevelMeter();
    }
    if (stepState != StepIdle) {
        txOnPending = true;
        return;
    }
    const std::int16_t mode = SelectedTransmitMode();
    SendAndAwait(StepTxOn, [this, mode] { SendText("TXON " + std::to_string(mode)); });
    NoteKeyed();
    txOnPending = false;
}

void formUserTest::SayNothingKeyed()
{
    txOnPending = false;
    if (!CommandRetryRule::Link().GetDSR())
        Platform::MsgBox(NoUnitToKeyMessage, Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation);
    else
        Platform::MsgBox(UnitBeingReadMessage, Platform::MsgButtons::OK, Platform::MsgIcon::Information);
}

void formUserTest::TransmitOff()
{
    if (transmitting) {
        transmitting = false;
        UpdateLevelMeter();
    }
    // After a line event the unit on the cable has not been read: the switch-off goes to it now,
    // not after the read (unless the window is closing: its close switches the unit off).
    if (UnitEventSinceRead() && !Closing()) {
        SwitchOffBeforeRead();
        return;
    }
    if (stepState != StepIdle) {
        txOffPending = true;
        return;
    }
    SendAndAwait(StepTxOff, [this] { SendText("TXOFF"); });
    txOffPending = false;
}

void formUserTest::SwitchOffBeforeRead()
{
    const SwitchOffOnCable done = SwitchOffUnitOnCable();
    // While the unit is being read its switch-off follows the read (the read of a unit that
    // may be keyed switches it off anyway); in every other case nothing is left owed: a unit
    // back on the cable is switched off at its read when this window may have keyed it.
    txOffPending = done == SwitchOffOnCable::AfterRead;
    offAsked_ = OffAsked{done, EventCountsOf(CommandRetryRule::Link())};
    ShowSwitchOffStatus();
}

std::string formUserTest::SwitchOffStatus() const
{
    if (!offAsked_ || !UnitEventSinceRead())
        return {};
    switch (offAsked_->done) {
    case SwitchOffOnCable::Sent:
        if (!SwitchOffAcknowledgedAt(offAsked_->at))
            return TxOffSentStatus;
        return std::string(TxOffAckedStatus) + (transmitterKeyed ? KeyedUnitNotKnownOffTail : "");
    case SwitchOffOnCable::NoUnitOnCable:
        return std::string(TxOffNoModemStatus) + (transmitterKeyed ? KeyedUnitOffAtReadTail : "");
    case SwitchOffOnCable::AfterRead:
        return TxOffAfterReadStatus;
    case SwitchOffOnCable::Refused:
        return TxOffRefusedStatus;
    }
    return {};
}

void formUserTest::ShowSwitchOffStatus()
{
    const std::string text = SwitchOffStatus();
    ReadingDisplay::SetText(labelTxOffStatus, text);
    if (text.empty()) {
        labelTxOffStatus->hide();
        return;
    }
    const bool shown = labelTxOffStatus->isVisible();
    labelTxOffStatus->show();
    // The window grows where the line needs room (it keeps the room once the line goes).
    if (QMdiSubWindow* frame = SubWindow(); frame != nullptr && !shown) {
        if (QLayout* own = layout())
            own->activate();
        const QSize wanted = frame->size().expandedTo(frame->sizeHint());
        if (wanted != frame->size())
            frame->resize(wanted);
    }
}

void formUserTest::SendResetCommand(std::int32_t ackState)
{
    const std::string command = StationResetCommand();
    resetWaitLimit = command == "STATIONRESET" ? 10 : 4;
    SendAndAwait(ackState, [this, &command] { SendText(command); });
}

void formUserTest::EndTest()
{
    // The test ends with the window's close, whatever comes between: a line event before the
    // reset has been answered makes the close wait for the unit keyed.
    NoteClosing();
    // The unit keyed is away (or back and not read since): nothing goes to it; the close
    // waits for it, or, asked again, closes as the operator answers.
    if (KeyedUnitAway()) {
        if (!WaitForKeyedUnit(false))
            Unload();
        return;
    }
    switch (stepState) {
    case StepReadParms:
    case StepParmsRead:
    case StepModemAbsent:
    case StepModemBack:
        stepState = StepIdle;
        Unload();
        return;
    case StepIdle:
        break;
    default:
        endPending = true;
        return;
    }
    // Another window's writing job has the unit: the reset waits for its end, then goes out.
    if (!UnitFreeOrWait([this] { EndTest(); }))
        return;
    SendResetCommand(StepEndResetAck);
    transmitting = false;
    UpdateLevelMeter();
    endPending = false;
}

std::string formUserTest::UnitWriteJob() const
{
    if (!loaded)
        return {};
    switch (stepState) {
    case StepProgramChannel:
    case StepSaveChannel:
    case StepProgResetAck:
    case StepProgResetRestart:
    case StepProgResetEnq:
    case StepEndResetAck:
    case StepEndResetRestart:
    case StepEndResetEnq:
        return PlainCaptionText();
    default:
        return {};
    }
}

void formUserTest::CloseAfterReset()
{
    rule.StopTimer();
    stepState = StepIdle;
    Unload();
}

// ---- Operator inputs -----------------------------------------------------------------------

void formUserTest::comboSelectedChan_Click()
{
    if (!channelSelectEnabled || !ParmsTakenOrRefuse())
        return;
    NoteChannelChosen(comboSelectedChan->currentIndex());
    ShowChannelFreqs(comboSelectedChan->currentIndex());
    SelectChannel();
}

void formUserTest::buttonProgSelectedChan_Click()
{
    if (channelSelectEnabled && ParmsTakenOrRefuse())
        ProgramSelectedChannel();
}

void formUserTest::buttonClose_Click()
{
    EndTest();
}

void formUserTest::checkPeakAndRevPwr_Click()
{
    UpdateLevelMeter();
}

void formUserTest::UpdateLevelMeter()
{
    Diagnostics::UpdateLevelMeter(*meter_, transmitting);
}

void formUserTest::SwitchOffThenClose(UnloadMode unloadMode)
{
    if (unloadMode == UnloadMode::ControlMenu)
        EndTest();
    else
        CommandWindowFrame::SwitchOffThenClose(unloadMode);
}

bool formUserTest::Form_QueryUnload(UnloadMode unloadMode)
{
    // A unit this test keyed that is away is waited for first.
    if (!CommandWindowFrame::Form_QueryUnload(unloadMode))
        return false;
    if (unloadMode != UnloadMode::ControlMenu)
        return true;
    EndTest();
    return false;
}

void formUserTest::Form_KeyDown(int& keyCode, int shift)
{
    if (shift != 0)
        return;
    switch (keyCode) {
    case KeyCodes::KeyF5:
        keyCode = 0;
        // Keying needs none of the unit's parameters: allowed before they are read, but not
        // before the unit on the cable has been read since a line event (TransmitOn keys
        // nothing then): the operator is told why at once.
        if (UnitEventSinceRead()) {
            SayNothingKeyed();
            break;
        }
        TransmitOn();
        break;
    case KeyCodes::KeyF6:
        TransmitOff();
        keyCode = 0;
        break;
    case KeyCodes::KeyF7:
        if (EngineerMode)
            diagnosticsOn = !diagnosticsOn;
        break;
    case KeyCodes::KeyF9:
        ReadCurrentParms();
        keyCode = 0;
        break;
    default:
        break;
    }
}

// ---- Polling -------------------------------------------------------------------------------

void formUserTest::DiagnosticsTick()
{
    // Nothing is polled from a unit not read since a line event, nor while the window closes.
    if (!diagnosticsOn || stepState != StepIdle || UnitEventSinceRead() || Closing() || offOwed_)
        return;
    const bool alternate = checkPeakAndRevPwr->isChecked();
    std::string command;
    std::int32_t state = StepReadDiag;
    if (!readLevelNext) {
        command = "DIAG";
    } else if (transmitting) {
        command = alternate ? "GETRVPOWER" : "GETFWPOWER";
        state = StepReadPower;
    } else {
        command = alternate ? "GETPEAK" : "GETRSSI";
        state = alternate ? StepReadPeak : StepReadRssi;
    }
    stepState = state;
    SendText(command);
    readLevelNext = !readLevelNext;
    rule.StopTimer();
    rule.StartTimer();
    replyText.clear();
}

// ---- Replies -------------------------------------------------------------------------------

void formUserTest::ShowPowerReading(float watts)
{
    ReadingDisplay::ShowPowerReading(*checkDbmPwr, labelCurrentLevel, *panelCurrentLevel, watts);
}

void formUserTest::ShowRemoteStatus(const RemoteStatus& status)
{
    if (!parmsRequested)
        return;
    ReadingDisplay::ShowRemoteStatus(*this, status);
}

void formUserTest::RxQspData(std::int16_t rxQspIndex)
{
    if (TakeClosingReply(rxQspIndex))
        return;
    const QspRxEntry* found = ReplyEntry(rxQspIndex);
    if (found == nullptr || !loaded)
        return;
    const QspRxEntry entry = *found; // the ring entry may be overwritten behind a message box

    if (entry.func == QspFuncRestart && stepState != StepProgResetRestart &&
        stepState != StepEndResetRestart) {
        ShowKeyingEnded(); // the unit restarted: its keying is over
        if (IsActiveChild())
            ReadCurrentParms();
        else
            parmsRequested = false;
        return;
    }

    const bool text = IsTextReply(entry);
    const bool ok = IsOkReply(entry);
    switch (stepState) {
    case StepSelectChannel:
        if (ok) {
            rule.StopTimer();
            SetIdle();
        }
        break;
    case StepTxOff:
        if (ok) {
            rule.StopTimer();
            NoteTransmitterOff();
            EndSwitchOff();
        }
        break;
    case StepTxOn:
        if (ok) {
            rule.StopTimer();
            stepState = StepRawFwPower; // retryCount keeps counting from the key command
            SendText("GETRawFWPOWER");
            rule.StartTimer();
        }
        break;
    case StepRawFwPower:
        if (text) {
            rule.StopTimer();
            SetIdle();
        }
        break;
    case StepReadPower:
        if (text) {
            rule.StopTimer();
            replyText += entry.data;
            const float watts = Diagnostics::ParsePowerReply(replyText);
            if (watts == -1.0f) {
                rule.StartTimer();
            } else {
                ShowPowerReading(watts);
                SetIdle();
            }
        }
        break;
    case StepReadRssi:
        if (text) {
            rule.StopTimer();
            replyText += entry.data;
            const std::int16_t dbm = Diagnostics::ParseRssiReply(replyText);
            if (dbm == 0) {
                rule.StartTimer();
            } else {
                ReadingDisplay::ShowRssiReading(labelCurrentLevel, *panelCurrentLevel, dbm);
                SetIdle();
            }
        }
        break;
    case StepReadPeak:
        if (text) {
            rule.StopTimer();
            replyText += entry.data;
            const float volts = Diagnostics::ParsePeakReply(replyText);
            if (volts == -1.0f) {
                rule.StartTimer();
            } else {
                ReadingDisplay::ShowPeakReading(labelCurrentLevel, *panelCurrentLevel, volts);
                SetIdle();
            }
        }
        break;
    case StepReadDiag:
        if (text) {
            rule.StopTimer();
            replyText += entry.data;
            if (Diagnostics::ParseRemoteStatusLine(remoteStatus, replyText)) {
                ShowRemoteStatus(remoteStatus);
                SetIdle();
            } else {
                rule.StartTimer();
            }
        }
        break;
    case StepProgramChannel:
        if (text) {
            replyText += entry.data;
            if (replyText.find(ReplyOk) != std::string::npos) {
                SendAndAwait(StepSaveChannel, [this] { SendText("NOVSAVE"); });
                replyText.clear();
            }
        }
        break;
    case StepSaveChannel:
        if (text) {
            replyText += entry.data;
            if (replyText.find(ReplyOk) != std::string::npos) {
                SendResetCommand(StepProgResetAck);
                replyText.clear();
            }
        }
        break;
    case StepProgResetAck:
    case StepEndResetAck: {
        const bool end = stepState == StepEndResetAck;
        if (LinkOnZovaPort()) {
            if (entry.data.find(ReplyZovaOk) != std::string::npos) {
                NoteTransmitterOff(); // the reset ends any keying
                if (end) {
                    CloseAfterReset();
                } else {
                    rule.StopTimer();
                    NoteChannelProgrammed();
                    SetIdle();
                }
            }
        } else if (entry.func == QspAck) {
            NoteTransmitterOff();
            SendAndAwait(end ? StepEndResetRestart : StepProgResetRestart, [] {});
        }
        break;
    }
    case StepProgResetRestart:
    case StepEndResetRestart:
        if (entry.func == QspFuncRestart)
            SendAndAwait(stepState == StepEndResetRestart ? StepEndResetEnq : StepProgResetEnq, [] {});
        break;
    case StepProgResetEnq:
        if (entry.func == QspEnq) {
            rule.StopTimer();
            NoteChannelProgrammed();
            SetIdle();
        }
        break;
    case StepEndResetEnq:
        if (entry.func == QspEnq)
            CloseAfterReset();
        break;
    default:
        break; // idle, reading the parameters, DSR waits: nothing but the restart frame
    }
}

// ---- Time-outs -----------------------------------------------------------------------------

void formUserTest::ResponseTimeout()
{
    const auto giveUpWith = [this](const char* message) {
        return [this, message] { GiveUpStep(message); };
    };
    const auto endWith = [this] {
        GiveUpStep("Unit Not Responding to End Test!", [this] {
            stepState = StepIdle;
            Unload();
        });
    };
    const auto again = [this](void (formUserTest::*request)()) {
        return [this, request] {
            stepState = StepIdle;
            (this->*request)();
        };
    };
    const auto setIdle = [this] { SetIdle(); };
    const auto resendReset = [this] {
        // The command is chosen again; the restart wait keeps its limit.
        SendText(StationResetCommand());
    };

    switch (stepState) {
    case StepSelectChannel:
        ResendOrGiveUp(again(&formUserTest::SelectChannel), setIdle);
        break;
    case StepTxOff:
        ResendOrGiveUp(again(&formUserTest::TransmitOff), [this] { EndSwitchOff(); });
        break;
    case StepTxOn:
    case StepRawFwPower:
        ResendOrGiveUp(again(&formUserTest::TransmitOn), setIdle);
        break;
    case StepReadPower:
    case StepReadRssi:
    case StepReadPeak:
    case StepReadDiag:
        SetIdle();
        break;
    case StepProgramChannel:
        // The same write again, in front or behind: the job has the unit until it ends.
        ResendOrGiveUp([this] { SendProgramChannel(); },
                       giveUpWith("Unit not responding to Program Selected Channel!"));
        break;
    case StepSaveChannel:
        ResendOrGiveUp([this] { SendText("NOVSAVE"); },
                       giveUpWith("Unit not responding to Save Selected Channel!"));
        break;
    case StepProgResetAck:
        if (LinkOnZovaPort())
            SetIdle();
        else
            ResendOrGiveUp(resendReset, giveUpWith("Unit Not Responding with Reset ACK!"));
        break;
    case StepProgResetRestart:
        WaitTicks(resetWaitLimit, giveUpWith("Unit Not Responding with Reset Restart!"));
        break;
    case StepProgResetEnq:
        WaitTicks(EnqWaitLimit, giveUpWith("Unit Not Responding with Reset ENQ!"));
        break;
    case StepEndResetAck:
        if (LinkOnZovaPort()) {
            SetIdle();
            Unload();
        } else {
            ResendOrGiveUp(resendReset, endWith);
        }
        break;
    case StepEndResetRestart:
        WaitTicks(resetWaitLimit, endWith);
        break;
    case StepEndResetEnq:
        WaitTicks(EnqWaitLimit, endWith);
        break;
    default:
        break; // the timer stays off
    }
}
