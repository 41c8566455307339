// A window the program shows modally, one instance for the run: created on first use, loaded
// each time it is shown and unloaded when its modal display ends. Such a window keeps no
// settings. Form is the window class itself.
#pragma once

#include "platform/widgetdialogs.h"

#include <QDialog>
#include <QPointer>

#include <string>

template <class Form>
class ModalForm : public QDialog {
public:
    using QDialog::QDialog;

    // The one window of the run (created on first use) and its release.
    static Form& Instance()
    {
        QPointer<Form>& instance = Slot();
        if (instance.isNull())
            instance = new Form();
        return *instance;
    }
    static void DestroyInstance() { delete Slot().data(); }

    // Loads the window and shows it modally; returns when it has unloaded.
    void ShowModal()
    {
        if (loaded)
            return;
        Form_Load();
        Platform::ExecModalWindow(*this);
        // Closed by other means than its own unload (the window manager): still unload.
        if (loaded)
            Form_Unload();
    }

    void RestoreFormParameters(const std::string&, const std::string&) {}
    void SaveFormParameters(const std::string&, const std::string&) {}

    virtual void Form_Load() = 0;
    virtual void Form_Unload() = 0;

    bool loaded = false;

private:
    static QPointer<Form>& Slot()
    {
        static QPointer<Form> instance;
        return instance;
    }
};
