// The link object and the real serial control over a pseudo-terminal, with the simulated
// modem on the far end: real bytes through QSerialPort, the communication event, the
// automatic ACK, the QSP baud search and the forced Primary link.
#include "cut_frames.h"
#include "link_test_util.h"
#include "link_ticks.h"

#include "pty_pair.h"
#include "sim_modem.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/profile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>

namespace {

class PtyLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Ok());
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath("prog.ini").toStdString();
        ASSERT_TRUE(pty.PublishAsPort(ini, 1));
        timer.setInterval(50);
        timer.start();
        link.InitCommCtrl(Platform::CreateRealSerialControl(ini), 0, 1, &timer);
    }

    // Sends the banner request (an empty text frame for unit 0) as the command senders do.
    std::string SendBannerRequest(classComm& target)
    {
        const std::string request = target.MessQsp("", 0, QspFuncText, 0);
        EXPECT_EQ(target.SendString(request, TxModeQsp), static_cast<std::int32_t>(request.size()));
        return request;
    }

    ScriptedResponder boxes;
    QTemporaryDir dir;
    std::string ini;
    PtyPair pty;
    SimModem sim{pty};
    QTimer timer;
    classComm link;
};

const QspRxEntry& EntryOf(const std::string& logLine)
{
    const auto* entry = FindQspRxEntry(std::stoi(logLine.substr(4)));
    EXPECT_NE(entry, nullptr);
    static const QspRxEntry none;
    return entry != nullptr ? *entry : none;
}

TEST_F(PtyLink, ReplyIsAcknowledgedBeforeTheWindowSeesIt)
{
    RecordingWindow window;
    std::vector<std::uint32_t> sentAtCallback;
    window.onQsp = [&](std::int16_t) { sentAtCallback.push_back(link.GetTxBytes()); };
    ASSERT_TRUE(link.RegisterForQspData(&window, false));
    link.OverrideQspSettings();
    const std::string request = SendBannerRequest(link);

    ASSERT_TRUE(PumpEventsUntil([&] { return window.log.size() >= 2 && sim.AcksReceived() >= 1; }));
    EXPECT_EQ(sim.Commands(), std::vector<std::string>{""});
    EXPECT_EQ(sim.LastFrameBaud(), 9600);
    // The modem's own ACK comes first and is not answered; its banner frame is.
    const QspRxEntry& ack = EntryOf(window.log[0]);
    EXPECT_EQ(ack.func, QspAck);
    const QspRxEntry& banner = EntryOf(window.log[1]);
    EXPECT_EQ(banner.func, QspFuncText);
    EXPECT_EQ(banner.data, SimModem::DefaultBanner() + "\r");
    EXPECT_LT(std::stoi(window.log[1].substr(4)), 32);
    EXPECT_EQ(sentAtCallback, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(request.size()),
                                                         static_cast<std::uint32_t>(request.size() + 1)}));
    EXPECT_EQ(sim.AcksReceived(), 1);
    EXPECT_EQ(link.GetRxBytes(), 1 + SimModem::Frame("P", 0, 's', SimModem::DefaultBanner(), true).size());
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A window whose callback for a CTS change shows a box, as the read service shows one when
// DSR falls.
class BoxOnCtsChange : public CommSubscriber {
public:
    int calls = 0;
    void RxCtsChange(bool&) override
    {
        ++calls;
        Platform::MsgBox("Unit disconnected", Platform::MsgButtons::OK);
    }
};

// Report lines keep reaching another window while a box is open that a window's line callback
// shows from the polling tick, also while the link gathers input for the tick (the port's read
// notifier off). The ticks that run under the box tell the line change no second time.
TEST_F(PtyLink, LinesKeepComingUnderABoxShownFromTheTick)
{
    // The clock stands still: receive events always come close together, so the link gathers.
    Platform::TestClock clock(100.0);
    const Platform::ScopedClock useClock(clock);
    RecordingWindow lines;
    ASSERT_TRUE(link.RegisterForRxCrLf(&lines, false));
    BoxOnCtsChange watcher;
    ASSERT_TRUE(link.RegisterForCtsChange(&watcher, false));
    ASSERT_TRUE(pty.WriteMaster("R0\r\n"));
    ASSERT_TRUE(PumpEventsUntil([&] { return lines.log.size() == 1; }));

    constexpr std::size_t underTheBox = 20;
    std::size_t arrived = 0;
    bool answered = false;
    boxes.SetWhileOpen([&](const ScriptedResponder::Box&) {
        for (std::size_t k = 0; k < underTheBox; ++k) {
            const std::string line = "R" + std::to_string(k + 2) + "\r\n";
            if (!pty.WriteMaster(line) ||
                !PumpEventsUntil([&] { return lines.log.size() == k + 3; }, 2000))
                break;
            ++arrived;
        }
        answered = true;
    });
    ASSERT_TRUE(pty.WriteMaster("R1\r\n"));
    ASSERT_TRUE(PumpEventsUntil([&] { return lines.log.size() == 2; }));
    ASSERT_NE(ClassCommTestAccess::RxHoldOffTicks(link), 0); // gathering for the tick
    // CTS follows RTS on a pseudo-terminal: the next tick finds it changed.
    link.SetRtsSignal(!link.GetRTS());
    ASSERT_TRUE(PumpEventsUntil([&] { return answered; }));
    EXPECT_EQ(arrived, underTheBox);

    // After the box: lines go on, and the change was told once.
    ASSERT_TRUE(pty.WriteMaster("after\r\n"));
    ASSERT_TRUE(PumpEventsUntil([&] { return lines.log.size() == underTheBox + 3; }));
    EXPECT_EQ(lines.log.back(), "line after\r\n");
    EXPECT_EQ(watcher.calls, 1);
    EXPECT_EQ(boxes.Boxes().size(), 1U);
    link.DeRegisterForAll(&watcher);
    link.DeRegisterForAll(&lines);
}

TEST_F(PtyLink, SplitRepliesAndBadBlockChecks)
{
    RecordingWindow window;
    link.RegisterForQspData(&window, false);
    link.OverrideQspSettings();
    sim.SetNoAck(true);
    sim.SetSplitReplies(3);
    link.SendString(link.MessQsp("LIST", 0, QspFuncText, 0), TxModeQsp);
    ASSERT_TRUE(PumpEventsUntil([&] { return window.log.size() >= 3; }));
    std::string joined;
    EXPECT_EQ(window.log.size(), 3U);
    for (const auto& line : window.log)
        joined += EntryOf(line).data;
    EXPECT_EQ(joined.substr(0, 9), "001: V2.1");
    EXPECT_EQ(joined.back(), '\r');

    sim.SetBadBlockCheck(true);
    sim.SetSplitReplies(1);
    window.log.clear();
    const auto before = link.GetRxBytes();
    const auto replySize = SimModem::Frame("P", 0, 's', "001:3", true).size();
    link.SendString(link.MessQsp("GETRev", 0, QspFuncText, 0), TxModeQsp);
    ASSERT_TRUE(PumpEventsUntil([&] { return link.GetRxBytes() == before + replySize; }));
    EXPECT_TRUE(window.log.empty()); // dropped silently
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A reply of ten lines from a sender that sends it whole, in pieces of 8, with a pause after a
// line end or in the middle of a line, with half a character's gap after each character, or
// while the program's thread is busy (its characters wait in the device when the tick looks):
// the frame window gets it whole every time, with a line window open or not. Lines of the
// reply go to the line window only while one is open and only where the sender left a line
// end waiting, each once and in order; never when only the program was busy.
TEST_F(PtyLink, AMultiLineReplyArrivesWholeAtAnyPaceOfItsSender)
{
    Platform::TestClock clock{Platform::SecondsSinceMidnight()};
    Platform::ScopedClock useClock{clock};
    link.OverrideQspSettings();
    RecordingWindow frames;
    RecordingWindow lines;
    ASSERT_TRUE(link.RegisterForQspData(&frames, false));

    std::string text;
    std::vector<std::string> replyLines;
    for (int n = 0; n < 10; ++n) {
        replyLines.push_back("line 00" + std::to_string(n) + ":Radio Deck " + std::to_string(n) + "\r\n");
        text += replyLines.back().substr(5);
    }
    const std::string reply = link.MessQsp(text, 0, QspFuncText, 0);
    const std::size_t afterLineEnd = reply.find("\r\n") + 2;
    const std::size_t midLine = afterLineEnd - 8; // in the first line
    const double charSeconds = 1.0 / link.GetBytesPerSecond();

    LinkTicks ticks(clock, link, 0.01);
    const auto pass = [&](double seconds) { ticks.Pass(seconds); };
    // Characters written at the far end, read by the link as the event loop runs.
    const auto arrive = [&](const std::string& piece) {
        const std::uint32_t before = link.GetRxBytes();
        ASSERT_TRUE(pty.WriteMaster(piece));
        ASSERT_TRUE(PumpEventsUntil([&] { return link.GetRxBytes() >= before + piece.size(); }));
    };

    enum class How { Whole, Pieces, PauseAt, Busy, HalfCharacterGaps };
    struct Sender {
        How how;
        std::size_t at;   // where a pause falls
        double seconds;   // how long it lasts
    };
    std::vector<Sender> senders{{How::Whole, 0, 0.0}, {How::Pieces, 0, 0.0}, {How::HalfCharacterGaps, 0, 0.0}};
    for (const double pause : {0.03, 0.08, 0.2, 0.5}) {
        senders.push_back({How::PauseAt, afterLineEnd, pause});
        senders.push_back({How::PauseAt, midLine, pause});
    }
    for (const double busy : {0.04, 0.08, 0.3})
        senders.push_back({How::Busy, afterLineEnd, busy});

    for (const bool lineWindow : {false, true}) {
        if (lineWindow) {
            ASSERT_TRUE(link.RegisterForRxCrLf(&lines, false));
        }
        for (const Sender& sender : senders) {
            SCOPED_TRACE(std::to_string(static_cast<int>(sender.how)) + " at " + std::to_string(sender.at) +
                         " for " + std::to_string(sender.seconds) + (lineWindow ? " with" : " without") +
                         " a line window");
            frames.log.clear();
            lines.log.clear();
            switch (sender.how) {
            case How::Whole:
                ASSERT_NO_FATAL_FAILURE(arrive(reply));
                break;
            case How::Pieces:
                for (std::size_t at = 0; at < reply.size(); at += 8) {
                    ASSERT_NO_FATAL_FAILURE(arrive(reply.substr(at, 8)));
                    pass(static_cast<double>(reply.substr(at, 8).size()) * charSeconds);
                }
                break;
            case How::HalfCharacterGaps:
                for (const char c : reply) {
                    ASSERT_NO_FATAL_FAILURE(arrive(std::string(1, c)));
                    pass(1.5 * charSeconds);
                }
                break;
            case How::PauseAt:
                ASSERT_NO_FATAL_FAILURE(arrive(reply.substr(0, sender.at)));
                pass(sender.seconds);
                ASSERT_NO_FATAL_FAILURE(arrive(reply.substr(sender.at)));
                break;
            case How::Busy: {
                ASSERT_NO_FATAL_FAILURE(arrive(reply.substr(0, sender.at)));
                // The rest reaches the device while the program is busy; when it gets back,
                // the tick comes before the receive event.
                const std::string rest = reply.substr(sender.at);
                ASSERT_TRUE(pty.WriteMaster(rest));
                for (int look = 0; look < 200 && ClassCommTestAccess::WaitingInput(link) <
                                                     static_cast<int>(rest.size());
                     ++look)
                    ::usleep(5000);
                ASSERT_EQ(ClassCommTestAccess::WaitingInput(link), static_cast<int>(rest.size()));
                clock.Advance(sender.seconds);
                link.timerCtrl_Timer();
                const std::uint32_t before = link.GetRxBytes();
                ASSERT_TRUE(PumpEventsUntil([&] { return link.GetRxBytes() >= before + rest.size(); }));
                break;
            }
            }
            pass(0.3);

            std::vector<std::string> texts;
            for (const std::string& entry : frames.log)
                if (EntryOf(entry).func == QspFuncText)
                    texts.push_back(EntryOf(entry).data);
            EXPECT_EQ(texts, std::vector<std::string>{text + "\r"});
            // Lines may go out where the sender left a line end of its text waiting, and must
            // where it waited well past the age.
            const bool mayShowLines = lineWindow && (sender.how == How::Pieces || sender.how == How::HalfCharacterGaps ||
                                                     (sender.how == How::PauseAt && sender.at == afterLineEnd));
            const bool mustShowLines = mayShowLines && sender.how == How::PauseAt && sender.seconds >= 0.2;
            if (!mayShowLines) {
                EXPECT_TRUE(lines.log.empty());
            } else {
                EXPECT_TRUE(!mustShowLines || !lines.log.empty());
                ASSERT_LE(lines.log.size(), replyLines.size());
                EXPECT_EQ(lines.log, std::vector<std::string>(replyLines.begin(),
                                                              replyLines.begin() + static_cast<std::ptrdiff_t>(lines.log.size())));
            }
        }
    }
    link.DeRegisterForAll(&frames);
    link.DeRegisterForAll(&lines);
}

// Whatever frame is left open in front of them (a transparent reply cut after its DLE STX or in
// its text, a DLE from noise after a reply's function letter, a plain reply cut), replies at a
// command pace, online binary reports and the modem's restart frame reach the frame window
// whole as soon as the link has read their last character, with no tick and no wait, with a
// line window open or not; no frame's text and no line twice reach the line window.
TEST_F(PtyLink, EveryFrameBehindOneLeftOpenComesAtItsLastCharacter)
{
    Platform::TestClock clock{Platform::SecondsSinceMidnight()};
    Platform::ScopedClock useClock{clock};
    link.OverrideQspSettings();
    RecordingWindow frames;
    RecordingWindow lines;
    ASSERT_TRUE(link.RegisterForQspData(&frames, false));
    LinkTicks ticks(clock, link, 0.01);
    const auto arrive = [&](const std::string& piece) {
        const std::uint32_t before = link.GetRxBytes();
        ASSERT_TRUE(pty.WriteMaster(piece));
        ASSERT_TRUE(PumpEventsUntil([&] { return link.GetRxBytes() >= before + piece.size(); }));
    };
    for (const bool lineWindow : {false, true}) {
        if (lineWindow) {
            ASSERT_TRUE(link.RegisterForRxCrLf(&lines, false));
        }
        for (const CutFrames::Opener& opener : CutFrames::Openers()) {
            for (const CutFrames::Follower& follower : CutFrames::Followers()) {
                SCOPED_TRACE(std::string(opener.label) + ", then " + follower.label +
                             (lineWindow ? ", line window open" : ", no line window"));
                frames.log.clear();
                lines.log.clear();
                ASSERT_NO_FATAL_FAILURE(arrive(opener.chars));
                ticks.Pass(0.3);
                EXPECT_TRUE(frames.log.empty());
                for (std::size_t k = 0; k < follower.items.size(); ++k) {
                    ticks.Pass(follower.pace);
                    ASSERT_NO_FATAL_FAILURE(arrive(follower.items[k].chars));
                    ASSERT_EQ(frames.log.size(), k + 1);
                    const QspRxEntry& entry = EntryOf(frames.log.back());
                    EXPECT_EQ(entry.func, follower.items[k].func);
                    EXPECT_EQ(entry.data, follower.items[k].data);
                }
                EXPECT_FALSE(ClassCommTestAccess::HoldsFrame(link));
                ticks.Pass(0.3);
                EXPECT_EQ(frames.log.size(), follower.items.size());
                std::vector<std::string> texts;
                for (const std::string& line : lines.log)
                    texts.push_back(line.substr(5));
                CutFrames::ExpectNoFrameTextAndNoLineTwice(texts);
            }
        }
    }
    link.DeRegisterForAll(&frames);
    link.DeRegisterForAll(&lines);
}

TEST_F(PtyLink, BaudSearchFindsTheRateTheModemAnswersAt)
{
    sim.SetAnswerOnlyAtBaud(19200);
    RecordingWindow window;
    ASSERT_TRUE(link.RegisterForQspData(&window, false));
    link.OverrideQspSettings();
    SendBannerRequest(link);
    ASSERT_TRUE(PumpEventsUntil([&] { return sim.FramesIgnored() == 1; }));
    EXPECT_EQ(sim.LastFrameBaud(), 9600);
    EXPECT_TRUE(window.log.empty());

    EXPECT_EQ(link.FindNextQspBaud(), 19200);
    EXPECT_EQ(pty.SlaveBaudRate(), 19200);
    SendBannerRequest(link);
    ASSERT_TRUE(PumpEventsUntil([&] { return window.log.size() >= 2; }));
    EXPECT_EQ(EntryOf(window.log.back()).data, SimModem::DefaultBanner() + "\r");
    EXPECT_EQ(link.qspBaudRate, 19200);

    // The search goes on through the list and wraps to the rate it started from.
    EXPECT_EQ(link.FindNextQspBaud(), 38400);
    EXPECT_EQ(pty.SlaveBaudRate(), 38400);
    EXPECT_EQ(link.FindNextQspBaud(), 0);
    EXPECT_EQ(pty.SlaveBaudRate(), 9600);
}

TEST_F(PtyLink, ForcedPrimaryStaysOpenAtItsForcedSettings)
{
    struct Release {
        ~Release() { ComGen::ReleaseCommObjects(); }
    } release;
    classComm& primary = ComGen::PrimaryComm();
    primary.InitCommCtrl(Platform::CreateRealSerialControl(ini), 0, 1, &timer);
    primary.ForceCommPortOpen(TxModeQsp, 9600, 8, 1, "n");
    ASSERT_TRUE(primary.comPortOpen);

    RecordingWindow window;
    ASSERT_TRUE(primary.RegisterForQspData(&window, false));
    primary.OverrideHandshaking(1, false, 0);
    primary.OverrideSettings(19200, false, 8, 1, "n");
    EXPECT_EQ(pty.SlaveBaudRate(), 19200);
    primary.DeRegisterForAll(&window);

    EXPECT_TRUE(primary.GetCommPortOpen());
    EXPECT_EQ(primary.GetWorkingTxMode(), TxModeQsp);
    EXPECT_EQ(primary.GetWorkingBaudRate(), 9600);
    EXPECT_EQ(pty.SlaveBaudRate(), 9600);
    SendBannerRequest(primary);
    ASSERT_TRUE(PumpEventsUntil([&] { return sim.Commands().size() == 1; }));
    EXPECT_TRUE(boxes.Boxes().empty());
}

// ---- The serial control itself ---------------------------------------------------------

TEST_F(PtyLink, ControlOnAPseudoTerminalReadsAsACableToAPoweredModem)
{
    auto control = Platform::CreateRealSerialControl(ini);
    std::vector<int> events;
    control->SetEventHandler([&] { events.push_back(control->CommEvent()); });
    ASSERT_TRUE(control->SetCommPort(1));
    ASSERT_TRUE(control->SetPortOpen(true)) << control->LastError();
    // RTS and DTR off: DSR is there all the same, carrier detect is not.
    EXPECT_EQ(control->CTSHolding(), false);
    EXPECT_EQ(control->DSRHolding(), true);
    EXPECT_EQ(control->CDHolding(), false);
    ASSERT_TRUE(control->SetRTSEnable(true));
    ASSERT_TRUE(control->SetDTREnable(true));
    EXPECT_EQ(control->CTSHolding(), true);
    EXPECT_EQ(control->DSRHolding(), true);
    EXPECT_EQ(control->CDHolding(), false);
    ASSERT_TRUE(control->SetDTREnable(false));
    EXPECT_EQ(control->DSRHolding(), true);
    control->PollEvents();
    EXPECT_EQ(events, (std::vector<int>{Platform::comEvCTS}));
    // A pseudo-terminal has no low-latency setting: asking for it is passed over quietly.
    EXPECT_FALSE(control->SetLowLatency(true));
    EXPECT_EQ(control->LastError(), "");

    const auto has = [&](int code) { return std::find(events.begin(), events.end(), code) != events.end(); };
    ASSERT_TRUE(pty.WriteMaster(std::string("he\0llo", 6)));
    ASSERT_TRUE(PumpEventsUntil([&] { return has(Platform::comEvReceive); }));
    EXPECT_EQ(control->Input(), std::string("he\0llo", 6));

    EXPECT_EQ(control->Output("\xff\x01z"), 3U);
    EXPECT_EQ(pty.ReadMaster(1000), "\xff\x01z");
    ASSERT_TRUE(PumpEventsUntil([&] { return has(Platform::comEvSend); }));

    EXPECT_TRUE(control->SetSettings("19200,n,8,2")) << control->LastError();
    EXPECT_EQ(pty.SlaveBaudRate(), 19200);
    EXPECT_FALSE(control->SetSettings("9600,x,8,1"));
    EXPECT_FALSE(control->LastError().empty());
    // A pseudo-terminal carries 8 data bits without parity only; the rate stays as it was.
    EXPECT_FALSE(control->SetSettings("38400,e,7,1"));
    EXPECT_EQ(pty.SlaveBaudRate(), 19200);
    EXPECT_EQ(control->Settings(), "19200,n,8,2");
    EXPECT_TRUE(control->SetHandshaking(Platform::comRTS));
    EXPECT_TRUE(control->SetRTSEnable(false));
    EXPECT_EQ(control->CTSHolding(), false);
}

TEST_F(PtyLink, LinkWithDefaultSettingsSeesTheModemOnAPseudoTerminal)
{
    // The settings file names only the device: DTR stays off, as the settings' default.
    link.RestoreClassParameters(ini, "Primary Port Settings");
    ASSERT_FALSE(link.dtrEnabled);
    ASSERT_TRUE(link.OpenCommPort(true));
    EXPECT_FALSE(link.GetDTR());
    EXPECT_TRUE(link.GetDSR());
    EXPECT_FALSE(link.GetDCD());
    link.SetDtrSignal(true);
    link.SetDtrSignal(false);
    link.timerCtrl_Timer(); // the polling tick looks at the lines
    EXPECT_TRUE(link.GetDSR());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PtyLink, OpenFailuresSayWhy)
{
    const std::string regularFile = dir.filePath("not-a-port").toStdString();
    std::ofstream(regularFile) << "x";
    ASSERT_TRUE(Platform::WritePrivateProfileString("Serial Devices", "Com7", regularFile, ini));
    ASSERT_TRUE(Platform::WritePrivateProfileString("Serial Devices", "Com8", "/dev/no-such-tty", ini));
    ASSERT_TRUE(Platform::WritePrivateProfileString("Serial Devices", "Com2", pty.SlavePath(), ini));
    EXPECT_EQ(Platform::SerialDeviceName(3, ini), "/dev/ttyS2");
    EXPECT_EQ(Platform::SerialDeviceName(1, ""), "/dev/ttyS0");

    auto holder = Platform::CreateRealSerialControl(ini);
    ASSERT_TRUE(holder->SetPortOpen(true)) << holder->LastError(); // Com1 = the pty

    struct Case {
        std::int16_t port;
        std::string reason;
    };
    for (const Case& c : {Case{2, " is in use by another program"}, Case{7, " is not a serial device"},
                          Case{8, " does not exist"}}) {
        SCOPED_TRACE(c.port);
        boxes.Clear();
        link.portNumber = c.port;
        EXPECT_FALSE(link.OpenCommPort(true));
        EXPECT_FALSE(link.comPortOpen);
        ASSERT_EQ(boxes.Boxes().size(), 1U);
        const std::string& text = boxes.LastBox().text;
        EXPECT_EQ(text.rfind("Could Not Open Com Port " + std::to_string(c.port) + "\r\n", 0), 0U) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
}

// ---- The line and the device behind the path the settings name ---------------------------

// A link on Com1, named in the settings by a path that leads to a pseudo-terminal; the device
// can go away and come back at the same path. No modem answers unless a test adds one.
class PtyDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath("prog.ini").toStdString();
        devicePath = dir.filePath("ttyModem").toStdString();
        Plug();
        ASSERT_TRUE(Platform::WritePrivateProfileString("Serial Devices", "Com1", devicePath, ini));
        timer.setInterval(50);
        timer.start();
        link.InitCommCtrl(Platform::CreateRealSerialControl(ini), 0, 1, &timer);
    }

    // A device (re)appears at the path.
    void Plug()
    {
        pty = std::make_unique<PtyPair>();
        ASSERT_TRUE(pty->Ok());
        std::remove(devicePath.c_str());
        ASSERT_EQ(::symlink(pty->SlavePath().c_str(), devicePath.c_str()), 0);
    }

    // The device goes away (the far end hangs up) and its path with it, as an unplugged
    // adapter's node goes. Pseudo-terminal numbers are shared by every process: a path left
    // leading to a closed one could lead to another process's terminal once it is reused.
    void Unplug()
    {
        std::remove(devicePath.c_str());
        sim.reset();
        pty.reset();
    }

    ScriptedResponder boxes;
    QTemporaryDir dir;
    std::string ini;
    std::string devicePath;
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<SimModem> sim;
    QTimer timer;
    classComm link;
};

TEST_F(PtyDevice, KeyedTransmissionKeepsRtsUntilTheFarEndHasEveryByte)
{
    link.txModeValue = 3; // buffered, keyed with RTS
    RecordingWindow window;
    ASSERT_TRUE(link.RegisterForTxComplete(&window, false));
    std::string text;
    for (int i = 0; i < 240; ++i)
        text += static_cast<char>('A' + i % 26);
    // The far end's clock starts before the send, so it never lags the line's.
    QElapsedTimer onTheLine;
    onTheLine.start();
    ASSERT_EQ(link.SendString(text, 3), 240);
    ASSERT_TRUE(link.GetRTS());

    // The far end takes the bytes as a radio on the 9600 baud line would: 960 a second.
    std::string heard;
    std::size_t heardWhenRtsDropped = 0;
    ASSERT_TRUE(PumpEventsUntil(
        [&] {
            const auto due = std::min<std::size_t>(
                text.size(), static_cast<std::size_t>(onTheLine.elapsed()) * 960 / 1000);
            std::array<char, 64> buffer{};
            while (heard.size() < due) {
                const ssize_t n = ::read(pty->MasterFd(), buffer.data(),
                                         std::min(buffer.size(), due - heard.size()));
                if (n <= 0)
                    break;
                heard.append(buffer.data(), static_cast<std::size_t>(n));
            }
            if (link.GetRTS())
                return false;
            heardWhenRtsDropped = heard.size();
            return true;
        },
        5000));
    EXPECT_EQ(heardWhenRtsDropped, text.size());
    EXPECT_EQ(heard, text);
    EXPECT_EQ(window.log, std::vector<std::string>{"txComplete"});
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PtyDevice, LostDeviceIsClosedReportedOnceAndOpenedAfreshAtTheSamePath)
{
    sim = std::make_unique<SimModem>(*pty);
    RecordingWindow job;
    ASSERT_TRUE(link.RegisterForQspData(&job, false));
    link.OverrideQspSettings();
    const std::string request = link.MessQsp("", 0, QspFuncText, 0);
    link.SendString(request, TxModeQsp);
    ASSERT_TRUE(PumpEventsUntil([&] { return job.log.size() >= 2; }));

    Unplug();
    ASSERT_TRUE(PumpEventsUntil([&] { return !link.GetCommPortOpen(); }));
    // The handle is closed: nothing is left for the event loop to spin on.
    EXPECT_FALSE(link.CommCtrl()->PortOpen());
    EXPECT_TRUE(boxes.Boxes().empty());

    // The job's resends: the first says why, the rest are quiet.
    EXPECT_EQ(link.SendString(request, TxModeQsp), 0);
    EXPECT_EQ(link.SendString(request, TxModeQsp), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.LastBox().text, "Could Not Send Data For Com Port 1\r\nSerial device " +
                                        devicePath + " (Com1) was disconnected");

    // The device is back at the same path: the next command that opens the link opens it
    // afresh, and the modem answers.
    Plug();
    sim = std::make_unique<SimModem>(*pty);
    job.log.clear();
    ASSERT_TRUE(link.RegisterForQspData(&job, false));
    ASSERT_TRUE(link.GetCommPortOpen());
    link.OverrideQspSettings();
    EXPECT_EQ(link.SendString(request, TxModeQsp), static_cast<std::int32_t>(request.size()));
    ASSERT_TRUE(PumpEventsUntil([&] { return job.log.size() >= 2; }));
    EXPECT_EQ(sim->Commands(), std::vector<std::string>{""});
    link.DeRegisterForAll(&job);
    EXPECT_EQ(boxes.Boxes().size(), 1U);
}

// A window that keeps what the link told it about the device behind it, and whether a send
// of its own was under way then.
class DeviceWatcher : public CommSubscriber {
public:
    std::vector<std::string> heard;
    bool sending = false;

    void LinkDeviceChanged(bool present) override
    {
        heard.push_back(std::string(present ? "back" : "lost") + (sending ? " in send" : ""));
    }
};

TEST_F(PtyDevice, WindowsHearOnceOfALostDeviceItsReturnAndAnotherPort)
{
    DeviceWatcher window;
    ASSERT_TRUE(link.RegisterForQspData(&window, false));
    ASSERT_TRUE(link.RegisterForDsrChange(&window, false));
    link.OverrideQspSettings();
    const std::string request = link.MessQsp("", 0, QspFuncText, 0);
    const auto send = [&] {
        window.sending = true;
        const std::int32_t sent = link.SendString(request, TxModeQsp);
        window.sending = false;
        return sent;
    };

    Unplug();
    ASSERT_TRUE(PumpEventsUntil([&] { return !link.GetCommPortOpen(); }));
    EXPECT_EQ(window.heard, std::vector<std::string>{"lost"});

    // The window's own send opens the device that came back; the window hears of it after
    // the send has returned.
    Plug();
    EXPECT_EQ(send(), static_cast<std::int32_t>(request.size()));
    EXPECT_EQ(window.heard, std::vector<std::string>{"lost"});
    ASSERT_TRUE(PumpEventsUntil([&] { return window.heard.size() == 2; }));
    EXPECT_EQ(window.heard, (std::vector<std::string>{"lost", "back"}));

    // Opened again on the same port: the same device. On another port: another one.
    EXPECT_EQ(link.DeviceChangeCount(), 2U); // lost, and opened again after the loss
    link.CloseCommPort();
    ASSERT_TRUE(link.OpenCommPort(false));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.heard.size(), 2U);
    EXPECT_EQ(link.DeviceChangeCount(), 2U);
    PtyPair second;
    ASSERT_TRUE(second.PublishAsPort(ini, 2));
    link.CloseCommPort();
    link.portNumber = 2;
    ASSERT_TRUE(link.OpenCommPort(false));
    EXPECT_EQ(link.DeviceChangeCount(), 3U);
    ASSERT_TRUE(PumpEventsUntil([&] { return window.heard.size() == 3; }));
    EXPECT_EQ(window.heard.back(), "back");
    link.DeRegisterForAll(&window);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Nothing sends and nothing asks the line after the device went away: the link's own polling
// tick looks for the device, opens it when it is back, and every window hears of the return
// within a second (twenty ticks of 50 ms). While it is away the looks open nothing and say
// nothing; a link that no window holds any more does not look.
TEST_F(PtyDevice, ALostDeviceThatComesBackIsOpenedByTheLinkItselfAndEveryWindowHears)
{
    DeviceWatcher window;
    DeviceWatcher lineWatcher; // joined for the DSR line alone
    ASSERT_TRUE(link.RegisterForQspData(&window, false));
    ASSERT_TRUE(link.RegisterForDsrChange(&lineWatcher, false));
    link.OverrideQspSettings();
    Unplug();
    ASSERT_TRUE(PumpEventsUntil([&] { return !link.GetCommPortOpen(); }));
    ASSERT_EQ(window.heard, std::vector<std::string>{"lost"});
    timer.stop(); // the test gives the ticks itself, 50 ms each

    const auto tick = [&] {
        link.timerCtrl_Timer();
        QCoreApplication::processEvents();
    };
    for (int i = 0; i < 60; ++i)
        tick();
    EXPECT_FALSE(link.GetCommPortOpen());
    EXPECT_EQ(window.heard.size(), 1U);
    EXPECT_TRUE(boxes.Boxes().empty());

    Plug();
    sim = std::make_unique<SimModem>(*pty);
    int ticks = 0;
    while (window.heard.size() < 2 && ticks < 40) {
        tick();
        ++ticks;
    }
    EXPECT_LE(ticks, 20);
    EXPECT_EQ(window.heard, (std::vector<std::string>{"lost", "back"}));
    EXPECT_EQ(lineWatcher.heard, (std::vector<std::string>{"lost", "back"}));
    EXPECT_TRUE(link.GetCommPortOpen());
    EXPECT_EQ(link.DeviceChangeCount(), 2U);
    // Opened with the line settings in force: the modem answers a command at once.
    RecordingWindow job;
    ASSERT_TRUE(link.RegisterForQspData(&job, false));
    const std::string request = link.MessQsp("", 0, QspFuncText, 0);
    EXPECT_EQ(link.SendString(request, TxModeQsp), static_cast<std::int32_t>(request.size()));
    ASSERT_TRUE(PumpEventsUntil([&] { return job.log.size() >= 2; }));
    link.DeRegisterForAll(&job);

    // Lost again, and left by every window: the link is closed and looks for nothing.
    Unplug();
    ASSERT_TRUE(PumpEventsUntil([&] { return !link.GetCommPortOpen(); }));
    timer.stop();
    link.DeRegisterForAll(&window);
    link.DeRegisterForAll(&lineWatcher);
    Plug();
    for (int i = 0; i < 60; ++i)
        tick();
    EXPECT_FALSE(link.GetCommPortOpen());
    EXPECT_EQ(window.heard.size(), 3U);
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace

namespace {

// The real serial control alone on a pseudo-terminal: while the receive threshold is above one
// character the input is gathered (the port's read notifier is off and the poll takes what
// arrived); the receive event comes once the threshold is reached, and the input comes whole
// and in order, also what the port had buffered before and what came as the gathering ended.
TEST(PtyControl, GatheredInputIsTakenByThePollAndComesWholeInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PtyPair pty;
    const std::string ini = dir.filePath("prog.ini").toStdString();
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(pty.PublishAsPort(ini, 1));
    std::unique_ptr<Platform::SerialControl> control = Platform::CreateRealSerialControl(ini);
    int events = 0;
    control->SetEventHandler([&] {
        if (control->CommEvent() == Platform::comEvReceive)
            ++events;
    });
    ASSERT_TRUE(control->SetCommPort(1));
    ASSERT_TRUE(control->SetPortOpen(true));

    // Threshold 1: the first characters raise the event as they come; they stay unread.
    ASSERT_TRUE(pty.WriteMaster("ab"));
    ASSERT_TRUE(PumpEventsUntil([&] { return events == 1; }));
    // Gathering six: the poll takes what arrives and raises the event at six.
    ASSERT_TRUE(control->SetRThreshold(6));
    ASSERT_TRUE(pty.WriteMaster("cdefgh"));
    ASSERT_TRUE(PumpEventsUntil([&] {
        control->PollEvents();
        return events == 2;
    }));
    std::string input = control->Input().value_or("");
    EXPECT_EQ(input, "abcdefgh");
    // Back to threshold 1 with input under way: nothing is lost or reordered.
    ASSERT_TRUE(pty.WriteMaster("ij"));
    ASSERT_TRUE(control->SetRThreshold(1));
    ASSERT_TRUE(pty.WriteMaster("kl"));
    ASSERT_TRUE(PumpEventsUntil([&] {
        input += control->Input().value_or("");
        return input.size() >= 12;
    }));
    EXPECT_EQ(input, "abcdefghijkl");
    ASSERT_TRUE(control->SetPortOpen(false));
}

} // namespace
