// A firmware load started with another window opened first since the program started, each
// one a window that reads or polls the unit when it comes to the front (through the real main
// window's menus, over the simulated modem and bootloader on one pseudo-terminal). The load's
// read and factory-defaults write are its own: when their job dialog closes, the programming
// window comes back to the front by itself and shows the power prompt, and nothing else reads
// or polls the unit meanwhile. The load completes with the modem's values back, and the window
// opened first then runs its own job as always.
#include "app/appstate.h"
#include "app/mdimain.h"
#include "diagnostics/ui/formoffline.h"
#include "firmware/ui/formprogflash.h"
#include "firmware/ui/progflashcommands.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "link/linkhold.h"
#include "main_window_fixture.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"

#include "../firmware/fwtest.h"
#include "sim_bootloader.h"
#include "sim_modem_image.h"
#include "tuning/ui/commandwindowframe.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kHoldRefusal = ComGen::HoldRefusalText("Program Flash");
constexpr const char* kFlashComplete = "Flash Programming Complete.";

// What the window does with the unit once it is in front after the load.
enum class Job {
    MeterPoll, // its meters' poll (the diagnostics timer's tick)
    Control,   // the operator clicks its control `jobControl`
};

struct FirstWindowCase {
    const char* name;
    const char* menuItem;   // opens the window
    const char* windowName; // its object name
    Job job;
    const char* jobControl = nullptr;
};

void PrintTo(const FirstWindowCase& c, std::ostream* out)
{
    *out << c.name;
}

// What the load itself sends before the power prompt: its read of the unit, the
// factory-defaults command and the station reset that follows it.
bool LoadsOwnCommand(const std::string& command)
{
    static const std::set<std::string> read = {"",          "GETRev",       "LIST",         "CWID",
                                               "DECK00NOVPARD", "DEV00NOVPARD", "DEV01NOVPARD", "DEV02NOVPARD",
                                               "FACTORYDEFAULTS", "STATIONRESET"};
    return read.count(command) > 0 || command.rfind("DECK00NOVTABLEGET", 0) == 0;
}

class FirmwareLoadAfterFirstWindowBase : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        SimModemImage::Load(sim, SimModemImage::LabUnit());
        SimModemImage::LoadFactoryState(sim, DefaultImage());
        sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                             "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
        for (int device = 0; device <= 2; ++device)
            before[device] = sim.DeviceList(device);
        const fwtest::ByteBuffer firmware = fwtest::FirmwareBytes(32768, 1, 2000, "Zoruvur-MX");
        const QString code = dir.filePath("zoruvurm.bin");
        ASSERT_TRUE(fwtest::WriteFile(code, firmware));
        AppState::CodeFileName = code.toStdString();
        boot.emplace(pty);
        lineFollowsModem.setInterval(1);
        QObject::connect(&lineFollowsModem, &QTimer::timeout, [this] { FollowModem(); });
        lineFollowsModem.start();
        FollowModem();
        // A modal box: events go on while it is open.
        boxes.SetWhileOpen([](const ScriptedResponder::Box&) {
            for (int i = 0; i < 20; ++i)
                QApplication::processEvents();
        });
        QObject::connect(main->mdiArea(), &QMdiArea::subWindowActivated, main.get(), [this](QMdiSubWindow* sub) {
            if (sub != nullptr && sub->widget() != nullptr)
                activated.push_back(sub->widget()->objectName().toStdString());
        });
    }
    void TearDown() override
    {
        boxes.SetWhileOpen(nullptr);
        lineFollowsModem.stop();
        StopMainWindow();
        boot.reset();
    }

    static formProgFlash& Flash() { return ProgFlashCommands::ProgFlashWindow(); }
    static FlashJobState State() { return Flash().jobState(); }
    SimBootloaderCore& Core() { return boot->Core(); }

    // The bootloader hears the line from power-on until "R"; the modem's application otherwise.
    void FollowModem()
    {
        const auto mode = Core().CurrentMode();
        const bool bootloader =
            mode == SimBootloaderCore::Mode::BootWindow || mode == SimBootloaderCore::Mode::Command;
        boot->SetListening(bootloader);
        sim.SetListening(!bootloader && modemListens);
    }

    static ToolWindow* WindowNamed(const char* name)
    {
        for (ToolWindow* window : ToolWindow::AllWindows())
            if (window->objectName() == QLatin1String(name))
                return window;
        return nullptr;
    }

    // The commands the modem heard from `from` on, as one text for a failure message.
    std::string HeardSince(std::size_t from) const
    {
        std::string heard;
        for (std::size_t i = from; i < sim.Commands().size(); ++i)
            heard += "[" + sim.Commands()[i] + "]";
        return heard;
    }

    // From the OK to the power prompt the modem heard the load's one read and its factory
    // defaults, and nothing of another window's.
    void ExpectOnlyTheLoadsOwnCommands(std::size_t heardAtOk) const
    {
        const auto& heard = sim.Commands();
        ASSERT_GT(heard.size(), heardAtOk);
        const auto from = heard.begin() + static_cast<std::ptrdiff_t>(heardAtOk);
        EXPECT_EQ(std::count(from, heard.end(), "FACTORYDEFAULTS"), 1) << HeardSince(heardAtOk);
        EXPECT_EQ(std::count(from, heard.end(), "DEV00NOVPARD"), 1)
            << "one read of the unit, the load's: " << HeardSince(heardAtOk);
        for (std::size_t i = heardAtOk; i < heard.size(); ++i)
            EXPECT_TRUE(LoadsOwnCommand(heard[i])) << "heard [" << heard[i] << "] " << HeardSince(heardAtOk);
    }

    // The first window opened since the program started, done with its opening read.
    ToolWindow* OpenFirstWindow(const char* menuItem, const char* windowName)
    {
        Trigger(menuItem);
        ToolWindow* window = WindowNamed(windowName);
        if (window == nullptr)
            return nullptr;
        const bool settled =
            Pump([&] { return !GlobalWindow<formParmsGetCurrent>().loaded && window->IsActiveChild(); }, 30000);
        for (int i = 0; i < 50; ++i)
            QApplication::processEvents();
        return settled && window->loaded ? window : nullptr;
    }

    // Program Code > Program Firmware, OK. The programming window's time-outs are the test's;
    // the test never brings it to the front. Returns how many commands the modem had heard.
    std::size_t StartLoad()
    {
        Trigger("menuProgramFirmware");
        EXPECT_TRUE(Flash().loaded);
        QObject::disconnect(Flash().timerResponse, &QTimer::timeout, nullptr, nullptr);
        const std::size_t heardAtOk = sim.Commands().size();
        activated.clear();
        QTest::mouseClick(Flash().buttonOK, Qt::LeftButton);
        return heardAtOk;
    }

    std::vector<std::pair<int, int>> before[3];
    std::optional<SimBootloader> boot;
    QTimer lineFollowsModem;
    bool modemListens = true;
    // The object name of each window the main window's area activated, in order.
    std::vector<std::string> activated;
};

class FirmwareLoadAfterFirstWindow : public FirmwareLoadAfterFirstWindowBase,
                                     public ::testing::WithParamInterface<FirstWindowCase> {};

// The operator clicks the diagnostics window while the load's read of the unit, or its
// factory-defaults write, is under way (true): the load holds the link from its first step, so
// the window is refused (one box, the programming window back in front) and reads and polls
// nothing; the load goes on to the power prompt by itself.
class FirmwareLoadAfterFirstWindowClicked : public FirmwareLoadAfterFirstWindowBase,
                                            public ::testing::WithParamInterface<bool> {};

TEST_P(FirmwareLoadAfterFirstWindow, PowerPromptComesWithNothingElseOnTheUnitAndTheLoadCompletes)
{
    const FirstWindowCase& c = GetParam();
    ToolWindow* window = OpenFirstWindow(c.menuItem, c.windowName);
    ASSERT_NE(window, nullptr);
    const std::size_t heardAtOk = StartLoad();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Pump([] { return State() == FlashJobState::WaitPowerOff; }, 60000))
        << "state " << static_cast<int>(State()) << ", in front: "
        << (Flash().IsActiveChild() ? "the programming window" : "another window") << ", heard "
        << HeardSince(heardAtOk);
    EXPECT_EQ(Flash().labelProgram->text().toStdString(), "Please Power OFF the Modem....");

    // Waiting at the prompt, nothing else reaches the unit (the other window's timer ticks).
    for (int i = 0; i < 100; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(Flash().IsActiveChild());
    EXPECT_FALSE(window->IsActiveChild());
    EXPECT_EQ(std::count(activated.begin(), activated.end(), std::string(c.windowName)), 0)
        << "the first window came to the front during the load's steps";
    ASSERT_NO_FATAL_FAILURE(ExpectOnlyTheLoadsOwnCommands(heardAtOk));
    for (const auto& box : boxes.Boxes())
        EXPECT_NE(box.text, kHoldRefusal);


    // The operator powers the modem off and on; the load runs to its end without being
    // brought to the front.
    boot->SetPower(false);
    ASSERT_TRUE(Pump([] { return State() == FlashJobState::WaitPowerOn; }));
    boot->SetPower(true);
    ASSERT_TRUE(Pump([] { return State() == FlashJobState::BootRequest; }));
    Flash().timerResponse_Timer(); // "BOOT-ME!"
    ASSERT_TRUE(Pump([] { return State() == FlashJobState::StatsRequest; }));
    Flash().timerResponse_Timer(); // "I"
    ASSERT_TRUE(Pump([] { return State() == FlashJobState::Formatting; }));
    Flash().timerResponse_Timer(); // the sectors cut, the first frame out
    ASSERT_TRUE(Pump([] { return !Flash().loaded; }, 60000))
        << "state " << static_cast<int>(State()) << ", in front: "
        << (Flash().IsActiveChild() ? "the programming window" : "another window");
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.LastBox().text, kFlashComplete);
    EXPECT_EQ(Core().BootRequests(), 1);
    EXPECT_EQ(Core().RunCommands(), 1);
    EXPECT_EQ(Core().StrayBytes(), 0);
    for (int device = 0; device <= 2; ++device)
        EXPECT_EQ(sim.DeviceList(device), before[device]) << "device " << device;
    EXPECT_EQ(sim.Comment(), "Lab unit 3");
    for (const auto& box : boxes.Boxes())
        EXPECT_NE(box.text, kHoldRefusal);

    // The window opened first runs its job as always once the load has ended. (The window
    // active before the programming window came back as it closed: the first window, whose
    // activation may read the unit again.)
    ASSERT_TRUE(window->loaded);
    ASSERT_TRUE(Pump([] { return !GlobalWindow<formParmsGetCurrent>().loaded; }, 30000));
    const std::size_t boxesBefore = boxes.Boxes().size();
    const std::size_t heardBefore = sim.Commands().size();
    window->SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return window->IsActiveChild(); }));
    ASSERT_TRUE(Pump([] { return !GlobalWindow<formParmsGetCurrent>().loaded; }, 30000));
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    if (c.job == Job::MeterPoll) {
        if (auto* offline = dynamic_cast<formOffLine*>(window))
            offline->timerDiagnostics_Timer();
        else if (auto* frame = dynamic_cast<CommandWindowFrame*>(window))
            frame->timerDiagnostics_Timer();
        else
            FAIL() << "no meters";
    } else if (c.job == Job::Control) {
        auto* control = window->findChild<QAbstractButton*>(c.jobControl);
        ASSERT_NE(control, nullptr) << c.jobControl;
        control->click();
    }
    EXPECT_TRUE(Pump([&] { return sim.Commands().size() > heardBefore; }, 30000))
        << "the window sent nothing to the unit";
    for (std::size_t i = boxesBefore; i < boxes.Boxes().size(); ++i)
        EXPECT_NE(boxes.Boxes()[i].text, kHoldRefusal);
}

TEST_P(FirmwareLoadAfterFirstWindowClicked, IsRefusedAndTheLoadGoesOn)
{
    const bool duringDefaults = GetParam();
    ToolWindow* window = OpenFirstWindow("menuUtilsOffLineDiags", "formOffLine");
    ASSERT_NE(window, nullptr);
    const std::size_t heardAtOk = StartLoad();
    ASSERT_FALSE(HasFatalFailure());
    ToolWindow& dialog = duringDefaults ? static_cast<ToolWindow&>(GlobalWindow<formParmsRdWr>())
                                        : static_cast<ToolWindow&>(GlobalWindow<formParmsGetCurrent>());
    const FlashJobState step = duringDefaults ? FlashJobState::DefaultsJob : FlashJobState::ReadingParms;
    ASSERT_TRUE(Pump([&] { return State() == step && dialog.loaded && sim.Commands().size() > heardAtOk; }, 30000))
        << "state " << static_cast<int>(State());
    // What the step sends meanwhile waits in the line for the modem.
    modemListens = false;
    FollowModem();
    const std::size_t boxesAtClick = boxes.Boxes().size();
    window->SetFocusToWindow(); // the operator clicks the window
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(window->IsActiveChild());
    ASSERT_EQ(boxes.Boxes().size(), boxesAtClick + 1);
    EXPECT_EQ(boxes.LastBox().text, kHoldRefusal);
    dynamic_cast<formOffLine&>(*window).timerDiagnostics_Timer(); // its meters' tick

    modemListens = true;
    FollowModem();
    ASSERT_TRUE(Pump([] { return State() == FlashJobState::WaitPowerOff; }, 60000))
        << "state " << static_cast<int>(State()) << ", heard " << HeardSince(heardAtOk);
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(Flash().IsActiveChild());
    ASSERT_NO_FATAL_FAILURE(ExpectOnlyTheLoadsOwnCommands(heardAtOk));
}

INSTANTIATE_TEST_SUITE_P(Steps, FirmwareLoadAfterFirstWindowClicked, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "DuringTheFactoryDefaults" : "DuringTheRead");
});

INSTANTIATE_TEST_SUITE_P(
    Windows, FirmwareLoadAfterFirstWindow,
    ::testing::Values(FirstWindowCase{"OfflineDiagnostics", "menuUtilsOffLineDiags", "formOffLine", Job::MeterPoll},
                      FirstWindowCase{"OnlineDiagnostics", "menuUtilsOnLineDiags", "formOnLine", Job::Control,
                                      "checkQspMode"},
                      FirstWindowCase{"CommentId", "menuEditProgCommentID", "formProgCommentID", Job::Control,
                                      "buttonProgCommentStr"},
                      FirstWindowCase{"UserTest", "menuUtilsUserTest", "formUserTest", Job::MeterPoll}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
