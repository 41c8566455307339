#include "app/mdimain.h"

#include "app/appstate.h"
#include "app/commandline.h"
#include "app/formabout.h"
#include "app/formsplash.h"
#include "app/windowsections.h"
#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/contextids.h"
#include "foundation/ui/identityframe.h"
#include "firmware/ui/progflashcommands.h"
#include "foundation/ui/toolwindow.h"
#include "foundation/ui/windowservices.h"
#include "link/classcomm.h"
#include "link/ui/holdgate.h"
#include "paramui/parmservices.h"
#include "prodtest/ui/prodtestwindows.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/keyedunitsatquit.h"
#include "paramui/ui/parmwindows.h"
#include "paramui/ui/formradioparms.h"
#include "params/factorydefaults.h"
#include "params/modemparmimage.h"
#include "params/parmfile.h"
#include "params/radiostartup.h"
#include "params/testfile.h"
#include "radio/decktables.h"
#include "radio/radspecs.h"
#include "platform/serialcontrol.h"
#include "platform/socketcontrol.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/profile.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <utility>

namespace {

MDIMain* g_mainWindow = nullptr;

constexpr int TwipsPerPixel = 15;

// A stored geometry value (twips) as pixels; nullopt when it does not convert.
std::optional<int> TwipsTextToPixels(const std::string& text)
{
    const auto number = Convert::ParseNumber(text);
    if (!number)
        return std::nullopt;
    const auto twips = Convert::CLng(*number);
    if (!twips)
        return std::nullopt;
    return *twips / TwipsPerPixel;
}

bool IsTrueText(const std::string& text)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "true")
        return true;
    if (lower == "false" || lower.empty())
        return false;
    const auto number = Convert::ParseNumber(text);
    return number && *number != 0.0;
}

} // namespace

MDIMain* MainWindow()
{
    return g_mainWindow;
}

// The main window on the read service's list in an auto-start run.
class MDIMain::AutoStartClient final : public ParmsSubscriber {
public:
    explicit AutoStartClient(MDIMain& window) : window_(window) {}
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override
    {
        window_.UpdateParms(parmsWereFound, typeMismatch);
    }

private:
    MDIMain& window_;
};

MDIMain::MDIMain(std::optional<std::string> iniFileName, QWidget* parent)
    : QMainWindow(parent), iniFileOverride_(std::move(iniFileName))
{
    if (g_mainWindow == nullptr) {
        g_mainWindow = this;
        MainWindowSeam::Install(this);
        LinkHoldGate::Install();
    }
    showSplash = [] { formSplash::Instance().ShowModal(); };
    peerWindows.radioParmsUpdateChanges = [] { GlobalWindow<formRadioParms>().UpdateChanges(); };
    peerWindows.radioParmsSaveChanges = [] {
        formRadioParms& editor = GlobalWindow<formRadioParms>();
        return !editor.loaded || editor.SaveChanges();
    };
    peerWindows.prodFreqsUpdateChanges = ProdTestWindows::ProdFreqsUpdateChanges;
    peerWindows.prodFreqsSaveChanges = ProdTestWindows::ProdFreqsSaveChanges;
    BuildWindow();
}

MDIMain::~MDIMain()
{
    if (g_mainWindow == this) {
        g_mainWindow = nullptr;
        MainWindowSeam::Install(nullptr);
        LinkHoldGate::Remove();
        ForgetParmRequests();
        WindowSections::Forget();
    }
    // The tool windows live for the run; they go with the main window.
    ToolWindows::DestroyAll();
    formSplash::DestroyInstance();
    formAbout::DestroyInstance();
}

void MDIMain::BuildWindow()
{
    setObjectName("MDIMain");
    setWindowTitle(QString::fromLatin1(AppState::ProgramTitle));
    resize(1024, 768);

    timerUnload_ = new QTimer(this);
    timerUnload_->setObjectName("timerUnload");
    timerUnload_->setInterval(250);
    connect(timerUnload_, &QTimer::timeout, this, [this] { timerUnload_Timer(); });

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName("mdiArea");
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    ToolWindow::SetMdiArea(mdiArea_);

    BuildToolbar();

    // The modem identity, beside the toolbar.
    auto* identityBar = addToolBar(QStringLiteral("Identity"));
    identityBar->setObjectName("toolbarIdentity");
    identityBar->setMovable(false);
    identityBar->toggleViewAction()->setVisible(false);
    auto* frameVersion = new IdentityFrame(identityBar);
    identityBar->addWidget(frameVersion);
    General::RegisterIdentityLabels(frameVersion->Labels());

    QStatusBar* bar = statusBar();
    bar->setObjectName("statusBarInfo");
    const char* designTexts[3] = {"", "Com1 / Com2", "default.dat"};
    const int stretch[3] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(QString::fromLatin1(designTexts[i]), bar);
        panels_[i]->setObjectName(QString("statusPanel%1").arg(i + 1));
        panels_[i]->setFrameShape(QFrame::Panel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        bar->addPermanentWidget(panels_[i], stretch[i]);
    }
    panels_[0]->setMinimumWidth(60);
    panels_[1]->setMinimumWidth(120);

    BuildMenus();
}

QString MDIMain::PanelText(int panel) const
{
    if (panel < 1 || panel > 3)
        return {};
    return panels_[panel - 1]->text();
}

std::string MDIMain::IniFileName() const
{
    return iniFileOverride_ ? *iniFileOverride_ : General::GetIniFileName();
}

void MDIMain::MDIForm_Load(const std::string& commandLine)
{
    AppState::AutoStartMode = false;
    // The help calls only keep the owner; a value that names this window serves.
    ContextIDs::InitHelp(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(this) & 0x7FFFFFFF));

    // Modes: the build's engineering setting, then the command line.
    DebugMode = false;
    ProductionMode = false;
    const CommandLine::Result switches =
        CommandLine::Parse(CommandLine::SplitTokens(commandLine), EngineerMode);
    EngineerMode = switches.engineerMode;
    ProductionMode = switches.productionMode;
    DebugMode = switches.debugMode;
    for (long rate : switches.qspMessages)
        Platform::MsgBox("QSP Baud Rate = " + std::to_string(rate) + "!", Platform::MsgButtons::OK);
    if (switches.autoStartMode) {
        autoStartPath = General::GetPathPart(switches.autoStartValue) + "/"
                        + General::GetFileNamePart(switches.autoStartValue);
        AppState::AutoStartMode = true;
    }
    AppState::FreqWarpEnabled = false;
    ApplyMenuModes();

    const char modeChar = EngineerMode ? '#' : (ProductionMode ? '1' : '0');
    AppState::PartNumberText = std::string(AppState::ProgramPartNumber) + modeChar;

    AppState::DataFileName = AppState::InProgramFolder("default.dat");
    AppState::TestFileName = AppState::InProgramFolder("default.tst");
    AppState::CodeFileName = AppState::InProgramFolder("zoruvurm.bin");
    AppState::BootFileName = AppState::InProgramFolder("zoruvurboot.bin");
    AppState::EngRxFreq = 450000000.0;
    AppState::EngTxFreq = 450000000.0;

    // The terminal objects are made with their kinds when first used, and read their keys
    // (by kind) then.
    const std::string ini = IniFileName();
    // The start-up reads of the settings file all come from one parsed copy of it.
    std::optional<Platform::ProfileReadBatch> settingsCopy;
    settingsCopy.emplace(ini);
    RestoreFormParameters(ini, "Main Window");
    RestoreWindowSections(ini);

    auto readName = [&](const char* key, const std::string& current) {
        return General::TrimTrailingNul(General::ReadIni(ini, "Filenames", key, current));
    };
    AppState::DataFileName = readName("Data", AppState::DataFileName);
    AppState::TestFileName = readName("Test", AppState::TestFileName);
    AppState::CodeFileName = readName("Code", AppState::CodeFileName);
    if (ProductionMode)
        AppState::BootFileName = readName("Boot", AppState::BootFileName);

    LoadRadioData();
    DisplayFilenames();

    InitLinks(ini, switches.qspBaudRate);
    DisplayComPorts();

    InfoM610::FillRssiTable(InfoM610::DefaultRssiTable);
    InfoM620::FillRssiTable(InfoM620::DefaultRssiTable);
    InfoM690::FillRssiTable(InfoM690::DefaultRssiTable);
    settingsCopy.reset();
    formLoaded_ = true;

    if (AppState::AutoStartMode) {
        // The run reads the modem on the cable with its deck table, then ends by itself.
        Platform::DoEvents();
        if (!autoStartClient_)
            autoStartClient_ = std::make_unique<AutoStartClient>(*this);
        // As every read, it starts from the program's set, so a value an older modem does
        // not report keeps the default instead of a zero.
        TransferParms = UserParms;
        ParmWindows::ReadCurrentParameters(2, autoStartClient_.get(), nullptr);
    }
}

void MDIMain::UpdateParms(bool parmsWereFound, bool /*typeMismatch*/)
{
    // Nothing once shut-down has begun (the read window unloads with the others then).
    if (!AppState::AutoStartMode || unloaded_)
        return;
    if (parmsWereFound) {
        UserParms = TransferParms;
        DidararIVSpecial::SaveParmFile(autoStartPath, UserParms);
    }
    timerUnload_->start();
}

void MDIMain::timerUnload_Timer()
{
    timerUnload_->stop();
    if (AppState::AutoStartMode)
        close();
}

void MDIMain::RestoreWindowSections(const std::string& ini)
{
    WindowSections::RestoreAll(ini);
}

void MDIMain::SaveWindowSections(const std::string& ini)
{
    WindowSections::SaveAll(ini);
}

void MDIMain::LoadRadioData()
{
    // Built-in radio specifications with "radspecs.cfg" over them; the test record starts
    // as a copy.
    DidararIVSpecial::InitRadioData();
    DidararIVSpecial::CopyRadSpecs(TestRadSpecs);
    if (EngineerMode) {
        DeckTypePresent.fill(true);
        for (auto& ranges : RangeAvailable)
            ranges.fill(true);
    }
    UserParms.Tune.RadioType = WorkingRadSpecs.RadioType;
    UserParms.Tune.RadioRange = WorkingRadSpecs.RadioRange;
    DidararIVSpecial::DefaultParmImage(UserParms, true);
    // Until a data file gives them, the defaults are no value the operator chose.
    DidararIVSpecial::MarkStartUpValues(UserParms);

    // A remembered file that cannot be read gives way to the default name; the default
    // file is not read in its place.
    testFileOpened = false;
    if (!DidararIVSpecial::LoadTransceiverFile(TestRadSpecs, AppState::TestFileName))
        AppState::TestFileName = AppState::InProgramFolder("default.tst");
    dataFileOpened = false;
    if (!DidararIVSpecial::LoadParmFile(UserParms, AppState::DataFileName))
        AppState::DataFileName = AppState::InProgramFolder("default.dat");
}

void MDIMain::InitLinks(const std::string& ini, long qspBaudRate)
{
    auto makeTimer = [this](const char* name) {
        auto* timer = new QTimer(this);
        timer->setObjectName(name);
        timer->setInterval(50);
        timer->start();
        return timer;
    };
    if (timerPrimaryPolling_ == nullptr)
        timerPrimaryPolling_ = makeTimer("timerPrimaryPolling");
    if (timerSecondaryPolling_ == nullptr)
        timerSecondaryPolling_ = makeTimer("timerSecondaryPolling");

    classComm& primary = ComGen::PrimaryComm();
    classComm& secondary = ComGen::SecondaryComm();
    primary.InitCommCtrl(Platform::CreateSerialControl(ini), 0, 1, timerPrimaryPolling_);
    secondary.InitCommCtrl(Platform::CreateSerialControl(ini), 1, 2, timerSecondaryPolling_);
    primary.InitTcpCtrl(Platform::CreateSocketControl());
    secondary.InitTcpCtrl(Platform::CreateSocketControl());
    primary.InitUdpCtrl(Platform::CreateSocketControl());
    secondary.InitUdpCtrl(Platform::CreateSocketControl());
    primary.InitIcmpCtrl(Platform::CreateSocketControl());
    secondary.InitIcmpCtrl(Platform::CreateSocketControl());
    primary.RestoreClassParameters(ini, "Primary Port Settings");
    secondary.RestoreClassParameters(ini, "Secondary Port Settings");
    if (qspBaudRate != 0) {
        if (const auto rate = Convert::ToInt32(qspBaudRate)) {
            primary.qspBaudRate = *rate;
            secondary.qspBaudRate = *rate;
        }
    }
}

void MDIMain::MDIForm_Activate()
{
    if (activatedOnce || AppState::AutoStartMode)
        return;
    activatedOnce = true;
    if (showSplash)
        showSplash();
    Platform::DoEvents();
    // The Primary link stays open from now on, in the mode of the command senders.
    ComGen::PrimaryComm().ForceCommPortOpen(8, 9600, 8, 1, "n");
}

bool MDIMain::MDIForm_QueryUnload()
{
    if (!dataChanged)
        return true;
    const Platform::MsgResult answer =
        Platform::MsgBox("Save Data before closing?", Platform::MsgButtons::YesNoCancel,
                         Platform::MsgIcon::Question, "Save Data");
    if (answer == Platform::MsgResult::Cancel)
        return false;
    if (answer == Platform::MsgResult::Yes) {
        menuFileSaveAs_Click();
        // A Save As that was cancelled or could not write keeps the program running, so
        // the changes are not lost.
        return !dataChanged;
    }
    return true;
}

void MDIMain::MDIForm_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    ToolWindow::UnloadAll(ToolWindow::UnloadMode::MdiForm);
    ToolWindow::EndOfProgram();
    KeyedUnitsAtQuit::EndQuit();
    mdiArea_->closeAllSubWindows();

    ContextIDs::CloseHelp();
    const std::string ini = IniFileName();
    SaveFormParameters(ini, "Main Window");
    SaveWindowSections(ini);

    ComGen::PrimaryComm().SaveClassParameters(ini, "Primary Port Settings");
    ComGen::SecondaryComm().SaveClassParameters(ini, "Secondary Port Settings");

    if (dataFileOpened)
        General::WriteIni(ini, "Filenames", "Data", AppState::DataFileName);
    if (testFileOpened)
        General::WriteIni(ini, "Filenames", "Test", AppState::TestFileName);
    General::WriteIni(ini, "Filenames", "Code", AppState::CodeFileName);
    General::WriteIni(ini, "Filenames", "Boot", AppState::BootFileName);

    // Closes any open port or socket and empties every subscriber list.
    ComGen::ReleaseCommObjects();
}

void MDIMain::RestoreFormParameters(const std::string& fileName, const std::string& sectionName)
{
    const bool maximized =
        IsTrueText(General::ReadIni(fileName, sectionName, "Maximized", false));

    // Each key defaults to the window's current normal geometry; a value that does not
    // convert leaves it as it is.
    QRect geometry = normalGeometry().isValid() ? normalGeometry() : this->geometry();
    auto readTwips = [&](const char* key, int currentPixels) {
        const std::string text = General::ReadIni(
            fileName, sectionName, key, static_cast<std::int64_t>(currentPixels) * TwipsPerPixel);
        return TwipsTextToPixels(text).value_or(currentPixels);
    };
    // Left and Top place the window's frame (move() takes the frame's position).
    const int left = readTwips("Left", pos().x());
    const int top = readTwips("Top", pos().y());
    const int width = readTwips("Width", geometry.width());
    const int height = readTwips("Height", geometry.height());
    if (width > 0 && height > 0) {
        move(left, top);
        resize(width, height);
    }
    if (maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (QAction* toolBarItem = MenuItem("menuUtilsToolBar")) {
        const std::string enable = General::ReadIni(fileName, sectionName, "Tool Bar Enable",
                                                    toolBarItem->isChecked());
        toolBarItem->setChecked(IsTrueText(enable));
        ApplyToolBarEnable();
    }
}

void MDIMain::SaveFormParameters(const std::string& fileName, const std::string& sectionName)
{
    // Minimized from maximized, the window is both: it is saved as not maximized.
    General::WriteIni(fileName, sectionName, "Maximized", isMaximized() && !isMinimized());
    const QRect normal = (isMaximized() || isMinimized()) && normalGeometry().isValid()
                             ? normalGeometry()
                             : geometry();
    // The frame's position, as move() takes it back at the next start: the normal client
    // area's position less the title bar and border (frame and client differ by those).
    const QPoint frameOffset = frameGeometry().topLeft() - geometry().topLeft();
    const QPoint frame = normal.topLeft() + frameOffset;
    auto twips = [](int pixels) { return static_cast<std::int64_t>(pixels) * TwipsPerPixel; };
    General::WriteIni(fileName, sectionName, "Left", twips(frame.x()));
    General::WriteIni(fileName, sectionName, "Top", twips(frame.y()));
    General::WriteIni(fileName, sectionName, "Width", twips(normal.width()));
    General::WriteIni(fileName, sectionName, "Height", twips(normal.height()));
    if (QAction* toolBarItem = MenuItem("menuUtilsToolBar"))
        General::WriteIni(fileName, sectionName, "Tool Bar Enable", toolBarItem->isChecked());
}

void MDIMain::IncrementTestNumber(bool tmpFlag)
{
    if (!tmpFlag) {
        panels_[0]->setText(QString());
        return;
    }
    const std::string text = panels_[0]->text().toLatin1().toStdString();
    const double current = Convert::Val(text);
    const auto next = Convert::CLng(current + 1.0);
    if (!next)
        return;
    panels_[0]->setText(QString::number(((*next % 10000) + 10000) % 10000));
}

void MDIMain::DisplayComPorts()
{
    auto linkText = [](const classComm& link) {
        const char* kind = link.GetWorkingTcpUseIpPort()     ? "IP"
                           : link.GetWorkingTcpUseZovaPort() ? "Zova"
                                                             : "Com";
        return std::string(kind) + std::to_string(link.portNumber);
    };
    const std::string text =
        linkText(ComGen::PrimaryComm()) + " / " + linkText(ComGen::SecondaryComm());
    panels_[1]->setText(QString::fromLatin1(text.c_str()));
}

void MDIMain::DisplayFilenames()
{
    // The paths as they are: on this system a path's case is part of its name.
    std::string text = AppState::DataFileName;
    if (ProductionMode)
        text += "   |   " + AppState::TestFileName;
    panels_[2]->setText(QString::fromLocal8Bit(text.c_str()));
}

void MDIMain::closeEvent(QCloseEvent* event)
{
    // The quit is the operator's act, also where it goes on from the event loop after a job or a
    // box it waited for: its questions take his keys.
    const Platform::OriginNote quitIsOperators(Platform::Origin::OperatorAct);
    if (unloaded_) {
        event->accept();
        return;
    }
    if (closing_) {
        // Asked from the event loop of a box that the close under way shows (a tool window's
        // job ended beneath it): the window may not go beneath that close's own handler, so
        // the request waits for it to return.
        closeAgain_ = true;
        event->ignore();
        return;
    }
    if (Platform::OpenBoxes() > 0) {
        // Asked while a box is open (a window's job or read that the quit waits for ended
        // beneath a box of its own, or a word it said): the program never ends beneath a box,
        // and its questions wait for the open one. The quit goes on once the last box has been
        // answered and the code beneath it has returned; what was answered in it stands.
        event->ignore();
        if (!std::exchange(closeWaitsForBoxes_, true)) {
            Platform::WhenNoBoxOpen([window = QPointer<MDIMain>(this)] {
                if (window.isNull())
                    return;
                window->closeWaitsForBoxes_ = false;
                window->close();
            });
        }
        return;
    }
    // A tool window may keep the program running until its job has ended. A quit that a
    // window put off and resumes is the same quit: what the operator answered in it stands.
    closing_ = true;
    KeyedUnitsAtQuit::BeginQuit();
    bool agreed = dataAnsweredThisQuit_ || MDIForm_QueryUnload();
    dataAnsweredThisQuit_ = agreed;
    // A read of a keyed unit under way tells whether that unit is in the quit's reach: the quit
    // waits for its end, which asks again, before it decides what to ask.
    const bool waitsForRead = KeyedUnitsAtQuit::WaitForKeyedUnitRead(agreed);
    // One question for every unit keyed that the quit would leave behind, then the windows;
    // while a job holds the line (a firmware load) or writes to a unit, no window is asked:
    // the quit waits for the job's end, which asks again (KeyedUnitsAtQuit::LineJobEnded).
    agreed = agreed && !waitsForRead && KeyedUnitsAtQuit::AgreeToLeaveUnits();
    // Agreed: from now on until the program ends no window starts anything of its own when it
    // is handed the front as another closes (the windows' own unloads, and the end's).
    ToolWindow::SetQuitGoes(agreed);
    agreed = !waitsForRead && !KeyedUnitsAtQuit::WaitForLineJob(agreed) && agreed &&
             ToolWindow::QueryUnloadAll(ToolWindow::UnloadMode::MdiForm);
    closing_ = false;
    // What the quit waited for may have ended while this close was still running (its notice
    // open): the close it asked for then never came, so this one asks again.
    const bool askedAgain = std::exchange(closeAgain_, false) || (!agreed && KeyedUnitsAtQuit::ResumeAsked());
    if (!agreed) {
        if (!KeyedUnitsAtQuit::QuitPutOff()) {
            // Refused: the next quit asks afresh.
            dataAnsweredThisQuit_ = false;
            KeyedUnitsAtQuit::EndQuit();
        }
        event->ignore();
        if (askedAgain)
            CloseMainWindow();
        return;
    }
    MDIForm_Unload();
    event->accept();
}

void MDIMain::UnitWriteJobEnded()
{
    KeyedUnitsAtQuit::LineJobEnded();
}

void MDIMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Activation before the load (a window shown without it) is no start-up.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && formLoaded_
        && !activatedOnce) {
        // Out of the event's own dispatch: the first activation runs a modal window.
        QMetaObject::invokeMethod(this, [this] { MDIForm_Activate(); }, Qt::QueuedConnection);
    }
}

void ConfigureApplication()
{
    QCoreApplication::setApplicationName("modemprog");
}

MDIMain* Main(const std::string& commandLine)
{
    General::InitFoundation();
    Platform::SetApplicationTitle(AppState::ProgramTitle);
    auto* window = new MDIMain();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->MDIForm_Load(commandLine);
    window->show();
    return window;
}
