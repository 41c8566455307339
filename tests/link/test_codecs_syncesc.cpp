// Binary SYNC/ESC and RS485 frames: builders, decoders and their agreement.
#include "link/syncesc.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using LinkCodec::SyncEscFraming;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The range copy keeps the zero bytes that frames often hold; a conversion through a C string
// would stop at the first one.
std::string AsChunk(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// What one ring entry is expected to hold. The addresses stay -1 for plain frames, which carry
// none, so the same equality serves plain and RS485 streams.
struct Message {
    int opCode = 0;
    Bytes data;
    std::int32_t dstAddr = -1;
    std::int32_t srcAddr = -1;
    bool operator==(const Message&) const = default;
};

// Feeds the chunks to a decoder and copies every announced entry out of the ring at once,
// as a subscribed window would.
template <typename Decoder>
std::vector<Message> DecodeAll(Decoder& decoder, const std::vector<std::string>& chunks,
                               const SyncEscFraming& framing, std::uint32_t* dribble = nullptr)
{
    std::vector<Message> out;
    for (const std::string& chunk : chunks) {
        // The result packs the number of messages times 256 plus the ring position of the first,
        // so 1 * 256 + 0 means one message at position 0.
        const std::uint16_t result = decoder.Decode(chunk, framing);
        // The count is read after each chunk and summed, so the total covers the whole stream
        // however it was cut.
        if (dribble)
            *dribble += decoder.DribbleCount();
        for (int k = 0; k < DecodedCount(result); ++k) {
            // Positions are relative to the decoder's own part of the ring, while the lookup wants
            // an index into the whole, hence the added base. The copy has to happen before the
            // next Decode, because positions wrap after 32 and a later chunk may reuse these
            // entries.
            const int index = decoder.RingBase() + DecodedPosition(result, k);
            Message m;
            // The two decoders fill different entry types, so the lookup is chosen at compile
            // time; only the RS485 entry has addresses to copy.
            if constexpr (std::is_same_v<Decoder, LinkCodec::SyncEscDecoder>) {
                const DecodedMessage* e = FindDecodedMessage(index);
                m.opCode = e->rxOpCode;
                // The array is longer than most messages; only its first rxLength bytes belong to
                // this one.
                m.data.assign(e->rxData.begin(), e->rxData.begin() + e->rxLength);
            } else {
                const DecodedMessageRS485* e = FindDecodedMessageRS485(index);
                m.opCode = e->rxOpCode;
                m.data.assign(e->rxData.begin(), e->rxData.begin() + e->rxLength);
                m.dstAddr = e->dstAddr;
                m.srcAddr = e->srcAddr;
            }
            out.push_back(std::move(m));
        }
    }
    return out;
}

// Cuts the stream into pieces of 1 to 40 characters, so a cut can fall behind a SYNC, an ESC or a
// length byte. The last piece may be shorter than drawn: substr stops at the end of the stream,
// and pos then passes it and ends the loop.
std::vector<std::string> SplitAtRandom(const std::string& stream, std::mt19937& rng)
{
    std::vector<std::string> chunks;
    std::size_t pos = 0;
    while (pos < stream.size()) {
        const std::size_t len = std::uniform_int_distribution<std::size_t>(1, 40)(rng);
        chunks.push_back(stream.substr(pos, len));
        pos += len;
    }
    return chunks;
}

} // namespace

TEST(SyncEscCodec, CompensatedCharacters)
{
    // Both characters are masked to the data bits before they are compared: with 7 bits 186
    // becomes 58, and 127 and 255 both become 127. Equal ones are then moved apart, sync up by one
    // and escape down by one, wrapping within the mask, so 127 and 255 give 0 and 126.
    struct Case { int sync, esc, bits, wantSync, wantEsc; };
    // Equal characters at the ends of the range stay within the data bits.
    for (const Case c : {Case{186, 218, 8, 186, 218}, Case{186, 218, 7, 58, 90},
                         Case{100, 100, 8, 101, 99}, Case{0, 0, 8, 1, 255}, Case{255, 255, 8, 0, 254},
                         Case{0, 0, 7, 1, 127}, Case{127, 255, 7, 0, 126}}) {
        SCOPED_TRACE(std::to_string(c.sync) + "/" + std::to_string(c.esc) + "/" + std::to_string(c.bits));
        EXPECT_EQ(LinkCodec::CompensatedSyncChar(c.sync, c.esc, c.bits), c.wantSync);
        EXPECT_EQ(LinkCodec::CompensatedEscChar(c.sync, c.esc, c.bits), c.wantEsc);
    }
}

TEST(SyncEscCodec, EqualCharactersAtTheEndsOfTheRangeStillCarryFrames)
{
    for (const int both : {0, 255}) {
        SCOPED_TRACE(both);
        const SyncEscFraming f{both, both, 8, false};
        const int sync = LinkCodec::CompensatedSyncChar(both, both, 8);
        const int esc = LinkCodec::CompensatedEscChar(both, both, 8);
        // The payload holds the compensated characters themselves, so both need stuffing: 1 and
        // 255 when both settings are 0, 0 and 254 when both are 255.
        const Bytes data{static_cast<std::uint8_t>(sync), static_cast<std::uint8_t>(esc), 0, 255};
        LinkCodec::SyncEscDecoder decoder;
        std::uint32_t dribble = 0;
        // With both settings 0 the compensated sync is 1, so the second noise character is itself
        // a SYNC, cut off by the real one right behind it. The expected count is 2 all the same.
        const auto got = DecodeAll(decoder, {"\xbe\x01" + AsChunk(LinkCodec::MessSyncEsc(7, data, f))},
                                   f, &dribble);
        ASSERT_EQ(got.size(), 1U);
        EXPECT_EQ(got[0].opCode, 7);
        EXPECT_EQ(got[0].data, data);
        EXPECT_EQ(dribble, 2U); // the two characters of noise before the frame
    }
}

TEST(SyncEscCodec, AnEmptyMessageIsSyncLengthAndChecksum)
{
    const SyncEscFraming f;
    // LEN counts what follows it, checksum included, so an empty message has LEN 1. The checksum
    // brings the sum from LEN onwards to 0 modulo 256: 1 + 255 = 256.
    EXPECT_EQ(LinkCodec::MessSyncEscMessage({}, f), (Bytes{0xBA, 0x01, 0xFF}));
    const Bytes message{65, 66};
    // The first element of a raw message is its opcode, so both builders must give the same bytes.
    EXPECT_EQ(LinkCodec::MessSyncEscMessage(message, f), LinkCodec::MessSyncEsc(65, Bytes{66}, f));
}

TEST(SyncEscCodec, BuildsTheKnownFrames)
{
    const SyncEscFraming f;
    const Bytes b66{66};
    // Address -1 selects the plain form. LEN 3 covers opcode, data and checksum, and 3 + 65 + 66 =
    // 134 leaves 256 - 134 = 122.
    EXPECT_EQ(LinkCodec::SyncEscFrameFor(65, b66, -1, f), (Bytes{186, 3, 65, 66, 122}));
    // With an address, destination 1 and the program's own 65534 follow the opcode, high byte
    // first. These four bytes raise LEN from 3 to 7.
    EXPECT_EQ(LinkCodec::SyncEscFrameFor(65, b66, 1, f),
              (Bytes{186, 7, 65, 0, 1, 255, 254, 66, 120}));
    // The opcode-only message carries one data byte 0 without an address, none with one.
    const Bytes zero{0};
    EXPECT_EQ(LinkCodec::MessSyncEsc(9, zero, f), (Bytes{186, 3, 9, 0, 244}));
    EXPECT_EQ(LinkCodec::MessSyncEscRS485(9, 65535, {}, f),
              (Bytes{186, 6, 9, 255, 255, 255, 254, 246}));
}

TEST(SyncEscCodec, StuffsSyncAndEscEverywhereAfterTheLeadingSync)
{
    // An ESC counts neither in LEN nor in the checksum: data 186 makes the frame six bytes long,
    // yet LEN stays 3 and the checksum is 256 - (3 + 1 + 186) = 66.
    const SyncEscFraming f;
    // Data 186 goes as ESC 186; data 34 gives the checksum 218, which goes as ESC 218.
    EXPECT_EQ(LinkCodec::MessSyncEsc(1, Bytes{186}, f), (Bytes{186, 3, 1, 218, 186, 66}));
    EXPECT_EQ(LinkCodec::MessSyncEsc(1, Bytes{34}, f), (Bytes{186, 3, 1, 34, 218, 218}));

    LinkCodec::SyncEscDecoder decoder;
    std::string stream = AsChunk(LinkCodec::MessSyncEsc(1, Bytes{186}, f)) +
                         AsChunk(LinkCodec::MessSyncEsc(1, Bytes{34}, f));
    // The second frame ends in an escaped checksum, so the decoder has to remove the ESC there too
    // before it compares.
    const auto got = DecodeAll(decoder, {stream}, f);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].data, Bytes{186});
    EXPECT_EQ(got[1].data, Bytes{34});
}

TEST(SyncEscCodec, LengthLimitsAndExtendedLength)
{
    SyncEscFraming f;
    // 299 data bytes and the opcode make 300 elements; the checksum brings LEN to 301.
    const Bytes data300(299, 7);
    f.extendedLengthMode = true;
    const Bytes ext = LinkCodec::MessSyncEsc(1, data300, f);
    ASSERT_GE(ext.size(), 3u);
    EXPECT_EQ(ext[1], 1); // LEN 301 = 1 * 256 + 45
    EXPECT_EQ(ext[2], 45);

    f.extendedLengthMode = false;
    const Bytes cut = LinkCodec::MessSyncEsc(1, Bytes(254, 7), f); // 255-element message
    EXPECT_EQ(cut[1], 255);                                         // cut to 254 (LEN 255)
    // The exact size holds because nothing here is stuffed: LEN 255, opcode 1, data 7 and checksum
    // 21 all differ from 186 and 218.
    EXPECT_EQ(cut.size(), 1u + 1u + 254u + 1u);

    f.dataBits = 7;
    // One less than the largest LEN, 127 with 7 bits, since LEN also counts the checksum. Two
    // 7-bit length bytes reach 127 * 128 + 127 = 16383, which gives 16382 below.
    EXPECT_EQ(LinkCodec::MaxMessageLength(f), 126);
    f.extendedLengthMode = true;
    EXPECT_EQ(LinkCodec::MaxMessageLength(f), 16382);
    f.dataBits = 8;
    EXPECT_EQ(LinkCodec::MaxMessageLength(f), 16383);
}

TEST(SyncEscCodec, DribbleCountsNoiseNotBadChecksums)
{
    const SyncEscFraming f;
    LinkCodec::SyncEscDecoder decoder;
    Bytes bad = LinkCodec::MessSyncEsc(5, Bytes{1, 2}, f);
    // The checksum turns from 244 into 245, still an ordinary character, so the frame runs to its
    // proper end and fails on the sum alone.
    bad.back() ^= 1;
    std::uint32_t dribble = 0;
    EXPECT_TRUE(DecodeAll(decoder, {AsChunk(bad)}, f, &dribble).empty());
    EXPECT_EQ(dribble, 0u);

    // Three noise characters, an ESC before an ordinary character, a length below 2.
    const std::string noise = std::string("xyz") + AsChunk(Bytes{186, 218, 7}) +
                              AsChunk(Bytes{186, 1}) +
                              AsChunk(LinkCodec::MessSyncEsc(5, Bytes{1}, f));
    dribble = 0;
    const auto got = DecodeAll(decoder, {noise}, f, &dribble);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].opCode, 5);
    // A broken frame adds one, however many characters it had: 186, 218, 7 counts once, not three
    // times.
    EXPECT_EQ(dribble, 3u + 1u + 1u);
}

TEST(SyncEscCodec, UnescapedSyncInsideAFrameStartsTheNextFrame)
{
    const SyncEscFraming f;
    LinkCodec::SyncEscDecoder decoder;
    const Bytes frame = LinkCodec::MessSyncEsc(5, Bytes{1, 2, 3}, f);
    // Keeps SYNC, LEN 5, the opcode and the first data byte, so the decoder is still waiting for
    // the rest when the next SYNC arrives. Since stuffing puts an ESC before such a byte inside a
    // frame, a bare SYNC can only mean a new start.
    const Bytes truncated(frame.begin(), frame.begin() + 4);
    std::uint32_t dribble = 0;
    const auto got = DecodeAll(decoder, {AsChunk(truncated) + AsChunk(frame)}, f, &dribble);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, (Bytes{1, 2, 3}));
    EXPECT_EQ(dribble, 1u);
}

TEST(SyncEscCodec, AtMostThirtyTwoMessagesPerChunk)
{
    const SyncEscFraming f;
    LinkCodec::SyncEscDecoder decoder(kSecondaryRingBase);
    std::string stream;
    for (int i = 0; i < 33; ++i)
        stream += AsChunk(LinkCodec::MessSyncEsc(static_cast<std::uint8_t>(i), Bytes{1}, f));
    // Opcodes run from 0 to 32, so each entry's opcode equals its position and the last one stored
    // is 31.
    const std::uint16_t result = decoder.Decode(stream, f);
    EXPECT_EQ(DecodedCount(result), 32);
    EXPECT_EQ(DecodedFirst(result), 0);
    EXPECT_EQ(FindDecodedMessage(kSecondaryRingBase + 31)->rxOpCode, 31);
    // The 33rd frame was skipped with the rest of the chunk; the next frame lands at 0 again.
    const std::uint16_t next = decoder.Decode(AsChunk(LinkCodec::MessSyncEsc(77, Bytes{1}, f)), f);
    EXPECT_EQ(next, 1 * 256 + 0);
    EXPECT_EQ(FindDecodedMessage(kSecondaryRingBase)->rxOpCode, 77);
    EXPECT_EQ(FindDecodedMessage(64)->rxLength, 0); // never written
    EXPECT_EQ(FindDecodedMessage(65), nullptr);
}

TEST(SyncEscCodec, FramesLongerThanTheRingEntryAreDropped)
{
    SyncEscFraming f;
    // Extended mode keeps the builder from cutting the long payload to 254 elements before the
    // decoder sees it.
    f.extendedLengthMode = true;
    LinkCodec::SyncEscDecoder decoder;
    LinkCodec::SyncEscRS485Decoder rs485;
    const Bytes fits(kRxDataCapacity, 0x55);
    const Bytes tooLong(kRxDataCapacity + 1, 0x55);

    auto got = DecodeAll(decoder, {AsChunk(LinkCodec::MessSyncEsc(3, tooLong, f)) +
                                   AsChunk(LinkCodec::MessSyncEsc(3, fits, f))}, f);
    // The single result must be the second frame, which also shows that the decoder finds its
    // place again behind the dropped one.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data.size(), static_cast<std::size_t>(kRxDataCapacity));

    got = DecodeAll(rs485, {AsChunk(LinkCodec::MessSyncEscRS485(3, 65534, tooLong, f)) +
                            AsChunk(LinkCodec::MessSyncEscRS485(3, 65534, fits, f))}, f);
    ASSERT_EQ(got.size(), 1u);
    // The capacity applies to the data alone; the address bytes go into their own fields and take
    // nothing from it.
    EXPECT_EQ(got[0].data.size(), static_cast<std::size_t>(kRxDataCapacity));

    // A hand-made LEN far above anything the program sends (65535 with 8 data bits).
    Bytes huge{186, 255, 255, 1};
    // 70001 bytes follow the length, more than the 65535 it claims, so the claimed frame runs out
    // inside this chunk instead of leaving the decoder waiting.
    huge.resize(huge.size() + 70000, 0);
    got = DecodeAll(decoder, {AsChunk(huge)}, f);
    EXPECT_TRUE(got.empty());
}

TEST(SyncEscCodec, RS485AddressesAndDeliveryRule)
{
    const SyncEscFraming f;
    LinkCodec::SyncEscRS485Decoder decoder;
    const std::string frame = AsChunk(LinkCodec::MessSyncEscRS485(65, 1, Bytes{66}, f));
    const auto got = DecodeAll(decoder, {frame}, f);
    ASSERT_EQ(got.size(), 1u);
    // The decoder stores a frame meant for address 1 although that is not the program's own;
    // whether it is delivered is a separate question, answered by IsRS485ForUs.
    EXPECT_EQ(got[0], (Message{65, Bytes{66}, 1, 65534}));

    struct Case { std::int32_t src, dst; bool delivered; };
    // A message is delivered when it is sent to 65534, the own address, or to 65535, which reaches
    // everyone, but not when the own address is also its source.
    for (const Case c : {Case{65534, 65535, false}, Case{5, 65535, true}, Case{5, 7, false},
                         Case{5, 65534, true}}) {
        DecodedMessageRS485 entry;
        entry.srcAddr = c.src;
        entry.dstAddr = c.dst;
        EXPECT_EQ(LinkCodec::IsRS485ForUs(entry), c.delivered) << c.src << "->" << c.dst;
    }
}

// The same random stream decodes to the same messages however it is cut, and each message
// comes back as it was built: plain and RS485, 7 and 8 data bits, both length modes.
TEST(SyncEscCodec, RandomStreamsRoundTripAcrossChunkBoundaries)
{
    std::mt19937 rng(20240611);
    for (int round = 0; round < 60; ++round) {
        SyncEscFraming f;
        // The three settings repeat with periods 3, 2 and 4, so every 12 rounds go through all
        // eight combinations, and 60 rounds do so five times. Round 3, for example, uses 7 bits,
        // extended length and RS485.
        f.dataBits = (round % 3 == 0) ? 7 : 8;
        f.extendedLengthMode = (round % 2) == 1;
        const bool rs485 = (round % 4) >= 2;
        const int mask = LinkCodec::DataMask(f.dataBits);
        const int sync = LinkCodec::CompensatedSyncChar(f.syncChar, f.escChar, f.dataBits);

        std::vector<Message> sent;
        std::string stream;
        // At most 30, because the whole stream is also decoded as one chunk and a chunk yields no
        // more than 32 messages.
        const int frames = std::uniform_int_distribution<int>(1, 30)(rng);
        for (int i = 0; i < frames; ++i) {
            Message m;
            m.opCode = std::uniform_int_distribution<int>(0, mask)(rng);
            // Leaves room for the opcode and four address bytes, so the builder cuts nothing: with
            // 8 bits 254 - 5 = 249 data bytes. Plain frames use the same limit.
            const int maxData = f.extendedLengthMode ? 400 : LinkCodec::MaxMessageLength(f) - 5;
            m.data.resize(std::uniform_int_distribution<std::size_t>(0, maxData)(rng));
            // Bias towards the sync and escape characters to exercise the stuffing.
            const int esc = LinkCodec::CompensatedEscChar(f.syncChar, f.escChar, f.dataBits);
            for (auto& b : m.data) {
                const int pick = std::uniform_int_distribution<int>(0, 9)(rng);
                const int any = std::uniform_int_distribution<int>(0, mask)(rng);
                b = static_cast<std::uint8_t>(pick == 0 ? sync : pick == 1 ? esc : any);
            }
            if (rs485) {
                m.dstAddr = std::uniform_int_distribution<int>(0, 65535)(rng);
                // The builder takes no source address and puts in the own one, so this is what
                // must come back.
                m.srcAddr = LinkCodec::kRS485OwnAddress;
                const auto op = static_cast<std::uint8_t>(m.opCode);
                stream += AsChunk(LinkCodec::MessSyncEscRS485(op, m.dstAddr, m.data, f));
            } else {
                // The zero is added to m itself, so the frame built and the message expected stay
                // the same.
                if (m.data.empty())
                    m.data.push_back(0);
                const auto op = static_cast<std::uint8_t>(m.opCode);
                stream += AsChunk(LinkCodec::MessSyncEsc(op, m.data, f));
            }
            // Line noise between frames (never the sync character).
            const int noise = std::uniform_int_distribution<int>(0, 3)(rng);
            for (int n = 0; n < noise; ++n)
                stream.push_back(static_cast<char>(sync == 0x41 ? 0x42 : 0x41));
            // The move empties m, so it has to come after the frame is built from it.
            sent.push_back(std::move(m));
        }

        const std::vector<std::string> chunks = SplitAtRandom(stream, rng);
        std::vector<Message> whole, split;
        if (rs485) {
            // The second decoder works in the other part of the ring, so the two never write the
            // same entries.
            LinkCodec::SyncEscRS485Decoder a, b(kSecondaryRingBase);
            whole = DecodeAll(a, {stream}, f);
            split = DecodeAll(b, chunks, f);
        } else {
            LinkCodec::SyncEscDecoder a, b(kSecondaryRingBase);
            whole = DecodeAll(a, {stream}, f);
            split = DecodeAll(b, chunks, f);
        }
        ASSERT_EQ(whole, sent) << "round " << round;
        ASSERT_EQ(split, sent) << "round " << round;
    }
}
