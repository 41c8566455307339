/*
 * Translates Qt key events into the numbers that the key handlers work with. KeyCodeOf names the
 * key, ShiftStateOf packs the modifiers into bits, and KeyAsciiOf gives the typed character, using
 * the event's text first and the key only when there is no text. The functions keep no state.
 */
#include "foundation/ui/keys.h"

#include <QKeyEvent>

namespace KeyCodes {

int KeyCodeOf(int qtKey)
{
    // Qt numbers these keys consecutively, so the distance from the first is enough: Key_C gives
    // 65 + 2 = 67, and in the same way F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return KeyF1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return KeyBack;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab; here it is the same key, and Shift shows only in the shift
    // state.
    case Qt::Key_Backtab: return KeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeyReturn;
    case Qt::Key_Shift: return KeyShift;
    case Qt::Key_Control: return KeyControl;
    case Qt::Key_Alt: return KeyMenu;
    case Qt::Key_Pause: return KeyPause;
    case Qt::Key_Escape: return KeyEscape;
    case Qt::Key_Space: return KeySpace;
    case Qt::Key_PageUp: return KeyPageUp;
    case Qt::Key_PageDown: return KeyPageDown;
    case Qt::Key_End: return KeyEnd;
    case Qt::Key_Home: return KeyHome;
    case Qt::Key_Left: return KeyLeft;
    case Qt::Key_Up: return KeyUp;
    case Qt::Key_Right: return KeyRight;
    case Qt::Key_Down: return KeyDown;
    case Qt::Key_Insert: return KeyInsert;
    case Qt::Key_Delete: return KeyDelete;
    case Qt::Key_Katakana: return KeyKatakana;
    default: return 0;
    }
}

int KeyCodeOf(const QKeyEvent& event)
{
    return KeyCodeOf(event.key());
}

int ShiftStateOf(Qt::KeyboardModifiers modifiers)
{
    int shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        shift |= CtrlMask;
    if (modifiers & Qt::AltModifier)
        shift |= AltMask;
    return shift;
}

int KeyAsciiOf(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.size() == 1) {
        const char16_t code = text.at(0).unicode();
        // A character beyond Latin-1 is refused rather than cut down to a wrong code.
        if (code <= 255)
            return code;
        return -1;
    }
    if (!text.isEmpty())
        return -1;
    // Keys whose event carries no text but that type a control character.
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 9;
    default: break;
    }
    // Ctrl with a letter gives its place in the alphabet, so Ctrl+C is 3.
    if ((event.modifiers() & Qt::ControlModifier) && event.key() >= Qt::Key_A
        && event.key() <= Qt::Key_Z)
        return 1 + (event.key() - Qt::Key_A);
    return -1;
}

} // namespace KeyCodes
