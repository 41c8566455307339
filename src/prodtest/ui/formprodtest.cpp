#include "prodtest/ui/formprodtest.h"

#include "calibration/ui/calcommandwindow.h"
#include "calibration/ui/calibrationwindows.h"
#include "foundation/convert.h"
#include "foundation/modes.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/panel3d.h"
#include "foundation/ui/textnum.h"
#include "link/classcomm.h"
#include "modem/ui/unitwriter.h"
#include "params/modemparmimage.h"
#include "paramui/parmjobs.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/guarded.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "paramui/ui/parmwindows.h"
#include "platform/dialogs.h"
#include "prodtest/offsets.h"
#include "prodtest/ui/consolewidgets.h"
#include "prodtest/ui/formdacvals.h"
#include "radio/fcsettings.h"
#include "radio/imageradio.h"
#include "radio/radionames.h"
#include "radio/radspecs.h"
#include "tuning/dacvalues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

using namespace TestConsole;
using ConsoleWidgets::MakeLabel;
using ConsoleWidgets::SelectedItemData;

namespace {

constexpr const char* kHelpTexts[] = {
    "Pg Up/Dn:",           "Adj Up/Dn x 1",         "F2: Edit DAC Values",      "F3: xxxx",
    "F4: Auto Rx Gain Adjust", "F5: Tx On Tx Frequency", "F6: Goto Rx Frequency", "F7: Calibrate RSSI Table",
    "F8: Calibrate Power Table", "F9: Get Eeprom Settings", "F10: Save Tune Settings", "Adj Up/Dn x 10",
    "Ctrl Pg Up/Dn:",
};

constexpr int kPairBlank = 255;

std::optional<std::int32_t> AddHz(std::int32_t freq, std::int32_t offset)
{
    return Convert::ToInt32(static_cast<std::int64_t>(freq) + offset);
}

void FillDesignLists(QComboBox& types, QComboBox& ranges)
{
    const QSignalBlocker blockTypes(&types);
    const QSignalBlocker blockRanges(&ranges);
    types.clear();
    types.addItem("M610", 0);
    types.addItem("M620", 1);
    types.addItem("M690", 2);
    types.setCurrentIndex(-1);
    ranges.clear();
    for (int range = 0; range <= 9; ++range)
        ranges.addItem(QString::number(range), range);
    ranges.setCurrentIndex(-1);
}

} // namespace

formProdTest::formProdTest() : TestConsoleWindow("formProdTest", ConsoleKind::Production)
{
    setWindowTitle("Production Test");
    FillDesignLists(*comboRadioType, *comboRadioRange);

    comboFreqPair = new QComboBox(this);
    comboFreqPair->setObjectName("comboFreqPair");
    comboFreqPair->addItem("  ", kPairBlank);
    comboFreqPair->addItem("LOW", 0);
    comboFreqPair->addItem("MID", 1);
    comboFreqPair->addItem("HIGH", 2);
    comboFreqPair->addItem("  ", kPairBlank);
    comboFreqPair->setCurrentIndex(-1);
    comboRxOffset = new QComboBox(this);
    comboRxOffset->setObjectName("comboRxOffset");
    comboTxOffset = new QComboBox(this);
    comboTxOffset->setObjectName("comboTxOffset");
    for (const FrequencyOffset& offset : FrequencyOffsets()) {
        comboRxOffset->addItem(ConsoleWidgets::ToQt(offset.text), offset.hz);
        comboTxOffset->addItem(ConsoleWidgets::ToQt(offset.text), offset.hz);
    }
    comboRxOffset->setCurrentIndex(-1);
    comboTxOffset->setCurrentIndex(-1);

    // The frequencies are shown, not typed: locked, and they take no drops.
    for (TextNum* field : {textRxFreq, textTxFreq}) {
        field->setLocked(true);
        disconnect(field, &TextNum::DragDrop, nullptr, nullptr);
    }
    for (const char* text : kHelpTexts)
        labelHelp.push_back(MakeLabel(*this, "labelHelp", text));
    Layout();

    const auto onIndex = [this](QComboBox* combo, const char* name, void (formProdTest::*handler)()) {
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, name, handler](int) { ParmUi::Guarded(name, [this, handler] { (this->*handler)(); }); });
    };
    onIndex(comboFreqPair, "comboFreqPair_Click", &formProdTest::comboFreqPair_Click);
    onIndex(comboRxOffset, "comboRxOffset_Click", &formProdTest::comboRxOffset_Click);
    onIndex(comboTxOffset, "comboTxOffset_Click", &formProdTest::comboTxOffset_Click);
    onIndex(comboRadioType, "comboRadioType_Click", &formProdTest::comboRadioType_Click);
    onIndex(comboRadioRange, "comboRadioRange_Click", &formProdTest::comboRadioRange_Click);
}

formProdTest::~formProdTest() = default;

void formProdTest::Layout()
{
    auto* settings = new QGridLayout;
    int row = 0;
    const auto addRow = [&](const char* text, QWidget* field) {
        settings->addWidget(SettingsCaption(text, field), row, 0);
        settings->addWidget(field, row, 1);
        ++row;
    };
    addRow("Ra&dio:", comboRadioType);
    addRow("R&ange:", comboRadioRange);
    addRow("Fre&q Pair:", comboFreqPair);
    addRow("&Rx Offset:", comboRxOffset);
    addRow("&Tx Offset:", comboTxOffset);
    addRow("Rx Freq:", textRxFreq);
    addRow("Tx Freq:", textTxFreq);
    addRow("T&x Mode:", comboTransmitMode);
    addRow("Carr&ier:", scrollRssiThreshold);
    settings->addWidget(labelRssiThreshold, row++, 1);
    settings->addWidget(frameSa702xSynth, row++, 0, 1, 2);
    AddDirectAdjustRow(settings, row, "D&irect Adjust:");
    LayoutConsole(settings, {});
}

// ---- Load and parameters -----------------------------------------------------------------------

void formProdTest::ClearPendingFlags()
{
    TestConsoleWindow::ClearPendingFlags();
    settingsReady = false;
}

void formProdTest::OwnLoad()
{
    ResetSharedControls();
    FillDesignLists(*comboRadioType, *comboRadioRange);
    for (QComboBox* combo : {comboFreqPair, comboRxOffset, comboTxOffset}) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(-1);
    }
    LoadShared();
    settingsReady = false;
    tuneSteps_ = TuneSteps::Saved;
    tuneStepsInJob_ = TuneSteps::Saved;
    tuneStepsLost_.reset();
    readTune_ = {};
    jobTune_ = {};
    saveAfterRead_ = false;
    operatorRead_ = false;

    comboFreqPair->setCurrentIndex(2); // "MID"
    freqPair = static_cast<std::int16_t>(SelectedItemData(*comboFreqPair).value_or(1));
    if (TestRadSpecs.RxOffset >= 0 && TestRadSpecs.RxOffset < comboRxOffset->count())
        comboRxOffset->setCurrentIndex(TestRadSpecs.RxOffset);
    if (TestRadSpecs.TxOffset >= 0 && TestRadSpecs.TxOffset < comboTxOffset->count())
        comboTxOffset->setCurrentIndex(TestRadSpecs.TxOffset);
    ConsoleWidgets::SelectOption(TestRadSpecs.Sa7026Synthesizer ? *optionSa7026Synth : *optionSa7025Synth);
    comboTransmitMode->setCurrentIndex(0);
    settingsReady = true;

    ConsoleWidgets::ComboListControl types(*comboRadioType);
    DidararIVSpecial::BandName(types);
    ConsoleWidgets::ComboListControl ranges(*comboRadioRange);
    if (const auto type = SelectedItemData(*comboRadioType))
        RadioGeneral::FillRangeCombo(ranges, *type);

    // Outside engineering mode the window ends below its Close button: no DDE labels.
    for (QLabel* label : {labelDdeDst, labelDdeSrc, labelTest})
        label->setVisible(EngineerMode);
    if (!EngineerMode)
        EndBelowCloseButton();
}

void formProdTest::EndBelowCloseButton()
{
    // The DDE row below the Close button is hidden and takes no room: the layout's bottom
    // margin is the gap below the button, and the window takes its natural height.
    constexpr int marginTwips = 420;
    QMargins margins = layout()->contentsMargins();
    margins.setBottom(TwipsToPixels(marginTwips));
    layout()->setContentsMargins(margins);
    QWidget* frame = SubWindow() != nullptr ? static_cast<QWidget*>(SubWindow()) : this;
    frame->adjustSize();
}

void formProdTest::TakeParms()
{
    // A read of the same unit (no line event since the last one: another window's job, its
    // reset, the unit's restart, the console's activation) keeps the steps the operator made
    // and did not save: they go over the values the unit holds now. After a line event the
    // unit on the cable may be another one: the read replaces them (the unit must be read
    // again), and the operator is told at this read, whatever keys he pressed before it; a
    // read the operator asked for (F9) replaces them and says nothing. The word follows the
    // read's intake, so that the console takes the unit up behind it.
    classComm& link = CommandRetryRule::Link();
    const LinkEventCounts counts = EventCountsOf(link);
    const bool asked = std::exchange(operatorRead_, false);
    std::optional<DacValuesEntries> steps;
    if (tuneSteps_ != TuneSteps::Saved && counts == takenCounts_ && !asked)
        steps = OperatorSteps();
    if (tuneSteps_ != TuneSteps::Saved && counts != takenCounts_ && !tuneStepsLost_) {
        tuneStepsLost_ = tuneSteps_;
        QMetaObject::invokeMethod(
            this, [this] { ParmUi::Guarded("TellStepsReplaced", [this] { TellStepsReplaced(); }); },
            Qt::QueuedConnection);
    }
    if (counts != takenCounts_)
        saveAfterRead_ = false; // asked of the unit before the event
    takenCounts_ = counts;
    writesAtRead_ = GlobalWindow<formParmsGetCurrent>().ReadStartWrites().value_or(link.ParmWritesSent());
    settingsReady = false;
    DidararIVSynthesizer::GetChannelRadioParms(radioParms, modemParms, 0);
    readTune_ = DacValueCopy::FromChannel(radioParms);
    if (steps) {
        DacValueCopy::ToChannel(radioParms, *steps);
        if (DacValueCopy::FromChannel(radioParms) == readTune_)
            steps.reset(); // the unit holds them already
    }
    if (!steps)
        tuneSteps_ = TuneSteps::Saved;
    ChannelRadioParms& r = radioParms;
    if (const auto point = SelectedItemData(*comboFreqPair)) {
        if (const RadSpecsPoint* e = TunePoint(TestRadSpecs, r.RadioType, r.RadioRange, *point)) {
            if (const auto tx = AddHz(e->TxFreq, txFreqOffset))
                r.TxFreq = *tx;
            if (const auto rx = AddHz(e->RxFreq, rxFreqOffset))
                r.RxFreq = *rx;
        }
    }
    r.RssiThresh = TestRadSpecs.RssiThreshold;
    scrollRssiThreshold->setValue(Convert::Clamp<int>(r.RssiThresh, scrollRssiThreshold->minimum(),
                                                      scrollRssiThreshold->maximum()));
    ConsoleWidgets::SelectByItemData(*comboRadioType, r.RadioType);
    ConsoleWidgets::SelectByItemData(*comboRadioRange, r.RadioRange);
    settingsReady = true;
    // The deck's present settings read from the unit are not the tune point's: whatever the
    // read comes before (a test-mode entry, or none at all), the settings in use are the
    // selected point's as the unit holds it.
    TakePointSettings();
}

DacValuesEntries formProdTest::OperatorSteps() const
{
    DacValuesEntries steps;
    DacValuesRecord now = DacValueCopy::FromChannel(radioParms);
    DacValuesRecord read = readTune_;
    ForEachDacMember(steps, now, [](std::optional<std::int16_t>& step, std::int16_t value) { step = value; });
    ForEachDacMember(steps, read, [](std::optional<std::int16_t>& step, std::int16_t value) {
        if (step == value)
            step.reset();
    });
    return steps;
}

bool formProdTest::WrittenSinceRead() const
{
    return CommandRetryRule::Link().ParmWritesSent() != writesAtRead_;
}

void formProdTest::UpdateParms(bool& parmsWereFound, bool& typeMismatch)
{
    if (!parmsWereFound)
        saveAfterRead_ = false;
    TestConsoleWindow::UpdateParms(parmsWereFound, typeMismatch);
}

void formProdTest::RunPendingRequests()
{
    TestConsoleWindow::RunPendingRequests();
    if (!saveAfterRead_ || !loaded || testState != StateIdle || OwnJobWrites() || !UnitRead() ||
        WrittenSinceRead() || CloseUnderWay())
        return;
    saveAfterRead_ = false;
    SaveTuneSettings();
}

void formProdTest::UpdateDacValues(const DacValuesEntries& entries)
{
    DacValueCopy::ToChannel(radioParms, entries);
    tuneSteps_ = TuneSteps::Unsaved;
    TakePointSettings();
}

void formProdTest::TakePointSettings()
{
    if (!settingsReady)
        return;
    FillChannelFromTestRecord();
    ShowRadioSettings();
}

void formProdTest::AdjustmentStored()
{
    tuneSteps_ = TuneSteps::Unsaved;
    TakePointSettings();
}

// ---- Step routines -----------------------------------------------------------------------------

std::optional<std::int16_t> formProdTest::SelectedPoint() const
{
    const auto data = SelectedItemData(*comboFreqPair);
    if (!data || *data < 0 || *data >= TunePointCount)
        return std::nullopt;
    return static_cast<std::int16_t>(*data);
}

void formProdTest::FillChannelFromTestRecord()
{
    ChannelRadioParms& r = radioParms;
    const auto type = SelectedItemData(*comboRadioType);
    const auto range = SelectedItemData(*comboRadioRange);
    const auto point = SelectedPoint();
    if (type)
        r.RadioType = *type;
    if (range)
        r.RadioRange = *range;
    r.RssiThresh = static_cast<std::int16_t>(scrollRssiThreshold->value());
    const RadSpecsPoint* e = type && range && point ? TunePoint(TestRadSpecs, *type, *range, *point) : nullptr;
    const auto p = static_cast<std::size_t>(point.value_or(0));
    if (e != nullptr) {
        if (const auto rx = AddHz(e->RxFreq, rxFreqOffset))
            r.RxFreq = *rx;
    }
    if (point)
        r.FrontSet = r.FrontAdj[p];
    r.GainSet = r.GainAdj;
    if (e != nullptr) {
        if (const auto tx = AddHz(e->TxFreq, txFreqOffset))
            r.TxFreq = *tx;
    }
    if (point)
        r.ModSet = r.ModAdj[p];
    r.UserPwrSet = 255;
    if (point)
        r.PwrSet = r.PwrAdj[p];
    r.PwrMeter = 0;
    r.DevSet = r.DevAdj;
    r.Sa7026Synth = optionSa7026Synth->isChecked();
    r.TxSelect = transmitting;
    textTxFreq->SetValue(r.TxFreq);
    textRxFreq->SetValue(r.RxFreq);
    // Every FC setting comes from the selected tune point; nothing is interpolated here.
    DidararIVSynthesizer::UpdateFcAdjust(r, &CnFcCaption(), true, true, true, point.value_or(-1));
}

void formProdTest::ApplyTestFrequencies(bool /*recomputeDacs*/)
{
    if (!settingsReady)
        return;
    // The settings in use follow the controls at once (a tune pair chosen, an offset, the
    // synthesizer), also while the apply waits for the reply outstanding: F10 meanwhile
    // stores into the point shown the values shown for it, never the point left's.
    TakePointSettings();
    if (!MaySendNow(pendingApplyFreqs))
        return;
    SendAndAwait(StateApplyTxOff, [this] { SendText("TXOFF"); });
    pendingApplyFreqs = false;
}

void formProdTest::FillDeckSettings()
{
    FillChannelFromTestRecord();
}

void formProdTest::UpdateFcForKeying()
{
    DidararIVSynthesizer::UpdateFcAdjust(radioParms, &CnFcCaption(), true, true, true,
                                         SelectedPoint().value_or(-1));
}

// ---- Adjustments -------------------------------------------------------------------------------

std::int16_t* formProdTest::PointMember(AdjustKind kind, std::int16_t point)
{
    ChannelRadioParms& r = radioParms;
    const bool valid = point >= 0 && point < TunePointCount;
    const auto p = static_cast<std::size_t>(valid ? point : 0);
    switch (kind) {
    case adjPower:
        return valid ? &r.PwrAdj[p] : nullptr;
    case adjPowerCal:
        return &r.PwrCalAdj;
    case adjModFlatness:
        return valid ? &r.ModAdj[p] : nullptr;
    case adjTxDeviation:
        return &r.DevAdj;
    case adjRxGain:
        return &r.GainAdj;
    case adjRssiCal:
        return &r.RssiCalAdj;
    case adjFrontEnd:
        return valid ? &r.FrontAdj[p] : nullptr;
    case adjFreqWarp:
        return &r.FreqWarpAdj;
    case adjCnFc:
        if (!valid)
            return nullptr;
        if (transmitting)
            return r.TxModulus == 8 ? &r.TxMod8[p] : &r.TxMod5[p];
        return r.RxModulus == 8 ? &r.RxMod8[p] : &r.RxMod5[p];
    }
    return nullptr;
}

std::int16_t* formProdTest::AdjustSource(AdjustKind kind, AdjustInput input)
{
    // The CN/FC keys start from the setting in use and store into the tune point's array.
    if (kind == adjCnFc)
        return transmitting ? &radioParms.TxFcSet : &radioParms.RxFcSet;
    return AdjustTarget(kind, input);
}

std::int16_t* formProdTest::AdjustTarget(AdjustKind kind, AdjustInput /*input*/)
{
    return PointMember(kind, SelectedPoint().value_or(-1));
}

std::int16_t* formProdTest::DdeAdjustTarget(AdjustKind kind, std::int16_t pairCode)
{
    if (kind == adjCnFc)
        return transmitting ? &radioParms.TxFcSet : &radioParms.RxFcSet;
    return PointMember(kind, pairCode);
}

// ---- Controls ----------------------------------------------------------------------------------

void formProdTest::comboFreqPair_Click()
{
    const int index = comboFreqPair->currentIndex();
    if (index < 0)
        return;
    // The blank entries pass on: from the top one to "HIGH", from the bottom one to "LOW".
    if (index == 0) {
        comboFreqPair->setCurrentIndex(3);
        return;
    }
    if (index == comboFreqPair->count() - 1) {
        comboFreqPair->setCurrentIndex(index - 3);
        return;
    }
    if (freqPair >= 0 && freqPair < TunePointCount) {
        // The settings in use go back into the tune point that is left.
        const auto left = static_cast<std::size_t>(freqPair);
        radioParms.FrontAdj[left] = radioParms.FrontSet;
        radioParms.ModAdj[left] = radioParms.ModSet;
        radioParms.PwrAdj[left] = radioParms.PwrSet;
    }
    freqPair = static_cast<std::int16_t>(SelectedItemData(*comboFreqPair).value_or(freqPair));
    ApplyTestFrequencies();
}

void formProdTest::comboRxOffset_Click()
{
    if (const auto hz = SelectedItemData(*comboRxOffset))
        rxFreqOffset = *hz;
    if (!transmitting)
        ApplyTestFrequencies();
}

void formProdTest::comboTxOffset_Click()
{
    if (const auto hz = SelectedItemData(*comboTxOffset))
        txFreqOffset = *hz;
    if (transmitting)
        ApplyTestFrequencies();
}

void formProdTest::comboRadioType_Click()
{
    if (comboRadioRange->currentIndex() < 0)
        return;
    const auto type = SelectedItemData(*comboRadioType);
    if (!type)
        return;
    ConsoleWidgets::ComboListControl ranges(*comboRadioRange);
    RadioGeneral::FillRangeCombo(ranges, *type);
    radioParms.RadioType = *type;
    ApplyTestFrequencies();
}

void formProdTest::comboRadioRange_Click()
{
    if (const auto range = SelectedItemData(*comboRadioRange))
        radioParms.RadioRange = *range;
    ApplyTestFrequencies();
}

void formProdTest::scrollRssiThreshold_Change()
{
    TestConsoleWindow::scrollRssiThreshold_Change();
    ApplyTestFrequencies();
}

// ---- Keys --------------------------------------------------------------------------------------

void formProdTest::Form_KeyDown(int& keyCode, int shift)
{
    const int state = shift & 7;
    if (keyCode == KeyCodes::KeyPageUp || keyCode == KeyCodes::KeyPageDown) {
        if (state != 0 && state != KeyCodes::CtrlMask)
            return;
        // A key that acts on the unit waits behind a partner's requests made before it.
        if (KeepOperatorKey(keyCode, shift)) {
            keyCode = 0;
            return;
        }
        const bool up = keyCode == KeyCodes::KeyPageUp;
        const bool ctrl = state == KeyCodes::CtrlMask;
        keyCode = 0;
        // An adjustment is made to the set of the unit on the cable: before that unit was
        // read (a new unit, or one read again), the operator is told why the key does nothing.
        if (!OwnJobWrites() && !ParmsTakenOrRefuse())
            return;
        AdjustByStep(up ? (ctrl ? 10 : 1) : (ctrl ? 246 : 255));
        return;
    }
    if (state != 0)
        return;
    if (OwnJobWrites() && keyCode >= KeyCodes::KeyF1 + 3 && keyCode <= KeyCodes::KeyF9) {
        // F4 to F9 would send to the unit the job is writing.
        keyCode = 0;
        return;
    }
    if ((keyCode == KeyCodes::KeyF5 || keyCode == KeyCodes::KeyF6) && KeepOperatorKey(keyCode, shift)) {
        keyCode = 0;
        return;
    }
    switch (keyCode) {
    case KeyCodes::KeyF1 + 1: // F2
        keyCode = 0;
        EditDacValues();
        return;
    case KeyCodes::KeyF1 + 3: // F4
    case KeyCodes::KeyF7:
    case KeyCodes::KeyF1 + 7: { // F8
        const int key = keyCode;
        keyCode = 0;
        OpenCalibration(key);
        return;
    }
    case KeyCodes::KeyF5:
        keyCode = 0;
        SendTxOn();
        return;
    case KeyCodes::KeyF6:
        keyCode = 0;
        SendTxOff();
        return;
    case KeyCodes::KeyF9:
        keyCode = 0;
        operatorRead_ = true;
        saveAfterRead_ = false;
        ReadModemParms();
        return;
    case KeyCodes::KeyF10:
        keyCode = 0;
        SaveTuneSettings();
        return;
    default:
        return; // F3 and every other key: not this console's
    }
}

void formProdTest::EditDacValues()
{
    // The editor shows, each time it comes to the front, what the console holds then.
    DacValueCopy::Fill(DacValueCopy::FromChannel(radioParms),
                       [console = QPointer<formProdTest>(this)]() -> std::optional<DacValuesRecord> {
                           if (console.isNull() || !console->loaded)
                               return std::nullopt;
                           return DacValueCopy::FromChannel(console->radioParms);
                       });
    formDacVals& editor = GlobalWindow<formDacVals>();
    if (editor.loaded)
        editor.SetFocusToWindow(); // it takes the new values at its activation
    else
        editor.Show();
}

void formProdTest::OpenCalibration(int keyCode)
{
    // An open calibration window starts over with this console's offsets.
    CalCommandWindow* window = nullptr;
    if (keyCode == KeyCodes::KeyF1 + 3)
        window = &CalibrationWindows::OpenRxGainAdjust(rxFreqOffset, txFreqOffset, TestRadSpecs.RxGainVpp);
    else if (keyCode == KeyCodes::KeyF7)
        window = &CalibrationWindows::OpenRssiCalibration(rxFreqOffset, txFreqOffset);
    else
        window = &CalibrationWindows::OpenPowerCalibration(rxFreqOffset, txFreqOffset);
    if (std::find(openedCalibrations_.begin(), openedCalibrations_.end(), window) ==
        openedCalibrations_.end())
        openedCalibrations_.emplace_back(window);
}

void formProdTest::StopOpenedWindows()
{
    for (const QPointer<CalCommandWindow>& window : openedCalibrations_) {
        if (!window.isNull() && window->loaded)
            window->StopKeying();
    }
}

void formProdTest::SaveTuneSettings()
{
    formParmsRdWr& job = GlobalWindow<formParmsRdWr>();
    if (job.loaded) {
        Platform::MsgBox("Must close " + job.Caption() + " before performing this operation.",
                         Platform::MsgButtons::OK, Platform::MsgIcon::Critical);
        return;
    }
    // The record goes into the unit on the cable: only a set this console read from that
    // unit may, never the one of the unit tested before nor an empty one. What the operator
    // adjusted stays unsaved: a read of the same unit keeps it, one after a line event says
    // that it replaced it.
    if (!ParmsTakenOrRefuse())
        return;
    // Another window's job that writes to the unit has it: the save is refused with a word
    // naming that job, and the steps stay unsaved on screen.
    if (!UnitWriter::JobMayStart(this))
        return;
    // Another window wrote to the unit since the console read it: the console's set is not
    // what the unit holds. The unit is read first; the steps go over its values, and the save
    // follows the read, so that only the operator's steps change what the unit holds.
    if (WrittenSinceRead()) {
        saveAfterRead_ = true;
        if (testState != StateReadingParms)
            ReadModemParms();
        return;
    }
    // What the console shows is saved, steps made since the read included; what the unit
    // acknowledged of the job decides whether they count as saved (ProgrammingComplete).
    tuneStepsInJob_ = std::exchange(tuneSteps_, TuneSteps::Saved);
    ChannelRadioParms& r = radioParms;
    if (const auto point = SelectedPoint()) {
        const auto p = static_cast<std::size_t>(*point);
        r.FrontAdj[p] = r.FrontSet;
        r.ModAdj[p] = r.ModSet;
        r.PwrAdj[p] = r.PwrSet;
        if (r.Sa7026Synth) {
            if (r.TxSelect)
                (r.TxModulus == 8 ? r.TxMod8 : r.TxMod5)[p] = r.TxFcSet;
            else
                (r.RxModulus == 8 ? r.RxMod8 : r.RxMod5)[p] = r.RxFcSet;
        }
    }
    DidararIVSynthesizer::PutChannelRadioParms(modemParms, radioParms);
    jobTune_ = DacValueCopy::FromChannel(radioParms);
    writesAtSaveStart_ = CommandRetryRule::Link().ParmWritesSent();
    TransferParms = modemParms;
    job.autoStart = true;
    job.autoReset = true;
    job.promptProgChans = false;
    job.check4ParmChanges = false;
    job.parmMode = ParmJob::WriteTuneSettings;
    job.dstID = 0;
    job.zovaShortID = UserParms.Dev0.OriginAddress;
    job.servedWindow = this;
    // The console hears the job's end: until then it sends nothing and a close waits.
    job.RegisterForProgComplete(this);
    tuneSettingsJob_ = true;
    job.expectedUnit = heldUnit.Expected();
    // The save ends the operator's keying, whether or not it completes: the unit is put in
    // test mode unkeyed after it, and F5 keys it again.
    KeyingEnded();
    job.Show();
}

void formProdTest::TellStepsReplaced()
{
    const std::optional<TuneSteps> lost = std::exchange(tuneStepsLost_, std::nullopt);
    if (!lost || !loaded || CloseUnderWay())
        return;
    const bool notKnown = *lost == TuneSteps::SaveNotKnown;
    const char* text = KeyedUnitsAtQuit::QuitUnderWay()
                           ? (notKnown ? StepsSaveNotKnownAtQuitMessage : StepsNotSavedAtQuitMessage)
                           : (notKnown ? StepsSaveNotKnownMessage : StepsNotSavedMessage);
    SayWord(text, Platform::MsgIcon::Exclamation);
}

bool formProdTest::OwnJobWrites() const
{
    return tuneSettingsJob_ && GlobalWindow<formParmsRdWr>().loaded;
}

void formProdTest::ShowOwnJob()
{
    GlobalWindow<formParmsRdWr>().SetFocusToWindow();
}

void formProdTest::ProgrammingComplete(bool& programCompleted)
{
    tuneSettingsJob_ = false;
    // The steps the job carried are saved when the unit acknowledged the job's writes and
    // saves, whether or not its restart after the reset was seen (the unit pulled in the
    // job's last seconds, its restart frame lost): the unit holds them. A job that sent no
    // save (no reply, Cancel, a refusal, another unit) saved none of them: they stay unsaved.
    // One whose save went out unacknowledged may have saved them or not. A read after a line
    // event that replaces steps not known to be saved says which it is.
    const TuneSteps carried = std::exchange(tuneStepsInJob_, TuneSteps::Saved);
    const bool saved = programCompleted || ParmWindows::ParmJobWritten() == ParmWindows::JobWrites::Saved;
    if (carried != TuneSteps::Saved && !saved) {
        const TuneSteps left = ParmWindows::ParmJobSaveSent() ? TuneSteps::SaveNotKnown : carried;
        tuneSteps_ = std::max(tuneSteps_, left);
    }
    // What the job saved is what the unit holds: steps are told from it, and the job's own
    // writes leave the console's set the unit's (writes by others before it do not).
    if (saved)
        readTune_ = jobTune_;
    if (writesAtRead_ == writesAtSaveStart_)
        writesAtRead_ = CommandRetryRule::Link().ParmWritesSent();
    // The job found another unit on the cable than the one this set was read from (or one it
    // cannot tell from it): the set is forgotten, and the unit there is read before anything
    // more is sent to it. It has just answered the job: it is read at once, not after the
    // wait for a unit coming back on the line.
    const bool readUnit = loaded && ParmWindows::ParmJobFoundOtherUnit();
    if (readUnit) {
        parmsTaken = false;
        parmsRead = false;
    }
    // The job dialog is unloading: a close put off meanwhile follows once it has finished,
    // and the read after it.
    QMetaObject::invokeMethod(this, [this] { OwnJobEnded(); }, Qt::QueuedConnection);
    if (readUnit)
        QMetaObject::invokeMethod(this, [this] { ReadUnitOnCable(); }, Qt::QueuedConnection);
}

void formProdTest::ReadUnitOnCable()
{
    if (!loaded || parmsRead || testState != TestConsole::StateIdle)
        return; // closed, read already (an activation), or busy: its activation reads
    // Behind other windows only a console a partner controls reads now; any other reads at its
    // activation.
    if (IsActiveChild())
        ReadModemParms();
    else if (PartnerControls())
        ReadUnitForPartner();
}

// ---- DDE ---------------------------------------------------------------------------------------

void formProdTest::DdePair(std::int16_t pairCode)
{
    ConsoleWidgets::SelectExactItemData(*comboFreqPair, pairCode); // its click applies the pair
}

std::int16_t formProdTest::CurrentPairCode() const
{
    return static_cast<std::int16_t>(SelectedItemData(*comboFreqPair).value_or(0));
}

void formProdTest::AnswerPowerReading(float /*watts*/, const std::string& frameText)
{
    if (DdeLinked())
        SetDdeSource("ddePower=" + frameText);
}

void formProdTest::AnswerRssiReading(std::int16_t /*dbm*/, const std::string& frameText)
{
    if (DdeLinked())
        SetDdeSource("ddeRSSI=" + frameText);
}
