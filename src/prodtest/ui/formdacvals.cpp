/*
 * Edits a set of DAC values through three parallel pieces of state: the field texts, the working
 * copy dacValuesEdit and the entered_ flags. Loading and activating refill the copy from
 * DacValueCopy::HeldNow() and show it in the unmarked fields; a change made outside the editor's
 * own writes marks its field. OK lays the marked fields over the values held at that moment,
 * stores the result in DacValues and passes the entries on. ForEachField pairs field, flag and
 * member for all these steps, so the constructor must create the fields before its first walk.
 */
#include "prodtest/ui/formdacvals.h"

#include "foundation/convert.h"
#include "foundation/modes.h"
#include "foundation/ui/dialogkeys.h"
#include "foundation/ui/textnum.h"
#include "modem/ui/modemwindowkit.h"
#include "paramui/ui/guarded.h"
#include "prodtest/dacdefaults.h"
#include "prodtest/ui/consolewidgets.h"
#include "prodtest/ui/formprodtest.h"
#include "radio/radspecs.h"
#include "tuning/ui/tuningwindows.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <optional>
#include <utility>

using ConsoleWidgets::MakeLabel;

namespace {

TextNum* MakeField(QWidget& parent, const char* name, bool isSigned)
{
    // The character limits fit the longest value in each range: four for "-128", three for "255".
    return isSigned ? ConsoleWidgets::MakeNumber(parent, name, TextNum::TypeSignedWhole, -128, 127, 4, 1, 10)
                    : ConsoleWidgets::MakeNumber(parent, name, TextNum::TypeWhole, 0, 255, 3, 1, 10);
}

void Gather(const TextNum* field, std::int16_t& member)
{
    // A field that holds no number leaves its member as it was.
    if (const auto value = Convert::ParseInt16(field->Text()))
        member = *value;
}

// Each field of the window with its index (0 to 25, in the window's order) and its member of
// the record.
template <typename Record, typename Fn>
void ForEachField(const formDacVals& w, Record& v, Fn&& fn)
{
    // The index is the position in entered_, so visits must keep one order for every caller. Row r
    // (0 to 6) at tune point i gets 7 x i + r: textRxFC8[1] is 7 + 3 = 10. The single fields
    // follow as 21 to 25.
    std::size_t index = 0;
    // The member type is deduced, so the same walk serves a record to write, a const record to
    // read and the optional members of DacValuesEntries.
    const auto visit = [&](TextNum* field, auto& member) { fn(index++, field, member); };
    for (std::size_t i = 0; i < 3; ++i) {
        visit(w.textPwrAdj[i], v.Pwr[i]);
        visit(w.textModAdj[i], v.Mod[i]);
        visit(w.textFrontAdj[i], v.Front[i]);
        visit(w.textRxFC8[i], v.RxFC8[i]);
        visit(w.textRxFC5[i], v.RxFC5[i]);
        visit(w.textTxFC8[i], v.TxFC8[i]);
        visit(w.textTxFC5[i], v.TxFC5[i]);
    }
    visit(w.textGainAdj, v.GainAdj);
    visit(w.textDevAdj, v.DevAdj);
    visit(w.textRssiCalAdj, v.RssiCalAdj);
    visit(w.textPwrCalAdj, v.PwrCalAdj);
    visit(w.textFreqWarpAdj, v.FreqWarpAdj);
}

} // namespace

formDacVals::formDacVals()
{
    setObjectName("formDacVals");
    setWindowTitle("Edit DAC Values");

    struct Row {
        const char* caption;
        const char* name;
        // Points at the window's own array, so the loop below both creates the fields and stores
        // them in their members.
        std::array<TextNum*, 3>* fields;
    };
    const Row rows[] = {
        {"&Power:", "textPwrAdj", &textPwrAdj},     {"&Modulation:", "textModAdj", &textModAdj},
        {"Front-En&d:", "textFrontAdj", &textFrontAdj}, {"Rx FC &8:", "textRxFC8", &textRxFC8},
        {"Rx FC &5:", "textRxFC5", &textRxFC5},     {"Tx FC &8:", "textTxFC8", &textTxFC8},
        {"Tx FC &5:", "textTxFC5", &textTxFC5},
    };
    auto* grid = new QGridLayout;
    grid->addWidget(MakeLabel(*this, nullptr, "Low"), 0, 1);
    grid->addWidget(MakeLabel(*this, nullptr, "Mid"), 0, 2);
    grid->addWidget(MakeLabel(*this, nullptr, "High"), 0, 3);
    int gridRow = 1;
    for (const Row& row : rows) {
        // The increment happens inside the call: row 4 becomes the gap and the four FC rows land
        // on 5 to 8.
        if (gridRow == 4)
            grid->setRowMinimumHeight(gridRow++, 10); // the gap before the FC rows
        QLabel* label = MakeLabel(*this, nullptr, row.caption);
        grid->addWidget(label, gridRow, 0);
        for (std::size_t i = 0; i < 3; ++i) {
            (*row.fields)[i] = MakeField(*this, row.name, false);
            grid->addWidget((*row.fields)[i], gridRow, static_cast<int>(i) + 1);
        }
        // The access key in the caption moves the focus to the buddy, here the row's Low field.
        label->setBuddy((*row.fields)[0]);
        ++gridRow;
    }

    struct Single {
        const char* caption;
        const char* name;
        TextNum** field;
        bool isSigned;
    };
    const Single singles[] = {
        {"&Rx Gain Adj:", "textGainAdj", &textGainAdj, false},
        {"&Tx Deviation Adj:", "textDevAdj", &textDevAdj, false},
        {"RSSI C&al Adj:", "textRssiCalAdj", &textRssiCalAdj, true},
        {"Power Cal Ad&j:", "textPwrCalAdj", &textPwrCalAdj, false},
        {"Fre&q Warp Adj:", "textFreqWarpAdj", &textFreqWarpAdj, true},
    };
    auto* column = new QGridLayout;
    int singleRow = 0;
    for (const Single& single : singles) {
        *single.field = MakeField(*this, single.name, single.isSigned);
        QLabel* label = MakeLabel(*this, nullptr, single.caption);
        label->setBuddy(*single.field);
        column->addWidget(label, singleRow, 0);
        column->addWidget(*single.field, singleRow, 1);
        ++singleRow;
    }

    buttonDefault = ModemWindowKit::MakeButton(*this, "buttonDefault", "Defau&lt");
    buttonDefault->setToolTip("Use Default Values from the Test File");
    buttonOK = ModemWindowKit::MakeButton(*this, "buttonOK", "&OK");
    buttonOK->setToolTip("Close the Window and Save the Data");
    buttonOK->setDefault(true);
    buttonCancel = ModemWindowKit::MakeButton(*this, "buttonCancel", "&Cancel");
    buttonCancel->setToolTip("Close the Window and Do NOT Save the Data");
    DialogKeys::SetCancelButton(*buttonCancel);

    auto* fields = new QHBoxLayout;
    fields->addLayout(grid);
    fields->addSpacing(20);
    fields->addLayout(column);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(buttonDefault);
    buttons->addStretch();
    buttons->addWidget(buttonOK);
    buttons->addWidget(buttonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeLabel(*this, nullptr, "Enter Default DAC Values from ATS Slip and Default Tuning Values"));
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // A field the operator changes (typing, a step key, a drop) holds his entry from then on.
    DacValuesRecord fieldsOnly;
    // The record only satisfies the walk's signature and dies with the constructor, so the
    // handlers capture the index and never the member.
    ForEachField(*this, fieldsOnly, [this](std::size_t index, TextNum* field, std::int16_t&) {
        connect(field, &TextNum::Change, this, [this, index] {
            // Without this test, showing a value would mark the field as entered, and later
            // refreshes would skip it.
            if (!showing_)
                entered_[index] = true;
        });
    });

    connect(buttonOK, &QPushButton::clicked, this,
            [this] { ParmUi::Guarded("buttonOK_Click", [this] { buttonOK_Click(); }); });
    connect(buttonCancel, &QPushButton::clicked, this,
            [this] { ParmUi::Guarded("buttonCancel_Click", [this] { buttonCancel_Click(); }); });
    connect(buttonDefault, &QPushButton::clicked, this, [this] {
        if (buttonDefault->isEnabled())
            ParmUi::Guarded("buttonDefault_Click", [this] { buttonDefault_Click(); });
    });
}

formDacVals::~formDacVals() = default;

void formDacVals::Form_Load()
{
    // The Default button exists only in production mode (also for its access key).
    buttonDefault->setEnabled(ProductionMode);
    buttonDefault->setVisible(ProductionMode);
    dacValuesSnapshot = DacValues;
    dacValuesEdit = DacValueCopy::HeldNow();
    // The marks must be cleared before ShowDacValues, which skips marked fields and would leave
    // old text in them.
    entered_.fill(false);
    ShowDacValues();
}

void formDacVals::Form_Activate()
{
    // An activation that comes while the window is not loaded must not touch the fields or the
    // copy.
    if (!loaded)
        return;
    // The snapshot is compared with DacValues itself, not with the held values, so an adjustment
    // in another window does not discard the entries by itself.
    if (dacValuesSnapshot != DacValues) {
        // Filled again (the console's F2, the wizard's read): the editor starts over from the
        // record.
        dacValuesSnapshot = DacValues;
        entered_.fill(false);
    }
    // The fields the operator has not entered show what the window that filled the record
    // holds now (its adjustments, reads and saves since); his entries stay.
    DacValuesRecord shown = DacValueCopy::HeldNow();
    // Marked fields overwrite the held value in the new copy. If such a field holds no number, the
    // copy keeps the held value, while the text on screen stays as typed because ShowDacValues
    // passes it over.
    ForEachField(*this, shown, [this](std::size_t index, const TextNum* field, std::int16_t& member) {
        if (entered_[index])
            Gather(field, member);
    });
    dacValuesEdit = shown;
    ShowDacValues();
}

void formDacVals::ShowDacValues()
{
    // The flag must be up before the first SetValue; the rollback restores its earlier value on
    // every way out, also when an exception leaves the function.
    const QScopedValueRollback<bool> showing(showing_, true);
    ForEachField(*this, std::as_const(dacValuesEdit), [this](std::size_t index, TextNum* field, std::int16_t value) {
        if (!entered_[index])
            field->SetValue(value);
    });
}

void formDacVals::GatherDacValues()
{
    // Takes every field, marked or not, so the copy follows what is on screen; what OK hands over
    // is decided by Entries instead.
    ForEachField(*this, dacValuesEdit,
                 [](std::size_t, const TextNum* field, std::int16_t& member) { Gather(field, member); });
}

DacValuesEntries formDacVals::Entries() const
{
    DacValuesEntries entries;
    // An unmarked field leaves its entry as the fresh DacValuesEntries has it. For example, if
    // only textDevAdj was changed to 90, index 22 is the only one parsed.
    ForEachField(*this, entries, [this](std::size_t index, const TextNum* field, std::optional<std::int16_t>& entry) {
        if (entered_[index])
            entry = Convert::ParseInt16(field->Text()); // a field without a number enters nothing
    });
    return entries;
}

void formDacVals::UpdateChanges()
{
    if (loaded)
        ShowDacValues();
}

void formDacVals::SaveChanges()
{
    if (loaded)
        GatherDacValues();
}

void formDacVals::buttonOK_Click()
{
    // Updates only the working copy; the values stored and passed on below come from Entries and
    // HeldNow.
    SaveChanges();
    // Only the operator's entries are handed over: every other value stays as the console
    // and the wizard hold it now, whatever they did since the editor was filled.
    const DacValuesEntries entries = Entries();
    DacValuesRecord values = DacValueCopy::HeldNow();
    DacValueCopy::Apply(values, entries);
    // DacValues is complete before either window is told, and it is stored even when the console
    // is not loaded.
    DacValues = values;
    ParmUi::Guarded("UpdateDacValues", [&entries] {
        formProdTest& console = GlobalWindow<formProdTest>();
        if (console.loaded)
            console.UpdateDacValues(entries);
    });
    ParmUi::Guarded("UpdateDacValues", [&entries] { TuningWindows::TuneUpdateDacValues(entries); });
    Unload();
}

void formDacVals::buttonCancel_Click()
{
    // DacValues is not written here, and the next Form_Load replaces the working copy and clears
    // the marks, so the entries are dropped.
    Unload();
}

void formDacVals::buttonDefault_Click()
{
    // The operator's choice: every field holds his entry, the test record's value.
    dacValuesEdit = TestConsole::DacValuesFromDefaults(TestRadSpecs);
    // The order matters: with marks still set, ShowDacValues would skip those fields and leave the
    // operator's earlier text in place. Setting all marks afterwards makes Entries return every
    // field and keeps the next activation from replacing the defaults with held values.
    entered_.fill(false);
    ShowDacValues();
    entered_.fill(true);
}
