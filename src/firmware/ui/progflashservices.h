// What the firmware programming window needs of the rest of the program, reached through
// small registered seams so that this library does not depend on the main window:
//   - the main window's status bar and its "Save Data File As" command,
//   - the Primary terminals, emptied before the run command in engineering debug runs,
//   - the two parameter services (read the modem's parameters; run a parameter job), whose
//     results come back to the window as UpdateParms and ProgrammingComplete.
// Nothing registered: the main window's calls do nothing, and the parameter requests go to
// the program's own parameter windows (parmwindowslink.h).
#pragma once

#include <cstdint>
#include <functional>

class formProgFlash;

namespace ProgFlashServices {

// The main window's part in a programming job.
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    // Status-bar test-number panel: true counts a resent request, false empties it.
    virtual void IncrementTestNumber(bool tmpFlag) = 0;
    // Status-bar file panel: shows the current data file name.
    virtual void DisplayFilenames() = 0;
    // File > "Save Data File As": lets the operator save UserParms as a parameter data file.
    virtual void SaveFileAs() = 0;
};

// The parameter services a programming job chains to.
class ParameterLink {
public:
    virtual ~ParameterLink() = default;
    // Reads the parameters of the modem on the cable (unit 0): parmMode 1 the parameter set,
    // 2 with the deck channel table. The reader unloads an earlier read first and, when it
    // ends, calls window.UpdateParms (TransferParms then holds the set read).
    virtual void ReadCurrentParms(formProgFlash& window, std::int32_t parmMode) = 0;
    // Runs a job of the parameter job dialog for unit 0 with autoStart and autoReset on,
    // promptProgChans and check4ParmChanges off: parmMode 2 factory defaults, 8 the automatic
    // copy of UserParms after flashing. The dialog ends by calling window.ProgrammingComplete.
    virtual void RunParmJob(formProgFlash& window, std::int32_t parmMode,
                            std::int32_t zovaShortID) = 0;
};

// Registration (nullptr: none). The caller keeps ownership.
void RegisterMainWindow(MainWindowLink* mainWindow);
MainWindowLink* RegisteredMainWindow();
// Another set of parameter services (tests); nullptr returns to the parameter windows.
void RegisterParameterServices(ParameterLink* services);
ParameterLink* RegisteredParameterServices();
// Empties the Primary ASCII and hex terminals' received text and the shared terminal line
// counter (only those terminals that are loaded). Empty function: nothing to do.
void SetClearPrimaryTerminals(std::function<void()> clear);

// The calls the window makes.
void IncrementTestNumber(bool tmpFlag);
void DisplayFilenames();
void SaveFileAs();
void ClearPrimaryTerminals();

} // namespace ProgFlashServices
