// Online Diagnostics chosen from the main window's menu, on the Primary link (a pseudo-terminal
// with the simulated modem): a reply that lost its end ahead of a report holds the report only
// until the line has idled after it for the link's gap; the polling tick then brings it in.
#include "main_window_fixture.h"

#include "diagnostics/ui/formonline.h"
#include "platform/clock.h"

namespace {

class OnlineFromTheMenu : public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartMainWindow(true));
        LoadLabUnit();
        sim.SetShortId(1);
    }
    void TearDown() override { StopMainWindow(); }
};

TEST_F(OnlineFromTheMenu, AReportBehindACutReplyLandsOnTheTickAfterTheQuietGap)
{
    ASSERT_NO_FATAL_FAILURE(Trigger("menuUtilsOnLineDiags"));
    formOnLine& window = GlobalWindow<formOnLine>();
    ASSERT_TRUE(window.loaded);
    if (GlobalWindow<formParmsGetCurrent>().loaded) {
        ASSERT_TRUE(RunParameterRead());
    }
    if (!window.IsActiveChild())
        window.SetFocusToWindow();
    ASSERT_TRUE(Pump([&] { return window.monitorState == formOnLine::MonitorState::Monitoring; }));

    // From here the link's time moves only when the test moves it.
    Platform::TestClock clock{Platform::SecondsSinceMidnight()};
    Platform::ScopedClock useClock{clock};
    classComm& link = ComGen::PrimaryComm();
    const double gap = link.GetFrameQuietGap();
    const std::string reply = SimModem::Frame("P", 0, 's', "001:Unit ID=001,TEMP=+025", true);
    const std::string stream =
        reply.substr(0, reply.size() - 2) + "0005,+025,13.8,-080,-085,02.5,0,010,010\r";
    const std::int16_t stored = window.store.ringCount;
    const std::uint32_t before = link.GetRxBytes();
    ASSERT_TRUE(pty.WriteMaster(stream));
    ASSERT_TRUE(Pump([&] { return link.GetRxBytes() >= before + stream.size(); }));
    EXPECT_EQ(window.store.ringCount, stored); // held: the frame may still go on

    // Idle for the gap beyond the time the report's characters take at 9600 baud.
    clock.Advance(gap + 0.06);
    link.timerCtrl_Timer();
    link.timerCtrl_Timer();
    ASSERT_EQ(window.store.ringCount, stored + 1);
    EXPECT_EQ(window.store.Oldest(stored)->UnitId, 5);
}

} // namespace
