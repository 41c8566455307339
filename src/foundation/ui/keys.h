// Key codes and shift states as the windows' key handlers see them.
//
// Key-down handlers get a key code (the virtual key number: letters are their upper-case
// character codes, digits their character codes, F1 is 112 ...) and a shift state (Shift 1,
// Ctrl 2, Alt 4, added together). A handler that sets the key code to 0 consumes the key.
// Key-press handlers get a character code 0..255 by reference; 0 discards the character.
#pragma once

#include <Qt>

class QKeyEvent;

namespace KeyCodes {

inline constexpr int KeyBack = 8;
inline constexpr int KeyTab = 9;
inline constexpr int KeyReturn = 13;
inline constexpr int KeyShift = 16;
inline constexpr int KeyControl = 17;
inline constexpr int KeyMenu = 18; // Alt
inline constexpr int KeyPause = 19;
inline constexpr int KeyEscape = 27;
inline constexpr int KeySpace = 32;
inline constexpr int KeyPageUp = 33;
inline constexpr int KeyPageDown = 34;
inline constexpr int KeyEnd = 35;
inline constexpr int KeyHome = 36;
inline constexpr int KeyLeft = 37;
inline constexpr int KeyUp = 38;
inline constexpr int KeyRight = 39;
inline constexpr int KeyDown = 40;
inline constexpr int KeyInsert = 45;
inline constexpr int KeyDelete = 46;
inline constexpr int KeyF1 = 112; // F2 .. F12 follow: KeyF1 + n - 1
inline constexpr int KeyF5 = 116;
inline constexpr int KeyF6 = 117;
inline constexpr int KeyF7 = 118;
inline constexpr int KeyF9 = 120;
inline constexpr int KeyF10 = 121;
inline constexpr int KeyKatakana = 0xF1; // the Katakana key of a Japanese keyboard

// Shift-state bits.
inline constexpr int ShiftMask = 1;
inline constexpr int CtrlMask = 2;
inline constexpr int AltMask = 4;

// The key code of a Qt key (0 for keys without one).
int KeyCodeOf(int qtKey);
inline int KeyCodeOf(Qt::Key qtKey) { return KeyCodeOf(static_cast<int>(qtKey)); }
int KeyCodeOf(const QKeyEvent& event);
// Shift 1 + Ctrl 2 + Alt 4 of the modifiers.
int ShiftStateOf(Qt::KeyboardModifiers modifiers);
// The character code of a key press: the Latin-1 code of the event's text (Enter 13,
// Backspace 8, Escape 27, Ctrl+letter 1..26); -1 when the key types no character of 0..255.
int KeyAsciiOf(const QKeyEvent& event);

} // namespace KeyCodes
