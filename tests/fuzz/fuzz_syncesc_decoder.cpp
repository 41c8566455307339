// The binary SYNC/ESC and RS485 decoders under any framing settings: any stream decodes to
// the same messages (and the same count of noise events) whole and cut into chunks anywhere,
// and every message stays within the ring's limits and the data bits.
#include "chunk_decoding.h"

#include "link/syncesc.h"
#include "syncesc_framing.h"

namespace {

struct Message {
    int opCode;
    std::string data;
    std::int32_t dstAddr;
    std::int32_t srcAddr;
    bool operator==(const Message&) const = default;
};

// Runs one decoder over the chunks in order, so a message cut at a chunk's end can go on in the
// next. It only adds to dribble: the caller starts it at 0.
template <typename Decoder>
std::vector<Message> DecodeAll(Decoder& decoder, const std::vector<std::string>& chunks,
                               const LinkCodec::SyncEscFraming& framing, std::uint64_t& dribble)
{
    const int mask = LinkCodec::DataMask(framing.dataBits);
    std::vector<Message> out;
    Fuzz::DecodeChunks(
        chunks,
        [&](const std::string& chunk) {
            const std::uint16_t result = decoder.Decode(chunk, framing);
            // Added after each chunk, so the split run's sum can be held against the whole run's
            // single count.
            dribble += decoder.DribbleCount();
            return result;
        },
        [&](int position) {
            // The position counts from the decoder's own ring base, while the lookups take an
            // index over all rings.
            const int index = decoder.RingBase() + position;
            Message m{};
            // Decided at compile time, as the two entry types differ and only the RS485 one is
            // read for addresses.
            if constexpr (std::is_same_v<Decoder, LinkCodec::SyncEscDecoder>) {
                const DecodedMessage* e = FindDecodedMessage(index);
                FUZZ_CHECK(e != nullptr);
                FUZZ_CHECK(e->rxLength >= 0 && e->rxLength <= kRxDataCapacity);
                m = Message{e->rxOpCode, std::string(e->rxData.begin(), e->rxData.begin() + e->rxLength), -1, -1};
            } else {
                const DecodedMessageRS485* e = FindDecodedMessageRS485(index);
                FUZZ_CHECK(e != nullptr);
                FUZZ_CHECK(e->rxLength >= 0 && e->rxLength <= kRxDataCapacity);
                FUZZ_CHECK(e->dstAddr >= 0 && e->dstAddr <= 65535);
                FUZZ_CHECK(e->srcAddr >= 0 && e->srcAddr <= 65535);
                m = Message{e->rxOpCode, std::string(e->rxData.begin(), e->rxData.begin() + e->rxLength),
                            e->dstAddr, e->srcAddr};
            }
            FUZZ_CHECK(m.opCode >= 0 && m.opCode <= mask);
            // Compared unsigned: where char is signed, 0xFF would be -1 and pass under any mask.
            for (char c : m.data)
                FUZZ_CHECK(static_cast<unsigned char>(c) <= mask);
            out.push_back(std::move(m));
        });
    return out;
}

template <typename Decoder>
void Compare(const std::string& stream, const std::vector<std::string>& chunks,
             const LinkCodec::SyncEscFraming& framing)
{
    Decoder whole(kPrimaryRingBase);
    Decoder split(kSecondaryRingBase);
    std::uint64_t dribbleWhole = 0;
    std::uint64_t dribbleSplit = 0;
    const auto a = DecodeAll(whole, {stream}, framing, dribbleWhole);
    const auto b = DecodeAll(split, chunks, framing, dribbleSplit);
    // A whole stream that fills the ring may have stopped early, while the split run, with a fresh
    // limit for each chunk, reads on.
    if (a.size() < static_cast<std::size_t>(kRxRingLinkEntries)) {
        FUZZ_CHECK(a == b);
        FUZZ_CHECK(dribbleWhole == dribbleSplit);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    // Comes off the input before the seed. A settings byte of 21 (16 + 4 + 1) means RS485 frames,
    // 5 + 2 = 7 data bits, and sync and escape characters in the next two bytes.
    const auto settings = Fuzz::TakeFraming(in);
    if (!settings)
        return 0;
    const LinkCodec::SyncEscFraming& framing = settings->framing;
    const std::uint32_t seed = in.U32();
    // A port with fewer data bits never delivers the bits above them.
    std::string stream = in.Rest();
    // Masked before the cutting, so both runs get the same characters.
    for (char& c : stream)
        c = static_cast<char>(static_cast<unsigned char>(c) & settings->mask);

    const auto chunks = Fuzz::Chunks(stream, seed, 31);
    if (settings->rs485)
        Compare<LinkCodec::SyncEscRS485Decoder>(stream, chunks, framing);
    else
        Compare<LinkCodec::SyncEscDecoder>(stream, chunks, framing);
    return 0;
}
