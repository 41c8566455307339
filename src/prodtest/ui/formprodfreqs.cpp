/*
 * Edits a working copy of the production radio parameters on three tab pages. Form_Load copies
 * TestRadSpecs into specsEdit, the event handlers move values between specsEdit and the controls,
 * and SaveChanges, run by OK, writes the copy back. One set of controls serves several calibration
 * points, tune groups and radio ranges in turn, so members such as pwrPoint, tuneGroupShown and
 * shownRange remember which entry the controls hold. A handler must store the controls under that
 * remembered entry before it shows the new one and moves the marker; otherwise one entry's values
 * land in another.
 */
#include "prodtest/ui/formprodfreqs.h"

#include "diagnostics/levelconv.h"
#include "foundation/convert.h"
#include "foundation/ui/dialogkeys.h"
#include "foundation/ui/textnum.h"
#include "modem/ui/modemwindowkit.h"
#include "paramui/ui/guarded.h"
#include "prodtest/offsets.h"
#include "prodtest/ui/consolewidgets.h"
#include "radio/radionames.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

using ConsoleWidgets::MakeLabel;
using ConsoleWidgets::SelectedItemData;
using ConsoleWidgets::SetLabel;

namespace {

// The order must agree with the group constants: captions are looked up here by group number,
// while Group() picks the record member by constant, so swapping two strings would put a caption
// over another group's values.
constexpr const char* kGroupCaptions[formProdFreqs::TuneGroupCount] = {
    "Pwr", "Mod", "Front", "RxFC8", "RxFC5", "TxFC8", "TxFC5"};

// These counts bound the array indexes taken from the point lists. kRssiPoints serves both the
// RSSI levels and the temperature points, so the compensation readings are used as a table of 6
// levels by 6 temperatures.
constexpr int kPowerPoints = 5;
constexpr int kRssiPoints = 6;

// Each signal connected in the constructor reaches its handler through this wrapper, with the
// event's name passed along; a new connection should go the same way.
template <typename Fn>
void Handle(const char* what, Fn&& fn)
{
    ParmUi::Guarded(what, std::forward<Fn>(fn));
}

// The lower limit is fixed at 0, so a bar holds a position and not a physical value. The power
// bar, for example, runs from 0 to 75 in tenths of a watt, which is 0 to 7.5 W.
QScrollBar* MakeScroll(QWidget& parent, const char* name, int maximum, int large)
{
    auto* scroll = new QScrollBar(Qt::Horizontal, &parent);
    scroll->setObjectName(name);
    scroll->setRange(0, maximum);
    scroll->setSingleStep(1);
    scroll->setPageStep(large);
    scroll->setMinimumWidth(120);
    return scroll;
}

QComboBox* MakeCombo(QWidget& parent, const char* name)
{
    auto* combo = new QComboBox(&parent);
    combo->setObjectName(name);
    return combo;
}

// A value of a numeric field made whole (halves to even); std::nullopt when it does not fit.
std::optional<std::int16_t> Whole16(const TextNum* field)
{
    return Convert::CInt(field->Value());
}

std::optional<std::int32_t> Whole32(const TextNum* field)
{
    return Convert::CLng(field->Value());
}

// A field whose value does not convert leaves the member as it was, so unusable input keeps the
// last stored value instead of putting a zero in its place.
void Store16(const TextNum* field, std::int16_t& member)
{
    if (const auto value = Whole16(field))
        member = *value;
}

// A power in watts as the scroll bar's position in tenths of a watt, within its limits.
int PowerPosition(float watts, const QScrollBar& scroll)
{
    // Rounding matters because a float seldom holds a tenth exactly: 4.1 W divides to about
    // 40.999999 and has to become position 41. A 9.0 W value gives 90 and is held at the bar's
    // maximum, 75 for scrollPwrW.
    const auto position = Convert::CLng(static_cast<double>(watts) / 0.1);
    // With no usable position the bar stays where it is.
    if (!position)
        return scroll.value();
    return Convert::Clamp<int>(*position, scroll.minimum(), scroll.maximum());
}

// Guards each use of a list index as an array index. An empty or unselected combo box reports -1,
// which would turn into a huge subscript once cast to std::size_t.
bool InRange(int index, int count)
{
    return index >= 0 && index < count;
}

// Fills a list with "Point 0" up to count - 1, so an item's row is also its array index. Signals
// are blocked so that no handler runs on a half-filled list.
void FillPoints(QComboBox& combo, int count)
{
    const QSignalBlocker block(&combo);
    combo.clear();
    for (int n = 0; n < count; ++n)
        combo.addItem(QStringLiteral("Point %1").arg(n), n);
    // Qt selects the first item added to an empty combo box. Going back to -1 makes the caller's
    // later setCurrentIndex(0) a real change, so that the click handler runs.
    combo.setCurrentIndex(-1);
}

} // namespace

// A group number outside the table gives an empty caption and not a null pointer, so the result
// can go straight to QString.
const char* formProdFreqs::TuneGroupCaption(int group)
{
    return InRange(group, TuneGroupCount) ? kGroupCaptions[group] : "";
}

// Builds the pages, puts the controls into their empty state and connects the signals last. No
// parameter values are shown here; Form_Load does that.
formProdFreqs::formProdFreqs()
{
    setObjectName("formProdFreqs");
    setWindowTitle("Edit Production Parameters");

    tabProductionFreqs = new QTabWidget(this);
    tabProductionFreqs->setObjectName("tabProductionFreqs");
    // The pages are created without a parent because addTab hands them to the tab widget, which
    // then owns them.
    auto* page0 = new QWidget;
    auto* page1 = new QWidget;
    auto* page2 = new QWidget;
    tabProductionFreqs->addTab(page0, "Fre&quencies");
    tabProductionFreqs->addTab(page1, "Ad&vanced");
    tabProductionFreqs->addTab(page2, "RSS&I Info");
    buttonOK = ModemWindowKit::MakeButton(*this, "buttonOK", "&OK");
    buttonOK->setDefault(true);
    buttonCancel = ModemWindowKit::MakeButton(*this, "buttonCancel", "&Cancel");
    DialogKeys::SetCancelButton(*buttonCancel);

    // The buddy link is what makes the caption's mnemonic work: Alt with the underlined letter
    // moves the focus to the field beside it.
    const auto caption = [](QWidget& parent, const char* text, QWidget* buddy) {
        QLabel* label = MakeLabel(parent, nullptr, text);
        label->setBuddy(buddy);
        return label;
    };
    // A row of a frame's grid: the caption for field, field, and the label showing its value.
    const auto captionRow = [&caption](QGridLayout* grid, QWidget& parent, int row, const char* text,
                                       QWidget* field, QWidget* value = nullptr) {
        grid->addWidget(caption(parent, text, field), row, 0);
        grid->addWidget(field, row, 1);
        if (value != nullptr)
            grid->addWidget(value, row, 2);
    };

    // ---- Page 0: frequencies, offsets, default tune values, synthesizer ----
    frameFrequencySettings = new QGroupBox("Frequency Settings:", page0);
    frameFrequencySettings->setObjectName("frameFrequencySettings");
    QWidget& f0 = *frameFrequencySettings;
    comboRadioType = MakeCombo(f0, "comboRadioType");
    comboRadioRange = MakeCombo(f0, "comboRadioRange");
    comboRxOffset = MakeCombo(f0, "comboRxOffset");
    comboTxOffset = MakeCombo(f0, "comboTxOffset");
    // The record stores the row of the chosen offset, not its value in hertz, as ShowSpecs and
    // GatherSpecs show. Reordering this table would therefore change the meaning of records
    // already stored.
    for (const TestConsole::FrequencyOffset& offset : TestConsole::FrequencyOffsets()) {
        comboRxOffset->addItem(ConsoleWidgets::ToQt(offset.text), offset.hz);
        comboTxOffset->addItem(ConsoleWidgets::ToQt(offset.text), offset.hz);
    }
    for (std::size_t p = 0; p < 3; ++p) {
        textRxFreq[p] = ConsoleWidgets::MakeFrequency(f0, "textRxFreq");
        textTxFreq[p] = ConsoleWidgets::MakeFrequency(f0, "textTxFreq");
    }
    pictureDefaultSettings = new QWidget(&f0);
    pictureDefaultSettings->setObjectName("pictureDefaultSettings");
    for (std::size_t i = 0; i < 3; ++i) {
        textDefault_0[i] = ConsoleWidgets::MakeNumber(*pictureDefaultSettings, "textDefault_0", TextNum::TypeWhole, 0,
                                                      255, 3, 1, 10);
        textDefault_1[i] = ConsoleWidgets::MakeNumber(*pictureDefaultSettings, "textDefault_1", TextNum::TypeWhole, 0,
                                                      255, 3, 1, 10);
        textDefault_2[i] = ConsoleWidgets::MakeNumber(*pictureDefaultSettings, "textDefault_2", TextNum::TypeWhole, 0,
                                                      255, 3, 1, 10);
        labelDefaultTune[i] = MakeLabel(*pictureDefaultSettings, "labelDefaultTune", kGroupCaptions[i]);
    }
    // Seven groups in three columns leave five starting positions, 0 to 4. Position 4 shows RxFC5,
    // TxFC8 and TxFC5, the last three.
    scrollTuneParms = MakeScroll(*pictureDefaultSettings, "scrollTuneParms", 4, 2);
    frameSa702xSynth = new QGroupBox("Synthesi&zer", &f0);
    frameSa702xSynth->setObjectName("frameSa702xSynth");
    optionSa7026Synth = new QRadioButton("SA7026/SA8026", frameSa702xSynth);
    optionSa7026Synth->setObjectName("optionSa7026Synth");
    optionSa7025Synth = new QRadioButton("SA7025", frameSa702xSynth);
    optionSa7025Synth->setObjectName("optionSa7025Synth");

    auto* synth = new QVBoxLayout(frameSa702xSynth);
    synth->addWidget(optionSa7026Synth);
    synth->addWidget(optionSa7025Synth);
    auto* grid = new QGridLayout(pictureDefaultSettings);
    // Each grid column is one tune group: its caption in row 0 and its three values in rows 1 to
    // 3.
    for (int c = 0; c < 3; ++c) {
        grid->addWidget(labelDefaultTune[static_cast<std::size_t>(c)], 0, c);
        for (int i = 0; i < 3; ++i)
            grid->addWidget(Column(c)[static_cast<std::size_t>(i)], i + 1, c);
    }
    grid->addWidget(scrollTuneParms, 4, 0, 1, 3);
    auto* freqs = new QGridLayout(frameFrequencySettings);
    captionRow(freqs, f0, 0, "Ra&dio:", comboRadioType);
    captionRow(freqs, f0, 1, "R&ange:", comboRadioRange);
    captionRow(freqs, f0, 2, "&Rx Offset:", comboRxOffset);
    captionRow(freqs, f0, 3, "&Tx Offset:", comboTxOffset);
    freqs->addWidget(frameSa702xSynth, 4, 0, 1, 2);
    freqs->addWidget(MakeLabel(f0, nullptr, "Test Frequencies"), 0, 2, 1, 3);
    freqs->addWidget(MakeLabel(f0, nullptr, "Chan"), 1, 2);
    freqs->addWidget(MakeLabel(f0, nullptr, "Rx Frequency"), 1, 3);
    freqs->addWidget(MakeLabel(f0, nullptr, "Tx Frequency:"), 1, 4);
    const char* const rowCaptions[3] = {"&Low:", "&Mid:", "&High:"};
    for (int p = 0; p < 3; ++p) {
        freqs->addWidget(caption(f0, rowCaptions[p], textRxFreq[static_cast<std::size_t>(p)]), p + 2, 2);
        freqs->addWidget(textRxFreq[static_cast<std::size_t>(p)], p + 2, 3);
        freqs->addWidget(textTxFreq[static_cast<std::size_t>(p)], p + 2, 4);
    }
    freqs->addWidget(MakeLabel(f0, nullptr, "Default Tune Values"), 5, 2, 1, 3);
    freqs->addWidget(pictureDefaultSettings, 6, 2, 1, 3);
    (new QVBoxLayout(page0))->addWidget(frameFrequencySettings);

    // ---- Page 1: advanced settings and power calibration ----
    frameAdvancedSettings = new QGroupBox("Advanced Settings:", page1);
    frameAdvancedSettings->setObjectName("frameAdvancedSettings");
    QWidget& f1 = *frameAdvancedSettings;
    textRxGainVpp = ConsoleWidgets::MakeNumber(f1, "textRxGainVpp", TextNum::TypeDecimal, 0.0, 5.0, 3, 0.1, 1);
    textRxGainVpp->setNumformat("0.0");
    textFreqWarpAdj = ConsoleWidgets::MakeNumber(f1, "textFreqWarpAdj", TextNum::TypeSignedWhole, -128, 127, 4, 1, 10);
    textGainAdj = ConsoleWidgets::MakeNumber(f1, "textGainAdj", TextNum::TypeWhole, 0, 255, 3, 1, 10);
    textDevAdj = ConsoleWidgets::MakeNumber(f1, "textDevAdj", TextNum::TypeWhole, 0, 255, 3, 1, 10);
    textRssiCalAdj = ConsoleWidgets::MakeNumber(f1, "textRssiCalAdj", TextNum::TypeSignedWhole, -128, 127, 4, 1, 10);
    textPwrCalAdj = ConsoleWidgets::MakeNumber(f1, "textPwrCalAdj", TextNum::TypeWhole, 0, 255, 3, 1, 10);
    auto* advanced = new QGridLayout(frameAdvancedSettings);
    const std::pair<const char*, TextNum*> advancedRows[] = {
        {"R&x Gain Vpp:", textRxGainVpp},   {"Freq Warp A&dj:", textFreqWarpAdj},
        {"&Rx Gain Adj:", textGainAdj},     {"&Tx Deviation Adj:", textDevAdj},
        {"R&SSI Cal Adj:", textRssiCalAdj}, {"Power Ca&l Adj:", textPwrCalAdj},
    };
    int row = 0;
    for (const auto& [text, field] : advancedRows)
        captionRow(advanced, f1, row++, text, field);
    framePwrSettings = new QGroupBox("Power Settings:", page1);
    framePwrSettings->setObjectName("framePwrSettings");
    QWidget& fp = *framePwrSettings;
    comboPwrPoint = MakeCombo(fp, "comboPwrPoint");
    scrollPwrW = MakeScroll(fp, "scrollPwrW", 75, 5);
    labelPwrValue = MakeLabel(fp, "labelPwrValue", "0.1 W");
    textPwrCalA2D = ConsoleWidgets::MakeNumber(fp, "textPwrCalA2D", TextNum::TypeWhole, 0, 255, 3, 1, 10);
    auto* power = new QGridLayout(framePwrSettings);
    captionRow(power, fp, 0, "Power Po&int:", comboPwrPoint);
    power->addWidget(MakeLabel(fp, nullptr, "Power (W):"), 1, 0);
    power->addWidget(scrollPwrW, 1, 1);
    power->addWidget(labelPwrValue, 1, 2);
    captionRow(power, fp, 2, "Power &A/D Value:", textPwrCalA2D);
    auto* page1Layout = new QHBoxLayout(page1);
    page1Layout->addWidget(frameAdvancedSettings);
    page1Layout->addWidget(framePwrSettings);

    // ---- Page 2: RSSI calibration, threshold, temperature compensation ----
    frameRssiCal = new QGroupBox("RSSI Calibration", page2);
    frameRssiCal->setObjectName("frameRssiCal");
    QWidget& fr = *frameRssiCal;
    comboRssiCalDbmPoint = MakeCombo(fr, "comboRssiCalDbmPoint");
    scrollRssiDbmValue = MakeScroll(fr, "scrollRssiDbmValue", 90, 10);
    labelRssiCalDbmValue = MakeLabel(fr, "labelRssiCalDbmValue", "-130 dBm");
    textRssiCalA2D = ConsoleWidgets::MakeNumber(fr, "textRssiCalA2D", TextNum::TypeWhole, 0, 255, 3, 1, 10);
    auto* rssiCal = new QGridLayout(frameRssiCal);
    captionRow(rssiCal, fr, 0, "R&SSI Point:", comboRssiCalDbmPoint);
    captionRow(rssiCal, fr, 1, "RSSI (dB&m):", scrollRssiDbmValue, labelRssiCalDbmValue);
    captionRow(rssiCal, fr, 2, "RSSI &A/D Value:", textRssiCalA2D);
    frameRssiThreshold = new QGroupBox("RSSI Threshold", page2);
    frameRssiThreshold->setObjectName("frameRssiThreshold");
    QWidget& ft = *frameRssiThreshold;
    scrollRssiThreshold = MakeScroll(ft, "scrollRssiThreshold", 90, 10);
    labelRssiThresholdDbmValue = MakeLabel(ft, "labelRssiThresholdDbmValue", "-130 dBm");
    auto* threshold = new QGridLayout(frameRssiThreshold);
    captionRow(threshold, ft, 0, "RSSI (&dBm):", scrollRssiThreshold, labelRssiThresholdDbmValue);
    frameRssiTempComp = new QGroupBox("RSSI Temperature Compensation:", page2);
    frameRssiTempComp->setObjectName("frameRssiTempComp");
    QWidget& fc = *frameRssiTempComp;
    comboRssiTempPoint = MakeCombo(fc, "comboRssiTempPoint");
    textRssiTemp = ConsoleWidgets::MakeNumber(fc, "textRssiTemp", TextNum::TypeSignedWhole11, -80, 200, 3, 1, 10);
    comboRssiTempCompDbmPoint = MakeCombo(fc, "comboRssiTempCompDbmPoint");
    labelRssiTempCompDbmValue = MakeLabel(fc, "labelRssiTempCompDbmValue", "-130 dBm");
    textRssiTempCompA2D = ConsoleWidgets::MakeNumber(fc, "textRssiTempCompA2D", TextNum::TypeWhole, 0, 255, 3, 1, 10);
    auto* tempComp = new QGridLayout(frameRssiTempComp);
    captionRow(tempComp, fc, 0, "&Temp Point:", comboRssiTempPoint);
    captionRow(tempComp, fc, 1, "Te&mperature (C):", textRssiTemp);
    captionRow(tempComp, fc, 2, "R&SSI Point:", comboRssiTempCompDbmPoint, labelRssiTempCompDbmValue);
    captionRow(tempComp, fc, 3, "RSSI &A/D Value:", textRssiTempCompA2D);
    auto* page2Layout = new QVBoxLayout(page2);
    page2Layout->addWidget(frameRssiCal);
    page2Layout->addWidget(frameRssiThreshold);
    page2Layout->addWidget(frameRssiTempComp);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buttonOK);
    buttons->addWidget(buttonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabProductionFreqs);
    layout->addLayout(buttons);

    // All controls must exist by now, since ResetControls touches nearly every one of them.
    ResetControls();

    // The lambda keeps only the name's pointer, so the name must be a string literal or otherwise
    // outlive the window.
    const auto onIndex = [this](QComboBox* combo, const char* name, void (formProdFreqs::*handler)()) {
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, name, handler](int) { Handle(name, [this, handler] { (this->*handler)(); }); });
    };
    // The offset lists, the synthesizer buttons and the number fields get no handler here. Their
    // contents reach specsEdit when GatherSpecs runs or, for the fields of a point or range, when
    // another one is selected.
    onIndex(comboRadioType, "comboRadioType_Click", &formProdFreqs::comboRadioType_Click);
    onIndex(comboRadioRange, "comboRadioRange_Click", &formProdFreqs::comboRadioRange_Click);
    onIndex(comboPwrPoint, "comboPwrPoint_Click", &formProdFreqs::comboPwrPoint_Click);
    onIndex(comboRssiCalDbmPoint, "comboRssiCalDbmPoint_Click", &formProdFreqs::comboRssiCalDbmPoint_Click);
    onIndex(comboRssiTempPoint, "comboRssiTempPoint_Click", &formProdFreqs::comboRssiTempPoint_Click);
    onIndex(comboRssiTempCompDbmPoint, "comboRssiTempCompDbmPoint_Click",
            &formProdFreqs::comboRssiTempCompDbmPoint_Click);
    const auto onScroll = [this](QScrollBar* scroll, const char* name, void (formProdFreqs::*handler)()) {
        connect(scroll, &QScrollBar::valueChanged, this,
                [this, name, handler](int) { Handle(name, [this, handler] { (this->*handler)(); }); });
    };
    onScroll(scrollPwrW, "scrollPwrW_Change", &formProdFreqs::scrollPwrW_Change);
    onScroll(scrollRssiDbmValue, "scrollRssiDbmValue_Change", &formProdFreqs::scrollRssiDbmValue_Change);
    onScroll(scrollRssiThreshold, "scrollRssiThreshold_Change", &formProdFreqs::scrollRssiThreshold_Change);
    onScroll(scrollTuneParms, "scrollTuneParms_Change", &formProdFreqs::scrollTuneParms_Change);
    connect(tabProductionFreqs, &QTabWidget::currentChanged, this,
            [this](int) { Handle("tabProductionFreqs_Click", [this] { tabProductionFreqs_Click(); }); });
    connect(buttonOK, &QPushButton::clicked, this, [this] { Handle("buttonOK_Click", [this] { buttonOK_Click(); }); });
    connect(buttonCancel, &QPushButton::clicked, this,
            [this] { Handle("buttonCancel_Click", [this] { buttonCancel_Click(); }); });
}

formProdFreqs::~formProdFreqs() = default;

// ---- Records and columns -----------------------------------------------------------------------

std::array<std::int16_t, 3>* formProdFreqs::Group(int group)
{
    // The pointer leads into specsEdit itself, so writing through it edits the working copy. An
    // unknown group gives nullptr, which callers have to test for.
    switch (group) {
    case GroupPwr:
        return &specsEdit.PowerDacAdj;
    case GroupMod:
        return &specsEdit.ModDacAdj;
    case GroupFront:
        return &specsEdit.FrontEndDacAdj;
    case GroupRxFC8:
        return &specsEdit.RxFc8Adj;
    case GroupRxFC5:
        return &specsEdit.RxFc5Adj;
    case GroupTxFC8:
        return &specsEdit.TxFc8Adj;
    case GroupTxFC5:
        return &specsEdit.TxFc5Adj;
    default:
        return nullptr;
    }
}

// Any column other than 0 or 1 yields the third one, so callers must stay within 0 to 2.
std::array<TextNum*, 3>& formProdFreqs::Column(int column)
{
    return column == 0 ? textDefault_0 : column == 1 ? textDefault_1 : textDefault_2;
}

void formProdFreqs::ShowTuneColumn(int column, const std::array<std::int16_t, 3>& values)
{
    for (std::size_t i = 0; i < 3; ++i)
        Column(column)[i]->SetValue(values[i]);
}

// Each field is converted separately, so one unusable entry leaves its own value unchanged and the
// other two are still stored.
void formProdFreqs::GatherTuneColumn(int column, std::array<std::int16_t, 3>& values)
{
    for (std::size_t i = 0; i < 3; ++i)
        Store16(Column(column)[i], values[i]);
}

// Writes the three frequency pairs into the table entry for the given type and range. The caller
// must pass the pair the fields were filled for, or one range's frequencies overwrite another's.
void formProdFreqs::StoreFrequencies(std::int32_t type, std::int32_t range)
{
    for (int p = 0; p < TunePointCount; ++p) {
        RadSpecsPoint* point = TunePoint(specsEdit, type, range, p);
        // A type and range without an entry for this point is skipped, and what was typed for it
        // is not kept.
        if (point == nullptr)
            continue;
        const auto index = static_cast<std::size_t>(p);
        // Frequencies need the 32-bit conversion: 100000000, for instance, is far beyond what 16
        // bits can hold.
        if (const auto hz = Whole32(textRxFreq[index]))
            point->RxFreq = *hz;
        if (const auto hz = Whole32(textTxFreq[index]))
            point->TxFreq = *hz;
    }
}

void formProdFreqs::ShowFrequencies(std::int32_t type, std::int32_t range)
{
    for (int p = 0; p < TunePointCount; ++p) {
        const RadSpecsPoint* point = TunePoint(specsEdit, type, range, p);
        // Without a table entry the fields keep their previous text; they are not cleared.
        if (point == nullptr)
            continue;
        textRxFreq[static_cast<std::size_t>(p)]->SetValue(point->RxFreq);
        textTxFreq[static_cast<std::size_t>(p)]->SetValue(point->TxFreq);
    }
}

// Moving the bar also runs scrollPwrW_Change, which refreshes the watt label. A point of -1,
// meaning that nothing is selected, leaves the controls alone.
void formProdFreqs::ShowPowerPoint(int point)
{
    if (!InRange(point, kPowerPoints))
        return;
    const auto k = static_cast<std::size_t>(point);
    scrollPwrW->setValue(PowerPosition(specsEdit.PowerCalPoints.PowerPoint[k], *scrollPwrW));
    textPwrCalA2D->SetValue(specsEdit.PowerCalPoints.AdPoint[k]);
}

// ---- Show and gather ---------------------------------------------------------------------------

void formProdFreqs::ShowSpecs()
{
    const std::int32_t t = specsEdit.RadioType;
    const std::int32_t r = specsEdit.RadioRange;
    {
        // Selecting the items runs the type and range handlers at once. The flag stops them from
        // storing the old frequency fields into the record that is about to be shown. The earlier
        // value is put back, not simply false, so that a nested call does not end the protection
        // too soon.
        const bool wasShowing = showingRecord_;
        showingRecord_ = true;
        ConsoleWidgets::SelectByItemData(*comboRadioType, t);
        ConsoleWidgets::SelectByItemData(*comboRadioRange, r);
        showingRecord_ = wasShowing;
    }
    // An offset row that the list does not have leaves the current selection in place.
    if (InRange(specsEdit.RxOffset, comboRxOffset->count()))
        comboRxOffset->setCurrentIndex(specsEdit.RxOffset);
    if (InRange(specsEdit.TxOffset, comboTxOffset->count()))
        comboTxOffset->setCurrentIndex(specsEdit.TxOffset);
    ConsoleWidgets::SelectOption(specsEdit.Sa7026Synthesizer ? *optionSa7026Synth : *optionSa7025Synth);
    // Called directly because the handlers run only if a selection changed, and even then may
    // return early while the lists are being prepared.
    ShowFrequencies(t, r);
    // Shows the groups that start at tuneGroupFirst, the position wanted now, whereas GatherSpecs
    // reads the fields back under tuneGroupShown. The two differ only while scrollTuneParms_Change
    // is at work.
    for (int c = 0; c < 3; ++c) {
        const int g = tuneGroupFirst + c;
        labelDefaultTune[static_cast<std::size_t>(c)]->setText(QString::fromLatin1(TuneGroupCaption(g)));
        if (const auto* values = Group(g))
            ShowTuneColumn(c, *values);
    }
    textGainAdj->SetValue(specsEdit.RxGain);
    textDevAdj->SetValue(specsEdit.TxDev);
    textRssiCalAdj->SetValue(specsEdit.RssiCal);
    textPwrCalAdj->SetValue(specsEdit.PowerCal);
    textFreqWarpAdj->SetValue(specsEdit.FrequencyWarp);
    textRxGainVpp->SetValue(specsEdit.RxGainVpp);
    ShowPowerPoint(comboPwrPoint->currentIndex());
    scrollRssiThreshold->setValue(
        Convert::Clamp<int>(specsEdit.RssiThreshold, scrollRssiThreshold->minimum(), scrollRssiThreshold->maximum()));
    if (const int k = comboRssiCalDbmPoint->currentIndex(); InRange(k, kRssiPoints)) {
        const auto i = static_cast<std::size_t>(k);
        // When this moves the bar, scrollRssiDbmValue_Change writes the position back to the same
        // point. A stored 95 would be shown as 90 and, after that write, also be 90 in specsEdit.
        scrollRssiDbmValue->setValue(Convert::Clamp<int>(specsEdit.RssiCalPoints.RssiPoint[i],
                                                         scrollRssiDbmValue->minimum(), scrollRssiDbmValue->maximum()));
        textRssiCalA2D->SetValue(specsEdit.RssiCalPoints.AdPoint[i]);
    }
    const int T = comboRssiTempPoint->currentIndex();
    const int L = comboRssiTempCompDbmPoint->currentIndex();
    // The temperature belongs to the temperature point alone, while the A/D reading needs a level
    // as well. Reading is indexed by level first and temperature second.
    if (InRange(T, kRssiPoints)) {
        textRssiTemp->SetValue(specsEdit.RssiTempComp.TempPoint[static_cast<std::size_t>(T)]);
        if (InRange(L, kRssiPoints))
            textRssiTempCompA2D->SetValue(
                specsEdit.RssiTempComp.Reading[static_cast<std::size_t>(L)][static_cast<std::size_t>(T)]);
    }
    EnablePageFrames();
}

// Copies the controls of all three pages into specsEdit, including those on pages not in view. Of
// the calibration tables only the selected points are read; the others were stored when their
// selection was left. A list without a selection leaves its member unchanged.
void formProdFreqs::GatherSpecs()
{
    if (const auto type = SelectedItemData(*comboRadioType))
        specsEdit.RadioType = *type;
    if (const auto range = SelectedItemData(*comboRadioRange))
        specsEdit.RadioRange = *range;
    if (comboRxOffset->currentIndex() >= 0)
        specsEdit.RxOffset = static_cast<std::int16_t>(comboRxOffset->currentIndex());
    if (comboTxOffset->currentIndex() >= 0)
        specsEdit.TxOffset = static_cast<std::int16_t>(comboTxOffset->currentIndex());
    // If neither button is checked this stores false, the same as choosing SA7025.
    specsEdit.Sa7026Synthesizer = optionSa7026Synth->isChecked();
    // Type and range must be taken from the lists first, because they choose the table entry that
    // receives the frequencies. The list handlers keep the fields in step with that selection.
    StoreFrequencies(specsEdit.RadioType, specsEdit.RadioRange);
    for (int c = 0; c < 3; ++c) {
        // Uses tuneGroupShown because the fields still hold those groups while a scroll is in
        // progress, when tuneGroupFirst has already moved on.
        if (auto* values = Group(tuneGroupShown + c))
            GatherTuneColumn(c, *values);
    }
    Store16(textGainAdj, specsEdit.RxGain);
    Store16(textDevAdj, specsEdit.TxDev);
    Store16(textRssiCalAdj, specsEdit.RssiCal);
    Store16(textPwrCalAdj, specsEdit.PowerCal);
    Store16(textFreqWarpAdj, specsEdit.FrequencyWarp);
    specsEdit.RxGainVpp = Convert::ToSingle(textRxGainVpp->Value());
    if (const int k = comboPwrPoint->currentIndex(); InRange(k, kPowerPoints)) {
        const auto i = static_cast<std::size_t>(k);
        // The reverse of PowerPosition: position 24 is stored as 2.4 W, so a stored power ends up
        // as a multiple of 0.1 W.
        specsEdit.PowerCalPoints.PowerPoint[i] = Convert::ToSingle(scrollPwrW->value() * 0.1);
        Store16(textPwrCalA2D, specsEdit.PowerCalPoints.AdPoint[i]);
    }
    // The record holds the bar's position from 0 to 90, not a dBm figure;
    // Diagnostics::FormatRssiDbm makes the text for the label.
    specsEdit.RssiThreshold = static_cast<std::int16_t>(scrollRssiThreshold->value());
    if (const int k = comboRssiCalDbmPoint->currentIndex(); InRange(k, kRssiPoints)) {
        const auto i = static_cast<std::size_t>(k);
        specsEdit.RssiCalPoints.RssiPoint[i] = static_cast<std::int16_t>(scrollRssiDbmValue->value());
        Store16(textRssiCalA2D, specsEdit.RssiCalPoints.AdPoint[i]);
    }
    const int T = comboRssiTempPoint->currentIndex();
    const int L = comboRssiTempCompDbmPoint->currentIndex();
    if (InRange(T, kRssiPoints)) {
        Store16(textRssiTemp, specsEdit.RssiTempComp.TempPoint[static_cast<std::size_t>(T)]);
        if (InRange(L, kRssiPoints))
            Store16(textRssiTempCompA2D,
                    specsEdit.RssiTempComp.Reading[static_cast<std::size_t>(L)][static_cast<std::size_t>(T)]);
    }
}

// Leaves only the frames of the current page enabled. The values in disabled frames can still be
// read, which GatherSpecs relies on. With no current page (-1) nothing changes.
void formProdFreqs::EnablePageFrames()
{
    const int page = tabProductionFreqs->currentIndex();
    if (page < 0 || page > 2)
        return;
    frameFrequencySettings->setEnabled(page == 0);
    frameAdvancedSettings->setEnabled(page == 1);
    framePwrSettings->setEnabled(page == 1);
    frameRssiThreshold->setEnabled(page == 2);
    frameRssiCal->setEnabled(page == 2);
    frameRssiTempComp->setEnabled(page == 2);
}

// ---- Public operations -------------------------------------------------------------------------

void formProdFreqs::UpdateChanges()
{
    // Replaces the working copy with TestRadSpecs, and edits not yet saved are dropped because
    // nothing is gathered first. Before the window is loaded there is nothing to refresh.
    if (!loaded)
        return;
    specsEdit = TestRadSpecs;
    ShowSpecs();
    EnablePageFrames();
}

// Commits the edits to TestRadSpecs without closing the window. It does nothing unless the window
// is loaded, when the controls would not hold the record's values.
void formProdFreqs::SaveChanges()
{
    if (!loaded)
        return;
    GatherSpecs();
    // Temperature compensation works at the same RSSI levels as the calibration, so its level list
    // is overwritten with the calibration points. This has to follow GatherSpecs, which may just
    // have changed the selected point.
    specsEdit.RssiTempComp.LevelPoint = specsEdit.RssiCalPoints.RssiPoint;
    TestRadSpecs = specsEdit;
}

// ---- Load and leave ----------------------------------------------------------------------------

void formProdFreqs::ResetControls()
{
    // Blocks the signals until the function returns. Otherwise clearing the lists and zeroing the
    // bars would run the handlers, and they would store these placeholder values in specsEdit.
    const QSignalBlocker blocks[] = {
        QSignalBlocker(comboRadioType),       QSignalBlocker(comboRadioRange),
        QSignalBlocker(comboRxOffset),        QSignalBlocker(comboTxOffset),
        QSignalBlocker(comboPwrPoint),        QSignalBlocker(comboRssiCalDbmPoint),
        QSignalBlocker(comboRssiTempPoint),   QSignalBlocker(comboRssiTempCompDbmPoint),
        QSignalBlocker(scrollPwrW),           QSignalBlocker(scrollRssiDbmValue),
        QSignalBlocker(scrollRssiThreshold),  QSignalBlocker(scrollTuneParms),
        QSignalBlocker(tabProductionFreqs),   QSignalBlocker(optionSa7025Synth),
        QSignalBlocker(optionSa7026Synth),
    };
    comboRadioType->clear();
    comboRadioRange->clear();
    // Provisional ranges 0 to 9 let ShowSpecs select the record's range during loading, before the
    // list is handed to FillRangeCombo for the actual type.
    for (int range = 0; range <= 9; ++range)
        comboRadioRange->addItem(QString::number(range), range);
    comboRadioRange->setCurrentIndex(-1);
    // The offset lists lose only their selection; their items are filled once, in the constructor,
    // and must stay.
    comboRxOffset->setCurrentIndex(-1);
    comboTxOffset->setCurrentIndex(-1);
    for (QComboBox* combo : {comboPwrPoint, comboRssiCalDbmPoint, comboRssiTempPoint, comboRssiTempCompDbmPoint})
        combo->clear();
    for (std::size_t p = 0; p < 3; ++p) {
        textRxFreq[p]->SetText("100.000000");
        textTxFreq[p]->SetText("100.000000");
        textDefault_0[p]->SetText("0");
        textDefault_1[p]->SetText("0");
        textDefault_2[p]->SetText("0");
        labelDefaultTune[p]->setText(QString::fromLatin1(kGroupCaptions[p]));
    }
    for (TextNum* field : {textFreqWarpAdj, textGainAdj, textDevAdj, textRssiCalAdj, textPwrCalAdj,
                           textPwrCalA2D, textRssiCalA2D, textRssiTemp, textRssiTempCompA2D})
        field->SetText("0");
    textRxGainVpp->SetText("0.0");
    scrollTuneParms->setValue(0);
    scrollPwrW->setValue(0);
    scrollRssiDbmValue->setValue(0);
    scrollRssiThreshold->setValue(0);
    // The labels are set by hand because the blocked scroll bars do not run the handlers that
    // normally write them.
    labelPwrValue->setText("0.1 W");
    labelRssiCalDbmValue->setText("-130 dBm");
    labelRssiThresholdDbmValue->setText("-130 dBm");
    labelRssiTempCompDbmValue->setText("-130 dBm");
    optionSa7025Synth->setChecked(false);
    optionSa7026Synth->setChecked(false);
    tabProductionFreqs->setCurrentIndex(0);
}

// Starts a new edit from TestRadSpecs. The order matters throughout: reset the controls, copy the
// record, show point 0, fill the point lists, then show the whole record.
void formProdFreqs::Form_Load()
{
    ResetControls();
    // The tune grid's scroll bar: positions 0..4, three groups shown at a time.
    scrollTuneParms->setMaximum(4);
    scrollTuneParms->setPageStep(2);
    // Nothing is on display yet, so the wanted and the shown group start out equal; GatherSpecs
    // would otherwise store the columns under the wrong groups.
    tuneGroupFirst = static_cast<std::int16_t>(scrollTuneParms->value());
    tuneGroupShown = tuneGroupFirst;

    specsEdit = TestRadSpecs;
    // While this is false comboRadioRange_Click returns at once, so the changes made to the range
    // list below neither store nor show frequencies.
    listsReady = false;
    tabProductionFreqs->setCurrentIndex(0);
    pwrPoint = 0;
    rssiCalPoint = 0;
    tempCompLevel = 0;
    tempPoint = 0;

    // The point controls take the values of point 0.
    ShowPowerPoint(0);
    // The point lists are still empty here, so the handler this triggers updates the label but
    // writes nothing to specsEdit.
    scrollRssiDbmValue->setValue(Convert::Clamp<int>(specsEdit.RssiCalPoints.RssiPoint[0],
                                                     scrollRssiDbmValue->minimum(), scrollRssiDbmValue->maximum()));
    textRssiCalA2D->SetValue(specsEdit.RssiCalPoints.AdPoint[0]);
    textRssiTemp->SetValue(specsEdit.RssiTempComp.TempPoint[0]);
    textRssiTempCompA2D->SetValue(specsEdit.RssiTempComp.Reading[0][0]);

    // Filled lists select their point; the handlers store the values shown and show them again.
    FillPoints(*comboPwrPoint, kPowerPoints);
    // This runs comboPwrPoint_Click, which first stores the controls into point 0. They must
    // already show that point, or the zeros left by ResetControls would replace its calibration.
    comboPwrPoint->setCurrentIndex(pwrPoint);
    FillPoints(*comboRssiCalDbmPoint, kRssiPoints);
    comboRssiCalDbmPoint->setCurrentIndex(rssiCalPoint);
    FillPoints(*comboRssiTempCompDbmPoint, kRssiPoints);
    // No temperature point is selected yet, so this handler run sets only the level label and the
    // marker. The reading follows when the temperature list is selected below.
    comboRssiTempCompDbmPoint->setCurrentIndex(tempCompLevel);
    FillPoints(*comboRssiTempPoint, kRssiPoints);
    comboRssiTempPoint->setCurrentIndex(tempPoint);

    // Records which table entry the frequency fields are about to show, so that the first change
    // of type or range stores them in the right place.
    shownType = specsEdit.RadioType;
    shownRange = specsEdit.RadioRange;
    ConsoleWidgets::ComboListControl types(*comboRadioType);
    DidararIVSpecial::BandName(types);
    // The point lists and the type list have to be ready by now, because ShowSpecs selects the
    // radio type and reads the current points from them.
    ShowSpecs();
    if (const auto type = SelectedItemData(*comboRadioType)) {
        ConsoleWidgets::ComboListControl ranges(*comboRadioRange);
        RadioGeneral::FillRangeCombo(ranges, *type);
    }
    listsReady = true;
}

// SaveChanges acts only while the window is loaded, so it has to come before Unload.
void formProdFreqs::buttonOK_Click()
{
    SaveChanges();
    Unload();
}

// Leaves TestRadSpecs as it was at the last save. The edits remain only in specsEdit, which the
// next Form_Load overwrites.
void formProdFreqs::buttonCancel_Click()
{
    Unload();
}

// ---- List, page and scroll events --------------------------------------------------------------

void formProdFreqs::tabProductionFreqs_Click()
{
    // Gathering comes first because ShowSpecs refills all pages from specsEdit; in the other
    // order, whatever was typed on the page just left would be lost.
    GatherSpecs();
    ShowSpecs();
    EnablePageFrames();
}

// Stores the frequencies under the old type and range, offers the ranges of the new type and shows
// the frequencies found there.
void formProdFreqs::comboRadioType_Click()
{
    // While the lists are being set up no range is selected, and there is no table entry to store
    // to or show from.
    if (comboRadioRange->currentIndex() < 0)
        return;
    if (!showingRecord_)
        StoreFrequencies(shownType, shownRange); // the operator leaves the shown type
    // Refilling the range list can change its selection. With listsReady off,
    // comboRadioRange_Click ignores that, and this method picks up the resulting range itself
    // further down.
    listsReady = false;
    if (const auto type = SelectedItemData(*comboRadioType)) {
        ConsoleWidgets::ComboListControl ranges(*comboRadioRange);
        RadioGeneral::FillRangeCombo(ranges, *type);
    }
    listsReady = true;
    if (const auto type = SelectedItemData(*comboRadioType))
        shownType = *type;
    // If the refilled list has no selection, the former range stays in effect.
    if (const auto range = SelectedItemData(*comboRadioRange))
        shownRange = *range;
    ShowFrequencies(shownType, shownRange);
}

// Ignored while the list is being refilled or no type is selected. Otherwise the fields are stored
// under the range being left and refilled for the new one.
void formProdFreqs::comboRadioRange_Click()
{
    const auto type = SelectedItemData(*comboRadioType);
    if (!type || !listsReady)
        return;
    // When ShowSpecs makes the selection, the fields still belong to the previous record and must
    // not be stored in the new one.
    if (!showingRecord_)
        StoreFrequencies(shownType, shownRange);
    if (const auto range = SelectedItemData(*comboRadioRange))
        shownRange = *range;
    ShowFrequencies(*type, shownRange);
}

// The list has already moved on when this runs, so pwrPoint is the only trace of the point the
// controls still show. Going from point 1 to 3 stores them in point 1, loads point 3 and then sets
// pwrPoint to 3.
void formProdFreqs::comboPwrPoint_Click()
{
    if (InRange(pwrPoint, kPowerPoints)) {
        const auto i = static_cast<std::size_t>(pwrPoint);
        specsEdit.PowerCalPoints.PowerPoint[i] = Convert::ToSingle(scrollPwrW->value() * 0.1);
        Store16(textPwrCalA2D, specsEdit.PowerCalPoints.AdPoint[i]);
    }
    const int k = comboPwrPoint->currentIndex();
    // With the selection gone, pwrPoint keeps naming the point whose values are still on display.
    if (!InRange(k, kPowerPoints))
        return;
    ShowPowerPoint(k);
    pwrPoint = static_cast<std::int16_t>(k);
}

// Works like comboPwrPoint_Click, with rssiCalPoint as the marker of the point being left.
void formProdFreqs::comboRssiCalDbmPoint_Click()
{
    if (InRange(rssiCalPoint, kRssiPoints)) {
        const auto i = static_cast<std::size_t>(rssiCalPoint);
        specsEdit.RssiCalPoints.RssiPoint[i] = static_cast<std::int16_t>(scrollRssiDbmValue->value());
        Store16(textRssiCalA2D, specsEdit.RssiCalPoints.AdPoint[i]);
    }
    const int k = comboRssiCalDbmPoint->currentIndex();
    if (!InRange(k, kRssiPoints))
        return;
    const auto i = static_cast<std::size_t>(k);
    // Moving the bar calls scrollRssiDbmValue_Change while the list already stands on the new
    // point, so the value goes back to where it came from. The old point had to be stored before
    // this.
    scrollRssiDbmValue->setValue(Convert::Clamp<int>(specsEdit.RssiCalPoints.RssiPoint[i],
                                                     scrollRssiDbmValue->minimum(), scrollRssiDbmValue->maximum()));
    textRssiCalA2D->SetValue(specsEdit.RssiCalPoints.AdPoint[i]);
    rssiCalPoint = static_cast<std::int16_t>(k);
}

// Only the temperature changes here, so the level L is the same for the store and the reload.
// Going from temperature 1 to 4 at level 2 stores Reading[2][1] and shows Reading[2][4].
void formProdFreqs::comboRssiTempPoint_Click()
{
    const int L = comboRssiTempCompDbmPoint->currentIndex();
    RssiTempComp& comp = specsEdit.RssiTempComp;
    if (InRange(tempPoint, kRssiPoints)) {
        const auto t = static_cast<std::size_t>(tempPoint);
        Store16(textRssiTemp, comp.TempPoint[t]);
        if (InRange(L, kRssiPoints))
            Store16(textRssiTempCompA2D, comp.Reading[static_cast<std::size_t>(L)][t]);
    }
    const int k = comboRssiTempPoint->currentIndex();
    if (!InRange(k, kRssiPoints))
        return;
    const auto t = static_cast<std::size_t>(k);
    textRssiTemp->SetValue(comp.TempPoint[t]);
    if (InRange(L, kRssiPoints))
        textRssiTempCompA2D->SetValue(comp.Reading[static_cast<std::size_t>(L)][t]);
    tempPoint = static_cast<std::int16_t>(k);
}

// The counterpart for the level list: the temperature stays, the row of the table changes. Going
// from level 0 to 3 at temperature 2 stores Reading[0][2] and shows Reading[3][2].
void formProdFreqs::comboRssiTempCompDbmPoint_Click()
{
    const int T = comboRssiTempPoint->currentIndex();
    RssiTempComp& comp = specsEdit.RssiTempComp;
    // The temperature field does not depend on the level, so only the reading has to be stored.
    if (InRange(T, kRssiPoints) && InRange(tempCompLevel, kRssiPoints))
        Store16(textRssiTempCompA2D,
                comp.Reading[static_cast<std::size_t>(tempCompLevel)][static_cast<std::size_t>(T)]);
    const int k = comboRssiTempCompDbmPoint->currentIndex();
    if (!InRange(k, kRssiPoints))
        return;
    const auto l = static_cast<std::size_t>(k);
    if (InRange(T, kRssiPoints))
        textRssiTempCompA2D->SetValue(comp.Reading[l][static_cast<std::size_t>(T)]);
    // The level is shown as a label because it cannot be edited here; it follows the calibration
    // points through scrollRssiDbmValue_Change.
    SetLabel(labelRssiTempCompDbmValue, Diagnostics::FormatRssiDbm(comp.LevelPoint[l]));
    tempCompLevel = static_cast<std::int16_t>(k);
}

// Updates the label only. The power itself reaches specsEdit when the point is left or GatherSpecs
// runs.
void formProdFreqs::scrollPwrW_Change()
{
    SetLabel(labelPwrValue, Diagnostics::FormatWatts(static_cast<std::int16_t>(scrollPwrW->value())));
}

// Unlike the power bar, this one writes to specsEdit at once, because the temperature compensation
// group shows the same levels and has to follow while the bar moves.
void formProdFreqs::scrollRssiDbmValue_Change()
{
    const auto position = static_cast<std::int16_t>(scrollRssiDbmValue->value());
    SetLabel(labelRssiCalDbmValue, Diagnostics::FormatRssiDbm(position));
    // Without a selected point, as during loading, the position belongs to no table entry and only
    // the label changes.
    if (const int k = comboRssiCalDbmPoint->currentIndex(); InRange(k, kRssiPoints)) {
        specsEdit.RssiCalPoints.RssiPoint[static_cast<std::size_t>(k)] = position;
        specsEdit.RssiTempComp.LevelPoint[static_cast<std::size_t>(k)] = position;
    }
    // The compensation list may stand on another point than the calibration list. With both on
    // point 3, moving the bar changes both labels; otherwise the selected level is just copied
    // again from its own calibration point.
    if (const int L = comboRssiTempCompDbmPoint->currentIndex(); InRange(L, kRssiPoints)) {
        const auto l = static_cast<std::size_t>(L);
        specsEdit.RssiTempComp.LevelPoint[l] = specsEdit.RssiCalPoints.RssiPoint[l];
        SetLabel(labelRssiTempCompDbmValue, Diagnostics::FormatRssiDbm(specsEdit.RssiTempComp.LevelPoint[l]));
    }
}

// Only the label changes here; GatherSpecs reads the threshold from the bar.
void formProdFreqs::scrollRssiThreshold_Change()
{
    SetLabel(labelRssiThresholdDbmValue,
             Diagnostics::FormatRssiDbm(static_cast<std::int16_t>(scrollRssiThreshold->value())));
}

void formProdFreqs::scrollTuneParms_Change()
{
    // Moving from position 0 to 2 sets tuneGroupFirst to 2 while tuneGroupShown is still 0.
    // GatherSpecs then stores the columns as Pwr, Mod and Front, and ShowSpecs fills them with
    // Front, RxFC8 and RxFC5.
    tuneGroupFirst = static_cast<std::int16_t>(scrollTuneParms->value());
    GatherSpecs();
    ShowSpecs();
    EnablePageFrames();
    // Has to come last: if it were set before GatherSpecs, the power values in the first column
    // would be stored as Front values.
    tuneGroupShown = tuneGroupFirst;
}
