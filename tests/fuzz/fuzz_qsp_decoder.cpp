// The QSP stream decoder: any stream decodes to the same entries whole and cut into chunks
// anywhere, and every entry stays within the ring's limits.
#include "chunk_decoding.h"

#include "link/qsp.h"

namespace {

struct Entry {
    std::int64_t id;
    int port;
    int func;
    bool dleMode;
    std::string data;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> DecodeAll(LinkCodec::QspDecoder& decoder, const std::vector<std::string>& chunks)
{
    std::vector<Entry> out;
    Fuzz::DecodeChunks(chunks, [&](const std::string& chunk) { return decoder.Decode(chunk); },
                       [&](int position) {
                           const QspRxEntry* e = FindQspRxEntry(decoder.RingBase() + position);
                           FUZZ_CHECK(e != nullptr);
                           FUZZ_CHECK(e->data.size() <= LinkCodec::kQspMaxRxText);
                           FUZZ_CHECK(e->id >= -1 && e->id <= 4294967295LL);
                           FUZZ_CHECK(e->port >= -1 && e->port <= 9);
                           out.push_back(Entry{e->id, e->port, e->func, e->dleMode, e->data});
                       });
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    const std::uint32_t seed = in.U32();
    const std::string stream = in.Rest();
    LinkCodec::QspDecoder whole(kPrimaryRingBase);
    LinkCodec::QspDecoder split(kSecondaryRingBase);
    const auto a = DecodeAll(whole, {stream});
    const auto b = DecodeAll(split, Fuzz::Chunks(stream, seed, 31));
    // A chunk stops after 32 entries: only a whole stream with fewer compares.
    if (a.size() < static_cast<std::size_t>(kRxRingLinkEntries))
        FUZZ_CHECK(a == b);
    return 0;
}
