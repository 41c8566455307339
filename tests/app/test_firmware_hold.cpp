// The programming window's hold of the line, met by the operator's other windows: each one
// open before a firmware load (through the real main window's menus, having read the simulated
// modem) and clicked at the power prompt, in the middle of the load and during the restore of
// the modem's parameters, some with a button of theirs pressed too. The window stays as it was,
// nothing of it reaches the bootloader or the modem, the line keeps the programming window's
// settings, the programming window comes back to the front after one box, the load completes
// with every value back in the modem, and afterwards the window's job runs as always.
#include "app/appstate.h"
#include "app/formabout.h"
#include "app/mdimain.h"
#include "calibration/ui/calibrationwindows.h"
#include "firmware/ui/formprogflash.h"
#include "firmware/ui/progflashcommands.h"
#include "foundation/modes.h"
#include "foundation/ui/toolwindow.h"
#include "link/linkhold.h"
#include "main_window_fixture.h"
#include "modem/ui/formverreqst.h"
#include "modem/ui/unitwriter.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "params/ui/formradspecs.h"
#include "prodtest/ui/formengtest.h"
#include "platform/dde.h"

#include "../firmware/fwtest.h"
#include "sim_bootloader.h"
#include "sim_modem_image.h"
#include "tuning/ui/commandwindowframe.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimerEvent>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string kHoldRefusal = ComGen::HoldRefusalText("Program Flash");
constexpr const char* kFlashComplete = "Flash Programming Complete.";

enum class Moment {
    PowerPrompt, // "Please Power OFF the Modem"
    MidLoad,     // a sector frame's answer on its way
    Restore,     // the parameter job dialog writes the modem's values back
};

struct HoldCase {
    const char* name;
    const char* menuItem;   // opens the window (nullptr: open does)
    const char* windowName; // its object name
    Moment moment;
    bool openBefore;        // opened before the load (else chosen from the menu at the moment)
    const char* button;     // a button of the window the operator then clicks, or nullptr
    int questions = 0;      // the button's questions before its job, each answered Yes
    const char* typed = nullptr; // typed into the window's send line before the button
    bool refusedAtMenu = false;  // the menu item's job is refused before any window opens
    void (*open)() = nullptr;    // opens the window where no menu item does (as its console)
    int heldQuestions = 0;       // the button's questions while the hold refuses its job
};

void PrintTo(const HoldCase& c, std::ostream* out)
{
    *out << c.name;
}

// What the window shows: every label, field, choice and list, by control name. A terminal's
// received text shows what the line carries (the restore's replies go on arriving there while
// it runs), not what a click on the window could change: it is left out.
std::map<std::string, std::string> Shown(const ToolWindow& window)
{
    std::map<std::string, std::string> shown;
    int unnamed = 0;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        std::string name = control->objectName().toStdString();
        if (name == "textRxedData")
            continue;
        if (name.empty())
            name = "#" + std::to_string(unnamed++);
        QString value;
        if (const auto* label = qobject_cast<const QLabel*>(control))
            value = label->text();
        else if (const auto* edit = qobject_cast<const QLineEdit*>(control))
            value = edit->text();
        else if (const auto* text = qobject_cast<const QPlainTextEdit*>(control))
            value = text->toPlainText();
        else if (const auto* rich = qobject_cast<const QTextEdit*>(control))
            value = rich->toPlainText();
        else if (const auto* combo = qobject_cast<const QComboBox*>(control))
            value = combo->currentText();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            value = button->text() + (button->isChecked() ? " [x]" : "") + (button->isEnabled() ? "" : " (off)");
        else if (const auto* table = qobject_cast<const QTableView*>(control)) {
            const QAbstractItemModel* model = table->model();
            for (int row = 0; model != nullptr && row < model->rowCount(); ++row)
                for (int column = 0; column < model->columnCount(); ++column)
                    if (const QVariant text = model->data(model->index(row, column)); text.isValid())
                        value += text.toString() + "|";
        } else
            continue;
        shown[name] = value.toStdString();
    }
    return shown;
}

// The modem's application (the simulated modem) and its bootloader share the line: whichever
// runs hears it. The modem holds the lab unit's values.
class FirmwareHoldFixture : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        ProductionMode = true; // the production console and the LED test
        factory = DefaultImage();
        SimModemImage::Load(sim, SimModemImage::LabUnit());
        SimModemImage::LoadFactoryState(sim, factory);
        sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                             "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
        for (int device = 0; device <= 2; ++device)
            before[device] = sim.DeviceList(device);
        firmware = fwtest::FirmwareBytes(32768, 1, kCodeLength, "Zoruvur-MX");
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
    }
    void TearDown() override
    {
        boxes.SetWhileOpen(nullptr);
        lineFollowsModem.stop();
        if (boot)
            boot->SetWriteGate(nullptr);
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

    // The window opened from its menu item, done with what its opening does (its read of the
    // modem, a box), and left in front of the others.
    ToolWindow* OpenWindow(const HoldCase& c)
    {
        if (!c.openBefore)
            return nullptr;
        if (c.open != nullptr)
            c.open();
        else
            Trigger(c.menuItem);
        ToolWindow* window = WindowNamed(c.windowName);
        if (window == nullptr || !window->loaded)
            return nullptr;
        // Settled: its read over, in front, and its own writes to the unit (a console's test
        // mode, a calibration window's deck tuning) acknowledged, so that the window is open and
        // idle when the load starts.
        const bool settled = Pump([&] {
            return !GlobalWindow<formParmsGetCurrent>().loaded && window->IsActiveChild() &&
                   UnitWriter::JobOnUnit().empty();
        }, 30000);
        for (int i = 0; i < 50; ++i)
            QApplication::processEvents();
        return settled && window->loaded ? window : nullptr;
    }

    // Runs events until done() holds. Where the job waits for its window's activation (the
    // parameter windows closed and another window came to the front) the operator clicks the
    // programming window.
    static bool Until(const std::function<bool()>& done, int maxMs = 60000)
    {
        return Pump([&] {
            ClickWhereTheJobWaits();
            return done();
        }, maxMs);
    }
    static void ClickWhereTheJobWaits()
    {
        switch (State()) {
        case FlashJobState::ParmsRead:
        case FlashJobState::DefaultsDone:
        case FlashJobState::RestoreDone:
        case FlashJobState::VerifyDone:
        case FlashJobState::RunPending:
            if (Flash().loaded && !Flash().IsActiveChild())
                Flash().SetFocusToWindow();
            break;
        default:
            break;
        }
    }

    // Program Firmware and OK: the job's read and factory defaults, to the power prompt. The
    // programming window's time-outs are the test's.
    void StartLoad()
    {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuProgramFirmware"));
        ASSERT_TRUE(Flash().loaded);
        QObject::disconnect(Flash().timerResponse, &QTimer::timeout, nullptr, nullptr);
        QTest::mouseClick(Flash().buttonOK, Qt::LeftButton);
        ASSERT_TRUE(Until([] { return State() == FlashJobState::WaitPowerOff; }))
            << "state " << static_cast<int>(State());
        ASSERT_TRUE(Pump([] { return Flash().IsActiveChild(); }));
    }

    // The operator switches the modem off and on; the banner and the statistics.
    void PowerCycleToWriting()
    {
        boot->SetPower(false);
        ASSERT_TRUE(Pump([] { return State() == FlashJobState::WaitPowerOn; }));
        boot->SetPower(true);
        ASSERT_TRUE(Pump([] { return State() == FlashJobState::BootRequest; }));
        Flash().timerResponse_Timer(); // "BOOT-ME!"
        ASSERT_TRUE(Pump([] { return State() == FlashJobState::StatsRequest; }));
        Flash().timerResponse_Timer(); // "I"
        ASSERT_TRUE(Pump([] { return State() == FlashJobState::Formatting; }));
        Flash().timerResponse_Timer(); // the sectors cut, the first frame out
        ASSERT_EQ(State(), FlashJobState::WritingSectors);
    }

    // What the line carries for the programming window at the moment of the click.
    struct LineSettings {
        std::int32_t baud;
        std::int32_t txMode;
        bool operator==(const LineSettings&) const = default;
    };
    static LineSettings Line()
    {
        const classComm& link = ComGen::PrimaryComm();
        return {link.GetWorkingBaudRate(), link.GetWorkingTxMode()};
    }

    void ExpectModemAsBefore()
    {
        for (int device = 0; device <= 2; ++device)
            EXPECT_EQ(sim.DeviceList(device), before[device]) << "device " << device;
        EXPECT_EQ(sim.Comment(), "Lab unit 3");
        EXPECT_EQ(sim.ReplyTo("CWID"), "001:CWID is 30,\"LAB3\",");
    }

    bool BankHoldsImage()
    {
        const auto& flash = Core().Flash();
        const std::size_t base = 32768 + 3072;
        return Core().BankCrcValid(1) &&
               std::equal(firmware.begin() + 3072 + 4, firmware.begin() + 3072 + 4 + kCodeLength,
                          flash.begin() + static_cast<std::ptrdiff_t>(base + 4));
    }

    static constexpr std::uint16_t kCodeLength = 2000;
    ModemParmImage factory;
    std::vector<std::pair<int, int>> before[3];
    fwtest::ByteBuffer firmware;
    std::optional<SimBootloader> boot;
    QTimer lineFollowsModem;
    bool modemListens = true;
};

class FirmwareHoldWindows : public FirmwareHoldFixture, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(FirmwareHoldWindows, ClickedWindowStaysAsItWasAndTheLoadCompletesWhole)
{
    const HoldCase& c = GetParam();
    ToolWindow* window = OpenWindow(c);
    if (c.openBefore) {
        ASSERT_NE(window, nullptr) << "the window did not open and settle";
    }

    ASSERT_NO_FATAL_FAILURE(StartLoad());
    bool holdFrames = false;
    if (c.moment != Moment::PowerPrompt) {
        ASSERT_NO_FATAL_FAILURE(PowerCycleToWriting());
        if (c.moment == Moment::MidLoad) {
            // The answer to the third frame waits: the load is under way when the click comes.
            holdFrames = true;
            boot->SetWriteGate([&](std::size_t) { return !holdFrames || Core().GoodFrames() < 3; });
            ASSERT_TRUE(Pump([&] { return Core().GoodFrames() >= 3; }, 30000));
            ASSERT_EQ(State(), FlashJobState::WritingSectors);
        } else {
            formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
            ASSERT_TRUE(Until([&] {
                return State() == FlashJobState::RestoreJob && dialog.loaded &&
                       dialog.state() >= formParmsRdWr::StateComment;
            })) << "state " << static_cast<int>(State());
            // What the restore sends meanwhile waits in the line for the modem.
            modemListens = false;
            FollowModem();
        }
    }
    // What the line carried before the click reaches the modem before its count is taken (a
    // window that came to the front as the load's own windows closed, before the load held
    // the line, may have sent meanwhile): the count then tells what followed the click.
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();
    const LineSettings line = Line();
    const std::size_t modemHeard = sim.Commands().size();
    const std::size_t boxesAtClick = boxes.Boxes().size();
    std::map<std::string, std::string> shown;
    const formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    const std::int32_t restoreStep = dialog.state();
    if (window != nullptr) {
        ASSERT_TRUE(window->loaded) << "the window went with the load's start";
        ASSERT_FALSE(window->IsActiveChild());
        shown = Shown(*window);
        window->SetFocusToWindow(); // the operator clicks the window
    } else {
        ASSERT_NO_FATAL_FAILURE(Trigger(c.menuItem));
        window = WindowNamed(c.windowName);
        ASSERT_NE(window, nullptr);
        shown = Shown(*window);
    }
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();

    // One box; the programming window in front again; the window as it was, the line as the
    // programming window has it.
    EXPECT_EQ(window->loaded, !c.refusedAtMenu);
    EXPECT_EQ(Shown(*window), shown);
    EXPECT_EQ(Line(), line);
    EXPECT_TRUE(Flash().IsActiveChild());
    ASSERT_EQ(boxes.Boxes().size(), boxesAtClick + 1);
    EXPECT_EQ(boxes.LastBox().text, kHoldRefusal);
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Critical);
    const auto pressButton = [&](int questions) {
        auto* button = window->findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        if (c.typed != nullptr) {
            auto* sendLine = window->findChild<QLineEdit*>("textTxData");
            ASSERT_NE(sendLine, nullptr);
            sendLine->setText(QString::fromLatin1(c.typed));
        }
        for (int i = 0; i < questions; ++i)
            boxes.Answer(Platform::MsgResult::Yes);
        QTest::mouseClick(button, Qt::LeftButton);
        for (int i = 0; i < 30; ++i)
            QApplication::processEvents();
    };
    if (c.button != nullptr) {
        // A click on the window's button: its job is refused with one box more, before any
        // question of the job (a question that leads to no job, such as which data to build
        // from, is still asked and answered Yes), and the window stays with what it holds.
        ASSERT_NO_FATAL_FAILURE(pressButton(c.heldQuestions));
        EXPECT_TRUE(window->loaded);
        if (c.typed != nullptr) {
            // The terminal does not show the refused line as sent.
            auto* sent = window->findChild<QWidget*>("textTxedData");
            ASSERT_NE(sent, nullptr);
            EXPECT_EQ(Shown(*window)["textTxedData"], shown["textTxedData"]);
        }
        EXPECT_EQ(Line(), line);
        EXPECT_TRUE(Flash().IsActiveChild());
        ASSERT_EQ(boxes.Boxes().size(), boxesAtClick + 2 + c.heldQuestions);
        EXPECT_EQ(boxes.LastBox().text, kHoldRefusal);
        EXPECT_EQ(boxes.PendingAnswers(), 0U);
    }
    const std::size_t boxesAfterClicks = boxes.Boxes().size();
    EXPECT_EQ(Core().StrayBytes(), 0);
    if (c.moment == Moment::Restore) {
        // The restore's own job goes on in its dialog: nothing of the refused job took it over.
        EXPECT_TRUE(dialog.loaded);
        EXPECT_EQ(dialog.servedWindow.data(), static_cast<ToolWindow*>(&Flash()));
        EXPECT_GE(dialog.state(), restoreStep);
    }

    // The load goes on to its end.
    holdFrames = false;
    modemListens = true;
    FollowModem();
    if (c.moment == Moment::PowerPrompt) {
        EXPECT_EQ(sim.Commands().size(), modemHeard) << [&] {
            std::string heard;
            for (std::size_t i = modemHeard; i < sim.Commands().size(); ++i)
                heard += "[" + sim.Commands()[i] + "]";
            return heard;
        }();
        ASSERT_NO_FATAL_FAILURE(PowerCycleToWriting());
    }
    ASSERT_TRUE(Until([] { return !Flash().loaded; }))
        << "state " << static_cast<int>(State()) << ", frames " << Core().GoodFrames() << ", copies "
        << Flash().Vars().framesSent << ", late " << Flash().Vars().lateAcks << ", written "
        << Flash().Vars().sectorsWritten << " of " << Flash().Vars().sectorsToWrite << ", active "
        << Flash().IsActiveChild();
    EXPECT_EQ(boxes.LastBox().text, kFlashComplete);
    EXPECT_EQ(boxes.Boxes().size(), boxesAfterClicks + 1) << boxes.Boxes()[boxesAfterClicks].text;
    if (HasFailure())
        for (const auto& box : boxes.Boxes())
            ADD_FAILURE() << "box: " << box.text;
    EXPECT_EQ(Core().BadFrames(), 0);
    EXPECT_EQ(Core().StrayBytes(), 0);
    EXPECT_EQ(Core().BootRequests(), 1);
    EXPECT_EQ(Core().StatisticsRequests(), 2);
    EXPECT_EQ(Core().RunCommands(), 1);
    EXPECT_TRUE(BankHoldsImage());
    ExpectModemAsBefore();

    // The window is still there (the parameter job dialog left idle by its refused job is the
    // one the load takes over for its own jobs), and its first activation after the load runs
    // as always: nothing refuses it. Its button, or the menu item refused, now sends its job.
    if (std::string_view(c.windowName) == "formParmsRdWr")
        return;
    const std::uint32_t sentBefore = ComGen::PrimaryComm().GetTxBytes();
    if (c.refusedAtMenu) {
        ASSERT_NO_FATAL_FAILURE(Trigger(c.menuItem));
        EXPECT_TRUE(Pump([&] { return ComGen::PrimaryComm().GetTxBytes() > sentBefore; }, 30000));
    } else {
        ASSERT_TRUE(window->loaded);
        window->SetFocusToWindow();
        for (int i = 0; i < 30; ++i)
            QApplication::processEvents();
        if (c.button != nullptr) {
            // A window that reads its unit reads it again after the load's power cycle, by
            // itself at this activation, before its button sends anything.
            if (auto* frame = dynamic_cast<CommandWindowFrame*>(window)) {
                ASSERT_TRUE(Pump([&] { return frame->parmsTaken; }, 30000)) << "the unit was not read again";
            }
            const std::uint32_t readSent = ComGen::PrimaryComm().GetTxBytes();
            ASSERT_NO_FATAL_FAILURE(pressButton(c.questions));
            EXPECT_TRUE(Pump([&] { return ComGen::PrimaryComm().GetTxBytes() > readSent; }, 30000))
                << "nothing of " << c.button << " left the line";
        }
    }
    for (std::size_t i = boxesAfterClicks + 1; i < boxes.Boxes().size(); ++i) {
        EXPECT_NE(boxes.Boxes()[i].text, kHoldRefusal);
        EXPECT_NE(boxes.Boxes()[i].text, CommandWindowFrame::ParmsNotReadMessage);
    }
}

std::vector<HoldCase> HoldCases()
{
    struct Window {
        const char* name;
        const char* menuItem;
        const char* windowName;
    };
    // Opened before the load, then clicked.
    const Window windows[] = {
        {"UserTest", "menuUtilsUserTest", "formUserTest"},
        {"EngineerTest", "menuEngTest", "formEngTest"},
        {"ProductionConsole", "menuTestSelect", "formProdTest"},
        {"ProgramSN", "menuTestProgSN", "formProgSN"},
        {"OnlineDiagnostics", "menuUtilsOnLineDiags", "formOnLine"},
        {"OfflineDiagnostics", "menuUtilsOffLineDiags", "formOffLine"},
        {"MicroScada", "menuEngMicroScada", "formMicroScada"},
        {"TestLeds", "menuTestLEDs", "formTestLEDs"},
        // A calibration window open and idle, its deck tuned: the load starts.
        {"TempComp", "menuEngTempComp", "formTempComp"},
        {"CommentId", "menuEditProgCommentID", "formProgCommentID"},
        {"LinkTest", "menuUtilsLinkTst", "formLinkTst"},
        {"PrimaryTerminal", "menuUtilsTextPrimary", "formHexText"},
    };
    // Chosen from the menus during the load, and the button of its window then clicked.
    struct Command {
        const char* name;
        const char* menuItem;
        const char* windowName;
        const char* button;
    };
    const Command commands[] = {
        {"VersionRequestChosen", "menuEditVersion", "formVerReqst", "buttonOK"},
        {"ListInformationChosen", "menuEditListInfo", "formListRequest", nullptr},
        {"ReadParametersChosen", "menuEditReadParms", "formParmsRdWr", "buttonOK"},
    };
    // Opened before the load, clicked, and a button of theirs pressed: what the button sends
    // or starts is refused where the bytes would leave, or at the job's start.
    struct Press {
        const char* name;
        const char* menuItem;
        void (*open)();
        const char* windowName;
        const char* button;
        int questions;
        const char* typed;
        bool restoreOnly;  // pressed during the restore only
        int heldQuestions; // asked while the hold refuses the job
    };
    const Press presses[] = {
        {"PrimaryTerminalSend", "menuUtilsTextPrimary", nullptr, "formHexText", "buttonSend", 0, "HELLO", false, 0},
        // A Clear refused asks nothing: its question comes only with a job that may run.
        {"TempCompClear", "menuEngTempComp", nullptr, "formTempComp", "buttonClear", 1, nullptr, false, 0},
        // Skip to End, whose save would write: refused as Clear is, before its questions (build
        // from the points taken, then program, each answered Yes once the load has ended).
        {"TempCompSave", "menuEngTempComp", nullptr, "formTempComp", "buttonSkipToEnd", 2, nullptr, true, 0},
        {"PowerTableClear", nullptr, [] { CalibrationWindows::OpenPowerCalibration(0, 0); }, "formProgPwr",
         "buttonClear", 1, nullptr, true, 0},
        {"RssiCurveClear", nullptr, [] { CalibrationWindows::OpenRssiCalibration(0, 0); }, "formProgRssi",
         "buttonClear", 1, nullptr, true, 0},
    };
    const std::pair<const char*, Moment> moments[] = {
        {"AtThePowerPrompt", Moment::PowerPrompt},
        {"MidLoad", Moment::MidLoad},
        {"DuringTheRestore", Moment::Restore},
    };
    static std::vector<std::string> names;
    names.clear();
    names.reserve((std::size(windows) + std::size(commands) + std::size(presses) + 1) * std::size(moments));
    std::vector<HoldCase> cases;
    for (const auto& [momentName, moment] : moments) {
        for (const Window& window : windows) {
            names.push_back(std::string(window.name) + momentName);
            cases.push_back({names.back().c_str(), window.menuItem, window.windowName, moment, true, nullptr});
        }
        for (const Press& press : presses)
            if (moment == Moment::Restore || !press.restoreOnly) {
                names.push_back(std::string(press.name) + momentName);
                cases.push_back({names.back().c_str(), press.menuItem, press.windowName, moment, true, press.button,
                                 press.questions, press.typed, false, press.open, press.heldQuestions});
            }
        // Engineer > Get Current Settings: a read for no window, refused before it opens.
        names.push_back(std::string("GetCurrentSettingsChosen") + momentName);
        cases.push_back({names.back().c_str(), "menuEngGetCurrent", "formParmsGetCurrent", moment, false, nullptr, 0,
                         nullptr, true});
        // The parameter job dialog is the restore's own: chosen then, it is the main
        // window's refusal of a second job.
        for (const Command& command : commands)
            if (moment != Moment::Restore || std::string_view(command.windowName) != "formParmsRdWr") {
                names.push_back(std::string(command.name) + momentName);
                cases.push_back({names.back().c_str(), command.menuItem, command.windowName, moment, false,
                                 command.button});
            }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Windows, FirmwareHoldWindows, ::testing::ValuesIn(HoldCases()),
                         [](const auto& info) { return std::string(info.param.name); });


// ---- Sources of no click: a partner program, a timer, a queued call; the line's controls -------

enum class Source {
    IpcToTerminal,    // a partner program's execute request to the Primary terminal
    IpcToConsole,     // a partner program's "TXON 1" to Engineer Test
    QspTestBox,       // the Primary terminal's "QSP Test"
    SRecordTestBox,   // the Primary terminal's "S-Record Test"
    QspModeBox,       // Online Diagnostics' "QSP Mode"
    PortSettingsOk,   // Port Settings' OK (it reopens the links)
    TimerOfNoWindow,  // a timer that belongs to no window sends on the line
    QueuedCall,       // a call queued on the application (no acting window) sends on the line
    PortTestRtsBox,   // Port Test's Primary "RTS Test"
    PortTestDtrBox,   // Port Test's Primary "DTR Test"
    EngTestDtrBox,    // Engineer Test's "Test" (DTR)
    ProgSnDtrBox,     // Program SN's "DTR Test"
    PartnerLeaves,    // a partner program ends its conversation with the Primary terminal
    TcpRouteOfWindow, // the Primary terminal's code routes the link through the IP port
    UdpRouteOfWindow, // the Primary terminal's code routes the link over UDP
};

// A check box of a window behind that sets a control line of the Primary link.
struct LineBox {
    const char* name;
    bool rts; // else DTR
};

std::optional<LineBox> LineBoxOf(Source source)
{
    switch (source) {
    case Source::PortTestRtsBox:
        return LineBox{"checkPrimaryRTS", true};
    case Source::PortTestDtrBox:
        return LineBox{"checkPrimaryDTR", false};
    case Source::EngTestDtrBox:
    case Source::ProgSnDtrBox:
        return LineBox{"checkTest", false};
    default:
        return std::nullopt;
    }
}

bool LineLevel(const LineBox& box)
{
    const classComm& link = ComGen::PrimaryComm();
    return box.rts ? link.GetRTS() : link.GetDTR();
}

enum class LoadMoment {
    PowerPrompt,     // the firmware load's "Please Power OFF the Modem"
    MidLoad,         // a sector frame's answer on its way
    Restore,         // the parameter job dialog writes the modem's values back
    BootCodeMidLoad, // Upgrade Boot Code: a frame of the new boot code on its way
    AfterBootRun,    // Upgrade Boot Code: the wait after the new boot code's run command
    BootFirmwarePrompt, // Upgrade Boot Code: the firmware stage's power prompt
};

struct SourceCase {
    std::string name;
    Source source;
    LoadMoment moment;
};

void PrintTo(const SourceCase& c, std::ostream* out)
{
    *out << c.name;
}

class FirmwareHoldSources : public FirmwareHoldFixture, public ::testing::WithParamInterface<SourceCase> {
protected:
    void SetUp() override
    {
        FirmwareHoldFixture::SetUp();
        Platform::Dde::SetSocketFolder(Path("dde"));
    }
    void TearDown() override
    {
        partner.Close();
        FirmwareHoldFixture::TearDown();
        Platform::Dde::SetSocketFolder("");
    }

    static bool BootUpgrade(LoadMoment moment)
    {
        return moment == LoadMoment::BootCodeMidLoad || moment == LoadMoment::AfterBootRun ||
               moment == LoadMoment::BootFirmwarePrompt;
    }

    // Upgrade Boot Code and OK, to the boot code's power prompt: the attached bootloader is
    // older than the file's.
    void StartBootUpgrade()
    {
        fwtest::ByteBuffer bootCode = fwtest::BootBytes(32768, 0x7800, "Bootloader v3.00 Mar 1 2004");
        fwtest::PutHeader(bootCode, 0, kCodeLength, 1);
        const QString path = dir.filePath("zoruvurboot.bin");
        ASSERT_TRUE(fwtest::WriteFile(path, bootCode));
        AppState::BootFileName = path.toStdString();
        boxes.Answer(Platform::MsgResult::OK); // "Do you want to Continue?"
        ASSERT_NO_FATAL_FAILURE(Trigger("menuProgramUpgradeBootcode"));
        ASSERT_TRUE(Flash().loaded);
        QObject::disconnect(Flash().timerResponse, &QTimer::timeout, nullptr, nullptr);
        QTest::mouseClick(Flash().buttonOK, Qt::LeftButton);
        ASSERT_TRUE(Until([] { return State() == FlashJobState::WaitPowerOff; }))
            << "state " << static_cast<int>(State());
        ASSERT_TRUE(Pump([] { return Flash().IsActiveChild(); }));
    }

    // The answer to the third frame waits: the stage is under way.
    void HoldThirdFrame()
    {
        gateFrames = true;
        boot->SetWriteGate([this](std::size_t) { return !gateFrames || Core().GoodFrames() < 3; });
        ASSERT_TRUE(Pump([&] { return Core().GoodFrames() >= 3; }, 30000));
        ASSERT_EQ(State(), FlashJobState::WritingSectors);
    }

    // The boot code written and run: the job waits for the new boot code to start.
    void ReachBootRunWait()
    {
        ASSERT_NO_FATAL_FAILURE(PowerCycleToWriting());
        ASSERT_TRUE(Until([] { return State() == FlashJobState::RunSent; }, 30000))
            << "state " << static_cast<int>(State());
        ASSERT_TRUE(IsBootCodeStage(Flash().flashStage()));
    }

    // The wait after the boot code's run command runs out (its ticks, with the programming
    // window in front): the firmware stage's power prompt.
    void EndBootRunWait()
    {
        // The run command has reached the new boot code (it may still be on its way).
        ASSERT_TRUE(Pump([this] { return Core().RunCommands() >= 1; }, 10000));
        ASSERT_TRUE(Pump([] {
            if (!Flash().IsActiveChild())
                Flash().SetFocusToWindow();
            return Flash().IsActiveChild();
        }));
        for (int tick = 0; tick <= formProgFlash::RestartTickLimit && State() == FlashJobState::RunSent; ++tick)
            Flash().timerResponse_Timer();
        ASSERT_EQ(Flash().flashStage(), FlashStage::StageFirmware);
        ASSERT_TRUE(Until([] { return State() == FlashJobState::WaitPowerOff; }))
            << "state " << static_cast<int>(State());
    }

    static bool IsBootCodeStage(FlashStage stage)
    {
        return stage == FlashStage::StageBootCode || stage == FlashStage::StageBootUpgrade;
    }

    void ReachMoment(LoadMoment moment)
    {
        if (BootUpgrade(moment)) {
            ASSERT_NO_FATAL_FAILURE(StartBootUpgrade());
            if (moment == LoadMoment::BootCodeMidLoad) {
                ASSERT_NO_FATAL_FAILURE(PowerCycleToWriting());
                ASSERT_NO_FATAL_FAILURE(HoldThirdFrame());
                return;
            }
            ASSERT_NO_FATAL_FAILURE(ReachBootRunWait());
            if (moment == LoadMoment::BootFirmwarePrompt) {
                ASSERT_NO_FATAL_FAILURE(EndBootRunWait());
            }
            return;
        }
        ASSERT_NO_FATAL_FAILURE(StartLoad());
        if (moment == LoadMoment::PowerPrompt)
            return;
        ASSERT_NO_FATAL_FAILURE(PowerCycleToWriting());
        if (moment == LoadMoment::MidLoad) {
            ASSERT_NO_FATAL_FAILURE(HoldThirdFrame());
            return;
        }
        formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
        ASSERT_TRUE(Until([&] {
            return State() == FlashJobState::RestoreJob && dialog.loaded && dialog.state() >= formParmsRdWr::StateComment;
        })) << "state " << static_cast<int>(State());
        modemListens = false;
        FollowModem();
    }

    // From the moment to the load's end.
    void FinishLoad(LoadMoment moment)
    {
        gateFrames = false;
        modemListens = true;
        FollowModem();
        switch (moment) {
        case LoadMoment::PowerPrompt:
        case LoadMoment::BootFirmwarePrompt:
            ASSERT_NO_FATAL_FAILURE(PowerCycleToWriting());
            break;
        case LoadMoment::BootCodeMidLoad:
            ASSERT_TRUE(Until([] { return State() == FlashJobState::RunSent; }, 30000))
                << "state " << static_cast<int>(State());
            [[fallthrough]];
        case LoadMoment::AfterBootRun:
            ASSERT_NO_FATAL_FAILURE(EndBootRunWait());
            ASSERT_NO_FATAL_FAILURE(PowerCycleToWriting());
            break;
        default:
            break;
        }
        ASSERT_TRUE(Until([] { return !Flash().loaded; }))
            << "state " << static_cast<int>(State()) << ", frames " << Core().GoodFrames();
    }

    // The window the source acts through, opened (and done with its opening) before the load.
    ToolWindow* OpenBefore(Source source)
    {
        const char* menuItem = nullptr;
        const char* name = nullptr;
        switch (source) {
        case Source::IpcToTerminal:
        case Source::QspTestBox:
        case Source::SRecordTestBox:
        case Source::PartnerLeaves:
        case Source::TcpRouteOfWindow:
        case Source::UdpRouteOfWindow:
            menuItem = "menuUtilsTextPrimary";
            name = "formHexText";
            break;
        case Source::IpcToConsole:
        case Source::EngTestDtrBox:
            menuItem = "menuEngTest";
            name = "formEngTest";
            break;
        case Source::PortTestRtsBox:
        case Source::PortTestDtrBox:
            menuItem = "menuEngPortTest";
            name = "formPortTest";
            break;
        case Source::ProgSnDtrBox:
            menuItem = "menuTestProgSN";
            name = "formProgSN";
            break;
        case Source::QspModeBox:
            menuItem = "menuUtilsOnLineDiags";
            name = "formOnLine";
            break;
        default:
            return nullptr;
        }
        HoldCase open{};
        open.menuItem = menuItem;
        open.windowName = name;
        open.openBefore = true;
        return OpenWindow(open);
    }

    // A partner program's execute request; its answer (accepted or refused).
    std::optional<bool> PartnerExecutes(const char* topic, const char* command)
    {
        std::optional<bool> answer;
        partner.onAck = [&](Platform::Dde::Request request, bool accepted) {
            if (request == Platform::Dde::Request::Execute)
                answer = accepted;
        };
        if (!partner.IsConnected() && !partner.Connect(Platform::Dde::ApplicationName(), topic))
            return std::nullopt;
        partner.Execute(command);
        Pump([&] { return answer.has_value(); }, 10000);
        partner.onAck = nullptr;
        return answer;
    }

    // A send on the Primary link made by no window: from a timer of its own, or queued.
    static void SendFromNoWindow(Source source)
    {
        const auto send = [] { ComGen::PrimaryComm().SendString("GETREV\r", TxModeQsp); };
        if (source == Source::QueuedCall) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), send, Qt::QueuedConnection);
        } else {
            auto* timer = new QTimer; // of no window
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, timer, [timer, send] {
                send();
                timer->deleteLater();
            });
            timer->start(0);
        }
        for (int i = 0; i < 30; ++i)
            QApplication::processEvents();
    }

    static QAbstractButton* Box(ToolWindow& window, const char* name)
    {
        return window.findChild<QAbstractButton*>(name);
    }

    bool gateFrames = false;
    Platform::Dde::Link partner;
};

TEST_P(FirmwareHoldSources, NothingButTheLoadActsOnTheLineAndTheSourceWorksAfterIt)
{
    const SourceCase& c = GetParam();
    ToolWindow* window = OpenBefore(c.source);
    if (c.source != Source::PortSettingsOk && c.source != Source::TimerOfNoWindow && c.source != Source::QueuedCall) {
        ASSERT_NE(window, nullptr) << "the window did not open and settle";
    }
    classComm& link = ComGen::PrimaryComm();
    if (c.source == Source::PartnerLeaves) {
        // The partner talks to the terminal before the load: its line went out.
        const std::uint32_t sent = link.GetTxBytes();
        ASSERT_EQ(PartnerExecutes("EngTerminalPrimary", "GETREV"), std::optional<bool>(true));
        ASSERT_TRUE(Pump([&] { return link.GetTxBytes() > sent; }, 10000));
    }
    ASSERT_NO_FATAL_FAILURE(ReachMoment(c.moment));
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();

    const LineSettings line = Line();
    const std::size_t modemHeard = sim.Commands().size();
    const std::size_t boxesBefore = boxes.Boxes().size();
    const int strayBefore = Core().StrayBytes();
    const std::optional<LineBox> lineBox = LineBoxOf(c.source);
    // What the window shows, but for what the source changes where the line or the partner
    // decides it: a line box shows the line, the partner's caption goes with the partner.
    const auto shownBut = [&] {
        std::map<std::string, std::string> now = window != nullptr ? Shown(*window) : std::map<std::string, std::string>{};
        if (lineBox)
            now.erase(lineBox->name);
        if (c.source == Source::PartnerLeaves)
            now.erase("labelDdeDst");
        return now;
    };
    const std::map<std::string, std::string> shown = shownBut();
    bool boxExpected = true;
    switch (c.source) {
    case Source::IpcToTerminal: {
        // Refused as a busy program's: nothing is kept to be sent after the load.
        EXPECT_EQ(PartnerExecutes("EngTerminalPrimary", "GETREV"), std::optional<bool>(false));
        boxExpected = false;
        break;
    }
    case Source::IpcToConsole:
        EXPECT_EQ(PartnerExecutes(formEngTest::DdeTopic, "TXON 1"), std::optional<bool>(false));
        boxExpected = false;
        break;
    case Source::QspTestBox:
    case Source::SRecordTestBox:
    case Source::QspModeBox: {
        const char* name = c.source == Source::QspTestBox       ? "checkQspTest"
                           : c.source == Source::SRecordTestBox ? "checkSRecordTest"
                                                                : "checkQspMode";
        QAbstractButton* box = Box(*window, name);
        ASSERT_NE(box, nullptr) << name;
        ASSERT_TRUE(box->isVisibleTo(window)) << name;
        const bool was = box->isChecked();
        box->click(); // the operator's click reaches the box of the window behind
        for (int i = 0; i < 30; ++i)
            QApplication::processEvents();
        // The control shows its old state.
        EXPECT_EQ(box->isChecked(), was);
        break;
    }
    case Source::PortSettingsOk: {
        ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsPort"));
        window = WindowNamed("formPortSettings");
        ASSERT_NE(window, nullptr);
        auto* ok = window->findChild<QPushButton*>("buttonOK");
        ASSERT_NE(ok, nullptr);
        ok->click();
        for (int i = 0; i < 30; ++i)
            QApplication::processEvents();
        // The window keeps the operator's choice; the link stays open as the load has it.
        EXPECT_TRUE(window->loaded);
        EXPECT_TRUE(ComGen::PrimaryComm().GetCommPortOpen());
        break;
    }
    case Source::TimerOfNoWindow:
    case Source::QueuedCall:
        SendFromNoWindow(c.source);
        break;
    case Source::PortTestRtsBox:
    case Source::PortTestDtrBox:
    case Source::EngTestDtrBox:
    case Source::ProgSnDtrBox: {
        QAbstractButton* box = Box(*window, lineBox->name);
        ASSERT_NE(box, nullptr) << lineBox->name;
        const bool level = LineLevel(*lineBox);
        box->click(); // the operator's click reaches the box of the window behind
        for (int i = 0; i < 30; ++i)
            QApplication::processEvents();
        // The line keeps its level, and the box shows it.
        EXPECT_EQ(LineLevel(*lineBox), level);
        EXPECT_EQ(box->isChecked(), level);
        break;
    }
    case Source::PartnerLeaves: {
        // Refused as the partner's requests are: no box, nothing sent; the conversation ends.
        auto* caption = window->findChild<QLabel*>("labelDdeDst");
        ASSERT_NE(caption, nullptr);
        ASSERT_FALSE(caption->text().isEmpty());
        partner.Close();
        EXPECT_TRUE(Pump([&] { return caption->text().isEmpty(); }, 10000)) << "the terminal did not see the partner go";
        boxExpected = false;
        break;
    }
    case Source::TcpRouteOfWindow:
    case Source::UdpRouteOfWindow: {
        const ComGen::ActingAs acting(ComGen::SubscriberOf(*window));
        if (c.source == Source::TcpRouteOfWindow)
            link.OverrideTcpUseIpPort("127.0.0.1", 4001, 4002, true, 1);
        else
            link.OverrideUdpUseIpPort("127.0.0.1", 4003, 4004, true, 1);
        break;
    }
    }
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();
    // The line still leads where the load has it.
    EXPECT_EQ(link.LinkKind(), CommLinkKind::Serial);
    EXPECT_FALSE(link.GetWorkingTcpUseIpPort());
    EXPECT_FALSE(link.GetWorkingUdpUseIpPort());
    if (boxExpected)
        Pump([&] { return boxes.Boxes().size() > boxesBefore; }, 5000); // the box comes from the event loop

    // Nothing stray reached the bootloader or the modem, the line is the load's, and the
    // operator was told once (a partner program is answered, not the operator).
    EXPECT_EQ(Core().StrayBytes(), strayBefore);
    EXPECT_EQ(sim.Commands().size(), modemHeard);
    EXPECT_EQ(Line(), line);
    if (window != nullptr && c.source != Source::PortSettingsOk) {
        EXPECT_EQ(shownBut(), shown);
    }
    if (boxExpected) {
        ASSERT_EQ(boxes.Boxes().size(), boxesBefore + 1);
        EXPECT_EQ(boxes.LastBox().text, kHoldRefusal);
        EXPECT_TRUE(Pump([] { return Flash().IsActiveChild(); }));
    } else {
        EXPECT_EQ(boxes.Boxes().size(), boxesBefore);
    }
    const std::size_t boxesAfterSource = boxes.Boxes().size();

    // The load goes on to its end, every value back in the modem.
    ASSERT_NO_FATAL_FAILURE(FinishLoad(c.moment));
    EXPECT_EQ(boxes.LastBox().text, kFlashComplete);
    EXPECT_EQ(boxes.Boxes().size(), boxesAfterSource + 1) << boxes.Boxes()[boxesAfterSource].text;
    if (HasFailure())
        for (const auto& box : boxes.Boxes())
            ADD_FAILURE() << "box: " << box.text;
    EXPECT_EQ(Core().BadFrames(), 0);
    EXPECT_EQ(Core().StrayBytes(), 0);
    const int stages = BootUpgrade(c.moment) ? 2 : 1;
    EXPECT_EQ(Core().BootRequests(), stages);
    EXPECT_EQ(Core().StatisticsRequests(), 2 * stages);
    EXPECT_EQ(Core().RunCommands(), stages);
    EXPECT_TRUE(BankHoldsImage());
    ExpectModemAsBefore();
    // Nothing refused was kept to be sent once the load had ended.
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();
    for (std::size_t i = modemHeard; i < sim.Commands().size(); ++i)
        EXPECT_NE(sim.Commands()[i].rfind("TXON", 0), 0U) << sim.Commands()[i];

    // After the load the same source works.
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();
    const std::uint32_t sentBefore = link.GetTxBytes();
    const std::size_t boxesAfterLoad = boxes.Boxes().size();
    switch (c.source) {
    case Source::IpcToTerminal:
        EXPECT_EQ(PartnerExecutes("EngTerminalPrimary", "GETREV"), std::optional<bool>(true));
        EXPECT_TRUE(Pump([&] { return link.GetTxBytes() > sentBefore; }, 10000));
        break;
    case Source::IpcToConsole:
        EXPECT_EQ(PartnerExecutes(formEngTest::DdeTopic, "TXON 1"), std::optional<bool>(true));
        break;
    case Source::QspTestBox:
    case Source::SRecordTestBox: {
        ASSERT_TRUE(window->loaded);
        QAbstractButton* box = Box(*window, c.source == Source::QspTestBox ? "checkQspTest" : "checkSRecordTest");
        ASSERT_NE(box, nullptr);
        box->click();
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(link.GetWorkingTxMode(), c.source == Source::QspTestBox ? TxModeQsp : 7);
        break;
    }
    case Source::QspModeBox: {
        ASSERT_TRUE(window->loaded);
        QAbstractButton* box = Box(*window, "checkQspMode");
        ASSERT_NE(box, nullptr);
        const bool was = box->isChecked();
        box->click();
        EXPECT_NE(box->isChecked(), was);
        EXPECT_EQ(link.GetWorkingTxMode(), was ? 1 : TxModeQsp);
        break;
    }
    case Source::PortSettingsOk: {
        ASSERT_TRUE(window->loaded);
        window->findChild<QPushButton*>("buttonOK")->click();
        for (int i = 0; i < 30; ++i)
            QApplication::processEvents();
        EXPECT_FALSE(window->loaded);
        EXPECT_TRUE(link.GetCommPortOpen());
        break;
    }
    case Source::TimerOfNoWindow:
    case Source::QueuedCall:
        SendFromNoWindow(c.source);
        EXPECT_TRUE(Pump([&] { return link.GetTxBytes() > sentBefore; }, 10000));
        break;
    case Source::PortTestRtsBox:
    case Source::PortTestDtrBox:
    case Source::EngTestDtrBox:
    case Source::ProgSnDtrBox: {
        ASSERT_TRUE(window->loaded);
        QAbstractButton* box = Box(*window, lineBox->name);
        ASSERT_NE(box, nullptr);
        const bool level = LineLevel(*lineBox);
        box->setChecked(level); // (raises nothing where it shows the line already)
        box->click();
        for (int i = 0; i < 30; ++i)
            QApplication::processEvents();
        EXPECT_EQ(box->isChecked(), !level);
        EXPECT_EQ(LineLevel(*lineBox), !level);
        break;
    }
    case Source::PartnerLeaves: {
        // The partner's leaving sends its empty line again.
        ASSERT_EQ(PartnerExecutes("EngTerminalPrimary", "GETREV"), std::optional<bool>(true));
        ASSERT_TRUE(Pump([&] { return link.GetTxBytes() > sentBefore; }, 10000));
        const std::uint32_t sentByRequest = link.GetTxBytes();
        partner.Close();
        EXPECT_TRUE(Pump([&] { return link.GetTxBytes() > sentByRequest; }, 10000));
        break;
    }
    case Source::TcpRouteOfWindow:
    case Source::UdpRouteOfWindow:
        // (The route's change itself, once nothing holds the link: the link's own tests.)
        break;
    }
    for (std::size_t i = boxesAfterLoad; i < boxes.Boxes().size(); ++i)
        EXPECT_NE(boxes.Boxes()[i].text, kHoldRefusal);
}

std::vector<SourceCase> SourceCases()
{
    const std::pair<const char*, Source> sources[] = {
        {"IpcToTerminal", Source::IpcToTerminal},   {"IpcToConsole", Source::IpcToConsole},
        {"QspTestBox", Source::QspTestBox},         {"SRecordTestBox", Source::SRecordTestBox},
        {"QspModeBox", Source::QspModeBox},         {"PortSettingsOk", Source::PortSettingsOk},
        {"TimerOfNoWindow", Source::TimerOfNoWindow}, {"QueuedCall", Source::QueuedCall},
    };
    const std::pair<const char*, LoadMoment> moments[] = {
        {"AtThePowerPrompt", LoadMoment::PowerPrompt},
        {"MidLoad", LoadMoment::MidLoad},
        {"DuringTheRestore", LoadMoment::Restore},
        {"BootUpgradeMidBootCode", LoadMoment::BootCodeMidLoad},
        {"BootUpgradeAfterItsRunCommand", LoadMoment::AfterBootRun},
        {"BootUpgradeAtTheFirmwarePrompt", LoadMoment::BootFirmwarePrompt},
    };
    // Sources met at the load's two kinds of hold (the bootloader's line, the restore's).
    const std::pair<const char*, Source> controls[] = {
        {"PortTestRtsBox", Source::PortTestRtsBox}, {"PortTestDtrBox", Source::PortTestDtrBox},
        {"EngTestDtrBox", Source::EngTestDtrBox},   {"ProgSnDtrBox", Source::ProgSnDtrBox},
        {"PartnerLeaves", Source::PartnerLeaves},   {"TcpRouteOfWindow", Source::TcpRouteOfWindow},
        {"UdpRouteOfWindow", Source::UdpRouteOfWindow},
    };
    std::vector<SourceCase> cases;
    for (const auto& [momentName, moment] : moments) {
        for (const auto& [sourceName, source] : sources)
            cases.push_back({std::string(sourceName) + momentName, source, moment});
        if (moment == LoadMoment::MidLoad || moment == LoadMoment::Restore)
            for (const auto& [sourceName, source] : controls)
                cases.push_back({std::string(sourceName) + momentName, source, moment});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sources, FirmwareHoldSources, ::testing::ValuesIn(SourceCases()),
                         [](const auto& info) { return info.param.name; });

// A refusal box still open when the load ends: the load's final box waits until the refusal
// has been answered (its key is the refusal's) and comes after it, never over it.
TEST_F(FirmwareHoldSources, RefusalBoxOpenAsTheLoadEndsIsAnsweredBeforeItsFinalBox)
{
    ASSERT_NO_FATAL_FAILURE(ReachMoment(LoadMoment::Restore));
    bool ranOn = false;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.text == kHoldRefusal && !ranOn) {
            // The operator leaves the refusal open while the load runs to its end.
            ranOn = true;
            modemListens = true;
            FollowModem();
            Until([] { return !Flash().loaded; });
            return;
        }
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    });
    const std::size_t boxesBefore = boxes.Boxes().size();
    SendFromNoWindow(Source::QueuedCall);
    ASSERT_TRUE(Pump([] { return !Flash().loaded; }, 60000));
    ASSERT_TRUE(ranOn);
    ASSERT_EQ(boxes.Boxes().size(), boxesBefore + 2);
    const auto& refusal = boxes.Boxes()[boxesBefore];
    const auto& final = boxes.Boxes()[boxesBefore + 1];
    EXPECT_EQ(refusal.text, kHoldRefusal);
    EXPECT_FALSE(refusal.closed);
    EXPECT_TRUE(refusal.answeredForLater) << "the final box did not wait for the refusal's answer";
    EXPECT_EQ(final.text, kFlashComplete);
    EXPECT_EQ(final.openBeneath, 0U);
    ExpectModemAsBefore();
}

// Engineer Test keyed by a partner program before the load, its own work going on through the
// load (its ticks, the "TXON" it owes, a call it queued for itself): the hold refuses each of
// them, as it refuses the partner's requests, without a box, since the operator asked for
// none of it. Nothing of it reaches the bootloader or the modem, and the load completes with
// its own box alone.
TEST_F(FirmwareHoldSources, AConsoleKeyedByAPartnerTellsNothingOfItsOwnRefusedWork)
{
    ToolWindow* window = OpenBefore(Source::IpcToConsole);
    ASSERT_NE(window, nullptr) << "the window did not open and settle";
    auto& console = dynamic_cast<formEngTest&>(*window);
    ASSERT_EQ(PartnerExecutes(formEngTest::DdeTopic, "TXON 1"), std::optional<bool>(true));
    ASSERT_TRUE(Pump([&] { return sim.Keyed(); }, 10000));
    const std::size_t boxesBefore = boxes.Boxes().size();
    ASSERT_NO_FATAL_FAILURE(ReachMoment(LoadMoment::MidLoad));
    const std::size_t modemHeard = sim.Commands().size();
    // The console's own work while the line is held: a tick of each of its timers, delivered
    // as the event loop delivers them, and the keying it owes, from a call it queued.
    for (QTimer* timer : {console.timerResponse, console.timerDiagnostics}) {
        ASSERT_NE(timer, nullptr);
        if (!timer->isActive())
            timer->start();
        QTimerEvent tick(timer->timerId());
        QCoreApplication::sendEvent(timer, &tick);
    }
    QMetaObject::invokeMethod(&console, [&console] { console.SendTxOn(); }, Qt::QueuedConnection);
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();
    EXPECT_EQ(Core().StrayBytes(), 0);
    EXPECT_EQ(sim.Commands().size(), modemHeard);

    ASSERT_NO_FATAL_FAILURE(FinishLoad(LoadMoment::MidLoad));
    for (std::size_t i = boxesBefore; i < boxes.Boxes().size(); ++i)
        EXPECT_NE(boxes.Boxes()[i].text, kHoldRefusal);
    ASSERT_EQ(boxes.Boxes().size(), boxesBefore + 1);
    EXPECT_EQ(boxes.LastBox().text, kFlashComplete);
    EXPECT_EQ(Core().BadFrames(), 0);
    EXPECT_EQ(Core().StrayBytes(), 0);
    EXPECT_TRUE(BankHoldsImage());
    ExpectModemAsBefore();
}

// Another box (Edit > Read Parameters' "Must close ...", chosen during the restore) still open
// when the load ends: the load's final box waits until that box has been answered and comes
// after it, never over it, so the key meant for that box never answers the final box unread.
TEST_F(FirmwareHoldSources, AnotherBoxOpenAsTheLoadEndsIsAnsweredBeforeItsFinalBox)
{
    ASSERT_NO_FATAL_FAILURE(ReachMoment(LoadMoment::Restore));
    bool ranOn = false;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.text.rfind("Must close ", 0) == 0 && !ranOn) {
            // The operator leaves the box open while the load runs to its end.
            ranOn = true;
            modemListens = true;
            FollowModem();
            Until([] { return !Flash().loaded; });
            return;
        }
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    });
    const std::size_t boxesBefore = boxes.Boxes().size();
    ASSERT_NO_FATAL_FAILURE(Trigger("menuEditReadParms"));
    ASSERT_TRUE(Pump([] { return !Flash().loaded; }, 60000));
    ASSERT_TRUE(ranOn);
    ASSERT_EQ(boxes.Boxes().size(), boxesBefore + 2);
    const auto& other = boxes.Boxes()[boxesBefore];
    const auto& final = boxes.Boxes()[boxesBefore + 1];
    EXPECT_EQ(other.text.rfind("Must close ", 0), 0U) << other.text;
    EXPECT_TRUE(other.answeredForLater) << "the final box did not wait for the other box's answer";
    EXPECT_EQ(final.text, kFlashComplete);
    EXPECT_EQ(final.openBeneath, 0U);
    ExpectModemAsBefore();
}

// Help > About open as the load ends: the final box waits until the operator has closed the about
// box, so the key meant for About closes About, and the final box is shown over nothing.
TEST_F(FirmwareHoldSources, TheAboutBoxOpenAsTheLoadEndsClosesBeforeItsFinalBox)
{
    ASSERT_NO_FATAL_FAILURE(ReachMoment(LoadMoment::Restore));
    formAbout& about = formAbout::Instance();
    std::optional<bool> aboutOpenAtFinalBox;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.text == kFlashComplete)
            aboutOpenAtFinalBox = about.loaded;
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    });
    // The operator, while the about box is open: the load goes on behind it to its end, and
    // About is closed with its key once the final box waits.
    bool waitedForAbout = false;
    int ticksLeft = 60000; // a load that cannot end behind About does not hang the test
    QTimer operatorActs;
    operatorActs.setInterval(1);
    QObject::connect(&operatorActs, &QTimer::timeout, [&] {
        if (!about.loaded)
            return;
        ClickWhereTheJobWaits();
        if (boxes.FinalWaits() == 0 && Flash().loaded && --ticksLeft > 0)
            return;
        waitedForAbout = Flash().loaded && boxes.FinalWaits() > 0;
        QTest::keyClick(&about, Qt::Key_Return);
        if (about.loaded)
            about.done(QDialog::Rejected);
    });
    operatorActs.start();
    modemListens = true;
    FollowModem();
    ASSERT_NO_FATAL_FAILURE(Trigger("menuHelpAbout"));
    EXPECT_FALSE(about.loaded);
    ASSERT_TRUE(Until([] { return !Flash().loaded; }));
    EXPECT_TRUE(waitedForAbout) << "the load ended with its final box while the about box was open";
    ASSERT_TRUE(aboutOpenAtFinalBox.has_value()) << "no final box";
    EXPECT_FALSE(*aboutOpenAtFinalBox) << "the final box was shown over the about box";
    EXPECT_EQ(boxes.CountBoxesContaining(kFlashComplete), 1U);
    ExpectModemAsBefore();
}

// Help > About (and, in the second row, the radio specifications editor opened over it with its
// hidden key) open while the load goes on to its parameter restore, for a unit whose extended
// turn-on is under 5 ms: the Extended Preamble question waits until the operator has closed every
// one of them, so that the keys meant for them close them, and shows over nothing. The operator's
// No stands: the unit keeps the turn-on it held.
class FirmwareQuestionBehindModalWindow : public FirmwareHoldFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(FirmwareQuestionBehindModalWindow, WaitsUntilTheOperatorHasClosedTheWindows)
{
    const bool specsEditor = GetParam();
    ModemParmImage unit = SimModemImage::LabUnit();
    unit.Dev0.ExtendedTxTurnOn = 2;
    SimModemImage::Load(sim, unit);
    for (int device = 0; device <= 2; ++device)
        before[device] = sim.DeviceList(device);
    ASSERT_NO_FATAL_FAILURE(StartLoad());
    ASSERT_NO_FATAL_FAILURE(PowerCycleToWriting());

    constexpr const char* kQuestion = "Extended Preamble";
    formAbout& about = formAbout::Instance();
    std::optional<bool> windowOpenAtQuestion;
    boxes.Clear();
    boxes.Answer(Platform::MsgResult::No);
    boxes.SetWhileOpen([&](const ScriptedResponder::Box& box) {
        if (box.title == kQuestion)
            windowOpenAtQuestion = about.loaded || QApplication::activeModalWidget() != nullptr;
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    });
    // The operator, while the windows are open: the load goes on behind them, and each is closed
    // with its key once the question waits (the editor first, then About).
    bool editorOpened = false;
    bool editorWasOpen = false;
    std::size_t questionsBeforeClose = 0;
    bool waited = false;
    int ticksLeft = 60000; // a load that cannot go on behind the windows does not hang the test
    QTimer operatorActs;
    operatorActs.setInterval(1);
    QObject::connect(&operatorActs, &QTimer::timeout, [&] {
        if (!about.loaded)
            return;
        // From an event of its own: what the click sets going may run on beneath it.
        QTimer::singleShot(0, &about, [] { ClickWhereTheJobWaits(); });
        if (specsEditor && !editorOpened) {
            editorOpened = true;
            // Ctrl+Alt+R: the editor opens over About and runs until it is closed (from an event
            // of its own, so that these ticks go on meanwhile).
            QTimer::singleShot(0, &about, [&about] {
                QWidget* focus = about.focusWidget() != nullptr ? about.focusWidget() : &about;
                QTest::keyClick(focus, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
            });
            return;
        }
        if (boxes.ModalWindowWaits() == 0 && boxes.FinalWaits() == 0 && Flash().loaded && --ticksLeft > 0)
            return;
        waited = boxes.ModalWindowWaits() > 0;
        questionsBeforeClose += boxes.CountBoxesContaining(kQuestion);
        if (auto* editor = dynamic_cast<formRadSpecs*>(QApplication::activeModalWidget())) {
            editorWasOpen = true;
            QTest::keyClick(editor, Qt::Key_Escape);
            if (editor->isVisible())
                editor->reject();
            return;
        }
        QTest::keyClick(&about, Qt::Key_Return);
        if (about.loaded)
            about.done(QDialog::Rejected);
    });
    operatorActs.start();
    ASSERT_NO_FATAL_FAILURE(Trigger("menuHelpAbout"));
    EXPECT_FALSE(about.loaded);
    EXPECT_EQ(editorWasOpen, specsEditor);
    ASSERT_TRUE(Until([] { return !Flash().loaded; }));
    EXPECT_TRUE(waited) << "the question did not wait for the windows";
    EXPECT_EQ(questionsBeforeClose, 0U) << "the question was shown before the windows were closed";
    ASSERT_TRUE(windowOpenAtQuestion.has_value()) << "no question";
    EXPECT_FALSE(*windowOpenAtQuestion) << "the question was shown over a window";
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().front().title, kQuestion);
    EXPECT_EQ(boxes.Boxes().front().answer, Platform::MsgResult::No);
    EXPECT_EQ(boxes.CountBoxesContaining(kFlashComplete), 1U);
    ExpectModemAsBefore(); // the turn-on as the unit held it
}

INSTANTIATE_TEST_SUITE_P(Windows, FirmwareQuestionBehindModalWindow, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "SpecificationsEditor" : "About"); });

// A window that works over no link (Port Settings, the dBm Converter) chosen from the menus in
// the middle of the load comes to the front and stays there, and the load goes on behind it:
// every sector, the end statistics and the run command go out with nobody clicking the
// programming window, and no refusal is told. The restore's parameter windows come and go
// over it, and the job's steps between them come without a click too.
struct FrontCase {
    const char* name;
    const char* menuItem;
    const char* windowName;
};

class FirmwareLoadBehind : public FirmwareHoldFixture, public ::testing::WithParamInterface<FrontCase> {};

TEST_P(FirmwareLoadBehind, EverySectorGoesOutWithTheWindowInFront)
{
    const FrontCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartLoad());
    ASSERT_NO_FATAL_FAILURE(PowerCycleToWriting());
    // The answer to the third frame waits until the window is in front.
    bool holdFrames = true;
    boot->SetWriteGate([&](std::size_t) { return !holdFrames || Core().GoodFrames() < 3; });
    ASSERT_TRUE(Pump([&] { return Core().GoodFrames() >= 3; }, 30000));
    ASSERT_NO_FATAL_FAILURE(Trigger(c.menuItem));
    ToolWindow* window = WindowNamed(c.windowName);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Pump([&] { return window->IsActiveChild(); }));
    const std::size_t boxesBefore = boxes.Boxes().size();
    holdFrames = false;

    // (Once the run command has gone, the restore's parameter windows may come up over it.)
    bool stayedInFront = true;
    ASSERT_TRUE(Pump([&] {
        if (Core().RunCommands() == 0)
            stayedInFront = stayedInFront && window->IsActiveChild();
        return Core().RunCommands() == 1;
    }, 60000)) << "state " << static_cast<int>(State()) << ", frames " << Core().GoodFrames() << ", written "
               << Flash().Vars().sectorsWritten << " of " << Flash().Vars().sectorsToWrite;
    EXPECT_TRUE(stayedInFront);
    EXPECT_EQ(Flash().Vars().sectorsWritten, Flash().Vars().sectorsToWrite);
    EXPECT_EQ(Core().StatisticsRequests(), 2);
    EXPECT_EQ(boxes.Boxes().size(), boxesBefore) << boxes.LastBox().text;
    EXPECT_TRUE(BankHoldsImage());

    // The restore brings the modem's values back; the window is still there, in front again.
    boot->SetWriteGate(nullptr);
    ASSERT_TRUE(Pump([] { return !Flash().loaded; }, 60000)) << "state " << static_cast<int>(State());
    EXPECT_TRUE(Pump([&] { return window->IsActiveChild(); }));
    EXPECT_EQ(boxes.LastBox().text, kFlashComplete);
    EXPECT_EQ(boxes.Boxes().size(), boxesBefore + 1);
    EXPECT_EQ(Core().BadFrames(), 0);
    EXPECT_EQ(Core().RunCommands(), 1);
    EXPECT_TRUE(window->loaded);
    ExpectModemAsBefore();
}

INSTANTIATE_TEST_SUITE_P(WindowsInFront, FirmwareLoadBehind,
                         ::testing::Values(FrontCase{"PortSettings", "menuUtilsPort", "formPortSettings"},
                                           FrontCase{"DbmConverter", "menuUtilsDbmConv", "formDbmConv"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
