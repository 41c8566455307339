/*
 * Builds the controls of the test windows and carries text between program bytes and Qt strings.
 * The makers give every control a parent, which then owns it, and the row helpers place finished
 * controls in a grid or layout. Drag and drop works between controls of this program: a
 * double-click starts a drag, the enter, move and drop events apply one shared test, and an
 * accepted drop ends in DragCopy::DropText. Work that must not run inside a widget's own event is
 * put off with a zero timer.
 */
#include "linktests/ui/testwindowkit.h"

#include "foundation/ui/textnum.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>


namespace LinkTestWindows {

namespace {

bool IsControlDrag(const QMimeData* data, const QObject* source)
{
    // Qt reports a null source for a drag from another application, and the cast then gives null,
    // so such a drag is refused even if it offers the right format.
    return data != nullptr && data->hasFormat(DragCopy::MimeType) &&
           qobject_cast<const QWidget*>(source) != nullptr;
}

} // namespace

QString ToWidget(const std::string& text)
{
    // Latin-1 maps each byte 0 to 255 to the character of the same number, so no byte value is
    // lost. Passing the size keeps text after an embedded NUL.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromWidget(const QString& text)
{
    // A character above U+00FF has no Latin-1 byte and does not survive this step; text that came
    // through ToWidget does.
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QPushButton* MakeButton(QWidget& parent, const char* objectName, const char* caption)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), &parent);
    button->setObjectName(QString::fromLatin1(objectName));
    // In a dialog an auto-default button can be pressed by Enter; turning this off keeps Enter in
    // a field from setting off a command.
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeCaption(QWidget& parent, const char* caption)
{
    auto* label = new QLabel(QString::fromLatin1(caption), &parent);
    label->setObjectName("labelGeneral");
    return label;
}

QLabel* MakeValueLabel(QWidget& parent, const char* objectName, const char* text)
{
    auto* label = new QLabel(QString::fromLatin1(text), &parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(90);
    // One line of value: the box keeps its height when its row is given more.
    label->setSizePolicy(label->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    return label;
}

QScrollBar* MakeScrollBar(QWidget& parent, const char* objectName, int minimum, int maximum,
                          int smallChange, int largeChange)
{
    auto* bar = new QScrollBar(Qt::Horizontal, &parent);
    bar->setObjectName(QString::fromLatin1(objectName));
    bar->setRange(minimum, maximum);
    bar->setSingleStep(smallChange);
    bar->setPageStep(largeChange);
    bar->setMinimumWidth(120);
    return bar;
}

TextNum* MakeCountField(QWidget& parent, const char* objectName)
{
    auto* field = new TextNum(&parent);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setNumtype(TextNum::TypeUnsigned32);
    field->setNummin(0);
    // 4294967295 is the largest unsigned 32-bit value and has ten digits, which is why the length
    // limit below is 10.
    field->setNummax(4294967295.0);
    field->setMaxlength(10);
    field->SetSteps(1, 10, 100, 1000);
    field->setText("0");
    QObject::connect(field, &TextNum::BeginDrag, field, [field] {
        // A drag started from the field's own event runs after that event has returned.
        QTimer::singleShot(0, field, [field] { field->Drag(); });
    });
    QObject::connect(field, &TextNum::DragDrop, field,
                     [field](QWidget* source, QPoint) { DragCopy::DropText(field, source); });
    return field;
}

void AddRow(QGridLayout& grid, int row, QLabel* caption, QWidget* control)
{
    grid.addWidget(caption, row, 0);
    grid.addWidget(control, row, 1);
    if (caption != nullptr)
        caption->setBuddy(control);
}

void AddScrollRow(QGridLayout& grid, int row, QLabel* caption, QScrollBar* scroll, QLabel* value)
{
    // Made without a parent; addLayout below hands it to the grid.
    auto* line = new QHBoxLayout;
    line->addWidget(scroll);
    line->addWidget(value);
    grid.addWidget(caption, row, 0);
    grid.addLayout(line, row, 1);
    if (caption != nullptr)
        caption->setBuddy(scroll);
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons)
{
    // The row comes back without a parent, so the caller must add it to a layout, which then owns
    // it.
    auto* row = new QHBoxLayout;
    for (QPushButton* button : buttons)
        row->addWidget(button);
    return row;
}

DragTextBox::DragTextBox(QWidget* parent)
    : QLineEdit(parent)
{
    setAcceptDrops(true);
}

void DragTextBox::HandleDrop(QWidget* source)
{
    DragCopy::DropText(this, source);
}

void DragTextBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    // Waits until the double-click has been fully handled before the drag begins. With this as the
    // timer's context, nothing runs if the box is destroyed first.
    QTimer::singleShot(0, this, [this] { DragCopy::BeginControlDrag(this); });
}

void DragTextBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // A mouse click that gives the focus goes on to place the cursor, which would clear a
    // selection made at once, so the selection is made afterwards.
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

void DragTextBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (IsControlDrag(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragTextBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (IsControlDrag(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragTextBox::dropEvent(QDropEvent* event)
{
    // Checked again before the source is used. QLineEdit's own dropEvent is not called, so the
    // dropped text is not inserted a second time.
    if (!IsControlDrag(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    HandleDrop(qobject_cast<QWidget*>(event->source()));
}

} // namespace LinkTestWindows
