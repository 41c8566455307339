// The online diagnostics feed at full rate: binary reports sent as datagrams over loopback,
// received by the link object's UDP socket, checked against the feed's unit address, decoded,
// kept in the report store and shown in a grid, as the online diagnostics window does with
// each datagram. Counts reports per second; every report sent must arrive and be stored (the
// "lost" counter stays 0, else the run reports an error).
#include "diagnostics/diagdecoders.h"
#include "diagnostics/reportstore.h"
#include "link/classcomm.h"
#include "link/commsubscriber.h"
#include "platform/socketcontrol.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTableWidget>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kBurst = 200;       // datagrams sent before the receiver catches up
constexpr int kGridRows = 17;     // the window's grid, scrolled by time
constexpr int kWaitLimitMs = 5000;

// What the window does with a datagram of the feed: the sender check, the decoder, the store
// and one grid row.
class FeedReceiver final : public CommSubscriber {
public:
    FeedReceiver(classComm& link, std::string unitAddress)
        : link_(link), unitAddress_(std::move(unitAddress)), grid_(kGridRows, Diagnostics::kGridColumns)
    {
    }

    void RxUdpData(std::string& rxStr, std::string peer, std::int16_t /*port*/) override
    {
        if (!link_.IsUdpPeerOf(unitAddress_, peer)) {
            ++dropped;
            return;
        }
        OnlineDiagRecord record;
        if (!Diagnostics::DecodeBinaryDiagnostics(record, rxStr)) {
            ++failed;
            return;
        }
        store.StoreRecord(record);
        const auto cells = Diagnostics::FormatReportCells(record);
        const int row = static_cast<int>(stored % kGridRows);
        for (int column = 0; column < Diagnostics::kGridColumns; ++column) {
            const QString text = QString::fromLatin1(cells[static_cast<std::size_t>(column)].c_str());
            if (QTableWidgetItem* item = grid_.item(row, column))
                item->setText(text);
            else
                grid_.setItem(row, column, new QTableWidgetItem(text));
        }
        ++stored;
    }

    Diagnostics::OnlineReportStore store;
    std::int64_t stored = 0;
    std::int64_t dropped = 0;
    std::int64_t failed = 0;

private:
    classComm& link_;
    std::string unitAddress_;
    QTableWidget grid_;
};

std::string Report(int unit, int temperature)
{
    return std::string{static_cast<char>(unit / 256), static_cast<char>(unit % 256),
                       static_cast<char>(temperature), static_cast<char>(138), 80, 85, 25,
                       static_cast<char>(0xAA)};
}

void OnlineFeedThroughUdpLink(benchmark::State& state)
{
    classComm& link = ComGen::PrimaryComm();
    link.InitUdpCtrl(Platform::CreateRealSocketControl());
    link.udpRemoteHost = "127.0.0.1";
    link.udpRemotePort = 9; // nothing is sent by the receiver
    link.udpLocalPort = 0;  // a free port
    FeedReceiver receiver(link, "127.0.0.1");
    if (!link.RegisterForUdpData(&receiver, false, true) || !link.GetUdpOpened()) {
        state.SkipWithError("the link's UDP socket did not open");
        return;
    }
    const auto port = static_cast<quint16>(link.GetUdpLocalPort());
    QUdpSocket unit;
    if (!unit.bind(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("no sending socket");
        return;
    }
    // Every temperature from 0 to 255, byte 13 among them.
    std::vector<QByteArray> reports;
    for (int i = 0; i < 256; ++i) {
        const std::string report = Report(1 + i % 50, i);
        reports.emplace_back(report.data(), static_cast<qsizetype>(report.size()));
    }

    std::int64_t sent = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i) {
            unit.writeDatagram(reports[next], QHostAddress::LocalHost, port);
            next = (next + 1) % reports.size();
        }
        sent += kBurst;
        QElapsedTimer waited;
        waited.start();
        while (receiver.stored + receiver.dropped + receiver.failed < sent &&
               waited.elapsed() < kWaitLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    const std::int64_t lost = sent - receiver.stored;
    state.SetItemsProcessed(receiver.stored);
    state.counters["reports/s"] = benchmark::Counter(static_cast<double>(receiver.stored),
                                                     benchmark::Counter::kIsRate);
    state.counters["lost"] = static_cast<double>(lost);
    if (lost != 0)
        state.SkipWithError("reports were lost");
    link.DeRegisterForAllUdp(&receiver, true);
    ComGen::ReleaseCommObjects();
}

BENCHMARK(OnlineFeedThroughUdpLink)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
