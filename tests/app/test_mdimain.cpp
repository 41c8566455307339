/*
 * Drives the main window through whole runs against a private settings file: construct it, load it
 * with a command line, change something, unload it, then look at the file or at what a second
 * window makes of it. The program's state lives largely in globals (the mode flags, the names in
 * AppState, UserParms, the comm links, the tool windows), so the tests check those beside the
 * window's own panels. Message boxes are met by a scripted responder, which records each box and
 * supplies the answers. Loading comes before activation, and the settings are written at unload,
 * so the file is read only after that.
 */
#include "app/appstate.h"
#include "app/mdimain.h"
#include "calibration/ui/formprogpwr.h"
#include "calibration/ui/formprogrssi.h"
#include "diagnostics/diagrecords.h"
#include "diagnostics/stationfilter.h"
#include "diagnostics/ui/formdiagfilt.h"
#include "diagnostics/ui/zovaroute.h"
#include "firmware/ui/formprogflash.h"
#include "linktests/ui/formpackettst.h"
#include "linktests/ui/formpingtest.h"
#include "modem/ui/formmemread.h"
#include "modem/ui/formverreqst.h"
#include "terminal/ui/formhextext.h"
#include "terminal/ui/formportsettings.h"
#include "terminal/ui/terminalwindows.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "link/classcomm.h"
#include "params/modemparmimage.h"
#include "params/parmfile.h"
#include "pty_pair.h"
#include "scripted_responder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace {

// Binary mode keeps the CR LF pairs that the section checks look for. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a new fixture object, hence an empty folder and a settings file that does not
// exist until something writes it. The mode flags are globals that outlive a test, so SetUp clears
// them before the window is built.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running with a settings path in a folder
        // that was never made.
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath("modemprog.ini").toStdString();
        EngineerMode = false;
        ProductionMode = false;
    }
    QTemporaryDir dir;
    std::string ini;
    ScriptedResponder responder;
};

// True counts up and false blanks the panel. Blanking also restarts the count, as the last step
// shows: the next number is 1.
TEST_F(MainWindowTest, TestNumberCountsWrapsAndClears)
{
    MDIMain w(ini);
    w.IncrementTestNumber(true);
    EXPECT_EQ(w.PanelText(1), "1");
    // One step is already counted, so 9998 more reach 9999, the highest number shown. The step
    // after it gives 0, not 10000.
    for (int i = 0; i < 9998; ++i)
        w.IncrementTestNumber(true);
    EXPECT_EQ(w.PanelText(1), "9999");
    w.IncrementTestNumber(true);
    EXPECT_EQ(w.PanelText(1), "0");
    w.IncrementTestNumber(false);
    EXPECT_EQ(w.PanelText(1), "");
    w.IncrementTestNumber(true);
    EXPECT_EQ(w.PanelText(1), "1");
}

TEST_F(MainWindowTest, FirstRunUsesDefaultNamesAndWritesFilenamesAtExit)
{
    {
        MDIMain w(ini);
        w.MDIForm_Load("");
        // Only the name part is compared, because the folder depends on where the program runs.
        EXPECT_EQ(General::GetFileNamePart(AppState::DataFileName), "default.dat");
        EXPECT_EQ(General::GetFileNamePart(AppState::TestFileName), "default.tst");
        EXPECT_EQ(General::GetFileNamePart(AppState::CodeFileName), "zoruvurm.bin");
        EXPECT_EQ(w.PanelText(2), "Com1 / Com2");
        EXPECT_TRUE(w.PanelText(3).endsWith("default.dat"));
        // Nothing was changed, so closing is allowed without a question; the empty box list
        // checked after the block confirms it.
        EXPECT_TRUE(w.MDIForm_QueryUnload());
        w.MDIForm_Unload();
    }
    EXPECT_TRUE(responder.Boxes().empty());
    const std::string text = ReadFile(ini);
    // Data and Test are remembered only when opened during the run; Code and Boot always.
    EXPECT_EQ(General::ReadIni(ini, "Filenames", "Data", "none"), "none");
    EXPECT_EQ(General::GetFileNamePart(General::ReadIni(ini, "Filenames", "Boot", "")), "zoruvurboot.bin");
    // The line ending is part of the match, so a file written with bare line feeds would fail.
    EXPECT_NE(text.find("[Main Window]\r\n"), std::string::npos);
}

TEST_F(MainWindowTest, RemembersGeometryInTwipsAndMaximizedState)
{
    {
        MDIMain w(ini);
        w.MDIForm_Load("");
        w.move(40, 50);
        w.resize(640, 480);
        w.MDIForm_Unload();
    }
    // A pixel counts as 15 twips here: 640 * 15 = 9600 and 480 * 15 = 7200.
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Width", ""), "9600");
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Height", ""), "7200");
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Maximized", ""), "False");

    General::WriteIni(ini, "Main Window", "Maximized", true);
    // A width that is not a number must not stop the load from reaching the maximized state.
    General::WriteIni(ini, "Main Window", "Width", "wide");
    MDIMain again(ini);
    again.MDIForm_Load("");
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
}

TEST_F(MainWindowTest, MinimizedFromMaximizedIsSavedAsNotMaximized)
{
    MDIMain w(ini);
    w.MDIForm_Load("");
    w.resize(640, 480);
    w.setWindowState(Qt::WindowMaximized);
    // Adding the flag keeps the maximized bit, so both states hold at once. The assertion below
    // makes sure of that; without it the test could pass on a window that was never maximized.
    w.setWindowState(w.windowState() | Qt::WindowMinimized);
    ASSERT_TRUE(w.isMaximized() && w.isMinimized());
    w.MDIForm_Unload();
    EXPECT_EQ(General::ReadIni(ini, "Main Window", "Maximized", ""), "False");
}

TEST_F(MainWindowTest, ANewSettingsFileHoldsItsSectionsInTheTablesOrder)
{
    {
        MDIMain w(ini);
        w.MDIForm_Load("");
        // Windows of several subsystems count as opened during the run (the program-code
        // window writes its section in every run).
        GlobalWindow<formMemRead>().wasLoaded = true;
        // The windows are flagged in an order unlike the expected one (memory read comes first
        // here and tenth in the file), so the result cannot simply follow the order of opening.
        GlobalWindow<formPacketTst>().wasLoaded = true;
        GlobalWindow<formProgPwr>().wasLoaded = true;
        GlobalWindow<formProgRssi>().wasLoaded = true;
        TerminalWindows::Terminal(TerminalKind::PrimaryHex).wasLoaded = true;
        TerminalWindows::Terminal(TerminalKind::UdpAscii).wasLoaded = true;
        GlobalWindow<formPingTest>().wasLoaded = true;
        TerminalWindows::PortSettings().wasLoaded = true;
        GlobalWindow<formVerReqst>().wasLoaded = true;
        w.MDIForm_Unload();
    }
    const std::string text = ReadFile(ini);
    std::vector<std::string> sections;
    // Group 1 is the name between the brackets. The header counts only when CR LF follows it
    // directly.
    const std::regex header(R"(\[([^\]\r\n]*)\]\r\n)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), header); it != std::sregex_iterator(); ++it)
        sections.push_back((*it)[1].str());
    // Nine of the fourteen sections come from the windows flagged above. The main window, the
    // program code window, the two port sections and the file names are written without a flag.
    const std::vector<std::string> expected = {
        "Main Window",       "Version Window",        "Port Settings Window", "Ping Test Window",
        "UDP Socket Text Window", "Primary Hex Window", "Program Code Window", "RSSI Tune Window",
        "Power Tune Window", "Memory Read Window",    "Packet Test Window",   "Primary Port Settings",
        "Secondary Port Settings", "Filenames"};
    EXPECT_EQ(sections, expected);
}

// Start-up makes no tool window: each reads its section when it is first made, and a run that
// opens none of them leaves the settings file as it found it.
TEST_F(MainWindowTest, ToolWindowsReadTheirSectionsWhenFirstMade)
{
    {
        MDIMain w(ini);
        w.MDIForm_Load("");
        formVerReqst& version = GlobalWindow<formVerReqst>();
        // The flag makes the exit write this window's section; the positions set next would
        // otherwise not reach the file. Left and top differ so that a mix-up of the two would
        // show.
        version.wasLoaded = true;
        version.savedLeft = 450;
        version.savedTop = 300;
        formHexText& terminal = TerminalWindows::Terminal(TerminalKind::UdpAscii);
        terminal.wasLoaded = true;
        terminal.savedLeft = 600;
        w.MDIForm_Unload();
    }
    const std::string before = ReadFile(ini);
    {
        MDIMain w(ini);
        w.MDIForm_Load("");
        // This has to come before the lines below, since asking for a window is what makes it.
        EXPECT_TRUE(ToolWindow::AllWindows().empty());
        EXPECT_EQ(GlobalWindow<formVerReqst>().savedLeft, 450);
        EXPECT_EQ(GlobalWindow<formVerReqst>().savedTop, 300);
        EXPECT_EQ(TerminalWindows::Terminal(TerminalKind::UdpAscii).savedLeft, 600);
        // No section was saved for this terminal, so its position stays at 0.
        EXPECT_EQ(TerminalWindows::Terminal(TerminalKind::PrimaryAscii).savedLeft, 0);
        w.MDIForm_Unload();
    }
    // The second run made windows but marked none as opened, so its exit must leave the same
    // bytes.
    EXPECT_EQ(ReadFile(ini), before);
}

// The alarm and filter file that the settings name is read at start-up, though no tool window
// is made: the limits, the station filter and the Zova route are the file's from then on.
TEST_F(MainWindowTest, StartUpReadsTheAlarmAndFilterFile)
{
    const std::string dia = dir.filePath("site.dia").toStdString();
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the window loads it.
    std::ofstream(dia, std::ios::binary)
        << "[Alarms]\r\nLow RSSI=-105\r\nHigh RSSI=-40\r\nLow Temperature=-20\r\n"
           "High Temperature=60\r\nLow Battery=11.5\r\nHigh Battery=14.5\r\n"
           "Low Forward Power=1.5\r\nHigh Forward Power=5\r\n"
           "[Filters]\r\nFilter IDs 00=12,34\r\n"
           "[IP Addrs]\r\nIP Addr 00=167772161,167772162\r\n"
           "[Defaults]\r\nIndex=1\r\n";
    General::WriteIni(ini, formDiagFilt::SectionName, "Alarm/Filter Filename", dia);
    // The limits and the filter are globals that outlast the window, so copies are kept and put
    // back at the end.
    const AlarmLimitSet limitsBefore = Diagnostics::AlarmLimits;
    const StationFilterTable filterBefore = Diagnostics::StationFilter;
    {
        MDIMain w(ini);
        w.MDIForm_Load("");
        EXPECT_TRUE(ToolWindow::AllWindows().empty());
        const AlarmLimitSet expected{-105.0f, -40.0f, -20.0f, 60.0f, 11.5f, 14.5f, 1.5f, 5.0f};
        EXPECT_EQ(Diagnostics::AlarmLimits, expected);
        ASSERT_EQ(Diagnostics::StationFilter.Count, 2);
        // IDs and addresses are paired by position: 12 goes with 167772161 and 34 with 167772162.
        EXPECT_EQ(Diagnostics::StationFilter.Entries[0], (StationFilterEntry{12, 167772161}));
        EXPECT_EQ(Diagnostics::StationFilter.Entries[1], (StationFilterEntry{34, 167772162}));
        EXPECT_EQ(ZovaRoute::UnitIpAddress(12), 167772161u);
        // Unit 0 is not in the filter, so the file's Index=1 picks entry 1, whose address is
        // 167772162.
        EXPECT_EQ(ZovaRoute::UnitIpAddress(0), 167772162u); // the default entry: the unit on the cable
        EXPECT_TRUE(ToolWindow::AllWindows().empty());
        w.MDIForm_Unload();
    }
    Diagnostics::AlarmLimits = limitsBefore;
    Diagnostics::StationFilter = filterBefore;
}

TEST_F(MainWindowTest, ProductionModeShowsTestFileAndReadsBoot)
{
    // The trailing blank is deliberate: the name must come back trimmed, with its capitals kept.
    General::WriteIni(ini, "Filenames", "Boot", std::string("/opt/BOOT.bin "));
    const std::string testFile = dir.filePath("Unit.TST").toStdString();
    std::ofstream(testFile) << "[Radio]\r\n";
    General::WriteIni(ini, "Filenames", "Test", testFile);
    // The switch counts only in an engineering build. Loading then trades this flag for
    // ProductionMode, as the two checks below show.
    EngineerMode = true;
    MDIMain w(ini);
    w.MDIForm_Load("/ProductionTest");
    EXPECT_TRUE(ProductionMode);
    EXPECT_FALSE(EngineerMode);
    EXPECT_EQ(AppState::BootFileName, "/opt/BOOT.bin");
    EXPECT_TRUE(w.PanelText(3).endsWith("   |   " + dir.filePath("Unit.TST"))) << w.PanelText(3).toStdString();
    EXPECT_EQ(AppState::PartNumberText.back(), '1');
    ProductionMode = false;
}

TEST_F(MainWindowTest, QspSwitchConfirmsRateInEngineeringBuild)
{
    EngineerMode = true;
    MDIMain w(ini);
    w.MDIForm_Load("/QSP=19200");
    // Asserted, not expected, because the next line indexes the first box.
    ASSERT_EQ(responder.Boxes().size(), 1u);
    EXPECT_EQ(responder.Boxes()[0].text, "QSP Baud Rate = 19200!");
    EngineerMode = false;
}

TEST_F(MainWindowTest, ClosePromptWhenDataChanged)
{
    MDIMain w(ini);
    w.dataChanged = true;
    // Cancel keeps the window open, so the query returns false. No gives up the changes and
    // returns true. Each call asks again, which makes two boxes.
    responder.Answer(Platform::MsgResult::Cancel);
    EXPECT_FALSE(w.MDIForm_QueryUnload());
    responder.Answer(Platform::MsgResult::No);
    EXPECT_TRUE(w.MDIForm_QueryUnload());
    ASSERT_EQ(responder.Boxes().size(), 2u);
    EXPECT_EQ(responder.Boxes()[0].text, "Save Data before closing?");
    EXPECT_EQ(responder.Boxes()[0].title, "Save Data");
    EXPECT_EQ(responder.Boxes()[0].buttons, Platform::MsgButtons::YesNoCancel);
}

TEST_F(MainWindowTest, LoadsTheRememberedDataFileAndFallsBackWhenItIsGone)
{
    const std::string dataFile = dir.filePath("unit.dat").toStdString();
    ModemParmImage saved;
    saved.Identity.comment = "Pump station 7";
    saved.Table.TablesValid = true;
    saved.Table.RssiTableID = 101;
    saved.Table.RssiTempTableID = 102;
    saved.Table.PwrTableID = 103;
    ASSERT_TRUE(DidararIVSpecial::SaveParmFile(dataFile, saved));
    // The name must be in the settings before the load, which is when the data file is read.
    General::WriteIni(ini, "Filenames", "Data", dataFile);
    {
        MDIMain w(ini);
        w.MDIForm_Load("");
        EXPECT_EQ(AppState::DataFileName, dataFile);
        EXPECT_EQ(UserParms.Identity.comment, "Pump station 7");
        EXPECT_FALSE(UserParms.Unread.Table); // the file's tables are the operator's
    }
    // This file was never made, so the load falls back to the default name. UserParms is global
    // and still holds the first file's values; the check on Unread.Table shows that the second
    // load replaced that mark.
    General::WriteIni(ini, "Filenames", "Data", dir.filePath("gone.dat").toStdString());
    MDIMain w(ini);
    w.MDIForm_Load("");
    EXPECT_EQ(AppState::DataFileName, AppState::InProgramFolder("default.dat"));
    // The defaults bring no calibration tables: a write of them keeps the modem's own.
    EXPECT_TRUE(UserParms.Unread.Table);
}

TEST_F(MainWindowTest, LinksKeepTheirPortSettingsAndPrimaryOpensOnFirstActivation)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(pty.PublishAsPort(ini, 1));
    // A port other than the default 2 proves that the panel text comes from the settings.
    General::WriteIni(ini, "Secondary Port Settings", "Comm Port", 3);
    {
        MDIMain w(ini);
        w.MDIForm_Load("");
        // Loading opens no port.
        EXPECT_FALSE(ComGen::PrimaryComm().GetCommPortOpen());
        EXPECT_FALSE(ComGen::SecondaryComm().GetCommPortOpen());
        EXPECT_EQ(w.PanelText(2), QString("Com1 / Com3"));

        // The splash is modal and would hold the activation up until it closed.
        w.showSplash = nullptr; // the splash screen has its own tests
        w.MDIForm_Activate();
        EXPECT_TRUE(ComGen::PrimaryComm().GetCommPortOpen());
        EXPECT_EQ(ComGen::PrimaryComm().GetWorkingBaudRate(), 9600);
        // The rate is also read from the far end of the pair, so it is known to have reached the
        // device and not just the link object.
        EXPECT_EQ(pty.SlaveBaudRate(), 9600);
        // Only the first activation acts.
        ComGen::PrimaryComm().CloseCommPort();
        // The port was closed by hand just before, so a second activation that opened it again
        // would show.
        w.MDIForm_Activate();
        EXPECT_FALSE(ComGen::PrimaryComm().GetCommPortOpen());
        w.MDIForm_Unload();
    }
    // The fallback "none" tells a key that was written at exit from one that is absent.
    EXPECT_NE(General::ReadIni(ini, "Primary Port Settings", "Comm Port", "none"), "none");
    EXPECT_NE(General::ReadIni(ini, "Secondary Port Settings", "Comm Port", "none"), "none");
}

} // namespace
