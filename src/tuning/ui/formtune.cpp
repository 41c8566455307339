// The tuning wizard's window: controls, settings, load, activation, unload, the rules of its
// inputs and the display of a step.
#include "tuning/ui/formtune.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/dialogkeys.h"
#include "foundation/ui/textnum.h"
#include "modem/globalx.h"
#include "modem/ui/modemwindowkit.h"
#include "modem/ui/shortidentry.h"
#include "params/modemparmimage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Built by a free function because the frame's constructor takes the options before formTune has
// any members of its own to work with.
FrameOptions TuneOptions()
{
    FrameOptions options;
    options.parmMode = 2;
    // The wizard follows DSR in its own way (no parameter read when it returns).
    options.followsDsr = false;
    options.hasDiagnosticsTimer = true;
    options.timersCheckSocketDialog = false;
    return options;
}

// Indexed by test number, the same number that indexes checkTests and testChecked and goes into
// the settings key. Moving a caption therefore puts it on another test's box, and the order must
// follow the test constants that BuildControls compares against.
const char* const kTestCaptions[TuneTestCount] = {
    "TCXO Ad&just",          "Freq Warp Ad&just", "Power Cal Ad&just", "Power Out Ad&just",
    "Mod Balance Ad&just",   "Deviation Ad&just", "Tx FC 8 Ad&just",   "Tx FC 5 Ad&just",
    "Auto Front-End Ad&just", "Front-End Ad&just", "Rx FC 8 Ad&just",   "Rx FC 5 Ad&just",
    "Rx Gain Ad&just",       "RSSI Cal Ad&just",  "RSSI Cal &Verify",  "Power Cal &Verify",
};

// Saving and restoring both build their key here, so a ticked test is found again under the name
// it was written with. Changing the pattern would orphan settings already stored.
std::string TestKey(int test)
{
    return "Test_" + Convert::FormatNumber(test, "00");
}

// The parent owns the label and deletes it. A null name leaves the object name empty, which is how
// the captions of the input rows are made.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption)
{
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    if (name != nullptr)
        label->setObjectName(name);
    return label;
}

void SetText(QLabel* label, const std::string& text)
{
    if (label != nullptr)
        ModemWindowKit::SetCaption(*label, text);
}

// Works on a copy of the widget's font, so family and size survive. Both attributes are set on
// each call, so passing false twice clears an earlier emphasis.
void SetEmphasis(QWidget* widget, bool underline, bool bold)
{
    QFont font = widget->font();
    font.setUnderline(underline);
    font.setBold(bold);
    widget->setFont(font);
}

} // namespace

formTune::formTune() : CommandWindowFrame("formTune", TuneOptions())
{
    setWindowTitle("Tune Radio");
    SetKeyPreview(true);
    programFolder = General::ExecutableFolder();
    // Each test counts as chosen until RestoreFormParameters reads something else.
    testChecked.fill(1);
    BuildControls();
}

formTune::~formTune() = default;

// Creates the controls, then the layouts, and connects the signals last. Start values such as the
// checked SA7025 button are set while nothing is connected yet, so no input rule runs against a
// half-built window.
void formTune::BuildControls()
{
    comboRadioType = new QComboBox(this);
    comboRadioType->setObjectName("comboRadioType");
    // The second argument is the value stored in the radio parameters. SelectByData and ComboData
    // work with this data and not with the list position, so entries may be reworded, but their
    // numbers must stay.
    comboRadioType->addItem("M610", 0);
    comboRadioType->addItem("M620", 1);
    comboRadioType->addItem("M690", 2);
    comboRadioRange = new QComboBox(this);
    comboRadioRange->setObjectName("comboRadioRange");
    for (int range = 0; range <= 9; ++range)
        comboRadioRange->addItem(QString::number(range), range);
    comboChanBandwidth = new QComboBox(this);
    comboChanBandwidth->setObjectName("comboChanBandwidth");
    comboChanBandwidth->addItem("25.0 kHz", 0);
    comboChanBandwidth->addItem("12.5 kHz", 1);
    comboChanBandwidth->addItem("6.25 kHz", 2);
    textShortID = new TextNum(this);
    textShortID->setObjectName("textShortID");
    textShortID->setNumtype(TextNum::TypeWhole);
    textShortID->setNummin(1);
    textShortID->setNummax(254);
    textShortID->setMaxlength(3);
    textShortID->SetSteps(1, 10);
    textShortID->SetText("1");
    comboRxOffset = new QComboBox(this);
    comboRxOffset->setObjectName("comboRxOffset");
    comboTxOffset = new QComboBox(this);
    comboTxOffset->setObjectName("comboTxOffset");
    // Both lists run 0, then minus and plus for each multiple of 75 kHz, with the data in hertz.
    // For k = 1 that gives index 1 = -75000 and index 2 = +75000; k = 8 ends with index 16 =
    // +600000, 17 entries in all. The settings store the index, so inserting or reordering entries
    // would shift a saved choice.
    for (QComboBox* combo : {comboRxOffset, comboTxOffset}) {
        combo->addItem("0 kHz", 0);
        for (int k = 1; k <= 8; ++k) {
            combo->addItem(QString("-%1 kHz").arg(75 * k), -75000 * k);
            combo->addItem(QString("+%1 kHz").arg(75 * k), 75000 * k);
        }
    }

    // Each pair of radio buttons gets a parent widget of its own, because Qt makes radio buttons
    // exclusive among siblings. Under one common parent, choosing a receive band would uncheck the
    // synthesizer.
    pictureSa702xSynth = new QWidget(this);
    pictureSa702xSynth->setObjectName("pictureSa702xSynth");
    optionSa7025Synth = new QRadioButton("SA7025", pictureSa702xSynth);
    optionSa7025Synth->setObjectName("optionSa7025Synth");
    optionSa7026Synth = new QRadioButton("SA7026/SA8026", pictureSa702xSynth);
    optionSa7026Synth->setObjectName("optionSa7026Synth");
    optionSa7025Synth->setChecked(true);
    auto* synthLayout = new QHBoxLayout(pictureSa702xSynth);
    synthLayout->addWidget(optionSa7025Synth);
    synthLayout->addWidget(optionSa7026Synth);
    pictureRxHighLow = new QWidget(this);
    pictureRxHighLow->setObjectName("pictureRxHighLow");
    optionLoRxBand = new QRadioButton("Low Rx", pictureRxHighLow);
    optionLoRxBand->setObjectName("optionLoRxBand");
    optionHiRxBand = new QRadioButton("High Rx", pictureRxHighLow);
    optionHiRxBand->setObjectName("optionHiRxBand");
    optionLoRxBand->setChecked(true);
    auto* bandLayout = new QHBoxLayout(pictureRxHighLow);
    bandLayout->addWidget(optionLoRxBand);
    bandLayout->addWidget(optionHiRxBand);

    frameTxTuneTests = new QGroupBox("Tx Tuning:", this);
    frameTxTuneTests->setObjectName("frameTxTuneTests");
    frameRxTuneTests = new QGroupBox("Rx Tuning:", this);
    frameRxTuneTests->setObjectName("frameRxTuneTests");
    frameVerifyTuneTests = new QGroupBox("Verification Tests:", this);
    frameVerifyTuneTests->setObjectName("frameVerifyTuneTests");
    auto* txTests = new QVBoxLayout(frameTxTuneTests);
    auto* rxTests = new QVBoxLayout(frameRxTuneTests);
    auto* verifyTests = new QVBoxLayout(frameVerifyTuneTests);
    for (int test = 0; test < TuneTestCount; ++test) {
        // The test number alone decides the frame: captions 0 to 7 go to transmit, 8 to 13 to
        // receive, 14 and 15 to verification. The addWidget call below repeats the same two
        // comparisons to pick the layout, so a changed boundary must be changed in both places.
        QGroupBox* frame = test <= TestTxFc5 ? frameTxTuneTests
                           : test <= TestRssiCal ? frameRxTuneTests
                                                  : frameVerifyTuneTests;
        auto* box = new QCheckBox(QString::fromLatin1(kTestCaptions[test]), frame);
        box->setObjectName("checkTests");
        // The boxes share one object name, so this property is what tells them apart when they are
        // looked up by name.
        box->setProperty("index", test);
        box->setChecked(true);
        checkTests[static_cast<std::size_t>(test)] = box;
        (test <= TestTxFc5 ? txTests : test <= TestRssiCal ? rxTests : verifyTests)->addWidget(box);
    }

    buttonStart = ModemWindowKit::MakeButton(*this, "buttonStart", "&Start");
    buttonOK = ModemWindowKit::MakeButton(*this, "buttonOK", "&OK");
    buttonNext = ModemWindowKit::MakeButton(*this, "buttonNext", "Ne&xt Test");
    buttonPrevious = ModemWindowKit::MakeButton(*this, "buttonPrevious", "Pre&v Test");
    buttonClose = ModemWindowKit::MakeButton(*this, "buttonClose", "&Close");
    buttonOK->setDefault(true);
    DialogKeys::SetCancelButton(*buttonClose);

    labelTestTitle = MakeLabel(this, "labelTestTitle", "Test ");
    labelTestDirections = MakeLabel(this, "labelTestDirections", "Directions ");
    labelTestDirections->setWordWrap(true);
    labelTestDescription = MakeLabel(this, "labelTestDescription", "Descriptions");
    labelTestDescription->setWordWrap(true);
    labelTestState = MakeLabel(this, "labelTestState", "");
    labelTestIndex = MakeLabel(this, "labelTestIndex", "");

    frameDiags = new QGroupBox("Diagnostics:", this);
    frameDiags->setObjectName("frameDiags");
    labelCurrentAdj = MakeLabel(frameDiags, "labelCurrentAdj", "xxxx Adj:");
    labelCurrentAdjValue = MakeLabel(frameDiags, "labelCurrentAdjValue", "0");
    labelCurrentDiag = MakeLabel(frameDiags, "labelCurrentDiag", "xxxx:");
    labelCurrentDiagValue = MakeLabel(frameDiags, "labelCurrentDiagValue", "0");
    labelDiagnostics[0] = MakeLabel(frameDiags, "labelDiagnostics", "Temperature:");
    labelDiagnostics[1] = MakeLabel(frameDiags, "labelDiagnostics", "Battery Voltage:");
    labelTemperature = MakeLabel(frameDiags, "labelTemperature", "0 C");
    labelBatteryVoltage = MakeLabel(frameDiags, "labelBatteryVoltage", "0.0 V");
    auto* diags = new QGridLayout(frameDiags);
    diags->addWidget(labelCurrentAdj, 0, 0);
    diags->addWidget(labelCurrentAdjValue, 0, 1);
    diags->addWidget(labelCurrentDiag, 1, 0);
    diags->addWidget(labelCurrentDiagValue, 1, 1);
    diags->addWidget(labelDiagnostics[0], 2, 0);
    diags->addWidget(labelTemperature, 2, 1);
    diags->addWidget(labelDiagnostics[1], 3, 0);
    diags->addWidget(labelBatteryVoltage, 3, 1);

    auto* inputs = new QGridLayout;
    const std::pair<const char*, QWidget*> rows[] = {
        {"Ra&dio:", comboRadioType},      {"R&ange:", comboRadioRange},
        {"Ch&annel:", comboChanBandwidth}, {"Short &ID:", textShortID},
        {"&Rx Offset:", comboRxOffset},   {"&Tx Offset:", comboTxOffset},
    };
    int row = 0;
    for (const auto& [caption, field] : rows) {
        auto* label = MakeLabel(this, nullptr, caption);
        // The buddy makes the caption's mnemonic move the focus to the field, as a label takes no
        // input itself.
        label->setBuddy(field);
        inputs->addWidget(label, row, 0);
        inputs->addWidget(field, row, 1);
        ++row;
    }
    inputs->addWidget(pictureSa702xSynth, row++, 0, 1, 2);
    inputs->addWidget(pictureRxHighLow, row++, 0, 1, 2);
    // The eight transmit tests beside the six receive and two verification tests: the window
    // keeps the height of its step texts and fits a screen of 800 lines.
    auto* tests = new QGridLayout;
    tests->addWidget(frameTxTuneTests, 0, 0, 2, 1, Qt::AlignTop);
    tests->addWidget(frameRxTuneTests, 0, 1, Qt::AlignTop);
    tests->addWidget(frameVerifyTuneTests, 1, 1, Qt::AlignTop);
    // The second row takes the spare height, so the verification frame stays directly below the
    // receive frame instead of drifting down when the transmit frame is taller.
    tests->setRowStretch(1, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(inputs);
    left->addLayout(tests);
    left->addStretch();
    auto* texts = new QVBoxLayout;
    texts->addWidget(labelTestTitle);
    texts->addWidget(labelTestDirections);
    texts->addWidget(labelTestDescription);
    texts->addStretch();
    auto* stateRow = new QHBoxLayout;
    stateRow->addWidget(labelTestState);
    stateRow->addWidget(labelTestIndex);
    texts->addLayout(stateRow);
    texts->addWidget(frameDiags);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {buttonStart, buttonOK, buttonNext, buttonPrevious, buttonClose})
        buttons->addWidget(button);
    texts->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    // The stretch factor gives extra window width to the step texts, which wrap, and not to the
    // inputs.
    layout->addLayout(texts, 1);

    // Lists start without a selection, so the first selection at load runs its rule.
    for (QComboBox* combo : {comboRadioType, comboRadioRange, comboChanBandwidth, comboRxOffset, comboTxOffset})
        combo->setCurrentIndex(-1);

    connect(comboRadioType, &QComboBox::currentIndexChanged, this, [this](int) { comboRadioType_Click(); });
    connect(comboRadioRange, &QComboBox::currentIndexChanged, this, [this](int) { comboRadioRange_Click(); });
    connect(comboRxOffset, &QComboBox::currentIndexChanged, this, [this](int) { comboRxOffset_Click(); });
    connect(comboTxOffset, &QComboBox::currentIndexChanged, this, [this](int) { comboTxOffset_Click(); });
    // A change of choice toggles both buttons of the pair, one off and one on. Only the one
    // switched on runs its rule, so a change is handled once.
    connect(optionSa7025Synth, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optionSa7025Synth_Click();
    });
    connect(optionSa7026Synth, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optionSa7026Synth_Click();
    });
    connect(textShortID, &TextNum::BeginDrag, textShortID, [this] { textShortID->Drag(); });
    connect(textShortID, &TextNum::DragDrop, this,
            [this](QWidget* source, QPoint) { textShortID_DragDrop(source); });
    connect(buttonStart, &QPushButton::clicked, this, [this] { buttonStart_Click(); });
    connect(buttonOK, &QPushButton::clicked, this, [this] { buttonOK_Click(); });
    connect(buttonNext, &QPushButton::clicked, this, [this] { buttonNext_Click(); });
    connect(buttonPrevious, &QPushButton::clicked, this, [this] { buttonPrevious_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
}

// ---- Settings ------------------------------------------------------------------------------

std::string formTune::TuneIniFile() const
{
    // The slash is added only where it is missing. An empty folder stays empty, so the result is
    // then the bare file name and not a path at the root.
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + TuneSettings::FileName;
}

// Reads the window's own choices from the given file and section, but the tune limits from the
// separate file named by TuneIniFile. Text that does not parse as a 16-bit number leaves the value
// that stood before it.
void formTune::RestoreFormParameters(const std::string& fileName, const std::string& sectionName)
{
    ToolWindow::RestoreFormParameters(fileName, sectionName);
    for (int test = 0; test < TuneTestCount; ++test) {
        std::int16_t& checked = testChecked[static_cast<std::size_t>(test)];
        // Reset first, so a test without a usable entry comes back ticked, whatever an earlier
        // restore left here. The two offset indexes below have no such reset and keep their
        // current value instead.
        checked = 1;
        if (auto value = Convert::ParseInt16(General::ReadIni(fileName, sectionName, TestKey(test), checked)))
            checked = *value;
    }
    if (auto value = Convert::ParseInt16(
            General::ReadIni(fileName, sectionName, "Rx Freq Offset Index", rxOffsetIndex)))
        rxOffsetIndex = *value;
    if (auto value = Convert::ParseInt16(
            General::ReadIni(fileName, sectionName, "Tx Freq Offset Index", txOffsetIndex)))
        txOffsetIndex = *value;
    TuneSettings::ReadTuneLimits(limits, TuneIniFile());
}

// Writes the fields, not the controls: Form_Unload must have copied the boxes into testChecked
// before this runs, or the last ticks are lost. A window that was never loaded writes nothing.
void formTune::SaveFormParameters(const std::string& fileName, const std::string& sectionName)
{
    if (!wasLoaded)
        return;
    ToolWindow::SaveFormParameters(fileName, sectionName);
    for (int test = 0; test < TuneTestCount; ++test)
        General::WriteIni(fileName, sectionName, TestKey(test), testChecked[static_cast<std::size_t>(test)]);
    General::WriteIni(fileName, sectionName, "Rx Freq Offset Index", rxOffsetIndex);
    General::WriteIni(fileName, sectionName, "Tx Freq Offset Index", txOffsetIndex);
    // The limits are read in each mode but written back only in engineer mode, so an ordinary
    // session leaves the limits file as it was.
    if (EngineerMode)
        TuneSettings::WriteTuneLimits(limits, TuneIniFile());
}

// ---- Load, activation, unload --------------------------------------------------------------

void formTune::Form_Load()
{
    pictureSa702xSynth->setEnabled(true);
    pictureSa702xSynth->setVisible(true);
    optionSa7025Synth->setEnabled(true);
    optionSa7025Synth->setVisible(true);
    optionSa7026Synth->setEnabled(true);
    optionSa7026Synth->setVisible(true);
    // The same window object can be loaded again, so what an earlier run still owed or had noted
    // is cleared here. A flag left standing would steer the new run, as unitCheckOwed and
    // awayByDsr do in Form_Activate.
    pendingReset = false;
    ClearDeckRequests();
    closeAfterReset = false;
    parmsTaken = false;
    unitCheckOwed = false;
    saveOwed = false;
    saveCut = false;
    saveMissed = false;
    startOwed = false;
    checkReadOwed = false;
    defaultsOwed = false;
    otherUnitOnCable = false;
    awayByDsr = false;
    stepKeyingStands = false;
    for (int test = 0; test < TuneTestCount; ++test)
        checkTests[static_cast<std::size_t>(test)]->setChecked(testChecked[static_cast<std::size_t>(test)] != 0);
    EnableStepButtons();
    rule.StopTimer();
    if (timerDiagnostics != nullptr) {
        timerDiagnostics->setInterval(DiagnosticsDesignInterval);
        timerDiagnostics->start();
    }
    // The point and the step must be set before ShowTestStep, which builds its texts from them
    // through StepInputs.
    tunePoint = TunePointHigh;
    tuneState = TuneIdle;
    currentStep = TuneStepStart;
    ShowTestStep();
    // These two come after ShowTestStep on purpose, because it copies both from the view of the
    // step. In the other order the start step's values would remain.
    adjustKind = AdjustNone;
    diagCode = DiagNone;

    // Form_Unload takes both registrations back with DeRegisterForAll; the link must not keep this
    // window as a receiver beyond that.
    classComm& link = CommandRetryRule::Link();
    link.RegisterForQspData(this, false);
    link.RegisterForDsrChange(this, false);

    // Filling the lists fires their change signals, so the visibility of the receive band and the
    // enabling of the tests are settled by the same rules as a choice by hand.
    TakeRadioSection(UserParms.Tune);
    GlobalX::SetupShortIdEntry(*textShortID, UserParms);
    textShortID->SetValue(UserParms.Identity.shortId);

    labelTestState->setVisible(EngineerMode);
    labelTestIndex->setVisible(EngineerMode);
    // Outside production mode these inputs only show what the user parameters hold. The
    // synthesizer choice and the two offsets stay open to the user in each mode.
    comboRadioType->setEnabled(ProductionMode);
    comboRadioRange->setEnabled(ProductionMode);
    comboChanBandwidth->setEnabled(ProductionMode);
    optionLoRxBand->setEnabled(ProductionMode);
    optionHiRxBand->setEnabled(ProductionMode);
    textShortID->setReadOnly(!ProductionMode);

    // A stored index is checked against the list before use: with 17 entries 0 to 16 are taken,
    // while 17 or a negative number gives no selection.
    comboRxOffset->setCurrentIndex(rxOffsetIndex >= 0 && rxOffsetIndex < comboRxOffset->count() ? rxOffsetIndex : -1);
    comboTxOffset->setCurrentIndex(txOffsetIndex >= 0 && txOffsetIndex < comboTxOffset->count() ? txOffsetIndex : -1);
    diagPolling = true;
}

// The radio type is set before the synthesizer. If the wanted synthesizer button is already
// checked, it sends no signal, and the boxes are right only because the type's rule looks at the
// synthesizer too.
void formTune::TakeRadioSection(const RadioTuneParms& tune)
{
    SelectByData(comboRadioType, tune.RadioType, true);
    SelectByData(comboRadioRange, tune.RadioRange, true);
    SelectByData(comboChanBandwidth, tune.ChanBW, false);
    (tune.Sa7026Synth ? optionSa7026Synth : optionSa7025Synth)->setChecked(true);
    (tune.HiBand ? optionHiRxBand : optionLoRxBand)->setChecked(true);
}

// Selects the entry carrying the value, or a fallback if there is none. With lastWhenMissing, a
// radio type of 7 selects the last entry, M690; without it, a channel bandwidth of 5 selects the
// first, 25.0 kHz.
void formTune::SelectByData(QComboBox* combo, std::int32_t value, bool lastWhenMissing)
{
    int index = combo->findData(value);
    if (index < 0)
        index = lastWhenMissing ? combo->count() - 1 : 0;
    combo->setCurrentIndex(index);
}

// Without a selection the answer is -1, a number that no entry of these lists carries, so the
// comparisons in the rules simply fail.
std::int32_t formTune::ComboData(const QComboBox* combo) const
{
    const QVariant data = combo->currentData();
    return data.isValid() ? data.toInt() : -1;
}

// Decides what a return to the window may start. The link is checked first, then the state of the
// run: a job under way is left alone, an owed check of the unit comes next, and test mode is set
// up only when nothing else is pending.
void formTune::Form_Activate()
{
    if (!loaded)
        return;
    ActivationLinkChecks(false);
    if (otherUnitOnCable)
        return; // the run waits for its own unit: nothing for the one on the cable
    switch (tuneState) {
    // The defaults are in the unit but its parameters have not been read yet, so the activation
    // takes the run to that next step itself.
    case TuneDefaultsProgrammed:
        ReadCurrentParms();
        return;
    case TuneProgrammingDefaults:
    case TuneReadingParms:
    case TuneProgrammingTuned:
    case TuneCheckingUnit:
        return; // a read or a parameter job runs: its call back carries the run on
    case TuneLeaveTx:
        return; // the transmitter goes off for the save: a new deck set-up would drop the save
    case TuneDsrLow:
        // The run rests while its unit is away; only a unit to be read again after a device
        // change is looked for now (the device may be back without a line event).
        if (awayByDsr || !unitCheckOwed || !CommandRetryRule::Link().GetDSR())
            return;
        break;
    default:
        break;
    }
    // Goes before the test parameters and returns either way, so nothing is sent to a unit whose
    // check is still owed.
    if (UnitCheckOwed()) {
        CheckUnitOrRest();
        return;
    }
    // Test mode and the deck need the modem's parameters of this run.
    if (currentStep == TuneStepStart || !parmsTaken)
        return;
    // Another window's writing job has the unit (its save would keep test mode, its reset
    // throw it away): test mode and the deck are set up once that job has ended, the caption
    // naming it meanwhile.
    if (!UnitFreeOrWait([this] {
            // This may run much later than the activation that left it, when the window could be
            // unloaded, in the background or in another state. All conditions are therefore tested
            // afresh, including those already met below.
            if (loaded && tuneState == TuneIdle && IsActiveChild() && parmsTaken && currentStep != TuneStepStart)
                SendTestParms();
        }))
        return;
    SendTestParms();
}

// The transmitter is switched off while the window is still registered with the link, and
// deregistering follows once the unit's jobs are dealt with. The choices are copied into the
// fields that SaveFormParameters writes.
bool formTune::Form_Unload()
{
    FollowPutOffQuit();
    SendTxOffIfKeyed();
    WatchUnitsLetGo();
    UnitJobsEndWithWindow();
    closeAfterReset = false;
    // Takes the tick alone, not whether the box is enabled, so a test that the current radio rules
    // out keeps its choice for another radio.
    for (int test = 0; test < TuneTestCount; ++test)
        testChecked[static_cast<std::size_t>(test)] = checkTests[static_cast<std::size_t>(test)]->isChecked() ? 1 : 0;
    CommandRetryRule::Link().DeRegisterForAll(this);
    rxOffsetIndex = static_cast<std::int16_t>(comboRxOffset->currentIndex());
    txOffsetIndex = static_cast<std::int16_t>(comboTxOffset->currentIndex());
    return true;
}

// ---- Rules of the inputs -------------------------------------------------------------------

void formTune::ApplyRxBandRule()
{
    // The band choice is shown for one combination only: the M610 entry with range 0. Hiding the
    // parent widget hides both buttons, and their checked state is kept.
    pictureRxHighLow->setVisible(ComboData(comboRadioType) == 0 && ComboData(comboRadioRange) == 0);
}

// Enables the tests that depend on the radio. With another type than DeckM620 all six boxes go
// off; with DeckM620 and SA7025 the two front-end tests are on and the four FC tests off; with
// SA7026 as well, all six are on. Ticks are left as they are, and TestEligible leaves out the
// disabled ones.
void formTune::ApplyDeckTypeRule()
{
    const bool vhf = ComboData(comboRadioType) == DeckM620;
    const bool fc = vhf && optionSa7026Synth->isChecked();
    for (int test : {TestTxFc8, TestTxFc5, TestRxFc8, TestRxFc5})
        checkTests[static_cast<std::size_t>(test)]->setEnabled(fc);
    for (int test : {TestAutoFrontEnd, TestFrontEnd})
        checkTests[static_cast<std::size_t>(test)]->setEnabled(vhf);
}

// Repeats only the FC part of the deck rule, since the front-end tests do not depend on the
// synthesizer. The condition must stay the same in both, or the result would depend on which input
// was changed last.
void formTune::ApplySynthesizerRule()
{
    const bool fc = ComboData(comboRadioType) == DeckM620 && optionSa7026Synth->isChecked();
    for (int test : {TestTxFc8, TestTxFc5, TestRxFc8, TestRxFc5})
        checkTests[static_cast<std::size_t>(test)]->setEnabled(fc);
}

void formTune::comboRadioType_Click()
{
    ApplyRxBandRule();
    ApplyDeckTypeRule();
}

void formTune::comboRadioRange_Click()
{
    ApplyRxBandRule();
}

void formTune::optionSa7025Synth_Click()
{
    ApplySynthesizerRule();
}

void formTune::optionSa7026Synth_Click()
{
    ApplySynthesizerRule();
}

void formTune::comboRxOffset_Click()
{
    rxOffsetIndex = static_cast<std::int16_t>(comboRxOffset->currentIndex());
    // With the selection cleared the index becomes -1, but rxOffset keeps its last value. Index 4,
    // for example, gives +150000.
    if (comboRxOffset->currentIndex() >= 0)
        rxOffset = comboRxOffset->currentData().toInt();
}

void formTune::comboTxOffset_Click()
{
    txOffsetIndex = static_cast<std::int16_t>(comboTxOffset->currentIndex());
    if (comboTxOffset->currentIndex() >= 0)
        txOffset = comboTxOffset->currentData().toInt();
}

void formTune::textShortID_DragDrop(QWidget* source)
{
    // Read-only stops typing, but a drop is handled by this code, so the lock outside production
    // mode has to be tested here as well.
    if (textShortID->isReadOnly())
        return;
    DragCopy::DropText(textShortID, source);
}

// A test takes part if it is ticked and the radio rules leave its box enabled. The range is tested
// first because the number is used as an array index.
bool formTune::TestEligible(std::int32_t test) const
{
    if (test < 0 || test >= TuneTestCount)
        return false;
    const QCheckBox* box = checkTests[static_cast<std::size_t>(test)];
    // Enabled for itself: a hidden window still knows which boxes the rules disabled.
    return box->isChecked() && box->isEnabledTo(box->parentWidget());
}

// ---- Showing a step ------------------------------------------------------------------------

TuneStepInputs formTune::StepInputs() const
{
    // A snapshot of what the step texts depend on, so TuneSteps can build a view without reaching
    // into the window. A new input for a step has to be copied here. The board revision comes from
    // modemParms, not from the user parameters that fill the inputs.
    TuneStepInputs in;
    in.currentStep = currentStep;
    in.tunePoint = tunePoint;
    in.calPoint = calPoint;
    in.refChannels = refChannels;
    in.rxOffset = rxOffset;
    in.txOffset = txOffset;
    in.tuneChannel = tuneChannel;
    in.boardRev = modemParms.Identity.boardRev;
    in.powerCalPoints = powerCalPoints;
    in.rssiCalPoints = rssiCalPoints;
    in.limits = limits;
    in.deviationLevel = deviationLevel;
    in.deviationTolerance = deviationTolerance;
    in.sigGenDevLevel = sigGenDevLevel;
    return in;
}

// Only adds emphasis, relying on ShowTestStep to have cleared the previous one. A single test is
// underlined and bold, a whole frame only underlined.
void formTune::ApplyDrawnEmphasis(const TuneStepView& view)
{
    switch (view.emphasis) {
    case TuneEmphasis::Test:
        if (view.emphasisTest >= 0 && view.emphasisTest < TuneTestCount)
            SetEmphasis(checkTests[static_cast<std::size_t>(view.emphasisTest)], true, true);
        break;
    case TuneEmphasis::TxFrame:
        SetEmphasis(frameTxTuneTests, true, false);
        break;
    case TuneEmphasis::RxFrame:
        SetEmphasis(frameRxTuneTests, true, false);
        break;
    case TuneEmphasis::VerifyFrame:
        SetEmphasis(frameVerifyTuneTests, true, false);
        break;
    case TuneEmphasis::None:
        break;
    }
}

void formTune::ShowTestStep()
{
    for (QGroupBox* frame : {frameTxTuneTests, frameRxTuneTests, frameVerifyTuneTests})
        SetEmphasis(frame, false, false);
    // Setting the attributes on each box also keeps a frame's underline off its tests: Qt passes a
    // parent's font down only for attributes the child has not set itself.
    for (QCheckBox* box : checkTests)
        SetEmphasis(box, false, false);

    // If no view is built for the step, the texts, txOnMode, adjustKind and diagCode of the
    // previous step stay; only the emphasis and the two state labels change. Within a view, a
    // missing value or description likewise leaves the text already shown.
    if (const std::optional<TuneStepView> view = TuneSteps::BuildTuneStep(StepInputs())) {
        txOnMode = view->txOnMode;
        ApplyDrawnEmphasis(*view);
        SetText(labelCurrentAdj, view->adjustCaption);
        if (view->adjustValue)
            SetText(labelCurrentAdjValue, *view->adjustValue);
        adjustKind = view->adjustKind;
        SetText(labelCurrentDiag, view->diagCaption);
        if (view->diagValue)
            SetText(labelCurrentDiagValue, *view->diagValue);
        diagCode = view->diagCode;
        SetText(labelTestTitle, view->title);
        SetText(labelTestDirections, view->directions);
        if (view->description)
            SetText(labelTestDescription, *view->description);
        if (currentStep == TuneStepStart)
            currentTest = TestNone;
    }
    SetText(labelTestState, std::to_string(currentStep));
    SetText(labelTestIndex, std::to_string(currentTest));
}

std::string formTune::SigGenFreqText(const ChannelRadioParms& channel, std::int32_t freq) const
{
    return TuneSteps::SigGenFreqText(channel, freq);
}

// The focus is set after enabling because a disabled button cannot take it. DisableStepButtons
// makes OK lose the focus, so it has to be given back here for the keyboard to work on.
void formTune::EnableStepButtons()
{
    buttonOK->setEnabled(true);
    buttonNext->setEnabled(true);
    buttonPrevious->setEnabled(true);
    buttonOK->setFocus(Qt::OtherFocusReason);
}

// Start and Close are left alone, so the window can still be closed while the step buttons are
// locked.
void formTune::DisableStepButtons()
{
    buttonOK->setEnabled(false);
    buttonNext->setEnabled(false);
    buttonPrevious->setEnabled(false);
}
