// The widget implementation of the dialog services (QMessageBox, QInputDialog, QFileDialog).
#pragma once

#include "platform/dialogs.h"

#include <QString>

namespace Platform {

class WidgetDialogService final : public DialogService {
public:
    MsgResult MsgBox(const MsgBoxRequest& request) override;
    std::optional<std::string> InputBox(const InputBoxRequest& request) override;
    std::optional<std::string> FileDialog(const FileDialogRequest& request) override;
};

// Installs one process-wide WidgetDialogService; main() calls it once the QApplication exists.
void InstallWidgetDialogs();

// The Qt name-filter list for a filter in the "desc|patterns|..." form
// ("Text (*.txt);;All (*)"); "*.*" becomes "*" so that names without a dot are shown too.
QString QtNameFilters(const std::string& filter);

} // namespace Platform
