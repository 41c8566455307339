// The main window: a multiple-document frame that hosts every tool window, its menus,
// toolbar and status bar, the data, test and firmware file commands, and the start-up and
// shut-down of the program's user interface.
#pragma once

#include "foundation/ui/mainwindowseam.h"
#include "foundation/ui/toolwindow.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QCloseEvent;
class QToolBar;

// The first main window of the run installs itself as the tool windows' main-window seam
// (mainwindowseam.h) and removes itself when it goes; its side of the seam beyond the status
// bar and the file commands is in mdiseam.cpp.
class MDIMain : public QMainWindow, public MainWindowSeam {
    Q_OBJECT

public:
    // iniFileName overrides the settings file's name (tests); by default it comes from
    // General::GetIniFileName at load and at unload.
    explicit MDIMain(std::optional<std::string> iniFileName = std::nullopt,
                     QWidget* parent = nullptr);
    ~MDIMain() override;

    // Start-up: modes, command line, menus by mode, default file names, settings. Runs once,
    // before the window is shown. commandLine is the text after the program's name.
    void MDIForm_Load(const std::string& commandLine);
    // Acts on the first activation only: the splash screen, then the Primary link is forced
    // open.
    void MDIForm_Activate();
    // The close prompt. Returns true when the close may go on.
    bool MDIForm_QueryUnload();
    // Shut-down: saves the window's section and the file names.
    void MDIForm_Unload();

    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName);
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName);

    // File > Save Data File As, for other windows.
    void SaveFileAs() override;
    // File > Exit, for a window that kept the program open until its job had ended.
    void CloseMainWindow() override;
    // A window's job that writes to a unit has ended: the quit that waits for it goes on.
    void UnitWriteJobEnded() override;
    // Status bar panel 1: True counts the resent-command number up (wrapping at 10000),
    // False empties it.
    void IncrementTestNumber(bool tmpFlag) override;
    // Status bar panel 2: the kind and port number of both links.
    void DisplayComPorts() override;
    // Status bar panel 3: the data file name (and the test file name in production mode).
    void DisplayFilenames() override;

    // ---- The rest of what tool windows ask of the main window (mdiseam.cpp) ------------
    // The read-current-parameters window and the parameter job dialog, for the modem on the
    // cable. Each request has a stand-in on the service's list that tells the requester and
    // hands it the focus back, so a new request made while one runs first ends that one and
    // tells its requester.
    bool ReadCurrentParms(ToolWindow& requester, std::int32_t parmMode, Start start,
                          ParmsReadDone done) override;
    bool RunParmJob(ToolWindow& requester, std::int32_t parmMode, std::int32_t zovaShortID, Start start,
                    ParmJobDone done, const ExpectedUnit& expected = {}) override;
    // The Primary ASCII and hex terminals / any terminal window (TerminalWindows).
    void ClearPrimaryTerminals() override;
    void TerminalRxSpecial(int terminalKind, const std::string& text) override;
    // The comment/short-ID window and the production-frequency editor.
    void CommentIdUpdateChanges() override;
    void ProdFreqsUpdateChanges() override;
    void ProdFreqsSaveChanges() override;
    // The DAC values editor and the Packet Test window.
    void ShowDacValues() override;
    void ShowPacketTest() override;

    QMdiArea* mdiArea() const { return mdiArea_; }
    QString PanelText(int panel) const;
    QToolBar* toolbarTest() const { return toolbarTest_; }
    // A menu item or menu by its control name (nullptr when the program has none).
    QAction* MenuItem(const QString& objectName) const;

    // Open or bring forward: a loaded window gets the focus, otherwise it is shown.
    static void OpenOrFocus(ToolWindow& window);
    // The same for a single-instance tool window class (usable directly as a menu handler).
    template <class Window>
    static void OpenTool(MDIMain&)
    {
        OpenOrFocus(GlobalWindow<Window>());
    }

    // Brings an open version window to the front, otherwise opens it (autoStart: it reads by
    // itself).
    void OpenVersionRequest(bool autoStart);

    // ---- Menu and toolbar handlers -----------------------------------------------------
    // File
    void menuFileOpen_Click();
    void menuFileSave_Click();
    void menuFileSaveAs_Click();
    void menuFileOpenZoruvur_Click();
    void menuFileExit_Click();
    // Edit
    void menuEditSetup_Click();
    void menuEditVersion_Click();
    void menuEditListInfo_Click();
    void menuEditZoruvurReset_Click();
    void menuEditProgCommentID_Click();
    void menuEditProgram_Click();
    void menuEditReadParms_Click();
    void menuEditCopyParms_Click();
    void menuEditReadAll_Click();
    void menuEditCopyAll_Click();
    void menuEditCopyZovaParms_Click();
    void menuEditCut_Click();
    void menuEditCopy_Click();
    void menuEditPaste_Click();
    // Utilities
    void menuUtilsToolBar_Click();
    void menuUtilsPort_Click();
    void menuUtilsSwapPorts_Click();
    void menuUtilsPortStats_Click();
    void menuUtilsDbmConv_Click();
    // Program Code
    void menuProgramFirmware_Click();
    void menuProgramBootCode_Click();
    void menuProgramReadBootCodeVer_Click();
    void menuProgramUpgradeBootcode_Click();
    void menuProgramSelectFirmware_Click();
    void menuProgramSelectBoot_Click();
    // Production Test
    void menuTestReadParms_Click();
    void menuTestWriteParms_Click();
    void menuTestOpen_Click();
    void menuTestSave_Click();
    void menuTestSaveAs_Click();
    // Engineer
    void menuEngReadMem_Click();
    void menuEngGetCurrent_Click();
    void menuEngEraseParameters_Click();
    // Window: 0 cascade, 1 tile horizontally, 2 tile vertically, 3 arrange icons.
    void menuWindowArrange_Click(int index);
    // Help
    void menuHelpContents_Click();
    void menuHelpAbout_Click();
    // The toolbar's buttons, told apart by their keys.
    void toolbarTest_ButtonClick(const std::string& key);

    // Windows of other parts of the program that show or edit the records the file commands
    // replace. An empty function: that window is not part of the program.
    struct PeerWindows {
        // The parameter editor reloads UserParms / hands its edits back into UserParms
        // (false: the editor is open and kept its edits back, having told the operator why).
        std::function<void()> radioParmsUpdateChanges;
        std::function<bool()> radioParmsSaveChanges;
        // The production-parameter editor reloads TestRadSpecs / hands its edits back.
        std::function<void()> prodFreqsUpdateChanges;
        std::function<void()> prodFreqsSaveChanges;
    };
    PeerWindows peerWindows;

    // Shows the splash screen modally at the first activation (tests replace it).
    std::function<void()> showSplash;

    // The read-current-parameters service's call-back: in an auto-start run a set that was
    // found becomes the user's and is written to autoStartPath; the run then ends 250 ms on.
    void UpdateParms(bool parmsWereFound, bool typeMismatch);
    // Ends an auto-start run (the tick of timerUnload, 250 ms, off as designed).
    void timerUnload_Timer();
    QTimer* timerUnload() const { return timerUnload_; }

    bool dataChanged = false;
    bool dataFileOpened = false;
    bool testFileOpened = false;
    std::string autoStartPath;
    bool activatedOnce = false;

    // The settings file in use.
    std::string IniFileName() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class AutoStartClient;
    // Drops the parameter requests' stand-ins (the main window is going).
    static void ForgetParmRequests();

    void BuildWindow();
    // Opens the parameter job dialog in a job, or brings it forward (refusing a job other
    // than the one it runs); copyUserParms: a job it opens starts from UserParms.
    void OpenParmsRdWr(std::int32_t parmMode, bool autoStart, bool autoReset, bool copyUserParms);
    // A menu's parameter job: a job the dialog opens gets a copy of UserParms in
    // TransferParms when copyUserParms.
    void ParameterJob(std::int32_t parmMode, bool copyUserParms, bool autoStart);
    // Every tool window's settings section, in the order of the settings file.
    void RestoreWindowSections(const std::string& ini);
    void SaveWindowSections(const std::string& ini);
    // The menu bar from the menu tables, and the toolbar.
    void BuildMenus();
    void BuildToolbar();
    // Shows and enables the mode-dependent menus and items (start-up).
    void ApplyMenuModes();
    // Shows and enables the toolbar when "Tool Bar Enable" is checked, else hides and
    // disables it.
    void ApplyToolBarEnable();
    // The Window menu's list of open child windows, rebuilt each time it opens.
    void RefreshWindowList();
    // The parameter editor's edits into UserParms before a data file is written; false when
    // the editor kept them back.
    bool TakeEditorChanges();
    // The changed mark after a data file was written (or not), with or without the edits.
    void MarkSaved(bool written, bool editsTaken);
    // The file dialog of one command; std::nullopt when cancelled.
    struct FileCommand;
    std::optional<std::string> ChooseFile(const FileCommand& command,
                                          const std::string& currentName,
                                          const std::string& proposedName);

    std::optional<std::string> iniFileOverride_;
    // Binds both link objects to their serial controls and polling timers and restores
    // their port settings. Opens no port.
    void InitLinks(const std::string& ini, long qspBaudRate);
    // Radio data, the test file and the parameter data file, with their fallbacks.
    void LoadRadioData();

    QMdiArea* mdiArea_ = nullptr;
    QToolBar* toolbarTest_ = nullptr;
    QMenu* menuWindow_ = nullptr;
    std::vector<QPointer<QAction>> windowListItems_;
    QTimer* timerPrimaryPolling_ = nullptr;
    QTimer* timerSecondaryPolling_ = nullptr;
    QLabel* panels_[3] = {nullptr, nullptr, nullptr};
    std::unique_ptr<AutoStartClient> autoStartClient_;
    QTimer* timerUnload_ = nullptr;
    bool formLoaded_ = false;
    bool unloaded_ = false;
    // A close is being decided (its questions run the event loop), and a close asked again
    // meanwhile, to be carried out once that decision has returned.
    bool closing_ = false;
    bool closeAgain_ = false;
    // The close prompt was answered in the quit under way (a window may put the quit off and
    // resume it): it is asked once a quit.
    bool dataAnsweredThisQuit_ = false;
    // The close waits for the boxes open when it was asked to be answered (WhenNoBoxOpen).
    bool closeWaitsForBoxes_ = false;
};

// The one main window of the run (null before Main creates it).
MDIMain* MainWindow();

// The application's names, set before any window: the program's name (its settings folder)
// and no display name, which the desktop would append to every caption; the captions are the
// program's own texts.
void ConfigureApplication();

// Program start: fills the shared tables and locale values, loads and shows the main window.
// Returns the main window, which the caller's event loop keeps alive.
MDIMain* Main(const std::string& commandLine);
