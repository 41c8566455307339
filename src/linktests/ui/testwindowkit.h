// What the test windows share: controls made with their control names and captions, text
// between the program's bytes and the widgets, and a text field that takes part in drag and
// drop.
#pragma once

#include <QLineEdit>
#include <QString>

#include <initializer_list>
#include <string>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollBar;
class QWidget;
class TextNum;

namespace LinkTestWindows {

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
