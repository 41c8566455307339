// The S-record and CR/LF line decoders: any stream decodes to the same records whole and cut
// into chunks anywhere, every record passes its checksum and stays within the ring's limits;
// the line splitter gives exactly the lines of the reading written from the rules (frames as
// the QSP decoder reads them, given up by the splitter alone when the line goes quiet), each
// within its length and free of control characters.
#include "chunk_decoding.h"

#include "../link/crlf_reference.h"
#include "link/qsp.h"
#include "link/srecord.h"

#include <algorithm>
#include <utility>

namespace {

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

// The lines the splitter gives for each chunk, with the chunk's index, each checked for its
// length and characters, and those it gives when the line goes quiet after the chunks named in
// quiet (in order); and what the QSP decoder completes from the same chunks.
void DecodeLines(const std::vector<std::string>& chunks, const std::vector<std::size_t>& quiet,
                 std::vector<CrLfReference::Line>& lines, std::vector<CrLfReference::Entry>& entries)
{
    LinkCodec::CrLfLineDecoder splitter;
    LinkCodec::QspDecoder decoder;
    std::size_t next = 0;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        for (std::string& line : splitter.Decode(chunks[k])) {
            CheckLine(line);
            lines.push_back(CrLfReference::Line{std::move(line), k, false});
        }
        if (next < quiet.size() && quiet[next] == k) {
            ++next;
            for (std::string& line : splitter.GiveUpFrame()) {
                CheckLine(line);
                lines.push_back(CrLfReference::Line{std::move(line), k, true});
            }
            FUZZ_CHECK(!splitter.HoldsFrame());
        }
        const std::uint16_t result = decoder.Decode(chunks[k]);
        for (int e = 0; e < DecodedCount(result); ++e) {
            const QspRxEntry* entry = FindQspRxEntry(decoder.RingBase() + DecodedPosition(result, e));
            FUZZ_CHECK(entry != nullptr);
            entries.push_back(CrLfReference::Entry{entry->func, entry->data, k});
        }
    }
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
        // The line splitter gives, chunk by chunk, exactly the lines of the reading written from
        // the rules, whose frames are the QSP decoder's, whole and cut into chunks; also when the
        // line goes quiet after some chunks (picked by the seed's high bits), where the splitter
        // alone gives up the frame it is in.
        std::vector<std::size_t> quiet;
        for (std::size_t k = 0; k < chunks.size(); ++k)
            if (((seed >> 8) + k * 2654435761U) % 5 == 0)
                quiet.push_back(k);
        const std::vector<std::size_t> none;
        const std::vector<std::size_t> afterWhole{0};
        const std::pair<const std::vector<std::string>*, const std::vector<std::size_t>*> readings[] = {
            {&wholeStream, &none}, {&chunks, &none}, {&wholeStream, &afterWhole}, {&chunks, &quiet}};
        for (const auto& [cut, quietAfter] : readings) {
            std::vector<CrLfReference::Line> lines;
            std::vector<CrLfReference::Entry> entries;
            DecodeLines(*cut, *quietAfter, lines, entries);
            const CrLfReference::Reading want = CrLfReference::Read(*cut, *quietAfter);
            FUZZ_CHECK(entries == want.entries);
            FUZZ_CHECK(lines == want.lines);
        }
    }
    return 0;
}
