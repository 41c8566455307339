// The online diagnostics window on the serial link (a pseudo-terminal): when a reply frame lost
// its end ahead of the reports, the report behind it reaches the window once its line end is as
// old as the link's held-line age, on the polling tick, and so do the reports after it; reports
// eight a second behind a cut frame are each stored within 0.3 s of their arrival; and a reply
// held up for 300 ms in its frame, after its line end or in the middle of it, is a frame, never
// a report.
#include "test_window_fixture.h"

#include "diagnostics/ui/diagwindows.h"
#include "diagnostics/ui/formonline.h"
#include "platform/clock.h"

namespace {

std::string TextReport(const char* unit)
{
    return std::string(unit) + ",+025,13.8,-080,-085,02.5,0,010,010\r";
}

using OnlineQuietLine = DiagWindowTest;

TEST_F(OnlineQuietLine, AReportAfterACutFrameShowsOnTheTickAtItsAge)
{
    DiagWindows::ShowOnlineDiagnostics();
    formOnLine& window = GlobalWindow<formOnLine>();
    ASSERT_TRUE(window.loaded);
    FinishParameterRead(LocalModem(3));
    ASSERT_EQ(window.monitorState, formOnLine::MonitorState::Monitoring);

    // From here the link's time moves only when the test moves it.
    Platform::TestClock clock{Platform::SecondsSinceMidnight()};
    Platform::ScopedClock useClock{clock};
    classComm& link = ComGen::PrimaryComm();
    const double age = link.GetHeldLineAge();
    EXPECT_NEAR(age, 0.06, 1e-9);

    const std::string reply = SimModem::Frame("P", 0, 's', "001:Unit ID=003,TEMP=+025", true);
    const std::string stream = reply.substr(0, reply.size() - 2) + TextReport("0005");
    const std::uint32_t before = link.GetRxBytes();
    ASSERT_TRUE(pty.WriteMaster(stream));
    ASSERT_TRUE(Until([&] { return link.GetRxBytes() >= before + stream.size(); }));
    // The frame may still go on: the report is held (the polling timer that ran meanwhile
    // found no time passing).
    EXPECT_EQ(window.store.ringCount, 0);

    // Not yet as old as the age: still held.
    clock.Advance(age - 0.03);
    link.timerCtrl_Timer();
    link.timerCtrl_Timer();
    EXPECT_EQ(window.store.ringCount, 0);
    // Older: the tick hands the report out (the reply's own line is no report).
    clock.Advance(0.1);
    link.timerCtrl_Timer();
    link.timerCtrl_Timer();
    ASSERT_EQ(window.store.ringCount, 1);
    ASSERT_NE(window.store.Oldest(0), nullptr);
    EXPECT_EQ(window.store.Oldest(0)->UnitId, 5);

    // The frame is still open: the next report goes out at its own age.
    const std::uint32_t next = link.GetRxBytes();
    ASSERT_TRUE(pty.WriteMaster(TextReport("0009")));
    ASSERT_TRUE(Until([&] { return link.GetRxBytes() >= next + TextReport("0009").size(); }));
    clock.Advance(0.1);
    link.timerCtrl_Timer();
    link.timerCtrl_Timer();
    ASSERT_EQ(window.store.ringCount, 2);
    EXPECT_EQ(window.store.Oldest(1)->UnitId, 9);
}

// Reports eight a second (the simulator's shortest pace but none) with a reply that lost its
// end in front of the first: the line never stays quiet for long, yet every report is stored,
// in order, within 0.3 s of its arrival, not in a burst once the frame's 1025 characters have
// passed.
TEST_F(OnlineQuietLine, ReportsEightASecondBehindACutFrameAreStoredInTheirOwnTime)
{
    DiagWindows::ShowOnlineDiagnostics();
    formOnLine& window = GlobalWindow<formOnLine>();
    ASSERT_TRUE(window.loaded);
    FinishParameterRead(LocalModem(3));
    ASSERT_EQ(window.monitorState, formOnLine::MonitorState::Monitoring);

    Platform::TestClock clock{Platform::SecondsSinceMidnight()};
    Platform::ScopedClock useClock{clock};
    classComm& link = ComGen::PrimaryComm();
    const std::string reply = SimModem::Frame("P", 0, 's', "001:Unit ID=003,TEMP=+025", true);
    const auto send = [&](const std::string& text) {
        const std::uint32_t before = link.GetRxBytes();
        ASSERT_TRUE(pty.WriteMaster(text));
        ASSERT_TRUE(Until([&] { return link.GetRxBytes() >= before + text.size(); }));
    };
    std::vector<double> sent;
    std::vector<double> stored;
    const auto note = [&] {
        while (stored.size() < static_cast<std::size_t>(window.store.ringCount))
            stored.push_back(clock.SecondsSinceMidnight());
    };
    for (int n = 0; n < 24; ++n) {
        ASSERT_NO_FATAL_FAILURE(send((n == 0 ? reply.substr(0, reply.size() - 2) : std::string()) +
                                     TextReport(std::to_string(1000 + n).c_str())));
        sent.push_back(clock.SecondsSinceMidnight());
        note();
        // The polling tick every 50 ms until the next report, 125 ms on.
        for (int step = 1; step <= 5; ++step) {
            clock.Advance(0.025);
            if (step % 2 == 0)
                link.timerCtrl_Timer();
            note();
        }
    }
    ASSERT_EQ(window.store.ringCount, 24);
    for (int n = 0; n < 24; ++n) {
        ASSERT_NE(window.store.Oldest(n), nullptr);
        EXPECT_EQ(window.store.Oldest(n)->UnitId, (1000 + n) & 0x3FF) << "report " << n;
        EXPECT_LE(stored[static_cast<std::size_t>(n)] - sent[static_cast<std::size_t>(n)], 0.3) << "report " << n;
    }
}

// The unit's reply to a DIAG command (another window's, a test console's) held up for 300 ms in
// the middle of its frame or right after its line end: one QSP entry with the whole reply, and
// no report stored (its fields would read as a unit's report with every value zero), though
// after the line end its line goes to the window by age. The same without the pause.
TEST_F(OnlineQuietLine, AReplyHeldUpInTheMiddleOfItsFrameStoresNoReport)
{
    DiagWindows::ShowOnlineDiagnostics();
    formOnLine& window = GlobalWindow<formOnLine>();
    ASSERT_TRUE(window.loaded);
    FinishParameterRead(LocalModem(3));
    ASSERT_EQ(window.monitorState, formOnLine::MonitorState::Monitoring);

    Platform::TestClock clock{Platform::SecondsSinceMidnight()};
    Platform::ScopedClock useClock{clock};
    classComm& link = ComGen::PrimaryComm();
    struct Replies : CommSubscriber {
        std::vector<std::string> texts;
        void RxQspData(std::int16_t rxQspIndex) override
        {
            if (const QspRxEntry* e = FindQspRxEntry(rxQspIndex); e && e->func == QspFuncText)
                texts.push_back(e->data);
        }
    } console;
    ASSERT_TRUE(link.RegisterForQspData(&console, false));
    const std::string text = "001:Unit ID=944,FPWR=05.0,RPWR=00.3,RSSI=-080,Remote RSSI=-070,TEMP=+025,"
                             "SWB+=13.8,PEAK=01.5,EXT1=00.9,EXT2=12.0,Good=014,Total=015";
    const std::string diag = SimModem::Frame("P", 0, 's', text, true);
    std::vector<std::pair<std::size_t, double>> senders;
    for (const std::size_t cutAt : {diag.size() / 2, diag.size() - 2})
        for (const double pause : {0.3, 0.0, 0.05, 0.5})
            senders.emplace_back(cutAt, pause);
    for (const auto& [cutAt, pause] : senders) {
        SCOPED_TRACE(std::to_string(pause) + " cut at " + std::to_string(cutAt));
        console.texts.clear();
        for (const std::string& piece : {diag.substr(0, cutAt), diag.substr(cutAt)}) {
            const std::uint32_t before = link.GetRxBytes();
            ASSERT_TRUE(pty.WriteMaster(piece));
            ASSERT_TRUE(Until([&] { return link.GetRxBytes() >= before + piece.size(); }));
            for (double waited = 0.0; waited < pause; waited += 0.05) {
                clock.Advance(0.05);
                link.timerCtrl_Timer();
            }
        }
        for (int tick = 0; tick < 10; ++tick) {
            clock.Advance(0.05);
            link.timerCtrl_Timer();
        }
        EXPECT_EQ(console.texts, std::vector<std::string>{text + "\r"});
        EXPECT_EQ(window.store.ringCount, 0);
    }
    link.DeRegisterForAll(&console);
}

} // namespace
