/*
 * Gives a line edit the key, focus, double-click and drop events its windows handle, and converts
 * byte text and twips for them. A character key goes to KeyPressHandler by reference before the
 * line edit acts on it, so the handler can drop or replace it; PressKey applies the same idea to a
 * bare code. The focus and double-click overrides let QLineEdit finish first and then emit, so
 * slots see the box already updated. The three drag overrides share one test that separates field
 * drags from ordinary text drags.
 */
#include "terminal/ui/terminalcontrols.h"

#include "foundation/convert.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/textnum.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace TerminalUi {

QString ToWidget(const std::string& bytes)
{
    // Latin-1 maps bytes 0..255 to the code points of the same number, and the explicit length
    // keeps zero bytes inside the text.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string FromWidget(const QString& text)
{
    // Characters above 255 have no Latin-1 byte, so only text within 0..255 survives the round
    // trip.
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

int Px(int twips)
{
    // Dividing as double leaves the fraction for CLng to deal with; integer division would cut it
    // off first. A failed conversion gives 0.
    return Convert::CLng(static_cast<double>(twips) / 15.0).value_or(0);
}

int Twips(int pixels)
{
    return pixels * 15;
}

} // namespace TerminalUi

namespace {

bool IsControlDrag(const QMimeData* data, QObject* source)
{
    // Qt reports a null source for a drag from another application, so the cast admits only drags
    // begun by a widget of this program.
    return data != nullptr && data->hasFormat(DragCopy::MimeType)
           && qobject_cast<QWidget*>(source) != nullptr;
}

} // namespace

TerminalTextBox::TerminalTextBox(QWidget* parent) : QLineEdit(parent)
{
    setAcceptDrops(true);
}

std::string TerminalTextBox::Text() const
{
    return TerminalUi::FromWidget(text());
}

void TerminalTextBox::SetText(const std::string& text)
{
    const QString shown = TerminalUi::ToWidget(text);
    // Setting equal text would still move the cursor and clear the selection and undo history.
    if (shown != this->text())
        setText(shown);
}

void TerminalTextBox::PressKey(int keyAscii)
{
    if (keyAscii < 0 || keyAscii > 255)
        return;
    int code = keyAscii;
    // Not run through Guarded, so an exception from the handler reaches the caller of PressKey.
    if (KeyPressHandler)
        KeyPressHandler(code);
    if (code == 0)
        return;
    if (code == 8) {
        backspace();
        return;
    }
    if (code >= 32)
        insert(QString(QChar(static_cast<char16_t>(code))));
}

void TerminalTextBox::keyPressEvent(QKeyEvent* event)
{
    const int ascii = KeyCodes::KeyAsciiOf(*event);
    if (ascii >= 0 && KeyPressHandler) {
        int code = ascii;
        // If the handler throws before changing code, the key goes on as typed.
        TerminalUi::Guarded([&] { KeyPressHandler(code); });
        if (code == 0) {
            event->accept();
            return;
        }
        // The event still carries the original character, so the replacement is inserted here and
        // the event stops. With 97 changed to 65, "A" appears and "a" does not.
        if (code != ascii && code >= 32 && code <= 255) {
            insert(QString(QChar(static_cast<char16_t>(code))));
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TerminalTextBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    emit DblClick();
}

void TerminalTextBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    emit GotFocus();
}

void TerminalTextBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    emit LostFocus();
}

void TerminalTextBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (IsControlDrag(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        QLineEdit::dragEnterEvent(event);
}

void TerminalTextBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (IsControlDrag(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        QLineEdit::dragMoveEvent(event);
}

void TerminalTextBox::dropEvent(QDropEvent* event)
{
    if (!IsControlDrag(event->mimeData(), event->source())) {
        QLineEdit::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    // The cast cannot give null here, because IsControlDrag made the same cast on this source.
    emit DragDrop(qobject_cast<QWidget*>(event->source()));
}
