// The S-record decoder and the link's reading of frames and lines: any stream decodes to the
// same records whole and cut into chunks anywhere, every record passes its checksum and stays
// within the ring's limits; the reading of frames and lines gives exactly the frames and lines
// of the reading written from the rules, at the same chunk or look, with the line pausing
// between chunks at a serial line's pace or a socket's, each line within its length and free
// of control characters; the frames are the same whatever the pauses and whether lines held
// in open frames go out by age.
#include "chunk_decoding.h"

#include "../link/crlf_reference.h"
#include "link/qsp.h"
#include "link/rxreader.h"
#include "link/srecord.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// A line's pace and the held-line age of its link.
struct Pace {
    double charSeconds;
    double lineAge;
};

struct Record {
    int letter;
    int digit;
    std::int32_t address;
    std::string data;
    bool operator==(const Record&) const = default;
};

std::vector<Record> DecodeRecords(LinkCodec::SRecordDecoder& decoder, const std::vector<std::string>& chunks)
{
    std::vector<Record> out;
    Fuzz::DecodeChunks(chunks, [&](const std::string& chunk) { return decoder.Decode(chunk); },
                       [&](int position) {
                           const SRecordLine* e = FindSRecordLine(decoder.RingBase() + position);
                           FUZZ_CHECK(e != nullptr);
                           FUZZ_CHECK(e->dataCount >= 0 && e->dataCount <= kSRecordDataCapacity);
                           FUZZ_CHECK(e->typeDigit >= 0 && e->typeDigit <= 9);
                           out.push_back(Record{e->typeLetter, e->typeDigit, e->address,
                                                std::string(e->data.begin(), e->data.begin() + e->dataCount)});
                       });
    return out;
}

void CheckLine(const std::string& line)
{
    FUZZ_CHECK(line.size() <= LinkCodec::kMaxCrLfLine);
    FUZZ_CHECK(!line.empty());
    for (char c : line)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 126);
}

// The frames and lines the link's reading gives at each event, each line checked for its
// length and characters.
void ReadEvents(const std::vector<CrLfReference::Event>& events, std::optional<double> lineAge,
                std::vector<CrLfReference::Line>& lines, std::vector<CrLfReference::Entry>& entries)
{
    LinkCodec::RxReader reader;
    reader.SetHeldLineAge(lineAge);
    for (std::size_t k = 0; k < events.size(); ++k) {
        LinkCodec::RxReading reading;
        if (events[k].chunk.empty())
            reader.Look(events[k].time, reading);
        else
            reader.Take(events[k].chunk, events[k].time, reading);
        for (std::string& line : reading.lines) {
            CheckLine(line);
            lines.push_back(CrLfReference::Line{std::move(line), k});
        }
        for (LinkCodec::RxQspFrame& frame : reading.frames) {
            FUZZ_CHECK(frame.data.size() <= LinkCodec::kQspMaxRxText);
            entries.push_back(CrLfReference::Entry{frame.func, std::move(frame.data), k});
        }
    }
}

// The chunks as they arrive at the line's pace from a time near midnight, the line idling
// after some of them (picked by the seed's high bits) with looks 50 ms apart.
std::vector<CrLfReference::Event> Timed(const std::vector<std::string>& chunks, std::uint32_t seed,
                                        Pace pace)
{
    std::vector<CrLfReference::Event> events;
    double now = 86399.0;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        now += static_cast<double>(chunks[k].size()) * pace.charSeconds;
        if (now >= 86400.0)
            now -= 86400.0;
        events.push_back(CrLfReference::Event{chunks[k], now});
        const std::uint32_t pick = static_cast<std::uint32_t>((seed >> 8) + k * 2654435761U);
        if (pick % 5 != 0)
            continue;
        for (std::uint32_t look = 0; look <= (pick >> 8) % 10; ++look) {
            now += 0.05;
            if (now >= 86400.0)
                now -= 86400.0;
            events.push_back(CrLfReference::Event{std::string(), now});
        }
    }
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    const std::uint32_t seed = in.U32();
    const std::string stream = in.Rest();
    const auto chunks = Fuzz::Chunks(stream, seed, 31);
    const std::vector<std::string> wholeStream{stream};
    {
        LinkCodec::SRecordDecoder whole(kPrimaryRingBase);
        LinkCodec::SRecordDecoder split(kSecondaryRingBase);
        const auto a = DecodeRecords(whole, {stream});
        const auto b = DecodeRecords(split, chunks);
        if (a.size() < static_cast<std::size_t>(kRxRingLinkEntries))
            FUZZ_CHECK(a == b);
    }
    {
        const Pace paces[] = {{1.0 / 960.0, 0.06}, {0.0, 0.15}};
        const Pace pace = paces[seed & 1];
        std::vector<std::pair<int, std::string>> frames; // of the first reading
        for (const std::vector<std::string>* cut : {&wholeStream, &chunks}) {
            for (const bool timed : {false, true}) {
                std::vector<CrLfReference::Event> events;
                if (timed)
                    events = Timed(*cut, seed, pace);
                else
                    for (const std::string& chunk : *cut)
                        events.push_back(CrLfReference::Event{chunk, 0.0});
                const std::optional<double> age =
                    timed || (seed & 2) ? std::optional<double>(pace.lineAge) : std::nullopt;
                std::vector<CrLfReference::Line> lines;
                std::vector<CrLfReference::Entry> entries;
                ReadEvents(events, age, lines, entries);
                const CrLfReference::Reading want = CrLfReference::Read(events, age);
                FUZZ_CHECK(entries == want.entries);
                FUZZ_CHECK(lines == want.lines);
                std::vector<std::pair<int, std::string>> these;
                for (const CrLfReference::Entry& entry : entries)
                    these.emplace_back(entry.func, entry.data);
                if (cut == &wholeStream && !timed)
                    frames = std::move(these);
                else
                    FUZZ_CHECK(these == frames);
            }
        }
    }
    return 0;
}
