// The socket control against real loopback peers: TCP client and server, UDP, ICMP echo.
#include "platform/socketcontrol.h"
#include "platform/socketcontrol_internal.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace {

using Platform::SocketControl;

// QTest::qWaitFor runs the event loop and returns as soon as its condition holds, so the full time
// is spent only when a test is about to fail. Sleeping instead would not do, since the control's
// events need a running loop.
constexpr int kIoWaitMs = 5000; // bound on waiting for loopback bytes, never reached when well

// Records every event of one control.
struct EventLog {
    std::vector<std::int16_t> accepts;
    int connects = 0;
    int disconnects = 0;
    // Only a count: the bytes stay in the control until Read is called. Readers keep their own
    // count of events handled and call Read once for each one they are behind.
    int reads = 0;
    int writes = 0;
    std::vector<std::pair<std::int16_t, std::string>> errors;

    // The hooks capture this, so the log has to stay where it is and outlive the control. The
    // tests declare the log before the control, which makes the control the first of the two to be
    // destroyed.
    SocketControl::Events Hooks()
    {
        SocketControl::Events events;
        events.onAccept = [this](std::int16_t handle) { accepts.push_back(handle); };
        events.onConnect = [this] { ++connects; };
        events.onDisconnect = [this] { ++disconnects; };
        events.onError = [this](std::int16_t n, const std::string& t) { errors.emplace_back(n, t); };
        events.onRead = [this] { ++reads; };
        events.onWrite = [this] { ++writes; };
        return events;
    }
};

// Returns a control that is configured but not yet opened, with the log already attached, so
// nothing that Connect, Listen or Open sets off is missed. The checks are EXPECT because gtest's
// ASSERT macros need a function returning void.
std::unique_ptr<SocketControl> MakeControl(int type, EventLog& log,
                                           Platform::IcmpSocketKind icmp =
                                               Platform::IcmpSocketKind::Automatic)
{
    auto control = Platform::CreateRealSocketControl(icmp);
    control->SetEvents(log.Hooks());
    EXPECT_TRUE(control->SetAddressFamily(Platform::sckAddressFamilyInternet));
    EXPECT_TRUE(control->SetProtocol(type == Platform::sckTypeRaw ? Platform::sckProtocolIcmp
                                                                  : Platform::sckProtocolDefault));
    EXPECT_TRUE(control->SetSocketType(type));
    return control;
}

// Gives a port in the signed 16-bit form the control's setters take: 47802 becomes 47802 - 65536 =
// -17734. A value that does not fit turns into 0, but the callers pass ports from Qt, which are 16
// bits wide and do fit.
std::int16_t ControlPort(std::int32_t port)
{
    return Platform::ToControlPort(port).value_or(0);
}

// Everything the control has read so far, one read per read event.
std::string ReadAll(SocketControl& control, EventLog& log, std::size_t wanted)
{
    std::string all;
    // Starts at 0 on each call while log.reads runs on from the control's start, so the log passed
    // in must hold no read event that was already served.
    int handled = 0;
    (void)QTest::qWaitFor(
        [&] {
            while (handled < log.reads) {
                ++handled;
                // A failed read adds nothing, and the wait goes on until the bound.
                all += control.Read(20480).value_or("");
            }
            return all.size() >= wanted;
        },
        kIoWaitMs);
    // After a timeout this is whatever did arrive, so the caller's comparison shows the partial
    // text. It can also be longer than wanted, as a read is not cut to that length.
    return all;
}

TEST(SocketControlPorts, SignedSixteenBitAtTheBoundary)
{
    struct Case {
        std::int32_t port;
        std::optional<std::int16_t> held;
    };
    // 32767 is the last port that keeps its value; 32768 wraps to 32768 - 65536 = -32768 and 65535
    // to -1. 65536 is one past the last port and -32769 one below the smallest signed 16-bit
    // value, so neither has a form to hold.
    const Case cases[] = {{0, 0},          {23, 23},         {32767, 32767}, {32768, -32768},
                          {40000, -25536}, {47802, -17734}, {65535, -1},    {65536, std::nullopt},
                          {-32769, std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::ToControlPort(c.port), c.held) << c.port;
        // The way back gives the unsigned port, so only a port that was not negative to begin with
        // can return to itself.
        if (c.held && c.port >= 0) {
            EXPECT_EQ(Platform::FromControlPort(*c.held), c.port) << c.port;
        }
    }
}

TEST(SocketControlErrors, OneTableForQtAndSystemErrors)
{
    using Platform::SocketDetail::ErrorFromErrno;
    using Platform::SocketDetail::ErrorFromQt;
    using E = QAbstractSocket::SocketError;
    EXPECT_EQ(ErrorFromQt(E::ConnectionRefusedError, {}).number, 24061);
    EXPECT_EQ(ErrorFromQt(E::SocketTimeoutError, {}).number, Platform::sckErrTimedOut);
    // Qt reports a connect that timed out as a network error; its text tells them apart.
    EXPECT_EQ(ErrorFromQt(E::NetworkError, QStringLiteral("Connection timed out")).number, 24060);
    // The same Qt error as the timed-out connect but with another text, and so another number: the
    // text has to be passed along with the error.
    EXPECT_EQ(ErrorFromQt(E::NetworkError, QStringLiteral("Host unreachable")).number, 24065);
    EXPECT_EQ(ErrorFromQt(E::HostNotFoundError, {}).number, 25001);
    // No text is passed in here, so the wording has to come from the table.
    EXPECT_EQ(ErrorFromQt(E::SocketAccessError, {}).text, "Permission denied");
    EXPECT_EQ(ErrorFromErrno(EACCES).number, 24013);
    EXPECT_EQ(ErrorFromErrno(ECONNABORTED).number, Platform::sckErrConnectionAborted);
    EXPECT_EQ(ErrorFromErrno(EADDRINUSE).number, 24048);
    // The text handed in comes back unchanged for this error, so an unusual failure still says
    // something to the user.
    EXPECT_EQ(ErrorFromQt(E::SslHandshakeFailedError, QStringLiteral("odd")).text, "odd");
}

TEST(SocketControlTcp, ConnectsExchangesDataAndSeesThePeerClose)
{
    QTcpServer peer;
    // Port 0 lets the system choose a free port, which is then read back with serverPort. Fixed
    // port numbers could clash with other programs or tests running at the same time.
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    EventLog log;
    auto control = MakeControl(Platform::sckTypeStream, log);
    control->SetHostName("127.0.0.1");
    control->SetRemotePort(ControlPort(peer.serverPort()));
    control->SetLocalPort(0);
    ASSERT_TRUE(control->Connect());
    EXPECT_EQ(log.connects, 0); // events come from the event loop, never from the call

    // The two ends can learn of the connection in different turns of the loop. Waiting for both
    // matters because nextPendingConnection returns null while nothing is pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.connects == 1 && peer.hasPendingConnections(); },
                                kIoWaitMs));
    // The socket is a Qt child of the server. Declared after it, this pointer deletes the socket
    // first, which also takes it off the server's list of children, so it is not deleted twice.
    std::unique_ptr<QTcpSocket> far(peer.nextPendingConnection());
    ASSERT_TRUE(far);
    EXPECT_TRUE(control->IsConnected());
    EXPECT_EQ(control->PeerAddress(), "127.0.0.1");
    EXPECT_EQ(Platform::FromControlPort(control->PeerPort().value_or(0)), peer.serverPort());

    // The length is given because the second byte is NUL; built from the literal alone, the string
    // would end after one byte. Four binary bytes and the six of \" frame\" make 10.
    const std::string binary("\x16\x00\xff\x80 frame", 10);
    EXPECT_EQ(control->Write(binary), binary.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return far->bytesAvailable() >= 10; }, kIoWaitMs));
    EXPECT_EQ(far->readAll().toStdString(), binary);
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.writes > 0; }, kIoWaitMs));

    far->write("250 OK\r\n");
    EXPECT_EQ(ReadAll(*control, log, 8), "250 OK\r\n");

    far->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.disconnects == 1; }, kIoWaitMs));
    EXPECT_TRUE(log.errors.empty()); // the peer closing is no error
    // Disconnect still succeeds after the peer has closed. From then on Write returns no count,
    // and the reason is found in LastError.
    EXPECT_TRUE(control->Disconnect());
    EXPECT_FALSE(control->IsConnected());
    EXPECT_FALSE(control->Write("x"));
    EXPECT_EQ(control->LastError(), Platform::sckErrNotConnected);
}

// 50000 bytes in reads of at most 20480 take at least three: 20480, 20480 and 9040. Read is called
// once per event, so the loop ends only if the control raises a further event while bytes are left
// over. More than three is fine, as TCP may deliver in smaller pieces.
TEST(SocketControlTcp, ReadTakesAtMostTheAskedCountAndAnnouncesTheRest)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    EventLog log;
    auto control = MakeControl(Platform::sckTypeStream, log);
    control->SetHostName("localhost");
    control->SetRemotePort(ControlPort(peer.serverPort()));
    ASSERT_TRUE(control->Connect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.hasPendingConnections(); }, kIoWaitMs));
    std::unique_ptr<QTcpSocket> far(peer.nextPendingConnection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.connects == 1; }, kIoWaitMs));

    const std::string data(50000, 'q');
    far->write(data.data(), static_cast<qint64>(data.size()));
    std::string got;
    int handled = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            while (handled < log.reads) {
                ++handled;
                const auto chunk = control->Read(20480);
                EXPECT_TRUE(chunk);
                EXPECT_LE(chunk.value_or("").size(), 20480U);
                got += chunk.value_or("");
            }
            return got.size() >= data.size();
        },
        kIoWaitMs));
    EXPECT_EQ(got, data);
    EXPECT_GE(log.reads, 3);
}

TEST(SocketControlTcp, RefusedConnectionIsAnErrorEvent)
{
    QTcpServer probe; // find a free port, then free it again
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Has to be read before the close: a server that no longer listens reports port 0.
    const auto port = probe.serverPort();
    probe.close();

    EventLog log;
    auto control = MakeControl(Platform::sckTypeStream, log);
    control->SetHostName("127.0.0.1");
    control->SetRemotePort(ControlPort(port));
    // Connect only starts the attempt and so succeeds even with nobody listening; the refusal
    // follows as an event.
    ASSERT_TRUE(control->Connect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.errors.empty(); }, kIoWaitMs));
    EXPECT_EQ(log.errors.front().first, Platform::sckErrConnectionRefused);
    EXPECT_EQ(log.errors.front().second, "Connection refused");
    EXPECT_EQ(log.connects, 0);
    EXPECT_FALSE(control->IsConnected());
}

TEST(SocketControlTcp, ConnectNeedsAHostAndAPort)
{
    EventLog log;
    auto control = MakeControl(Platform::sckTypeStream, log);
    control->SetRemotePort(23);
    EXPECT_FALSE(control->Connect());
    EXPECT_EQ(control->LastError(), 24039);
    // Resets the number, so what LastError gives after the second Connect belongs to that call and
    // not to the missing host.
    control->ClearError();
    EXPECT_EQ(control->LastError(), 0);
    control->SetHostName("127.0.0.1");
    control->SetRemotePort(0);
    EXPECT_FALSE(control->Connect());
    EXPECT_EQ(control->LastError(), Platform::sckErrAddressNotAvailable);
}

TEST(SocketControlTcp, ListensAcceptsOntoItselfAndTalks)
{
    EventLog log;
    auto control = MakeControl(Platform::sckTypeStream, log);
    control->SetHostName("127.0.0.1");
    control->SetRemotePort(0);
    control->SetLocalPort(0);
    // Listen returns 0 for success and otherwise the error number, unlike Connect, which returns
    // true for success.
    ASSERT_EQ(control->Listen(), 0);
    const auto port = Platform::FromControlPort(control->LocalPort().value_or(0));
    ASSERT_NE(port, 0);

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.accepts.empty(); }, kIoWaitMs));
    // A handle that was not announced is turned down, and the waiting connection survives the
    // attempt: the right handle is still accepted on the next line.
    EXPECT_FALSE(control->SetAccept(static_cast<std::int16_t>(log.accepts.front() + 1)));
    ASSERT_TRUE(control->SetAccept(log.accepts.front()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.connects == 1; }, kIoWaitMs));
    EXPECT_TRUE(control->IsConnected());

    client.write("hello");
    EXPECT_EQ(ReadAll(*control, log, 5), "hello");
    EXPECT_EQ(control->Write("back"), 4U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.bytesAvailable() >= 4; }, kIoWaitMs));
    EXPECT_EQ(client.readAll(), "back");

    // The listening socket went with the accept: nobody else gets in.
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    QSignalSpy refused(&second, &QAbstractSocket::errorOccurred);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.count() > 0; }, kIoWaitMs));
    EXPECT_EQ(second.error(), QAbstractSocket::ConnectionRefusedError);
}

TEST(SocketControlTcp, ListenerNamingAHostTurnsOthersAway)
{
    EventLog log;
    auto control = MakeControl(Platform::sckTypeStream, log);
    // An address the loopback client does not have. On a listening control the host name acts as a
    // filter on who may connect.
    control->SetHostName("10.11.12.13");
    control->SetLocalPort(0);
    ASSERT_EQ(control->Listen(), 0);
    const auto port = static_cast<quint16>(
        Platform::FromControlPort(control->LocalPort().value_or(0)));

    QTcpSocket stranger;
    // The stranger's connection is closed again rather than refused, so the sign to wait for is
    // disconnected and not an error.
    QSignalSpy closed(&stranger, &QAbstractSocket::disconnected);
    stranger.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() > 0; }, kIoWaitMs));
    // Gives an accept event that is still queued the chance to reach the log; without this the
    // empty check could pass too early.
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.accepts.empty());

    // The named host itself is let in.
    control->SetHostName("127.0.0.1");
    // The name was changed while listening, with no new Listen and on the same port, so the filter
    // has to look at the current name for each newcomer.
    QTcpSocket expected;
    expected.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log.accepts.empty(); }, kIoWaitMs));
}

TEST(SocketControlTcp, ListenOnAPortInUseFails)
{
    QTcpServer holder;
    // Holds the port on all IPv4 addresses, so the clash does not depend on which of them the
    // control binds to.
    ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4, 0));
    EventLog log;
    auto control = MakeControl(Platform::sckTypeStream, log);
    control->SetLocalPort(ControlPort(holder.serverPort()));
    EXPECT_EQ(control->Listen(), Platform::sckErrAddressInUse);
    EXPECT_EQ(control->LastErrorText(), "Address already in use");
}

TEST(SocketControlUdp, DatagramsBothWaysWithTheRawSignedPeerPort)
{
    QUdpSocket peer;
    // The diagnostics feed's port when free; any port the system hands out is above 32767
    // on Linux as well.
    if (!peer.bind(QHostAddress::LocalHost, 47802)) {
        ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    }
    const auto peerPort = peer.localPort();

    EventLog log;
    auto control = MakeControl(Platform::sckTypeDatagram, log);
    control->SetLocalPort(0);
    ASSERT_EQ(control->Open(), 0);
    const auto localPort = static_cast<quint16>(
        Platform::FromControlPort(control->LocalPort().value_or(0)));
    ASSERT_NE(localPort, 0);

    // The explicit 7 keeps the NUL and the x behind it, showing that a datagram is not cut at a
    // zero byte.
    peer.writeDatagram(QByteArray("start\0x", 7), QHostAddress::LocalHost, localPort);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.reads > 0; }, kIoWaitMs));
    EXPECT_EQ(control->Read(20480), std::string("start\0x", 7));
    EXPECT_EQ(control->PeerAddress(), "127.0.0.1");
    // The sender's port comes back in the signed form, so it is compared with ControlPort's result
    // and not with the plain number.
    EXPECT_EQ(control->PeerPort(), ControlPort(peerPort));
    if (peerPort == 47802) {
        EXPECT_EQ(control->PeerPort(), -17734);
    }

    control->SetHostName("127.0.0.1");
    control->SetRemotePort(ControlPort(peerPort));
    EXPECT_EQ(control->Write("stop"), 4U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.hasPendingDatagrams(); }, kIoWaitMs));
    // readDatagram returns the size of the datagram, and shrinking the buffer to it drops the
    // padding zeros that would spoil the comparison.
    QByteArray got(64, '\0');
    got.resize(peer.readDatagram(got.data(), got.size()));
    EXPECT_EQ(got, "stop");
}

TEST(SocketControlUdp, TwoDatagramsAreTwoReads)
{
    EventLog log;
    auto control = MakeControl(Platform::sckTypeDatagram, log);
    ASSERT_EQ(control->Open(), 0);
    const auto port = static_cast<quint16>(
        Platform::FromControlPort(control->LocalPort().value_or(0)));
    QUdpSocket peer;
    peer.writeDatagram("one", QHostAddress::LocalHost, port);
    peer.writeDatagram("two", QHostAddress::LocalHost, port);
    std::vector<std::string> got;
    int handled = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            while (handled < log.reads) {
                ++handled;
                // A failed read leaves a question mark in the list, so it shows up in the
                // comparison instead of passing for an empty datagram.
                got.push_back(control->Read(20480).value_or("?"));
            }
            return got.size() >= 2;
        },
        kIoWaitMs));
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two"}));
}

TEST(SocketControlUdp, DatagramThatCannotGoOutReportsIt)
{
    EventLog log;
    auto control = MakeControl(Platform::sckTypeDatagram, log);
    control->SetHostName("127.0.0.1");
    control->SetRemotePort(9);
    EXPECT_FALSE(control->Write("closed")); // not open
    EXPECT_EQ(control->LastError(), Platform::sckErrNotConnected);
    ASSERT_EQ(control->Open(), 0);
    // A UDP datagram over IPv4 carries at most 65535 - 20 - 8 = 65507 bytes, so 70000 cannot be
    // sent in one.
    EXPECT_FALSE(control->Write(std::string(70000, 'x')));
    EXPECT_EQ(control->LastError(), Platform::sckErrMessageTooLong);
    // Each failed Write is told twice: at once through its result and LastError, and later as an
    // event. Both events must arrive, in the order of the writes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.errors.size() == 2; }, kIoWaitMs));
    EXPECT_EQ(log.errors[0].first, Platform::sckErrNotConnected);
    EXPECT_EQ(log.errors[1].first, Platform::sckErrMessageTooLong);
}

// The four example words add up to 0x2DDF0; folding the carry gives 0xDDF0 + 2 = 0xDDF2, whose
// complement is 0x220D.
TEST(SocketControlIcmp, HeaderPutBackInFrontChecksOut)
{
    // RFC 1071's example words.
    EXPECT_EQ(Platform::InternetChecksum(std::string("\x00\x01\xf2\x03\xf4\xf5\xf6\xf7", 8)),
              0x220D);
    const std::string icmp("\x00\x00\x12\x34\xab\xcd\x00\x01payload", 15);
    const auto datagram = Platform::PrependIpv4Header(icmp, 0x7F000001, 0x7F000002, 64);
    // 20 bytes of header and 15 of message. The first byte, 0x45, is version 4 with a header of
    // five 32-bit words, and the total of 35 fits in the low length byte.
    ASSERT_EQ(datagram.size(), 35U);
    EXPECT_EQ(static_cast<unsigned char>(datagram[0]), 0x45);
    EXPECT_EQ(static_cast<unsigned char>(datagram[3]), 35);
    EXPECT_EQ(datagram[8], 64);
    EXPECT_EQ(datagram[9], 1);
    EXPECT_EQ(datagram.substr(12, 8), std::string("\x7f\x00\x00\x01\x7f\x00\x00\x02", 8));
    EXPECT_EQ(Platform::InternetChecksum(datagram.substr(0, 20)), 0); // a valid header
    EXPECT_EQ(datagram.substr(20), icmp);
    // 65516 + 20 = 65536 is one more than the 16-bit length field can hold, and the result is then
    // an empty string.
    EXPECT_EQ(Platform::PrependIpv4Header(std::string(65516, 'x'), 0, 0, 1), "");
}

// An echo request with identifier 0x4D50, sequence 7 and its checksum.
std::string EchoRequest()
{
    // The checksum field, bytes 2 and 3, has to be zero while the sum is taken; the sum then goes
    // in with its high byte first.
    std::string message("\x08\x00\x00\x00\x4d\x50\x00\x07ping test data", 22);
    const auto sum = Platform::InternetChecksum(message);
    message[2] = static_cast<char>(sum >> 8);
    message[3] = static_cast<char>(sum & 0xFF);
    return message;
}

// Sends one echo request to 127.0.0.1 and returns the reply read (IP header first); skips
// when this process may open no ICMP socket of the kind.
std::optional<std::string> EchoOverLoopback(Platform::IcmpSocketKind kind, std::string& skip)
{
    // An empty result has two meanings, told apart by skip: with a text in it the socket could not
    // be opened, and with none it was opened but no reply came, which has already failed the test
    // here.
    EventLog log;
    auto control = MakeControl(Platform::sckTypeRaw, log, kind);
    if (control->Open() != 0) {
        skip = control->LastErrorText();
        return std::nullopt;
    }
    control->SetHostName("127.0.0.1");
    EXPECT_EQ(control->Write(EchoRequest()), EchoRequest().size());
    std::optional<std::string> reply;
    int handled = 0;
    (void)QTest::qWaitFor(
        [&] {
            while (handled < log.reads && !reply) {
                ++handled;
                // 28 is 20 bytes of IP header and 8 of ICMP header, so a match has some payload.
                // Byte 20 is the ICMP type: 0 for a reply, 8 for the request.
                auto datagram = control->Read(20480);
                // A raw socket also sees the request itself on loopback.
                if (datagram && datagram->size() > 28 && (*datagram)[20] == 0)
                    reply = *datagram;
            }
            return reply.has_value();
        },
        kIoWaitMs);
    EXPECT_TRUE(reply) << "no echo reply";
    EXPECT_EQ(control->PeerAddress(), "127.0.0.1");
    // ICMP has no ports, so 0 is expected.
    EXPECT_EQ(control->PeerPort(), 0);
    EXPECT_TRUE(log.errors.empty());
    return reply;
}

// The fixed offsets take the IP header to be 20 bytes long, without options. The size check comes
// first and leaves the function, so the indexing below stays inside the string.
void ExpectEchoReply(const std::string& reply)
{
    ASSERT_GT(reply.size(), 28U);
    EXPECT_EQ(static_cast<unsigned char>(reply[0]) >> 4, 4);
    EXPECT_EQ(reply[9], 1); // ICMP
    EXPECT_EQ(reply.substr(12, 4), std::string("\x7f\x00\x00\x01", 4));
    const std::string icmp = reply.substr(20);
    EXPECT_EQ(icmp[0], 0);                                        // echo reply
    // The identifier must be the one sent, 0x4D50, whichever kind of socket carried the request.
    EXPECT_EQ(icmp.substr(4, 4), std::string("\x4d\x50\x00\x07", 4)); // identifier, sequence
    EXPECT_EQ(icmp.substr(8), "ping test data");
    // Summed with its own checksum field included, an intact message gives 0.
    EXPECT_EQ(Platform::InternetChecksum(icmp), 0);
}

TEST(SocketControlIcmp, EchoToLoopbackComesBackWithItsIpHeader)
{
    std::string skip;
    const auto reply = EchoOverLoopback(Platform::IcmpSocketKind::Automatic, skip);
    if (!reply && !skip.empty())
        GTEST_SKIP() << "no ICMP socket may be opened here: " << skip;
    // Reached without a reply only if the socket did open, and that is a failure and not a reason
    // to skip.
    ASSERT_TRUE(reply);
    ExpectEchoReply(*reply);
}

TEST(SocketControlIcmp, DatagramKindLooksLikeTheRawOneOrSaysWhatPingNeeds)
{
    std::string skip;
    const auto reply = EchoOverLoopback(Platform::IcmpSocketKind::Datagram, skip);
    // Unlike the test above, a refused socket is checked and not skipped. If the socket opened but
    // nothing came back, skip is empty and both searches fail.
    if (!reply) {
        // Not permitted here: the reason names both ways to permit it.
        EXPECT_NE(skip.find("CAP_NET_RAW"), std::string::npos) << skip;
        EXPECT_NE(skip.find("net.ipv4.ping_group_range"), std::string::npos) << skip;
        return;
    }
    ExpectEchoReply(*reply);
    // ExpectEchoReply does not look at the IP header's own checksum, so it is checked here: the 20
    // bytes with the checksum field included must sum to 0.
    EXPECT_EQ(Platform::InternetChecksum(reply->substr(0, 20)), 0);
}

} // namespace
