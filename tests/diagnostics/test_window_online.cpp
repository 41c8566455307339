// The online diagnostics window: reports arriving over the serial link (text lines and QSP
// frames) and over the UDP feed, the station filter on the grid, the window's states, and
// the log.
#include "test_window_fixture.h"

#include "diagnostics/diagdecoders.h"
#include "diagnostics/reportstore.h"
#include "diagnostics/ui/diagwindows.h"
#include "diagnostics/ui/formonline.h"
#include "diagnostics/ui/onlinegridmodel.h"
#include "foundation/ui/textnum.h"
#include "modem/lineturn.h"
#include "modem/ui/formverreqst.h"
#include "platform/clock.h"
#include "platform/socketcontrol.h"

#include <QFile>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>

namespace {

using State = formOnLine::MonitorState;

// The 8-byte binary report: unit, temperature 25, 13.8 V, remote RSSI -80, RSSI -85,
// 2.5 W, 10 good of 10.
std::string BinaryReport(int unit)
{
    return std::string{static_cast<char>(unit / 256), static_cast<char>(unit % 256), 25,
                       static_cast<char>(138), 80, 85, 25, static_cast<char>(0xAA)};
}

std::string TextReport(const char* unit)
{
    return std::string(unit) + ",+025,13.8,-080,-085,02.5,0,010,010\r";
}

// A stand-in for the link's datagram control: what goes out is recorded, and the test hands
// it datagrams with their sender as the network would.
class FeedSocket final : public Platform::SocketControl {
public:
    struct Sent {
        std::string host;
        std::int16_t remotePort = 0;
        std::int16_t localPort = 0;
        std::string data;
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> sent;

    void Deliver(std::string data, std::string peer, std::int16_t port)
    {
        inbox_.push_back({std::move(data), std::move(peer), port});
        if (events_.onRead)
            events_.onRead();
    }

    void SetEvents(Events events) override { events_ = std::move(events); }
    bool SetAddressFamily(int) override { return true; }
    int AddressFamily() const override { return Platform::sckAddressFamilyInternet; }
    bool SetProtocol(int) override { return true; }
    int Protocol() const override { return Platform::sckProtocolDefault; }
    bool SetSocketType(int) override { return true; }
    int SocketType() const override { return Platform::sckTypeDatagram; }
    bool SetBlocking(bool) override { return true; }
    bool Blocking() const override { return false; }
    bool SetHostName(const std::string& name) override
    {
        host_ = name;
        return true;
    }
    std::optional<std::string> HostName() override { return host_; }
    bool SetHostAddress(const std::string& address) override { return SetHostName(address); }
    std::optional<std::string> HostAddress() override { return host_; }
    bool SetRemotePort(std::int16_t port) override
    {
        remote_ = port;
        return true;
    }
    std::optional<std::int16_t> RemotePort() override { return remote_; }
    bool SetLocalPort(std::int16_t port) override
    {
        local_ = port;
        return true;
    }
    std::optional<std::int16_t> LocalPort() override { return local_; }
    bool IsConnected() const override { return false; }
    std::optional<std::string> LocalName() override { return "localhost"; }
    std::optional<std::string> LocalAddress() override { return "127.0.0.1"; }
    std::optional<std::string> PeerName() override { return last_.peer; }
    std::optional<std::string> PeerAddress() override { return last_.peer; }
    std::optional<std::int16_t> PeerPort() override { return last_.port; }
    bool SetAccept(std::int16_t) override { return false; }
    bool Connect() override { return false; }
    std::int16_t Listen() override { return Open(); }
    std::int16_t Open() override
    {
        open_ = true;
        return 0;
    }
    bool DataWaiting() const override { return !inbox_.empty(); }
    std::optional<std::string> Read(int maxLength) override
    {
        if (inbox_.empty())
            return std::nullopt;
        last_ = inbox_.front();
        inbox_.pop_front();
        return last_.data.substr(0, static_cast<std::size_t>(std::max(maxLength, 0)));
    }
    std::optional<std::size_t> Write(std::string_view data) override
    {
        if (!open_)
            return std::nullopt;
        sent.push_back({host_, remote_, local_, std::string(data)});
        return data.size();
    }
    bool Shutdown() override { return true; }
    bool Close() override
    {
        open_ = false;
        return true;
    }
    bool Disconnect() override { return true; }
    std::int16_t LastError() const override { return 0; }
    std::string LastErrorText() const override { return {}; }
    void ClearError() override {}

private:
    struct Datagram {
        std::string data;
        std::string peer;
        std::int16_t port = 0;
    };
    Events events_;
    std::deque<Datagram> inbox_;
    Datagram last_;
    std::string host_;
    std::int16_t remote_ = 0;
    std::int16_t local_ = 0;
    bool open_ = false;
};

class OnlineWindow : public DiagWindowTest {
protected:
    // Opens the window on the serial link and lets it read the local modem's parameters; it
    // then monitors.
    formOnLine& OpenMonitoring()
    {
        DiagWindows::ShowOnlineDiagnostics();
        formOnLine& window = GlobalWindow<formOnLine>();
        EXPECT_TRUE(window.loaded);
        EXPECT_EQ(window.monitorState, State::ReadingParms);
        FinishParameterRead(LocalModem(3));
        if (!window.IsActiveChild())
            window.SetFocusToWindow();
        EXPECT_EQ(window.monitorState, State::Monitoring);
        EXPECT_EQ(window.textLocalId->Text(), "3");
        return window;
    }

    static std::vector<std::string> Column0(const formOnLine& window)
    {
        std::vector<std::string> ids;
        for (int row = 0; row < window.nextRow; ++row)
            ids.push_back(window.CellText(row, 0));
        return ids;
    }

    // What the grid's view shows in a cell, as last refreshed.
    static std::string Shown(const formOnLine& window, int row, int column)
    {
        const QAbstractItemModel* model = window.gridRxData->model();
        return model->data(model->index(row, column)).toString().toStdString();
    }
    using Cells = std::array<std::string, Diagnostics::kGridColumns>;
    static Cells ShownRow(const formOnLine& window, int row)
    {
        Cells cells;
        for (int column = 0; column < Diagnostics::kGridColumns; ++column)
            cells[static_cast<std::size_t>(column)] = Shown(window, row, column);
        return cells;
    }
    // The rows the view shows are the i-th stored reports, oldest first, from the first.
    static void ExpectShowsTheStore(const formOnLine& window, int first = 0)
    {
        ASSERT_EQ(window.gridRxData->model()->rowCount(), window.GridRowCount());
        for (int row = 0; row < window.nextRow; ++row) {
            const OnlineDiagRecord* record = window.store.Oldest(first + row);
            ASSERT_NE(record, nullptr) << row;
            ASSERT_EQ(ShownRow(window, row), Diagnostics::FormatReportCells(*record)) << "row " << row;
        }
    }
    // The newest report row of the scrolled display is wholly in the grid's view.
    static bool NewestInView(const formOnLine& window)
    {
        const QTableView& grid = *window.gridRxData;
        const int newest = window.nextRow - 1;
        const int top = grid.rowViewportPosition(newest);
        return newest >= 0 && top >= 0 && top + grid.rowHeight(newest) <= grid.viewport()->height();
    }
    // Refreshes the grid's view and lets it lay out what it was given, as the event loop does.
    static void RefreshView(formOnLine& window)
    {
        window.timerRefresh_Timer();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The report of a unit decoded, stamped with its own second of a day.
    static OnlineDiagRecord Report(int unit, int second)
    {
        OnlineDiagRecord record;
        EXPECT_TRUE(Diagnostics::DecodeBinaryDiagnostics(record, BinaryReport(unit)));
        record.TimeStamp = 46000.0 + second / 86400.0;
        return record;
    }
};

TEST_F(OnlineWindow, SerialReportsLandInTheGridFilteredByStation)
{
    SetStations({{5, -1}, {7, -1}});
    formOnLine& window = OpenMonitoring();
    EXPECT_FALSE(window.checkQspMode->isVisible());
    // The filter box lists the station filter's IDs, the first one selected.
    ASSERT_EQ(window.comboFilterIDs->count(), 2);
    EXPECT_EQ(window.comboFilterIDs->currentText(), "5");

    ASSERT_TRUE(pty.WriteMaster(TextReport("0005") + TextReport("0009")));
    ASSERT_TRUE(Until([&] { return window.store.ringCount == 2; }));
    ASSERT_TRUE(pty.WriteMaster(SimModem::Frame("G", 0, 'g', BinaryReport(7), true)));
    ASSERT_TRUE(Until([&] { return window.store.ringCount == 3; }));
    // Everything shows while the filter is off, newest at the bottom.
    EXPECT_EQ(Column0(window), (std::vector<std::string>{"5", "9", "7"}));
    const std::vector<std::string> row{window.CellText(2, 0), window.CellText(2, 1),
                                       window.CellText(2, 3), window.CellText(2, 5),
                                       window.CellText(2, 7), window.CellText(2, 9),
                                       window.CellText(2, 10), window.CellText(2, 12)};
    EXPECT_EQ(row, (std::vector<std::string>{"7", "+25", "13.8", "-85", "2.5", "Good", "-80", "100 %"}));

    // "ID List": stations of the filter (and the box's ID) only.
    window.optionIdList->setChecked(true);
    EXPECT_EQ(Column0(window), (std::vector<std::string>{"5", "7"}));
    // "Selected ID": the box's ID only; another choice in the box redisplays.
    window.optionIdSelected->setChecked(true);
    EXPECT_EQ(Column0(window), (std::vector<std::string>{"5"}));
    window.comboFilterIDs->setCurrentIndex(1);
    EXPECT_EQ(Column0(window), (std::vector<std::string>{"7"}));
    // A report filtered out is stored all the same.
    ASSERT_TRUE(pty.WriteMaster(TextReport("0009")));
    ASSERT_TRUE(Until([&] { return window.store.ringCount == 4; }));
    EXPECT_EQ(window.nextRow, 1);

    // Slotted: one row per unit, in the order the units first reported.
    window.optionIdOff->setChecked(true);
    window.optionDisplaySlot->setChecked(true);
    EXPECT_EQ(Column0(window), (std::vector<std::string>{"5", "9", "7"}));
    // A change of display or filter shows at once what it chose.
    EXPECT_FALSE(window.timerRefresh->isActive());
    EXPECT_EQ(Shown(window, 0, 0), "5");
    EXPECT_EQ(Shown(window, 1, 0), "9");
    EXPECT_EQ(Shown(window, 2, 0), "7");
    // Pause ignores reports.
    window.checkPause->setChecked(true);
    const std::string paused = TextReport("0011");
    const std::uint32_t received = ComGen::PrimaryComm().GetRxBytes();
    ASSERT_TRUE(pty.WriteMaster(paused));
    ASSERT_TRUE(Until([&] { return ComGen::PrimaryComm().GetRxBytes() >= received + paused.size(); }));
    EXPECT_EQ(window.store.ringCount, 4);
    EXPECT_FALSE(window.timerRefresh->isActive());
    EXPECT_EQ(Shown(window, 3, 0), "");

    window.buttonClear_Click();
    EXPECT_EQ(window.store.ringCount, 0);
    EXPECT_EQ(window.nextRow, 0);
    EXPECT_EQ(window.GridRowCount(), formOnLine::DesignGridRows);
    // The view is cleared at once.
    EXPECT_EQ(window.gridRxData->model()->rowCount(), formOnLine::DesignGridRows);
    EXPECT_EQ(Shown(window, 0, 0), "");
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A reply frame cut short (its EOT and block check lost) ahead of the reports: the reports
// it held while it might still end reach the grid once it is given up, and every one after.
TEST_F(OnlineWindow, EveryReportAfterACutFrameLandsInTheGrid)
{
    formOnLine& window = OpenMonitoring();
    const std::string frame = SimModem::Frame("P", 0, 's', "001:Unit ID=003,TEMP=+025", true);
    const std::uint32_t before = ComGen::PrimaryComm().GetRxBytes();
    std::size_t written = frame.size() - 2;
    ASSERT_TRUE(pty.WriteMaster(frame.substr(0, written)));
    constexpr int reports = 40;
    for (int sent = 0; sent < reports; sent += 4) {
        std::string four;
        for (int k = 0; k < 4; ++k)
            four += TextReport("0005");
        ASSERT_TRUE(pty.WriteMaster(four));
        written += four.size();
        ASSERT_TRUE(Until([&] { return ComGen::PrimaryComm().GetRxBytes() >= before + written; }));
    }
    ASSERT_TRUE(Until([&] { return window.store.ringCount == reports; }));
    EXPECT_EQ(window.monitorState, State::Monitoring);
}

// A binary report of unit 1 among text reports: its text holds a NUL and a bare SOH, and the
// rest of it reads "12,345". It lands in the grid as unit 1 and nothing of it as a line (the
// failed-report count stays 0). Then a reply cut short ahead of 119 reports: each report lands
// once, also those the reply held, and the reply's own text, given back as a line, is the only
// failure.
TEST_F(OnlineWindow, EveryReportOnceAndNoLineMadeOfAFramesText)
{
    EngineerMode = true;
    formOnLine& window = OpenMonitoring();
    const std::string unit1{0, 1, '1', '2', ',', '3', '4', '5'};
    ASSERT_TRUE(pty.WriteMaster(TextReport("0005") + "\n" + SimModem::Frame("P", 0, 'g', unit1, true) +
                                TextReport("0006") + "\n"));
    ASSERT_TRUE(Until([&] { return window.store.ringCount == 3; }));
    // The frame's report reaches the window ahead of the lines of the chunk it came in.
    std::vector<std::string> first = Column0(window);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"1", "5", "6"}));
    for (int row = 0; row < 3; ++row) {
        if (window.CellText(row, 0) == "1") {
            EXPECT_EQ(window.CellText(row, 1), "+49");
        }
    }
    EXPECT_EQ(window.labelTestCount->text().toStdString(), "0");

    const std::string reply = SimModem::Frame("P", 0, 's', "001:Unit ID=003,TEMP=+025", true);
    std::string stream = reply.substr(0, reply.size() - 2);
    constexpr int reports = 119;
    for (int n = 0; n < reports; ++n)
        stream += TextReport(n % 2 ? "0007" : "0008") + "\n";
    // Received at most 1000 characters at a time, fewer than 32 reports (cut anywhere).
    const std::uint32_t before = ComGen::PrimaryComm().GetRxBytes();
    for (std::size_t at = 0; at < stream.size(); at += 1000) {
        ASSERT_TRUE(pty.WriteMaster(stream.substr(at, 1000)));
        const std::size_t written = std::min(stream.size(), at + 1000);
        ASSERT_TRUE(Until([&] { return ComGen::PrimaryComm().GetRxBytes() >= before + written; }));
    }
    ASSERT_TRUE(Until([&] { return window.store.ringCount == 3 + reports; }))
        << window.store.ringCount << " reports, " << window.labelTestCount->text().toStdString() << " failed";
    const std::vector<std::string> ids = Column0(window);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "7"), reports / 2);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "8"), reports - reports / 2);
    EXPECT_EQ(window.labelTestCount->text().toStdString(), "1");
    EngineerMode = false;
}

// Lines of blank fields among the reports: bare commas, and a report whose battery is blank,
// are no reports (each counts as a failed one); the reports around them are stored.
TEST_F(OnlineWindow, LinesOfBlankFieldsAreNoReports)
{
    EngineerMode = true;
    formOnLine& window = OpenMonitoring();
    ASSERT_TRUE(pty.WriteMaster(TextReport("0005") + "\n,,,,,,,,\r\n0006,+025, ,-080,-085,02.5,0,010,010\r\n" +
                                TextReport("0007") + "\n"));
    ASSERT_TRUE(Until([&] { return window.store.ringCount == 2; }));
    EXPECT_TRUE(Until([&] { return window.labelTestCount->text() == "2"; }));
    EXPECT_EQ(Column0(window), (std::vector<std::string>{"5", "7"}));
    EngineerMode = false;
}

// Forty binary reports in one write (more than the QSP decoder takes from one piece of input):
// each is stored at once in the order sent, and the view, once refreshed, shows every one of
// them in that order.
TEST_F(OnlineWindow, ABurstInOneReadIsStoredAtOnceAndShownWhole)
{
    formOnLine& window = OpenMonitoring();
    // Units 100 to 139: no byte of a report is a control character of the frame.
    constexpr int reports = 40;
    std::string burst;
    for (int unit = 100; unit < 100 + reports; ++unit)
        burst += SimModem::Frame("G", 0, 'g', BinaryReport(unit), true);
    ASSERT_TRUE(pty.WriteMaster(burst));
    ASSERT_TRUE(Until([&] { return window.store.ringCount == reports; })) << ::testing::PrintToString(Column0(window));
    window.timerRefresh_Timer();
    ASSERT_EQ(window.nextRow, reports);
    for (int row = 0; row < reports; ++row)
        EXPECT_EQ(Shown(window, row, 0), std::to_string(100 + row));
    ExpectShowsTheStore(window);
}

// The grid is refreshed at most once per refresh interval, however many reports arrive, and
// at once for a report after a quiet spell; every report and its time stamp are shown, in
// order. The test clock stands still unless moved, and the refresh timer's handler is called.
TEST_F(OnlineWindow, ReportsAreShownInBatchesAndAtOnceAfterAQuietSpell)
{
    formOnLine& window = OpenMonitoring();
    Platform::TestClock clock(36000.0);
    const Platform::ScopedClock installed(clock);

    // The first report since the window opened: refreshed as soon as its event is done.
    window.StoreRecord(Report(1, 1));
    ASSERT_TRUE(window.timerRefresh->isActive());
    EXPECT_EQ(window.timerRefresh->interval(), 0);
    EXPECT_EQ(Shown(window, 0, 0), "");
    ASSERT_TRUE(Until([&] { return Shown(window, 0, 0) == "1"; }));

    // A burst 50 ms later waits for the rest of the interval, written at once all the same.
    clock.Advance(0.05);
    for (int unit = 2; unit <= 30; ++unit)
        window.StoreRecord(Report(unit, unit));
    ASSERT_TRUE(window.timerRefresh->isActive());
    EXPECT_EQ(window.timerRefresh->interval(), formOnLine::RefreshIntervalMs - 50);
    EXPECT_EQ(window.CellText(29, 0), "30");
    EXPECT_EQ(Shown(window, 1, 0), "");
    window.timerRefresh_Timer();
    ExpectShowsTheStore(window);
    EXPECT_EQ(Shown(window, 29, 13), Diagnostics::FormatTimeStamp(46000.0 + 30 / 86400.0));

    // One report 100 ms after the refresh waits 100 ms; one after a quiet spell shows at once.
    clock.Advance(0.1);
    window.StoreRecord(Report(31, 31));
    EXPECT_EQ(window.timerRefresh->interval(), formOnLine::RefreshIntervalMs - 100);
    window.timerRefresh_Timer();
    clock.Advance(2.0);
    window.StoreRecord(Report(32, 32));
    EXPECT_EQ(window.timerRefresh->interval(), 0);
    ASSERT_TRUE(Until([&] { return Shown(window, 31, 0) == "32"; }));
    ExpectShowsTheStore(window);
    // The newest row is in view at the bottom.
    RefreshView(window);
    EXPECT_TRUE(NewestInView(window));
    EXPECT_GT(window.gridRxData->verticalScrollBar()->value(), 0);
}

// The scrolled display shows its newest report at the bottom of the grid at the window's
// default size (fewer rows than the design's 17) and at any size the operator gives it; an
// operator who scrolled up to read stays where he is while reports come, and the grid
// follows again once he is back at the newest row.
TEST_F(OnlineWindow, TheScrolledDisplayKeepsTheNewestReportInViewAtAnySize)
{
    formOnLine& window = OpenMonitoring();
    QTableView& grid = *window.gridRxData;
    QScrollBar& bar = *grid.verticalScrollBar();
    int second = 0;
    const auto arrive = [&](int count) {
        for (int i = 0; i < count; ++i, ++second)
            window.StoreRecord(Report(1 + second % 200, second));
        RefreshView(window);
    };
    const int visible = grid.viewport()->height() / grid.rowHeight(0);
    ASSERT_LT(visible, formOnLine::DesignGridRows) << "the default size shows the design's rows";

    // One report; the view's rows and a couple more (still inside the design's rows); many.
    for (const int count : {1, visible + 1, 40}) {
        arrive(count);
        EXPECT_TRUE(NewestInView(window)) << window.nextRow << " reports, top row " << bar.value();
        EXPECT_EQ(Shown(window, window.nextRow - 1, 0), window.CellText(window.nextRow - 1, 0));
    }

    // The operator makes the window smaller and larger: the newest row stays in view.
    auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget());
    ASSERT_NE(frame, nullptr);
    for (const int height : {frame->height() - 120, frame->height() + 200, frame->height() + 40}) {
        frame->resize(frame->width(), height);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(NewestInView(window)) << "window height " << height;
        arrive(2);
        EXPECT_TRUE(NewestInView(window)) << "window height " << height;
    }

    // Scrolled up a page to read: reports keep coming, the rows read stay put.
    bar.triggerAction(QAbstractSlider::SliderPageStepSub);
    const int reading = bar.value();
    ASSERT_FALSE(NewestInView(window));
    arrive(5);
    EXPECT_EQ(bar.value(), reading);
    EXPECT_FALSE(NewestInView(window));

    // Back down at the newest row, the grid follows again.
    bar.triggerAction(QAbstractSlider::SliderToMaximum);
    arrive(3);
    EXPECT_TRUE(NewestInView(window));

    // Switching to the slotted display and back shows the newest report again.
    window.optionDisplaySlot->setChecked(true);
    window.optionDisplayScroll->setChecked(true);
    RefreshView(window);
    EXPECT_TRUE(NewestInView(window));
}

// The scrolled grid keeps the last 4096 reports when the rows dropped at its top were never
// shown (more dropped in one batch than the view had) and when they were.
TEST_F(OnlineWindow, TheScrolledGridKeepsTheLast4096AcrossBatches)
{
    formOnLine& window = OpenMonitoring();
    constexpr int firstBatch = Diagnostics::kReportRingSize + 20;
    for (int i = 0; i < firstBatch; ++i)
        window.StoreRecord(Report(1 + i % 1000, i));
    window.timerRefresh_Timer();
    EXPECT_EQ(window.GridRowCount(), Diagnostics::kReportRingSize);
    EXPECT_EQ(ShownRow(window, 0), Diagnostics::FormatReportCells(Report(21, 20)));
    ExpectShowsTheStore(window);
    for (int i = firstBatch; i < firstBatch + 3; ++i)
        window.StoreRecord(Report(1 + i % 1000, i));
    window.timerRefresh_Timer();
    EXPECT_EQ(ShownRow(window, 0), Diagnostics::FormatReportCells(Report(24, 23)));
    ExpectShowsTheStore(window);

    // An operator reading older reports keeps them in view as the oldest rows go.
    RefreshView(window);
    ASSERT_TRUE(NewestInView(window));
    QScrollBar& bar = *window.gridRxData->verticalScrollBar();
    bar.triggerAction(QAbstractSlider::SliderPageStepSub);
    const int top = bar.value();
    const std::string reading = Shown(window, top, 13);
    for (int i = firstBatch + 3; i < firstBatch + 8; ++i)
        window.StoreRecord(Report(1 + i % 1000, i));
    RefreshView(window);
    EXPECT_EQ(bar.value(), top - 5);
    EXPECT_EQ(Shown(window, bar.value(), 13), reading);
    ExpectShowsTheStore(window);
}

// Slotted: a batch shows each unit's latest report in its row, and the next batch redraws only
// the cells whose text changed.
TEST_F(OnlineWindow, TheSlottedGridRedrawsOnlyTheRowsThatChanged)
{
    formOnLine& window = OpenMonitoring();
    window.optionDisplaySlot->setChecked(true);
    for (const int unit : {5, 9, 5, 7, 9})
        window.StoreRecord(Report(unit, unit * 10 + window.store.ringCount));
    window.timerRefresh_Timer();
    EXPECT_EQ(Column0(window), (std::vector<std::string>{"5", "9", "7"}));
    EXPECT_EQ(ShownRow(window, 0), Diagnostics::FormatReportCells(*window.store.Oldest(2)));
    EXPECT_EQ(ShownRow(window, 1), Diagnostics::FormatReportCells(*window.store.Oldest(4)));
    EXPECT_EQ(ShownRow(window, 2), Diagnostics::FormatReportCells(*window.store.Oldest(3)));

    std::vector<std::pair<int, int>> redrawn;
    QObject::connect(window.gridModel, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& first, const QModelIndex& last) {
                         EXPECT_EQ(first, last);
                         redrawn.emplace_back(first.row(), first.column());
                     });
    OnlineDiagRecord warmer = Report(9, 500);
    warmer.Temperature = 31;
    window.StoreRecord(warmer);
    window.StoreRecord(Report(7, 73)); // the same as unit 7's report shown
    window.timerRefresh_Timer();
    // Unit 9's temperature and time.
    EXPECT_EQ(redrawn, (std::vector<std::pair<int, int>>{{1, 1}, {1, 13}}));
    EXPECT_EQ(ShownRow(window, 1), Diagnostics::FormatReportCells(warmer));
}

TEST_F(OnlineWindow, ARestartFrameReadsTheParametersAgainAndReportsWaitForTheEnd)
{
    formOnLine& window = OpenMonitoring();
    ASSERT_TRUE(pty.WriteMaster(SimModem::Frame("P", 0, 'r', "", false)));
    ASSERT_TRUE(Until([&] { return window.monitorState == State::ReadingParms; }));
    EXPECT_TRUE(GlobalWindow<formParmsGetCurrent>().loaded);

    // While the parameters are read, reports are dropped without a count.
    const std::string reports = SimModem::Frame("G", 0, 'g', BinaryReport(7), true) + TextReport("0005");
    const std::uint32_t received = ComGen::PrimaryComm().GetRxBytes();
    ASSERT_TRUE(pty.WriteMaster(reports));
    ASSERT_TRUE(Until([&] { return ComGen::PrimaryComm().GetRxBytes() >= received + reports.size(); }));
    EXPECT_EQ(window.store.ringCount, 0);

    FinishParameterRead(LocalModem(4));
    if (!window.IsActiveChild())
        window.SetFocusToWindow();
    EXPECT_EQ(window.monitorState, State::Monitoring);
    EXPECT_EQ(window.textLocalId->Text(), "4");
    ASSERT_TRUE(pty.WriteMaster(SimModem::Frame("G", 0, 'g', BinaryReport(7), true)));
    ASSERT_TRUE(Until([&] { return window.store.ringCount == 1; }));
}

TEST_F(OnlineWindow, UdpFeedStartsReportsFromItsPortAndStopsOnTheAcknowledgement)
{
    // The feed uses port 47802 at both ends, so it cannot run between two sockets of one host;
    // the link's datagram control is a stand-in that records what goes out and delivers
    // datagrams as the network would.
    auto owned = std::make_unique<FeedSocket>();
    FeedSocket& socket = *owned;
    classComm& link = ComGen::PrimaryComm();
    link.InitUdpCtrl(std::move(owned));
    link.udpLocalPort = formOnLine::FeedPort;
    SetStations({{5, 0x7F000002}}); // the default entry gives the unit on the cable its address

    formOnLine& window = OpenMonitoring();
    window.buttonStartOnlineZova_Click();
    ASSERT_TRUE(link.GetUdpOpened());
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(socket.sent[0], (FeedSocket::Sent{"127.0.0.2", -17734, -17734, "start"}));
    EXPECT_EQ(window.monitorState, State::Monitoring);

    // Reports count only from the feed's port (delivered as the signed 16-bit -17734).
    socket.Deliver(BinaryReport(5), "127.0.0.2", 40000 - 65536);
    socket.Deliver(BinaryReport(5), "127.0.0.2", -17734);
    socket.Deliver("garbage", "127.0.0.2", -17734);
    EXPECT_EQ(window.store.ringCount, 1);
    EXPECT_EQ(window.CellText(0, 0), "5");
    // ...and only from the unit's address: another host's report is dropped and counted.
    socket.Deliver(BinaryReport(6), "127.0.0.3", -17734);
    EXPECT_EQ(window.store.ringCount, 1);
    EXPECT_EQ(window.foreignDatagrams, 1);

    window.buttonStopOnlineZova_Click();
    EXPECT_EQ(window.monitorState, State::AwaitingStopAck);
    ASSERT_EQ(socket.sent.size(), 2u);
    EXPECT_EQ(socket.sent[1].data, "stop");
    // A report now is not stored; the acknowledgement must end in a NUL, in any letter case.
    socket.Deliver(BinaryReport(5), "127.0.0.2", -17734);
    socket.Deliver("ok stop", "127.0.0.2", -17734);
    socket.Deliver(std::string("ok stop\0", 8), "127.0.0.3", -17734);
    EXPECT_EQ(window.monitorState, State::AwaitingStopAck);
    EXPECT_EQ(window.foreignDatagrams, 2);
    window.timerResponse_Timer();
    ASSERT_EQ(socket.sent.size(), 3u);
    EXPECT_EQ(socket.sent[2].data, "stop");
    socket.Deliver(std::string("OK STOP\0", 8), "127.0.0.2", -17734);
    EXPECT_EQ(window.monitorState, State::Monitoring);
    EXPECT_EQ(window.store.ringCount, 1);
}

TEST_F(OnlineWindow, QspModeWaitsForTheLockStateReplyWithResends)
{
    EngineerMode = true;
    formOnLine& window = OpenMonitoring();
    EXPECT_TRUE(window.checkQspMode->isVisible());
    sim.SetSilent(true);
    window.checkQspMode->setChecked(true);
    EXPECT_EQ(window.monitorState, State::AwaitingLockState);
    ASSERT_TRUE(Until([&] { return !sim.Commands().empty() && sim.Commands().back() == "LOCKSTATE"; }));
    window.timerResponse_Timer();
    EXPECT_EQ(window.retryCount, 1);
    EXPECT_EQ(mainWindow.counted, 1);
    ASSERT_TRUE(Until([&] { return sim.Commands().size() >= 2; }));

    // Reports wait for the reply; any text reply ends the wait.
    sim.SetSilent(false);
    sim.SetReply("LOCKSTATE", "001:Locked");
    window.timerResponse_Timer();
    ASSERT_TRUE(Until([&] { return window.monitorState == State::Monitoring; }));
    EngineerMode = false;
}

// Online Diagnostics' LOCKSTATE request and Version Request's read of the unit on the one
// line. The program's clock stands still (the line's turn never times out on a busy machine);
// the tests move it where a full response interval must pass.
class OnlineLockStateTurn : public OnlineWindow {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OnlineWindow::SetUp());
        EngineerMode = true;
        sim.SetReply("LOCKSTATE", "001:Locked");
    }
    void TearDown() override
    {
        OnlineWindow::TearDown();
        EngineerMode = false;
    }

    // Version Request opened as the main window opens it, in front; the test gives its ticks.
    formVerReqst& OpenVersionRequest()
    {
        formVerReqst& version = GlobalWindow<formVerReqst>();
        version.autoStart = true;
        version.Show();
        DetachTimers(version);
        QObject::disconnect(version.timerAutoStart, &QTimer::timeout, nullptr, nullptr);
        EXPECT_TRUE(Until([&] { return version.IsActiveChild(); }));
        return version;
    }

    // The operator switches QSP Mode on (the window in front).
    // Version Request's banner goes out to a unit that hears nothing for now; Online
    // Diagnostics is brought forward and its QSP Mode switched on, so that its LOCKSTATE is
    // asked while the banner awaits its answer.
    void QspModeOnBehindBanner(formOnLine& window, formVerReqst*& version)
    {
        sim.SetListening(false);
        version = &OpenVersionRequest();
        version->timerAutoStart_Timer();
        ASSERT_EQ(version->rule.cmdStep, formVerReqst::StepBanner);
        window.SetFocusToWindow();
        ASSERT_TRUE(Until([&] { return window.IsActiveChild(); }));
        ASSERT_NO_FATAL_FAILURE(SwitchQspModeOn(window));
    }

    static void SwitchQspModeOn(formOnLine& window)
    {
        QTest::mouseClick(window.checkQspMode, Qt::LeftButton);
        ASSERT_TRUE(window.checkQspMode->isChecked());
        ASSERT_EQ(window.monitorState, State::AwaitingLockState);
    }

    // Version Request's read ran to its end on the unit's own answers: the banner, and the
    // board revision from "GETRev" (never from a LOCKSTATE reply).
    void ExpectVersionRead(const formVerReqst& version)
    {
        const std::string shown = version.labelRead->text().toStdString();
        EXPECT_EQ(shown.rfind("Zoruvur-MX  :  Version 2.10", 0), 0u) << shown;
        EXPECT_EQ(shown.substr(shown.rfind('\n') + 1), "Board Rev = 3") << shown;
        EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
        EXPECT_EQ(LineTurn::Primary().WaitingCount(), 0u);
    }

    bool BothDone(const formOnLine& window, const formVerReqst& version)
    {
        return Until([&] {
            return version.rule.cmdStep == formVerReqst::StepIdle && window.monitorState == State::Monitoring;
        }, 15000);
    }

    Platform::TestClock clock{Platform::SecondsSinceMidnight()};
    Platform::ScopedClock useClock{clock};
};

// Version Request's banner is out and unanswered when the operator switches QSP Mode on: the
// LOCKSTATE waits for the banner's answer, its response timer with it. The banner's answer does
// not end the wait; the LOCKSTATE, lost once, holds the line until its resend is answered, and
// Version Request's "GETRev" goes out only then.
TEST_F(OnlineLockStateTurn, AnotherWindowsReplyDoesNotEndTheWait)
{
    formOnLine& window = OpenMonitoring();
    const std::size_t from = sim.Commands().size();
    sim.SetHearOnlySend("LOCKSTATE", 2);
    formVerReqst* held = nullptr;
    ASSERT_NO_FATAL_FAILURE(QspModeOnBehindBanner(window, held));
    formVerReqst& version = *held;
    EXPECT_EQ(LineTurn::Primary().WaitingCount(), 1u);
    EXPECT_FALSE(window.timerResponse->isActive());

    sim.SetListening(true);
    ASSERT_TRUE(Until([&] {
        return CommandsFrom(from).size() == 2 && version.rule.cmdStep == formVerReqst::StepBoardRev;
    })) << ::testing::PrintToString(CommandsFrom(from));
    ASSERT_TRUE(SentHeard());
    EXPECT_EQ(CommandsFrom(from), (std::vector<std::string>{"", "LOCKSTATE"}));
    EXPECT_EQ(window.monitorState, State::AwaitingLockState);
    EXPECT_TRUE(window.timerResponse->isActive());
    EXPECT_TRUE(version.rule.WaitingForTurn());

    clock.Advance(window.timerResponse->interval() / 1000.0);
    window.timerResponse_Timer();
    ASSERT_TRUE(BothDone(window, version)) << ::testing::PrintToString(CommandsFrom(from));
    EXPECT_EQ(CommandsFrom(from), (std::vector<std::string>{"", "LOCKSTATE", "LOCKSTATE", "GETRev"}));
    EXPECT_EQ(window.retryCount, 1);
    ExpectVersionRead(version);
}

// The LOCKSTATE is out (lost on its way) when Version Request asks: the banner waits while
// Online Diagnostics awaits its reply, and goes out only after the resend (the operator brings
// the window forward again) has been answered.
TEST_F(OnlineLockStateTurn, ARequestMadeDuringTheWaitGoesOutAfterItsReply)
{
    formOnLine& window = OpenMonitoring();
    const std::size_t from = sim.Commands().size();
    sim.SetHearOnlySend("LOCKSTATE", 2);
    ASSERT_NO_FATAL_FAILURE(SwitchQspModeOn(window));
    ASSERT_TRUE(Until([&] { return CommandsFrom(from).size() == 1; }));

    formVerReqst& version = OpenVersionRequest();
    version.timerAutoStart_Timer();
    ASSERT_EQ(version.rule.cmdStep, formVerReqst::StepBanner);
    EXPECT_TRUE(version.rule.WaitingForTurn());

    window.SetFocusToWindow();
    ASSERT_TRUE(BothDone(window, version)) << ::testing::PrintToString(CommandsFrom(from));
    EXPECT_EQ(CommandsFrom(from), (std::vector<std::string>{"LOCKSTATE", "LOCKSTATE", "", "GETRev"}));
    ExpectVersionRead(version);
}

// QSP Mode switched off again while the LOCKSTATE still waits for its turn: the unit never
// hears it, and Version Request's read goes on alone.
TEST_F(OnlineLockStateTurn, ARequestNotSentYetIsDroppedWhenTheWaitEnds)
{
    formOnLine& window = OpenMonitoring();
    const std::size_t from = sim.Commands().size();
    formVerReqst* held = nullptr;
    ASSERT_NO_FATAL_FAILURE(QspModeOnBehindBanner(window, held));
    formVerReqst& version = *held;
    ASSERT_EQ(LineTurn::Primary().WaitingCount(), 1u);

    QTest::mouseClick(window.checkQspMode, Qt::LeftButton);
    EXPECT_EQ(window.monitorState, State::Monitoring);
    EXPECT_EQ(LineTurn::Primary().WaitingCount(), 0u);
    sim.SetListening(true);
    ASSERT_TRUE(Until([&] { return version.rule.cmdStep == formVerReqst::StepIdle; }, 15000))
        << ::testing::PrintToString(CommandsFrom(from));
    EXPECT_EQ(CommandsFrom(from), (std::vector<std::string>{"", "GETRev"}));
    ExpectVersionRead(version);
}

// Version Request's "GETRev" waits behind the unanswered LOCKSTATE when the operator closes
// Online Diagnostics: "GETRev" goes out at once, and the LOCKSTATE's late reply, which comes
// first, answers nothing; Version Request's board revision is the unit's answer to "GETRev".
TEST_F(OnlineLockStateTurn, ALateReplyOfAClosedWindowAnswersNothing)
{
    formOnLine& window = OpenMonitoring();
    const std::size_t from = sim.Commands().size();
    sim.SetHearOnlySend("LOCKSTATE", 100); // the unit's answer comes later, from the test
    formVerReqst* held = nullptr;
    ASSERT_NO_FATAL_FAILURE(QspModeOnBehindBanner(window, held));
    formVerReqst& version = *held;
    sim.SetListening(true);
    ASSERT_TRUE(Until([&] {
        return CommandsFrom(from).size() == 2 && version.rule.cmdStep == formVerReqst::StepBoardRev;
    })) << ::testing::PrintToString(CommandsFrom(from));
    ASSERT_TRUE(SentHeard());
    ASSERT_TRUE(version.rule.WaitingForTurn());

    sim.SetListening(false);
    QTest::mouseClick(window.buttonClose, Qt::LeftButton);
    ASSERT_FALSE(window.loaded);
    ASSERT_TRUE(Until([&] { return !version.rule.WaitingForTurn(); }));
    const std::string late = SimModem::Frame("P", 0, 's', "001:Locked", true);
    const std::uint32_t received = ComGen::PrimaryComm().GetRxBytes();
    ASSERT_TRUE(pty.WriteMaster(late));
    ASSERT_TRUE(Until([&] { return ComGen::PrimaryComm().GetRxBytes() >= received + late.size(); }));
    EXPECT_EQ(version.rule.cmdStep, formVerReqst::StepBoardRev);

    sim.SetListening(true);
    ASSERT_TRUE(Until([&] { return version.rule.cmdStep == formVerReqst::StepIdle; }, 15000))
        << ::testing::PrintToString(CommandsFrom(from));
    EXPECT_EQ(CommandsFrom(from), (std::vector<std::string>{"", "LOCKSTATE", "GETRev"}));
    ExpectVersionRead(version);
}

// The window gave its LOCKSTATE up (no answer to its last resend within a full interval) and
// is closed: it owes nothing, so the next window's request goes out at once and its first
// reply is its own.
TEST_F(OnlineLockStateTurn, AWaitGivenUpLeavesNoReplyOwed)
{
    formOnLine& window = OpenMonitoring();
    const std::size_t from = sim.Commands().size();
    sim.SetHearOnlySend("LOCKSTATE", 100); // every LOCKSTATE is lost
    ASSERT_NO_FATAL_FAILURE(SwitchQspModeOn(window));
    for (int tick = 0; tick < 4; ++tick) {
        clock.Advance(window.timerResponse->interval() / 1000.0);
        window.timerResponse_Timer();
    }
    ASSERT_EQ(window.monitorState, State::Monitoring);
    ASSERT_TRUE(Until([&] { return CommandsFrom(from).size() == 4; }));
    QTest::mouseClick(window.buttonClose, Qt::LeftButton);
    ASSERT_FALSE(window.loaded);

    formVerReqst& version = OpenVersionRequest();
    version.timerAutoStart_Timer();
    ASSERT_EQ(version.rule.cmdStep, formVerReqst::StepBanner);
    EXPECT_FALSE(version.rule.WaitingForTurn());
    ASSERT_TRUE(Until([&] { return version.rule.cmdStep == formVerReqst::StepIdle; }, 15000))
        << ::testing::PrintToString(CommandsFrom(from));
    EXPECT_EQ(CommandsFrom(from),
              (std::vector<std::string>{"LOCKSTATE", "LOCKSTATE", "LOCKSTATE", "LOCKSTATE", "", "GETRev"}));
    ExpectVersionRead(version);
}

TEST_F(OnlineWindow, StopResendsUntilThreeResendsThenMonitorsAgain)
{
    formOnLine& window = OpenMonitoring();
    window.monitorState = State::AwaitingStopAck;
    window.retryCount = 0;
    for (int tick = 1; tick <= 3; ++tick) {
        window.timerResponse_Timer();
        EXPECT_EQ(window.retryCount, tick);
        EXPECT_EQ(window.monitorState, State::AwaitingStopAck);
    }
    EXPECT_EQ(mainWindow.counted, 3);
    window.timerResponse_Timer();
    EXPECT_EQ(window.monitorState, State::Monitoring);
}

TEST_F(OnlineWindow, SaveWritesTheGridAndAppendsOnNo)
{
    formOnLine& window = OpenMonitoring();
    const std::string log = Path("online.txt");

    // Nothing to save yet: a message, and no file.
    boxes.AnswerFile(log);
    window.buttonSave_Click();
    EXPECT_EQ(boxes.LastBox().text, "There is no Online Diagnostics to save yet!");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(log)));

    ASSERT_TRUE(pty.WriteMaster(TextReport("0005") + TextReport("0012")));
    ASSERT_TRUE(Until([&] { return window.store.ringCount == 2; }));
    boxes.AnswerFile(log);
    window.buttonSave_Click();
    auto lines = Lines(ReadFile(log));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], Diagnostics::kOnlineLogHeader);
    EXPECT_EQ(lines[0].size(), 83u);
    EXPECT_EQ(lines[1].size(), 83u);
    EXPECT_EQ(lines[1].substr(0, 41), "   5   +25 -  13.8 -   -85 -  2.5 -  Good");
    EXPECT_EQ(lines[2].substr(0, 4), "  12");
    EXPECT_EQ(lines[3], "");

    boxes.AnswerFile(log);
    boxes.Answer(Platform::MsgResult::No);
    window.buttonSave_Click();
    EXPECT_EQ(boxes.LastBox().text, log + " already exists!\r\nClick Yes to Over-Write.\r\n"
                                          "Click No to Append data to end of file.\r\n"
                                          "Click Cancel to do nothing.");
    EXPECT_EQ(boxes.LastBox().title, "Save Online Diagnostics File As");
    lines = Lines(ReadFile(log));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4], Diagnostics::kOnlineLogHeader);

    boxes.AnswerFile(log);
    boxes.Answer(Platform::MsgResult::Yes);
    window.buttonSave_Click();
    EXPECT_EQ(Lines(ReadFile(log)).size(), 4u);
}

TEST_F(OnlineWindow, ViewSettingsAreKeptAcrossOpeningsAndInTheSettingsFile)
{
    formOnLine& window = OpenMonitoring();
    window.optionDisplaySlot->setChecked(true);
    window.optionIdList->setChecked(true);
    window.Unload();
    window.SaveFormParameters(ini, formOnLine::SectionName);
    EXPECT_EQ(General::ReadIni(ini, formOnLine::SectionName, "Slotted Display", ""), "True");
    EXPECT_EQ(General::ReadIni(ini, formOnLine::SectionName, "ID List", ""), "True");
    EXPECT_EQ(General::ReadIni(ini, formOnLine::SectionName, "ID Selected", ""), "False");

    window.slottedSaved = false;
    window.idListSaved = false;
    window.RestoreFormParameters(ini, formOnLine::SectionName);
    OpenMonitoring();
    EXPECT_TRUE(window.optionDisplaySlot->isChecked());
    EXPECT_TRUE(window.optionIdList->isChecked());
}

} // namespace
