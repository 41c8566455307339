// Small pieces the diagnostics windows share: building their controls with the control
// names and captions they are known by, reading combo boxes as the windows use them, the
// numeric fields' drag copy, and the busy pointer.
#pragma once

#include <QRadioButton>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;
class TextNum;

namespace DiagWidgets {

// Program text (bytes) as a widget shows it, and back.
QString ToQt(const std::string& text);
std::string FromQt(const QString& text);

QLabel* MakeLabel(QWidget& parent, const char* objectName, const char* caption);
QCheckBox* MakeCheck(QWidget& parent, const char* objectName, const char* caption);
QRadioButton* MakeOption(QWidget& parent, const char* objectName, const char* caption);
QGroupBox* MakeFrame(QWidget& parent, const char* objectName, const char* caption);

// A numeric field with its kind, limits, most characters, steps and initial text; its drag
// notification starts a drag of the field and, when takesDrops, a control dropped on it gives
// it its text (and the focus).
TextNum* MakeTextNum(QWidget& parent, const char* objectName, int numType, double minimum,
                     double maximum, int maxLength, double step, double pageStep,
                     const char* initialText, bool takesDrops = true);

// Sets an option button from code. Setting it raises its click as the operator's click would;
// clearing a lone option (one without partners in its frame) is possible too.
void SetOption(QRadioButton& option, bool value);

// The window's layout: body above a row of its buttons, side by side in order.
void LayoutAboveButtons(QWidget& window, QLayout* body, std::initializer_list<QPushButton*> buttons);

// Calls window's handler when option becomes the chosen one of its frame.
template <typename Window>
void OnChosen(QRadioButton* option, Window* window, void (Window::*handler)())
{
    QObject::connect(option, &QRadioButton::toggled, window, [window, handler](bool on) {
        if (on)
            (window->*handler)();
    });
}

// The item data of entry index (the short ID the entry carries); 0 outside the list.
std::int16_t ItemData(const QComboBox& combo, int index);
// The text of a combo box (its edit text when it has one) as bytes.
std::string ComboText(const QComboBox& combo);

} // namespace DiagWidgets
