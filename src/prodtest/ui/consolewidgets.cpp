/*
 * Converts between program text and widget text, builds configured labels and numeric fields, and
 * lets callers work with a combo box through item data instead of positions. Text written through
 * SetLabel, InsertItem and SetCaption passes through ToQt. ComboListControl and ButtonCaption hold
 * only a reference to their widget, so the widget must outlive them. Filling a list blocks its
 * signals, while choosing an entry lets them through.
 */
#include "prodtest/ui/consolewidgets.h"

#include "foundation/ui/textnum.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>

namespace ConsoleWidgets {

QString ToQt(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQt(const QString& text)
{
    // Characters outside Latin-1 have no byte of their own and do not survive this conversion.
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QLabel* MakeLabel(QWidget& parent, const char* objectName, const char* caption)
{
    auto* label = new QLabel(QString::fromLatin1(caption), &parent);
    // Labels show text a DDE partner or a modem supplies: as it is, never as markup.
    label->setTextFormat(Qt::PlainText);
    if (objectName != nullptr)
        label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

void SetLabel(QLabel* label, const std::string& text)
{
    if (label != nullptr)
        label->setText(ToQt(text));
}

TextNum* MakeNumber(QWidget& parent, const char* objectName, int numType, double minimum,
                    double maximum, int maxLength, double step, double pageStep, bool takesDrops)
{
    auto* field = new TextNum(&parent);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setNumtype(numType);
    field->setNummin(minimum);
    field->setNummax(maximum);
    field->setMaxlength(maxLength);
    field->SetSteps(step, pageStep);
    // The field is also the context object, so the connection ends with it and the captured
    // pointer cannot dangle.
    QObject::connect(field, &TextNum::BeginDrag, field, [field] { field->Drag(); });
    if (takesDrops) {
        QObject::connect(field, &TextNum::DragDrop, field,
                         [field](QWidget* source, QPoint) { DragCopy::DropText(field, source); });
    }
    return field;
}

TextNum* MakeFrequency(QWidget& parent, const char* objectName, bool takesDrops)
{
    TextNum* field = MakeNumber(parent, objectName, TextNum::TypeFrequency, 100, 999, 10, 0.01, 0.1,
                                takesDrops);
    field->setNumformat("0.000000");
    // MakeNumber set only two steps; this call repeats them and adds the two larger ones.
    field->SetSteps(0.01, 0.1, 1.0, 10.0);
    return field;
}

void SelectOption(QRadioButton& option)
{
    if (!option.isChecked())
        option.setChecked(true);
}

std::optional<std::int32_t> SelectedItemData(const QComboBox& combo)
{
    if (combo.currentIndex() < 0)
        return std::nullopt;
    bool ok = false;
    // An entry whose data is missing or not a number clears ok and counts as no selection.
    const int value = combo.currentData().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

void SelectByItemData(QComboBox& combo, std::int32_t value)
{
    if (combo.count() == 0)
        return;
    const int index = combo.findData(value);
    // With item data 0, 1 and 2 and value 7, findData gives -1 and index 3 - 1 = 2 is selected.
    combo.setCurrentIndex(index >= 0 ? index : combo.count() - 1);
}

bool SelectExactItemData(QComboBox& combo, std::int32_t value)
{
    const int index = combo.findData(value);
    if (index < 0)
        return false;
    combo.setCurrentIndex(index);
    return true;
}

int ComboListControl::Count() const
{
    return combo_.count();
}

void ComboListControl::Clear()
{
    const QSignalBlocker block(&combo_);
    combo_.clear();
}

void ComboListControl::InsertItem(int position, const std::string& text, std::int32_t value)
{
    const QSignalBlocker block(&combo_);
    const int selected = combo_.currentIndex();
    // A position outside 0 to Count() appends the entry.
    const int at = position < 0 || position > combo_.count() ? combo_.count() : position;
    combo_.insertItem(at, ToQt(text), value);
    // Keeps the same entry selected: with 2 selected, inserting at 1 moves it to 3 and inserting
    // at 3 leaves 2. Qt selects the first entry put into an empty combo box by itself, so -1 is
    // set back here, still under the blocker.
    combo_.setCurrentIndex(selected < 0 ? -1 : (at <= selected ? selected + 1 : selected));
}

std::int32_t ComboListControl::ItemValue(int index) const
{
    // A result of 0 can also be a real item value, so callers cannot tell a bad index by it.
    if (index < 0 || index >= combo_.count())
        return 0;
    return combo_.itemData(index).toInt();
}

int ComboListControl::SelectedIndex() const
{
    return combo_.currentIndex();
}

void ComboListControl::SetSelectedIndex(int index)
{
    // An index outside the list is ignored, so -1 does not clear the selection.
    if (index >= 0 && index < combo_.count())
        combo_.setCurrentIndex(index);
}

void ButtonCaption::SetCaption(const std::string& caption)
{
    button_.setText(ToQt(caption));
}

} // namespace ConsoleWidgets
