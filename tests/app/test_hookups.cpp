// The main window's items that start parameter jobs, open the parameter editor, the port
// windows and the firmware programming run.
#include "app/appstate.h"
#include "app/mdimain.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/mainwindowseam.h"
#include "link/classcomm.h"
#include "linktests/ui/formlinktst.h"
#include "linktests/ui/formpingtest.h"
#include "linktests/ui/formporttest.h"
#include "linktests/ui/linktestwindows.h"
#include "paramui/parmjobs.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "paramui/ui/formparmsrdwr.h"
#include "paramui/ui/formradioparms.h"
#include "paramui/ui/parmwindows.h"
#include "params/modemparmimage.h"
#include "params/parmfile.h"
#include "pty_pair.h"
#include "scripted_responder.h"
#include "foundation/ui/richtextbox.h"
#include "foundation/ui/textnum.h"
#include "link/socketdialog.h"
#include "link/ui/formsocketdialog.h"
#include "terminal/ui/formcomstats.h"
#include "terminal/ui/formhextext.h"
#include "terminal/ui/terminalcontrols.h"
#include "terminal/ui/terminalwindows.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <vector>

namespace {

class HookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(pty.Ok());
        ini = dir.filePath("modemprog.ini").toStdString();
        ASSERT_TRUE(pty.PublishAsPort(ini, 1));
        EngineerMode = false;
        ProductionMode = false;
        window = std::make_unique<MDIMain>(ini);
        window->MDIForm_Load("");
    }
    void TearDown() override
    {
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
        window.reset();
        ComGen::ReleaseCommObjects();
    }
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

    QTemporaryDir dir;
    std::string ini;
    PtyPair pty;
    ScriptedResponder responder;
    std::unique_ptr<MDIMain> window;
};

TEST_F(HookupTest, ParameterJobsCopyTheUserSetOnlyForAJobTheDialogTakes)
{
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    UserParms.Identity.comment = "user set";
    TransferParms.Identity.comment = "transfer set";

    // The reset job leaves TransferParms alone.
    window->MenuItem("menuEditZoruvurReset")->trigger();
    ASSERT_TRUE(dialog.loaded);
    EXPECT_EQ(dialog.parmMode, ParmJob::Reset);
    EXPECT_FALSE(dialog.autoStart);
    EXPECT_TRUE(dialog.autoReset);
    EXPECT_EQ(TransferParms.Identity.comment, "transfer set");
    EXPECT_FALSE(window->dataChanged);

    // Another job while it runs: refused; the changed mark is set, the set stays.
    window->menuEditReadParms_Click();
    ASSERT_EQ(responder.Boxes().size(), 1u);
    EXPECT_EQ(responder.LastBox().text.rfind("Must close ", 0), 0u);
    EXPECT_EQ(dialog.parmMode, ParmJob::Reset);
    EXPECT_EQ(TransferParms.Identity.comment, "transfer set");
    EXPECT_TRUE(window->dataChanged);
    dialog.Unload();

    // A calibration run's job waiting in the dialog (still reading) programs its own record,
    // whatever the Edit menu and the toolbar are asked for meanwhile.
    TransferParms.Identity.comment = "calibration record";
    ParmWindows::StartParmJob(ParmJob::WriteTuneTables, true, 1, nullptr, nullptr);
    ASSERT_TRUE(dialog.loaded);
    window->toolbarTest_ButtonClick("Program");
    window->toolbarTest_ButtonClick("Read");
    window->menuEditCopyAll_Click();
    window->MenuItem("menuEditProgram")->trigger();
    EXPECT_EQ(responder.Boxes().size(), 5u);
    EXPECT_EQ(dialog.parmMode, ParmJob::WriteTuneTables);
    EXPECT_EQ(TransferParms.Identity.comment, "calibration record");
    dialog.Unload();

    // A job the dialog takes starts from the user's set.
    window->menuEditProgram_Click();
    EXPECT_EQ(TransferParms.Identity.comment, "user set");
    dialog.Unload();

    // The job numbers of the remaining items.
    struct Case {
        void (MDIMain::*item)();
        ParmJobMode job;
    };
    const Case cases[] = {
        {&MDIMain::menuEditProgram_Click, 11},  {&MDIMain::menuEditCopyParms_Click, 6},
        {&MDIMain::menuEditReadAll_Click, 4},   {&MDIMain::menuEditCopyAll_Click, 7},
        {&MDIMain::menuEditCopyZovaParms_Click, 12}, {&MDIMain::menuTestReadParms_Click, 5},
        {&MDIMain::menuTestWriteParms_Click, 9},
    };
    for (const Case& c : cases) {
        (window.get()->*c.item)();
        EXPECT_TRUE(dialog.loaded);
        EXPECT_EQ(dialog.parmMode, c.job);
        dialog.Unload();
    }
    EXPECT_EQ(responder.Boxes().size(), 5u);
}

TEST_F(HookupTest, ProductionReadForgetsTheTestFile)
{
    window->testFileOpened = true;
    window->menuTestReadParms_Click();
    EXPECT_FALSE(window->testFileOpened);
}

TEST_F(HookupTest, ToolbarButtonsOpenTheEditorAndStartJobs)
{
    QToolBar* bar = window->toolbarTest();
    QStringList keys, tips;
    for (QAction* button : bar->actions()) {
        keys << button->objectName();
        tips << button->toolTip();
    }
    EXPECT_EQ(keys, (QStringList{"Parms", "Read", "Program"}));
    EXPECT_EQ(tips, (QStringList{"Setup Modem/Radio Parameters", "Read Programmable Parameters",
                                 "Program Parameters"}));

    // "Parms": opening the editor anew marks the data changed; bringing it forward does not.
    bar->findChild<QAction*>("Parms")->trigger();
    EXPECT_TRUE(GlobalWindow<formRadioParms>().loaded);
    EXPECT_TRUE(window->dataChanged);
    window->dataChanged = false;
    window->menuEditSetup_Click();
    EXPECT_FALSE(window->dataChanged);

    window->toolbarTest_ButtonClick("Read");
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    EXPECT_EQ(dialog.parmMode, ParmJob::Read);
    EXPECT_TRUE(dialog.autoStart); // the read starts without the OK button
    EXPECT_TRUE(window->dataChanged);
    dialog.Unload();
    window->toolbarTest_ButtonClick("Program");
    EXPECT_EQ(dialog.parmMode, 11);
    EXPECT_FALSE(dialog.autoStart);
}

TEST_F(HookupTest, PortItemsOpenOneWindowEach)
{
    window->MenuItem("menuUtilsPortStats")->trigger();
    window->MenuItem("menuUtilsPortStats")->trigger();
    EXPECT_TRUE(TerminalWindows::ComStats().loaded);
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 1);
    QAction* udp = window->MenuItem("menuUtilsHexUdp");
    ASSERT_NE(udp, nullptr);
    EXPECT_EQ(udp->text(), "&UDP Socket");
    EXPECT_TRUE(udp->isVisible());
}

// Utilities > ASCII Terminal > UDP Socket, the ports typed in, "Set Ports"; two peers take
// turns: every datagram shows as it arrives and each typed reply goes to whoever sent last,
// as the caption says; the same after the terminal is closed and opened again.
TEST_F(HookupTest, UdpTerminalShowsEveryDatagramAndAnswersEachSenderInTurn)
{
    struct RealSocketDialog { // as the program installs it, for this test only
        SocketDialog::Presenter before = SocketDialog::SetPresenter({});
        RealSocketDialog() { LinkUi::InstallSocketDialog(); }
        ~RealSocketDialog() { SocketDialog::SetPresenter(std::move(before)); }
    } realSocketDialog;
    window->show();
    QUdpSocket peers[2];
    for (QUdpSocket& peer : peers)
        ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    quint16 localPort = 0;
    {
        QUdpSocket probe; // a port free now, for the terminal to take
        ASSERT_TRUE(probe.bind(QHostAddress::AnyIPv4, 0));
        localPort = probe.localPort();
    }
    auto typeInto = [](QWidget* field, const QString& keys) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, keys);
    };
    int sent = 0;
    auto exchange = [&](formHexText& udp, QUdpSocket& from, QUdpSocket& other) {
        const std::string text = "datagram " + std::to_string(++sent);
        from.writeDatagram(text.c_str(), QHostAddress::LocalHost, localPort);
        ASSERT_TRUE(QTest::qWaitFor([&] { return udp.textRxedData->Text().find(text) != std::string::npos; }))
            << text << " not shown";
        EXPECT_TRUE(udp.windowTitle().endsWith(QString(" -> 127.0.0.1:%1").arg(from.localPort())))
            << udp.windowTitle().toStdString();
        const QString reply = QString("reply %1").arg(sent);
        typeInto(udp.textTxData, reply);
        QTest::keyClick(udp.textTxData, Qt::Key_Return);
        QTest::qWait(100); // the operator reads the reply before the next datagram comes
        ASSERT_TRUE(from.hasPendingDatagrams()) << reply.toStdString();
        QByteArray got(64, '\0');
        got.resize(from.readDatagram(got.data(), got.size()));
        EXPECT_EQ(got, reply.toLatin1() + "\r\n");
        EXPECT_FALSE(other.hasPendingDatagrams());
    };

    for (int opening = 0; opening < 2; ++opening) {
        window->MenuItem("menuUtilsTextUdp")->trigger();
        formHexText& udp = TerminalWindows::Terminal(TerminalKind::UdpAscii);
        ASSERT_TRUE(udp.loaded);
        typeInto(udp.textLocalPort, QString::number(localPort));
        QTest::keyClick(udp.textLocalPort, Qt::Key_Tab);
        typeInto(udp.textRemotePort, QString::number(peers[1].localPort()));
        QTest::mouseClick(udp.buttonTcpUdp, Qt::LeftButton); // "Set Ports"
        ASSERT_EQ(ComGen::PrimaryComm().GetUdpLocalPort(), localPort);
        for (int turn = 0; turn < 6; ++turn)
            exchange(udp, peers[turn % 2], peers[1 - turn % 2]);
        udp.buttonClose->click();
        ASSERT_FALSE(udp.loaded);
    }
    EXPECT_TRUE(responder.Boxes().empty());
}

TEST_F(HookupTest, FirmwareCommandsAskForMissingFilesFirst)
{
    AppState::CodeFileName = Path("missing.bin");
    AppState::BootFileName = Path("missing-boot.bin");

    // Program Boot Code / Firmware: the warning, then only the boot-code selection.
    responder.Answer(Platform::MsgResult::OK);
    responder.AnswerFile(std::nullopt);
    window->menuProgramBootCode_Click();
    ASSERT_EQ(responder.Boxes().size(), 1u);
    EXPECT_EQ(responder.Boxes()[0].title, "Program Boot Code / Firmware");
    EXPECT_EQ(responder.Boxes()[0].text,
              "Programming Boot Code requires ReProgramming the Firmware!\r\n"
              "Make sure both Files are Selected.\r\nDo you want to Continue?");
    EXPECT_EQ(responder.Boxes()[0].buttons, Platform::MsgButtons::OKCancel);
    ASSERT_EQ(responder.Files().size(), 1u);
    EXPECT_EQ(responder.Files()[0].request.title, "Select Modem Boot File");

    // Upgrade Boot Code with no boot-code file: a message, no dialog.
    responder.Clear();
    responder.Answer(Platform::MsgResult::OK);
    window->menuProgramUpgradeBootcode_Click();
    ASSERT_EQ(responder.Boxes().size(), 2u);
    EXPECT_EQ(responder.Boxes()[0].title, "Upgrade Boot Code");
    EXPECT_EQ(responder.Boxes()[0].defaultButton, 2);
    EXPECT_EQ(responder.Boxes()[0].icon, Platform::MsgIcon::Critical);
    EXPECT_EQ(responder.Boxes()[1].text,
              "The Zoruvur Boot Code File, " + AppState::BootFileName + "\r\ncan NOT be found!");
    EXPECT_TRUE(responder.Files().empty());

    // Cancel at the warning ends the command.
    responder.Clear();
    responder.Answer(Platform::MsgResult::Cancel);
    window->menuProgramUpgradeBootcode_Click();
    EXPECT_EQ(responder.Boxes().size(), 1u);

    // Program Firmware without the firmware file: its selection only.
    responder.Clear();
    responder.AnswerFile(std::nullopt);
    window->menuProgramFirmware_Click();
    EXPECT_TRUE(responder.Boxes().empty());
    ASSERT_EQ(responder.Files().size(), 1u);
    EXPECT_EQ(responder.Files()[0].request.title, "Select Firmware File");
}

TEST_F(HookupTest, TestWindowsOpenFromTheirMenusAndKeepTheirSections)
{
    window->MenuItem("menuUtilsPingTest")->trigger();
    EXPECT_TRUE(LinkTestWindows::PingTest().loaded);
    window->MenuItem("menuUtilsLinkTst")->trigger();
    EXPECT_TRUE(LinkTestWindows::LinkTest().loaded);
    window->MenuItem("menuUtilsDiagFilter")->trigger();
    EXPECT_NE(window->mdiArea()->currentSubWindow(), nullptr);
    // The Engineer menu's items exist but show only in an engineering run.
    ASSERT_NE(window->MenuItem("menuEngPortTest"), nullptr);
    ASSERT_NE(window->MenuItem("menuEngDiagTest"), nullptr);

    window->MDIForm_Unload();
    EXPECT_NE(General::ReadIni(ini, "Ping Test Window", "Left", "none"), "none");
    EXPECT_NE(General::ReadIni(ini, "Link Test Window", "Left", "none"), "none");
    EXPECT_NE(General::ReadIni(ini, "Diagnostics Filter Window", "Left", "none"), "none");
    // A window never opened leaves no section.
    EXPECT_EQ(General::ReadIni(ini, "Eng Test Window", "Left", "none"), "none");
}

// A parameter job asked of the main window to start after the present event (the programming
// window's way): the dialog is set up only then, its end reaches the requester's call-back,
// and a requester that has gone by then starts nothing.
TEST_F(HookupTest, ParameterJobAskedForLaterStartsAfterTheEventAndAnswersTheRequester)
{
    formComStats& requester = TerminalWindows::ComStats();
    requester.Show();
    ASSERT_TRUE(requester.loaded);
    formParmsRdWr& dialog = GlobalWindow<formParmsRdWr>();
    std::vector<bool> outcomes;
    const auto done = [&outcomes](bool& programCompleted) { outcomes.push_back(programCompleted); };

    ASSERT_TRUE(MainWindowSeam::Current().RunParmJob(requester, ParmJob::FactoryDefaults, 17,
                                                     MainWindowSeam::Start::AfterEvent, done));
    EXPECT_FALSE(dialog.loaded);
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog.loaded);
    EXPECT_EQ(dialog.parmMode, ParmJob::FactoryDefaults);
    EXPECT_EQ(dialog.zovaShortID, 17);
    EXPECT_TRUE(dialog.autoReset);
    EXPECT_FALSE(dialog.promptProgChans);
    EXPECT_FALSE(dialog.check4ParmChanges);
    dialog.Unload();
    EXPECT_EQ(outcomes, std::vector<bool>{false});

    ASSERT_TRUE(MainWindowSeam::Current().RunParmJob(requester, ParmJob::FactoryDefaults, 17,
                                                     MainWindowSeam::Start::AfterEvent, done));
    requester.Unload();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.loaded);
    EXPECT_EQ(outcomes.size(), 1u);
}

} // namespace

namespace {

class AutoStartTest : public HookupTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(pty.Ok());
        ini = dir.filePath("modemprog.ini").toStdString();
        ASSERT_TRUE(pty.PublishAsPort(ini, 1));
        EngineerMode = true;
        ProductionMode = false;
        window = std::make_unique<MDIMain>(ini);
        TransferParms = ModemParmImage{}; // as a fresh run holds it
        window->MDIForm_Load("/ats=" + Path("unit7.dat"));
    }
    void TearDown() override
    {
        HookupTest::TearDown();
        AppState::AutoStartMode = false;
        EngineerMode = false;
    }
};

TEST_F(AutoStartTest, ReadsTheModemWritesTheFileAndEnds)
{
    EXPECT_TRUE(AppState::AutoStartMode);
    EXPECT_EQ(window->autoStartPath, Path("unit7.dat"));
    // The read service runs from the end of the load; the first activation does nothing.
    EXPECT_TRUE(GlobalWindow<formParmsGetCurrent>().loaded);
    // It reads into the program's set, so a value the modem does not report keeps its default.
    EXPECT_EQ(TransferParms, UserParms);
    EXPECT_NE(UserParms.Dev0.PacketLength, 0);
    window->MDIForm_Activate();
    EXPECT_FALSE(window->activatedOnce);

    TransferParms = UserParms;
    TransferParms.Unread = {}; // a read that took every value
    TransferParms.Identity.comment = "read from unit 7";
    window->UpdateParms(true, false);
    ModemParmImage written;
    ASSERT_TRUE(DidararIVSpecial::LoadParmFile(written, Path("unit7.dat")));
    EXPECT_EQ(written.Identity.comment, "read from unit 7");
    EXPECT_EQ(UserParms.Identity.comment, "read from unit 7");
    EXPECT_TRUE(window->timerUnload()->isActive());

    window->timerUnload_Timer();
    EXPECT_FALSE(window->timerUnload()->isActive());
    EXPECT_FALSE(General::ReadIni(ini, "Main Window", "Left", "none") == "none");
}

TEST_F(AutoStartTest, AFailedReadWritesNoFileButStillEnds)
{
    window->UpdateParms(false, false);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("unit7.dat"))));
    EXPECT_TRUE(window->timerUnload()->isActive());
}

} // namespace
