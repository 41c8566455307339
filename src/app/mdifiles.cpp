// The main window's file commands: the parameter data file (open, save, save as, import of
// an older setup file), the test file (open, save, save as), the choice of the firmware and
// boot-code files, and the checks and prompts in front of a firmware programming run.

#include "app/appstate.h"
#include "app/mdimain.h"
#include "firmware/ui/progflashcommands.h"
#include "foundation/general.h"
#include "paramui/ui/parmwindows.h"
#include "params/modemparmimage.h"
#include "params/parmfile.h"
#include "params/setupimport.h"
#include "params/testfile.h"
#include "platform/dialogs.h"
#include "radio/radspecs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Moves the shared records UserParms and TestRadSpecs between files and the editor windows, with
// the current file names held in AppState. A FileCommand describes one dialog, and ChooseFile runs
// it. Opening a data or test file loads the record first, and only then changes the remembered
// name and refreshes the editor. Saving goes the other way: the editor's edits are taken into the
// record before it is written. The programming commands that need files check that they are
// present before ProgFlashCommands takes over.
struct MDIMain::FileCommand {
    Platform::FileDialogMode mode;
    const char* title;
    const char* filter;
    const char* defaultExtension;
};

namespace {

constexpr const char* DataFilter = "All Files (*.*)|*.*|Data Files (*.dat)|*.dat";
constexpr const char* SetupFilter = "All Files (*.*)|*.*|Data Files (*.cvr)|*.cvr";
constexpr const char* TestFilter = "All Files (*.*)|*.*|Test Files (*.tst)|*.tst";
constexpr const char* ProgramFilter = "All Files (*.*)|*.*|Program Files (*.bin)|*.bin";

using Mode = Platform::FileDialogMode;

// A file counts as present when its name is not empty and names an existing file. Names
// without a folder are never looked up in the working folder.
bool FilePresent(const std::string& fileName)
{
    if (fileName.empty())
        return false;
    const QString name = QFile::decodeName(QByteArray::fromStdString(fileName));
    // The absolute-path test turns away a bare "default.dat" even if the working folder holds such
    // a file; isFile turns away a folder.
    return QDir::isAbsolutePath(name) && QFileInfo(name).isFile();
}

} // namespace

// Runs the file dialog for one command. currentName only supplies the folder to start in, while
// proposedName fills the name field, so the import can start in the data file's folder yet propose
// a .cvr name. A cancelled dialog and an empty name both come back as nullopt, and the callers
// then change nothing.
std::optional<std::string> MDIMain::ChooseFile(const FileCommand& command,
                                               const std::string& currentName,
                                               const std::string& proposedName)
{
    Platform::FileDialogRequest request;
    request.mode = command.mode;
    request.title = command.title;
    request.filter = command.filter;
    // Each filter text holds two description|pattern pairs; 2 picks the second, the command's own
    // type, for example *.dat rather than *.*.
    request.filterIndex = 2;
    request.defaultExtension = command.defaultExtension;
    // Open dialogs take existing files only; save dialogs ask before replacing one.
    request.fileMustExist = command.mode == Mode::Open;
    request.overwritePrompt = command.mode == Mode::Save;
    request.initialFolder = General::GetPathPart(currentName);
    request.fileName = proposedName;
    std::optional<std::string> chosen = Platform::FileDialog(request);
    if (!chosen || chosen->empty())
        return std::nullopt;
    return chosen;
}

void MDIMain::menuFileOpen_Click()
{
    static const FileCommand command{Mode::Open, "Open User Data File", DataFilter, "dat"};
    const auto chosen =
        ChooseFile(command, AppState::DataFileName, General::GetFileNamePart(AppState::DataFileName));
    if (!chosen)
        return;
    // A file that fails to load ends the command here, before the remembered name, the status
    // panel and the editor are touched.
    if (!DidararIVSpecial::LoadParmFile(UserParms, *chosen))
        return;
    ParmWindows::UserSetReplaced();
    AppState::DataFileName = *chosen;
    DisplayFilenames();
    if (peerWindows.radioParmsUpdateChanges)
        peerWindows.radioParmsUpdateChanges();
    // MDIForm_Unload writes the data file's name to the settings only with this flag set; the next
    // start then loads that file.
    dataFileOpened = true;
}

void MDIMain::menuFileSave_Click()
{
    // An imported set has a name without a folder, such as site.dat, so FilePresent fails and Save
    // asks for a place through Save As.
    if (!FilePresent(AppState::DataFileName)) {
        menuFileSaveAs_Click();
        return;
    }
    // The editor hands back its edits when they pass its checks; the file is written either way.
    const bool editsTaken = TakeEditorChanges();
    const bool written = DidararIVSpecial::SaveParmFile(AppState::DataFileName, UserParms);
    DisplayFilenames();
    MarkSaved(written, editsTaken);
}

// True means that nothing was kept back: no hook is set, or the hook reports success, as the one
// installed by MDIMain also does when the editor is not loaded.
bool MDIMain::TakeEditorChanges()
{
    return !peerWindows.radioParmsSaveChanges || peerWindows.radioParmsSaveChanges();
}

// Settles dataChanged after a save. Refused edits set it even when the file was written; a
// successful write with all edits taken clears it; a failed write leaves it as it was.
// MDIForm_QueryUnload lets the quit go on after its Save As only if the flag is clear, so clearing
// it too early would lose edits.
void MDIMain::MarkSaved(bool written, bool editsTaken)
{
    // Edits the editor kept back (a channel frequency it refused) are not in the file, and a
    // file that could not be written (the writer has said so) leaves the data unsaved.
    if (!editsTaken)
        dataChanged = true;
    else if (written)
        dataChanged = false;
}

void MDIMain::menuFileSaveAs_Click()
{
    static const FileCommand command{Mode::Save, "Save User Data File As", DataFilter, "dat"};
    const auto chosen =
        ChooseFile(command, AppState::DataFileName, General::GetFileNamePart(AppState::DataFileName));
    if (!chosen)
        return;
    // Edits are taken only after a name is chosen, so cancelling the dialog leaves UserParms as it
    // was, and before the write, so that the file holds them.
    const bool editsTaken = TakeEditorChanges();
    AppState::DataFileName = *chosen;
    const bool written = DidararIVSpecial::SaveParmFile(AppState::DataFileName, UserParms);
    DisplayFilenames();
    MarkSaved(written, editsTaken);
}

void MDIMain::SaveFileAs()
{
    menuFileSaveAs_Click();
}

void MDIMain::menuFileOpenZoruvur_Click()
{
    static const FileCommand command{Mode::Open, "Open User Zoruvur Data File", SetupFilter, "cvr"};
    const auto chosen = ChooseFile(command, AppState::DataFileName,
                                   General::ChangeExtension(AppState::DataFileName, "cvr"));
    if (!chosen)
        return;
    if (!DidararIVSpecial::ImportSetupFile(UserParms, *chosen))
        return;
    ParmWindows::UserSetReplaced();
    // The imported set is named after the setup file, without a folder; nothing is written.
    AppState::DataFileName = General::ChangeExtension(*chosen, "dat");
    DisplayFilenames();
    if (peerWindows.radioParmsUpdateChanges)
        peerWindows.radioParmsUpdateChanges();
}

void MDIMain::menuTestOpen_Click()
{
    static const FileCommand command{Mode::Open, "Open Test File", TestFilter, "tst"};
    const auto chosen =
        ChooseFile(command, AppState::TestFileName, General::GetFileNamePart(AppState::TestFileName));
    if (!chosen)
        return;
    if (!DidararIVSpecial::LoadTransceiverFile(TestRadSpecs, *chosen))
        return;
    AppState::TestFileName = *chosen;
    DisplayFilenames();
    if (peerWindows.prodFreqsUpdateChanges)
        peerWindows.prodFreqsUpdateChanges();
    testFileOpened = true;
}

void MDIMain::menuTestSave_Click()
{
    if (!FilePresent(AppState::TestFileName)) {
        menuTestSaveAs_Click();
        return;
    }
    // The test editor's values must reach TestRadSpecs before the write, or the file would get the
    // record as it stood before the edits.
    if (peerWindows.prodFreqsSaveChanges)
        peerWindows.prodFreqsSaveChanges();
    DidararIVSpecial::SaveTransceiverFile(AppState::TestFileName, TestRadSpecs);
    DisplayFilenames();
    testFileOpened = true;
}

void MDIMain::menuTestSaveAs_Click()
{
    static const FileCommand command{Mode::Save, "Save Test File As", TestFilter, "tst"};
    const auto chosen =
        ChooseFile(command, AppState::TestFileName, General::GetFileNamePart(AppState::TestFileName));
    if (!chosen)
        return;
    AppState::TestFileName = *chosen;
    if (peerWindows.prodFreqsSaveChanges)
        peerWindows.prodFreqsSaveChanges();
    DidararIVSpecial::SaveTransceiverFile(AppState::TestFileName, TestRadSpecs);
    DisplayFilenames();
    testFileOpened = true;
}

void MDIMain::menuProgramSelectFirmware_Click()
{
    static const FileCommand command{Mode::Open, "Select Firmware File", ProgramFilter, "bin"};
    const auto chosen =
        ChooseFile(command, AppState::CodeFileName, General::GetFileNamePart(AppState::CodeFileName));
    if (chosen)
        AppState::CodeFileName = *chosen;
}

void MDIMain::menuProgramSelectBoot_Click()
{
    static const FileCommand command{Mode::Open, "Select Modem Boot File", ProgramFilter, "bin"};
    const auto chosen =
        ChooseFile(command, AppState::BootFileName, General::GetFileNamePart(AppState::BootFileName));
    if (chosen)
        AppState::BootFileName = *chosen;
}

// ---- Firmware programming runs ----------------------------------------------------------

void MDIMain::menuProgramFirmware_Click()
{
    if (!FilePresent(AppState::CodeFileName)) {
        // The operator chooses the command again once the file is selected.
        menuProgramSelectFirmware_Click();
        return;
    }
    ProgFlashCommands::Run(ProgFlashCommand::ProgramFirmware);
}

// Checks the boot file, then the firmware file, and ends after opening the dialog for the first
// one absent. With both absent the operator chooses the command three times: once to select each
// file, and once more to start the run. The question is put each time.
void MDIMain::menuProgramBootCode_Click()
{
    const Platform::MsgResult answer = Platform::MsgBox(
        "Programming Boot Code requires ReProgramming the Firmware!\r\n"
        "Make sure both Files are Selected.\r\n"
        "Do you want to Continue?",
        Platform::MsgButtons::OKCancel, Platform::MsgIcon::None, "Program Boot Code / Firmware");
    if (answer != Platform::MsgResult::OK)
        return;
    if (!FilePresent(AppState::BootFileName)) {
        menuProgramSelectBoot_Click();
        return;
    }
    if (!FilePresent(AppState::CodeFileName)) {
        menuProgramSelectFirmware_Click();
        return;
    }
    ProgFlashCommands::Run(ProgFlashCommand::ProgramBootCodeAndFirmware);
}

void MDIMain::menuProgramUpgradeBootcode_Click()
{
    const Platform::MsgResult answer = Platform::MsgBox(
        "Please contact Customer Service before proceeding further (see Help File - Contact Info).\r\n"
        "Improper completion of this Upgrade Process could result in a Non-Functioning Modem.\r\n"
        "\r\n"
        "Upgrading Requires the Firmware File and Boot Code File (ZoruvurBoot.bin).\r\n"
        "The ZoruvurBoot.bin is included with the Installation of this Program.\r\n"
        "Make sure both Files are Available.\r\n"
        "Do you want to Continue?",
        Platform::MsgButtons::OKCancel, Platform::MsgIcon::Critical, "Upgrade Boot Code",
        2 /* Cancel is the default */);
    if (answer != Platform::MsgResult::OK)
        return;
    // Unlike in menuProgramBootCode_Click, an absent boot file ends the upgrade with a message
    // naming it instead of a selection dialog.
    if (!FilePresent(AppState::BootFileName)) {
        Platform::MsgBox("The Zoruvur Boot Code File, " + AppState::BootFileName + "\r\ncan NOT be found!",
                         Platform::MsgButtons::OK, Platform::MsgIcon::Critical);
        return;
    }
    if (!FilePresent(AppState::CodeFileName)) {
        menuProgramSelectFirmware_Click();
        return;
    }
    ProgFlashCommands::Run(ProgFlashCommand::UpgradeBootCode);
}

// No file name is checked here or in the erase command below, unlike in the programming runs.
void MDIMain::menuProgramReadBootCodeVer_Click()
{
    ProgFlashCommands::Run(ProgFlashCommand::ReadBootCodeVersion);
}

void MDIMain::menuEngEraseParameters_Click()
{
    ProgFlashCommands::Run(ProgFlashCommand::EraseParameters);
}
