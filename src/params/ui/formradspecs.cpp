/*
 * Edits the radio tune-point table one deck type and range at a time, on a private copy of the
 * working record. Form_Load takes the copy and fills the two lists. When the operator picks
 * another type or range, the handlers first store the fields under the pair they were showing,
 * then show the new pair. shownDeckType and shownRange hold that pair, and rangeListReady keeps
 * the range handler quiet while its list is being rebuilt. OK stores the fields, replaces
 * WorkingRadSpecs and saves the file; Cancel drops the copy with the dialog.
 */
#include "params/ui/formradspecs.h"

#include "foundation/convert.h"
#include "foundation/ui/windowservices.h"
#include "params/radspecsfile.h"
#include "platform/dialogs.h"
#include "platform/widgetdialogs.h"
#include "radio/listcontrol.h"
#include "radio/radionames.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// A drop-down list as the radio list fillers see it. Emptying and filling raise no event,
// and inserting into an empty list leaves it without a selection; choosing an item raises
// the list's event as the operator's choice would.
class ComboListControl final : public ListControl {
public:
    // Holds only a reference, so the combo box must outlive this object; the handlers create one
    // on the stack for a single fill.
    explicit ComboListControl(QComboBox& combo) : combo_(combo) {}

    int Count() const override { return combo_.count(); }
    void Clear() override
    {
        const QSignalBlocker block(&combo_);
        combo_.clear();
    }
    void InsertItem(int position, const std::string& text, std::int32_t value) override
    {
        const QSignalBlocker block(&combo_);
        // The selection stays on the same item: with item 2 selected, inserting at 1 moves it to
        // 3, while inserting at 5 leaves it at 2. Positions outside the list append.
        const int selected = combo_.currentIndex();
        const int at = position < 0 || position > combo_.count() ? combo_.count() : position;
        combo_.insertItem(at, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), value);
        combo_.setCurrentIndex(selected < 0 ? -1 : (at <= selected ? selected + 1 : selected));
    }
    std::int32_t ItemValue(int index) const override
    {
        // An index outside the list reads as 0, which callers cannot tell from an item whose value
        // is 0.
        if (index < 0 || index >= combo_.count())
            return 0;
        return combo_.itemData(index).toInt();
    }
    int SelectedIndex() const override { return combo_.currentIndex(); }
    void SetSelectedIndex(int index) override
    {
        // Qt raises the event only when the index changes, so choosing the current item again
        // calls no handler. An index of -1 is ignored and does not clear the selection.
        if (index >= 0 && index < combo_.count())
            combo_.setCurrentIndex(index);
    }

private:
    QComboBox& combo_;
};

// Indexed by FieldArray, as are the captions below, so the order must follow that enum. The row
// number is appended for the object name, as in "textRxFreq_0".
constexpr const char* kFieldNames[formRadSpecs::FieldArrayCount] = {
    "textRxFreq", "textTxFreq", "textRxCN", "textTxCN", "textRxFC8", "textTxFC8", "textRxFC5", "textTxFC5"};
constexpr const char* kColumnCaptions[formRadSpecs::FieldArrayCount] = {
    "Rx Frequency:", "Tx Frequency:", "RxCN:", "TxCN:", "RxFC8:", "TxFC8:", "RxFC5:", "TxFC5:"};
constexpr const char* kRowCaptions[TunePointCount] = {"&Low:", "&Mid:", "&High:"};

constexpr const char* kDragMime = "application/x-radspecs-field";

} // namespace

// ---- RadSpecsNumericField ----------------------------------------------------------------

RadSpecsNumericField::RadSpecsNumericField(int decimals, double minimum, double maximum, double step,
                                           double pageStep, int maxLength, double scale, QWidget* parent)
    : QDoubleSpinBox(parent), pageStep_(pageStep), scale_(scale)
{
    // Decimals are set before the range because Qt rounds the limits to the decimals in force.
    setDecimals(decimals);
    setRange(minimum, maximum);
    setSingleStep(step);
    // The C locale keeps the decimal point the same on every system, so text dragged from one
    // field parses in another.
    setLocale(QLocale::c());
    setAccelerated(false);
    lineEdit()->setMaxLength(maxLength);
    // Drops land on the field, not as text inside its edit box.
    lineEdit()->setAcceptDrops(false);
    setAcceptDrops(true);
    // Mouse events over the text go to the inner line edit, so the field sees them only through
    // this filter.
    lineEdit()->installEventFilter(this);
}

QString RadSpecsNumericField::Text() const { return lineEdit()->text(); }

void RadSpecsNumericField::SetText(const QString& text)
{
    // The line edit cuts the text to its maximum length before it is parsed: "145.500000" put into
    // a three-character field arrives as "145". Text that is still not acceptable falls back to
    // the last valid value, Qt's default correction.
    lineEdit()->setText(text);
    interpretText();
    // Show the value in the field's own format.
    setValue(value());
    lineEdit()->setText(textFromValue(value()));
}

void RadSpecsNumericField::stepBy(int steps)
{
    // Page up/down ask for ten steps: the field's page step applies instead.
    if (steps == 10 || steps == -10) {
        // On a frequency field a page key moves 1.0 MHz, where ten ordinary steps of 0.05 would
        // move only 0.5. setValue keeps the result within the limits.
        setValue(value() + (steps > 0 ? pageStep_ : -pageStep_));
        return;
    }
    QDoubleSpinBox::stepBy(steps);
}

bool RadSpecsNumericField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A new press decides afresh whether a drag may start. The Ctrl press is swallowed so
            // that the line edit does not begin a text selection of its own.
            dragArmed_ = mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier);
            dragStart_ = mouse->position().toPoint();
            if (dragArmed_)
                return true;
        } else if (event->type() == QEvent::MouseMove && dragArmed_) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if ((mouse->position().toPoint() - dragStart_).manhattanLength() >= QApplication::startDragDistance()) {
                // Disarmed before exec, which runs until the drop is finished; otherwise a later
                // move could start a second drag from the same press.
                dragArmed_ = false;
                if (onDragBegin)
                    onDragBegin();
                // Building the drag on this field makes the field the event's source, which the
                // drop side casts back to read the text. Qt deletes the drag object itself.
                auto* drag = new QDrag(this);
                auto* mime = new QMimeData;
                // Only the presence of this format is checked on entry; its content is not read.
                mime->setData(kDragMime, QByteArray());
                mime->setText(Text());
                drag->setMimeData(mime);
                drag->exec(Qt::CopyAction);
            }
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease && dragArmed_) {
            dragArmed_ = false;
        }
    }
    return QDoubleSpinBox::eventFilter(watched, event);
}

void RadSpecsNumericField::dragEnterEvent(QDragEnterEvent* event)
{
    // The source is null for a drag from another program, so only fields of this process are
    // taken. Without acceptance here Qt delivers no drop.
    if (event->mimeData()->hasFormat(kDragMime) && dynamic_cast<RadSpecsNumericField*>(event->source()) != nullptr)
        event->acceptProposedAction();
}

void RadSpecsNumericField::dropEvent(QDropEvent* event)
{
    auto* source = dynamic_cast<RadSpecsNumericField*>(event->source());
    if (source == nullptr || !onDragDrop)
        return;
    // The text is not taken from the mime data; the handler gets the source field and reads what
    // it shows at that moment.
    event->acceptProposedAction();
    onDragDrop(*source);
}

// ---- formRadSpecs ------------------------------------------------------------------------

formRadSpecs::formRadSpecs(QWidget* parent)
    : QDialog(parent), radSpecsFileName(DidararIVSpecial::RadSpecsFileName())
{
    setObjectName("formRadSpecs");
    setWindowTitle("Setup Default Radio Frequencies and CNs");
    setModal(true);

    auto* top = new QHBoxLayout;
    auto* radioLabel = new QLabel("Ra&dio:", this);
    comboRadioType = new QComboBox(this);
    comboRadioType->setObjectName("comboRadioType");
    radioLabel->setBuddy(comboRadioType);
    auto* rangeLabel = new QLabel("Ran&ge:", this);
    comboRadioRange = new QComboBox(this);
    comboRadioRange->setObjectName("comboRadioRange");
    rangeLabel->setBuddy(comboRadioRange);
    top->addWidget(radioLabel);
    top->addWidget(comboRadioType);
    top->addSpacing(12);
    top->addWidget(rangeLabel);
    top->addWidget(comboRadioRange);
    top->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Chan:", this), 0, 0);
    for (int a = 0; a < FieldArrayCount; ++a)
        grid->addWidget(new QLabel(kColumnCaptions[a], this), 0, a + 1);
    for (int p = 0; p < TunePointCount; ++p) {
        auto* rowLabel = new QLabel(kRowCaptions[p], this);
        grid->addWidget(rowLabel, p + 1, 0);
        for (int a = 0; a < FieldArrayCount; ++a) {
            // The two frequency columns show MHz with six decimals from 100 to 999 and hand over
            // Hz; the other six columns hold whole numbers from 0 to 255 with scale 1.
            const bool frequency = a == RxFreq || a == TxFreq;
            auto* field = frequency ? new RadSpecsNumericField(6, 100.0, 999.0, 0.05, 1.0, 10, 1000000.0, this)
                                    : new RadSpecsNumericField(0, 0.0, 255.0, 1.0, 10.0, 3, 1.0, this);
            field->setObjectName(QString("%1_%2").arg(kFieldNames[a]).arg(p));
            // Each field starts at its lower limit: 100000000 Hz divided by 1000000 shows as
            // 100.000000.
            field->SetValue(frequency ? 100000000.0 : 0.0);
            const auto array = static_cast<FieldArray>(a);
            // The callbacks outlive the loop, so they capture column and row by value.
            field->onDragBegin = [this, array, p] { FieldDragBegin(array, p); };
            field->onDragDrop = [this, array, p](RadSpecsNumericField& source) { FieldDragDrop(array, p, source); };
            fields[static_cast<std::size_t>(a)][static_cast<std::size_t>(p)] = field;
            grid->addWidget(field, p + 1, a + 1);
            if (a == RxFreq)
                rowLabel->setBuddy(field);
        }
    }

    buttonOK = new QPushButton("&OK", this);
    buttonOK->setObjectName("buttonOK");
    buttonOK->setToolTip("OK: Exit and Save");
    buttonCancel = new QPushButton("&Cancel", this);
    buttonCancel->setObjectName("buttonCancel");
    buttonCancel->setToolTip("Cancel: Exit and Don't Save");
    buttonReset = new QPushButton("&Reset Defaults", this);
    buttonReset->setObjectName("buttonReset");
    auto* help = new QGridLayout;
    auto* labelHelpOk = new QLabel("OK:", this);
    labelHelpOk->setObjectName("labelHelp_0");
    auto* labelHelpOkText = new QLabel("Exit and Save", this);
    auto* labelHelpCancel = new QLabel("Cancel:", this);
    labelHelpCancel->setObjectName("labelHelp_1");
    auto* labelHelpCancelText = new QLabel("Exit and Don't Save", this);
    help->addWidget(labelHelpOk, 0, 0);
    help->addWidget(labelHelpOkText, 0, 1);
    help->addWidget(labelHelpCancel, 1, 0);
    help->addWidget(labelHelpCancelText, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addLayout(help);
    buttons->addStretch();
    buttons->addWidget(buttonReset);
    buttons->addWidget(buttonOK);
    buttons->addWidget(buttonCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // The lists are filled before the handlers are connected. Later refills depend on the signal
    // blockers in this method and in ComboListControl.
    FillDesignLists();

    connect(comboRadioType, &QComboBox::currentIndexChanged, this, [this] { comboRadioType_Click(); });
    connect(comboRadioRange, &QComboBox::currentIndexChanged, this, [this] { comboRadioRange_Click(); });
    connect(buttonOK, &QPushButton::clicked, this, [this] { buttonOK_Click(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancel_Click(); });
    connect(buttonReset, &QPushButton::clicked, this, [this] { buttonReset_Click(); });
    // QDialog emits finished for accept and reject alike, so this runs however the dialog ends.
    connect(this, &QDialog::finished, this, [this] { Form_Unload(); });
}

int formRadSpecs::ShowModal(QWidget* parent)
{
    // A new dialog for each call means that edits given up in one session cannot show up in the
    // next.
    formRadSpecs form(parent);
    form.Form_Load();
    return Platform::ExecModalWindow(form);
}

void formRadSpecs::RestoreFormParameters(const std::string& fileName, const std::string& sectionName)
{
    (void)fileName;
    (void)sectionName;
}

void formRadSpecs::SaveFormParameters(const std::string& fileName, const std::string& sectionName)
{
    (void)fileName;
    (void)sectionName;
}

// The lists as designed: "M610", "M620", "M690" and "0" to "9", without a selection.
void formRadSpecs::FillDesignLists()
{
    const QSignalBlocker blockType(comboRadioType);
    const QSignalBlocker blockRange(comboRadioRange);
    comboRadioType->clear();
    comboRadioType->addItem("M610", 0);
    comboRadioType->addItem("M620", 1);
    comboRadioType->addItem("M690", 2);
    // Qt selects the first item added to an empty list, so the selection has to be removed
    // explicitly.
    comboRadioType->setCurrentIndex(-1);
    comboRadioRange->clear();
    for (int r = 0; r < RangeCount; ++r)
        comboRadioRange->addItem(QString::number(r), r);
    comboRadioRange->setCurrentIndex(-1);
}

RadSpecsNumericField& formRadSpecs::Field(FieldArray array, int point)
{
    // No bounds check: array must be below FieldArrayCount and point within 0 to TunePointCount -
    // 1.
    return *fields[static_cast<std::size_t>(array)][static_cast<std::size_t>(point)];
}

std::int32_t formRadSpecs::SelectedValue(QComboBox& list) const
{
    // No selection counts as 0, which is also the value of the first designed entry, so handlers
    // that must tell them apart test currentIndex first.
    return list.currentIndex() < 0 ? 0 : list.currentData().toInt();
}

void formRadSpecs::StoreFields(std::int32_t deckType, std::int32_t range)
{
    // Writes only to the working copy. Value() is in the record's units, so a shown 450.025 is
    // converted from 450025000 Hz; when a conversion gives no result, the earlier value stays.
    for (int p = 0; p < TunePointCount; ++p) {
        RadSpecsPoint* point = TunePoint(editRadSpecs, deckType, range, p);
        if (point == nullptr)
            return;
        auto frequency = [&](FieldArray a, std::int32_t& target) {
            if (const auto v = Convert::CLng(Field(a, p).Value()))
                target = *v;
        };
        auto setting = [&](FieldArray a, std::int16_t& target) {
            if (const auto v = Convert::CInt(Field(a, p).Value()))
                target = *v;
        };
        frequency(RxFreq, point->RxFreq);
        frequency(TxFreq, point->TxFreq);
        setting(RxCN, point->RxCN);
        setting(TxCN, point->TxCN);
        setting(RxFC8, point->RxFC8);
        setting(TxFC8, point->TxFC8);
        setting(RxFC5, point->RxFC5);
        setting(TxFC5, point->TxFC5);
    }
}

void formRadSpecs::ShowFields(std::int32_t deckType, std::int32_t range)
{
    // Replaces what the fields show without saving it, so callers that must keep edits run
    // StoreFields first. The fields' limits apply to the values shown.
    for (int p = 0; p < TunePointCount; ++p) {
        const RadSpecsPoint* point = TunePoint(editRadSpecs, deckType, range, p);
        if (point == nullptr)
            return;
        Field(RxFreq, p).SetValue(point->RxFreq);
        Field(TxFreq, p).SetValue(point->TxFreq);
        Field(RxCN, p).SetValue(point->RxCN);
        Field(TxCN, p).SetValue(point->TxCN);
        Field(RxFC8, p).SetValue(point->RxFC8);
        Field(TxFC8, p).SetValue(point->TxFC8);
        Field(RxFC5, p).SetValue(point->RxFC5);
        Field(TxFC5, p).SetValue(point->TxFC5);
    }
}

void formRadSpecs::Form_Load()
{
    // Centred on the main window (the window that hosts the tool windows).
    adjustSize();
    General::CenterForm(this);
    // Cleared before the lists are touched, so a range selection made during loading returns from
    // comboRadioRange_Click without storing fields.
    rangeListReady = false;
    FillDesignLists();
    editRadSpecs = WorkingRadSpecs;
    // Nothing is selected yet, so the first entries are read directly: deck type 0 and range 0
    // from the designed lists.
    shownDeckType = comboRadioType->itemData(0).toInt();
    shownRange = comboRadioRange->itemData(0).toInt();
    ShowFields(shownDeckType, shownRange);

    ComboListControl typeList(*comboRadioType);
    // The range list still has no selection here, so a type chosen during this call stops at the
    // first check of comboRadioType_Click.
    DidararIVSpecial::BandName(typeList);
    comboRadioRange->setCurrentIndex(0);
    ComboListControl rangeList(*comboRadioRange);
    RadioGeneral::FillRangeCombo(rangeList, SelectedValue(*comboRadioType));
    rangeListReady = true;
}

void formRadSpecs::Form_Unload() {}

void formRadSpecs::comboRadioType_Click()
{
    if (comboRadioRange->currentIndex() < 0 || comboRadioType->currentIndex() < 0)
        return;
    // Must come before shownDeckType and shownRange change, or the old values would land in the
    // new type's entry. Going from type 0, range 3 to type 2 first writes the fields to (0, 3).
    StoreFields(shownDeckType, shownRange);
    // Refilling can change the range selection; with the flag down, that event does not store or
    // show fields while the shown pair is still the old one.
    rangeListReady = false;
    ComboListControl rangeList(*comboRadioRange);
    RadioGeneral::FillRangeCombo(rangeList, SelectedValue(*comboRadioType));
    rangeListReady = true;
    shownDeckType = SelectedValue(*comboRadioType);
    // Read after the refill, because the new list decides which range is selected.
    shownRange = SelectedValue(*comboRadioRange);
    ShowFields(shownDeckType, shownRange);
}

void formRadSpecs::comboRadioRange_Click()
{
    if (comboRadioType->currentIndex() < 0 || !rangeListReady || comboRadioRange->currentIndex() < 0)
        return;
    // The old range gets its edits before shownRange moves on; the deck type is unchanged in this
    // handler.
    StoreFields(shownDeckType, shownRange);
    shownRange = SelectedValue(*comboRadioRange);
    ShowFields(SelectedValue(*comboRadioType), shownRange);
}

void formRadSpecs::buttonOK_Click()
{
    const std::int32_t deckType = SelectedValue(*comboRadioType);
    const std::int32_t range = SelectedValue(*comboRadioRange);
    if (Platform::MsgBox("Exit and save any changes?", Platform::MsgButtons::OKCancel,
                         Platform::MsgIcon::None, "Exit")
        != Platform::MsgResult::OK)
        return;
    // Edits in the visible fields are not in the copy until a list changes or this line runs, so
    // it must precede the assignment below.
    StoreFields(deckType, range);
    // SaveRadSpecs is given only a file name, so the working record is updated before that call.
    WorkingRadSpecs = editRadSpecs;
    // A file that cannot be written is reported; the edits stay in force for this run.
    DidararIVSpecial::SaveRadSpecs(radSpecsFileName);
    accept();
}

void formRadSpecs::buttonCancel_Click()
{
    if (Platform::MsgBox("Exit without saving any changes?", Platform::MsgButtons::OKCancel,
                         Platform::MsgIcon::None, "Exit")
        == Platform::MsgResult::OK)
        reject();
}

void formRadSpecs::buttonReset_Click()
{
    // Resets every deck type, range and point, not just the shown ones, but only in the copy:
    // Cancel still drops the reset. Parts of the record outside BandTable are left as they are.
    for (std::size_t d = 0; d < DeckTypeCount; ++d)
        for (std::size_t r = 0; r < RangeCount; ++r)
            for (std::size_t p = 0; p < TunePointCount; ++p)
                editRadSpecs.BandTable[d][r][p] = DefaultRadSpecs.BandTable[d][r][p];
    ShowFields(shownDeckType, shownRange);
}

void formRadSpecs::FieldDragBegin(FieldArray array, int point)
{
    (void)array;
    (void)point;
}

void formRadSpecs::FieldDragDrop(FieldArray array, int point, RadSpecsNumericField& source)
{
    // The index can come straight from the public DragDrop handlers, so it is checked before Field
    // uses it.
    if (point < 0 || point >= TunePointCount)
        return;
    RadSpecsNumericField& target = Field(array, point);
    // Copies the shown text, not the scaled value, under the target's own limits. The working copy
    // changes only at the next StoreFields.
    target.SetText(source.Text());
    target.setFocus();
}
