// Decoding throughput of the link's stream decoders on streams of many short frames, cut into
// serial-event-sized chunks. The line-rate counter shows what a 115200-baud line delivers
// (11,520 bytes/s) beside the measured bytes per second.
#include "link/qsp.h"
#include "link/rxreader.h"
#include "link/srecord.h"
#include "link/syncesc.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kLineRateBytesPerSecond = 115200.0 / 10.0; // 8N1: ten bits per byte
constexpr std::size_t kStreamBytes = 256 * 1024;
constexpr std::size_t kChunkBytes = 64;

std::vector<std::string> Chunks(const std::string& stream)
{
    std::vector<std::string> chunks;
    for (std::size_t pos = 0; pos < stream.size(); pos += kChunkBytes)
        chunks.push_back(stream.substr(pos, kChunkBytes));
    return chunks;
}

template <typename Decode>
void Run(benchmark::State& state, const std::string& stream, Decode decode)
{
    const std::vector<std::string> chunks = Chunks(stream);
    std::int64_t entries = 0;
    for (auto _ : state) {
        for (const std::string& chunk : chunks)
            entries += decode(chunk) >> 8;
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(stream.size()));
    state.counters["line_rate_B/s"] = kLineRateBytesPerSecond;
    state.counters["entries/s"] = benchmark::Counter(static_cast<double>(entries),
                                                     benchmark::Counter::kIsRate);
    state.SetLabel("115200 baud line: 11520 B/s");
}

std::string QspStream()
{
    std::mt19937 rng(1);
    std::string stream;
    const char* replies[] = {"OK", "Version 4.02 Model 2", "ch 3 rssi -87", "LIST 12 34 56 78",
                             "DEV00 1=0 2=1 3=255 4=9600"};
    while (stream.size() < kStreamBytes) {
        const char* text = replies[std::uniform_int_distribution<int>(0, 4)(rng)];
        stream += LinkCodec::MessQsp(text, std::uniform_int_distribution<int>(0, 4095)(rng),
                                     QspFuncText, 0, false);
        stream.push_back('\x06');
    }
    return stream;
}

std::string SyncEscStream()
{
    std::mt19937 rng(2);
    const LinkCodec::SyncEscFraming framing;
    std::string stream;
    while (stream.size() < kStreamBytes) {
        std::vector<std::uint8_t> data(std::uniform_int_distribution<std::size_t>(1, 24)(rng));
        for (auto& b : data)
            b = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng));
        const auto frame = LinkCodec::MessSyncEsc(0x41, data, framing);
        stream.append(frame.begin(), frame.end());
    }
    return stream;
}

std::string SRecordStream()
{
    std::mt19937 rng(3);
    std::string stream;
    std::uint32_t address = 0;
    while (stream.size() < kStreamBytes) {
        std::vector<std::uint8_t> data(16);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng));
        stream += "S1" + LinkCodec::MessSRecord(address & 0xFFF0, data) + "\r\n";
        address += 16;
    }
    return stream;
}

std::string LineStream()
{
    std::string stream;
    for (int i = 0; stream.size() < kStreamBytes; ++i)
        stream += "Unit " + std::to_string(i % 1000) + " RSSI -87 dBm, temp 31 C\r\n";
    return stream;
}

void BM_DecodeQsp(benchmark::State& state)
{
    LinkCodec::QspDecoder decoder;
    Run(state, QspStream(), [&](const std::string& c) { return decoder.Decode(c); });
}

void BM_DecodeSyncEsc(benchmark::State& state)
{
    LinkCodec::SyncEscDecoder decoder;
    const LinkCodec::SyncEscFraming framing;
    Run(state, SyncEscStream(), [&](const std::string& c) { return decoder.Decode(c, framing); });
}

void BM_DecodeSRecord(benchmark::State& state)
{
    LinkCodec::SRecordDecoder decoder;
    Run(state, SRecordStream(), [&](const std::string& c) { return decoder.Decode(c); });
}

void BM_DecodeCrLfLines(benchmark::State& state)
{
    LinkCodec::RxReader reader;
    // Counted as the other decoders count: entries in the high byte.
    Run(state, LineStream(), [&](const std::string& c) {
        LinkCodec::RxReading reading;
        reader.Take(c, 0.0, reading);
        return reading.lines.size() << 8;
    });
}

} // namespace

BENCHMARK(BM_DecodeQsp);
BENCHMARK(BM_DecodeSyncEsc);
BENCHMARK(BM_DecodeSRecord);
BENCHMARK(BM_DecodeCrLfLines);
