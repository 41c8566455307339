// The link object over sockets, against loopback peers: TCP to a modem's IP port and its Zova
// port, a free TCP endpoint that listens, UDP datagrams and ICMP echo; connecting through the
// socket connection dialog's wait (run without its window here).
#include "link/classcomm.h"
#include "link/socketdialog.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/socketcontrol.h"

#include "cut_frames.h"
#include "loopback_modem.h"
#include "loopback_stalled.h"
#include "scripted_responder.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kIoWaitMs = 5000; // bound on waiting for loopback bytes, never reached when well

// A window that records its socket and QSP callbacks.
class SocketWindow : public CommSubscriber {
public:
    // One read with its sender; the port is the signed 16-bit form that the callbacks deliver.
    struct Datagram {
        std::string data;
        std::string peer;
        std::int16_t port = 0;
    };
    // Holds indexes into QspRxRing, not texts; QspFunc and QspData look the entries up.
    std::vector<std::int16_t> qsp;
    std::vector<bool> connects;
    // TCP keeps no message boundaries, so the reads are also joined here for comparing a whole
    // text.
    std::string tcpData;
    std::vector<Datagram> tcpReads, udpReads, icmpReads;
    std::vector<std::int16_t> errors;
    int txComplete = 0;

    std::vector<std::string> lines;

    void TxComplete() override { ++txComplete; }
    void RxCrLfData(std::string rxStr) override { lines.push_back(std::move(rxStr)); }
    void RxQspData(std::int16_t rxQspIndex) override { qsp.push_back(rxQspIndex); }
    void RxTcpData(std::string& rxStr, std::string peer, std::int16_t port) override
    {
        tcpData += rxStr;
        tcpReads.push_back({rxStr, peer, port});
    }
    void TcpConnect(bool tmpConnected) override { connects.push_back(tmpConnected); }
    // Only the code is kept; tests check the wording through the message box that the responder
    // records.
    void TcpLastError(std::int16_t& errCode, std::string&) override { errors.push_back(errCode); }
    void RxUdpData(std::string& rxStr, std::string peer, std::int16_t port) override
    {
        udpReads.push_back({rxStr, peer, port});
    }
    void UdpLastError(std::int16_t& errCode, std::string&) override { errors.push_back(errCode); }
    void RxIcmpData(std::string& rxStr, std::string peer, std::int16_t port) override
    {
        icmpReads.push_back({rxStr, peer, port});
    }
    void IcmpLastError(std::int16_t& errCode, std::string&) override { errors.push_back(errCode); }
};

// Listening on port 0 lets the system choose a free port. Nothing listens there once probe is
// gone, so a connection to it is refused. Returns 0 if no port could be had.
quint16 FreeTcpPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort(); // closed again when probe goes
}

// Gives the primary link a real socket control for each of TCP, UDP and ICMP. The job of the
// connection dialog is shared between tests, so its limit and step are set here and put back in
// TearDown.
class SocketLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The title appears on error boxes, where a test checks it, so it is fixed here and
        // restored afterwards.
        previousTitle_ = Platform::ApplicationTitle();
        Platform::SetApplicationTitle("Modem Programmer");
        ComGen::ReleaseCommObjects();
        Link().InitTcpCtrl(Platform::CreateRealSocketControl());
        Link().InitUdpCtrl(Platform::CreateRealSocketControl());
        Link().InitIcmpCtrl(Platform::CreateRealSocketControl());
        auto& job = SocketDialog::Job();
        // The limit counts waits, not milliseconds. With the step below sleeping 1 ms each time,
        // 5000 waits last at least about five seconds.
        job.SetWaitLimit(kIoWaitMs);
        // While a connection is being made: events run, then a pause for the kernel.
        job.SetWaitStep([] { QTest::qSleep(1); });
    }

    void TearDown() override
    {
        ComGen::ReleaseCommObjects();
        SocketDialog::Job().SetWaitLimit(SocketDialogJob::kWaitLimit);
        SocketDialog::Job().SetWaitStep({});
        Platform::SetApplicationTitle(previousTitle_);
    }

    static classComm& Link() { return ComGen::PrimaryComm(); }

    // A wait that ends only by its bound, without time passing.
    static void BoundWaitTo(int waits)
    {
        // Replaces both settings from SetUp; TearDown restores the defaults, so a test need not
        // undo this.
        SocketDialog::Job().SetWaitLimit(waits);
        SocketDialog::Job().SetWaitStep([] {});
    }

    ScriptedResponder responder;

private:
    std::string previousTitle_;
};

// The index must be one that RxQspData delivered, as it is used without a range check.
std::string QspData(std::int16_t index)
{
    return QspRxRing()[static_cast<std::size_t>(index)].data;
}

std::int16_t QspFunc(std::int16_t index)
{
    return QspRxRing()[static_cast<std::size_t>(index)].func;
}

TEST_F(SocketLinkTest, ModemIpPortCarriesQspFramesBothWaysWithTheAutomaticAck)
{
    LoopbackModem modem(LoopbackModem::Port::Ip);
    ASSERT_NE(modem.ListenPort(), 0);
    // This call also opens the link: it is connected when the call returns, with no separate open.
    Link().OverrideTcpUseIpPort("127.0.0.1", modem.ListenPort(), 0, true, 0);
    ASSERT_EQ(Link().LinkKind(), CommLinkKind::Tcp);
    ASSERT_TRUE(Link().GetCommPortOpen());
    EXPECT_TRUE(Link().comPortOpen);
    EXPECT_TRUE(responder.Boxes().empty());

    SocketWindow window;
    ASSERT_TRUE(Link().RegisterForQspData(&window, false));
    ASSERT_TRUE(Link().RegisterForTcpConnect(&window, false, false));
    ASSERT_TRUE(Link().RegisterForTxComplete(&window, false));
    const std::string frame = Link().MessQsp("GETRev", 0, QspFuncText, 0);
    EXPECT_EQ(Link().SendString(frame, TxModeQsp), static_cast<std::int32_t>(frame.size()));

    // The ACK, the reply, the link's own ACK and the write event come at separate turns of the
    // event loop, so all the conditions are waited for together.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.qsp.size() >= 2 && modem.AcksReceived() >= 1 && window.txComplete >= 1; },
        kIoWaitMs));
    EXPECT_EQ(modem.Commands(), std::vector<std::string>{"GETRev"});
    // The modem's ACK arrives as a lone entry, not acknowledged; its reply frame is.
    EXPECT_EQ(QspFunc(window.qsp[0]), QspAck);
    EXPECT_EQ(QspFunc(window.qsp[1]), QspFuncText);
    EXPECT_EQ(QspData(window.qsp[1]), "001:3\r");
    EXPECT_EQ(modem.AcksReceived(), 1);
    EXPECT_GE(window.txComplete, 1); // owed after a write, paid by the write event
    // The one byte beyond the frame is the link's ACK for the reply frame. Had it also
    // acknowledged the modem's lone ACK, the sum would be two over.
    EXPECT_EQ(Link().GetTxBytes(), frame.size() + 1);
    // Received bytes are counted raw, with the ACK and the framing, so they match what the modem
    // sent.
    EXPECT_EQ(Link().GetRxBytes(), modem.SentBytes());

    // The modem ends the connection: the link learns it and is closed.
    modem.CloseClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.connects.empty(); }, kIoWaitMs));
    EXPECT_EQ(window.connects, std::vector<bool>{false});
    EXPECT_FALSE(Link().GetCommPortOpen());
    EXPECT_TRUE(responder.Boxes().empty());
    // The window is a local object that the link was given by pointer, so it must be taken off the
    // link's lists before it goes out of scope. The TCP registrations have a call of their own.
    Link().DeRegisterForAll(&window);
    Link().DeRegisterForAllTcp(&window, false);
}

TEST_F(SocketLinkTest, ZovaPortCarriesTextLinesAnsweredAsSimulatedEntries)
{
    LoopbackModem modem(LoopbackModem::Port::Zova);
    ASSERT_NE(modem.ListenPort(), 0);
    Link().OverrideTcpUseZovaPort("127.0.0.1", modem.ListenPort(), 0, true, 0);
    ASSERT_TRUE(Link().GetCommPortOpen());
    // Switches the open link to simulated QSP. The frame built by MessQsp below then leaves as a
    // plain text line, and the received text comes back as QSP entries.
    Link().OverrideQspSettings();
    EXPECT_TRUE(Link().SimulatedQspProtocol());

    SocketWindow window;
    ASSERT_TRUE(Link().RegisterForQspData(&window, false));
    Link().SendString(Link().MessQsp("GETRev", 0, QspFuncText, 0), TxModeQsp);

    std::string replies;
    // Kept outside the predicate, which runs many times during the wait, so that each entry is
    // added to replies once, however the text is split into entries.
    std::size_t seen = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (; seen < window.qsp.size(); ++seen) {
                EXPECT_EQ(QspFunc(window.qsp[seen]), QspFuncText);
                replies += QspData(window.qsp[seen]);
            }
            return replies.find("250 OK\r\n") != std::string::npos;
        },
        kIoWaitMs));
    EXPECT_EQ(replies, "001:3\r\n250 OK\r\n");
    // One more turn of the event loop, so that a wrongly sent acknowledgement has a chance to
    // reach the modem before its input is compared.
    QCoreApplication::processEvents();
    // A plain line went out and nothing was acknowledged.
    EXPECT_EQ(modem.Received(), "GETRev\r\n");
    Link().DeRegisterForAll(&window);
}

// Over TCP as over a serial line, a reply that lost its end holds the report lines behind it
// only until their line ends are as old as the socket link's held-line age; the polling tick
// then gives them to the line windows.
TEST_F(SocketLinkTest, ReportLinesAfterACutFrameComeAtTheirAge)
{
    LoopbackModem modem(LoopbackModem::Port::Ip);
    ASSERT_NE(modem.ListenPort(), 0);
    Link().OverrideTcpUseIpPort("127.0.0.1", modem.ListenPort(), 0, true, 0);
    ASSERT_TRUE(Link().GetCommPortOpen());
    SocketWindow window;
    ASSERT_TRUE(Link().RegisterForRxCrLf(&window, false));
    const double age = Link().GetHeldLineAge();
    EXPECT_NEAR(age, 0.15, 1e-9);

    // Starts at the real time of day, then moves only by Advance. The age of a held line thus does
    // not depend on how long the real socket waits take.
    Platform::TestClock clock{Platform::SecondsSinceMidnight()};
    Platform::ScopedClock useClock{clock};
    const std::string report = "0012,+025,13.8,-080,-085,02.5,0,010,010";
    const std::string frame = Link().MessQsp("001:Unit ID=001", 0, QspFuncText, 0);
    // Dropping the last two characters leaves the frame without its end, so the complete report
    // line behind it looks like part of the frame.
    const std::string stream = frame.substr(0, frame.size() - 2) + report + "\r\n";
    // The link can be open before the modem's side has accepted the connection in the event loop,
    // and Send needs the accepted one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return modem.Connections() >= 1; }, kIoWaitMs));
    // The byte count runs on for the life of the link, so arrival is measured from here.
    const std::uint32_t before = Link().GetRxBytes();
    modem.Send(stream);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Link().GetRxBytes() >= before + stream.size(); }, kIoWaitMs));
    // No time has passed on the test clock, so ticks alone, however many, must not release the
    // held lines.
    Link().timerCtrl_Timer();
    Link().timerCtrl_Timer();
    EXPECT_TRUE(window.lines.empty());
    // Goes 0.01 past the age, 0.16 in all, so that rounding at the limit cannot decide the result.
    clock.Advance(age + 0.01);
    Link().timerCtrl_Timer();
    // The text of the cut frame is released as a line too, in front of the report, in the order of
    // arrival.
    EXPECT_EQ(window.lines, (std::vector<std::string>{"001:Unit ID=001\r\n", report + "\r\n"}));
    Link().DeRegisterForAll(&window);
}

// A multi-line reply that comes in two pieces with a pause between them, after a line end or in
// the middle of a line, or while the program's thread is busy (the second piece waits in the
// system when the tick looks), is delivered whole to its frame window however long the pause,
// with a line window open or not (a parameter read over the IP port has none). Its lines go to
// a line window only behind a pause of the sender after a line end, each once, in order.
TEST_F(SocketLinkTest, AReplyInPiecesArrivesWholeAfterAnyPause)
{
    LoopbackModem modem(LoopbackModem::Port::Ip);
    ASSERT_NE(modem.ListenPort(), 0);
    Link().OverrideTcpUseIpPort("127.0.0.1", modem.ListenPort(), 0, true, 0);
    ASSERT_TRUE(Link().GetCommPortOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return modem.Connections() >= 1; }, kIoWaitMs));
    // Two windows keep frame deliveries and line deliveries apart; the second one is registered
    // only for the second pass.
    SocketWindow frames;
    SocketWindow lines;
    ASSERT_TRUE(Link().RegisterForQspData(&frames, false));
    Platform::TestClock clock{Platform::SecondsSinceMidnight()};
    Platform::ScopedClock useClock{clock};

    std::string text;
    std::vector<std::string> replyLines;
    for (int n = 0; n < 6; ++n) {
        replyLines.push_back("00" + std::to_string(n) + ":Radio Deck " + std::to_string(n) + "\r\n");
        text += replyLines.back();
    }
    const std::string reply = Link().MessQsp(text, 0, QspFuncText, 0);
    // The position just behind the first line end. A cut here leaves one complete line in the
    // first piece, and a smaller cut leaves none.
    const std::size_t afterLineEnd = reply.find("\r\n") + 2;
    struct Sender {
        std::size_t cutAt;
        double pause;
        bool busy; // the program's, not the sender's
    };
    // Three cuts with three pauses each, and two busy cases, make 11 senders, or 22 rounds over
    // both passes. The pauses 0.2 and 0.5 exceed the held-line age of 0.15, as does the busy time
    // 0.3, while 0.04 stays below it.
    std::vector<Sender> senders;
    for (const std::size_t cutAt : {afterLineEnd, afterLineEnd - 8 /* in the first line */, reply.size() / 2})
        for (const double pause : {0.0, 0.2, 0.5})
            senders.push_back({cutAt, pause, false});
    for (const double busy : {0.04, 0.3})
        senders.push_back({afterLineEnd, busy, true});

    // The pass without a line window must come first, because the window stays registered from the
    // second pass on.
    for (const bool lineWindow : {false, true}) {
        if (lineWindow) {
            ASSERT_TRUE(Link().RegisterForRxCrLf(&lines, false));
        }
        for (const Sender& sender : senders) {
            SCOPED_TRACE(std::to_string(lineWindow) + " cut at " + std::to_string(sender.cutAt) + " pause " +
                         std::to_string(sender.pause) + (sender.busy ? " busy" : ""));
            frames.qsp.clear();
            lines.lines.clear();
            const std::string first = reply.substr(0, sender.cutAt);
            const std::string rest = reply.substr(sender.cutAt);
            std::uint32_t before = Link().GetRxBytes();
            modem.Send(first);
            ASSERT_TRUE(QTest::qWaitFor([&] { return Link().GetRxBytes() >= before + first.size(); }, kIoWaitMs));
            // Taken again after the first piece, so that the wait further down counts the rest
            // alone.
            before = Link().GetRxBytes();
            if (sender.busy) {
                // The rest reaches the system while the program is busy; when it gets back,
                // the tick comes before the read event.
                modem.Send(rest);
                // Sleeps without running Qt events, so the read event cannot take the rest away
                // first. The data is left waiting in the system, which is the state the tick must
                // meet. At most 200 looks of 5 ms, about one second.
                for (int look = 0; look < 200 && !Link().TcpCtrl()->DataWaiting(); ++look)
                    ::usleep(5000);
                ASSERT_TRUE(Link().TcpCtrl()->DataWaiting());
                clock.Advance(sender.pause);
                // By the clock, the lines of the first piece may now be old enough to release, but
                // the sender did not pause. The tick must notice the waiting data and hold them
                // back.
                Link().timerCtrl_Timer();
            } else {
                // Ticks every 0.05 as the pause goes by: none for 0.0, 4 for 0.2 and 10 for 0.5.
                // The small margin keeps a rounded sum just below the pause from adding another
                // tick.
                for (double waited = 0.0; waited < sender.pause - 1e-9; waited += 0.05) {
                    clock.Advance(0.05);
                    Link().timerCtrl_Timer();
                }
                modem.Send(rest);
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return Link().GetRxBytes() >= before + rest.size(); }, kIoWaitMs));
            // Six ticks make 0.3, twice the held-line age, so a line or a second copy of the frame
            // that was still to come would show up before the checks.
            for (int tick = 0; tick < 6; ++tick) {
                clock.Advance(0.05);
                Link().timerCtrl_Timer();
            }
            QCoreApplication::processEvents();
            // Exactly one entry: the frame is neither lost, nor split at the pause, nor delivered
            // again by the ticks.
            ASSERT_EQ(frames.qsp.size(), 1U);
            EXPECT_EQ(QspData(frames.qsp[0]), text + "\r");
            // No lines are due without a line window, when the program and not the sender was
            // late, when there was no pause, or when the cut lies before the first line end, so
            // that no complete line was there to release.
            if (!lineWindow || sender.busy || sender.pause == 0.0 || sender.cutAt < afterLineEnd) {
                EXPECT_TRUE(lines.lines.empty());
            } else {
                // Those in front of the pause, each once, in order.
                ASSERT_FALSE(lines.lines.empty());
                // Also keeps the range below within replyLines, as its end is taken from the
                // number of lines received.
                ASSERT_LE(lines.lines.size(), replyLines.size());
                // How many lines come depends on where the cut lies, so they are compared with as
                // many from the start of the reply. A line that was skipped, repeated or out of
                // order fails.
                EXPECT_EQ(lines.lines, std::vector<std::string>(replyLines.begin(),
                                                                replyLines.begin() + static_cast<std::ptrdiff_t>(lines.lines.size())));
            }
        }
    }
    Link().DeRegisterForAll(&frames);
    Link().DeRegisterForAll(&lines);
}

// Over TCP as over a serial line: whatever frame is left open in front of them, the frames that
// follow reach the frame window whole as soon as the link has read their last character, with
// a line window open or not, and no frame's text and no line twice reach the line window.
TEST_F(SocketLinkTest, EveryFrameBehindOneLeftOpenComesAtItsLastCharacter)
{
    LoopbackModem modem(LoopbackModem::Port::Ip);
    ASSERT_NE(modem.ListenPort(), 0);
    Link().OverrideTcpUseIpPort("127.0.0.1", modem.ListenPort(), 0, true, 0);
    ASSERT_TRUE(Link().GetCommPortOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return modem.Connections() >= 1; }, kIoWaitMs));
    SocketWindow frames;
    SocketWindow lines;
    ASSERT_TRUE(Link().RegisterForQspData(&frames, false));
    Platform::TestClock clock{Platform::SecondsSinceMidnight()};
    Platform::ScopedClock useClock{clock};
    // Returns once the link has counted every character sent. An ASSERT in a lambda leaves only
    // the lambda, so the calls are wrapped in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    const auto arrive = [&](const std::string& chars) {
        const std::uint32_t before = Link().GetRxBytes();
        modem.Send(chars);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Link().GetRxBytes() >= before + chars.size(); }, kIoWaitMs));
    };
    // Moves the clock in steps of 0.05 with a tick at each: 0.3 gives six ticks, and 0 gives none.
    const auto pass = [&](double seconds) {
        for (double passed = 0.0; passed < seconds - 1e-9; passed += 0.05) {
            clock.Advance(0.05);
            Link().timerCtrl_Timer();
        }
    };
    for (const bool lineWindow : {false, true}) {
        if (lineWindow) {
            ASSERT_TRUE(Link().RegisterForRxCrLf(&lines, false));
        }
        for (const CutFrames::Opener& opener : CutFrames::Openers()) {
            for (const CutFrames::Follower& follower : CutFrames::Followers()) {
                SCOPED_TRACE(std::string(opener.label) + ", then " + follower.label +
                             (lineWindow ? ", line window open" : ", no line window"));
                frames.qsp.clear();
                lines.lines.clear();
                ASSERT_NO_FATAL_FAILURE(arrive(opener.chars));
                // Twice the held-line age goes by, so the frames that follow meet a link that has
                // already dealt with the old lines, and still no frame may have been delivered.
                pass(0.3);
                EXPECT_TRUE(frames.qsp.empty());
                for (std::size_t k = 0; k < follower.items.size(); ++k) {
                    pass(follower.pace);
                    ASSERT_NO_FATAL_FAILURE(arrive(follower.items[k].chars));
                    // Checked straight after the arrival, with no tick between, so the frame must
                    // have been delivered by the reading itself. It is an ASSERT because back()
                    // below needs an entry.
                    ASSERT_EQ(frames.qsp.size(), k + 1);
                    EXPECT_EQ(QspFunc(frames.qsp.back()), follower.items[k].func);
                    EXPECT_EQ(QspData(frames.qsp.back()), follower.items[k].data);
                }
                pass(0.3);
                // The frame left open must not turn up later as an entry of its own.
                EXPECT_EQ(frames.qsp.size(), follower.items.size());
                // In the pass without a line window the list is simply empty.
                CutFrames::ExpectNoFrameTextAndNoLineTwice(lines.lines);
            }
        }
    }
    Link().DeRegisterForAll(&frames);
    Link().DeRegisterForAll(&lines);
}

TEST_F(SocketLinkTest, RefusedConnectionShowsItsErrorAndFailsWhenTheWaitEnds)
{
    const quint16 closedPort = FreeTcpPort();
    ASSERT_NE(closedPort, 0);
    // The refusal comes as an event during the wait but does not end it, so a small limit without
    // pauses is enough.
    BoundWaitTo(30);

    EXPECT_FALSE(Link().ConnectTcp("127.0.0.1", closedPort, 0, true, true));
    EXPECT_FALSE(Link().GetTcpConnected());
    // Refused is not one of the errors that end the wait: it ran to its bound.
    EXPECT_EQ(SocketDialog::Job().WaitsDone(), 30);
    // With errors shown there are two boxes: the first from the socket's error event, the second
    // from ConnectTcp when its wait has ended without a connection.
    ASSERT_EQ(responder.Boxes().size(), 2U);
    EXPECT_EQ(responder.Boxes()[0].text, "24061 - Connection refused");
    EXPECT_EQ(responder.Boxes()[0].title, "Modem Programmer");
    EXPECT_EQ(responder.Boxes()[0].icon, Platform::MsgIcon::Exclamation);
    EXPECT_EQ(responder.Boxes()[1].text, "Unable to Connect to the Remote Host!");
    EXPECT_EQ(responder.Boxes()[1].title, "Socket Error");
    EXPECT_EQ(responder.Boxes()[1].icon, Platform::MsgIcon::None);
    EXPECT_EQ(responder.Boxes()[1].buttons, Platform::MsgButtons::OK);

    // Opening a link routed there reports through the error event only: the open itself
    // succeeds and the link stays closed.
    responder.Clear();
    Link().tcpRemoteHost = "127.0.0.1";
    Link().OverrideTcpUseIpPort("127.0.0.1", closedPort, 0, true, 0);
    EXPECT_FALSE(Link().GetCommPortOpen());
    EXPECT_FALSE(Link().comPortOpen);
    ASSERT_EQ(responder.Boxes().size(), 1U);
    EXPECT_EQ(responder.Boxes()[0].text, "24061 - Connection refused");
}

TEST_F(SocketLinkTest, ConnectionThatNeverCompletesFailsWhenTheWaitRunsOut)
{
    LoopbackStalledPort stalled;
    ASSERT_TRUE(stalled.Ready());
    BoundWaitTo(12);

    // The two calls differ only in the last argument, which decides whether the failure is shown.
    EXPECT_FALSE(Link().ConnectTcp("127.0.0.1", stalled.Port(), 0, true, false));
    EXPECT_EQ(SocketDialog::Job().WaitsDone(), 12);
    EXPECT_TRUE(responder.Boxes().empty()); // asked not to show errors

    EXPECT_FALSE(Link().ConnectTcp("127.0.0.1", stalled.Port(), 0, true, true));
    // One box here against two for a refused connection: no socket error came, so only the general
    // failure is reported.
    ASSERT_EQ(responder.Boxes().size(), 1U);
    EXPECT_EQ(responder.LastBox().text, "Unable to Connect to the Remote Host!");
    EXPECT_EQ(responder.LastBox().title, "Socket Error");
    EXPECT_FALSE(SocketDialog::Loaded());
}

TEST_F(SocketLinkTest, DialogWaitEndsOnAbortOrTimeOutErrorsAndOnCancelOnly)
{
    LoopbackStalledPort stalled;
    ASSERT_TRUE(stalled.Ready());
    struct Case {
        const char* what;
        std::function<void(SocketDialogJob&)> atSecondWait;
        int waitsDone;
    };
    // Makes an action that hands the job an error code as a link would. The code is captured by
    // value because the action outlives this call; the local copies are there because TcpLastError
    // takes its arguments by reference.
    const auto error = [](std::int16_t code) {
        return [code](SocketDialogJob& job) {
            std::int16_t errCode = code;
            std::string errStr = "from the link";
            job.TcpLastError(errCode, errStr);
        };
    };
    // The last value is the expected number of waits: 2 where the action at the second wait ends
    // it, 8 where the wait runs to its limit. The port stays stalled, so nothing but the action
    // can make the difference.
    const Case cases[] = {
        {"connection aborted", error(24053), 2},
        {"timed out", error(24060), 2},
        {"refused", error(24061), 8},
        {"cancel", [](SocketDialogJob& job) { job.Cancel(); }, 2},
        {"nothing", [](SocketDialogJob&) {}, 8},
    };
    for (const auto& c : cases) {
        auto& job = SocketDialog::Job();
        job.SetWaitLimit(8);
        // Counted anew for each case, together with a new step, so that every action happens at
        // its own second wait.
        int waits = 0;
        job.SetWaitStep([&] {
            if (++waits == 2)
                c.atSecondWait(job);
        });
        EXPECT_FALSE(Link().ConnectTcp("127.0.0.1", stalled.Port(), 0, true, false)) << c.what;
        EXPECT_EQ(job.WaitsDone(), c.waitsDone) << c.what;
        EXPECT_FALSE(job.loaded) << c.what;
    }
}

TEST_F(SocketLinkTest, DialogCallsBackTheLinkItsIdentifierNames)
{
    LoopbackModem modem(LoopbackModem::Port::Ip);
    classComm& secondary = ComGen::SecondaryComm();
    secondary.InitTcpCtrl(Platform::CreateRealSocketControl());
    // Gives the second link the instance number 1, by which the dialog's job has to find it again.
    secondary.InitCommCtrl(nullptr, 1, 2, nullptr);
    ASSERT_EQ(secondary.InstanceId(), 1);

    EXPECT_TRUE(secondary.ConnectTcp("127.0.0.1", modem.ListenPort(), 0, true, true));
    EXPECT_TRUE(secondary.GetTcpConnected());
    EXPECT_EQ(SocketDialog::Job().ComIntfcId, 1);
    // Had the job called back the primary link instead, the connection would show up there.
    EXPECT_FALSE(Link().GetTcpWasConnected());
    EXPECT_TRUE(responder.Boxes().empty());
}

TEST_F(SocketLinkTest, FreeEndpointListensAcceptsAndSendsWhole)
{
    SocketWindow window;
    // Port 0 lets the system choose; the port it chose is read back once the link listens.
    Link().tcpLocalPort = 0;
    ASSERT_TRUE(Link().RegisterForTcpConnect(&window, false, false));
    ASSERT_TRUE(Link().RegisterForTcpData(&window, false, true));
    ASSERT_TRUE(Link().GetTcpListening());
    const auto port = static_cast<quint16>(Link().GetTcpLocalPort());
    ASSERT_NE(port, 0);

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.connects.empty(); }, kIoWaitMs));
    EXPECT_EQ(window.connects, std::vector<bool>{true});
    EXPECT_TRUE(Link().GetTcpConnected());
    // The accepted connection takes the place of the listener.
    EXPECT_FALSE(Link().GetTcpListening());

    client.write("hello");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.tcpData == "hello"; }, kIoWaitMs));
    EXPECT_EQ(window.tcpReads[0].peer, "127.0.0.1");
    // The client's port is chosen by the system and may lie above 32767, so it is converted to the
    // signed form before comparing.
    EXPECT_EQ(window.tcpReads[0].port, Platform::ToControlPort(client.localPort()));

    // A text beyond a 16-bit count still goes out whole.
    std::string big(40000, 'z');
    EXPECT_TRUE(Link().SendStrTcp(big, static_cast<std::int32_t>(big.size())));
    // An empty text goes out as a single carriage return, which is also written into the caller's
    // string. The client therefore gets 40000 + 1 bytes.
    std::string empty;
    EXPECT_TRUE(Link().SendStrTcp(empty, 0));
    EXPECT_EQ(empty, "\r");
    QByteArray got;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The text arrives in several reads, so they are gathered until all 40001 bytes are
            // there.
            got += client.readAll();
            return got.size() >= 40001;
        },
        kIoWaitMs));
    EXPECT_EQ(got.toStdString(), big + "\r");

    client.disconnectFromHost();
    // The first entry was the accepted connection; this second one, false, is its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.connects.size() == 2; }, kIoWaitMs));
    EXPECT_FALSE(window.connects[1]);
    EXPECT_FALSE(Link().GetTcpConnected());
    EXPECT_TRUE(responder.Boxes().empty());
    Link().DeRegisterForAllTcp(&window, true);
}

TEST_F(SocketLinkTest, ListenerClosesWithItsLastWindowAndReportsAPortItCannotHave)
{
    SocketWindow window;
    Link().tcpLocalPort = 0;
    ASSERT_TRUE(Link().RegisterForTcpData(&window, false, true));
    // Has to be read while the link still listens, as the late client needs it after the close.
    const auto port = static_cast<quint16>(Link().GetTcpLocalPort());
    Link().DeRegisterForAllTcp(&window, true);
    EXPECT_FALSE(Link().GetTcpListening());
    // A refusal proves that the port itself is closed, not just that the link says so.
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return late.error() == QAbstractSocket::ConnectionRefusedError; }, kIoWaitMs));

    // Holds a port for the rest of the test, so that the link's attempt to listen on the same one
    // must fail.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4, 0));
    Link().tcpLocalPort = holder.serverPort();
    Link().RegisterForTcpData(&window, false, true);
    EXPECT_FALSE(Link().GetTcpListening());
    ASSERT_EQ(responder.Boxes().size(), 1U);
    EXPECT_EQ(responder.LastBox().text,
              "Could Not Open Socket for Listening!\r\nAddress already in use");
    EXPECT_EQ(responder.LastBox().title, "Socket Error");
    Link().DeRegisterForAllTcp(&window, true);
}

TEST_F(SocketLinkTest, UdpDatagramsBothWaysWithTheRawSignedPeerPort)
{
    QUdpSocket peer;
    // 47802 is preferred because it does not fit a signed 16-bit number; if it is taken, any port
    // serves for the rest of the test.
    if (!peer.bind(QHostAddress::LocalHost, 47802)) {
        ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    }
    SocketWindow window;
    Link().udpLocalPort = 0;
    ASSERT_TRUE(Link().RegisterForUdpData(&window, false, true));
    ASSERT_TRUE(Link().GetUdpOpened());
    const auto local = static_cast<quint16>(Link().GetUdpLocalPort());
    ASSERT_NE(local, 0);

    // The length 7 is given because the text holds a zero byte, at which a plain C string would
    // end.
    peer.writeDatagram(QByteArray("start\0\x01", 7), QHostAddress::LocalHost, local);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.udpReads.empty(); }, kIoWaitMs));
    EXPECT_EQ(window.udpReads[0].data, std::string("start\0\x01", 7));
    EXPECT_EQ(window.udpReads[0].peer, "127.0.0.1");
    EXPECT_EQ(window.udpReads[0].port, Platform::ToControlPort(peer.localPort()));
    if (peer.localPort() == 47802) {
        // 47802 - 65536 = -17734, the same 16 bits read as a signed number.
        EXPECT_EQ(window.udpReads[0].port, -17734);
    }

    Link().SetUdpRemotePort(peer.localPort());
    std::string stop = "stop";
    EXPECT_TRUE(Link().SendStrUdp(stop, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.hasPendingDatagrams(); }, kIoWaitMs));
    QByteArray got(16, '\0');
    // readDatagram returns the datagram's length, and the 16-byte buffer is cut to that before the
    // comparison.
    got.resize(peer.readDatagram(got.data(), got.size()));
    EXPECT_EQ(got, "stop");

    // A run of datagrams that cannot go out is reported once, with one re-open; each send
    // still fails. The run ends with a datagram that goes out; the next failure is reported.
    std::string huge(70000, 'x');
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Link().SendStrUdp(huge, 70000));
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.errors.empty(); }, kIoWaitMs));
    // Lets further error events arrive, so that a second report for the same run would break the
    // comparison below.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.errors, std::vector<std::int16_t>{Platform::sckErrMessageTooLong});
    ASSERT_EQ(responder.Boxes().size(), 1u);
    EXPECT_EQ(responder.Boxes()[0].text, "24040 - Message too long");
    EXPECT_TRUE(Link().GetUdpOpened());
    EXPECT_TRUE(Link().SendStrUdp(stop, 4));
    // The small datagram before it went out and ended the run, so this failure counts as a new one
    // and is reported again: two errors and two boxes in all.
    EXPECT_FALSE(Link().SendStrUdp(huge, 70000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.errors.size() == 2; }, kIoWaitMs));
    EXPECT_EQ(responder.Boxes().size(), 2u);

    Link().DeRegisterForAllUdp(&window, true);
    EXPECT_FALSE(Link().GetUdpOpened());
    std::string late = "late";
    // Once the last window is gone the socket is closed, and a send fails.
    EXPECT_FALSE(Link().SendStrUdp(late, 4));
}

TEST_F(SocketLinkTest, UdpOpenOnAPortItCannotHaveSaysItCannotConnect)
{
    QUdpSocket holder;
    // DontShareAddress keeps the link from binding the same port next to this socket.
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    EXPECT_FALSE(Link().OpenUdp("127.0.0.1", 9, holder.localPort()));
    EXPECT_FALSE(Link().GetUdpOpened());
    ASSERT_EQ(responder.Boxes().size(), 1u);
    // rfind from position 0 tests only how the text begins; what follows is left open.
    EXPECT_EQ(responder.LastBox().text.rfind("Unable to Connect to the Remote Host!", 0), 0u);
    EXPECT_EQ(responder.LastBox().title, "Socket Error");
}

TEST_F(SocketLinkTest, IcmpEchoToLoopbackArrivesWholeWithItsIpHeader)
{
    SocketWindow window;
    Link().RegisterForIcmpData(&window, false, true);
    // Whether a program may open an ICMP socket depends on the system's permissions. A refusal
    // must at least have been shown in a box; then the test is skipped.
    if (!Link().GetIcmpOpened()) {
        ASSERT_FALSE(responder.Boxes().empty());
        GTEST_SKIP() << "no ICMP socket may be opened here: " << responder.LastBox().text;
    }
    EXPECT_TRUE(Link().icmpWasOpen);

    // An ICMP echo request: type 8, code 0, two checksum bytes, identifier 0x1234, sequence number
    // 1 and four bytes of data, 12 in all.
    General::ByteBuffer echo{8, 0, 0, 0, 0x12, 0x34, 0, 1, 'p', 'i', 'n', 'g'};
    // Computed while the two checksum bytes are still zero, as ICMP requires, and then stored with
    // the high byte first.
    const auto sum = Platform::InternetChecksum(std::string(echo.begin(), echo.end()));
    echo[2] = static_cast<std::uint8_t>(sum >> 8);
    echo[3] = static_cast<std::uint8_t>(sum & 0xFF);
    EXPECT_TRUE(Link().SendBufIcmp(echo, static_cast<std::int32_t>(echo.size())));

    // Points into icmpReads, which may move when it grows. No events run between the end of the
    // wait and the last use, so it stays valid.
    const SocketWindow::Datagram* reply = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Over loopback the request itself may be received as well. Byte 20, the first behind
            // the 20-byte IP header, is the ICMP type: 8 in the request, 0 in the reply. More than
            // 28 bytes means data behind both headers.
            for (const auto& d : window.icmpReads)
                if (d.data.size() > 28 && d.data[20] == 0)
                    reply = &d;
            return reply != nullptr;
        },
        kIoWaitMs));
    // 20 bytes of IP header and the 12 of the echo make 32.
    EXPECT_EQ(reply->data.size(), 20 + echo.size());
    // Bytes 24 to 27 are the identifier and the sequence number, which a reply repeats from its
    // request.
    EXPECT_EQ(reply->data.substr(24, 4), std::string("\x12\x34\x00\x01", 4));
    EXPECT_EQ(reply->peer, "127.0.0.1");
    // ICMP has no ports, so the callback's port is 0.
    EXPECT_EQ(reply->port, 0);

    Link().DeRegisterForAllIcmp(&window, true);
    EXPECT_FALSE(Link().GetIcmpOpened());
}

} // namespace
