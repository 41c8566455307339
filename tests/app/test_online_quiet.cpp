// Online Diagnostics chosen from the main window's menu, on the Primary link (a pseudo-terminal
// with the simulated modem): report lines behind a reply that lost its end reach the grid by the
// age of their line end, at any pace up to a full line, each within 0.5 s of its last character,
// in order; a DIAG reply that pauses after its line end is delivered as a frame and stores no row.
#include "link_ticks.h"
#include "main_window_fixture.h"

#include "diagnostics/ui/formonline.h"
#include "platform/clock.h"

#include <cstdio>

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

std::string TextReport(int unit)
{
    char text[48];
    std::snprintf(text, sizeof text, "%04d,+025,13.8,-080,-085,02.5,0,010,010\r", unit);
    return text;
}

TEST_F(OnlineFromTheMenu, ReportsBehindACutReplyReachTheGridWithinHalfASecondAtEveryPace)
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
    const double charSeconds = 1.0 / link.GetBytesPerSecond();

    std::vector<double> stored; // the moment each row came
    const auto note = [&] {
        while (stored.size() < static_cast<std::size_t>(window.store.ringCount))
            stored.push_back(clock.SecondsSinceMidnight());
    };
    // The link's time passes with its polling tick every 50 ms.
    LinkTicks ticks(clock, link, 0.025);
    const auto pass = [&](double seconds) { ticks.Pass(seconds, note); };
    // Characters on the wire: written and read by the link (the time they took on the line
    // passes after).
    const auto send = [&](const std::string& text) {
        const std::uint32_t before = link.GetRxBytes();
        ASSERT_TRUE(pty.WriteMaster(text));
        ASSERT_TRUE(Pump([&] { return link.GetRxBytes() >= before + text.size(); }));
        note();
    };

    const std::string diag = SimModem::Frame(
        "P", 0, 's',
        "001:Unit ID=944,FPWR=05.0,RPWR=00.3,RSSI=-080,Remote RSSI=-070,TEMP=+025,SWB+=13.8,PEAK=01.5,"
        "EXT1=00.9,EXT2=12.0,Good=014,Total=015",
        true);
    const std::string reply = SimModem::Frame("P", 0, 's', "001:Unit ID=003,TEMP=+025", true);
    const double fullLine = static_cast<double>(TextReport(0).size()) * charSeconds;
    int unit = 100;
    // Eight and twenty reports a second, and back to back at the line's rate; 30 reports
    // overrun the cut frame's 1025 characters, so it breaks on the way and is read again.
    for (const double period : {1.0 / 8.0, 1.0 / 20.0, fullLine}) {
        SCOPED_TRACE(period);
        // A DIAG reply for another window that pauses right after its line end.
        std::size_t rows = stored.size();
        ASSERT_NO_FATAL_FAILURE(send(diag.substr(0, diag.size() - 2)));
        pass(0.3);
        ASSERT_NO_FATAL_FAILURE(send(diag.substr(diag.size() - 2)));
        pass(0.1);
        EXPECT_EQ(stored.size(), rows) << "a row from the DIAG reply";

        rows = stored.size();
        std::vector<double> sent;
        ASSERT_NO_FATAL_FAILURE(send(reply.substr(0, reply.size() - 2)));
        for (int n = 0; n < 30; ++n) {
            const std::string report = TextReport(unit + n);
            ASSERT_NO_FATAL_FAILURE(send(report));
            sent.push_back(clock.SecondsSinceMidnight());
            pass(period);
        }
        pass(0.6);
        ASSERT_EQ(stored.size(), rows + sent.size());
        for (std::size_t n = 0; n < sent.size(); ++n) {
            const OnlineDiagRecord* row = window.store.Oldest(static_cast<int>(rows + n));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->UnitId, unit + static_cast<int>(n)) << "report " << n;
            EXPECT_LE(stored[rows + n] - sent[n], 0.5) << "report " << n;
        }
        unit += 30;
    }
}

} // namespace
