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
        out_.push_back(static_cast<std::uint8_t>(sync_));
    }

    void Put(std::uint8_t value)
    {
        PutStuffed(value);
        checksum_ = (checksum_ - value) & mask_;
    }

    General::ByteBuffer Finish()
    {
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
        writer.Put(static_cast<std::uint8_t>((len >> db) & mask));
        writer.Put(static_cast<std::uint8_t>(len & mask));
    } else {
        writer.Put(static_cast<std::uint8_t>(len & mask));
    }
}

} // namespace

int DataMask(int dataBits) { return (1 << ValidDataBits(dataBits)) - 1; }

int CompensatedSyncChar(int syncChar, int escChar, int dataBits)
{
    const int mask = DataMask(dataBits);
    const int sync = mask & syncChar;
    return sync == (mask & escChar) ? sync + 1 : sync;
}

int CompensatedEscChar(int syncChar, int escChar, int dataBits)
{
    const int mask = DataMask(dataBits);
    const int esc = mask & escChar;
    return (mask & syncChar) == esc ? esc - 1 : esc;
}

int MaxMessageLength(const SyncEscFraming& framing)
{
    const int db = ValidDataBits(framing.dataBits);
    if (!framing.extendedLengthMode)
        return (1 << db) - 2;
    return std::min(16383, (1 << (2 * db)) - 2);
}

General::ByteBuffer MessSyncEsc(std::uint8_t opCode, std::span<const std::uint8_t> data,
                                const SyncEscFraming& framing)
{
    const std::size_t maxData = static_cast<std::size_t>(MaxMessageLength(framing) - 1);
    const std::span<const std::uint8_t> sent = data.first(std::min(data.size(), maxData));
    const int messLen = static_cast<int>(sent.size()) + 1;

    FrameWriter writer(framing, 2 * (sent.size() + 4) + 1);
    PutLength(writer, messLen + 1, framing);
    writer.Put(opCode);
    for (const std::uint8_t value : sent)
        writer.Put(value);
    return writer.Finish();
}

General::ByteBuffer MessSyncEscRS485(std::uint8_t opCode, std::int32_t dstAddr,
                                     std::span<const std::uint8_t> data,
                                     const SyncEscFraming& framing)
{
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
    return dstAddr < 0 ? MessSyncEsc(opCode, data, framing)
                       : MessSyncEscRS485(opCode, dstAddr, data, framing);
}

bool IsRS485ForUs(const DecodedMessageRS485& entry)
{
    return entry.srcAddr != kRS485OwnAddress &&
           (entry.dstAddr == kRS485OwnAddress || entry.dstAddr == kRS485Broadcast);
}

// ---------------------------------------------------------------------------------------
// Decoders. States: 0 hunt, 1 length, 2 opcode, then (plain) 3 data and checksum, or
// (RS485) 3 destination, 4 source, 5 data and checksum.
// ---------------------------------------------------------------------------------------

SyncEscDecoder::SyncEscDecoder(int ringBase) : ringBase_(NormalRingBase(ringBase)) {}

std::uint16_t SyncEscDecoder::Decode(std::string_view chunk, const SyncEscFraming& framing)
{
    dribble_ = 0;
    const int db = ValidDataBits(framing.dataBits);
    const int mask = DataMask(db);
    const int sync = CompensatedSyncChar(framing.syncChar, framing.escChar, db);
    const int esc = CompensatedEscChar(framing.syncChar, framing.escChar, db);
    auto& ring = DecodedMessageRing();

    const auto startFrame = [&] {
        escape_ = false;
        checksum_ = 0;
        length_ = 0;
        lengthCharsExpected_ = framing.extendedLengthMode ? 2 : 1;
        overLong_ = false;
        state_ = 1;
    };

    int count = 0;
    int first = 0;
    for (const char ch : chunk) {
        if (count >= kRxRingLinkEntries)
            break;
        const int c = static_cast<unsigned char>(ch);
        if (state_ < 1 || state_ > 3) {
            if (c == sync)
                startFrame();
            else {
                ++dribble_;
                state_ = 0;
            }
            continue;
        }
        if (!escape_ && c == esc) {
            escape_ = true;
            continue;
        }
        if (!escape_ && c == sync) {
            ++dribble_;
            startFrame();
            continue;
        }
        if (escape_ && c != sync && c != esc) {
            ++dribble_;
            state_ = 0;
            continue;
        }
        escape_ = false;
        checksum_ = (checksum_ + c) & mask;
        DecodedMessage& slot = ring[static_cast<std::size_t>(ringBase_ + writeIndex_)];
        switch (state_) {
        case 1:
            --lengthCharsExpected_;
            if (lengthCharsExpected_ > 0) {
                length_ += c << db;
                break;
            }
            length_ += c;
            if (length_ > 1) {
                overLong_ = length_ - 2 > kRxDataCapacity;
                slot.rxLength = static_cast<std::int16_t>(overLong_ ? 0 : length_ - 2);
                remaining_ = length_ - 1;
                state_ = 2;
            } else {
                ++dribble_;
                state_ = 0;
            }
            break;
        case 2:
            slot.rxOpCode = static_cast<std::int16_t>(c);
            dataIndex_ = 0;
            state_ = 3;
            break;
        default: // 3: data, then the checksum
            --remaining_;
            if (remaining_ > 0) {
                if (dataIndex_ < kRxDataCapacity)
                    slot.rxData[static_cast<std::size_t>(dataIndex_)] =
                        static_cast<std::uint8_t>(c);
                ++dataIndex_;
                break;
            }
            state_ = 0;
            if (checksum_ == 0 && !overLong_) {
                if (count == 0)
                    first = writeIndex_;
                ++count;
                writeIndex_ = (writeIndex_ + 1) & 31;
            }
            break;
        }
    }
    return PackResult(count, first);
}

SyncEscRS485Decoder::SyncEscRS485Decoder(int ringBase) : ringBase_(NormalRingBase(ringBase)) {}

std::uint16_t SyncEscRS485Decoder::Decode(std::string_view chunk, const SyncEscFraming& framing)
{
    dribble_ = 0;
    const int db = ValidDataBits(framing.dataBits);
    const int mask = DataMask(db);
    const int sync = CompensatedSyncChar(framing.syncChar, framing.escChar, db);
    const int esc = CompensatedEscChar(framing.syncChar, framing.escChar, db);
    auto& ring = DecodedMessageRS485Ring();

    const auto startFrame = [&] {
        escape_ = false;
        checksum_ = 0;
        length_ = 0;
        lengthCharsExpected_ = framing.extendedLengthMode ? 2 : 1;
        overLong_ = false;
        state_ = 1;
    };

    int count = 0;
    int first = 0;
    for (const char ch : chunk) {
        if (count >= kRxRingLinkEntries)
            break;
        const int c = static_cast<unsigned char>(ch);
        if (state_ < 1 || state_ > 5) {
            if (c == sync)
                startFrame();
            else {
                ++dribble_;
                state_ = 0;
            }
            continue;
        }
        if (!escape_ && c == esc) {
            escape_ = true;
            continue;
        }
        if (!escape_ && c == sync) {
            ++dribble_;
            startFrame();
            continue;
        }
        if (escape_ && c != sync && c != esc) {
            ++dribble_;
            state_ = 0;
            continue;
        }
        escape_ = false;
        checksum_ = (checksum_ + c) & mask;
        DecodedMessageRS485& slot = ring[static_cast<std::size_t>(ringBase_ + writeIndex_)];
        switch (state_) {
        case 1:
            --lengthCharsExpected_;
            if (lengthCharsExpected_ > 0) {
                length_ += c << db;
                break;
            }
            length_ += c;
            length_ -= 4; // the address characters
            if (length_ > 1) {
                overLong_ = length_ - 2 > kRxDataCapacity;
                slot.rxLength = static_cast<std::int16_t>(overLong_ ? 0 : length_ - 2);
                remaining_ = length_ - 1;
                state_ = 2;
            } else {
                ++dribble_;
                state_ = 0;
            }
            break;
        case 2:
            slot.rxOpCode = static_cast<std::int16_t>(c);
            address_ = 0;
            addressCharsExpected_ = 2;
            state_ = 3;
            break;
        case 3:
        case 4:
            address_ = address_ * 256 + c;
            if (--addressCharsExpected_ > 0)
                break;
            if (state_ == 3) {
                slot.dstAddr = address_;
                address_ = 0;
                addressCharsExpected_ = 2;
                state_ = 4;
            } else {
                slot.srcAddr = address_;
                dataIndex_ = 0;
                state_ = 5;
            }
            break;
        default: // 5: data, then the checksum
            --remaining_;
            if (remaining_ > 0) {
                if (dataIndex_ < kRxDataCapacity)
                    slot.rxData[static_cast<std::size_t>(dataIndex_)] =
                        static_cast<std::uint8_t>(c);
                ++dataIndex_;
                break;
            }
            state_ = 0;
            if (checksum_ == 0 && !overLong_) {
                if (count == 0)
                    first = writeIndex_;
                ++count;
                writeIndex_ = (writeIndex_ + 1) & 31;
            }
            break;
        }
    }
    return PackResult(count, first);
}

} // namespace LinkCodec
