/*
 * Builds the packet test window and keeps its widgets in step with the engine that runs the test.
 * The constructor creates and arranges the widgets, then connects them so that an operator's
 * change goes straight to the engine. In the other direction ShowControls copies the engine's
 * settings, label texts and running state into the widgets, with their signals held so that
 * nothing echoes back. Form_Load loads the engine before the first ShowControls, because the
 * widgets take their values from it. Settings are restored and saved in the base window and the
 * engine, under the same file and section names.
 */
#include "linktests/ui/formpackettst.h"

#include "foundation/modes.h"
#include "foundation/ui/dialogkeys.h"
#include "foundation/ui/textnum.h"
#include "linktests/ui/testwindowkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <vector>

using namespace LinkTestWindows;

namespace {

// The parent matters beyond ownership: Qt makes radio buttons with the same parent exclusive, so
// passing a group box here is what forms each group. An option created directly on the window
// would not switch off the others in its frame.
QRadioButton* MakeOption(QWidget& parent, const char* objectName, const char* caption)
{
    auto* option = new QRadioButton(QString::fromLatin1(caption), &parent);
    option->setObjectName(QString::fromLatin1(objectName));
    return option;
}

// The fixed 14 by 14 size belongs with the 7 pixel corner radius in ShowIndicator: half the side
// gives a full circle, so the two must change together.
QLabel* MakeIndicator(QWidget& parent, const char* objectName)
{
    auto* shape = new QLabel(&parent);
    shape->setObjectName(QString::fromLatin1(objectName));
    shape->setFixedSize(14, 14);
    return shape;
}

// The colour is set twice: in the style sheet for drawing and in the fillColor property as a plain
// number, which can be read back without parsing the sheet. Both must follow the same flag.
void ShowIndicator(QLabel& shape, bool green)
{
    shape.setProperty("fillColor", green ? 0x00FF00 : 0x000000);
    shape.setStyleSheet(green ? "background-color: #00ff00; border-radius: 7px;"
                              : "background-color: #000000; border-radius: 7px;");
}

// Writes the text only when it differs from what is shown. ShowControls passes every figure
// through here on each refresh, so the unchanged ones cost just a comparison.
void SetLabel(QLabel& label, const std::string& text)
{
    const QString shown = ToWidget(text);
    if (label.text() != shown)
        label.setText(shown);
}

} // namespace

// The signals are connected last on purpose. Filling a combo box already changes its current
// index, and with the connections in place such changes would reach the engine as if the operator
// had made them.
formPacketTst::formPacketTst()
{
    setObjectName("formPacketTst");
    setWindowTitle(PacketTestEngine::Caption);

    textNumOfPackets = MakeCountField(*this, "textNumOfPackets");
    comboNumDataBytes = new QComboBox(this);
    comboNumDataBytes->setObjectName("comboNumDataBytes");
    scrollPacketDelay = MakeScrollBar(*this, "scrollPacketDelay", 0, 40, 1, 10);
    labelPacketDelay = MakeValueLabel(*this, "labelPacketDelay", "0.00 S");
    comboRateRatio = new QComboBox(this);
    comboRateRatio->setObjectName("comboRateRatio");
    // The entries follow the order of RateRatios, and the handler below passes the entry's
    // position, not the ratio. Sorting or filtering the list here would therefore select a
    // different ratio in the engine.
    for (const std::int32_t ratio : PacketTestEngine::RateRatios)
        comboRateRatio->addItem(QString::number(ratio), ratio);

    frameHostRemote = new QGroupBox("H&ost / Remote:", this);
    frameHostRemote->setObjectName("frameHostRemote");
    optionHost = MakeOption(*frameHostRemote, "optionHost", "Host (Primary Port)");
    optionRemote = MakeOption(*frameHostRemote, "optionRemote", "Remote (Primary Port)");
    optionHostRemote1Port = MakeOption(*frameHostRemote, "optionHostRemote1Port",
                                       "Host / Remote (1 Port Using Y-Cable) ");
    optionHostRemote2Ports = MakeOption(*frameHostRemote, "optionHostRemote2Ports",
                                        "Host / Remote (1 Computer / 2 Ports)");
    optionHostRemote1Way = MakeOption(*frameHostRemote, "optionHostRemote1Way",
                                      "Host to Remote (1 Way Only / 2 Ports)");
    auto* topologyLayout = new QVBoxLayout(frameHostRemote);
    for (QRadioButton* option :
         {optionHost, optionRemote, optionHostRemote1Port, optionHostRemote2Ports, optionHostRemote1Way})
        topologyLayout->addWidget(option);

    buttonStart = MakeButton(*this, "buttonStart", "&Start");
    buttonStart->setDefault(true);
    buttonPause = MakeButton(*this, "buttonPause", "P&ause");
    buttonResume = MakeButton(*this, "buttonResume", "&Resume");
    buttonClear = MakeButton(*this, "buttonClear", "C&lear");
    buttonSave = MakeButton(*this, "buttonSave", "Sa&ve");
    buttonClose = MakeButton(*this, "buttonClose", "&Close");
    DialogKeys::SetCancelButton(*buttonClose);

    checkAsciiMode = new QCheckBox("ASCII Mode", this);
    checkAsciiMode->setObjectName("checkAsciiMode");
    checkTurnAroundTest = new QCheckBox("Turn Around Test", this);
    checkTurnAroundTest->setObjectName("checkTurnAroundTest");
    frameTestType = new QGroupBox("Test Type", this);
    frameTestType->setObjectName("frameTestType");
    optionSingleTest = MakeOption(*frameTestType, "optionSingleTest", "Single");
    optionMultipleTest = MakeOption(*frameTestType, "optionMultipleTest", "Multiple");
    auto* typeLayout = new QVBoxLayout(frameTestType);
    typeLayout->addWidget(optionSingleTest);
    typeLayout->addWidget(optionMultipleTest);
    frameStartStop = new QGroupBox("Start/Stop", this);
    frameStartStop->setObjectName("frameStartStop");
    optionStart = MakeOption(*frameStartStop, "optionStart", "Start");
    optionStop = MakeOption(*frameStartStop, "optionStop", "Stop");
    optionTesting = MakeOption(*frameStartStop, "optionTesting", "Testing");
    auto* sweepLayout = new QVBoxLayout(frameStartStop);
    for (QRadioButton* option : {optionStart, optionStop, optionTesting})
        sweepLayout->addWidget(option);

    shapeHostRx = MakeIndicator(*this, "shapeHostRx");
    shapeRemoteRx = MakeIndicator(*this, "shapeRemoteRx");
    labelHostPacketsTxed = MakeValueLabel(*this, "labelHostPacketsTxed", "0");
    labelRemotePacketsRxed = MakeValueLabel(*this, "labelRemotePacketsRxed", "0");
    labelHostToRemotePercent = MakeValueLabel(*this, "labelHostToRemotePercent", "0.000 %");
    labelRemotePacketsTxed = MakeValueLabel(*this, "labelRemotePacketsTxed", "0");
    labelHostPacketsRxed = MakeValueLabel(*this, "labelHostPacketsRxed", "0");
    labelRemoteToHostPercent = MakeValueLabel(*this, "labelRemoteToHostPercent", "0.000 %");
    labelOverallPercent = MakeValueLabel(*this, "labelOverallPercent", "0.000 %");
    // Kept as a member, unlike the other captions, because Form_Load has to hide it together with
    // its figure.
    labelCtsFailuresLabel = MakeCaption(*this, "CTS Failures:");
    labelCtsFailuresLabel->setObjectName("labelCtsFailuresLabel");
    labelCtsFailures = MakeValueLabel(*this, "labelCtsFailures", "0");
    labelTestCalculatedTicks = MakeValueLabel(*this, "labelTestCalculatedTicks", "0");
    labelTestHostTicks = MakeValueLabel(*this, "labelTestHostTicks", "0");
    labelTestTotalTime = MakeValueLabel(*this, "labelTestTotalTime", "0");
    labelTestTotalTicks = MakeValueLabel(*this, "labelTestTotalTicks", "0");

    // Layout: settings on the left, counts on the right, buttons below.
    auto* settings = new QGridLayout;
    AddRow(*settings, 0, MakeCaption(*this, "# of Pac&kets to Send:"), textNumOfPackets);
    AddRow(*settings, 1, MakeCaption(*this, "&Bytes of Data / Packet:"), comboNumDataBytes);
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(scrollPacketDelay);
    delayRow->addWidget(labelPacketDelay);
    auto* delayCaption = MakeCaption(*this, "Packet &Delay (s):");
    // The scroll bar shares its cell with the value label through a nested layout, so the caption
    // is tied to it by hand. Without the buddy, the caption's Alt+D shortcut would have no control
    // to move to.
    delayCaption->setBuddy(scrollPacketDelay);
    settings->addWidget(delayCaption, 2, 0);
    settings->addLayout(delayRow, 2, 1);
    AddRow(*settings, 3, MakeCaption(*this, "ComPort / Network &Ratio:"), comboRateRatio);
    settings->addWidget(frameHostRemote, 4, 0, 1, 2);

    auto* counts = new QGridLayout;
    AddRow(*counts, 0, MakeCaption(*this, "Host Packets Tx'ed:"), labelHostPacketsTxed);
    AddRow(*counts, 1, MakeCaption(*this, "Remote Packets Rx'ed:"), labelRemotePacketsRxed);
    AddRow(*counts, 2, MakeCaption(*this, "Host To Remote %:"), labelHostToRemotePercent);
    AddRow(*counts, 3, MakeCaption(*this, "Remote Packets Tx'ed:"), labelRemotePacketsTxed);
    AddRow(*counts, 4, MakeCaption(*this, "Host Packets Rx'ed:"), labelHostPacketsRxed);
    AddRow(*counts, 5, MakeCaption(*this, "Remote To Host %:"), labelRemoteToHostPercent);
    AddRow(*counts, 6, MakeCaption(*this, "Overall %:"), labelOverallPercent);
    AddRow(*counts, 7, labelCtsFailuresLabel, labelCtsFailures);
    auto* indicators = new QHBoxLayout;
    indicators->addWidget(shapeHostRx);
    indicators->addWidget(shapeRemoteRx);
    // The stretch takes up the spare width, so the two circles stay side by side at the left of
    // the column.
    indicators->addStretch();
    counts->addLayout(indicators, 8, 1);

    auto* engineering = new QGridLayout;
    engineering->addWidget(checkAsciiMode, 0, 0);
    engineering->addWidget(checkTurnAroundTest, 1, 0);
    engineering->addWidget(frameTestType, 0, 1, 2, 1);
    engineering->addWidget(frameStartStop, 0, 2, 2, 1);
    engineering->addWidget(labelTestCalculatedTicks, 2, 0);
    engineering->addWidget(labelTestHostTicks, 2, 1);
    engineering->addWidget(labelTestTotalTime, 3, 0);
    engineering->addWidget(labelTestTotalTicks, 3, 1);

    auto* top = new QHBoxLayout;
    top->addLayout(settings);
    top->addLayout(counts);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {buttonStart, buttonPause, buttonResume, buttonClear, buttonSave, buttonClose})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // The engineering controls come last, so when Form_Load hides them the window can shrink from
    // the bottom without moving the normal controls.
    layout->addLayout(engineering);

    // The timers are members of the engine; the base window is given only their addresses and does
    // not create them.
    for (QTimer* timer : {&engine.timerTestTx, &engine.timerResponse, &engine.timerTestRx, &engine.timerLED})
        RegisterTimer(timer);
    engine.timerTestTx.setObjectName("timerTestTx");
    engine.timerResponse.setObjectName("timerResponse");
    engine.timerTestRx.setObjectName("timerTestRx");
    engine.timerLED.setObjectName("timerLED");

    // The operator's changes go to the engine; changes the engine makes come back through
    // ShowControls with the controls' signals held.
    connect(textNumOfPackets, &TextNum::Change, this,
            [this] { engine.SetPacketsField(textNumOfPackets->Value()); });
    connect(comboNumDataBytes, &QComboBox::currentIndexChanged, this,
            [this](int index) { engine.SelectDataSize(index); });
    connect(scrollPacketDelay, &QScrollBar::valueChanged, this,
            [this](int value) { engine.SetPacketDelay(value); });
    connect(comboRateRatio, &QComboBox::currentIndexChanged, this,
            [this](int index) { engine.SelectRateRatio(index); });
    // Pairs each option with its engine value. TopologyOption holds the same pairs in the other
    // direction, so a new topology needs an entry in both, otherwise it could be picked but not
    // shown, or the reverse.
    const std::vector<std::pair<QRadioButton*, PacketTopology>> topologies = {
        {optionHost, PacketTopology::Host},
        {optionRemote, PacketTopology::Remote},
        {optionHostRemote1Port, PacketTopology::YCable},
        {optionHostRemote2Ports, PacketTopology::TwoPorts},
        {optionHostRemote1Way, PacketTopology::OneWay}};
    for (const auto& [option, topology] : topologies) {
        // One click toggles two buttons, the one switched on and the one switched off, and both
        // signals arrive here. The test on the flag lets just the new choice through. The init
        // capture copies the value, because the loop's structured binding is gone when the signal
        // fires.
        connect(option, &QRadioButton::toggled, this, [this, topology = topology](bool on) {
            if (on)
                engine.SelectTopology(topology);
        });
    }
    connect(optionSingleTest, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            engine.SelectTestType(false);
    });
    connect(optionMultipleTest, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            engine.SelectTestType(true);
    });
    connect(optionStart, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            engine.SelectSweepEdit(SweepEdit::Start);
    });
    connect(optionStop, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            engine.SelectSweepEdit(SweepEdit::Stop);
    });
    connect(optionTesting, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            engine.SelectSweepEdit(SweepEdit::Testing);
    });
    // Check boxes pass on both states, since switching one off is a change in its own right,
    // unlike a radio button losing its mark.
    connect(checkAsciiMode, &QCheckBox::toggled, this, [this](bool on) { engine.SetAsciiMode(on); });
    connect(checkTurnAroundTest, &QCheckBox::toggled, this,
            [this](bool on) { engine.SetTurnAroundTest(on); });
    connect(buttonStart, &QPushButton::clicked, this, [this] { engine.buttonStart_Click(); });
    connect(buttonPause, &QPushButton::clicked, this, [this] { engine.buttonPause_Click(); });
    connect(buttonResume, &QPushButton::clicked, this, [this] { engine.buttonResume_Click(); });
    connect(buttonClear, &QPushButton::clicked, this, [this] { engine.buttonClear_Click(); });
    connect(buttonSave, &QPushButton::clicked, this, [this] { engine.buttonSave_Click(); });
    // Close is the one button that goes to the window instead of the engine: it unloads the
    // window, and Form_Unload then unloads the engine.
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
}

formPacketTst::~formPacketTst() = default;

// Reads the values without writing any control here; the widgets receive them in Form_Load,
// through ShowControls.
void formPacketTst::RestoreFormParameters(const std::string& fileName,
                                          const std::string& sectionName)
{
    ToolWindow::RestoreFormParameters(fileName, sectionName);
    engine.RestoreFormParameters(fileName, sectionName);
}

void formPacketTst::SaveFormParameters(const std::string& fileName, const std::string& sectionName)
{
    // With wasLoaded unset nothing is written, so the stored settings are not replaced by values
    // from a window that was not opened.
    if (!wasLoaded)
        return;
    ToolWindow::SaveFormParameters(fileName, sectionName);
    engine.SaveFormParameters(fileName, sectionName);
}

// The order counts: the engine is loaded first, then the engineering controls are shown or hidden,
// then ShowControls fills in the values and may disable controls again for a running test. The
// size is adjusted last, when the visible set is settled.
void formPacketTst::Form_Load()
{
    engine.Load();
    const bool engineer = EngineerMode;
    // The timing figures need both flags. With EngineerMode on and DebugMode off, the ASCII and
    // test type controls appear but the turn around box and the tick labels stay hidden.
    const bool timing = EngineerMode && DebugMode;
    // Hiding frameTestType also hides the two options inside it. The Start/Stop frame is in
    // neither list because ShowControls decides its visibility from the multiple test setting.
    for (QWidget* control :
         std::initializer_list<QWidget*>{checkAsciiMode, frameTestType, labelCtsFailuresLabel, labelCtsFailures}) {
        control->setEnabled(engineer);
        control->setVisible(engineer);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{checkTurnAroundTest, labelTestCalculatedTicks,
                                                            labelTestHostTicks, labelTestTotalTime,
                                                            labelTestTotalTicks}) {
        control->setEnabled(timing);
        control->setVisible(timing);
    }
    ShowControls();
    // Without the engineering controls the window keeps only the area of the normal ones.
    adjustSize();
}

void formPacketTst::Form_Activate()
{
    // An activation that comes while the window is not loaded is not passed to the engine.
    if (loaded)
        engine.Form_Activate();
}

bool formPacketTst::Form_Unload()
{
    engine.Unload();
    return true;
}

// Returns a button for any value: Host leaves the switch and shares the final return, so
// ShowControls can use the result without a null check. With no default label, a compiler can warn
// when an enumerator is not handled.
QRadioButton* formPacketTst::TopologyOption(PacketTopology topology) const
{
    switch (topology) {
    case PacketTopology::Remote:
        return optionRemote;
    case PacketTopology::YCable:
        return optionHostRemote1Port;
    case PacketTopology::TwoPorts:
        return optionHostRemote2Ports;
    case PacketTopology::OneWay:
        return optionHostRemote1Way;
    case PacketTopology::Host:
        break;
    }
    return optionHost;
}

// Brings the whole window into line with the engine in three steps: settings with signals held,
// then labels and indicators, then which controls are enabled. A call made while one is under way
// returns at once, which showing_ ensures.
void formPacketTst::ShowControls()
{
    if (showing_)
        return;
    showing_ = true;
    const PacketTestControls& c = engine.controls;
    {
        // Each blocker holds its control's signals until the vector is destroyed at the end of
        // this block. Every control set below has to be in the list, or the engine's own value
        // would return to it as an operator's change. All options of a group are listed because
        // checking one also toggles another.
        std::vector<QSignalBlocker> quiet;
        for (QObject* control : std::initializer_list<QObject*>{
                 textNumOfPackets, comboNumDataBytes, scrollPacketDelay, comboRateRatio, optionHost,
                 optionRemote, optionHostRemote1Port, optionHostRemote2Ports, optionHostRemote1Way,
                 optionSingleTest, optionMultipleTest, optionStart, optionStop, optionTesting,
                 checkAsciiMode, checkTurnAroundTest})
            quiet.emplace_back(control);

        // An equal value is not written again, so a refresh caused by the operator's typing leaves
        // the field as typed.
        if (textNumOfPackets->Value() != c.numOfPackets)
            textNumOfPackets->SetValue(c.numOfPackets);
        // The lists match when their lengths and then all their entries agree. Different lengths
        // keep the loop from running, so the index cannot pass the end of dataSizes. With sizes
        // 10, 20, 30 shown and 10, 25, 30 wanted, the loop ends after the second entry and the
        // list is rebuilt.
        bool sameList = comboNumDataBytes->count() == static_cast<int>(c.dataSizes.size());
        for (int i = 0; sameList && i < comboNumDataBytes->count(); ++i)
            sameList = comboNumDataBytes->itemData(i).toInt() == c.dataSizes[static_cast<std::size_t>(i)];
        if (!sameList) {
            comboNumDataBytes->clear();
            for (const std::int32_t size : c.dataSizes)
                comboNumDataBytes->addItem(QString::number(size), size);
        }
        // Must follow the rebuild: clearing drops the selection and the first entry added becomes
        // current, so an index set earlier would be lost.
        comboNumDataBytes->setCurrentIndex(c.dataSizeIndex);
        scrollPacketDelay->setValue(c.packetDelay);
        comboRateRatio->setCurrentIndex(c.rateRatioIndex);
        // Checking one option is enough, because its group clears the one checked before.
        TopologyOption(c.topology)->setChecked(true);
        (c.multipleTest ? optionMultipleTest : optionSingleTest)->setChecked(true);
        (c.sweepEdit == SweepEdit::Start ? optionStart
                                         : (c.sweepEdit == SweepEdit::Stop ? optionStop : optionTesting))
            ->setChecked(true);
        checkAsciiMode->setChecked(c.asciiMode);
        checkTurnAroundTest->setChecked(c.turnAroundTest);
    }

    // The texts come ready formatted from the engine, including the delay beside the scroll bar,
    // so no figure is calculated in the window.
    const PacketTestLabels& l = engine.labels;
    SetLabel(*labelHostPacketsTxed, l.hostPacketsTxed);
    SetLabel(*labelRemotePacketsRxed, l.remotePacketsRxed);
    SetLabel(*labelHostToRemotePercent, l.hostToRemotePercent);
    SetLabel(*labelRemotePacketsTxed, l.remotePacketsTxed);
    SetLabel(*labelHostPacketsRxed, l.hostPacketsRxed);
    SetLabel(*labelRemoteToHostPercent, l.remoteToHostPercent);
    SetLabel(*labelOverallPercent, l.overallPercent);
    SetLabel(*labelCtsFailures, l.ctsFailures);
    SetLabel(*labelTestCalculatedTicks, l.testCalculatedTicks);
    SetLabel(*labelTestHostTicks, l.testHostTicks);
    SetLabel(*labelTestTotalTime, l.testTotalTime);
    SetLabel(*labelTestTotalTicks, l.testTotalTicks);
    SetLabel(*labelPacketDelay, l.packetDelay);
    ShowIndicator(*shapeHostRx, l.shapeHostRxGreen);
    ShowIndicator(*shapeRemoteRx, l.shapeRemoteRxGreen);

    // Start and Pause are always opposites. Resume needs a run that can be resumed and is not
    // going on: with resumeEnabled and running both true it stays disabled. Clear and Close are
    // not touched here and remain available during a run.
    const bool settingsFree = !c.running;
    buttonStart->setEnabled(settingsFree);
    buttonPause->setEnabled(c.running);
    buttonResume->setEnabled(c.resumeEnabled && settingsFree);
    for (QWidget* control : std::initializer_list<QWidget*>{
             textNumOfPackets, comboNumDataBytes, comboRateRatio, scrollPacketDelay, frameHostRemote,
             optionHost, optionRemote, optionHostRemote1Port, optionHostRemote2Ports,
             optionHostRemote1Way, buttonSave})
        control->setEnabled(settingsFree);
    // The flag is tested again because Form_Load disabled these controls without it, and enabling
    // them here whenever no test runs would undo that.
    if (EngineerMode) {
        for (QWidget* control : std::initializer_list<QWidget*>{checkAsciiMode, frameTestType,
                                                                optionSingleTest, optionMultipleTest})
            control->setEnabled(settingsFree);
    }
    // Uses the same pair of flags that decides the box's visibility in Form_Load.
    if (EngineerMode && DebugMode)
        checkTurnAroundTest->setEnabled(settingsFree);
    // The frame appears only with the multiple test, and it locks during a run like the other
    // settings.
    frameStartStop->setVisible(c.multipleTest);
    frameStartStop->setEnabled(c.multipleTest && settingsFree);
    showing_ = false;
}

// The refresh comes first because Qt ignores a focus request on a disabled button: Pause, for one,
// becomes enabled only when ShowControls sees the running flag. Any target other than Pause or
// Resume goes to Start.
void formPacketTst::FocusControl(PacketTestFocus target)
{
    ShowControls();
    QPushButton* button = target == PacketTestFocus::Pause
                              ? buttonPause
                              : (target == PacketTestFocus::Resume ? buttonResume : buttonStart);
    button->setFocus(Qt::OtherFocusReason);
}
