// The main window: a multiple-document frame that hosts every tool window, its status bar,
// and the start-up and shut-down of the program's user interface.
#pragma once

#include <QMainWindow>
#include <QTimer>

#include <optional>
#include <string>

class QLabel;
class QMdiArea;
class QCloseEvent;

class MDIMain : public QMainWindow {
    Q_OBJECT

public:
    // iniFileName overrides the settings file's name (tests); by default it comes from
    // General::GetIniFileName at load and at unload.
    explicit MDIMain(std::optional<std::string> iniFileName = std::nullopt,
                     QWidget* parent = nullptr);
    ~MDIMain() override;

    // Start-up: modes, command line, default file names, settings. Runs once, before the
    // window is shown. commandLine is the text after the program's name.
    void MDIForm_Load(const std::string& commandLine);
    // Acts on the first activation only.
    void MDIForm_Activate();
    // Returns true when the close may go on.
    bool MDIForm_QueryUnload();
    // Shut-down: saves the window's section and the file names.
    void MDIForm_Unload();

    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName);
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName);

    // Status bar panel 1: True counts the resent-command number up (wrapping at 10000),
    // False empties it.
    void IncrementTestNumber(bool tmpFlag);
    // Status bar panel 2: the kind and port number of both links.
    void DisplayComPorts();
    // Status bar panel 3: the data file name (and the test file name in production mode).
    void DisplayFilenames();

    QMdiArea* mdiArea() const { return mdiArea_; }
    QString PanelText(int panel) const;

    // The modem windows and the swap of the two links. OpenVersionRequest brings an open
    // version window to the front, otherwise opens it (autoStart: it reads by itself).
    void OpenVersionRequest(bool autoStart);
    void menuEditVersion_Click();
    void menuEditListInfo_Click();
    void menuEditProgCommentID_Click();
    void menuEngReadMem_Click();
    void menuUtilsSwapPorts_Click();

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
    void BuildWindow();
    // The menu items of the modem windows and the port swap ("&Edit", "&Utilities",
    // "E&ngineer", created when not there yet).
    void BuildModemMenus();

    std::optional<std::string> iniFileOverride_;
    // Binds both link objects to their serial controls and polling timers and restores
    // their port settings. Opens no port.
    void InitLinks(const std::string& ini, long qspBaudRate);
    // Radio data, the test file and the parameter data file, with their fallbacks.
    void LoadRadioData();

    QMdiArea* mdiArea_ = nullptr;
    QTimer* timerPrimaryPolling_ = nullptr;
    QTimer* timerSecondaryPolling_ = nullptr;
    QLabel* panels_[3] = {nullptr, nullptr, nullptr};
    bool unloaded_ = false;
    // "Tool Bar Enable" is kept as it was read until the toolbar exists.
    std::string toolBarEnable_ = "True";
};

// The one main window of the run (null before Main creates it).
MDIMain* MainWindow();

// Program start: fills the shared tables and locale values, loads and shows the main window.
// Returns the main window, which the caller's event loop keeps alive.
MDIMain* Main(const std::string& commandLine);
