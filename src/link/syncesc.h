// Binary SYNC/ESC frames and their RS485 form: builders and stream decoders.
//
// Frame: SYNC, LEN (one character, or two in extended-length mode, high first), opcode,
// [RS485: destination high, low, source 255, 254], data, checksum. LEN = message length + 1
// (opcode, address characters and data, plus the checksum). Every character after the leading
// SYNC whose value equals SYNC or ESC is preceded by an ESC, which is neither counted nor
// summed. The checksum makes the sum of LEN characters, opcode, addresses, data and checksum
// 0 modulo 2^dataBits.
#pragma once

#include "foundation/general.h"
#include "link/rings.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace LinkCodec {

// The link's framing settings as configured: sync and escape characters before
// compensation, the data bits in force (5..8; other values are taken as 8) and the
// extended-length flag.
struct SyncEscFraming {
    int syncChar = 186;
    int escChar = 218;
    int dataBits = 8;
    bool extendedLengthMode = false;
};

// Source address this program puts into every RS485 frame, and the broadcast address.
inline constexpr std::int32_t kRS485OwnAddress = 65534;
inline constexpr std::int32_t kRS485Broadcast = 65535;

// 2^dataBits - 1 (dataBits outside 5..8 count as 8).
int DataMask(int dataBits);
// mask & syncChar, plus 1 (within the mask) when that equals mask & escChar (186 -> 186
// with 8 bits, 58 with 7; 255 and 255 -> 0).
int CompensatedSyncChar(int syncChar, int escChar, int dataBits);
// mask & escChar, minus 1 (within the mask) when mask & syncChar equals it (218 -> 218 with
// 8 bits, 90 with 7; 0 and 0 -> 255).
int CompensatedEscChar(int syncChar, int escChar, int dataBits);
// The longest message (opcode, address characters and data) a frame can carry:
// 2^dataBits - 2 in normal mode, min(16383, 2^(2*dataBits) - 2) in extended-length mode.
int MaxMessageLength(const SyncEscFraming& framing);

// Builds a SyncEscFrame for a whole message (opcode at element 0, then the data), cut at the
// end to MaxMessageLength. An empty message gives SYNC, LEN 1 and the checksum.
General::ByteBuffer MessSyncEscMessage(std::span<const std::uint8_t> message,
                                       const SyncEscFraming& framing);

// Builds a SyncEscFrame for the message opCode, data... The message is cut at the end so that
// it fits MaxMessageLength. Opcode and data are written as given (not reduced to the data
// bits); the checksum is reduced.
General::ByteBuffer MessSyncEsc(std::uint8_t opCode, std::span<const std::uint8_t> data,
                                const SyncEscFraming& framing);

// Builds a SyncEscRS485Frame: opcode, the low 16 bits of dstAddr (high byte first), the
// source address 65534 (255, 254), then data. The four address characters count in the
// message length; data is cut so that the message fits MaxMessageLength.
General::ByteBuffer MessSyncEscRS485(std::uint8_t opCode, std::int32_t dstAddr,
                                     std::span<const std::uint8_t> data,
                                     const SyncEscFraming& framing);

// The frame the send operations use: plain when dstAddr is negative, else RS485.
General::ByteBuffer SyncEscFrameFor(std::uint8_t opCode, std::span<const std::uint8_t> data,
                                    std::int32_t dstAddr, const SyncEscFraming& framing);

// What a binary decoder keeps of a partly received frame from one chunk to the next.
struct BinaryFrameState {
    int state = 0;
    bool escape = false;
    int checksum = 0;
    int writeIndex = 0;
    int lengthCharsExpected = 0;
    std::int32_t length = 0;
    std::int32_t remaining = 0;
    std::int32_t dataIndex = 0;
    int addressCharsExpected = 0;
    std::int32_t address = 0;
    bool overLong = false;
    std::uint32_t dribble = 0;
};

// Cuts received characters into DecodedMessage ring entries. Keeps a partly received frame
// from one chunk to the next; one decoder per link.
class SyncEscDecoder {
public:
    // ringBase: 0 for the Primary link, 32 for the Secondary link (any other value means 32).
    explicit SyncEscDecoder(int ringBase = kPrimaryRingBase);

    // Decodes one chunk into DecodedMessageRing() at ringBase + write position. Stops after
    // 32 messages completed from the chunk (the rest of the chunk is skipped). Returns 0 or
    // count * 256 + first (see DecodedCount / DecodedFirst).
    std::uint16_t Decode(std::string_view chunk, const SyncEscFraming& framing);

    // Noise events of the last Decode call (stray characters, unescaped SYNC inside a frame,
    // ESC before an ordinary character, a length below 2), for the link's dribble counter.
    std::uint32_t DribbleCount() const { return frame_.dribble; }

    int RingBase() const { return ringBase_; }

private:
    int ringBase_;
    BinaryFrameState frame_;
};

// The same for RS485 frames into DecodedMessageRS485Ring(). Every completed entry is
// returned, including the program's own frames and frames for other addresses: the caller
// delivers only entries whose srcAddr is not 65534 and whose dstAddr is 65534 or 65535
// (see IsRS485ForUs).
class SyncEscRS485Decoder {
public:
    explicit SyncEscRS485Decoder(int ringBase = kPrimaryRingBase);

    std::uint16_t Decode(std::string_view chunk, const SyncEscFraming& framing);
    std::uint32_t DribbleCount() const { return frame_.dribble; }
    int RingBase() const { return ringBase_; }

private:
    int ringBase_;
    BinaryFrameState frame_;
};

// True when an RS485 entry is to be delivered: not from this program (65534) and addressed
// to this program (65534) or to everyone (65535).
bool IsRS485ForUs(const DecodedMessageRS485& entry);

} // namespace LinkCodec
