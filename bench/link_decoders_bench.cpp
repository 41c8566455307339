// Decoding throughput of the link's stream decoders on streams of many short frames, cut into
// serial-event-sized chunks. The line-rate counter shows what a 115200-baud line delivers
// (11,520 bytes/s) beside the measured bytes per second.
#include "link/qsp.h"
#include "link/rxreader.h"
#include "link/srecord.h"
#include "link/syncesc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <string_view>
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

// The link's one reading of frames and lines, fed as a 9600-baud line delivers characters
// (960 a second, in serial events of 8), with a line window open (lines held in an open frame
// go out as their line ends age) and with none. "core_percent_at_9600" is the share of one core
// the reading needs to keep up with a full 9600-baud line; the worst streams open a frame every
// few characters and never end one, with line ends in the text.
constexpr std::size_t kPacedBytes = 64 * 1024;
constexpr std::size_t kSerialChunk = 8;
constexpr double kSerialCharsPerSecond = 960.0;
constexpr double kSerialLineAge = 0.06;

std::string Repeated(const std::string& unit)
{
    std::string stream;
    while (stream.size() < kPacedBytes)
        stream += unit;
    return stream;
}

std::string RandomBytes(const std::string& alphabet, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string stream(kPacedBytes, '\0');
    for (char& c : stream)
        c = alphabet.empty() ? static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng))
                             : alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
    return stream;
}

// Replies to commands, binary online reports, report lines, the restart frame, ACKs and now
// and then a reply cut short (plain or transparent).
std::string Traffic()
{
    std::mt19937 rng(4);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    std::string stream;
    for (int n = 0; stream.size() < kPacedBytes; ++n) {
        std::string item;
        switch (pick(8)) {
        case 0: item = LinkCodec::MessQsp("001:Radio Deck 0\r\n000:0011223344\r\n001:5566", 0, QspFuncText, 0, false); break;
        case 1: {
            std::string payload(8, '\0');
            for (char& c : payload)
                c = static_cast<char>(pick(256));
            item = LinkCodec::MessQsp(payload, n % 64, QspFuncOnlineReport, 0, false);
            break;
        }
        case 2: item = LinkCodec::MessQsp("", 0, QspFuncRestart, 0, false); break;
        case 3: item = "\x06"; break;
        case 4: {
            const std::string whole = LinkCodec::MessQsp(pick(2) ? "001:a\x04" "b\r\n" : "001:Unit ID=001\r\n", 0,
                                                         QspFuncText, 0, false);
            item = whole.substr(0, 1 + static_cast<std::size_t>(pick(static_cast<int>(whole.size()) - 2)));
            break;
        }
        default: item = std::to_string(1000 + n % 9000) + ",+025,13.8,-080,-085,02.5,0,010,010\r\n"; break;
        }
        stream += item;
    }
    return stream;
}

enum class Paced {
    FrameStarts4,
    FrameStarts10,
    FrameStartsWithLines,
    FrameStartsInWholeFrames,
    TransparentStarts,
    EscapedFrameStarts,
    Random,
    RandomFraming,
    Traffic
};

std::string PacedStream(Paced kind)
{
    switch (kind) {
    case Paced::FrameStarts4: return Repeated("\x01s\x02\r");
    case Paced::FrameStarts10: return Repeated("\x01P.0s\x02" "1\r\n");
    case Paced::FrameStartsWithLines: return Repeated("\x01Ps\x02" "0012,+025,13.8\r\n");
    case Paced::FrameStartsInWholeFrames: {
        // Whole plain frames of 1000 characters whose text is frame starts and line ends.
        std::string text;
        while (text.size() < 1000)
            text += "\x01s\x02" "a\r\n";
        return Repeated(LinkCodec::MessQsp(text, 0, QspFuncText, 0, false));
    }
    case Paced::TransparentStarts: return Repeated("\x01Ps\x10\x02" "a\r\n");
    case Paced::EscapedFrameStarts:
        // Transparent frames whose text carries escaped SOHs and line ends: every frame opened
        // stays open, and each DLE comes to every reading of them.
        return Repeated(std::string("a\x10\r\x10\x01" "0\x10\x01" "a\x10\x02", 11));
    case Paced::Random: return RandomBytes("", 5);
    case Paced::RandomFraming: return RandomBytes(std::string("\x01\x01Ps.0\x02\x10\x04\r\na", 13), 6);
    case Paced::Traffic: return Traffic();
    }
    return {};
}

void BM_ReadLinkAt9600(benchmark::State& state, Paced kind, bool lineWindow)
{
    const std::string stream = PacedStream(kind);
    LinkCodec::RxReader reader;
    if (lineWindow)
        reader.SetHeldLineAge(kSerialLineAge);
    double now = 0.0;
    std::int64_t given = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (std::size_t pos = 0; pos < stream.size(); pos += kSerialChunk) {
            const std::string_view chunk = std::string_view(stream).substr(pos, kSerialChunk);
            now += static_cast<double>(chunk.size()) / kSerialCharsPerSecond;
            if (now >= 86400.0)
                now -= 86400.0;
            LinkCodec::RxReading reading;
            reader.Take(chunk, now, reading);
            given += static_cast<std::int64_t>(reading.frames.size() + reading.lines.size());
        }
        benchmark::DoNotOptimize(given);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double chars = static_cast<double>(state.iterations()) * static_cast<double>(stream.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(chars));
    // Microseconds a character, and the percentage of one core that 960 characters a second take.
    state.counters["us_per_char"] = seconds / chars * 1e6;
    state.counters["core_percent_at_9600"] = seconds / chars * kSerialCharsPerSecond * 100.0;
}

} // namespace

BENCHMARK(BM_DecodeQsp);
BENCHMARK(BM_DecodeSyncEsc);
BENCHMARK(BM_DecodeSRecord);
BENCHMARK(BM_DecodeCrLfLines);

#define LINK_READING_BENCHMARKS(kind)                                                               \
    BENCHMARK_CAPTURE(BM_ReadLinkAt9600, kind##_no_line_window, Paced::kind, false);               \
    BENCHMARK_CAPTURE(BM_ReadLinkAt9600, kind##_line_window, Paced::kind, true)
LINK_READING_BENCHMARKS(FrameStarts4);
LINK_READING_BENCHMARKS(FrameStarts10);
LINK_READING_BENCHMARKS(FrameStartsWithLines);
LINK_READING_BENCHMARKS(FrameStartsInWholeFrames);
LINK_READING_BENCHMARKS(TransparentStarts);
LINK_READING_BENCHMARKS(EscapedFrameStarts);
LINK_READING_BENCHMARKS(Random);
LINK_READING_BENCHMARKS(RandomFraming);
LINK_READING_BENCHMARKS(Traffic);
