/*
 * Builds named controls for the diagnostics windows and converts between their text and program
 * bytes. Each control is created as a child of the given parent, which owns and deletes it, so
 * callers keep plain pointers. Text passes through ToQt and FromQt, one Latin-1 character for each
 * byte. The rest sets option buttons from code, reads combo boxes and lays out a window.
 */
#include "diagnostics/ui/diagwidgets.h"

#include "foundation/ui/textnum.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QVariant>

namespace DiagWidgets {

QString ToQt(const std::string& text)
{
    // The explicit length keeps zero bytes inside the text; byte 0xB0 becomes U+00B0, so all 256
    // byte values survive the way back.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQt(const QString& text)
{
    // Characters above U+00FF have no Latin-1 byte and do not survive this conversion.
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QLabel* MakeLabel(QWidget& parent, const char* objectName, const char* caption)
{
    auto* label = new QLabel(QString::fromLatin1(caption), &parent);
    label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

QCheckBox* MakeCheck(QWidget& parent, const char* objectName, const char* caption)
{
    auto* check = new QCheckBox(QString::fromLatin1(caption), &parent);
    check->setObjectName(QString::fromLatin1(objectName));
    return check;
}

QRadioButton* MakeOption(QWidget& parent, const char* objectName, const char* caption)
{
    auto* option = new QRadioButton(QString::fromLatin1(caption), &parent);
    option->setObjectName(QString::fromLatin1(objectName));
    return option;
}

QGroupBox* MakeFrame(QWidget& parent, const char* objectName, const char* caption)
{
    auto* frame = new QGroupBox(QString::fromLatin1(caption), &parent);
    frame->setObjectName(QString::fromLatin1(objectName));
    return frame;
}

TextNum* MakeTextNum(QWidget& parent, const char* objectName, int numType, double minimum,
                     double maximum, int maxLength, double step, double pageStep,
                     const char* initialText, bool takesDrops)
{
    auto* field = new TextNum(&parent);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setNumtype(numType);
    field->setNummin(minimum);
    field->setNummax(maximum);
    field->setMaxlength(maxLength);
    field->SetSteps(step, pageStep);
    field->setText(QString::fromLatin1(initialText));
    QObject::connect(field, &TextNum::BeginDrag, field, [field] { field->Drag(); });
    // The field is also the context object of both connections, so they end when it is deleted.
    if (takesDrops)
        QObject::connect(field, &TextNum::DragDrop, field,
                         [field](QWidget* source, QPoint) { DragCopy::DropText(field, source); });
    return field;
}

void SetOption(QRadioButton& option, bool value)
{
    // Setting, or clearing a button that is already clear, needs no detour. Qt signals toggled
    // only when the state really changes, so setting a chosen button again calls no handler.
    if (value || !option.isChecked()) {
        option.setChecked(value);
        return;
    }
    // An exclusive option cannot be cleared on its own.
    const bool exclusive = option.autoExclusive();
    option.setAutoExclusive(false);
    option.setChecked(false);
    option.setAutoExclusive(exclusive);
}

std::int16_t ItemData(const QComboBox& combo, int index)
{
    if (index < 0 || index >= combo.count())
        return 0;
    bool ok = false;
    const int value = combo.itemData(index).toInt(&ok);
    // An entry without a number, or with one that does not fit 16 bits such as 40000, gives 0, the
    // same as an index outside the list.
    if (!ok || value < INT16_MIN || value > INT16_MAX)
        return 0;
    return static_cast<std::int16_t>(value);
}

std::string ComboText(const QComboBox& combo)
{
    return FromQt(combo.currentText());
}

void LayoutAboveButtons(QWidget& window, QLayout* body, std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    for (QPushButton* button : buttons)
        row->addWidget(button);
    // Constructing the layout on the window installs it there, so the window must not have a
    // layout yet; body and row then belong to it.
    auto* layout = new QVBoxLayout(&window);
    layout->addLayout(body);
    layout->addLayout(row);
}

} // namespace DiagWidgets
