// The terminal windows on real parts: the Primary link on a pseudo-terminal, its TCP socket
// against loopback peers, its UDP socket against a loopback datagram peer.
#include "terminal_fixture.h"

#include "foundation/general.h"
#include "foundation/ui/textnum.h"
#include "platform/profile.h"
#include "terminal/terminaltext.h"

#include <QCheckBox>
#include <QHostAddress>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace {

constexpr int kIoWaitMs = 5000;

std::string Text(const RichTextBox* box)
{
    return box->Text();
}

using TerminalSerial = TerminalFixture;

TEST_F(TerminalSerial, TypedLinesGoOutAsTheModeSaysAndReceivedBytesShowAsTextAndHex)
{
    formHexText& ascii = Open(TerminalKind::PrimaryAscii);
    formHexText& hex = Open(TerminalKind::PrimaryHex);
    ASSERT_TRUE(ascii.loaded);
    EXPECT_EQ(ascii.windowTitle(), "Primary ASCII Terminal");
    ASSERT_TRUE(ComGen::PrimaryComm().GetCommPortOpen());

    // A text line in the link's mode 0 goes out buffered (mode 1) with CR LF; numbered.
    ComGen::PrimaryComm().txModeValue = 0;
    Type(ascii, "hello\r");
    EXPECT_EQ(ReadPty(7), "hello\r\n");
    EXPECT_EQ(ascii.textTxData->text(), "hello"); // the line stays for another send
    ascii.checkPacketNumbers->setChecked(true);
    TerminalTxLineNumber = 999;
    ascii.buttonSend->click();
    EXPECT_EQ(ReadPty(11), "999 hello\r\n");
    EXPECT_EQ(Text(ascii.textTxedData), "\r\nhello\r\n999 hello");
    EXPECT_EQ(TerminalTxLineNumber, 0);

    // Hex entry: keys make byte groups; the bytes go out as they are in a buffered mode.
    ComGen::PrimaryComm().txModeValue = 1;
    Type(hex, "0a1g2-");
    EXPECT_EQ(hex.textTxData->text(), "0A 12 ");
    hex.textTxData->PressKey(8);
    EXPECT_EQ(hex.textTxData->text(), "0A 1");
    Type(hex, "f\r");
    EXPECT_EQ(ReadPty(2), std::string("\x0a\x1f", 2));
    EXPECT_EQ(Text(hex.textTxedData), "\r\n0A 1F ");
    // A SYNC/ESC mode frames them; an entry without hex digits sends nothing.
    ComGen::PrimaryComm().txModeValue = 0;
    General::ByteBuffer frame;
    const auto length = ComGen::PrimaryComm().MessSyncEsc(frame, {0x0A, 0x1F}, 2);
    hex.buttonSend->click();
    EXPECT_EQ(ReadPty(static_cast<std::size_t>(length)), std::string(frame.begin(), frame.begin() + length));
    hex.textTxData->SetText("");
    hex.buttonSend->click();
    QTest::qWait(50);
    EXPECT_EQ(pty.ReadMaster(0), "");

    // Both windows see every received chunk: as it came, and as hex.
    ASSERT_TRUE(pty.WriteMaster("AB\r"));
    ASSERT_TRUE(PumpEventsUntil([&] { return Text(hex.textRxedData) == "41 42 0D "; }));
    EXPECT_EQ(Text(ascii.textRxedData), "AB\r");
    // Paused: nothing shown, nothing kept for later.
    ascii.checkPause->setChecked(true);
    ASSERT_TRUE(pty.WriteMaster("C"));
    ASSERT_TRUE(PumpEventsUntil([&] { return Text(hex.textRxedData) == "41 42 0D 43 "; }));
    ascii.checkPause->setChecked(false);
    EXPECT_EQ(Text(ascii.textRxedData), "AB\r");

    // Closing one leaves the other subscribed and the link open.
    ascii.buttonClose->click();
    EXPECT_FALSE(ascii.loaded);
    EXPECT_TRUE(ComGen::PrimaryComm().GetCommPortOpen());
    hex.buttonClose->click();
    EXPECT_FALSE(ComGen::PrimaryComm().GetCommPortOpen());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(TerminalSerial, QspTestSendsFramesInModeEightAtTheQspRateAndWidensTheWindow)
{
    ProductionMode = true;
    formHexText& ascii = Open(TerminalKind::PrimaryAscii);
    classComm& link = ComGen::PrimaryComm();
    link.qspBaudRate = 19200;
    EXPECT_FALSE(ascii.checkQspTest->isHidden());
    const int width = ascii.FrameWidthTwips();

    ascii.checkQspTest->setChecked(true);
    EXPECT_EQ(link.GetWorkingTxMode(), TxModeQsp);
    EXPECT_EQ(link.GetWorkingBaudRate(), 19200);
    EXPECT_EQ(ascii.FrameWidthTwips(), width + formHexText::QspPanelWidth);
    EXPECT_FALSE(ascii.textQspID->isHidden());

    ascii.textQspID->SetText("0");
    ascii.textQspPort->SetText("0");
    ascii.textQspFunc->SetText("s");
    ascii.textTxData->SetText("LIST");
    ascii.buttonSend->click();
    const std::string frame = link.MessQsp("LIST", 0, 's', 0);
    EXPECT_EQ(ReadPty(frame.size()), frame);
    EXPECT_EQ(Text(ascii.textTxedData), "\r\n       P 0 s LIST");

    // Activation puts the link back into the QSP state after another window changed it.
    link.RestoreHandshaking();
    link.RestoreSettings(false);
    ascii.Form_Activate();
    EXPECT_EQ(link.GetWorkingTxMode(), TxModeQsp);
    EXPECT_EQ(link.GetWorkingBaudRate(), 19200);

    // S-Record Test is refused while QSP Test is on; unchecking restores mode and width.
    ascii.checkSRecordTest->setChecked(true);
    EXPECT_FALSE(ascii.checkSRecordTest->isChecked());
    ascii.checkQspTest->setChecked(false);
    EXPECT_EQ(link.GetWorkingTxMode(), link.txModeValue);
    EXPECT_EQ(ascii.FrameWidthTwips(), width);
    EXPECT_TRUE(ascii.textQspID->isHidden());
}

TEST_F(TerminalSerial, F12AddsTheTestPatternOnlyInTheEngineeringBuild)
{
    formHexText& hex = Open(TerminalKind::PrimaryHex);
    int key = 123;
    hex.Form_KeyDown(key, 0);
    EXPECT_EQ(key, 123);
    EXPECT_TRUE(hex.textTxData->text().isEmpty());
    EngineerMode = true;
    hex.Form_KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(hex.textTxData->Text(), TerminalText::TestPattern);
    DebugMode = true;
    hex.textTxData->clear();
    key = 123;
    hex.Form_KeyDown(key, 0);
    EXPECT_EQ(hex.textTxData->text().size(), formHexText::HexEntryMaxLength);
}

TEST_F(TerminalSerial, SettingsRestoreAndSaveOnlyForWindowsThatWereOpen)
{
    Platform::WritePrivateProfileString("TCP Socket Text Window", "Remote Port", "8023", ini);
    Platform::WritePrivateProfileString("Primary Text Window", "Width", "9000", ini);
    TerminalWindows::RestoreAll(ini);
    formHexText& tcp = TerminalWindows::Terminal(TerminalKind::TcpAscii);
    EXPECT_EQ(tcp.RemotePort(), 8023);
    EXPECT_EQ(tcp.LocalPort(), 23);
    EXPECT_EQ(tcp.RemoteHost(), "127.0.0.1");
    EXPECT_EQ(TerminalWindows::Terminal(TerminalKind::UdpAscii).LocalPort(), 56026);

    formHexText& ascii = Open(TerminalKind::PrimaryAscii);
    EXPECT_EQ(ascii.FrameWidthTwips(), 9000);
    ascii.SubWindow()->resize(700, 500);
    ascii.buttonClose->click();
    TerminalWindows::SaveAll(ini);
    EXPECT_EQ(General::ReadIni(ini, "Primary Text Window", "Width", ""), "10500");
    EXPECT_EQ(General::ReadIni(ini, "Primary Text Window", "Height", ""), "7500");
    // Never opened: its section stays as it was.
    EXPECT_EQ(General::ReadIni(ini, "TCP Socket Text Window", "Local Port", "none"), "none");
    EXPECT_EQ(General::ReadIni(ini, "Port Stats Window", "Left", "none"), "none");
}

using TerminalSockets = TerminalFixture;

TEST_F(TerminalSockets, TcpTerminalListensShowsPeerDataAndSendsTypedLines)
{
    Platform::WritePrivateProfileString("TCP Socket Text Window", "Local Port", "0", ini);
    TerminalWindows::RestoreAll(ini);
    formHexText& tcp = Open(TerminalKind::TcpAscii);
    classComm& link = ComGen::PrimaryComm();
    ASSERT_TRUE(link.GetTcpListening());
    EXPECT_EQ(tcp.buttonTcpUdp->text(), "C&onnect");
    EXPECT_FALSE(tcp.textLocalPort->isHidden());
    EXPECT_EQ(tcp.FrameWidthTwips(), formHexText::SocketMinWidth);

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(link.GetTcpLocalPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tcp.buttonTcpUdp->text() == "Disc&onnect"; }, kIoWaitMs));
    EXPECT_TRUE(tcp.textRemotePort->locked());
    EXPECT_TRUE(tcp.windowTitle().startsWith("TCP ASCII Terminal : "));

    client.write("hi\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text(tcp.textRxedData).size() >= 21; }, kIoWaitMs));
    EXPECT_EQ(Text(tcp.textRxedData), "\r\n[127.0.0.1] - \r\nhi\r");
    client.write("again");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text(tcp.textRxedData).size() >= 26; }, kIoWaitMs));
    EXPECT_EQ(Text(tcp.textRxedData), "\r\n[127.0.0.1] - \r\nhi\ragain"); // one header per peer

    Type(tcp, "typed\r");
    QByteArray got;
    ASSERT_TRUE(QTest::qWaitFor([&] { got += client.readAll(); return got.size() >= 7; }, kIoWaitMs));
    EXPECT_EQ(got, "typed\r\n");

    // Disconnect drops the connection and listens again.
    tcp.buttonTcpUdp->click();
    EXPECT_EQ(tcp.buttonTcpUdp->text(), "C&onnect");
    EXPECT_FALSE(tcp.textRemotePort->locked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }, kIoWaitMs));
    EXPECT_TRUE(link.GetTcpListening());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(TerminalSockets, ConnectToAPortOtherThan23DropsNineCharactersInTheFirstSecond)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    Platform::WritePrivateProfileString("TCP Socket Hex Window", "Local Port", "0", ini);
    Platform::WritePrivateProfileString("TCP Socket Hex Window", "Remote Port", std::to_string(server.serverPort()), ini);
    TerminalWindows::RestoreAll(ini);
    formHexText& tcp = Open(TerminalKind::TcpHex);

    tcp.buttonTcpUdp->click();
    ASSERT_TRUE(ComGen::PrimaryComm().GetTcpConnected());
    EXPECT_EQ(tcp.buttonTcpUdp->text(), "Disc&onnect");
    EXPECT_TRUE(tcp.timerTcpDelay->isActive());
    tcp.timerTcpDelay->start(3600 * 1000); // the test ends the guard itself, below
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kIoWaitMs));
    QTcpSocket* peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    peer->write("ABCD");
    ASSERT_TRUE(QTest::qWaitFor([&] { return tcp.RxSkipCount() == 4; }, kIoWaitMs));
    peer->write("EFGHIJKL");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text(tcp.textRxedData).find("4A 4B 4C ") != std::string::npos; },
                                kIoWaitMs));
    EXPECT_EQ(Text(tcp.textRxedData), "\r\n[127.0.0.1] - \r\n4A 4B 4C ");
    // After the guard's second everything shows.
    tcp.timerTcpDelay_Timer();
    peer->write("M");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text(tcp.textRxedData).size() == 30; }, kIoWaitMs));
    EXPECT_EQ(Text(tcp.textRxedData).substr(27), "4D ");

    // Send on a connected hex window: the bytes go out as they are.
    tcp.textTxData->SetText("01 02");
    tcp.buttonSend->click();
    QByteArray got;
    ASSERT_TRUE(QTest::qWaitFor([&] { got += peer->readAll(); return got.size() >= 2; }, kIoWaitMs));
    EXPECT_EQ(got, QByteArray("\x01\x02", 2));
}

TEST_F(TerminalSockets, UdpTerminalWithoutRemoteHostAnswersWhoeverSentLast)
{
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    Platform::WritePrivateProfileString("UDP Socket Text Window", "Local Port", "0", ini);
    Platform::WritePrivateProfileString("UDP Socket Text Window", "Remote Address", "0.0.0.0", ini);
    TerminalWindows::RestoreAll(ini);
    formHexText& udp = Open(TerminalKind::UdpAscii);
    classComm& link = ComGen::PrimaryComm();
    ASSERT_TRUE(link.GetUdpOpened());
    EXPECT_EQ(udp.buttonTcpUdp->text(), "Set P&orts");

    peer.writeDatagram("ping", QHostAddress::LocalHost, static_cast<quint16>(link.GetUdpLocalPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text(udp.textRxedData).find("ping") != std::string::npos; }, kIoWaitMs));
    EXPECT_EQ(Text(udp.textRxedData), "\r\n[127.0.0.1] - \r\nping");
    EXPECT_EQ(link.GetUdpRemotePort(), peer.localPort());
    EXPECT_EQ(udp.textRemotePort->Value(), peer.localPort());

    Type(udp, "pong\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.hasPendingDatagrams(); }, kIoWaitMs));
    QByteArray got(64, '\0');
    got.resize(peer.readDatagram(got.data(), got.size()));
    EXPECT_EQ(got, "pong\r\n");
    EXPECT_FALSE(udp.textRemotePort->locked());
}

// The destination follows the last sender, and the caption and the "Remote Port" field
// always name where the next typed line goes, also after "Set Ports".
TEST_F(TerminalSockets, UdpTerminalCaptionNamesWhereItsNextLineGoes)
{
    QUdpSocket peer;
    QUdpSocket other;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, 0));
    const std::string section = "UDP Socket Text Window";
    Platform::WritePrivateProfileString(section, "Local Port", "0", ini);
    Platform::WritePrivateProfileString(section, "Remote Address", "127.0.0.1", ini);
    Platform::WritePrivateProfileString(section, "Remote Port", std::to_string(peer.localPort()), ini);
    TerminalWindows::RestoreAll(ini);
    formHexText& udp = Open(TerminalKind::UdpAscii);
    classComm& link = ComGen::PrimaryComm();
    ASSERT_TRUE(link.GetUdpOpened());
    const auto port = static_cast<quint16>(link.GetUdpLocalPort());

    // The next line goes to `to`: caption, field, and the datagram itself.
    auto nextLineGoesTo = [&](QUdpSocket& to, QUdpSocket& notTo, const char* line) {
        const QString target = QString(" -> 127.0.0.1:%1").arg(to.localPort());
        EXPECT_TRUE(udp.windowTitle().endsWith(target)) << udp.windowTitle().toStdString();
        EXPECT_EQ(udp.textRemotePort->Value(), to.localPort());
        udp.textTxData->clear(); // the entry keeps the line sent before
        Type(udp, std::string(line) + "\r");
        ASSERT_TRUE(QTest::qWaitFor([&] { return to.hasPendingDatagrams(); }, kIoWaitMs));
        QByteArray got(64, '\0');
        got.resize(to.readDatagram(got.data(), got.size()));
        EXPECT_EQ(got, QByteArray(line) + "\r\n");
        // Loopback delivers at once: a datagram sent to the other would be waiting by now.
        EXPECT_FALSE(notTo.hasPendingDatagrams());
    };
    auto receive = [&](QUdpSocket& from, const char* text) {
        from.writeDatagram(text, QHostAddress::LocalHost, port);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Text(udp.textRxedData).find(text) != std::string::npos; },
                                    kIoWaitMs));
    };

    nextLineGoesTo(peer, other, "first");
    receive(other, "from other");
    nextLineGoesTo(other, peer, "second");
    udp.buttonTcpUdp->click(); // "Set Ports" re-opens with what the fields show
    nextLineGoesTo(other, peer, "third");
    receive(peer, "from peer");
    nextLineGoesTo(peer, other, "fourth");
}

using TerminalDde = TerminalFixture;

class PartnerTopic final : public Platform::Dde::TopicHandler {
public:
    std::vector<std::string> executed;
    std::string value;
    int valueRequests = 0; // each advise asks for the item's value once
    bool DdeExecute(const std::string& command) override
    {
        executed.push_back(command);
        return true;
    }
    bool DdePoke(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> DdeItemValue(const std::string& item) override
    {
        if (item != "labelDdeSrc")
            return std::nullopt;
        ++valueRequests;
        return value;
    }
};

TEST_F(TerminalDde, ExecutePokeAndLinkRequestReachTheLink)
{
    formHexText& ascii = Open(TerminalKind::PrimaryAscii);
    EXPECT_EQ(ascii.DdeTopic(), "EngTerminalPrimary");
    EXPECT_TRUE(ascii.checkDdeEnable->isHidden()); // normal mode: no switch, still a source

    Platform::Dde::Link client;
    ASSERT_TRUE(client.Connect(Platform::Dde::ApplicationName(), "EngTerminalPrimary"));
    client.Execute("from a client");
    EXPECT_EQ(ReadPty(15), "from a client\r\n");
    client.Poke("labelDdeDst", "poked");
    EXPECT_EQ(ReadPty(7), "poked\r\n");

    // A partner asks the window to link back: the request itself is not sent.
    PartnerTopic partnerTopic;
    Platform::Dde::Source partner(partnerTopic);
    ASSERT_TRUE(partner.Open("Console", "Partner"));
    client.Execute("App=Partner Topic=Console Item=labelDdeSrc");
    // The link stands once the partner has taken the window's advise, not when it connects.
    ASSERT_TRUE(PumpEventsUntil([&] {
        return ascii.DdeDstLinkMode() == 1 && partner.ConversationCount() == 1 && partnerTopic.valueRequests > 0;
    }));
    EXPECT_EQ(ascii.DdeDstLinkTopic(), "Partner|Console");
    partner.ItemChanged("labelDdeSrc", "partner says");
    EXPECT_EQ(ReadPty(14), "partner says\r\n");
    // While that link stands a second request is only text.
    client.Execute("App=Other Topic=X Item=Y");
    EXPECT_EQ(ReadPty(26), "App=Other Topic=X Item=Y\r\n");

    // The client leaves: the window drops the link it made for it.
    client.Close();
    ASSERT_TRUE(PumpEventsUntil([&] { return ascii.DdeDstLinkMode() == 0; }));
}

TEST_F(TerminalDde, DdeSwitchHandsTheOperatorsLinesToPortBenchInsteadOfTheLink)
{
    PartnerTopic portBench;
    Platform::Dde::Source bench(portBench);
    ASSERT_TRUE(bench.Open("EngTerminal", "PortBench"));
    formHexText& ascii = Open(TerminalKind::PrimaryAscii);

    ascii.checkDdeEnable->setChecked(true);
    ASSERT_TRUE(PumpEventsUntil([&] { return !portBench.executed.empty(); }));
    EXPECT_EQ(portBench.executed[0], "App=" + Platform::Dde::ApplicationName()
                                         + " Topic=EngTerminalPrimary Item=labelDdeSrc");

    // PortBench links back to the window's source item.
    Platform::Dde::Link back;
    std::vector<std::string> published;
    back.onData = [&](const std::string&, const std::string& value) { published.push_back(value); };
    ASSERT_TRUE(back.Connect(Platform::Dde::ApplicationName(), "EngTerminalPrimary"));
    back.Advise("labelDdeSrc");
    ASSERT_TRUE(PumpEventsUntil([&] { return published.size() == 1; }));

    Type(ascii, "line\r");
    ascii.buttonSend->click(); // the same line again reaches the partner again
    ASSERT_TRUE(PumpEventsUntil([&] { return published.size() == 4; }));
    EXPECT_EQ(published, (std::vector<std::string>{"Source", "line", "", "line"}));
    // What PortBench publishes is only held.
    bench.ItemChanged("labelDdeSrc", "held");
    ASSERT_TRUE(PumpEventsUntil([&] { return ascii.labelDdeDst->text() == "held"; }));
    QTest::qWait(50);
    EXPECT_EQ(pty.ReadMaster(0), "");

    ascii.checkDdeEnable->setChecked(false);
    EXPECT_EQ(ascii.DdeDstLinkMode(), 0);
}

} // namespace
