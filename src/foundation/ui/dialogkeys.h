// Enter and Escape in a tool window, as in a dialog box.
//
// QPushButton::setDefault only acts inside a QDialog; a tool window is a plain widget in an MDI
// sub-window, so the window installs this filter instead. A key that no control of the window
// used itself (a multi-line text box keeps its Enter, an open list keeps its Escape) reaches the
// window and is handled here:
//   Enter (Return, or Enter of the keypad)  presses the button that has the focus when a push
//           button of the window has it, else the window's default button (setDefault(true));
//   Escape  presses the window's cancel button (SetCancelButton).
// A button that is disabled or hidden is not pressed; the key is used up all the same, so it
// does not go on to the main window.
#pragma once

#include <QObject>

class QAbstractButton;
class QPushButton;
class QWidget;

class DialogKeys final : public QObject {
    Q_OBJECT

public:
    // Installs the filter on the window (once; the filter is a child of the window).
    static void Install(QWidget& window);

    // Makes the button the cancel button of its window (Escape presses it).
    static void SetCancelButton(QAbstractButton& button);
    static bool IsCancelButton(const QAbstractButton& button);
    // The window's default button (setDefault(true)) among its own controls; nullptr when it
    // has none.
    static QPushButton* DefaultButtonOf(const QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DialogKeys(QWidget& window);
    QPushButton* DefaultButton() const;
    QAbstractButton* CancelButton() const;

    QWidget& window_;
};
