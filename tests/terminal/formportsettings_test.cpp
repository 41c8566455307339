// The port settings window: what it shows of both links, OK's checks and writes (closing and
// reopening a link in use on a pseudo-terminal), Swap, Cancel and its position; and the port
// statistics window.
#include "terminal_fixture.h"

#include "fake_main_window.h"

#include "foundation/general.h"
#include "foundation/ui/textnum.h"
#include "link/swapports.h"
#include "terminal/ui/formcomstats.h"
#include "terminal/ui/formportsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

class PortWindows : public TerminalFixture {
protected:
    // Showing the window loads the pages from the links, so a test sets link fields before this
    // call. After Cancel or OK it is called again to reload them; references taken earlier are
    // used on, which relies on PortSettings() handing back the same object.
    formPortSettings& OpenSettings()
    {
        formPortSettings& window = TerminalWindows::PortSettings();
        window.Show();
        return window;
    }

    FakeMainWindow mainWindow;
};

// Overrides nothing, so it reports no job. Registering it is enough to open a link, and the tests
// deregister it before it goes out of scope.
class Subscriber final : public CommSubscriber {};

TEST_F(PortWindows, PagesShowTheLinksWithUnlistedValuesOnTheLastEntry)
{
    classComm& primary = ComGen::PrimaryComm();
    classComm& secondary = ComGen::SecondaryComm();
    // 57600, 5 data bits, parity "x" and mode 8 are not in the normal lists, so each falls on its
    // list's last entry: 115200, 8, Even and "Buffered with No HS". The lower-case "n" is
    // recognised and shows None.
    primary.baudRate = 57600;
    primary.dataBits = 5;
    primary.parityStr = "n";
    primary.txModeValue = 8;
    primary.syncChar = 0x55;
    secondary.syncChar = 0x66;
    secondary.parityStr = "x";
    secondary.tcpUseZovaPort = true;
    secondary.tcpRemotePort = 4001;

    formPortSettings& window = OpenSettings();
    EXPECT_EQ(window.windowTitle(), "Port Settings");
    EXPECT_EQ(window.primary.comboBaudRate->count(), 7);
    EXPECT_EQ(window.primary.comboBaudRate->currentText(), "115200");
    EXPECT_EQ(window.primary.comboDataBits->currentText(), "8");
    EXPECT_EQ(window.primary.comboParity->currentText(), "None");
    EXPECT_EQ(window.primary.comboTxMode->currentText(), "Buffered with No HS");
    EXPECT_EQ(window.secondary.comboParity->currentText(), "Even");
    EXPECT_EQ(window.secondary.comboPortNum->currentText(), "Com2");
    EXPECT_EQ(window.textSyncChar->Value(), 0x55); // the Advanced page is the Primary link's
    // isEnabledTo asks for the field's own state below the frame. Plain isEnabled would be false
    // here in any case, since the frame of a page that is not in front is disabled.
    EXPECT_FALSE(window.textSyncChar->isEnabledTo(window.frameAdvancedSettings));
    EXPECT_FALSE(window.checkIgnoreDCD->isEnabledTo(window.frameAdvancedSettings));
    EXPECT_DOUBLE_EQ(window.textIpResponseInterval->nummin(), 1.5);

    // A link on the Zova port: lists off, host on, port field off showing 6666.
    EXPECT_TRUE(window.secondary.optionTcpUseZovaPort->isChecked());
    EXPECT_FALSE(window.secondary.comboBaudRate->isEnabledTo(window.secondary.frameComPort));
    EXPECT_TRUE(window.secondary.textTcpRemoteHost->isEnabledTo(window.secondary.frameComPort));
    EXPECT_FALSE(window.secondary.textTcpRemotePort->isEnabledTo(window.secondary.frameComPort));
    EXPECT_EQ(window.secondary.textTcpRemotePort->Value(), 6666);
    // The 6666 is display only: the configured 4001 is kept beside the field, and choosing the IP
    // port option brings it back.
    EXPECT_EQ(window.SecondaryRemotePort(), 4001);
    window.secondary.optionTcpUseIpPort->setChecked(true);
    EXPECT_EQ(window.secondary.textTcpRemotePort->Value(), 4001);
    EXPECT_TRUE(window.secondary.textTcpRemotePort->isEnabledTo(window.secondary.frameComPort));

    // Tabs: the frames of hidden pages are off; no swap on the Advanced page.
    EXPECT_TRUE(window.primary.frameComPort->isEnabled());
    EXPECT_FALSE(window.secondary.frameComPort->isEnabled());
    // Page indexes are 0 for Primary, 1 for Secondary and 2 for Advanced.
    window.tabPortSettings->setCurrentIndex(2);
    EXPECT_TRUE(window.frameAdvancedSettings->isEnabled());
    EXPECT_TRUE(window.buttonSwap->isHidden());
    window.tabPortSettings->setCurrentIndex(1);
    EXPECT_FALSE(window.buttonSwap->isHidden());

    // The engineering build offers more and shows the rate as configured.
    window.buttonCancel->click();
    // Set while the window is closed, so that the next opening fills the lists with the mode on;
    // 57600 is then a listed rate and no longer falls to 115200.
    EngineerMode = true;
    OpenSettings();
    EXPECT_EQ(window.primary.comboBaudRate->currentText(), "57600");
    EXPECT_TRUE(window.checkIgnoreDCD->isEnabledTo(window.frameAdvancedSettings));
    // The timeout matters only when DCD is watched, so its field is enabled exactly while this box
    // is off.
    window.checkIgnoreDCD->setChecked(false);
    EXPECT_TRUE(window.textDcdTimeout->isEnabledTo(window.frameAdvancedSettings));
    window.checkIgnoreDCD->setChecked(true);
    EXPECT_FALSE(window.textDcdTimeout->isEnabledTo(window.frameAdvancedSettings));
}

TEST_F(PortWindows, OkRefusesEqualPortsThenWritesBothLinksAndReopensTheOneInUse)
{
    classComm& primary = ComGen::PrimaryComm();
    classComm& secondary = ComGen::SecondaryComm();
    Subscriber user;
    // The registration opens the port, which makes this the link in use that OK has to close and
    // reopen.
    ASSERT_TRUE(primary.RegisterForRawData(&user, false));
    ASSERT_TRUE(primary.GetCommPortOpen());
    secondary.txModeValue = 8;
    secondary.syncChar = 0x66;

    formPortSettings& window = OpenSettings();
    // The Primary link is on Com1 as well. Equal numbers are refused even though the next line
    // moves the Primary page to its IP port, so the check compares the lists whatever option is
    // chosen.
    window.secondary.comboPortNum->setCurrentIndex(0); // Com1 on both pages
    window.primary.optionTcpUseIpPort->setChecked(true);
    window.buttonOK->click();
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, "Primary and Secondary Com Ports must be different!");
    EXPECT_EQ(boxes.LastBox().title, "Port Number Error");
    EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Exclamation);
    EXPECT_TRUE(window.loaded);
    EXPECT_EQ(mainWindow.comPortsShown, 0);

    // Corrects the refused choice in the same window, which stayed open with its edits. List index
    // 2 is Com3, which gives portNumber 3 below.
    window.primary.optionUseComPort->setChecked(true);
    window.secondary.comboPortNum->setCurrentIndex(2);
    window.primary.comboBaudRate->setCurrentIndex(window.primary.comboBaudRate->findText("19200"));
    window.primary.comboParity->setCurrentIndex(1);
    window.primary.comboDtrEnable->setCurrentIndex(1);
    window.secondary.textTcpRemoteHost->SetText("10.0.0.9");
    // Entered with a fraction and stored times 1000 as a whole number: 2.25 becomes 2250. The sync
    // character below is read as hex, so "5A" becomes 0x5A.
    window.textIpResponseInterval->SetText("2.25");
    window.textSyncChar->SetText("5A");
    window.buttonOK->click();

    EXPECT_FALSE(window.loaded);
    // One notice in total: the refused OK gave none, the accepted one gave this.
    EXPECT_EQ(mainWindow.comPortsShown, 1);
    EXPECT_EQ(primary.baudRate, 19200);
    EXPECT_EQ(primary.parityStr, "O");
    EXPECT_TRUE(primary.dtrEnabled);
    EXPECT_EQ(secondary.portNumber, 3);
    EXPECT_EQ(secondary.txModeValue, 1); // mode 8 showed as "Buffered with No HS"
    EXPECT_EQ(secondary.tcpRemoteHost, "10.0.0.9");
    // The page has one remote host field for both protocols, so the TCP host is also written as
    // the UDP host, while the UDP remote port ends up 0.
    EXPECT_EQ(secondary.udpRemoteHost, "10.0.0.9");
    EXPECT_EQ(secondary.udpRemotePort, 0);
    // The single Advanced page is written to both links, so the Secondary link's earlier 0x66 is
    // replaced too.
    for (classComm* link : {&primary, &secondary}) {
        EXPECT_EQ(link->ipResponseInterval, 2250);
        EXPECT_EQ(link->syncChar, 0x5A);
        EXPECT_FALSE(link->tcpUseIpPort);
    }
    // The link in use was closed and opened again with the new rate.
    EXPECT_TRUE(primary.GetCommPortOpen());
    // Read from the pseudo-terminal itself, so this proves that the new rate reached the device
    // and not just the link's field.
    EXPECT_EQ(pty.SlaveBaudRate(), 19200);
    // Nobody subscribes to the Secondary link, so writing its settings must not open it.
    EXPECT_FALSE(secondary.GetCommPortOpen());
    EXPECT_EQ(boxes.Boxes().size(), 1U);
    primary.DeRegisterForAll(&user);
}

TEST_F(PortWindows, SwapExchangesThePagesAndOnlyOkWritesThem)
{
    classComm& primary = ComGen::PrimaryComm();
    classComm& secondary = ComGen::SecondaryComm();
    primary.tcpUseZovaPort = true;
    primary.tcpRemotePort = 23;
    secondary.tcpUseIpPort = true;
    secondary.tcpRemotePort = 8000;

    formPortSettings& window = OpenSettings();
    // Swap moves the hidden remote port along with the visible fields: the Secondary page shows
    // 6666 for the Zova port but now holds the Primary link's 23.
    window.buttonSwap->click();
    EXPECT_TRUE(window.primary.optionTcpUseIpPort->isChecked());
    EXPECT_EQ(window.primary.textTcpRemotePort->Value(), 8000);
    EXPECT_EQ(window.primary.comboPortNum->currentText(), "Com2");
    EXPECT_TRUE(window.secondary.optionTcpUseZovaPort->isChecked());
    EXPECT_EQ(window.secondary.textTcpRemotePort->Value(), 6666);
    EXPECT_EQ(window.SecondaryRemotePort(), 23);
    window.buttonCancel->click();
    // Cancel notifies the main window as well, although it writes nothing to the links.
    EXPECT_EQ(mainWindow.comPortsShown, 1);
    EXPECT_TRUE(primary.tcpUseZovaPort);
    EXPECT_EQ(secondary.tcpRemotePort, 8000);

    // Reopening reads the unchanged links again, so the cancelled swap is gone. Three swaps then
    // amount to one, and OK writes Com2 to the Primary link and Com1 to the Secondary.
    OpenSettings();
    window.buttonSwap->click();
    window.buttonSwap->click(); // twice gives the pages back
    window.buttonSwap->click();
    window.buttonOK->click();
    EXPECT_EQ(primary.portNumber, 2);
    EXPECT_EQ(secondary.portNumber, 1);
    EXPECT_TRUE(primary.tcpUseIpPort);
    EXPECT_EQ(primary.tcpRemotePort, 8000);
    EXPECT_TRUE(secondary.tcpUseZovaPort);
    // The held 23 is written, not the 6666 that the field displayed.
    EXPECT_EQ(secondary.tcpRemotePort, 23);
}

// A window with a job under way over the links it subscribes to.
class BusyWindow final : public CommSubscriber {
public:
    // The name marks the subscriber as busy and is quoted in the refusal box, where the test looks
    // for it.
    std::string LinkJob() const override { return "Read Parameters"; }
};

// An edit of the pages, and whether it leads the Primary link elsewhere.
struct PageEdit {
    // Also becomes the suffix of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*edit)(formPortSettings&);
    bool leadsPrimaryElsewhere;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure
// messages; it has to stay in the same namespace as PageEdit.
void PrintTo(const PageEdit& row, std::ostream* out) { *out << row.name; }

class PortChangeUnderAJob : public PortWindows, public ::testing::WithParamInterface<PageEdit> {};

// Every row makes its edit while a job holds the Primary link. Rows that lead the link elsewhere
// must be refused with nothing changed, then accepted once the job has left; the others must go
// through at once.
TEST_P(PortChangeUnderAJob, OkWaitsForTheJobOnlyWhenTheLinkWouldLeadElsewhere)
{
    classComm& primary = ComGen::PrimaryComm();
    classComm& secondary = ComGen::SecondaryComm();
    // Returns copies of the link fields, so a stored result is a snapshot. Each row's edit must
    // change at least one of these four values, or the final comparison with the earlier snapshot
    // fails; a row that edits something else needs its field added here.
    const auto route = [&] {
        return std::tuple{primary.portNumber, primary.baudRate, primary.tcpUseIpPort, secondary.portNumber};
    };
    BusyWindow job;
    ASSERT_TRUE(primary.RegisterForRawData(&job, false));
    const auto before = route();

    formPortSettings& window = OpenSettings();
    GetParam().edit(window);
    // Collects what the pages show: the index of each list on both pages, plus the Primary IP
    // option, which is no list and would otherwise go unnoticed in the IpPort row.
    const auto choice = [&window] {
        std::vector<int> shown;
        for (const auto* page : {&window.primary, &window.secondary})
            for (QComboBox* list : page->Lists())
                shown.push_back(list->currentIndex());
        shown.push_back(window.primary.optionTcpUseIpPort->isChecked() ? 1 : 0);
        return shown;
    };
    // Taken after the edit and before OK, so a refusal that reset the pages would show up as a
    // difference.
    const std::vector<int> chosen = choice();
    window.buttonOK->click();

    if (GetParam().leadsPrimaryElsewhere) {
        ASSERT_EQ(boxes.Boxes().size(), 1U);
        EXPECT_EQ(boxes.LastBox().title, ComGen::SwapRefusedTitle);
        EXPECT_EQ(boxes.LastBox().icon, Platform::MsgIcon::Exclamation);
        EXPECT_NE(boxes.LastBox().text.find("\"Read Parameters\" is running on the Primary"), std::string::npos)
            << boxes.LastBox().text;
        EXPECT_TRUE(window.loaded);
        EXPECT_EQ(choice(), chosen); // the operator's choice waits in the window
        EXPECT_EQ(route(), before);
        EXPECT_TRUE(primary.GetCommPortOpen());

        // Once the job has ended, OK applies what the window still holds.
        primary.DeRegisterForAll(&job);
        window.buttonOK->click();
        // Still the one box from the refusal: the second OK raised none.
        EXPECT_EQ(boxes.Boxes().size(), 1U);
    } else {
        EXPECT_TRUE(boxes.Boxes().empty());
    }
    EXPECT_FALSE(window.loaded);
    EXPECT_NE(route(), before);
    // In the rows that are not refused the job is still registered here, and it must leave the
    // link before it goes out of scope.
    primary.DeRegisterForAll(&job);
}

// The links start on Com1 and Com2, so the port rows pick index 2, Com3; choosing the other link's
// port would raise the equal-ports box instead. The last two rows pass under the job because a new
// rate keeps the same port, and the job does not use the Secondary link.
INSTANTIATE_TEST_SUITE_P(
    Edits, PortChangeUnderAJob,
    ::testing::Values(
        PageEdit{"SwapComPorts", [](formPortSettings& w) { w.buttonSwap->click(); }, true},
        PageEdit{"OtherComPort", [](formPortSettings& w) { w.primary.comboPortNum->setCurrentIndex(2); }, true},
        PageEdit{"IpPort", [](formPortSettings& w) { w.primary.optionTcpUseIpPort->setChecked(true); }, true},
        PageEdit{"BaudRate",
                 [](formPortSettings& w) {
                     // Looked up by text, so the row does not depend on the list's order. A rate
                     // missing from the list would give -1, which clears the selection.
                     w.primary.comboBaudRate->setCurrentIndex(w.primary.comboBaudRate->findText("19200"));
                 },
                 false},
        PageEdit{"SecondaryComPort", [](formPortSettings& w) { w.secondary.comboPortNum->setCurrentIndex(2); },
                 false}),
    [](const ::testing::TestParamInfo<PageEdit>& info) { return std::string(info.param.name); });

TEST_F(PortWindows, PositionIsSavedOnlyAfterTheWindowWasOpen)
{
    formPortSettings& window = TerminalWindows::PortSettings();
    // The window has not been shown yet, so the save must write nothing and the read falls back to
    // "none".
    window.SaveFormParameters(ini, TerminalWindows::PortSettingsSection);
    EXPECT_EQ(General::ReadIni(ini, "Port Settings Window", "Left", "none"), "none");
    OpenSettings();
    // Positions are stored in twips at 15 to the pixel: 20 becomes 300 and 30 becomes 450. The
    // save comes after Cancel, so the position has to outlast the closing.
    window.SubWindow()->move(20, 30);
    window.buttonCancel->click();
    window.SaveFormParameters(ini, TerminalWindows::PortSettingsSection);
    EXPECT_EQ(General::ReadIni(ini, "Port Settings Window", "Left", ""), "300");
    EXPECT_EQ(General::ReadIni(ini, "Port Settings Window", "Top", ""), "450");
}

TEST_F(PortWindows, StatisticsShowCountersAndLinesAndClearOnlyTheCounters)
{
    classComm& primary = ComGen::PrimaryComm();
    Subscriber user;
    ASSERT_TRUE(primary.RegisterForRawData(&user, false));
    primary.SetRtsSignal(true);
    primary.SetDtrSignal(false);
    // Mode 1 sends the text with no line ending added, hence exactly 5 bytes in the counter.
    primary.SendString("12345", 1);
    ASSERT_TRUE(pty.WriteMaster("abc"));
    // Waits for both counters and the CTS line together, since they change as events are handled;
    // the window is then checked against settled values.
    ASSERT_TRUE(PumpEventsUntil([&] { return primary.GetRxBytes() == 3 && primary.GetTxBytes() == 5 && primary.GetCTS(); }));

    formComStats& stats = TerminalWindows::ComStats();
    stats.Show();
    // Calls the polling handler directly, so the test need not wait for the timer to fire.
    stats.timerPolling_Timer();
    EXPECT_EQ(stats.primary.framePort->title(), "Primary Port - Com1");
    EXPECT_EQ(stats.secondary.framePort->title(), "Secondary Port - Com2");
    EXPECT_TRUE(stats.primary.framePort->isEnabled());
    EXPECT_EQ(stats.primary.labelBaudRate->text(), "9600");
    EXPECT_EQ(stats.primary.labelBytesTxed->text(), "5");
    EXPECT_EQ(stats.primary.labelBytesRxed->text(), "3");
    EXPECT_TRUE(stats.primary.checkRts->isChecked());
    EXPECT_TRUE(stats.primary.checkCts->isChecked()); // a pseudo-terminal loops RTS back to CTS
    EXPECT_FALSE(stats.primary.checkDtr->isChecked());
    EXPECT_TRUE(stats.primary.labelDribbleBytes->isHidden());
    // The closed Secondary link shows zeros in a disabled frame.
    EXPECT_FALSE(stats.secondary.framePort->isEnabled());
    EXPECT_EQ(stats.secondary.labelBaudRate->text(), "0");

    // A click never sticks.
    stats.primary.checkDtr->click();
    EXPECT_FALSE(stats.primary.checkDtr->isChecked());
    // The boxes only display the lines: the click leaves the real DTR signal off as well.
    EXPECT_FALSE(primary.GetDTR());

    stats.primary.buttonClear->click();
    EXPECT_EQ(stats.primary.labelBytesTxed->text(), "0");
    EXPECT_EQ(stats.primary.labelBytesRxed->text(), "0");
    EXPECT_EQ(stats.primary.labelBaudRate->text(), "9600");
    // Clear resets the link's own counter, not just the label, so the next poll does not bring the
    // old count back.
    EXPECT_EQ(primary.GetTxBytes(), 0U);

    // The caption follows a change of the port number only.
    primary.portNumber = 3;
    stats.timerPolling_Timer();
    EXPECT_EQ(stats.primary.framePort->title(), "Primary Port - Com3");
    primary.portNumber = 1;
    // The last subscriber leaves and the link closes; the next poll then disables the frame and
    // zeroes the values, as for the Secondary link above.
    primary.DeRegisterForAll(&user);
    stats.timerPolling_Timer();
    EXPECT_FALSE(stats.primary.framePort->isEnabled());
    EXPECT_EQ(stats.primary.labelBytesTxed->text(), "0");
    EXPECT_FALSE(stats.primary.checkRts->isChecked());
}

} // namespace
