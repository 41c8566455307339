// Small pieces the modem windows share: program text into labels, and building the
// buttons and timers of a window with their control names.
#pragma once

#include <QString>

#include <string>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class ToolWindow;

namespace ModemWindowKit {

// Program text (bytes, lines ending CR LF) as a widget shows it: Latin-1, LF line ends.
QString ToWidgetText(const std::string& text);
// A label's caption set from program text.
void SetCaption(QLabel& label, const std::string& text);

// A push button named after its control, with its caption (an "&" marks the accelerator).
QPushButton* MakeButton(QWidget& parent, const char* objectName, const char* caption);
// A window timer, disabled, with its design interval; the window stops it when it unloads.
QTimer* MakeTimer(ToolWindow& window, const char* objectName, int intervalMs);

} // namespace ModemWindowKit
