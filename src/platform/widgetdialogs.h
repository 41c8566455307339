// The widget implementation of the dialog services (QMessageBox, QInputDialog, QFileDialog).
#pragma once

#include "platform/dialogs.h"

#include <QString>

class QDialog;
class QObject;

namespace Platform {

class WidgetDialogService final : public DialogService {
public:
    MsgResult MsgBox(const MsgBoxRequest& request) override;
    std::optional<std::string> InputBox(const InputBoxRequest& request) override;
    std::optional<std::string> FileDialog(const FileDialogRequest& request) override;
};

// Installs one process-wide WidgetDialogService; main() calls it once the QApplication exists.
void InstallWidgetDialogs();

// Shows a window of the program's own modally and returns its result. While it is open it counts
// as an open box (ModalWindowOpened): every box the program asks for meanwhile, other than the
// window's own, waits until the operator has closed it.
int ExecModalWindow(QDialog& dialog);

// Which window open through ExecModalWindow an event for receiver is the own code of (the
// window itself, or one of its widgets, timers or boxes): its place among those open, 1 the first
// opened; 0 none's.
int ModalWindowOf(const QObject* receiver);

// The Qt name-filter list for a filter in the "desc|patterns|..." form
// ("Text (*.txt);;All (*)"); "*.*" becomes "*" so that names without a dot are shown too.
QString QtNameFilters(const std::string& filter);

} // namespace Platform
