#include "prodtest/ui/testconsole.h"

#include "tuning/ui/readingdisplay.h"

#include "diagnostics/levelconv.h"
#include "foundation/convert.h"
#include "foundation/ui/panel3d.h"
#include "foundation/ui/quitboxgate.h"
#include "foundation/ui/textnum.h"
#include "link/rings.h"
#include "modem/globalx.h"
#include "modem/ui/modemwindowkit.h"
#include "modem/ui/unitwriter.h"
#include "modem/zoruvurtx.h"
#include "modem/zoruvurtxblocks.h"
#include "params/devicelists.h"
#include "foundation/ui/windowservices.h"
#include "link/heldunit.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/guarded.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "platform/dialogs.h"
#include "prodtest/ui/consolewidgets.h"
#include "radio/synthesizer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

using namespace TestConsole;
using ConsoleWidgets::MakeLabel;
using ConsoleWidgets::SetLabel;
using ConsoleWidgets::ToQt;

namespace {

FrameOptions ConsoleOptions()
{
    FrameOptions options;
    options.parmMode = 1;
    options.followsDsr = true;
    options.dsrLowState = StateModemAbsent;
    options.dsrHighState = StateModemBack;
    options.hasDiagnosticsTimer = true;
    options.timersCheckSocketDialog = false;
    options.refusesZoruvurM = false;
    return options;
}

constexpr const char* kAdjustCaptions[8] = {
    "Power Adj:",      "Power Cal Adj:", "Mod Flatness Adj:", "Tx Deviation Adj:",
    "Rx Gain Adj:",    "RSSI Cal Adj:",  "Front-End Adj:",    "Freq Warp Adj:",
};

constexpr const char* kCnFcDesignCaption = "Rx CN Ad&j:";

// The key legend: each key ("Pg Up/Dn:", a caption ending in a colon) on a row of its own
// beside what it does (the captions without a colon, taken in the same order), then the
// function keys, which carry their own text, two to a row.
QGridLayout* HelpLegend(const std::vector<QLabel*>& labels)
{
    std::vector<QLabel*> keys;
    std::vector<QLabel*> actions;
    std::vector<QLabel*> functionKeys;
    for (QLabel* label : labels) {
        const QString text = label->text().trimmed();
        if (text.endsWith(QLatin1Char(':')))
            keys.push_back(label);
        else if (!text.contains(QLatin1Char(':')))
            actions.push_back(label);
        else
            functionKeys.push_back(label);
    }
    auto* legend = new QGridLayout;
    int row = 0;
    for (std::size_t i = 0; i < std::max(keys.size(), actions.size()); ++i, ++row) {
        if (i < keys.size())
            legend->addWidget(keys[i], row, 0);
        if (i < actions.size())
            legend->addWidget(actions[i], row, 1);
    }
    for (std::size_t i = 0; i < functionKeys.size(); ++i)
        legend->addWidget(functionKeys[i], row + static_cast<int>(i / 2), static_cast<int>(i % 2));
    return legend;
}

// The steps that set up, tune or key the unit under test (test mode to keying).
bool SetsUpUnit(std::int32_t state)
{
    return state >= StateTestModeParms && state <= StateRawFwPower;
}

// Runs a control's handler so that nothing it throws leaves the event loop.
template <typename Fn>
void Handle(const char* what, Fn&& fn)
{
    ParmUi::Guarded(what, std::forward<Fn>(fn));
}

} // namespace

TestConsoleWindow::TestConsoleWindow(const char* objectName, ConsoleKind kind)
    : CommandWindowFrame(objectName, ConsoleOptions()), kind_(kind)
{
    SetKeyPreview(true);

    frameSa702xSynth = new QGroupBox("Synthesi&zer", this);
    frameSa702xSynth->setObjectName("frameSa702xSynth");
    optionSa7025Synth = new QRadioButton("SA7025", frameSa702xSynth);
    optionSa7025Synth->setObjectName("optionSa7025Synth");
    optionSa7026Synth = new QRadioButton("SA7026/SA8026", frameSa702xSynth);
    optionSa7026Synth->setObjectName("optionSa7026Synth");

    comboRadioType = new QComboBox(this);
    comboRadioType->setObjectName("comboRadioType");
    comboRadioRange = new QComboBox(this);
    comboRadioRange->setObjectName("comboRadioRange");
    textRxFreq = ConsoleWidgets::MakeFrequency(*this, "textRxFreq");
    textTxFreq = ConsoleWidgets::MakeFrequency(*this, "textTxFreq");
    comboTransmitMode = new QComboBox(this);
    comboTransmitMode->setObjectName("comboTransmitMode");
    comboTransmitMode->addItem("Tone", 1);
    comboTransmitMode->addItem("Mod Balance", 3);
    comboTransmitMode->addItem("Random Data", 4);
    comboTransmitMode->addItem("No Modulation", 5);

    scrollRssiThreshold = new QScrollBar(Qt::Horizontal, this);
    scrollRssiThreshold->setObjectName("scrollRssiThreshold");
    scrollRssiThreshold->setRange(0, 90);
    scrollRssiThreshold->setSingleStep(1);
    scrollRssiThreshold->setPageStep(10);
    scrollRssiThreshold->setMinimumWidth(120);
    labelRssiThreshold = MakeLabel(*this, "labelRssiThreshold", "-130 dBm");

    frameAdjustments = new QGroupBox("Ad&justments:", this);
    frameAdjustments->setObjectName("frameAdjustments");
    auto* adjustGroup = new QButtonGroup(frameAdjustments);
    for (std::size_t i = 0; i < optionAdjSelect.size(); ++i) {
        optionAdjSelect[i] = new QRadioButton(QString::fromLatin1(kAdjustCaptions[i]), frameAdjustments);
        optionAdjSelect[i]->setObjectName("optionAdjSelect");
        optionAdjSelect[i]->setProperty("index", static_cast<int>(i));
        adjustGroup->addButton(optionAdjSelect[i]);
    }
    optionCnFcAdjSelect = new QRadioButton(kCnFcDesignCaption, frameAdjustments);
    optionCnFcAdjSelect->setObjectName("optionCnFcAdjSelect");
    adjustGroup->addButton(optionCnFcAdjSelect);
    labelPwrAdj = MakeLabel(*frameAdjustments, "labelPwrAdj", "0");
    labelPwrCalAdj = MakeLabel(*frameAdjustments, "labelPwrCalAdj", "0");
    labelModAdj = MakeLabel(*frameAdjustments, "labelModAdj", "0");
    labelDevAdj = MakeLabel(*frameAdjustments, "labelDevAdj", "0");
    labelGainAdj = MakeLabel(*frameAdjustments, "labelGainAdj", "0");
    labelRssiCalAdj = MakeLabel(*frameAdjustments, "labelRssiCalAdj", "0");
    labelFrontEndAdj = MakeLabel(*frameAdjustments, "labelFrontEndAdj", "0");
    labelFreqWarpAdj = MakeLabel(*frameAdjustments, "labelFreqWarpAdj", "0");
    labelCnFcAdj = MakeLabel(*frameAdjustments, "labelCnFcAdj", "0");

    textDirectDac = ConsoleWidgets::MakeNumber(*this, "textDirectDac", TextNum::TypeSignedWhole, -128, 255,
                                               4, 1, 10);
    buttonDirectDac = ModemWindowKit::MakeButton(*this, "buttonDirectDac", "&Send");

    checkPeakAndRevPwr = new QCheckBox("&Vpp", this);
    checkPeakAndRevPwr->setObjectName("checkPeakAndRevPwr");
    checkDbmPwr = new QCheckBox("Power in d&Bm:", this);
    checkDbmPwr->setObjectName("checkDbmPwr");
    checkDiagEn = new QCheckBox("Dia&g En:", this);
    checkDiagEn->setObjectName("checkDiagEn");

    labelDdeDst = MakeLabel(*this, "labelDdeDst", "Destination");
    labelDdeSrc = MakeLabel(*this, "labelDdeSrc", "Source");
    labelTest = MakeLabel(*this, "labelTest", "");

    frameDiags = new QGroupBox("Diagnostics:", this);
    frameDiags->setObjectName("frameDiags");
    labelUnitId = MakeLabel(*frameDiags, "labelUnitId", "0");
    labelRssiLevel = MakeLabel(*frameDiags, "labelRssiLevel", "-130 dBm");
    labelBatteryVoltage = MakeLabel(*frameDiags, "labelBatteryVoltage", "0.0 V");
    labelTemperature = MakeLabel(*frameDiags, "labelTemperature", "0 C");
    labelFwdPwr = MakeLabel(*frameDiags, "labelFwdPwr", "0.0 W");
    labelRevPwr = MakeLabel(*frameDiags, "labelRevPwr", "0.0 W");
    labelAnalog1 = MakeLabel(*frameDiags, "labelAnalog1", "0.0 V");
    labelAnalog2 = MakeLabel(*frameDiags, "labelAnalog2", "0.0 V");
    labelPreambleGood = MakeLabel(*frameDiags, "labelPreambleGood", "0");
    labelPreambleTotal = MakeLabel(*frameDiags, "labelPreambleTotal", "0");
    labelXcvrStatus = MakeLabel(*frameDiags, "labelXcvrStatus", "Rx'ing");

    panelCurrentLevel = new Panel3D(this);
    panelCurrentLevel->setObjectName("panelCurrentLevel");
    panelCurrentLevel->setMinimumSize(160, 20);
    labelTitleLevel = MakeLabel(*this, "labelTitleLevel", "RSSI");
    labelCurrentLevel = MakeLabel(*this, "labelCurrentLevel", "---- dBm");
    buttonClose = ModemWindowKit::MakeButton(*this, "buttonClose", "&Close");
    timerPartnerOwed = ModemWindowKit::MakeTimer(*this, "timerPartnerOwed", PartnerOwedInterval);

    meter_ = std::make_unique<ReadingDisplay::LevelMeterOf<TestConsoleWindow>>(*this);
    cnFcCaption_ = std::make_unique<ConsoleWidgets::ButtonCaption>(*optionCnFcAdjSelect);
    ResetSharedControls();

    connect(optionSa7025Synth, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Handle("optionSa7025Synth_Click", [this] { optionSa7025Synth_Click(); });
    });
    connect(optionSa7026Synth, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Handle("optionSa7026Synth_Click", [this] { optionSa7026Synth_Click(); });
    });
    connect(comboTransmitMode, &QComboBox::currentIndexChanged, this,
            [this](int) { Handle("comboTransmitMode_Click", [this] { comboTransmitMode_Click(); }); });
    connect(scrollRssiThreshold, &QScrollBar::valueChanged, this,
            [this](int) { Handle("scrollRssiThreshold_Change", [this] { scrollRssiThreshold_Change(); }); });
    connect(buttonDirectDac, &QPushButton::clicked, this,
            [this] { Handle("buttonDirectDac_Click", [this] { buttonDirectDac_Click(); }); });
    connect(buttonClose, &QPushButton::clicked, this,
            [this] { Handle("buttonClose_Click", [this] { buttonClose_Click(); }); });
    connect(checkPeakAndRevPwr, &QCheckBox::toggled, this,
            [this](bool) { Handle("checkPeakAndRevPwr_Click", [this] { checkPeakAndRevPwr_Click(); }); });
    connect(timerPartnerOwed, &QTimer::timeout, this,
            [this] { Handle("timerPartnerOwed_Timer", [this] { timerPartnerOwed_Timer(); }); });
    textDirectDac->KeyPressHandler = [this](int& keyAscii) {
        if (keyAscii != 13)
            return;
        keyAscii = 0;
        Handle("buttonDirectDac_Click", [this] { buttonDirectDac_Click(); });
    };
}

TestConsoleWindow::~TestConsoleWindow() = default;

Diagnostics::LevelMeterControls& TestConsoleWindow::Meter()
{
    return *meter_;
}

CaptionControl& TestConsoleWindow::CnFcCaption()
{
    return *cnFcCaption_;
}

// ---- Load and unload ---------------------------------------------------------------------------

QLabel* TestConsoleWindow::SettingsCaption(const char* text, QWidget* buddy)
{
    QLabel* label = MakeLabel(*this, nullptr, text);
    label->setBuddy(buddy);
    return label;
}

void TestConsoleWindow::AddDirectAdjustRow(QGridLayout* settings, int row, const char* caption)
{
    settings->addWidget(SettingsCaption(caption, textDirectDac), row, 0);
    auto* direct = new QHBoxLayout;
    direct->addWidget(textDirectDac);
    direct->addWidget(buttonDirectDac);
    settings->addLayout(direct, row, 1);
}

void TestConsoleWindow::LayoutConsole(QGridLayout* settings, std::initializer_list<QWidget*> extraLevelControls)
{
    auto* synth = new QVBoxLayout(frameSa702xSynth);
    synth->addWidget(optionSa7025Synth);
    synth->addWidget(optionSa7026Synth);

    auto* adjust = new QGridLayout(frameAdjustments);
    const std::array<QLabel*, 8> values = {labelPwrAdj,   labelPwrCalAdj,  labelModAdj,      labelDevAdj,
                                           labelGainAdj, labelRssiCalAdj, labelFrontEndAdj, labelFreqWarpAdj};
    for (std::size_t i = 0; i < values.size(); ++i) {
        adjust->addWidget(optionAdjSelect[i], static_cast<int>(i), 0);
        adjust->addWidget(values[i], static_cast<int>(i), 1);
    }
    adjust->addWidget(optionCnFcAdjSelect, 8, 0);
    adjust->addWidget(labelCnFcAdj, 8, 1);

    auto* diags = new QGridLayout(frameDiags);
    const std::pair<const char*, QLabel*> rows[] = {
        {"Unit ID:", labelUnitId},           {"RSSI Level:", labelRssiLevel},
        {"Battery Voltage:", labelBatteryVoltage}, {"Temperature:", labelTemperature},
        {"Forward Power:", labelFwdPwr},     {"Reverse Power:", labelRevPwr},
        {"External I/O 1:", labelAnalog1},   {"External I/O 2:", labelAnalog2},
        {"Preamble Good:", labelPreambleGood}, {"Preamble Total:", labelPreambleTotal},
        {"XCVR Status:", labelXcvrStatus},
    };
    int row = 0;
    for (const auto& [text, value] : rows) {
        diags->addWidget(MakeLabel(*frameDiags, "labelDiagnostics", text), row, 0);
        diags->addWidget(value, row, 1);
        ++row;
    }

    auto* level = new QVBoxLayout;
    level->addWidget(labelTitleLevel);
    level->addWidget(labelCurrentLevel);
    level->addWidget(panelCurrentLevel);
    level->addWidget(checkPeakAndRevPwr);
    level->addWidget(checkDbmPwr);
    level->addWidget(checkDiagEn);
    for (QWidget* control : extraLevelControls)
        level->addWidget(control);
    level->addLayout(HelpLegend(labelHelp));
    level->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(settings);
    top->addWidget(frameAdjustments);
    top->addLayout(level);
    top->addWidget(frameDiags);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(buttonClose);
    auto* dde = new QHBoxLayout;
    dde->addWidget(labelDdeDst);
    dde->addWidget(labelDdeSrc);
    dde->addWidget(labelTest);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
    layout->addLayout(dde);
}

void TestConsoleWindow::ResetSharedControls()
{
    const auto quiet = [](QObject* control, auto&& set) {
        const QSignalBlocker block(control);
        set();
    };
    quiet(optionSa7025Synth, [this] { optionSa7025Synth->setChecked(true); });
    quiet(optionSa7026Synth, [this] { optionSa7026Synth->setChecked(false); });
    quiet(optionAdjSelect[0], [this] { optionAdjSelect[0]->setChecked(true); });
    optionCnFcAdjSelect->setText(kCnFcDesignCaption);
    optionCnFcAdjSelect->setEnabled(false);
    quiet(comboTransmitMode, [this] { comboTransmitMode->setCurrentIndex(-1); });
    quiet(scrollRssiThreshold, [this] { scrollRssiThreshold->setValue(0); });
    labelRssiThreshold->setText("-130 dBm");
    for (QLabel* label : {labelPwrAdj, labelPwrCalAdj, labelModAdj, labelDevAdj, labelGainAdj,
                          labelRssiCalAdj, labelFrontEndAdj, labelFreqWarpAdj, labelCnFcAdj})
        label->setText("0");
    quiet(textDirectDac, [this] { textDirectDac->SetText("0"); });
    quiet(checkPeakAndRevPwr, [this] { checkPeakAndRevPwr->setChecked(false); });
    checkPeakAndRevPwr->setText("&Vpp");
    quiet(checkDbmPwr, [this] { checkDbmPwr->setChecked(false); });
    quiet(checkDiagEn, [this] { checkDiagEn->setChecked(true); });
    labelDdeDst->setText("Destination");
    labelDdeSrc->setText("Source");
    labelTest->clear();
    labelUnitId->setText("0");
    labelRssiLevel->setText("-130 dBm");
    labelBatteryVoltage->setText("0.0 V");
    labelTemperature->setText("0 C");
    labelFwdPwr->setText("0.0 W");
    labelRevPwr->setText("0.0 W");
    labelAnalog1->setText("0.0 V");
    labelAnalog2->setText("0.0 V");
    labelPreambleGood->setText("0");
    labelPreambleTotal->setText("0");
    labelXcvrStatus->setText("Rx'ing");
    labelTitleLevel->setText("RSSI");
    labelCurrentLevel->setText("---- dBm");
    panelCurrentLevel->SetFloodPercent(0);
}

void TestConsoleWindow::ClearPendingFlags()
{
    pendingApplyFreqs = false;
    pendingDeckSettings = false;
    stepWrites = false;
    entryWrites = false;
    pendingTxOn = false;
    pendingTxOff = false;
    pendingEndTest = false;
    partnerRequests.clear();
    partnerStep = false;
    setUpAfterQuitBox = false;
    closeAfterOwnJob = false;
    testModeAfterStep = false;
}

void TestConsoleWindow::LoadShared()
{
    transmitting = false;
    partnerTransmitting = false;
    keyedPartner = false;
    ddeKeyingReports = false;
    ddeDstPresentValueDue = false;
    UpdateLevelMeter();
    comboTransmitMode->setCurrentIndex(0);
    ddeApp.clear();
    ddeTopic.clear();
    ddeItem.clear();
    // Every running copy serves its console's topic; a partner that cannot reach it is told.
    if (const std::string topic = DdeTopicName(); !topic.empty() && !ddeSource.Open(topic)) {
        Platform::MsgBox("Unable to offer " + Platform::Dde::ApplicationName() + "|" + topic +
                             " to other programs!",
                         Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation);
    }
}

bool TestConsoleWindow::Form_QueryUnload(UnloadMode unloadMode)
{
    // Leaving the program waits, as the close does, for a keyed unit that is away.
    if (unloadMode == UnloadMode::MdiForm)
        return CommandWindowFrame::Form_QueryUnload(unloadMode);
    if (unloadMode != UnloadMode::ControlMenu)
        return true;
    // The close box ends the test; the console unloads itself when the reset is over.
    Handle("EndTest", [this] { EndTest(); });
    return false;
}

bool TestConsoleWindow::Form_Unload()
{
    StopOpenedWindows();
    CommandWindowFrame::Form_Unload();
    testModeParms.clear();
    CloseDdeDstLink();
    ddeSource.Close();
    return true;
}

void TestConsoleWindow::Form_Activate()
{
    // A console whose reads of its unit were used up reads it again when it is brought forward,
    // as F9 does.
    if (loaded && GaveUpReading() && testState == StateIdle && !Closing() && !closeWhenUnitBack &&
        CommandRetryRule::Link().GetDSR())
        parmsRequested = false;
    if (loaded && !CommandRetryRule::Link().GetDSR() && KeyedUnitAway()) {
        if (!closeWhenUnitBack) {
            Platform::MsgBox(CommandRetryRule::NoModemMessage, Platform::MsgButtons::OK);
            if (loaded && KeyedUnitAway() && !closeWhenUnitBack)
                WaitForKeyedUnit(false);
        }
        return;
    }
    CommandWindowFrame::Form_Activate();
}

// ---- A close while the keyed unit is away ---------------------------------------------------

bool TestConsoleWindow::KeyedUnitAway()
{
    return (transmitterKeyed || txOffBeforeClose) && !UnitRead();
}

void TestConsoleWindow::SwitchOffThenClose(UnloadMode unloadMode)
{
    if (OwnJobWrites())
        EndTest();
    else
        CommandWindowFrame::SwitchOffThenClose(unloadMode);
}

void TestConsoleWindow::SwitchReturnedUnitOff()
{
    testState = StateIdle;
    // The unit keyed is back: the end of test resets it, and the console closes after it.
    EndTest();
}

void TestConsoleWindow::UpdateLevelMeter()
{
    Diagnostics::UpdateLevelMeter(*meter_, ShownKeying());
}

// ---- Deferral and replay -----------------------------------------------------------------------

bool TestConsoleWindow::MaySendNow(bool& pendingFlag)
{
    if (OwnJobWrites()) {
        pendingFlag = true;
        return false;
    }
    if (testState == StateIdle) {
        // A console a partner controls acts whichever window is in front: what it carries out
        // for its partner, and the steps its partner's requests follow, never depend on it.
        if (UnitRead()) {
            // The entry into test mode goes on to its frequencies, as every writing job does.
            if (!IsActiveChild() && !runningPartnerRequest && !PartnerControls() && !entryWrites)
                return false;
            // Another window's writing job has the unit (its save would keep these writes, its
            // reset throw them away): they are kept and go out once that job has ended.
            if (UnitWriter::JobHolder(this) != nullptr) {
                pendingFlag = true;
                if (!JobWaitsForUnit())
                    UnitFreeOrWait([this] {
                        if (loaded && testState == StateIdle && !Closing())
                            RunPendingRequests();
                    });
                return false;
            }
            return true;
        }
        // Dropped: the read that comes next enters test mode with the console's settings.
        pendingFlag = false;
        return false;
    }
    if (testState == StateReadingParms || testState == StateParmsRead)
        return false;
    pendingFlag = true;
    return false;
}

void TestConsoleWindow::RunPendingRequests()
{
    partnerStep = false; // the step has ended
    entryWrites = false; // and with it the entry into test mode, if it was one of its steps
    // A step's writes kept behind the step now ended still go out as the step's.
    stepWrites = stepWrites && (pendingApplyFreqs || pendingDeckSettings || PendingFrequencyWrites());
    if (pendingEndTest) {
        pendingEndTest = false;
        EndTest();
    }
    // The entry into test mode an activation asked for while the step was outstanding; what
    // was deferred meanwhile follows it.
    if (std::exchange(testModeAfterStep, false) && loaded && testState == StateIdle && !Closing())
        ActivateNextStep();
    if (pendingApplyFreqs) {
        pendingApplyFreqs = false;
        ApplyTestFrequencies(false);
    }
    RunPendingApplyFreqsDacs();
    if (pendingDeckSettings) {
        pendingDeckSettings = false;
        SendDeckSettings(deckCommandText, deckBlockFirst);
    }
    if (pendingTxOn) {
        pendingTxOn = false;
        SendTxOn();
    }
    if (pendingTxOff) {
        pendingTxOff = false;
        SendTxOff();
    }
    // A partner's requests kept follow the console's own steps.
    RunPartnerRequests();
}

// ---- Step routines -----------------------------------------------------------------------------

void TestConsoleWindow::ActivateNextStep()
{
    if (OwnJobWrites())
        return; // test mode is entered again once the job has ended
    if (!UnitRead())
        return; // the read failed: F9 reads again
    // A console a partner controls lets the step outstanding end first (its own, or a partner's
    // reading, which is then answered): test mode is entered again when it has.
    if (PartnerControls() && testState >= StateTestModeParms && testState <= StateReadStatus) {
        testModeAfterStep = true;
        return;
    }
    // While the quit's box is open, or the quit goes on (a job it waits for ends and brings
    // this console forward), no unit is set up for test: the program may end, which leaves a
    // unit as the operator found it. The entry follows if the program stays.
    if (QuitBoxGate::Open() || KeyedUnitsAtQuit::QuitUnderWay()) {
        // timerPartnerOwed looks again until the box has been answered.
        quitBoxSwitchOffSent = false;
        setUpAfterQuitBox = true;
        if (!timerPartnerOwed->isActive())
            timerPartnerOwed->start();
        return;
    }
    // Another window's writing job has the unit: test mode's settings would go into that job
    // (and be saved by its save); they are entered once it has ended, the console still in
    // front and idle.
    if (!UnitFreeOrWait([this] {
            if (IsActiveChild() && (testState == StateParmsRead || testState == StateIdle) && !CloseUnderWay())
                ActivateNextStep();
        }))
        return;
    // Every activation after the parameters were read enters test mode from its first step.
    SendTestModeParms();
}

void TestConsoleWindow::SetUpAfterQuitBox()
{
    if (!loaded || !setUpAfterQuitBox)
        return;
    if (QuitBoxGate::Open()) {
        // The unit this console keyed, back and read: its transmitter is switched off meanwhile,
        // which sets nothing up (once the read has let go of the line).
        if (transmitterKeyed && !quitBoxSwitchOffSent)
            quitBoxSwitchOffSent = SwitchOffUnitOnCable() == SwitchOffOnCable::Sent;
        return;
    }
    // The operator agreed to end the program: nothing is set up on a unit while it ends. A quit
    // refused after all (it ended without the program ending) lets the entry follow.
    if (KeyedUnitsAtQuit::QuitUnderWay()) {
        if (!timerPartnerOwed->isActive())
            timerPartnerOwed->start();
        return;
    }
    setUpAfterQuitBox = false;
    // The program stays: the console goes on as it would have, unless something came between
    // (a line event, a close, a step of its own).
    if ((testState == StateParmsRead || testState == StateIdle) && !CloseUnderWay())
        ActivateNextStep();
}

void TestConsoleWindow::SendTestModePair()
{
    if (parmIndex < 0 || static_cast<std::size_t>(parmIndex) >= testModeParms.size())
        return;
    const ParmPair& pair = testModeParms[static_cast<std::size_t>(parmIndex)];
    SendInTurn([&pair] { ZoruvurTx::SendCommandPair("DEV00SET ", pair.parmNumber, pair.parmValue, 0); });
}

void TestConsoleWindow::SendTestModeParms()
{
    rule.StopTimer();
    // The test mode's settings (no scrambled flags, no Tx time-out) live in the modem only
    // while it is tested: the set a console programs keeps the modem's own values.
    ModemParmImage testModeCopy = modemParms;
    stepWrites = false; // the entry's writes follow, none of a step's
    entryWrites = true;
    parmLast = DidararIVParms::TestModeParms(testModeParms, testModeCopy, false);
    parmIndex = 0;
    if (parmLast < 0) {
        testState = StateIdle;
        ApplyTestFrequencies(false);
        if (testState == StateIdle)
            entryWrites = false; // nothing went out
        return;
    }
    SendAndAwait(StateTestModeParms, [this] { SendTestModePair(); });
}

void TestConsoleWindow::SendDeckSettings(std::string adjustCommand, bool firstBlock)
{
    if (SettingsReady() && MaySendNow(pendingDeckSettings)) {
        FillDeckSettings();
        if (firstBlock) {
            SendAndAwait(StateDeck00, [this] {
                ZoruvurTx::SendParameterBlock("DECK00SET 00:", radioParms, 0);
            });
        } else {
            SendAndAwait(StateDeck01, [this] {
                ZoruvurTx::SendParameterBlockAt("DECK00SET 01:", radioParms, 0, true);
            });
        }
        ShowRadioSettings();
        pendingDeckSettings = false;
    }
    deckCommandText = std::move(adjustCommand);
    deckBlockFirst = firstBlock;
}

std::int16_t TestConsoleWindow::SelectedTransmitMode() const
{
    return static_cast<std::int16_t>(ConsoleWidgets::SelectedItemData(*comboTransmitMode).value_or(0));
}

void TestConsoleWindow::SendTxOn()
{
    // After a line event there is no unit to key until the unit on the cable has been read: a
    // keying asked before that read (the unit away, or back and not read yet) is not kept for
    // it, and only F5 after the read keys it.
    if (UnitEventSinceRead()) {
        pendingTxOn = false;
        return;
    }
    ShowTransmitting(true);
    if (testState != StateIdle) {
        pendingTxOn = true;
        return;
    }
    if (!UnitRead()) {
        // Keyed once the unit is read and in test mode (the frequencies applied key it).
        pendingTxOn = false;
        return;
    }
    const std::string command = "TXON " + std::to_string(SelectedTransmitMode());
    SendAndAwait(StateTxOn, [this, &command] { SendText(command); });
    NoteKeyed();
    pendingTxOn = false;
}

void TestConsoleWindow::SendTxOff()
{
    ShowTransmitting(false);
    // After a line event the unit on the cable has not been read: the switch-off goes to it
    // now (a switch-off needs no read first), not after the read; while a read of it is under
    // way it follows that read. A close under way switches the unit off itself.
    if (UnitEventSinceRead() && !Closing()) {
        pendingTxOff = SwitchOffUnitOnCable() == SwitchOffOnCable::AfterRead;
        ShowKeyingState();
        return;
    }
    if (testState != StateIdle) {
        pendingTxOff = true;
        return;
    }
    if (!UnitRead()) {
        pendingTxOff = false;
        return;
    }
    SendAndAwait(StateTxOff, [this] { SendText("TXOFF"); });
    pendingTxOff = false;
}

void TestConsoleWindow::ShowTransmitting(bool on)
{
    if (transmitting == on)
        return;
    transmitting = on;
    UpdateLevelMeter();
    ShowRadioSettings();
    radioParms.TxSelect = transmitting;
    UpdateFcForKeying();
    // A controller that shows this console's keying hears of a change it did not ask for.
    if (ddeKeyingReports && !ddeKeyingCommand)
        SetDdeSource(KeyingReport(transmitting));
}

void TestConsoleWindow::LinkTransmitterOff(std::uint64_t commandOrder)
{
    const bool keyed = transmitterKeyed;
    CommandWindowFrame::LinkTransmitterOff(commandOrder);
    if (!keyed || transmitterKeyed)
        return;
    // The unit's transmitter was switched off by another window, or the unit restarted (a
    // firmware load, a reset): the console's keying has ended, and its next entry into test
    // mode leaves the transmitter off until the operator keys it again.
    pendingTxOn = false;
    ShowTransmitting(false);
}

void TestConsoleWindow::KeyingEnded()
{
    pendingTxOn = false;
    ShowTransmitting(false);
    ShowKeyingState();
}

void TestConsoleWindow::ShowKeyingState()
{
    if (!ControllerMode() && !ShownKeying() && KeyedUnitUnread()) {
        meter_->SetXcvrStatusCaption(Diagnostics::TxMayBeOnStatus);
        return;
    }
    if (labelXcvrStatus->text() == QLatin1String(Diagnostics::TxMayBeOnStatus))
        UpdateLevelMeter();
}

void TestConsoleWindow::RxDsrChange(bool& dsrFlag)
{
    // The unit went away: its keying has ended for the console, and the unit read when DSR
    // is back is put in test mode with its transmitter off.
    if (!dsrFlag) {
        KeyingEnded();
        testModeAfterStep = false;
    }
    const std::int32_t abandoned = testState;
    const bool partnerStepAbandoned = PartnerStepOutstanding();
    CommandWindowFrame::RxDsrChange(dsrFlag);
    if (partnerStepAbandoned)
        PartnerStepLost(abandoned);
    // A keying a partner asked and still waiting is refused, and the operator's keys kept are
    // dropped: neither keys or steps the unit read after the return.
    if (!dsrFlag && loaded) {
        RefuseKeptKeyings();
        DropKeptOperatorKeys();
    }
}

void TestConsoleWindow::PartnerStepLost(std::int32_t state)
{
    partnerStep = false;
    // A partner's reading that cannot complete is answered as refused; a step of its commands
    // was answered when it was carried out.
    if (loaded && state >= StateReadPower && state <= StateReadStatus)
        RefusePartnerRequest({"", state});
}

void TestConsoleWindow::LinkDeviceChanged(bool present)
{
    if (loaded)
        KeyingEnded();
    testModeAfterStep = false;
    const std::int32_t abandoned = testState;
    const bool partnerStepAbandoned = PartnerStepOutstanding();
    CommandWindowFrame::LinkDeviceChanged(present);
    if (partnerStepAbandoned && partnerStep)
        PartnerStepLost(abandoned);
    if (loaded) {
        RefuseKeptKeyings();
        DropKeptOperatorKeys();
    }
}

// ---- A console a partner controls follows its unit -----------------------------------------

bool TestConsoleWindow::SubscriberIsActiveChild() const
{
    return CommandWindowFrame::SubscriberIsActiveChild() || (loaded && PartnerControls());
}

bool TestConsoleWindow::WorksBehind() const
{
    return loaded && PartnerControls() && !IsActiveChild();
}

void TestConsoleWindow::UpdateParms(bool& parmsWereFound, bool& typeMismatch)
{
    testModeAfterStep = false;
    const bool forPartner = std::exchange(readForPartner, false);
    const bool ownRead = forPartner || (OwnReadUnderWay() && !closeWhenUnitBack);
    if (ownRead && !parmsWereFound && !typeMismatch && loaded) {
        // The console's own read failed (the unit did not answer, it went away): while its
        // return has reads left, the unit is still to be read (read again out of sight) and the
        // partner's requests wait for it; once they are used up the console says so, and what
        // a partner asks is refused until the unit is read.
        if (OwnReadsLeft())
            parmsRequested = false;
        else
            labelTest->setText(PartnerControls() ? UnitNotReadWord : OwnUnitNotReadWord);
    } else if (parmsWereFound && GaveUpReading()) {
        labelTest->clear(); // read again: the word no longer holds
    }
    CommandWindowFrame::UpdateParms(parmsWereFound, typeMismatch);
    // A read started in front is followed by the console's activation, which enters test mode.
    // One started behind for a partner has none: the console enters test mode itself. A read
    // started in front whose activation does not come (another window brought forward
    // meanwhile) is taken up at the next look of timerPartnerOwed.
    if (forPartner)
        FollowUnitForPartner();
    else if (loaded && FollowingUnitOwed() && !timerPartnerOwed->isActive())
        timerPartnerOwed->start();
}

bool TestConsoleWindow::ReadUnitForPartner()
{
    if (!loaded || !CommandRetryRule::Link().GetDSR())
        return false;
    if (GlobalWindow<formParmsGetCurrent>().loaded) {
        // Another read is under way: this one follows it (timerPartnerOwed looks again).
        parmsRequested = false;
        if (!timerPartnerOwed->isActive())
            timerPartnerOwed->start();
        return false;
    }
    rule.StopTimer();
    {
        // The program's own read, whatever set it going: counted among the return's reads.
        const Platform::OriginNote ownWork(Platform::Origin::OwnWork);
        ReadCurrentParms();
    }
    readForPartner = testState == StateReadingParms;
    return readForPartner;
}

void TestConsoleWindow::ReadOwnAgain()
{
    // Behind other windows for its partner, the console follows its unit as after a line event.
    if (PartnerControls() && !IsActiveChild()) {
        FollowUnitForPartner();
        return;
    }
    ReadCurrentParms();
}

bool TestConsoleWindow::GaveUpReading() const
{
    const QString word = labelTest->text();
    return word == QLatin1String(UnitNotReadWord) || word == QLatin1String(OwnUnitNotReadWord);
}

void TestConsoleWindow::FollowUnitForPartner()
{
    if (!loaded || !PartnerControls() || IsActiveChild() || Closing() || closeWhenUnitBack || OwnJobWrites() ||
        PartnerMustWait())
        return;
    if (testState == StateParmsRead && UnitRead()) {
        ActivateNextStep();
        return;
    }
    if ((testState == StateIdle || testState == StateModemBack) && !parmsRequested)
        ReadUnitForPartner();
}

bool TestConsoleWindow::UnitRead()
{
    return ParmsStillTaken();
}

bool TestConsoleWindow::EndStepOfUnreadUnit()
{
    if (!SetsUpUnit(testState) || UnitRead())
        return false;
    rule.StopTimer();
    RunPendingCommand();
    return true;
}

void TestConsoleWindow::OwnJobEnded()
{
    if (!loaded || !std::exchange(closeAfterOwnJob, false))
        return;
    EndTest();
}

void TestConsoleWindow::timerResponse_Timer()
{
    if (loaded && OwnJobWrites())
        return;
    // A step carried out for a partner (or by a console a partner controls) is resent or given
    // up whichever window is in front, as it was sent: the partner's later requests wait for it.
    if (loaded && StepTimesOutBehind() && !IsActiveChild() && !closeWhenUnitBack && !InLinkCallback()) {
        rule.StopTimer();
        ResponseTimeout();
        return;
    }
    // A console a partner controls waits for its unit's return behind other windows as in
    // front, and reads it then.
    if (loaded && PartnerControls() && !IsActiveChild() && !closeWhenUnitBack && !InLinkCallback() &&
        testState == StateModemBack) {
        rule.StopTimer();
        WaitTicks(DsrReturnTicks, [this] { ReadUnitForPartner(); });
        return;
    }
    CommandWindowFrame::timerResponse_Timer();
}

void TestConsoleWindow::EndTest()
{
    if (OwnJobWrites()) {
        // Neither a reset nor a TXOFF goes into the job's writes: the test ends after it.
        closeAfterOwnJob = true;
        ShowOwnJob();
        return;
    }
    // The test ends with the console's close, whatever comes between: a line event before the
    // reset has been answered makes the close wait for the unit keyed.
    NoteClosing();
    // The unit keyed is away: the close waits for it (or, asked again, closes as the
    // operator answers).
    if (KeyedUnitAway()) {
        if (!WaitForKeyedUnit(false))
            Unload();
        return;
    }
    switch (testState) {
    case StateIdle:
        if (UnitRead())
            break;
        // The unit on the cable was not read (nor put in test mode) by this console.
        Unload();
        return;
    case StateReadingParms:
    case StateParmsRead:
    case StateModemAbsent:
    case StateModemBack:
        // Test mode was never entered, or the modem is absent: nothing to reset.
        testState = StateIdle;
        Unload();
        return;
    default:
        pendingEndTest = true;
        return;
    }
    // Another window's writing job has the unit: the reset waits for its end, then goes out.
    if (!UnitFreeOrWait([this] { EndTest(); }))
        return;
    // The unit is reset with its transmitter off: nothing this console opened keys it again.
    StopOpenedWindows();
    const std::string command = StationResetCommand();
    resetWaitLimit = command == "STATIONRESET" ? ResetWaitTicks : ResetWaitTicksX;
    resetResends = 0;
    SendAndAwait(StateResetSent, [this, &command] { SendText(command); });
    if (std::exchange(transmitting, false) && ddeKeyingReports)
        SetDdeSource(KeyingReport(false));
    UpdateLevelMeter();
    pendingEndTest = false;
}

void TestConsoleWindow::ShowRadioSettings()
{
    const ChannelRadioParms& r = radioParms;
    SetLabel(labelPwrAdj, std::to_string(r.PwrSet));
    SetLabel(labelPwrCalAdj, std::to_string(r.PwrCalAdj));
    SetLabel(labelModAdj, std::to_string(r.ModSet));
    SetLabel(labelDevAdj, std::to_string(ShownDeviation()));
    SetLabel(labelGainAdj, std::to_string(ShownGain()));
    SetLabel(labelRssiCalAdj, std::to_string(r.RssiCalAdj));
    SetLabel(labelFrontEndAdj, std::to_string(r.FrontSet));
    SetLabel(labelFreqWarpAdj, std::to_string(r.FreqWarpAdj));
    std::int16_t cnFc = 0;
    if (optionSa7026Synth->isChecked()) {
        cnFc = transmitting ? r.TxFcSet : r.RxFcSet;
    } else {
        cnFc = DidararIVSA7026::InterpolateCn(transmitting ? r.TxFreq : r.RxFreq, r.RadioType, r.RadioRange,
                                              transmitting);
    }
    SetLabel(labelCnFcAdj, std::to_string(cnFc));
}

std::optional<std::int32_t> TestConsoleWindow::FieldHz(const TextNum& field) const
{
    return Convert::CLng(field.Value());
}

// ---- Adjustments -------------------------------------------------------------------------------

AdjustKind TestConsoleWindow::SelectedAdjustKind() const
{
    for (std::size_t i = 0; i < optionAdjSelect.size(); ++i) {
        if (optionAdjSelect[i]->isChecked())
            return static_cast<AdjustKind>(i);
    }
    return adjCnFc;
}

void TestConsoleWindow::RunFollowUp(AdjustKind kind)
{
    const AdjustFollowUp followUp = FollowUpOf(kind);
    if (followUp.deckBlock)
        SendDeckSettings(followUp.command, followUp.firstBlock);
    else
        ApplyTestFrequencies(false);
}

bool TestConsoleWindow::StepMayWrite()
{
    // The console's own job (its save) keeps the step for after it, as before.
    return OwnJobWrites() || UnitWriter::JobMayStart(this, nullptr, UnitWriter::Tell::Operator);
}

void TestConsoleWindow::AdjustByStep(std::int32_t step)
{
    // Another window's writing job has the unit: the step is refused before it changes the
    // value, so that what the console shows is what it has written.
    if (!StepMayWrite())
        return;
    const AdjustKind kind = SelectedAdjustKind();
    std::int16_t* source = AdjustSource(kind, AdjustInput::Keys);
    std::int16_t* target = AdjustTarget(kind, AdjustInput::Keys);
    if (source != nullptr && target != nullptr) {
        if (const auto value = StepAdjust(*source, step, IsSignedAdjust(kind)))
            *target = *value;
    }
    AdjustmentStored();
    stepWrites = true;
    RunFollowUp(kind);
    ShowRadioSettings();
}

void TestConsoleWindow::buttonDirectDac_Click()
{
    if (!StepMayWrite())
        return;
    const AdjustKind kind = SelectedAdjustKind();
    std::int16_t value = Convert::CInt(textDirectDac->Value()).value_or(0);
    value = ClampAdjust(value, IsSignedAdjust(kind));
    if (std::int16_t* target = AdjustTarget(kind, AdjustInput::Direct))
        *target = value;
    AdjustmentStored();
    stepWrites = true;
    RunFollowUp(kind);
    textDirectDac->SetValue(value);
}

// ---- Control events ----------------------------------------------------------------------------

void TestConsoleWindow::buttonClose_Click()
{
    EndTest();
}

void TestConsoleWindow::checkPeakAndRevPwr_Click()
{
    UpdateLevelMeter();
}

void TestConsoleWindow::comboTransmitMode_Click()
{
    if (transmitting)
        ApplyTestFrequencies(false);
}

void TestConsoleWindow::optionSa7025Synth_Click()
{
    if (optionCnFcAdjSelect->isChecked())
        ConsoleWidgets::SelectOption(*optionAdjSelect[0]);
    optionCnFcAdjSelect->setEnabled(false);
    ApplyTestFrequencies(false);
}

void TestConsoleWindow::optionSa7026Synth_Click()
{
    optionCnFcAdjSelect->setEnabled(true);
    ApplyTestFrequencies(false);
}

void TestConsoleWindow::scrollRssiThreshold_Change()
{
    SetLabel(labelRssiThreshold,
             Diagnostics::FormatRssiDbm(static_cast<std::int16_t>(scrollRssiThreshold->value())));
}

// ---- Replies -----------------------------------------------------------------------------------

void TestConsoleWindow::EndTestRestarted()
{
    rule.StopTimer();
    NoteTransmitterOff(); // the reset ends any keying
    testState = StateResetEnq;
    retryCount = 0;
    rule.StartTimer();
}

void TestConsoleWindow::RxQspData(std::int16_t rxQspIndex)
{
    // A reply that ends a writing job of the console's (a step's last acknowledgement, whatever
    // follows it) lets the windows waiting for the unit go on.
    const bool hadJob = !UnitWriteJob().empty();
    const auto told = qScopeGuard([this, hadJob] { TellUnitJobEnded(hadJob); });
    if (!OwnJobWrites() && TakeClosingReply(rxQspIndex))
        return;
    const QspRxEntry* found = ReplyEntry(rxQspIndex);
    if (found == nullptr || !loaded)
        return;
    const QspRxEntry entry = *found; // the ring entry may be overwritten behind a message box

    if (OwnJobWrites()) {
        // The job's replies are not the console's; the unit's restart after the job's reset
        // has it read again at the console's next activation.
        if (entry.func == QspFuncRestart)
            parmsRead = false;
        return;
    }
    // The unit restarting while the end of test's reset waits for its acknowledgement has
    // heard the reset (its acknowledgement was lost, or this is the restart of a reset that
    // was sent again): the test ends as after the acknowledgement.
    if (testState == StateResetSent && entry.func == QspFuncRestart && !LinkOnZovaPort()) {
        EndTestRestarted();
        return;
    }
    if (testState != StateResetRestart && entry.func == QspFuncRestart) {
        // The modem restarted: its parameters are read again, at once by the console in front
        // or one a partner controls; a partner's reading under way is answered as refused.
        if (PartnerStepOutstanding())
            PartnerStepLost(testState);
        if (IsActiveChild())
            ReadModemParms();
        else if (!(PartnerControls() && ReadUnitForPartner()))
            parmsRead = false;
        return;
    }
    if (EndStepOfUnreadUnit())
        return;

    const bool text = IsTextReply(entry);
    const bool ok = IsOkReply(entry);
    switch (testState) {
    case StateTestModeParms:
        if (!ok)
            break;
        rule.StopTimer();
        ++parmIndex;
        if (parmIndex <= parmLast) {
            SendTestModePair();
        } else {
            SendText("ONTP");
            testState = StateOntp;
        }
        retryCount = 0;
        rule.StartTimer();
        break;
    case StateOntp:
        if (!ok)
            break;
        rule.StopTimer();
        testState = StateIdle;
        ApplyTestFrequencies(false);
        if (testState == StateIdle)
            entryWrites = false; // the frequencies were not sent: the entry has ended
        break;
    case StateApplyTxOff:
        if (!ok)
            break;
        rule.StopTimer();
        NoteTransmitterOff();
        SendInTurn([this] { ZoruvurTx::SendParameterBlock("TJDECK00SET 00:", radioParms, 0); });
        testState = StateTjDeck00; // the resends used by "TXOFF" carry over
        rule.StartTimer();
        break;
    case StateTjDeck00:
        if (!ok)
            break;
        rule.StopTimer();
        SendInTurn([this] { ZoruvurTx::SendParameterBlockAt("TJDECK00SET 01:", radioParms, 0, true); });
        testState = StateTjDeck01;
        rule.StartTimer();
        break;
    case StateTjDeck01:
        if (!ok)
            break;
        rule.StopTimer();
        entryWrites = false; // the test frequencies are in: an entry under way has ended
        if (transmitting) {
            testState = StateIdle;
            SendTxOn();
        } else {
            RunPendingCommand();
        }
        break;
    case StateDeck00:
    case StateDeck01:
        if (!ok)
            break;
        rule.StopTimer();
        SendText(deckCommandText);
        testState = StateAdjustCommand;
        retryCount = 0;
        rule.StartTimer();
        break;
    case StateAdjustCommand:
    case StateTxOff:
        if (!ok)
            break;
        rule.StopTimer();
        if (testState == StateTxOff)
            NoteTransmitterOff();
        RunPendingCommand();
        break;
    case StateTxOn:
        if (!ok)
            break;
        rule.StopTimer();
        SendText("GETRawFWPOWER");
        testState = StateRawFwPower;
        rule.StartTimer();
        break;
    case StateRawFwPower:
        if (!text)
            break;
        rule.StopTimer();
        RunPendingCommand(); // the value is not used
        break;
    case StateReadPower:
    case StateReadRssi:
    case StateReadPeak:
    case StateReadStatus:
        if (text)
            TakeReading(entry);
        break;
    case StateResetSent:
        if (LinkOnZovaPort()) {
            if (text && entry.data.find(ReplyZovaOk) != std::string::npos) {
                rule.StopTimer();
                NoteTransmitterOff(); // the reset ends any keying
                testState = StateIdle;
                Unload();
            }
        } else if (entry.func == QspAck && rule.ReceivedSinceLastSend()) {
            // An ACK received before the reset went out is an earlier command's. One received
            // since may still be an earlier command's late one: the reset is believed at the
            // unit's restart, not here, and sent again when the restart does not come.
            rule.StopTimer();
            testState = StateResetRestart;
            resetResends = retryCount;
            retryCount = 0;
            rule.StartTimer();
        }
        break;
    case StateResetRestart:
        if (entry.func == QspFuncRestart)
            EndTestRestarted();
        break;
    case StateResetEnq:
        if (entry.func == QspEnq) {
            rule.StopTimer();
            testState = StateIdle;
            Unload();
        }
        break;
    default:
        break; // idle, the parameter states and the DSR waits take nothing here
    }
}

// ---- Time-outs ---------------------------------------------------------------------------------

std::string TestConsoleWindow::UnitWriteJob() const
{
    if (!loaded)
        return {};
    switch (testState) {
    case StateResetSent:
    case StateResetRestart:
    case StateResetEnq:
        return PlainCaptionText();
    case StateTestModeParms:
    case StateOntp:
        return entryWrites ? PlainCaptionText() : std::string();
    case StateApplyTxOff:
    case StateTjDeck00:
    case StateTjDeck01:
        return stepWrites || entryWrites ? PlainCaptionText() : std::string();
    case StateDeck00:
    case StateDeck01:
    case StateAdjustCommand:
        return stepWrites ? PlainCaptionText() : std::string();
    default:
        return {};
    }
}

void TestConsoleWindow::EndTestGiveUp()
{
    // The end of test was the program's quit's close: the quit's one box names the unit.
    if (QuitNamesSilentUnit())
        return;
    GiveUpStep(NotRespondingEndTest, [this] {
        testState = StateIdle;
        Unload();
    });
}

void TestConsoleWindow::ResponseTimeout()
{
    const bool hadJob = !UnitWriteJob().empty();
    const auto told = qScopeGuard([this, hadJob] { TellUnitJobEnded(hadJob); });
    const auto giveUpWith = [this](const char* message) {
        return [this, message] { GiveUpStep(message, [this] { RunPendingCommand(); }); };
    };
    if (EndStepOfUnreadUnit())
        return;
    const auto quietGiveUp = [this] { RunPendingCommand(); };
    // A tuning of the deck given up leaves the transmitter off (or unknown): the keying has
    // ended, and no later tuning or activation keys the unit before the operator's F5.
    const auto tuningGiveUp = [this] {
        KeyingEnded();
        RunPendingCommand();
    };
    const auto again = [this](auto routine) {
        return [this, routine] {
            testState = StateIdle; // so that the routine sends instead of deferring
            routine();
        };
    };

    switch (testState) {
    case StateTestModeParms:
        ResendOrGiveUp([this] { SendTestModePair(); }, giveUpWith(NotRespondingTestParms));
        break;
    case StateOntp:
        ResendOrGiveUp([this] { SendText("ONTP"); }, giveUpWith(NotRespondingOntp));
        break;
    case StateApplyTxOff:
        ResendOrGiveUp([this] { SendText("TXOFF"); }, tuningGiveUp);
        break;
    case StateTjDeck00:
        ResendOrGiveUp([this] { ZoruvurTx::SendParameterBlock("TJDECK00SET 00:", radioParms, 0); },
                       tuningGiveUp);
        break;
    case StateTjDeck01:
        ResendOrGiveUp(
            [this] { ZoruvurTx::SendParameterBlockAt("TJDECK00SET 01:", radioParms, 0, true); },
            tuningGiveUp);
        break;
    case StateDeck00:
        ResendOrGiveUp(again([this] { SendDeckSettings(deckCommandText, true); }), quietGiveUp);
        break;
    case StateDeck01:
        ResendOrGiveUp(again([this] { SendDeckSettings(deckCommandText, false); }), quietGiveUp);
        break;
    case StateAdjustCommand:
        ResendOrGiveUp([this] { SendText(deckCommandText); }, quietGiveUp);
        break;
    case StateTxOff:
        ResendOrGiveUp(again([this] { SendTxOff(); }), quietGiveUp);
        break;
    case StateTxOn:
    case StateRawFwPower:
        // "GETRawFWPOWER" is never sent again: the keying command is.
        ResendOrGiveUp(again([this] { SendTxOn(); }), quietGiveUp);
        break;
    case StateReadPower:
    case StateReadRssi:
    case StateReadPeak:
    case StateReadStatus:
        // A reading is not resent; a partner's is answered as refused.
        if (PartnerStepOutstanding())
            PartnerStepLost(testState);
        RunPendingCommand();
        break;
    case StateResetSent:
        if (LinkOnZovaPort()) {
            RunPendingCommand();
            Unload();
        } else {
            ResendOrGiveUp([this] { SendText(StationResetCommand()); }, [this] { EndTestGiveUp(); });
        }
        break;
    case StateResetRestart:
        // No restart within its wait: the reset was lost on its way (what moved the console on
        // was an earlier command's late ACK) and goes out again, within the resends left.
        WaitTicks(resetWaitLimit, [this] {
            testState = StateResetSent;
            retryCount = resetResends;
            ResendOrGiveUp([this] { SendText(StationResetCommand()); }, [this] { EndTestGiveUp(); });
        });
        break;
    case StateResetEnq:
        WaitTicks(EnqWaitTicks, [this] { EndTestGiveUp(); });
        break;
    default:
        break; // idle, the parameter states and the DSR-low wait: nothing
    }
}
