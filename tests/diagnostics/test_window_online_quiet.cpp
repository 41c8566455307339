// The online diagnostics window on the serial link (a pseudo-terminal) when a reply frame lost
// its end ahead of the reports: the report behind it reaches the window once the line has idled
// after it for the link's gap, on the polling tick, and the reports after it at once.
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

TEST_F(OnlineQuietLine, AReportAfterACutFrameShowsOnTheTickAfterTheQuietGap)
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
    const double gap = link.GetFrameQuietGap();
    EXPECT_NEAR(gap, 0.06, 1e-9);

    const std::string reply = SimModem::Frame("P", 0, 's', "001:Unit ID=003,TEMP=+025", true);
    const std::string stream = reply.substr(0, reply.size() - 2) + TextReport("0005");
    const std::uint32_t before = link.GetRxBytes();
    ASSERT_TRUE(pty.WriteMaster(stream));
    ASSERT_TRUE(Until([&] { return link.GetRxBytes() >= before + stream.size(); }));
    // The frame may still go on: the report is held (the polling timer that ran meanwhile
    // found no time passing).
    EXPECT_EQ(window.store.ringCount, 0);

    // Not yet idle for the gap: still held.
    clock.Advance(gap - 0.03);
    link.timerCtrl_Timer();
    link.timerCtrl_Timer();
    EXPECT_EQ(window.store.ringCount, 0);
    // Idle for the gap beyond the time the report's characters take at 9600 baud: the tick
    // gives the frame up and the report lands at once.
    clock.Advance(0.1);
    link.timerCtrl_Timer();
    link.timerCtrl_Timer();
    ASSERT_EQ(window.store.ringCount, 1);
    ASSERT_NE(window.store.Oldest(0), nullptr);
    EXPECT_EQ(window.store.Oldest(0)->UnitId, 5);

    // The next report is not held.
    ASSERT_TRUE(pty.WriteMaster(TextReport("0009")));
    ASSERT_TRUE(Until([&] { return window.store.ringCount == 2; }));
}

} // namespace
