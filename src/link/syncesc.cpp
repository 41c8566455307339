/*
 * Builds binary frames that open with a SYNC character and put an ESC before later SYNC or ESC
 * values, and decodes them again from a received stream. The builders cut the message to what the
 * length characters can state and pass it through one FrameWriter, which stuffs, sums and closes
 * the frame. Both decoders wrap one template that takes a chunk character by character, writes
 * straight into a ring of entries and keeps an unfinished frame in its state for the next chunk.
 * Each direction derives mask, SYNC and ESC from the framing settings, so sender and receiver must
 * agree on them.
 */
#include "link/syncesc.h"

#include <algorithm>

namespace LinkCodec {

namespace {

int ValidDataBits(int dataBits) { return (dataBits >= 5 && dataBits <= 8) ? dataBits : 8; }

int NormalRingBase(int ringBase)
{
    return ringBase == kPrimaryRingBase ? kPrimaryRingBase : kSecondaryRingBase;
}

std::uint16_t PackResult(int count, int first)
{
    // The count goes in the high byte and the first index, without the ring base, in the low one:
    // 3 messages from index 30 give 3 * 256 + 30 = 798. Zero can only mean no message, as a count
    // of 1 already gives 256.
    return count > 0 ? static_cast<std::uint16_t>(count * 256 + first) : std::uint16_t{0};
}

// Writes one stuffed character and sums it into the checksum.
class FrameWriter {
public:
    FrameWriter(const SyncEscFraming& framing, std::size_t reserve)
        : mask_(DataMask(framing.dataBits)),
          sync_(CompensatedSyncChar(framing.syncChar, framing.escChar, framing.dataBits)),
          esc_(CompensatedEscChar(framing.syncChar, framing.escChar, framing.dataBits))
    {
        out_.reserve(reserve);
        // The leading SYNC goes out bare and unsummed; that is how the decoder tells it from a
        // SYNC value inside the frame.
        out_.push_back(static_cast<std::uint8_t>(sync_));
    }

    void Put(std::uint8_t value)
    {
        PutStuffed(value);
        // Holds the value that brings the sum so far to 0 within the mask. With 8 bits, LEN 2 and
        // opcode 5 leave 254 and then 249, and 2 + 5 + 249 = 256.
        checksum_ = (checksum_ - value) & mask_;
    }

    General::ByteBuffer Finish()
    {
        // The checksum can itself equal SYNC or ESC, so it is stuffed too. The buffer is moved
        // out, which ends the writer's use.
        PutStuffed(static_cast<std::uint8_t>(checksum_));
        return std::move(out_);
    }

private:
    void PutStuffed(std::uint8_t value)
    {
        if (value == sync_ || value == esc_)
            out_.push_back(static_cast<std::uint8_t>(esc_));
        out_.push_back(value);
    }

    int mask_;
    int sync_;
    int esc_;
    int checksum_ = 0;
    General::ByteBuffer out_;
};

void PutLength(FrameWriter& writer, int len, const SyncEscFraming& framing)
{
    const int db = ValidDataBits(framing.dataBits);
    const int mask = DataMask(db);
    if (framing.extendedLengthMode) {
        // The high part must go first because the decoder shifts the first character up: with 8
        // bits a len of 300 goes out as 1 and 44, with 7 bits as 2 and 44.
        writer.Put(static_cast<std::uint8_t>((len >> db) & mask));
        writer.Put(static_cast<std::uint8_t>(len & mask));
    } else {
        writer.Put(static_cast<std::uint8_t>(len & mask));
    }
}

} // namespace

int DataMask(int dataBits) { return (1 << ValidDataBits(dataBits)) - 1; }

// Equal characters are pulled apart, SYNC one up and ESC one down, within the data bits: at
// either end of the range the moved one wraps round, so both stay characters the line can
// carry and the two never meet (0 and 0 give 1 and 255, 255 and 255 give 0 and 254).
int CompensatedSyncChar(int syncChar, int escChar, int dataBits)
{
    const int mask = DataMask(dataBits);
    const int sync = mask & syncChar;
    return sync == (mask & escChar) ? (sync + 1) & mask : sync;
}

int CompensatedEscChar(int syncChar, int escChar, int dataBits)
{
    const int mask = DataMask(dataBits);
    const int esc = mask & escChar;
    // Both functions test the same equality of masked values, so the two characters move together
    // or not at all: 58 and 186 with 7 data bits both mask to 58 and become 59 and 57.
    return (mask & syncChar) == esc ? (esc - 1) & mask : esc;
}

int MaxMessageLength(const SyncEscFraming& framing)
{
    const int db = ValidDataBits(framing.dataBits);
    // One place goes to the checksum, which LEN counts as well: 8 bits can state 255, which leaves
    // 254 for the message.
    if (!framing.extendedLengthMode)
        return (1 << db) - 2;
    // The cap matters only with 8 data bits; 7 bits give 16382, just below it, and 5 bits give
    // 1022.
    return std::min(16383, (1 << (2 * db)) - 2);
}

General::ByteBuffer MessSyncEscMessage(std::span<const std::uint8_t> message,
                                       const SyncEscFraming& framing)
{
    const std::span<const std::uint8_t> sent = message.first(
        std::min(message.size(), static_cast<std::size_t>(MaxMessageLength(framing))));
    // Worst case: SYNC once, then the message, two length characters and the checksum, each
    // doubled by an ESC. Ten characters reserve 2 * 13 + 1 = 27.
    FrameWriter writer(framing, 2 * (sent.size() + 3) + 1);
    PutLength(writer, static_cast<int>(sent.size()) + 1, framing);
    for (const std::uint8_t value : sent)
        writer.Put(value);
    return writer.Finish();
}

General::ByteBuffer MessSyncEsc(std::uint8_t opCode, std::span<const std::uint8_t> data,
                                const SyncEscFraming& framing)
{
    // One place is kept for the opcode, so MessSyncEscMessage finds nothing more to cut.
    const std::size_t maxData = static_cast<std::size_t>(MaxMessageLength(framing) - 1);
    General::ByteBuffer message;
    message.reserve(std::min(data.size(), maxData) + 1);
    message.push_back(opCode);
    message.insert(message.end(), data.begin(),
                   data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), maxData)));
    return MessSyncEscMessage(message, framing);
}

General::ByteBuffer MessSyncEscRS485(std::uint8_t opCode, std::int32_t dstAddr,
                                     std::span<const std::uint8_t> data,
                                     const SyncEscFraming& framing)
{
    // Opcode and four address characters take five places. The smallest limit, 30 with 5 data
    // bits, still leaves 25, so the value cast to size_t cannot be negative.
    const std::size_t maxData = static_cast<std::size_t>(MaxMessageLength(framing) - 5);
    const std::span<const std::uint8_t> sent = data.first(std::min(data.size(), maxData));
    const int messLen = static_cast<int>(sent.size()) + 5;

    const auto dst = static_cast<std::uint32_t>(dstAddr);
    FrameWriter writer(framing, 2 * (sent.size() + 8) + 1);
    PutLength(writer, messLen + 1, framing);
    writer.Put(opCode);
    writer.Put(static_cast<std::uint8_t>((dst >> 8) & 0xFFu));
    writer.Put(static_cast<std::uint8_t>(dst & 0xFFu));
    writer.Put(static_cast<std::uint8_t>(kRS485OwnAddress >> 8));
    writer.Put(static_cast<std::uint8_t>(kRS485OwnAddress & 0xFF));
    for (const std::uint8_t value : sent)
        writer.Put(value);
    return writer.Finish();
}

General::ByteBuffer SyncEscFrameFor(std::uint8_t opCode, std::span<const std::uint8_t> data,
                                    std::int32_t dstAddr, const SyncEscFraming& framing)
{
    // Only a negative address selects the plain form; address 0 still gives an RS485 frame.
    return dstAddr < 0 ? MessSyncEsc(opCode, data, framing)
                       : MessSyncEscRS485(opCode, dstAddr, data, framing);
}

bool IsRS485ForUs(const DecodedMessageRS485& entry)
{
    // The source test also drops this program's own broadcasts, whose destination would otherwise
    // match.
    return entry.srcAddr != kRS485OwnAddress &&
           (entry.dstAddr == kRS485OwnAddress || entry.dstAddr == kRS485Broadcast);
}

// ---------------------------------------------------------------------------------------
// Decoders. States: 0 hunt, 1 length, 2 opcode, then (plain) 3 data and checksum, or
// (RS485) 3 destination, 4 source, 5 data and checksum.
// ---------------------------------------------------------------------------------------

namespace {

// The decoding both binary frames share: hunting for SYNC, escapes, the running checksum,
// the length characters, the opcode, the data and the closing checksum. An RS485 frame also
// carries two address words after the opcode, counted in its length.
template <bool Rs485, class Ring>
std::uint16_t DecodeBinaryFrames(BinaryFrameState& st, Ring& ring, int ringBase,
                                 std::string_view chunk, const SyncEscFraming& framing)
{
    // Data has the highest state in both forms, so a state above 2 and below DataState means
    // address characters. A plain frame has no such state.
    constexpr int DataState = Rs485 ? 5 : 3;
    // Only the noise count starts anew with each chunk; the other fields carry a partly received
    // frame over.
    st.dribble = 0;
    const int db = ValidDataBits(framing.dataBits);
    const int mask = DataMask(db);
    const int sync = CompensatedSyncChar(framing.syncChar, framing.escChar, db);
    const int esc = CompensatedEscChar(framing.syncChar, framing.escChar, db);

    // Serves the hunt and a restart inside a frame alike. writeIndex is left alone, so the new
    // frame reuses the slot of an abandoned one.
    const auto startFrame = [&] {
        st.escape = false;
        st.checksum = 0;
        st.length = 0;
        st.lengthCharsExpected = framing.extendedLengthMode ? 2 : 1;
        st.overLong = false;
        st.state = 1;
    };

    int count = 0;
    int first = 0;
    for (const char ch : chunk) {
        // One more message would overwrite the first of this chunk before the caller has seen it.
        if (count >= kRxRingLinkEntries)
            break;
        // Where char is signed, 186 would otherwise arrive as -70 and never match SYNC.
        const int c = static_cast<unsigned char>(ch);
        if (st.state < 1 || st.state > DataState) {
            if (c == sync)
                startFrame();
            else {
                ++st.dribble;
                st.state = 0;
            }
            continue;
        }
        // The ESC is skipped before the summing below, as the sender does not sum it either. The
        // flag outlives the chunk, so an ESC at its end still covers the next chunk's first
        // character.
        if (!st.escape && c == esc) {
            st.escape = true;
            continue;
        }
        // The sender escapes SYNC values inside a frame, so a bare one means that the old frame
        // broke off and a new one starts here.
        if (!st.escape && c == sync) {
            ++st.dribble;
            startFrame();
            continue;
        }
        if (st.escape && c != sync && c != esc) {
            ++st.dribble;
            st.state = 0;
            continue;
        }
        st.escape = false;
        st.checksum = (st.checksum + c) & mask;
        auto& slot = ring[static_cast<std::size_t>(ringBase + st.writeIndex)];
        if (st.state == 1) {
            --st.lengthCharsExpected;
            if (st.lengthCharsExpected > 0) {
                st.length += c << db;
                continue;
            }
            st.length += c;
            if constexpr (Rs485)
                st.length -= 4; // the address characters
            // At this point length covers opcode, data and checksum. An RS485 LEN of 8 has become
            // 4: rxLength 2, and remaining 3 for two data characters and the checksum. The LEN 1
            // of an empty message is refused as noise.
            if (st.length > 1) {
                // An over-long frame is still followed to its checksum, so that a SYNC value in
                // its data is not taken for a new frame.
                st.overLong = st.length - 2 > kRxDataCapacity;
                slot.rxLength = static_cast<std::int16_t>(st.overLong ? 0 : st.length - 2);
                st.remaining = st.length - 1;
                st.state = 2;
            } else {
                ++st.dribble;
                st.state = 0;
            }
        } else if (st.state == 2) {
            slot.rxOpCode = static_cast<std::int16_t>(c);
            st.dataIndex = 0;
            st.address = 0;
            st.addressCharsExpected = 2;
            st.state = Rs485 ? 3 : DataState;
        } else if (st.state < DataState) {
            // RS485 only: 3 destination, 4 source, two characters each.
            st.address = st.address * 256 + c;
            if (--st.addressCharsExpected > 0)
                continue;
            // Decided at compile time, so the plain ring's entry type needs no address members.
            if constexpr (Rs485) {
                if (st.state == 3) {
                    slot.dstAddr = st.address;
                    st.address = 0;
                    st.addressCharsExpected = 2;
                    st.state = 4;
                } else {
                    slot.srcAddr = st.address;
                    st.state = DataState;
                }
            }
        } else { // data, then the checksum
            // The checksum is counted in remaining, so reaching 0 marks this character as the
            // checksum, not data.
            --st.remaining;
            if (st.remaining > 0) {
                if (st.dataIndex < kRxDataCapacity)
                    slot.rxData[static_cast<std::size_t>(st.dataIndex)] =
                        static_cast<std::uint8_t>(c);
                ++st.dataIndex;
                continue;
            }
            st.state = 0;
            // The checksum character is already summed, so a good frame gives 0. A bad one leaves
            // writeIndex in place and its slot is written again.
            if (st.checksum == 0 && !st.overLong) {
                if (count == 0)
                    first = st.writeIndex;
                ++count;
                // The index wraps within the link's 32 entries: 3 messages from index 30 lie at
                // 30, 31 and 0.
                st.writeIndex = (st.writeIndex + 1) & 31;
            }
        }
    }
    return PackResult(count, first);
}

} // namespace

SyncEscDecoder::SyncEscDecoder(int ringBase) : ringBase_(NormalRingBase(ringBase)) {}

std::uint16_t SyncEscDecoder::Decode(std::string_view chunk, const SyncEscFraming& framing)
{
    return DecodeBinaryFrames<false>(frame_, DecodedMessageRing(), ringBase_, chunk, framing);
}

SyncEscRS485Decoder::SyncEscRS485Decoder(int ringBase) : ringBase_(NormalRingBase(ringBase)) {}

std::uint16_t SyncEscRS485Decoder::Decode(std::string_view chunk, const SyncEscFraming& framing)
{
    return DecodeBinaryFrames<true>(frame_, DecodedMessageRS485Ring(), ringBase_, chunk,
                                    framing);
}

} // namespace LinkCodec
