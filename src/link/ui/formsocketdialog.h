// The socket connection dialog's window: a modal dialog without caption text showing three
// lines of text and a Cancel button while its SocketDialogJob does the work. It sees key
// presses before its controls: Escape without Shift, Ctrl or Alt ends the wait.
#pragma once

#include "link/socketdialog.h"

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

class formSocketDialog final : public QDialog {
public:
    explicit formSocketDialog(SocketDialogJob& job, QWidget* parent = nullptr);

    // Shows the dialog modally with this text: load, activation (the job), unload.
    void Run(const std::string& labelText);

    // Event handlers.
    void Form_Load();
    void Form_Activate();
    void buttonCancel_Click();
    void Form_KeyDown(int keyCode, Qt::KeyboardModifiers shift);
    void Form_Unload();

    QLabel* labelDialog() const { return labelDialog_; }
    QPushButton* buttonCancel() const { return buttonCancel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    SocketDialogJob& job_;
    QLabel* labelDialog_;
    QPushButton* buttonCancel_;
    bool finished_ = false;
};

namespace LinkUi {
// Makes the link objects show formSocketDialog for their socket operations.
void InstallSocketDialog();
} // namespace LinkUi
