// What the test windows share: controls made with their control names and captions, text
// between the program's bytes and the widgets, a text field that takes part in drag and
// drop, and the services of the main window the windows reach through registered calls.
#pragma once

#include "modem/records.h"

#include <QLineEdit>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollBar;
class QWidget;
class TextNum;
class ToolWindow;

namespace LinkTestWindows {

// What the main window provides to the test windows. A service left empty is skipped.
struct Services {
    // The status bar's resend counter: True counts up, False empties it.
    std::function<void(bool count)> incrementTestNumber;
    // The read-current-parameters service: reads unit dstID's parameter set in parmMode into
    // TransferParms and then calls done(parmsWereFound, typeMismatch). A read that is under way
    // is ended first. The service hands the focus back to requester when the read ends.
    std::function<void(ToolWindow* requester, std::int16_t parmMode, UnitAddress dstID,
                       std::function<void(bool parmsWereFound, bool typeMismatch)> done)>
        readCurrentParms;
    // A text for the receive pane of a terminal window (by TerminalKind) when it is loaded.
    std::function<void(int terminalKind, const std::string& text)> terminalRxSpecial;
};

void SetServices(Services services);
const Services& CurrentServices();

// Program text (bytes) for a widget and back.
QString ToWidget(const std::string& text);
std::string FromWidget(const QString& text);

// A push button with its control name and caption ("&" marks the access key).
QPushButton* MakeButton(QWidget& parent, const char* objectName, const char* caption);
// A descriptive caption ("labelGeneral"), and a label that shows a value.
QLabel* MakeCaption(QWidget& parent, const char* caption);
QLabel* MakeValueLabel(QWidget& parent, const char* objectName, const char* text);
// A horizontal scroll bar with its limits and steps.
QScrollBar* MakeScrollBar(QWidget& parent, const char* objectName, int minimum, int maximum,
                          int smallChange, int largeChange);
// A numeric field for a count up to 4294967295 ("# of ... to Send"): steps 1, 10, 100, 1000,
// text "0", its drag and drop wired to the drag-copy convention.
TextNum* MakeCountField(QWidget& parent, const char* objectName);
// Caption and control on one row of a grid.
void AddRow(QGridLayout& grid, int row, QLabel* caption, QWidget* control);
// Caption and a scroll bar with the label that shows its value beside it on one row of a grid.
void AddScrollRow(QGridLayout& grid, int row, QLabel* caption, QScrollBar* scroll, QLabel* value);
// The window's buttons side by side, in order.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);

// A text field that selects its text on focus, starts a drag of itself on a double-click and
// takes the text of a control dropped on it.
class DragTextBox : public QLineEdit {
    Q_OBJECT

public:
    explicit DragTextBox(QWidget* parent = nullptr);
    void HandleDrop(QWidget* source);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace LinkTestWindows
