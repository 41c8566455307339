// Small pieces the terminal and port windows share: a text box with the events the windows
// handle (key press with the character code, double-click, focus in and out, drops of other
// fields), byte text at widgets, twips, and handlers that never let an exception out.
#pragma once

#include <QLineEdit>
#include <QString>

#include <exception>
#include <functional>
#include <string>

class QWidget;

namespace TerminalUi {

// Text bytes (one char per byte) as a widget shows them, and back.
QString ToWidget(const std::string& bytes);
std::string FromWidget(const QString& text);

// Layout measures given in twips as pixels (15 twips a pixel), and back.
int Px(int twips);
int Twips(int pixels);

// Runs a handler; an exception it throws ends the handler and goes no further.
template <typename Fn>
void Guarded(Fn&& fn) noexcept
{
    try {
        fn();
    } catch (const std::exception& error) {
        qWarning("handler: %s", error.what());
    } catch (...) {
        qWarning("handler: unknown error");
    }
}

} // namespace TerminalUi

// A plain text box that raises the events the terminal windows handle.
class TerminalTextBox : public QLineEdit {
    Q_OBJECT

public:
    explicit TerminalTextBox(QWidget* parent = nullptr);

    // Runs before the box acts on a character key (code 0..255, by reference): 0 discards
    // the key, another code types that character instead.
    std::function<void(int& keyAscii)> KeyPressHandler;

    // The text as bytes, and setting it from bytes (Change follows when it differs).
    std::string Text() const;
    void SetText(const std::string& text);

    // Applies a key as the operator's key press would (tests).
    void PressKey(int keyAscii);

signals:
    void DblClick();
    void GotFocus();
    void LostFocus();
    void DragDrop(QWidget* source);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
