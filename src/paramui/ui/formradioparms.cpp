#include "paramui/ui/formradioparms.h"

#include "app/appstate.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/mainwindowseam.h"
#include "foundation/ui/textnum.h"
#include "foundation/ui/windowservices.h"
#include "modem/globalx.h"
#include "modem/linkgates.h"
#include "paramui/ui/commandtextvalidator.h"
#include "paramui/ui/guarded.h"
#include "params/devicelists.h"
#include "platform/dialogs.h"
#include "radio/channelvalidation.h"
#include "radio/imageradio.h"
#include "radio/listcontrol.h"
#include "radio/radionames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <vector>

using namespace RadioParmsCodes;

namespace {

constexpr int PageModem = 0;
constexpr int PageComAnalog = 1;
constexpr int PageRadio = 2;
constexpr int PageFrequencies = 3;

QString Text(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string Bytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

// ---- Lists as the program expects them: filling a list selects nothing and raises nothing;
// selecting raises the list's handler (when the selection changes).

void ClearList(QComboBox* combo)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
}

void AddItem(QComboBox* combo, const QString& text, int data)
{
    const int selected = combo->currentIndex();
    const QSignalBlocker blocker(combo);
    combo->addItem(text, data);
    combo->setCurrentIndex(selected);
}

void SelectIndex(QComboBox* combo, int index)
{
    if (index < -1 || index >= combo->count())
        return; // refused, as the control refuses an index outside its list
    combo->setCurrentIndex(index);
}

std::optional<int> SelectedData(const QComboBox* combo)
{
    const int index = combo->currentIndex();
    if (index < 0)
        return std::nullopt;
    bool ok = false;
    const int value = combo->itemData(index).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// The control's value into the record's field when it is no longer what the control showed;
// the field then holds what the control shows.
template <class Field, class Value>
void TakeChanged(Field& field, const Value& now, Value& shown)
{
    if (now != shown) {
        field = static_cast<Field>(now);
        shown = now;
    }
}

template <class Field, class Value>
void TakeChanged(Field& field, const std::optional<Value>& now, std::optional<Value>& shown)
{
    if (now && now != shown) {
        field = static_cast<Field>(*now);
        shown = now;
    }
}

// A value the editor reads from its controls and the record field it goes back into: the
// image's part that holds the field, the field, and a gate (none: always taken).
template <class Values, class Value, class Part, class Owner, class Field>
struct FieldBinding {
    Value Values::*value;
    Part ModemParmImage::*part;
    Field Owner::*field;
    bool (*gate)(const formRadioParms&);
};

template <class Values, class Value, class Part, class Owner, class Field>
constexpr FieldBinding<Values, Value, Part, Owner, Field>
Bind(Value Values::*value, Part ModemParmImage::*part, Field Owner::*field,
     bool (*gate)(const formRadioParms&) = nullptr)
{
    return {value, part, field, gate};
}

constexpr int FallbackLast = -2;

// Selects the first entry whose item data is value, else the fallback entry (an index, or
// FallbackLast for the last entry).
void SelectByData(QComboBox* combo, int value, int fallback)
{
    int index = combo->findData(value);
    if (index < 0)
        index = fallback == FallbackLast ? combo->count() - 1 : fallback;
    SelectIndex(combo, index);
}

// The role that marks the entry a list shows for a stored value none of its entries stands
// for.
constexpr int OutsideListRole = Qt::UserRole + 1;

bool IsOutsideEntry(const QComboBox* combo, int index)
{
    return index >= 0 && combo->itemData(index, OutsideListRole).toBool();
}

// Takes out the entry added for a value outside the list, raising nothing.
void RemoveOutsideEntry(QComboBox* combo)
{
    const QSignalBlocker blocker(combo);
    for (int i = combo->count() - 1; i >= 0; --i)
        if (IsOutsideEntry(combo, i))
            combo->removeItem(i);
}

// Selects the entry at index, or, for std::nullopt (a stored value none of the entries stands
// for), an entry of its own at the end, named by valueText and marked as not in the list. So
// every list shows what is saved: left alone it gives the stored value back, and choosing any
// other entry is an edit. An earlier entry of that kind goes first.
void SelectStored(QComboBox* combo, std::optional<int> index, const std::string& valueText, int data)
{
    RemoveOutsideEntry(combo);
    if (!index) {
        AddItem(combo, Text(OutsideListText(valueText)), data);
        index = combo->count() - 1;
        combo->setItemData(*index, true, OutsideListRole);
    }
    SelectIndex(combo, *index);
}

// Selects the entry whose item data is the stored code (see SelectStored).
void SelectByCode(QComboBox* combo, int code)
{
    const int index = combo->findData(code);
    SelectStored(combo, index >= 0 ? std::optional<int>(index) : std::nullopt, std::to_string(code), code);
}

// The channel index the channel list shows: its entry's position, or the stored index an
// entry of its own stands for.
std::int16_t ShownChannel(const QComboBox* combo)
{
    const int index = combo->currentIndex();
    const int channel = IsOutsideEntry(combo, index) ? combo->itemData(index).toInt() : std::max(0, index);
    return static_cast<std::int16_t>(std::clamp(channel, 0, static_cast<int>(INT16_MAX)));
}

// The list interface of the radio routines on a drop-down list.
class ComboList final : public ListControl {
public:
    explicit ComboList(QComboBox* combo) : combo_(combo) {}
    int Count() const override { return combo_->count(); }
    void Clear() override { ClearList(combo_); }
    void InsertItem(int position, const std::string& text, std::int32_t value) override
    {
        const int selected = combo_->currentIndex();
        const QSignalBlocker blocker(combo_);
        combo_->insertItem(std::clamp(position, 0, combo_->count()), Text(text), value);
        combo_->setCurrentIndex(selected < 0 ? -1 : combo_->currentIndex());
    }
    std::int32_t ItemValue(int index) const override
    {
        if (index < 0 || index >= combo_->count())
            return 0;
        return combo_->itemData(index).toInt();
    }
    int SelectedIndex() const override { return combo_->currentIndex(); }
    void SetSelectedIndex(int index) override
    {
        if (index >= 0 && index < combo_->count())
            combo_->setCurrentIndex(index);
    }

private:
    QComboBox* combo_;
};

void Check(QRadioButton* option)
{
    if (!option->isChecked())
        option->setChecked(true);
}

void Uncheck(QRadioButton* option)
{
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
}

template <class Widget>
Widget* Make(QWidget* parent, const char* name)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QGroupBox* MakeFrame(QWidget* parent, const char* name, const char* title)
{
    auto* frame = Make<QGroupBox>(parent, name);
    frame->setTitle(QString::fromLatin1(title));
    return frame;
}

QRadioButton* MakeOption(QWidget* parent, const char* name, const char* caption)
{
    auto* option = Make<QRadioButton>(parent, name);
    option->setText(QString::fromLatin1(caption));
    return option;
}

QScrollBar* MakeScroll(QWidget* parent, const char* name)
{
    auto* bar = Make<QScrollBar>(parent, name);
    bar->setOrientation(Qt::Horizontal);
    bar->setMinimumWidth(140);
    return bar;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text)
{
    auto* label = Make<QLabel>(parent, name);
    label->setText(QString::fromLatin1(text));
    return label;
}

// A scale with its value label on one row.
QWidget* ScaleRow(QWidget* parent, QScrollBar* bar, QLabel* label)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    bar->setParent(row);
    label->setParent(row);
    label->setMinimumWidth(60);
    layout->addWidget(bar, 1);
    layout->addWidget(label);
    return row;
}

void AddRow(QFormLayout* form, const char* caption, QWidget* field, QWidget* buddy = nullptr)
{
    auto* label = new QLabel(QString::fromLatin1(caption));
    label->setBuddy(buddy != nullptr ? buddy : field);
    form->addRow(label, field);
}

struct ScaleDesign {
    int minimum;
    int maximum;
    int largeChange;
    int value;
};

void Design(QScrollBar* bar, const ScaleDesign& d)
{
    const QSignalBlocker blocker(bar);
    bar->setRange(d.minimum, d.maximum);
    bar->setSingleStep(1);
    bar->setPageStep(d.largeChange);
    bar->setValue(d.value);
}

void FillList(QComboBox* combo, std::initializer_list<std::pair<const char*, int>> entries)
{
    ClearList(combo);
    for (const auto& [text, data] : entries)
        AddItem(combo, QString::fromLatin1(text), data);
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(-1);
}

// ---- The scales: one row per scale, with its value label, the rule of the label's text,
// its caption, its design (range, large change, value) and its change handler.

struct ScaleBinding {
    Scale scale;
    QScrollBar* formRadioParms::*bar;
    const char* barName;
    QLabel* formRadioParms::*label;
    const char* labelName;
    const char* labelText;
    const char* caption;
    ScaleDesign design;
    void (formRadioParms::*handler)();
};

using F = formRadioParms;
constexpr std::array<ScaleBinding, 10> Scales = {{
    {Scale::CwidInterval, &F::scrollCwidInterval, "scrollCwidInterval", &F::labelCwidInterval,
     "labelCwidInterval", "1", "CWID Interval (minutes) (&0 = Disabled):", {0, 255, 5, 1},
     &F::scrollCwidInterval_Change},
    {Scale::ExtTxTurnOn, &F::scrollExtTxTurnOn, "scrollExtTxTurnOn", &F::labelExtPreamble,
     "labelExtPreamble", "0", "Extended Pream&ble (mS):", {0, 20, 4, 0},
     &F::scrollExtTxTurnOn_Change},
    {Scale::SuspendPeriod, &F::scrollSuspendPeriod, "scrollSuspendPeriod", &F::labelSuspendPeriod,
     "labelSuspendPeriod", "0", "Suspend Pe&riod (mS) (0 = Disabled):", {0, 240, 4, 0},
     &F::scrollSuspendPeriod_Change},
    {Scale::ActivityTimeout, &F::scrollActivityTimeout, "scrollActivityTimeout",
     &F::labelActivityTimeout, "labelActivityTimeout", "1", "Acti&vity Timeout (Sec):",
     {1, 255, 5, 1}, &F::scrollActivityTimeout_Change},
    {Scale::DeferredDelivery, &F::scrollDeferredDelivery, "scrollDeferredDelivery",
     &F::labelDeferredDelivery, "labelDeferredDelivery", "0", "Deferred Rx-Data Deli&very (mS):",
     {0, 200, 5, 0}, &F::scrollDeferredDelivery_Change},
    {Scale::TxFanCtrlValue, &F::scrollTxFanCtrlValue, "scrollTxFanCtrlValue",
     &F::labelTxFanCtrlValue, "labelTxFanCtrlValue", "0", "Tx Controlled Fan Timeout (Sec):",
     {5, 255, 5, 5}, &F::scrollTxFanCtrlValue_Change},
    {Scale::TxTimeout, &F::scrollTxTimeout, "scrollTxTimeout", &F::labelTxTimeout, "labelTxTimeout",
     "0", "&Tx Timeout (Sec) (0 = Disabled):", {0, 120, 5, 0}, &F::scrollTxTimeout_Change},
    {Scale::RssiThreshold, &F::scrollRssiThreshold, "scrollRssiThreshold", &F::labelRssiThreshold,
     "labelRssiThreshold", "-130 dBm", "Carrier &Sense:", {0, 90, 10, 0},
     &F::scrollRssiThreshold_Change},
    {Scale::ChanScanTime, &F::scrollChanScanTime, "scrollChanScanTime", &F::labelChanScanTime,
     "labelChanScanTime", "0", "Chan Scan Time (Sec) (&0 = Disabled):", {2, 250, 6, 2},
     &F::scrollChanScanTime_Change},
    {Scale::ChanSelectVoltage, &F::scrollChanSelectVoltage, "scrollChanSelectVoltage",
     &F::labelChanSelectVoltage, "labelChanSelectVoltage", "0.0", "Chan Select &Voltage (V):",
     {0, 100, 5, 0}, &F::scrollChanSelectVoltage_Change},
}};

constexpr bool ScalesInEnumOrder()
{
    for (std::size_t i = 0; i < Scales.size(); ++i) {
        if (Scales[i].scale != static_cast<Scale>(i))
            return false;
    }
    return true;
}
static_assert(ScalesInEnumOrder(), "Scales is indexed by Scale");

const ScaleBinding& BindingOf(Scale scale)
{
    return Scales[static_cast<std::size_t>(scale)];
}

// Makes a scale and its value label as designed (the caller lays them out).
void MakeScale(formRadioParms& w, QWidget* parent, Scale scale)
{
    const ScaleBinding& s = BindingOf(scale);
    w.*s.bar = MakeScroll(parent, s.barName);
    w.*s.label = MakeLabel(parent, s.labelName, s.labelText);
}

// A scale with its value label as a form row behind the scale's caption.
void AddScaleRow(formRadioParms& w, QFormLayout* form, QWidget* parent, Scale scale)
{
    const ScaleBinding& s = BindingOf(scale);
    MakeScale(w, parent, scale);
    AddRow(form, s.caption, ScaleRow(parent, w.*s.bar, w.*s.label), w.*s.bar);
}

// ---- Frames of options: one row per option.

struct OptionRow {
    QRadioButton* formRadioParms::*option;
    const char* name;
    const char* caption;
};

QGroupBox* MakeOptionFrame(formRadioParms& w, QWidget* parent, const char* name, const char* title,
                           Qt::Orientation orientation, std::initializer_list<OptionRow> options)
{
    QGroupBox* frame = MakeFrame(parent, name, title);
    for (const OptionRow& o : options)
        w.*o.option = MakeOption(frame, o.name, o.caption);
    QBoxLayout* layout = orientation == Qt::Horizontal
        ? static_cast<QBoxLayout*>(new QHBoxLayout(frame))
        : static_cast<QBoxLayout*>(new QVBoxLayout(frame));
    for (const OptionRow& o : options)
        layout->addWidget(w.*o.option);
    return frame;
}

constexpr Qt::Orientation Across = Qt::Horizontal;
constexpr Qt::Orientation Down = Qt::Vertical;

} // namespace

// =============================================================================================
// Construction
// =============================================================================================

formRadioParms::formRadioParms()
{
    setObjectName("formRadioParms");
    setWindowTitle("Setup Modem/Radio Parameters");
    SetKeyPreview(true);

    tabModemRadioParms = Make<QTabWidget>(this, "tabModemRadioParms");
    auto* pageModem = new QWidget;
    auto* pageComAnalog = new QWidget;
    auto* pageRadio = new QWidget;
    auto* pageFrequencies = new QWidget;
    BuildPageModem(pageModem);
    BuildPageComAnalog(pageComAnalog);
    BuildPageRadio(pageRadio);
    BuildPageFrequencies(pageFrequencies);
    tabModemRadioParms->addTab(pageModem, "&Modem");
    tabModemRadioParms->addTab(pageComAnalog, "Com/Analo&g");
    tabModemRadioParms->addTab(pageRadio, "Rad&io");
    tabModemRadioParms->addTab(pageFrequencies, "Fre&quencies");

    buttonOK = Make<QPushButton>(this, "buttonOK");
    buttonOK->setText("&OK");
    buttonCancel = Make<QPushButton>(this, "buttonCancel");
    buttonCancel->setText("&Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buttonOK);
    buttons->addWidget(buttonCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabModemRadioParms);
    layout->addLayout(buttons);

    ApplyDesignState();
    ConnectHandlers();
}

formRadioParms::~formRadioParms() = default;

void formRadioParms::BuildPageModem(QWidget* page)
{
    frameModemParms = MakeFrame(page, "frameModemParms", "Modem Parameters:");
    auto* form = new QFormLayout(frameModemParms);

    comboModemType = Make<QComboBox>(frameModemParms, "comboModemType");
    AddRow(form, "Modem Type:", comboModemType);
    textSerNum = Make<QLineEdit>(frameModemParms, "textSerNum");
    textSerNum->setReadOnly(true);
    textSerNum->installEventFilter(this);
    AddRow(form, "Serial No:", textSerNum);
    textModemBoardRev = Make<TextNum>(frameModemParms, "textModemBoardRev");
    AddRow(form, "Board Rev:", textModemBoardRev);
    textShortID = Make<TextNum>(frameModemParms, "textShortID");
    AddRow(form, "Short I&D:", textShortID);
    textComment = Make<QLineEdit>(frameModemParms, "textComment");
    textComment->setValidator(new ParmUi::CommandTextValidator(textComment));
    textComment->installEventFilter(this);
    AddRow(form, "Commen&t:", textComment);
    comboZoruvurMCompatibility = Make<QComboBox>(frameModemParms, "comboZoruvurMCompatibility");
    AddRow(form, "Compatibi&lity:", comboZoruvurMCompatibility);
    comboDataDelivery = Make<QComboBox>(frameModemParms, "comboDataDelivery");
    AddRow(form, "Data De&livery:", comboDataDelivery);
    checkTxOnlineDiag = Make<QCheckBox>(frameModemParms, "checkTxOnlineDiag");
    checkTxOnlineDiag->setText("T&x Online Diags");
    form->addRow(checkTxOnlineDiag);

    frameUnitType = MakeOptionFrame(*this, frameModemParms, "frameUnitType", "Unit T&ype:", Across,
                                    {{&F::optionMaster, "optionMaster", "Master"},
                                     {&F::optionRemote, "optionRemote", "Remote"}});
    form->addRow(frameUnitType);

    AddScaleRow(*this, form, frameModemParms, Scale::CwidInterval);
    textCwid = Make<TextNum>(frameModemParms, "textCwid");
    AddRow(form, "Station I&D (CWID):", textCwid);
    AddScaleRow(*this, form, frameModemParms, Scale::ExtTxTurnOn);
    comboSleepMode = Make<QComboBox>(frameModemParms, "comboSleepMode");
    AddRow(form, "&Sleep Mode:", comboSleepMode);
    AddScaleRow(*this, form, frameModemParms, Scale::SuspendPeriod);
    AddScaleRow(*this, form, frameModemParms, Scale::ActivityTimeout);
    comboNetBaudRate = Make<QComboBox>(frameModemParms, "comboNetBaudRate");
    AddRow(form, "Networ&k Speed:", comboNetBaudRate);
    checkInvertData = Make<QCheckBox>(frameModemParms, "checkInvertData");
    checkInvertData->setText("Encode Data");
    form->addRow(checkInvertData);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(frameModemParms);
}

void formRadioParms::BuildPageComAnalog(QWidget* page)
{
    frameAnalog1 = MakeOptionFrame(
        *this, page, "frameAnalog1", "External I/O &1 (Green):", Down,
        {{&F::optionExt1ChanSelect, "optionExt1ChanSelect", "Channel Select 1"},
         {&F::optionExt1Output, "optionExt1Output", "Digital Output"},
         {&F::optionExt1FanCtrl, "optionExt1FanCtrl", "Tx Controlled Fan *"},
         {&F::optionExt1Input, "optionExt1Input", "Analog Input"}});
    MakeScale(*this, frameAnalog1, Scale::TxFanCtrlValue);
    auto* analog1 = static_cast<QBoxLayout*>(frameAnalog1->layout());
    analog1->addWidget(new QLabel(BindingOf(Scale::TxFanCtrlValue).caption, frameAnalog1));
    analog1->addWidget(ScaleRow(frameAnalog1, scrollTxFanCtrlValue, labelTxFanCtrlValue));

    frameAnalog2 = MakeOptionFrame(
        *this, page, "frameAnalog2", "External I/O &2 (White):", Down,
        {{&F::optionExt2ChanSelect, "optionExt2ChanSelect", "Channel Select 2"},
         {&F::optionExt2Output, "optionExt2Output", "Digital Output"},
         {&F::optionExt2AntCtrl, "optionExt2AntCtrl", "Ant. SW Control *"},
         {&F::optionExt2RxTpOutput, "optionExt2RxTpOutput", "Rx TP Output"},
         {&F::optionExt2Input, "optionExt2Input", "Analog Input"}});

    frameCommunicationParms = MakeFrame(page, "frameCommunicationParms", "Communication Parameters:");
    auto* form = new QFormLayout(frameCommunicationParms);
    frameTxControl = MakeOptionFrame(*this, frameCommunicationParms, "frameTxControl", "T&x Control:",
                                     Across,
                                     {{&F::optionDOX, "optionDOX", "DOX"},
                                      {&F::optionRTS, "optionRTS", "RTS"}});
    form->addRow(frameTxControl);
    frameDcdControl = MakeOptionFrame(*this, frameCommunicationParms, "frameDcdControl",
                                      "DCD Contro&l:", Across,
                                      {{&F::optionDcdSwitched, "optionDcdSwitched", "Switched"},
                                       {&F::optionDcdActive, "optionDcdActive", "Active"}});
    form->addRow(frameDcdControl);
    comboDteBaudRate = Make<QComboBox>(frameCommunicationParms, "comboDteBaudRate");
    AddRow(form, "DTE Baud &Rate:", comboDteBaudRate);
    comboDataFormat = Make<QComboBox>(frameCommunicationParms, "comboDataFormat");
    AddRow(form, "D&TE Data Format:", comboDataFormat);
    comboDataFwdTimerFast = Make<QComboBox>(frameCommunicationParms, "comboDataFwdTimerFast");
    AddRow(form, "&Data Fwd Timer:", comboDataFwdTimerFast);
    comboTxBreak = Make<QComboBox>(frameCommunicationParms, "comboTxBreak");
    AddRow(form, "&Break:", comboTxBreak);
    AddScaleRow(*this, form, frameCommunicationParms, Scale::DeferredDelivery);

    auto* layout = new QGridLayout(page);
    layout->addWidget(frameAnalog1, 0, 0);
    layout->addWidget(frameAnalog2, 1, 0);
    layout->addWidget(frameCommunicationParms, 0, 1, 2, 1);
    layout->addWidget(new QLabel("* Note:", page), 2, 0);
    layout->addWidget(
        new QLabel("Control Selection depends on H/W Configuration.\nDO NOT Change in Field !", page),
        2, 1);
}

void formRadioParms::BuildPageRadio(QWidget* page)
{
    frameRadioParameters = MakeFrame(page, "frameRadioParameters", "Radio Parameters:");
    // Two columns: the deck and its options on the left, the scales and the channel on the
    // right, so that the page is no taller than the window's other pages.
    auto* columns = new QHBoxLayout(frameRadioParameters);
    auto* form = new QFormLayout;
    auto* scales = new QFormLayout;
    columns->addLayout(form, 1);
    columns->addLayout(scales, 1);
    comboRadioType = Make<QComboBox>(frameRadioParameters, "comboRadioType");
    AddRow(form, "Ra&dio:", comboRadioType);
    comboRadioRange = Make<QComboBox>(frameRadioParameters, "comboRadioRange");
    AddRow(form, "R&ange:", comboRadioRange);
    comboChanBandwidth = Make<QComboBox>(frameRadioParameters, "comboChanBandwidth");
    AddRow(form, "Channel &BW:", comboChanBandwidth);

    QWidget* const radio = frameRadioParameters;
    frameSa702xSynth = MakeOptionFrame(*this, radio, "frameSa702xSynth", "Synthesi&zer", Across,
                                       {{&F::optionSa7025Synth, "optionSa7025Synth", "SA7025"},
                                        {&F::optionSa7026Synth, "optionSa7026Synth", "SA7026/SA8026"}});
    form->addRow(frameSa702xSynth);
    frameCsmaMode = MakeOptionFrame(
        *this, radio, "frameCsmaMode", "Disable T&x w/Carrier Present:", Down,
        {{&F::optionCsmaDisabled, "optionCsmaDisabled", "Disabled"},
         {&F::optionCsmaDiscard, "optionCsmaDiscard", "Enabled - Discard Data"},
         {&F::optionCsmaBuffer, "optionCsmaBuffer", "Enabled - Buffer Data"}});
    form->addRow(frameCsmaMode);
    frameXcvrType = MakeOptionFrame(*this, radio, "frameXcvrType", "Transceiver T&ype:", Across,
                                    {{&F::optionTxOnly, "optionTxOnly", "Tx-Only"},
                                     {&F::optionRxOnly, "optionRxOnly", "Rx-Only"},
                                     {&F::optionTransceiver, "optionTransceiver", "Transceiver"}});
    form->addRow(frameXcvrType);
    frameRxHighLow = MakeOptionFrame(*this, radio, "frameRxHighLow", "Tune Range", Across,
                                     {{&F::optionLoRxBand, "optionLoRxBand", "Low Rx"},
                                      {&F::optionHiRxBand, "optionHiRxBand", "High Rx"}});
    form->addRow(frameRxHighLow);

    AddScaleRow(*this, scales, radio, Scale::TxTimeout);
    AddScaleRow(*this, scales, radio, Scale::RssiThreshold);
    comboSelectedChan = Make<QComboBox>(radio, "comboSelectedChan");
    AddRow(scales, "Se&lected Channel:", comboSelectedChan);
    AddScaleRow(*this, scales, radio, Scale::ChanScanTime);
    AddScaleRow(*this, scales, radio, Scale::ChanSelectVoltage);

    frameFreqWarp = MakeFrame(frameRadioParameters, "frameFreqWarp", "Frequency Warp");
    checkEnableFreqWarp = Make<QCheckBox>(frameFreqWarp, "checkEnableFreqWarp");
    checkEnableFreqWarp->setText("Enable Adjust");
    checkEnableFreqWarp->setToolTip("Click to adjust the DidararIV's operating frequency");
    textFreqWarp = Make<TextNum>(frameFreqWarp, "textFreqWarp");
    textFreqWarp->setToolTip("Adjusts the DidararIV's operating frequency");
    auto* warp = new QHBoxLayout(frameFreqWarp);
    warp->addWidget(checkEnableFreqWarp);
    warp->addWidget(textFreqWarp);
    scales->addRow(frameFreqWarp);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(frameRadioParameters);
}

void formRadioParms::BuildPageFrequencies(QWidget* page)
{
    frameRadioFreqs = MakeFrame(page, "frameRadioFreqs", "Radio Frequencies:");
    frameMultiChan = MakeFrame(frameRadioFreqs, "frameMultiChan", "Multi Channel:");
    pictureFreq = Make<QWidget>(frameMultiChan, "pictureFreq");
    // The row area is as tall as the rows it shows, and its frames as tall as it: a taller page
    // leaves its room below the frames, never between or under the rows.
    pictureFreq->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* grid = new QGridLayout(pictureFreq);
    // One spacing between all rows, whatever the style leaves to each pair of controls.
    if (grid->verticalSpacing() < 0)
        grid->setVerticalSpacing(std::max(grid->horizontalSpacing(), 6));
    grid->addWidget(new QLabel("Chan:", pictureFreq), 0, 0);
    grid->addWidget(new QLabel("Rx Frequency:", pictureFreq), 0, 1);
    grid->addWidget(new QLabel("Tx Frequency:", pictureFreq), 0, 2);
    grid->addWidget(new QLabel("Tx Power:", pictureFreq), 0, 3);
    for (int r = 0; r < FreqRows; ++r) {
        const auto k = static_cast<std::size_t>(r);
        const QString suffix = QString::number(r);
        labelFreqChanNum[k] = new QLabel(pictureFreq);
        labelFreqChanNum[k]->setObjectName("labelFreqChanNum" + suffix);
        textRxFreq[k] = new TextNum(pictureFreq);
        textRxFreq[k]->setObjectName("textRxFreq" + suffix);
        textTxFreq[k] = new TextNum(pictureFreq);
        textTxFreq[k]->setObjectName("textTxFreq" + suffix);
        textPwrSetting[k] = new TextNum(pictureFreq);
        textPwrSetting[k]->setObjectName("textPwrSetting" + suffix);
        labelFreqChanNum[k]->setBuddy(textRxFreq[k]);
        const int gridRow = 1 + r * 2;
        grid->addWidget(labelFreqChanNum[k], gridRow, 0);
        grid->addWidget(textRxFreq[k], gridRow, 1);
        grid->addWidget(textTxFreq[k], gridRow, 2);
        grid->addWidget(textPwrSetting[k], gridRow, 3);
        if (r < FreqRows - 1) {
            auto* line = new QFrame(pictureFreq);
            line->setObjectName("lineFreq" + suffix);
            line->setFrameShape(QFrame::HLine);
            lineFreq[k] = line;
            grid->addWidget(line, gridRow + 1, 0, 1, 4);
        }
    }
    scrollFreqChannels = Make<QScrollBar>(frameMultiChan, "scrollFreqChannels");
    scrollFreqChannels->setOrientation(Qt::Vertical);
    auto* multi = new QHBoxLayout(frameMultiChan);
    multi->addWidget(pictureFreq, 1);
    multi->addWidget(scrollFreqChannels);

    buttonDefaultFreqs = Make<QPushButton>(frameRadioFreqs, "buttonDefaultFreqs");
    buttonDefaultFreqs->setText("Default Fre&q");
    auto* inner = new QVBoxLayout(frameRadioFreqs);
    inner->addWidget(frameMultiChan);
    auto* notes = new QHBoxLayout;
    notes->addWidget(new QLabel("Note:\nFrequencies are in MHz.", frameRadioFreqs));
    notes->addWidget(new QLabel("Note:\nTx Power (0 - 255) is a ratio of Full Power.  Where 255 is "
                                "Full Power and 128 is less than Half Power.",
                                frameRadioFreqs),
                     1);
    notes->addWidget(buttonDefaultFreqs);
    inner->addLayout(notes);

    for (QGroupBox* frame : {frameMultiChan, frameRadioFreqs})
        frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(frameRadioFreqs);
    layout->addStretch(1);
}

// Every control back to how the window is designed, without raising any handler.
void formRadioParms::ApplyDesignState()
{
    std::vector<QWidget*> controls;
    for (QWidget* w : findChildren<QWidget*>()) {
        // Only the window's own controls: the parts Qt builds inside a widget (the tab bar's
        // scroll arrows, a scroll area's bars) keep the state their widget gives them.
        if (w->objectName().isEmpty() || w->parent() == tabModemRadioParms ||
            w->objectName().startsWith("qt_") || w->window() != window() ||
            qobject_cast<QTabBar*>(w->parentWidget()) != nullptr)
            continue;
        controls.push_back(w);
    }
    std::vector<bool> blocked;
    blocked.reserve(controls.size());
    for (QWidget* w : controls)
        blocked.push_back(w->blockSignals(true));
    for (QWidget* w : controls) {
        w->setEnabled(true);
        w->setHidden(false);
        // Every option starts unchosen.
        if (auto* option = qobject_cast<QRadioButton*>(w))
            Uncheck(option);
    }

    FillList(comboModemType, {{"None", 0}, {"Zoruvur-M", 1}, {"Zoruvur-MX", 2}, {"Zoruvur-K", 3},
                              {"Zoruvur-Zova", 4}, {"Unknown", 5}});
    textSerNum->setText("4294967295 - OOOOOOOO");
    textModemBoardRev->setLocked(true);
    textModemBoardRev->setText("0");
    textShortID->setNummin(1);
    textShortID->setNummax(254);
    textShortID->setMaxlength(3);
    textShortID->SetSteps(1, 10);
    textShortID->setText("1");
    textComment->setText("");
    FillList(comboZoruvurMCompatibility, {{"Zoruvur-MX", 0}, {"Zoruvur-M", 1}});
    FillList(comboDataDelivery, {{"All", 0}, {"Selective", 1}});
    checkTxOnlineDiag->setChecked(false);
    textCwid->setNumtype(TextNum::TypeCharacters);
    textCwid->setNumformat("A");
    textCwid->setNummin(48);
    textCwid->setNummax(90);
    textCwid->setMaxlength(9);
    textCwid->setText("");
    FillList(comboSleepMode, {{"Disabled", 0}, {"Enabled", 1}});
    FillList(comboNetBaudRate, {{"4800 Full Chan", 3}, {"9600 Full Chan", 7}, {"19200 Full Chan", 8}});
    checkInvertData->setChecked(false);

    optionExt1FanCtrl->setText("Tx Controlled Fan *");
    FillList(comboDteBaudRate, {{"1200", 3}, {"2400", 12}, {"4800", 13}, {"9600", 14}, {"19200", 15}});
    ClearList(comboDataFormat);
    for (int i = 0; i < DataFormatCount; ++i)
        AddItem(comboDataFormat, QString::fromLatin1(DataFormatNames[static_cast<std::size_t>(i)]), i);
    FillList(comboDataFwdTimerFast, {{"Normal", 0}, {"Fast", 1}});
    FillList(comboTxBreak, {{"Ignore Break", 0}, {"Transmit Break", 1}});

    FillList(comboRadioType, {{"M610", 0}, {"M620", 1}, {"M690", 2}});
    ClearList(comboRadioRange);
    for (int i = 0; i <= 9; ++i)
        AddItem(comboRadioRange, QString::number(i), i);
    FillList(comboChanBandwidth, {{"Full (25.00 kHz)", 0}, {"Half (12.50 kHz)", 1}, {"Quarter (6.25 kHz)", 2}});
    ClearList(comboSelectedChan);
    for (int i = 1; i <= 16; ++i)
        AddItem(comboSelectedChan, QString::number(i), i - 1);
    checkEnableFreqWarp->setChecked(false);
    textFreqWarp->setNumtype(TextNum::TypeSignedWhole);
    textFreqWarp->setNummin(-128);
    textFreqWarp->setNummax(127);
    textFreqWarp->setMaxlength(4);
    textFreqWarp->SetSteps(1, 10);
    textFreqWarp->setText("0");
    textFreqWarp->setEnabled(false);

    for (int r = 0; r < FreqRows; ++r) {
        const auto k = static_cast<std::size_t>(r);
        for (TextNum* field : {textRxFreq[k], textTxFreq[k]}) {
            field->setNumtype(TextNum::TypeFrequency);
            field->setNumformat("0.000000");
            field->setNummin(100);
            field->setNummax(999);
            field->setMaxlength(10);
            field->SetSteps(0.1, 0.1, 1.0, 10.0);
            field->setText("100.000000");
        }
        textPwrSetting[k]->setNumtype(TextNum::TypeWhole);
        textPwrSetting[k]->setNummax(255);
        textPwrSetting[k]->setMaxlength(3);
        textPwrSetting[k]->SetSteps(1, 10);
        textPwrSetting[k]->setText("0");
        labelFreqChanNum[k]->setText(Text(FreqChanCaption(r + 1)));
    }
    frameMultiChan->setTitle("Multi Channel:");

    // Every value label shows its rule's text for its scale's value from the start.
    for (const ScaleBinding& s : Scales) {
        Design(this->*s.bar, s.design);
        ShowScaleValue(s.scale, false);
    }
    Design(scrollFreqChannels, {0, FreqScrollMax, FreqScrollPage, 0});

    tabModemRadioParms->setCurrentIndex(PageModem);
    for (std::size_t i = 0; i < controls.size(); ++i)
        controls[i]->blockSignals(blocked[i]);
}

void formRadioParms::ConnectHandlers()
{
    connect(buttonOK, &QPushButton::clicked, this,
            [this] { ParmUi::Guarded("buttonOK_Click", [this] { buttonOK_Click(); }); });
    connect(buttonCancel, &QPushButton::clicked, this,
            [this] { ParmUi::Guarded("buttonCancel_Click", [this] { buttonCancel_Click(); }); });
    connect(buttonDefaultFreqs, &QPushButton::clicked, this, [this] {
        ParmUi::Guarded("buttonDefaultFreqs_Click", [this] { buttonDefaultFreqs_Click(); });
    });
    connect(tabModemRadioParms, &QTabWidget::currentChanged, this, [this](int) {
        ParmUi::Guarded("tabModemRadioParms_Click", [this] { tabModemRadioParms_Click(-1); });
    });
    connect(checkEnableFreqWarp, &QCheckBox::toggled, this, [this](bool) {
        ParmUi::Guarded("checkEnableFreqWarp_Click", [this] { checkEnableFreqWarp_Click(); });
    });

    auto onSelect = [this](QComboBox* combo, void (formRadioParms::*handler)()) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, handler](int) {
            ParmUi::Guarded("list click", [this, handler] { (this->*handler)(); });
        });
    };
    onSelect(comboModemType, &formRadioParms::comboModemType_Click);
    onSelect(comboZoruvurMCompatibility, &formRadioParms::comboZoruvurMCompatibility_Click);
    onSelect(comboChanBandwidth, &formRadioParms::comboChanBandwidth_Click);
    onSelect(comboNetBaudRate, &formRadioParms::comboNetBaudRate_Click);
    onSelect(comboRadioType, &formRadioParms::comboRadioType_Click);
    onSelect(comboRadioRange, &formRadioParms::comboRadioRange_Click);
    onSelect(comboSleepMode, &formRadioParms::comboSleepMode_Click);

    auto onChosen = [this](QRadioButton* option, auto handler) {
        connect(option, &QRadioButton::toggled, this, [handler](bool on) {
            if (on)
                ParmUi::Guarded("option click", handler);
        });
    };
    onChosen(optionMaster, [this] { optionMaster_Click(); });
    onChosen(optionRemote, [this] { optionRemote_Click(); });
    onChosen(optionDOX, [this] { optionDOX_Click(); });
    onChosen(optionRTS, [this] { optionRTS_Click(); });
    onChosen(optionExt1ChanSelect, [this] { optionExt1_Click(ExtLine1::ChanSelect); });
    onChosen(optionExt1Output, [this] { optionExt1_Click(ExtLine1::Output); });
    onChosen(optionExt1FanCtrl, [this] { optionExt1_Click(ExtLine1::FanCtrl); });
    onChosen(optionExt1Input, [this] { optionExt1_Click(ExtLine1::Input); });
    for (QRadioButton* option : {optionExt2ChanSelect, optionExt2Output, optionExt2AntCtrl,
                                 optionExt2RxTpOutput, optionExt2Input})
        onChosen(option, [this] { optionExt2_Click(); });

    auto onScale = [this](QScrollBar* bar, void (formRadioParms::*handler)()) {
        auto call = [this, handler](int) {
            ParmUi::Guarded("scale change", [this, handler] { (this->*handler)(); });
        };
        connect(bar, &QScrollBar::valueChanged, this, call);
        connect(bar, &QScrollBar::sliderMoved, this, call);
    };
    for (const ScaleBinding& s : Scales)
        onScale(this->*s.bar, s.handler);
    connect(scrollFreqChannels, &QScrollBar::valueChanged, this, [this](int) {
        ParmUi::Guarded("scrollFreqChannels_Change", [this] { scrollFreqChannels_Change(true); });
    });

    textCwid->KeyPressHandler = [this](int& keyAscii) { textCwid_KeyPress(keyAscii); };

    auto dragSource = [this](TextNum* field) {
        connect(field, &TextNum::DblClick, this,
                [this, field] { ParmUi::Guarded("DblClick", [this, field] { Field_DblClick(field); }); });
    };
    auto dropTarget = [this](TextNum* field) {
        connect(field, &TextNum::DragDrop, this,
                [this, field](QWidget* source, QPoint) {
                    ParmUi::Guarded("DragDrop", [this, field, source] { Field_DragDrop(field, source); });
                });
    };
    for (TextNum* field : {textCwid, textModemBoardRev, textShortID})
        dragSource(field);
    for (TextNum* field : {textCwid, textShortID})
        dropTarget(field);
    for (int r = 0; r < FreqRows; ++r) {
        const auto k = static_cast<std::size_t>(r);
        for (TextNum* field : {textRxFreq[k], textTxFreq[k], textPwrSetting[k]}) {
            dragSource(field);
            dropTarget(field);
            connect(field, &TextNum::GotFocus, this, [this, field] { FreqField_GotFocus(field); });
        }
    }
}

void formRadioParms::SetLabel(QLabel* label, const std::string& text)
{
    const QString caption = Text(text);
    if (label->text() != caption)
        label->setText(caption);
}

// =============================================================================================
// Helpers
// =============================================================================================

bool formRadioParms::SetScrollValue(QScrollBar* bar, int value)
{
    if (value < bar->minimum() || value > bar->maximum())
        return false;
    bar->setValue(value);
    return true;
}

void formRadioParms::SetScrollClamped(QScrollBar* bar, int value)
{
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

bool formRadioParms::SixteenChannels() const
{
    return GlobalX::SupportsSixteenChannels(editParms.Identity);
}

bool formRadioParms::ChannelSelectChosen() const
{
    return optionExt1ChanSelect->isChecked() || optionExt2ChanSelect->isChecked();
}

bool formRadioParms::FanLabelShown() const
{
    return optionExt1FanCtrl->isChecked() && GlobalX::SupportsFanControl(editParms.Identity);
}

// =============================================================================================
// Load and unload
// =============================================================================================

void formRadioParms::Form_Load()
{
    ApplyDesignState();
    handlersActive = false;
    {
        const QSignalBlocker blocker(scrollFreqChannels);
        scrollFreqChannels->setValue(0);
    }
    firstChanShown = static_cast<std::int16_t>(scrollFreqChannels->value());
    firstChanInRows = firstChanShown;
    for (QWidget* w : std::initializer_list<QWidget*>{comboRadioType, comboRadioRange, comboChanBandwidth,
                                                      frameRxHighLow, optionLoRxBand, optionHiRxBand,
                                                      frameSa702xSynth, optionSa7025Synth,
                                                      optionSa7026Synth})
        w->setEnabled(ProductionMode);
    comboModemType->setEnabled(EngineerMode);
    tabModemRadioParms->setCurrentIndex(PageModem);
    firstFreqField = textRxFreq[0];
    {
        ComboList bands(comboRadioType);
        DidararIVSpecial::BandName(bands);
    }
    UpdateChanges();
    ComboList ranges(comboRadioRange);
    RadioGeneral::FillRangeCombo(ranges, SelectedData(comboRadioType).value_or(0));
    // The refill keeps a nearby range; the list shows the stored one, as every list does.
    SelectByCode(comboRadioRange, editParms.Tune.RadioRange);
    RememberShown();
}

bool formRadioParms::Form_Unload()
{
    return true;
}

// =============================================================================================
// Update, save, validation
// =============================================================================================

void formRadioParms::UpdateChanges()
{
    MainWindowSeam::Current().CommentIdUpdateChanges();
    if (!loaded)
        return;
    editParms = UserParms;
    checkEnableFreqWarp->setChecked(false);
    FillList(comboNetBaudRate, {{"4800 Full Chan", 3}, {"9600 Full Chan", 7}, {"19200 Full Chan", 8}});
    handlersActive = false;
    ShowParms(true);
    handlersActive = true;
    FillNetSpeedList(false);
    EnablePageFrames();
    RememberShown();
}

bool formRadioParms::SaveChanges()
{
    if (!loaded)
        return false;
    GatherParms();
    const std::int16_t freqIndex = DidararIVSynthesizer::ValidateChannelFreqs(editParms, true);
    if (freqIndex == NoFrequencyInError) {
        DidararIVParms::NoteEditedValues(editParms, UserParms);
        UserParms = editParms;
        General::ShowModemIdentity(editParms.Identity, editParms.Table, false);
        return true;
    }
    SelectFrequencyInError(freqIndex);
    return false;
}

void formRadioParms::SelectFrequencyInError(std::int16_t freqIndex)
{
    if (freqIndex < 0 || freqIndex > 31)
        return;
    tabModemRadioParms->setCurrentIndex(PageFrequencies);
    const bool receive = freqIndex >= 16;
    const int channel = receive ? freqIndex - 16 : freqIndex;
    const int maximum = scrollFreqChannels->maximum();
    int row = 0;
    if (channel <= maximum) {
        SetScrollValue(scrollFreqChannels, channel);
    } else {
        SetScrollValue(scrollFreqChannels, maximum);
        row = channel - maximum;
    }
    if (row < 0 || row >= FreqRowsInUse())
        return;
    TextNum* target = receive ? textRxFreq[static_cast<std::size_t>(row)]
                              : textTxFreq[static_cast<std::size_t>(row)];
    target->setFocus(Qt::OtherFocusReason);
}

void formRadioParms::FillNetSpeedList(bool pickDefault)
{
    if (!handlersActive)
        return;
    handlersActive = false;
    const int bandwidth = SelectedData(comboChanBandwidth).value_or(0);
    if (bandwidth == 2) {
        SelectIndex(comboZoruvurMCompatibility, 0);
        comboZoruvurMCompatibility->setEnabled(false);
    } else {
        comboZoruvurMCompatibility->setEnabled(true);
    }
    const int previous = std::max(0, comboNetBaudRate->currentIndex());
    // A stored speed the list has no entry for stays shown until the operator picks another.
    const std::optional<int> outsideCode = !pickDefault && IsOutsideEntry(comboNetBaudRate, previous)
                                               ? SelectedData(comboNetBaudRate)
                                               : std::nullopt;
    const bool restricted = SelectedData(comboModemType) == std::optional<int>(1) ||
                            comboZoruvurMCompatibility->currentIndex() != 0;
    ClearList(comboNetBaudRate);
    for (const NetSpeedEntry& entry : NetSpeedEntries(restricted, bandwidth))
        AddItem(comboNetBaudRate, Text(entry.text), entry.code);
    const int count = comboNetBaudRate->count();
    const int byDefault = NetSpeedDefaultIndex(bandwidth, count);
    if (outsideCode)
        SelectByCode(comboNetBaudRate, *outsideCode);
    else
        SelectIndex(comboNetBaudRate, pickDefault ? byDefault : (previous < count ? previous : byDefault));
    const bool encode = bandwidth == 2 && comboNetBaudRate->currentIndex() == 0;
    checkInvertData->setEnabled(encode);
    checkInvertData->setVisible(encode);
    handlersActive = true;
}

void formRadioParms::EnablePageFrames()
{
    const int page = tabModemRadioParms->currentIndex();
    if (page < PageModem || page > PageFrequencies)
        return;
    frameModemParms->setEnabled(page == PageModem);
    frameCommunicationParms->setEnabled(page == PageComAnalog);
    frameAnalog1->setEnabled(page == PageComAnalog);
    frameAnalog2->setEnabled(page == PageComAnalog);
    frameRadioParameters->setEnabled(page == PageRadio);
    frameRadioFreqs->setEnabled(page == PageFrequencies);
}

// The three channel-selection controls. A control that is available shows its Device 0 field;
// one that is not sits at its first value, disabled, while the field keeps the value. Before
// a control changes, a value the operator chose in it goes into the field (only then: a value
// the control could not show stays as the record holds it).
void formRadioParms::RefreshSelectedChannel()
{
    frameRadioParameters->setEnabled(true);
    const std::int16_t chosen = ShownChannel(comboSelectedChan);
    if (comboSelectedChan->isEnabledTo(frameRadioParameters) && handlersActive)
        TakeChanged(editParms.Dev0.SelectedChannelIndex, chosen, shown_.selectedChannelIndex);
    if (SixteenChannels() && !ChannelSelectChosen()) {
        comboSelectedChan->setEnabled(true);
        const int stored = editParms.Dev0.SelectedChannelIndex;
        const bool listed = stored >= 0 && stored < comboSelectedChan->count();
        SelectStored(comboSelectedChan, listed ? std::optional<int>(stored) : std::nullopt,
                     std::to_string(stored + 1), stored);
    } else {
        RemoveOutsideEntry(comboSelectedChan);
        SelectIndex(comboSelectedChan, 0);
        comboSelectedChan->setEnabled(false);
    }
    shown_.selectedChannelIndex = ShownChannel(comboSelectedChan);
    EnablePageFrames();
}

void formRadioParms::RefreshChanScanTime()
{
    frameRadioParameters->setEnabled(true);
    auto labelValue = [this] {
        return static_cast<std::int16_t>(LabelNumber(Bytes(labelChanScanTime->text())) / 20);
    };
    if (scrollChanScanTime->isEnabledTo(frameRadioParameters) && handlersActive)
        TakeChanged(editParms.Dev0.ChannelScanTimeValue, labelValue(), shown_.channelScanTimeValue);
    const bool available = SixteenChannels() && optionRemote->isChecked() &&
                           comboSleepMode->currentIndex() == 0 && scrollSuspendPeriod->value() == 0 &&
                           !ChannelSelectChosen();
    if (available) {
        scrollChanScanTime->setEnabled(true);
        SetScrollClamped(scrollChanScanTime, editParms.Dev0.ChannelScanTimeValue);
    } else {
        SetScrollValue(scrollChanScanTime, scrollChanScanTime->minimum());
        scrollChanScanTime->setEnabled(false);
    }
    shown_.channelScanTimeValue = labelValue();
    EnablePageFrames();
}

void formRadioParms::RefreshChanSelectVoltage()
{
    frameRadioParameters->setEnabled(true);
    auto labelValue = [this] { return LabelTenths(Bytes(labelChanSelectVoltage->text())); };
    if (scrollChanSelectVoltage->isEnabledTo(frameRadioParameters) && handlersActive)
        TakeChanged(editParms.Dev0.ChannelSelectVoltageValue, labelValue(),
                    shown_.channelSelectVoltageValue);
    if (SixteenChannels() && ChannelSelectChosen()) {
        scrollChanSelectVoltage->setEnabled(true);
        SetScrollClamped(scrollChanSelectVoltage, editParms.Dev0.ChannelSelectVoltageValue);
    } else {
        SetScrollValue(scrollChanSelectVoltage, scrollChanSelectVoltage->minimum());
        scrollChanSelectVoltage->setEnabled(false);
    }
    shown_.channelSelectVoltageValue = labelValue();
    EnablePageFrames();
}

// =============================================================================================
// The record into the controls and back
// =============================================================================================

void formRadioParms::ShowParms(bool refreshDependents)
{
    const ModemIdentity& id = editParms.Identity;
    const Device0Parms& d0 = editParms.Dev0;
    const Device1Parms& d1 = editParms.Dev1;
    const RadioTuneParms& tune = editParms.Tune;

    SelectByData(comboModemType, id.modelCode, FallbackLast);
    textModemBoardRev->SetValue(id.boardRev);
    const GlobalX::ShortIdEntryLimits limits = GlobalX::ShortIdLimits(id);
    textShortID->setNummax(limits.maximum);
    textShortID->setMaxlength(limits.maxLength);
    textShortID->SetValue(d0.OriginAddress);
    textSerNum->setText(Text(std::to_string(id.serialNumber) + " - " +
                             General::UnitIdToLetters(id.serialNumber)));
    textComment->setText(Text(id.comment));
    SelectIndex(comboZoruvurMCompatibility,
                (d0.ZoruvurMCompatibility || SelectedData(comboModemType) == std::optional<int>(1)) ? 1 : 0);
    SelectIndex(comboDataDelivery, d0.SelectiveDataDelivery ? 1 : 0);
    checkTxOnlineDiag->setChecked(d0.TxDiagnostics);
    Check(d0.MasterMode ? optionMaster : optionRemote);

    if (GlobalX::SupportsCwid(id)) {
        scrollCwidInterval->setEnabled(true);
        SetScrollClamped(scrollCwidInterval, editParms.Cwid.interval);
        textCwid->SetText(editParms.Cwid.idText);
        textCwid->setEnabled(scrollCwidInterval->value() >= 1);
    } else {
        scrollCwidInterval->setEnabled(false);
        SetScrollValue(scrollCwidInterval, 0);
        textCwid->setEnabled(false);
        textCwid->SetText("");
    }
    SetScrollClamped(scrollExtTxTurnOn, d0.ExtendedTxTurnOn / 5);
    if (d0.ActivityTimeout != 0) {
        SelectIndex(comboSleepMode, 0);
        SetScrollClamped(scrollSuspendPeriod, d0.SuspendPeriod);
        SetScrollClamped(scrollActivityTimeout, d0.ActivityTimeout);
    } else {
        SelectIndex(comboSleepMode, 1);
    }
    Check(d1.DoxMode ? optionDOX : optionRTS);
    Check(d1.DcdSwitched ? optionDcdSwitched : optionDcdActive);
    SelectByCode(comboDteBaudRate, d1.DteBaudRate);
    {
        const DataFormatCodes codes{d1.ParityBits, d1.StopBits, d1.DataBits};
        SelectStored(comboDataFormat, DataFormatEntry(codes), DataFormatCodesText(codes), DataFormatCount);
    }
    SelectIndex(comboDataFwdTimerFast, d1.DataForwardTimer > 9 ? 0 : 1);
    SelectIndex(comboTxBreak, d1.TxBreakCharacter ? 1 : 0);
    if (GlobalX::SupportsFeature204(id)) {
        scrollDeferredDelivery->setEnabled(true);
        SetScrollClamped(scrollDeferredDelivery, d1.DeferredDataDelivery);
    } else {
        scrollDeferredDelivery->setEnabled(false);
        SetScrollValue(scrollDeferredDelivery, 0);
    }
    SetScrollClamped(scrollTxFanCtrlValue, d0.TxControlledFanValue);
    optionExt1FanCtrl->setText(GlobalX::SupportsFanControl(id) ? "Tx Controlled Fan *"
                                                               : "Temp Controlled Fan *");

    const ExtIoView io = ShowExternalIo(d0.ExternalIo, id.modelCode, GlobalX::SupportsFeatureE(id),
                                        GlobalX::SupportsSixteenChannels(id));
    optionExt1Output->setEnabled(io.outputsEnabled);
    optionExt2Output->setEnabled(io.outputsEnabled);
    optionExt1FanCtrl->setEnabled(io.fanAntEnabled);
    optionExt2AntCtrl->setEnabled(io.fanAntEnabled);
    optionExt1ChanSelect->setEnabled(io.chanSelectEnabled);
    optionExt2ChanSelect->setEnabled(io.chanSelectEnabled);
    switch (io.line1) {
    case ExtLine1::ChanSelect: Check(optionExt1ChanSelect); break;
    case ExtLine1::Output: Check(optionExt1Output); break;
    case ExtLine1::FanCtrl: Check(optionExt1FanCtrl); break;
    case ExtLine1::Input: Check(optionExt1Input); break;
    }
    switch (io.line2) {
    case ExtLine2::ChanSelect: Check(optionExt2ChanSelect); break;
    case ExtLine2::Output: Check(optionExt2Output); break;
    case ExtLine2::AntCtrl: Check(optionExt2AntCtrl); break;
    case ExtLine2::RxTpOutput: Check(optionExt2RxTpOutput); break;
    case ExtLine2::Input: Check(optionExt2Input); break;
    }
    optionExt1Output->setVisible(true);
    optionExt2Output->setVisible(true);

    SelectByCode(comboRadioType, tune.RadioType);
    SelectByCode(comboRadioRange, tune.RadioRange);
    SelectByCode(comboChanBandwidth, tune.ChanBW);
    Check(tune.Sa7026Synth ? optionSa7026Synth : optionSa7025Synth);

    const bool wasActive = handlersActive;
    handlersActive = true;
    FillNetSpeedList(false);
    handlersActive = wasActive;
    SelectByCode(comboNetBaudRate, d0.NetBaudRate);

    const bool csma = GlobalX::SupportsCsmaMode(id);
    frameCsmaMode->setEnabled(csma);
    for (QRadioButton* option : {optionCsmaDisabled, optionCsmaDiscard, optionCsmaBuffer})
        option->setEnabled(csma);
    if (!csma || !d0.CsmaMode)
        Check(optionCsmaDisabled);
    else
        Check(d0.CsmaDiscardMode ? optionCsmaDiscard : optionCsmaBuffer);

    if (id.modelCode == ModelCode::ZoruvurM)
        Check(optionTransceiver);
    else if (d0.TxOnly)
        Check(optionTxOnly);
    else if (d0.RxOnly)
        Check(optionRxOnly);
    else
        Check(optionTransceiver);
    checkInvertData->setChecked(d0.InvertData);
    Check(tune.HiBand ? optionHiRxBand : optionLoRxBand);
    SetScrollClamped(scrollRssiThreshold, tune.RssiThresh);
    SetScrollClamped(scrollTxTimeout, d0.TxTimeout);

    if (refreshDependents) {
        RefreshSelectedChannel();
        RefreshChanScanTime();
        RefreshChanSelectVoltage();
    }
    textFreqWarp->SetText(std::to_string(editParms.Freq[0].FreqWarpAdj));

    multiChannel = GlobalX::SupportsSixteenChannels(id);
    ShowFreqRows();
    RememberShown();
}

void formRadioParms::ShowFreqRows()
{
    for (int r = 1; r < FreqRows; ++r) {
        const auto k = static_cast<std::size_t>(r);
        for (QWidget* w : std::initializer_list<QWidget*>{labelFreqChanNum[k], textRxFreq[k],
                                                          textTxFreq[k], textPwrSetting[k],
                                                          lineFreq[k - 1]}) {
            w->setEnabled(multiChannel);
            w->setVisible(multiChannel);
        }
    }
    scrollFreqChannels->setEnabled(multiChannel);
    scrollFreqChannels->setVisible(multiChannel);
    {
        // The rows are refilled below from the new first channel; a change of the scale's
        // value made by its new maximum must not write the rows shown so far into the record.
        const QSignalBlocker blocker(scrollFreqChannels);
        if (multiChannel) {
            frameMultiChan->setTitle("Multi Channel:");
            scrollFreqChannels->setMaximum(FreqScrollMax);
            scrollFreqChannels->setPageStep(FreqScrollPage);
        } else {
            frameMultiChan->setTitle("Single Channel:");
            scrollFreqChannels->setMaximum(0);
        }
    }
    if (scrollFreqChannels->value() != firstChanShown) {
        firstChanShown = static_cast<std::int16_t>(scrollFreqChannels->value());
        firstChanInRows = firstChanShown;
    }
    for (int r = 0; r < FreqRowsInUse(); ++r) {
        const int c = firstChanShown + r;
        if (c < 0 || c >= ChannelCount)
            continue;
        const ChannelFreqEntry& entry = editParms.Freq[static_cast<std::size_t>(c)];
        const auto k = static_cast<std::size_t>(r);
        textRxFreq[k]->SetValue(entry.RxFreq);
        textTxFreq[k]->SetValue(entry.TxFreq);
        textPwrSetting[k]->SetValue(entry.UserPwrSet);
        labelFreqChanNum[k]->setText(Text(FreqChanCaption(c + 1)));
    }
}

void formRadioParms::TakeFreqRows(const std::array<FreqRowValues, FreqRows>& now)
{
    for (int r = 0; r < FreqRowsInUse(); ++r) {
        const int c = firstChanInRows + r;
        if (c < 0 || c >= ChannelCount)
            continue;
        ChannelFreqEntry& entry = editParms.Freq[static_cast<std::size_t>(c)];
        const auto k = static_cast<std::size_t>(r);
        TakeChanged(entry.RxFreq, now[k].rxFreq, shown_.rows[k].rxFreq);
        TakeChanged(entry.TxFreq, now[k].txFreq, shown_.rows[k].txFreq);
        TakeChanged(entry.UserPwrSet, now[k].userPwrSet, shown_.rows[k].userPwrSet);
    }
}

formRadioParms::ControlValues formRadioParms::ReadControls() const
{
    ControlValues v;
    v.shortId = textShortID->Value();
    v.comment = Bytes(textComment->text());
    v.zoruvurMCompatibility = comboZoruvurMCompatibility->currentIndex() != 0;
    v.selectiveDataDelivery = comboDataDelivery->currentIndex() != 0;
    v.netBaudRate = SelectedData(comboNetBaudRate);
    v.txDiagnostics = checkTxOnlineDiag->isChecked();
    v.masterMode = optionMaster->isChecked();
    if (scrollCwidInterval->value() >= 1 && GlobalX::SupportsCwid(editParms.Identity))
        v.cwidInterval = static_cast<std::int16_t>(LabelNumber(Bytes(labelCwidInterval->text())));
    v.cwidString = textCwid->Text();
    v.extendedTxTurnOn = static_cast<std::int16_t>(scrollExtTxTurnOn->value() * 5);
    v.suspendPeriod = static_cast<std::int16_t>(LabelNumber(Bytes(labelSuspendPeriod->text())) / 50);
    v.activityTimeout = static_cast<std::int16_t>(LabelNumber(Bytes(labelActivityTimeout->text())));
    v.dcdSwitched = optionDcdSwitched->isChecked();
    v.doxMode = optionDOX->isChecked();
    v.dteBaudRate = SelectedData(comboDteBaudRate);
    v.dataFormat = comboDataFormat->currentIndex();
    v.dataForwardTimer = comboDataFwdTimerFast->currentIndex();
    v.txBreakCharacter = comboTxBreak->currentIndex() != 0;
    v.deferredDataDelivery = static_cast<std::int16_t>(scrollDeferredDelivery->value());
    {
        ExtLine1 line1 = ExtLine1::Input;
        if (optionExt1ChanSelect->isChecked())
            line1 = ExtLine1::ChanSelect;
        else if (optionExt1Output->isChecked())
            line1 = ExtLine1::Output;
        else if (optionExt1FanCtrl->isChecked())
            line1 = ExtLine1::FanCtrl;
        ExtLine2 line2 = ExtLine2::Input;
        if (optionExt2ChanSelect->isChecked())
            line2 = ExtLine2::ChanSelect;
        else if (optionExt2Output->isChecked())
            line2 = ExtLine2::Output;
        else if (optionExt2AntCtrl->isChecked())
            line2 = ExtLine2::AntCtrl;
        else if (optionExt2RxTpOutput->isChecked())
            line2 = ExtLine2::RxTpOutput;
        v.externalIo = GatherExternalIo(line1, line2);
    }
    v.txControlledFanValue = static_cast<std::int16_t>(LabelNumber(Bytes(labelTxFanCtrlValue->text())));
    v.radioType = SelectedData(comboRadioType);
    v.radioRange = SelectedData(comboRadioRange);
    v.chanBW = SelectedData(comboChanBandwidth);
    v.csma = {optionCsmaDiscard->isChecked() || optionCsmaBuffer->isChecked(), optionCsmaDiscard->isChecked()};
    v.txRxOnly = {optionTxOnly->isChecked(), !optionTxOnly->isChecked() && optionRxOnly->isChecked()};
    v.invertData = checkInvertData->isChecked();
    v.hiBand = optionHiRxBand->isChecked();
    v.rssiThresh = static_cast<std::int16_t>(scrollRssiThreshold->value());
    v.txTimeout = static_cast<std::int16_t>(scrollTxTimeout->value());
    v.sa7026Synth = optionSa7026Synth->isChecked();
    v.selectedChannelIndex = ShownChannel(comboSelectedChan);
    v.channelScanTimeValue = static_cast<std::int16_t>(LabelNumber(Bytes(labelChanScanTime->text())) / 20);
    v.channelSelectVoltageValue = LabelTenths(Bytes(labelChanSelectVoltage->text()));
    v.rows = ReadFreqRows();
    return v;
}

std::array<formRadioParms::FreqRowValues, formRadioParms::FreqRows> formRadioParms::ReadFreqRows() const
{
    std::array<FreqRowValues, FreqRows> rows{};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        rows[k].rxFreq = Convert::CLng(textRxFreq[k]->Value());
        rows[k].txFreq = Convert::CLng(textTxFreq[k]->Value());
        if (const auto power = Convert::CInt(textPwrSetting[k]->Value()))
            rows[k].userPwrSet = *power;
    }
    return rows;
}

void formRadioParms::RememberShown()
{
    shown_ = ReadControls();
}


void formRadioParms::GatherParms()
{
    using V = ControlValues;
    using M = ModemParmImage;
    using W = const formRadioParms&;
    static constexpr auto cwid = +[](W w) { return GlobalX::SupportsCwid(w.editParms.Identity); };
    static constexpr auto feature204 =
        +[](W w) { return GlobalX::SupportsFeature204(w.editParms.Identity); };
    static constexpr auto fanShown = +[](W w) { return w.FanLabelShown(); };
    static constexpr auto chanAvailable =
        +[](W w) { return w.comboSelectedChan->isEnabledTo(w.frameRadioParameters); };
    static constexpr auto scanAvailable =
        +[](W w) { return w.scrollChanScanTime->isEnabledTo(w.frameRadioParameters); };
    static constexpr auto voltageAvailable =
        +[](W w) { return w.scrollChanSelectVoltage->isEnabledTo(w.frameRadioParameters); };
    // The values that go back into their fields as the controls give them, one row per field.
    // A gated row is taken only while its gate holds: the CWID where the modem has one, the
    // deferred delivery where the feature exists, the fan timeout while line 1 drives the fan,
    // and a channel-selection control only while it is available (otherwise the refresh
    // procedures have already put any value the operator chose into its field).
    static constexpr auto fields = std::tuple{
        Bind(&V::comment, &M::Identity, &ModemIdentity::comment),
        Bind(&V::zoruvurMCompatibility, &M::Dev0, &Device0Parms::ZoruvurMCompatibility),
        Bind(&V::selectiveDataDelivery, &M::Dev0, &Device0Parms::SelectiveDataDelivery),
        Bind(&V::netBaudRate, &M::Dev0, &Device0Parms::NetBaudRate),
        Bind(&V::txDiagnostics, &M::Dev0, &Device0Parms::TxDiagnostics),
        Bind(&V::masterMode, &M::Dev0, &Device0Parms::MasterMode),
        Bind(&V::cwidInterval, &M::Cwid, &CwidParameters::interval, cwid),
        Bind(&V::cwidString, &M::Cwid, &CwidParameters::idText, cwid),
        Bind(&V::extendedTxTurnOn, &M::Dev0, &Device0Parms::ExtendedTxTurnOn),
        Bind(&V::suspendPeriod, &M::Dev0, &Device0Parms::SuspendPeriod),
        Bind(&V::activityTimeout, &M::Dev0, &Device0Parms::ActivityTimeout),
        Bind(&V::dcdSwitched, &M::Dev1, &Device1Parms::DcdSwitched),
        Bind(&V::doxMode, &M::Dev1, &Device1Parms::DoxMode),
        Bind(&V::dteBaudRate, &M::Dev1, &Device1Parms::DteBaudRate),
        Bind(&V::txBreakCharacter, &M::Dev1, &Device1Parms::TxBreakCharacter),
        Bind(&V::deferredDataDelivery, &M::Dev1, &Device1Parms::DeferredDataDelivery, feature204),
        Bind(&V::externalIo, &M::Dev0, &Device0Parms::ExternalIo),
        Bind(&V::txControlledFanValue, &M::Dev0, &Device0Parms::TxControlledFanValue, fanShown),
        Bind(&V::radioType, &M::Tune, &RadioTuneParms::RadioType),
        Bind(&V::radioRange, &M::Tune, &RadioTuneParms::RadioRange),
        Bind(&V::chanBW, &M::Tune, &RadioTuneParms::ChanBW),
        Bind(&V::invertData, &M::Dev0, &Device0Parms::InvertData),
        Bind(&V::hiBand, &M::Tune, &RadioTuneParms::HiBand),
        Bind(&V::rssiThresh, &M::Tune, &RadioTuneParms::RssiThresh),
        Bind(&V::txTimeout, &M::Dev0, &Device0Parms::TxTimeout),
        Bind(&V::sa7026Synth, &M::Tune, &RadioTuneParms::Sa7026Synth),
        Bind(&V::selectedChannelIndex, &M::Dev0, &Device0Parms::SelectedChannelIndex,
             chanAvailable),
        Bind(&V::channelScanTimeValue, &M::Dev0, &Device0Parms::ChannelScanTimeValue,
             scanAvailable),
        Bind(&V::channelSelectVoltageValue, &M::Dev0, &Device0Parms::ChannelSelectVoltageValue,
             voltageAvailable),
    };

    ModemIdentity& id = editParms.Identity;
    Device0Parms& d0 = editParms.Dev0;
    Device1Parms& d1 = editParms.Dev1;
    const ControlValues now = ReadControls();
    ControlValues& was = shown_;

    // Short ID: checked, with its message; an invalid one is stored as 1. Left alone, the
    // record's own Origin Address is the one checked.
    {
        std::int16_t value = d0.OriginAddress;
        if (now.shortId != was.shortId) {
            value = Convert::CInt(now.shortId).value_or(INT16_MAX);
            was.shortId = now.shortId;
        }
        const GlobalX::ShortIdEntryLimits limits = GlobalX::ShortIdLimits(id);
        const std::int16_t stored = GlobalX::ValidateShortId(value, limits.maximum, true) ? value : 1;
        id.shortId = stored;
        d0.OriginAddress = stored;
    }
    std::apply(
        [&](const auto&... row) {
            auto take = [&](const auto& b) {
                if (b.gate == nullptr || b.gate(*this))
                    TakeChanged(editParms.*b.part.*b.field, now.*b.value, was.*b.value);
            };
            (take(row), ...);
        },
        fields);

    // The values that several controls or a coding make up.
    if (now.dataFormat >= 0 && now.dataFormat < DataFormatCount && now.dataFormat != was.dataFormat) {
        const DataFormatCodes codes = DataFormatOf(now.dataFormat);
        d1.ParityBits = codes.parityBits;
        d1.StopBits = codes.stopBits;
        d1.DataBits = codes.dataBits;
        was.dataFormat = now.dataFormat;
    }
    if (now.dataForwardTimer != was.dataForwardTimer &&
        (now.dataForwardTimer == 0 || now.dataForwardTimer == 1)) {
        d1.DataForwardTimer = now.dataForwardTimer == 0 ? 15 : 5;
        was.dataForwardTimer = now.dataForwardTimer;
    }
    if (GlobalX::SupportsCsmaMode(id) && now.csma != was.csma) {
        d0.CsmaMode = now.csma.first;
        d0.CsmaDiscardMode = now.csma.second;
        was.csma = now.csma;
    }
    if (now.txRxOnly != was.txRxOnly) {
        d0.TxOnly = now.txRxOnly.first;
        d0.RxOnly = now.txRxOnly.second;
        was.txRxOnly = now.txRxOnly;
    }

    TakeFreqRows(now.rows);

    if (checkEnableFreqWarp->isChecked()) {
        AppState::FreqWarpEnabled = true;
        if (const auto warp = Convert::CInt(Convert::Fix(Convert::Val(textFreqWarp->Text())))) {
            const int channels = multiChannel ? ChannelCount : 1;
            for (int c = 0; c < channels; ++c)
                editParms.Freq[static_cast<std::size_t>(c)].FreqWarpAdj = *warp;
        }
    } else {
        AppState::FreqWarpEnabled = false;
    }
}

// =============================================================================================
// Buttons, keys, page and the warp box
// =============================================================================================

void formRadioParms::buttonOK_Click()
{
    buttonOK->setFocus(Qt::OtherFocusReason);
    if (SaveChanges())
        Unload();
}

void formRadioParms::buttonCancel_Click()
{
    Unload();
}

void formRadioParms::buttonDefaultFreqs_Click()
{
    GatherParms();
    DidararIVSA7025::DefaultChannelFreqs(editParms);
    DidararIVSynthesizer::ValidateChannelFreqs(editParms, false);
    ShowParms(false);
}

void formRadioParms::tabModemRadioParms_Click(int /*previousTab*/)
{
    EnablePageFrames();
}

void formRadioParms::Form_KeyDown(int& keyCode, int shift)
{
    if (shift != 0 || tabModemRadioParms->currentIndex() != PageFrequencies)
        return;
    if (keyCode != KeyCodes::KeyPageUp && keyCode != KeyCodes::KeyPageDown)
        return;
    const int step = keyCode == KeyCodes::KeyPageUp ? -1 : 1;
    SetScrollValue(scrollFreqChannels, scrollFreqChannels->value() + step);
    keyCode = 0;
    if (!firstFreqField.isNull()) {
        firstFreqField->setFocus(Qt::OtherFocusReason);
        firstFreqField->selectAll();
    }
}

void formRadioParms::checkEnableFreqWarp_Click()
{
    if (!checkEnableFreqWarp->isChecked()) {
        textFreqWarp->setEnabled(false);
        return;
    }
    const auto answer = Platform::MsgBox(
        "This adjustment will alter the operating frequency of the DidararIV.  Changes to this "
        "value should be verified with a calibrated frequency monitor.\r\nClick OK to continue to "
        "adjust or click Cancel if you do not wish to adjust the Frequency Warp.",
        Platform::MsgButtons::OKCancel, Platform::MsgIcon::Exclamation,
        "Enable Frequency Warp Adjustment", 2);
    if (answer == Platform::MsgResult::OK) {
        textFreqWarp->setEnabled(true);
    } else {
        textFreqWarp->setEnabled(false);
        checkEnableFreqWarp->setChecked(false);
    }
}

// =============================================================================================
// Lists and options
// =============================================================================================

void formRadioParms::comboModemType_Click()
{
    if (SelectedData(comboModemType) == std::optional<int>(1)) {
        comboZoruvurMCompatibility->setEnabled(false);
        if (optionExt1FanCtrl->isChecked())
            Check(optionExt1Input);
        optionExt1FanCtrl->setEnabled(false);
        if (optionExt2AntCtrl->isChecked())
            Check(optionExt2Input);
        optionExt2AntCtrl->setEnabled(false);
        if (optionTxOnly->isChecked() || optionRxOnly->isChecked())
            Check(optionTransceiver);
        for (QWidget* w : std::initializer_list<QWidget*>{optionTxOnly, optionRxOnly,
                                                          optionTransceiver, frameXcvrType})
            w->setEnabled(false);
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{comboZoruvurMCompatibility, optionExt1FanCtrl,
                                                          optionExt2AntCtrl, optionTxOnly, optionRxOnly,
                                                          optionTransceiver, frameXcvrType})
            w->setEnabled(true);
    }
    FillNetSpeedList(false);
}

void formRadioParms::comboZoruvurMCompatibility_Click()
{
    FillNetSpeedList(false);
}

void formRadioParms::comboChanBandwidth_Click()
{
    FillNetSpeedList(true);
}

void formRadioParms::comboNetBaudRate_Click()
{
    const bool encode = SelectedData(comboChanBandwidth) == std::optional<int>(2) &&
                        comboNetBaudRate->currentIndex() == 0;
    checkInvertData->setEnabled(encode);
    checkInvertData->setVisible(encode);
}

void formRadioParms::TuneRangeRule()
{
    const bool on = SelectedData(comboRadioType) == std::optional<int>(0) &&
                    SelectedData(comboRadioRange) == std::optional<int>(0) && ProductionMode;
    frameRxHighLow->setEnabled(on);
    optionLoRxBand->setEnabled(on);
    optionHiRxBand->setEnabled(on);
}

void formRadioParms::comboRadioType_Click()
{
    if (comboRadioRange->currentIndex() < 0)
        return;
    ComboList ranges(comboRadioRange);
    RadioGeneral::FillRangeCombo(ranges, SelectedData(comboRadioType).value_or(0));
    TuneRangeRule();
}

void formRadioParms::comboRadioRange_Click()
{
    if (comboRadioType->currentIndex() < 0)
        return;
    TuneRangeRule();
}

void formRadioParms::comboSleepMode_Click()
{
    if (comboSleepMode->currentIndex() == 0) {
        scrollSuspendPeriod->setEnabled(true);
        SetScrollValue(scrollSuspendPeriod, 0);
        scrollActivityTimeout->setEnabled(true);
        SetScrollValue(scrollActivityTimeout, 5);
        SetLabel(labelActivityTimeout, std::to_string(scrollActivityTimeout->value()));
    } else {
        scrollSuspendPeriod->setEnabled(false);
        SetScrollValue(scrollSuspendPeriod, 2);
        SetLabel(labelSuspendPeriod, "100");
        scrollActivityTimeout->setEnabled(false);
        SetScrollValue(scrollActivityTimeout, 0); // below the scale: refused
        SetLabel(labelActivityTimeout, "0");
    }
    RefreshChanScanTime();
}

void formRadioParms::optionMaster_Click()
{
    SelectIndex(comboSleepMode, 0);
    comboSleepMode->setEnabled(false);
    RefreshChanScanTime();
}

void formRadioParms::optionRemote_Click()
{
    comboSleepMode->setEnabled(true);
    RefreshChanScanTime();
}

void formRadioParms::optionDOX_Click()
{
    optionDcdSwitched->setEnabled(true);
    optionDcdActive->setEnabled(true);
}

void formRadioParms::optionRTS_Click()
{
    optionDcdSwitched->setEnabled(false);
    optionDcdActive->setEnabled(false);
    Check(optionDcdSwitched);
}

void formRadioParms::optionExt1_Click(ExtLine1 choice)
{
    if (choice == ExtLine1::FanCtrl && GlobalX::SupportsFanControl(editParms.Identity)) {
        scrollTxFanCtrlValue->setEnabled(true);
        SetLabel(labelTxFanCtrlValue, std::to_string(scrollTxFanCtrlValue->value()));
    } else {
        scrollTxFanCtrlValue->setEnabled(false);
        SetLabel(labelTxFanCtrlValue, "0");
    }
    RefreshSelectedChannel();
    RefreshChanScanTime();
    RefreshChanSelectVoltage();
}

void formRadioParms::optionExt2_Click()
{
    RefreshSelectedChannel();
    RefreshChanScanTime();
    RefreshChanSelectVoltage();
}

// =============================================================================================
// Scales
// =============================================================================================

// The value label of a scale, by the scale's rule. The fan timeout shows its value only while
// fanShown.
void formRadioParms::ShowScaleValue(Scale scale, bool fanShown)
{
    const ScaleBinding& s = BindingOf(scale);
    SetLabel(this->*s.label, ScaleLabelText(scale, (this->*s.bar)->value(), fanShown));
}

void formRadioParms::scrollCwidInterval_Change()
{
    ShowScaleValue(Scale::CwidInterval);
    textCwid->setEnabled(scrollCwidInterval->value() >= 1);
}

void formRadioParms::scrollExtTxTurnOn_Change() { ShowScaleValue(Scale::ExtTxTurnOn); }

void formRadioParms::scrollSuspendPeriod_Change()
{
    ShowScaleValue(Scale::SuspendPeriod);
    RefreshChanScanTime();
}

void formRadioParms::scrollActivityTimeout_Change() { ShowScaleValue(Scale::ActivityTimeout); }

void formRadioParms::scrollDeferredDelivery_Change() { ShowScaleValue(Scale::DeferredDelivery); }

void formRadioParms::scrollTxFanCtrlValue_Change()
{
    ShowScaleValue(Scale::TxFanCtrlValue, FanLabelShown());
}

void formRadioParms::scrollTxTimeout_Change() { ShowScaleValue(Scale::TxTimeout); }

void formRadioParms::scrollRssiThreshold_Change() { ShowScaleValue(Scale::RssiThreshold); }

void formRadioParms::scrollChanScanTime_Change() { ShowScaleValue(Scale::ChanScanTime); }

void formRadioParms::scrollChanSelectVoltage_Change() { ShowScaleValue(Scale::ChanSelectVoltage); }

void formRadioParms::scrollFreqChannels_Change(bool focusAfter)
{
    firstChanShown = static_cast<std::int16_t>(scrollFreqChannels->value());
    GatherParms();
    ShowParms(false);
    EnablePageFrames();
    firstChanInRows = firstChanShown;
    if (focusAfter && !firstFreqField.isNull())
        firstFreqField->setFocus(Qt::OtherFocusReason);
}

// =============================================================================================
// Entry fields
// =============================================================================================

void formRadioParms::textCwid_KeyPress(int& keyAscii)
{
    if (keyAscii >= 58 && keyAscii <= 64)
        keyAscii = 0;
}

void formRadioParms::Field_DblClick(QWidget* field)
{
    DragCopy::BeginControlDrag(field);
}

void formRadioParms::Field_DragDrop(QWidget* target, QWidget* source)
{
    const bool isTarget = target == textComment || target == textCwid || target == textShortID ||
                          std::find(textRxFreq.begin(), textRxFreq.end(), target) != textRxFreq.end() ||
                          std::find(textTxFreq.begin(), textTxFreq.end(), target) != textTxFreq.end() ||
                          std::find(textPwrSetting.begin(), textPwrSetting.end(), target) !=
                              textPwrSetting.end();
    if (isTarget)
        DragCopy::DropText(target, source);
}

void formRadioParms::textComment_GotFocus()
{
    textComment->selectAll();
}

void formRadioParms::textSerNum_GotFocus()
{
    textSerNum->selectAll();
}

void formRadioParms::FreqField_GotFocus(TextNum* field)
{
    firstFreqField = field;
}

bool formRadioParms::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == textComment || watched == textSerNum) {
        auto* edit = static_cast<QLineEdit*>(watched);
        switch (event->type()) {
        case QEvent::FocusIn:
            if (edit == textComment)
                textComment_GotFocus();
            else
                textSerNum_GotFocus();
            break;
        case QEvent::MouseButtonDblClick:
            Field_DblClick(edit);
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData() != nullptr && drag->mimeData()->hasFormat(DragCopy::MimeType)) {
                if (edit == textComment)
                    drag->acceptProposedAction();
                else
                    drag->ignore();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData() != nullptr && drop->mimeData()->hasFormat(DragCopy::MimeType)) {
                Field_DragDrop(edit, qobject_cast<QWidget*>(drop->source()));
                drop->acceptProposedAction();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return ToolWindow::eventFilter(watched, event);
}
