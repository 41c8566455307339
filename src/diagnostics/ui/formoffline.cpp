// The offline diagnostics window: its controls, settings, load, activation, deactivation,
// closing, keys, the handlers of its controls, the log and the level meter's controls.
#include "diagnostics/ui/formoffline.h"

#include "diagnostics/levelconv.h"
#include "foundation/reportfile.h"
#include "diagnostics/ui/diagwidgets.h"
#include "diagnostics/ui/zovaroute.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/panel3d.h"
#include "foundation/ui/textnum.h"
#include "link/classcomm.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "paramui/ui/keyedunitwatch.h"
#include "platform/dialogs.h"
#include "link/linkhold.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

using DiagWidgets::MakeCheck;
using DiagWidgets::MakeFrame;
using DiagWidgets::MakeLabel;
using DiagWidgets::MakeOption;
using DiagWidgets::ToQt;

namespace {

// The transmit test modes of F5, with the mode number "TXON " sends.
struct TransmitModeItem {
    const char* text;
    int mode;
};
constexpr std::array<TransmitModeItem, 4> TransmitModes = {{
    {"Tone", 1}, {"Mod Balance", 3}, {"Random Data", 4}, {"No Modulation", 5}}};

std::string RightAligned(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

} // namespace

formOffLine::formOffLine()
{
    setObjectName("formOffLine");
    setWindowTitle(QString::fromLatin1(Caption));
    SetKeyPreview(true);

    // Unit choice.
    frameRadioModemSource = MakeFrame(*this, "frameRadioModemSource", "Modem Select");
    optionLocal = MakeOption(*frameRadioModemSource, "optionLocal", "&Local ID:");
    textLocalId = DiagWidgets::MakeTextNum(*frameRadioModemSource, "textLocalId", TextNum::TypeWhole,
                                           1, 254, 3, 1, 10, "1", false);
    textLocalId->setLocked(true);
    optionRemote = MakeOption(*frameRadioModemSource, "optionRemote", "&Remote ID:");
    comboRemoteIDs = new QComboBox(frameRadioModemSource);
    comboRemoteIDs->setObjectName("comboRemoteIDs");
    frameRemoteSelection = MakeFrame(*frameRadioModemSource, "frameRemoteSelection", "Diagnostic Select:");
    optionRemoteSelected = MakeOption(*frameRemoteSelection, "optionRemoteSelected", "Selected Remote ID");
    optionRemoteList = MakeOption(*frameRemoteSelection, "optionRemoteList", "All Remotes in List");
    {
        auto* inner = new QVBoxLayout(frameRemoteSelection);
        inner->addWidget(optionRemoteSelected);
        inner->addWidget(optionRemoteList);
        auto* grid = new QGridLayout(frameRadioModemSource);
        grid->addWidget(optionLocal, 0, 0);
        grid->addWidget(textLocalId, 0, 1);
        grid->addWidget(optionRemote, 1, 0);
        grid->addWidget(comboRemoteIDs, 1, 1);
        grid->addWidget(frameRemoteSelection, 2, 0, 1, 2);
    }

    // Status labels.
    frameDiags = MakeFrame(*this, "frameDiags", "Diagnostics:");
    {
        auto* grid = new QGridLayout(frameDiags);
        int row = 0;
        auto addRow = [&](const char* caption, const char* name) {
            grid->addWidget(new QLabel(QString::fromLatin1(caption), frameDiags), row, 0);
            QLabel* value = MakeLabel(*frameDiags, name, "");
            grid->addWidget(value, row, 1);
            ++row;
            return value;
        };
        labelUnitId = addRow("Unit ID:", "labelUnitId");
        labelRssiLevel = addRow("RSSI Level:", "labelRssiLevel");
        labelBatteryVoltage = addRow("Battery Voltage:", "labelBatteryVoltage");
        labelTemperature = addRow("Temperature:", "labelTemperature");
        labelFwdPwr = addRow("Forward Power:", "labelFwdPwr");
        labelRevPwr = addRow("Reverse Power:", "labelRevPwr");
        labelPreambleGood = addRow("Preamble Good:", "labelPreambleGood");
        labelPreambleTotal = addRow("Preamble Total:", "labelPreambleTotal");
        labelXcvrStatus = addRow("XCVR Status:", "labelXcvrStatus");
        labelExt1 = addRow("External I/O 1:", "labelExt1");
        labelExt2 = addRow("External I/O 2:", "labelExt2");
        labelTxTimeout = addRow("Tx Timeout:", "labelTxTimeout");
        checkExt1OutputOn = MakeCheck(*frameDiags, "checkExt1OutputOn", "External I/O 1 ON (Grounded):");
        checkExt2OutputOn = MakeCheck(*frameDiags, "checkExt2OutputOn", "External I/O 2 ON (Grounded):");
        grid->addWidget(checkExt1OutputOn, row++, 0, 1, 2);
        grid->addWidget(checkExt2OutputOn, row++, 0, 1, 2);
    }

    // Meter, transmit controls and options.
    checkDbmPwr = MakeCheck(*this, "checkDbmPwr", "Power in d&Bm");
    checkPeakAndRevPwr = MakeCheck(*this, "checkPeakAndRevPwr", "&Vpp");
    checkDiagEn = MakeCheck(*this, "checkDiagEn", "Diag");
    labelTxMode = MakeLabel(*this, "labelTxMode", "Tx Mo&de:");
    comboTransmitMode = new QComboBox(this);
    comboTransmitMode->setObjectName("comboTransmitMode");
    for (const TransmitModeItem& item : TransmitModes)
        comboTransmitMode->addItem(QString::fromLatin1(item.text), item.mode);
    labelTxMode->setBuddy(comboTransmitMode);
    labelHelpF5 = MakeLabel(*this, "labelHelpF5", "F5: Tx on Tx Freq");
    labelHelpF6 = MakeLabel(*this, "labelHelpF6", "F6: Rx on Rx Freq");
    labelTitleLevel = MakeLabel(*this, "labelTitleLevel", "RSSI");
    labelCurrentLevel = MakeLabel(*this, "labelCurrentLevel", "---- dBm");
    panelCurrentLevel = new Panel3D(this);
    panelCurrentLevel->setObjectName("panelCurrentLevel");
    panelCurrentLevel->SetFloodShowPct(false);
    panelCurrentLevel->setMinimumSize(180, 20);
    panelProgress = new Panel3D(this);
    panelProgress->setObjectName("panelProgress");
    panelProgress->setMinimumSize(180, 20);

    buttonDiagsRead = ModemWindowKit::MakeButton(*this, "buttonDiagsRead", "Get &Diags");
    buttonDiagsStop = ModemWindowKit::MakeButton(*this, "buttonDiagsStop", "St&op");
    buttonSave = ModemWindowKit::MakeButton(*this, "buttonSave", "Sa&ve");
    buttonClose = ModemWindowKit::MakeButton(*this, "buttonClose", "&Close");

    auto* meter = new QGridLayout;
    meter->addWidget(labelTitleLevel, 0, 0);
    meter->addWidget(labelCurrentLevel, 0, 1);
    meter->addWidget(panelCurrentLevel, 1, 0, 1, 2);
    meter->addWidget(checkPeakAndRevPwr, 2, 0);
    meter->addWidget(checkDbmPwr, 2, 1);
    meter->addWidget(labelTxMode, 3, 0);
    meter->addWidget(comboTransmitMode, 3, 1);
    meter->addWidget(labelHelpF5, 4, 0);
    meter->addWidget(labelHelpF6, 4, 1);
    meter->addWidget(checkDiagEn, 5, 0);
    meter->addWidget(new QLabel("Progress:", this), 6, 0);
    meter->addWidget(panelProgress, 7, 0, 1, 2);

    auto* left = new QVBoxLayout;
    left->addWidget(frameRadioModemSource);
    left->addLayout(meter);
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(frameDiags);
    DiagWidgets::LayoutAboveButtons(*this, columns, {buttonDiagsRead, buttonDiagsStop, buttonSave, buttonClose});

    // Events: code that changes a control raises its handler as the operator would.
    connect(buttonDiagsRead, &QPushButton::clicked, this, [this] { buttonDiagsRead_Click(); });
    connect(buttonDiagsStop, &QPushButton::clicked, this, [this] { buttonDiagsStop_Click(); });
    connect(buttonSave, &QPushButton::clicked, this, [this] { buttonSave_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    connect(checkDbmPwr, &QCheckBox::toggled, this, [this] { checkDbmPwr_Click(); });
    connect(checkPeakAndRevPwr, &QCheckBox::toggled, this, [this] { checkPeakAndRevPwr_Click(); });
    connect(checkExt1OutputOn, &QCheckBox::toggled, this, [this] { checkExt1OutputOn_Click(); });
    connect(checkExt2OutputOn, &QCheckBox::toggled, this, [this] { checkExt2OutputOn_Click(); });
    connect(comboRemoteIDs, &QComboBox::currentIndexChanged, this, [this] { comboRemoteIDs_Click(); });
    DiagWidgets::OnChosen(optionLocal, this, &formOffLine::optionLocal_Click);
    DiagWidgets::OnChosen(optionRemote, this, &formOffLine::optionRemote_Click);
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
    connect(timerDiagnostics, &QTimer::timeout, this, [this] { timerDiagnostics_Timer(); });
    connect(timerTxDisplay, &QTimer::timeout, this, [this] { timerTxDisplay_Timer(); });

    logFileName = General::ExecutableFolder() + "/" + DefaultLogName;
    ApplyDesignState();
}

formOffLine::~formOffLine() = default;

classComm& formOffLine::Link()
{
    return CommandRetryRule::Link();
}

bool formOffLine::OverZova() const
{
    return Link().GetWorkingTcpUseZovaPort();
}

// ---------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------

void formOffLine::RestoreFormParameters(const std::string& fileName, const std::string& sectionName)
{
    ToolWindow::RestoreFormParameters(fileName, sectionName);
    logFileName = General::ReadIni(fileName, sectionName, "Offline Diagnostics File",
                                   std::string_view(logFileName));
}

void formOffLine::SaveFormParameters(const std::string& fileName, const std::string& sectionName)
{
    if (!wasLoaded)
        return;
    ToolWindow::SaveFormParameters(fileName, sectionName);
    General::WriteIni(fileName, sectionName, "Offline Diagnostics File", std::string_view(logFileName));
}

// ---------------------------------------------------------------------------------------
// Load, activation, deactivation, closing
// ---------------------------------------------------------------------------------------

void formOffLine::ApplyDesignState()
{
    const QSignalBlocker blockLocal(optionLocal);
    const QSignalBlocker blockRemote(optionRemote);
    const QSignalBlocker blockCombo(comboRemoteIDs);
    const QSignalBlocker blockDbm(checkDbmPwr);
    const QSignalBlocker blockPeak(checkPeakAndRevPwr);
    const QSignalBlocker blockExt1(checkExt1OutputOn);
    const QSignalBlocker blockExt2(checkExt2OutputOn);
    setWindowTitle(QString::fromLatin1(Caption));
    DiagWidgets::SetOption(*optionLocal, false);
    DiagWidgets::SetOption(*optionRemote, false);
    optionRemoteSelected->setChecked(true);
    comboRemoteIDs->clear();
    textLocalId->setNummax(254);
    textLocalId->setMaxlength(3);
    textLocalId->setText("1");
    checkDbmPwr->setChecked(false);
    checkPeakAndRevPwr->setChecked(false);
    checkPeakAndRevPwr->setText("&Vpp");
    checkDiagEn->setChecked(true);
    checkExt1OutputOn->setChecked(false);
    checkExt2OutputOn->setChecked(false);
    comboTransmitMode->setCurrentIndex(0);
    for (QWidget* w : std::initializer_list<QWidget*>{labelHelpF5, labelHelpF6, labelTxMode,
                                                     comboTransmitMode, checkPeakAndRevPwr}) {
        w->setVisible(true);
        w->setEnabled(true);
    }
    panelProgress->SetFloodPercent(0);
    timerResponse->stop();
    timerResponse->setInterval(DesignResponseInterval);
    timerTxDisplay->stop();
    SetBusy(false);
}

void formOffLine::Form_Load()
{
    ApplyDesignState();
    controlEventsEnabled = false;
    parmsRequested = false;
    readStartedAt.reset();
    ownReads_.Reset();
    baseCaption = DiagWidgets::FromQt(windowTitle());

    transmitting = false;
    Diagnostics::UpdateLevelMeter(*this, transmitting);

    pendingEndTest = pendingExt1 = pendingExt2 = pendingGetDiags = false;
    pendingScan = pendingTxOn = pendingTxOff = false;
    stopRequested = false;
    activity = ActivityIdle;
    keyings.clear();
    closing = false;
    quitAfterClose = false;
    quitRead = false;
    endingTest = false;
    closingKeying.reset();
    unitsLeft_.clear();
    keyedUnitWord_.Clear();

    classComm& link = Link();
    rule.Load(*this, false);
    if (!link.GetCommPortOpen()) {
        Unload();
        return;
    }
    link.RegisterForDsrChange(this, false);
    if (!link.GetCommPortOpen()) {
        Unload();
        return;
    }
    rule.cmdStep = StepReadParms;
    activity = ActivityIdle;

    comboTransmitMode->setCurrentIndex(0);
    CommandRetryRule::IncrementTestNumber(false);

    checkExt1OutputOn->setVisible(true);
    checkExt1OutputOn->setEnabled(true);
    checkExt2OutputOn->setVisible(true);
    checkExt2OutputOn->setEnabled(true);
    checkDiagEn->setVisible(EngineerMode);
    checkDiagEn->setEnabled(EngineerMode);

    DiagWidgets::SetOption(*optionLocal, true);
    timerDiagnostics->setInterval(DiagnosticsInterval);
    timerDiagnostics->start();
}

void formOffLine::Form_Activate()
{
    // A close switching off the units keyed goes on, whatever window comes to the front.
    if (!loaded || closing)
        return;
    // Refused while another window holds the link: the window stays as it is, its units and
    // readings kept, until an activation after the hold.
    if (!ComGen::JobMayStart(*this))
        return;
    // An activation while the local parameters are being read does all of its work but the
    // step that would apply the test parameters: the read's result runs the activation again.
    const bool readUnderWay = step() == StepReadParms && parmsRequested &&
                              GlobalWindow<formParmsGetCurrent>().loaded;
    classComm& link = Link();
    link.OverrideQspSettings();
    if (link.portNumber != lastPortNumber) {
        lastPortNumber = link.portNumber;
        parmsRequested = false;
        ForgetUnits();
    }
    const bool zova = OverZova();
    // A line event met behind other windows (the window hears its link only in front): the
    // readings shown were taken before it, and are cleared until new ones come.
    if (!zova && unitReadAt && !UnitOnCableRead())
        ShowReadingsOld();
    if (zova && parmsRequested)
        ConnectToUnit(0);
    timerResponse->setInterval(CommandRetryRule::ResponseInterval(link, DesignResponseInterval));
    timerDiagnostics->setInterval(DiagnosticsInterval);
    localAddress = zova ? NoUnitAddress : 0;

    if (!link.GetDSR()) {
        Platform::MsgBox(CommandRetryRule::NoModemMessage, Platform::MsgButtons::OK);
        rule.cmdStep = StepIdle;
        Unload();
        return;
    }
    if (readUnderWay) {
        // the read under way goes on
    } else if (parmsRequested &&
               (zova || UnitOnCableRead() || readStartedAt == EventCountsOf(link))) {
        // The test parameters are applied to the unit read. After a line event met behind
        // other windows (the keeper may have read and switched off the unit meanwhile) the
        // window reads the unit on the cable first, once, so that one F5 keys it; after a read
        // of it that failed, F5 says why and reads it.
        ApplyTestParms();
    } else {
        ReadParameters();
    }
    if (!loaded)
        return;

    selectionShowEnabled = false;
    BuildRemoteList();
    SetProgress(0);
    selectionShowEnabled = true;

    const bool transmitControls = !OverZova();
    labelHelpF5->setVisible(transmitControls);
    labelHelpF6->setVisible(transmitControls);
    labelTxMode->setVisible(transmitControls);
    comboTransmitMode->setVisible(transmitControls);
    comboTransmitMode->setEnabled(transmitControls);
    checkPeakAndRevPwr->setVisible(transmitControls);
    checkPeakAndRevPwr->setEnabled(transmitControls);
}

void formOffLine::Form_Deactivate()
{
    if (closing)
        return; // the close's "TXOFF" goes on over the route it took
    if (step() != StepReadParms)
        Link().RestoreTcpUseZovaPort();
    if (activity != ActivityIdle) {
        activity = ActivityIdle;
        rule.cmdStep = StepIdle;
        SetBusy(false);
    }
}

bool formOffLine::Form_QueryUnload(UnloadMode unloadMode)
{
    if (unloadMode == UnloadMode::Code)
        return true;
    if (closing) {
        // The close under way switches the units off and unloads the window; a quit follows it.
        quitAfterClose = quitAfterClose || unloadMode == UnloadMode::MdiForm;
        return false;
    }
    if (unloadMode == UnloadMode::ControlMenu) {
        // The close box ends the test: the switch-off, the reset sequence or EndTest itself
        // closes the window.
        EndTest();
        return false;
    }
    // The program's quit: a unit this window keyed is switched off before the window goes
    // (one away from the cable is left to the link), and the quit follows the unload.
    std::erase_if(keyings, [this](const Keying& keying) {
        if (!KeyingAway(keying))
            return false;
        LeaveKeying(keying);
        return true;
    });
    if (!keyings.empty()) {
        SwitchOffThenClose(true);
        return false;
    }
    // A unit this window keyed and left to the link at a line event may be the unit on the
    // cable, not read since: it is read (and switched off by the read) before the program goes,
    // unless the operator agreed to leave it at this quit (its box named it while the window's
    // read of the unit on the cable had not told yet).
    if (!OverZova() && OwnMarkAwaitsUnitOnCable()) {
        const LinkEventCounts now = EventCountsOf(Link());
        const std::vector<classComm::KeyedUnitLeft>& marks = Link().KeyedUnitsLeft();
        if (std::any_of(marks.begin(), marks.end(), [&](const classComm::KeyedUnitLeft& left) {
                return IsOwnMark(left.unit) && left.settledAt != now && !KeyedUnitsAtQuit::Agreed(left.unit);
            })) {
            ReadThenQuit();
            return false;
        }
    }
    return true;
}

bool formOffLine::Form_Unload()
{
    ownReads_.Reset();
    rule.StopTimer();
    timerDiagnostics->stop();
    timerTxDisplay->stop();
    classComm& link = Link();
    // A keying still on record (the program's own unload, or a close cut short): "TXOFF" goes
    // to each unit the link still leads to, unawaited; a unit away is left to the link.
    if (closingKeying)
        LeaveKeying(*closingKeying);
    for (const Keying& keying : keyings) {
        if (KeyingAway(keying))
            LeaveKeying(keying);
        else if (!keying.overZova)
            Send("TXOFF", keying.unitId);
        else if (OverZova() && targetIp == UnitIpAddress(keying.unitId))
            Send("TXOFF", NoUnitAddress);
    }
    keyings.clear();
    closingKeying.reset();
    quitRead = false;
    // closing, endingTest and quitAfterClose stay as they are until the next load: the unload
    // of a close under way opens the window again when it was asked for meanwhile
    // (CloseUnderWay).
    // The units left keyed are watched for from now on (while the window was open its own
    // reads met them); the watcher joins the link before this window leaves it.
    if (std::exchange(watchAtUnload_, false))
        KeyedUnitWatch::Instance().Watch();
    link.RestoreTcpUseZovaPort();
    link.DeRegisterForAll(this);
    unitStatus.clear();
    parmList.clear();
    SetBusy(false);
    return true;
}

void formOffLine::Form_KeyDown(int& keyCode, int shift)
{
    if (shift != 0 || (keyCode != KeyCodes::KeyF5 && keyCode != KeyCodes::KeyF6))
        return;
    const int key = keyCode;
    keyCode = 0;
    if (OverZova() || closing)
        return;
    if (key == KeyCodes::KeyF5) {
        if (UnitOnCableRead())
            TxOn();
        else
            TxOnBeforeRead();
    } else if (!UnitOnCableRead())
        TxOffBeforeRead();
    else
        TxOff();
}

// ---------------------------------------------------------------------------------------
// Controls' events
// ---------------------------------------------------------------------------------------

void formOffLine::buttonDiagsRead_Click()
{
    GetDiags(true);
}

void formOffLine::buttonDiagsStop_Click()
{
    if (activity == ActivityPoll || activity == ActivityScan)
        stopRequested = true;
    else if (activity == ActivityIdle)
        stopRequested = false;
}

void formOffLine::buttonClose_Click()
{
    EndTest();
}

void formOffLine::checkDbmPwr_Click()
{
    ShowSelectedStatus();
}

void formOffLine::checkPeakAndRevPwr_Click()
{
    Diagnostics::UpdateLevelMeter(*this, transmitting);
}

void formOffLine::checkExt1OutputOn_Click()
{
    if (!controlEventsEnabled)
        return;
    const RemoteStatus* slot = Slot(currentUnit);
    if (slot != nullptr && (slot->IoFlags & 0x10) != 0)
        SetExtOutput1();
    else
        EndStep();
}

void formOffLine::checkExt2OutputOn_Click()
{
    if (!controlEventsEnabled)
        return;
    const RemoteStatus* slot = Slot(currentUnit);
    if (slot != nullptr && (slot->IoFlags & 0x20) != 0)
        SetExtOutput2();
    else
        EndStep();
}

void formOffLine::comboRemoteIDs_Click()
{
    ShowSelectedStatus();
    if (OverZova() && optionRemote->isChecked())
        ShowTargetCaption();
}

void formOffLine::optionLocal_Click()
{
    comboRemoteIDs->setEnabled(false);
    frameRemoteSelection->setEnabled(false);
    optionRemoteSelected->setEnabled(false);
    optionRemoteList->setEnabled(false);
    ShowSelectedStatus();
    if (OverZova())
        ShowTargetCaption();
}

void formOffLine::optionRemote_Click()
{
    comboRemoteIDs->setEnabled(true);
    frameRemoteSelection->setEnabled(true);
    optionRemoteSelected->setEnabled(true);
    optionRemoteList->setEnabled(true);
    ShowSelectedStatus();
    if (OverZova())
        ShowTargetCaption();
}

void formOffLine::ShowTargetCaption()
{
    const std::int32_t unit = optionLocal->isChecked() ? 0 : SelectedRemoteId();
    targetIp = UnitIpAddress(unit);
    targetIpText = General::FormatIpAddress(targetIp, 4, false);
    setWindowTitle(ToQt(baseCaption + " - " + targetIpText));
}

void formOffLine::buttonSave_Click()
{
    WriteLog();
}

// ---------------------------------------------------------------------------------------
// Log
// ---------------------------------------------------------------------------------------

std::string formOffLine::LogRow(const RemoteStatus& s)
{
    return RightAligned(Convert::CStr(s.UnitId), 5) + RightAligned(Convert::CStr(s.Rssi), 6) +
           RightAligned(Convert::FormatNumber(s.SupplyVolts / 10.0, "0.0"), 7) +
           RightAligned(Convert::CStr(s.Temperature), 7) +
           RightAligned(Convert::FormatNumber(s.FwdPower / 10.0, "0.0"), 6) +
           RightAligned(Convert::FormatNumber(s.RevPower / 10.0, "0.0"), 6) +
           RightAligned(Convert::CStr(s.Good), 7) + RightAligned(Convert::CStr(s.Total), 7);
}

void formOffLine::WriteLog()
{
    const std::optional<std::string> chosen = ReportFile::ChooseFile(SaveTitle, logFileName);
    if (!chosen) {
        SetProgress(0);
        return;
    }
    logFileName = *chosen;
    const auto mode = ReportFile::AskMode(logFileName, SaveTitle,
                                           "Do you want to over-write the file?\r\n"
                                           "Click Yes to Over-Write File.\r\n"
                                           "Click No to Append Data to End of File.\r\n"
                                           "Click Cancel to Save Nothing.");
    if (!mode)
        return;
    ReportFile::Writer log(logFileName, *mode);
    SetBusy(true);
    log.WriteLine(Diagnostics::FormatTimeStamp(Diagnostics::CurrentDateTime()));
    log.WriteLine(LogHeader);
    const int remotes = comboRemoteIDs->count();
    for (int i = 0; i <= remotes; ++i) {
        const RemoteStatus* slot = Slot(i);
        if (slot == nullptr || slot->UnitId == 0)
            continue;
        log.WriteLine(LogRow(*slot));
        if (remotes > 0)
            SetProgress(static_cast<int>(i * 100 / remotes));
    }
    log.WriteLine("");
    log.WriteLine("");
    log.Close();
    SetBusy(false);
    SetProgress(0);
}

// ---------------------------------------------------------------------------------------
// Small helpers
// ---------------------------------------------------------------------------------------

RemoteStatus* formOffLine::Slot(int index)
{
    if (index < 0 || index >= static_cast<int>(unitStatus.size()))
        return nullptr;
    return &unitStatus[static_cast<std::size_t>(index)];
}

std::int16_t formOffLine::LocalIdValue() const
{
    return Convert::CInt(textLocalId->Value()).value_or(0);
}

int formOffLine::RemoteIndex() const
{
    return comboRemoteIDs->currentIndex();
}

std::int16_t formOffLine::SelectedRemoteId() const
{
    return DiagWidgets::ItemData(*comboRemoteIDs, comboRemoteIDs->currentIndex());
}

void formOffLine::SetRemoteIndex(int index)
{
    if (index >= -1 && index < comboRemoteIDs->count())
        comboRemoteIDs->setCurrentIndex(index);
}

void formOffLine::SetProgress(int percent)
{
    panelProgress->SetFloodPercent(percent);
}

// The busy pointer over this window, from one step to a later one.
void formOffLine::SetBusy(bool busy)
{
    if (!busy)
        busyPointer_.reset();
    else if (!busyPointer_)
        busyPointer_.emplace(*this);
}

// ---------------------------------------------------------------------------------------
// The level meter's controls
// ---------------------------------------------------------------------------------------

namespace {
int CheckValue(const QCheckBox& box)
{
    switch (box.checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}
} // namespace

int formOffLine::PeakAndRevPwrValue() const
{
    return CheckValue(*checkPeakAndRevPwr);
}

int formOffLine::DbmPwrValue() const
{
    return CheckValue(*checkDbmPwr);
}

void formOffLine::SetXcvrStatusCaption(const std::string& caption)
{
    labelXcvrStatus->setText(ToQt(caption));
}

void formOffLine::SetPeakAndRevPwrCaption(const std::string& caption)
{
    checkPeakAndRevPwr->setText(ToQt(caption));
}

void formOffLine::SetTitleLevelCaption(const std::string& caption)
{
    labelTitleLevel->setText(ToQt(caption));
}

void formOffLine::SetCurrentLevelCaption(const std::string& caption)
{
    labelCurrentLevel->setText(ToQt(caption));
}

void formOffLine::SetFloodPercent(std::int16_t percent)
{
    panelCurrentLevel->SetFloodPercent(percent);
}
