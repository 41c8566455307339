// The S-record and CR/LF line decoders: any stream decodes to the same records and lines
// whole and cut into chunks anywhere (the line splitter to the same frame state too); every
// record passes its checksum and stays within the ring's limits, every line within its
// length and free of control characters.
#include "chunk_decoding.h"

#include "link/srecord.h"

#include <algorithm>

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

// The lines of every chunk, in order; capped tells whether a chunk completed as many lines as
// one chunk may (the text after them is skipped).
std::vector<std::string> DecodeLines(LinkCodec::CrLfLineDecoder& decoder, const std::vector<std::string>& chunks,
                                     bool& capped)
{
    std::vector<std::string> out;
    capped = false;
    Fuzz::DecodeChunks(chunks,
                       [&](const std::string& chunk) {
                           const std::uint16_t result = decoder.Decode(chunk);
                           capped = capped || DecodedCount(result) >= kRxRingLinkEntries;
                           return result;
                       },
                       [&](int position) {
                           const std::string& line = decoder.Line(position);
                           FUZZ_CHECK(line.size() <= LinkCodec::kMaxCrLfLine);
                           FUZZ_CHECK(!line.empty());
                           for (char c : line)
                               FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 126);
                           out.push_back(line);
                       });
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    const std::uint32_t seed = in.U32();
    const std::string stream = in.Rest();
    const auto chunks = Fuzz::Chunks(stream, seed, 31);
    {
        LinkCodec::SRecordDecoder whole(kPrimaryRingBase);
        LinkCodec::SRecordDecoder split(kSecondaryRingBase);
        const auto a = DecodeRecords(whole, {stream});
        const auto b = DecodeRecords(split, chunks);
        if (a.size() < static_cast<std::size_t>(kRxRingLinkEntries))
            FUZZ_CHECK(a == b);
    }
    {
        // Frames are followed through every character, however many lines a chunk completes;
        // the lines agree as far as neither decoding skipped text after a chunk's last line.
        LinkCodec::CrLfLineDecoder whole;
        LinkCodec::CrLfLineDecoder split;
        bool wholeCapped = false;
        bool splitCapped = false;
        const auto a = DecodeLines(whole, {stream}, wholeCapped);
        const auto b = DecodeLines(split, chunks, splitCapped);
        FUZZ_CHECK(whole.HoldsFrame() == split.HoldsFrame());
        if (!wholeCapped)
            FUZZ_CHECK(a == b);
        else if (!splitCapped)
            FUZZ_CHECK(b.size() >= a.size() && std::equal(a.begin(), a.end(), b.begin()));
    }
    return 0;
}
