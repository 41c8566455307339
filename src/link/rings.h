// The process-wide receive rings of the two links and their record types.
//
// Each ring has 65 entries shared by both link objects: the Primary link writes entries
// 0..31, the Secondary link 32..63 (its ringBase plus a write position 0..31), and no decoder
// writes entry 64: it carries, for the length of one callback, an entry handed to a window
// late (the window was busy in a callback) whose own entry the ring has filled again. A
// callback hands a window the index of an entry; the window copies what it needs during the
// call, since the entry is overwritten later in the circle.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Number of entries of every receive ring (0..64).
inline constexpr int kRxRingEntries = 65;
// Entries each link writes (positions 0..31 after its ringBase).
inline constexpr int kRxRingLinkEntries = 32;
// First ring entry of the Primary link (0) and of the Secondary link (32).
inline constexpr int kPrimaryRingBase = 0;
inline constexpr int kSecondaryRingBase = 32;
// Data characters a binary ring entry holds; a received frame with more data is dropped.
inline constexpr int kRxDataCapacity = 10241;
// Data bytes an S-record entry holds (elements 0..256).
inline constexpr int kSRecordDataCapacity = 257;

// QSP function codes as the windows compare them: a frame's function letter, or the code of
// a lone control character received outside a frame.
inline constexpr std::int16_t QspFuncText = 115;         // "s": commands and text replies
inline constexpr std::int16_t QspFuncTextAlt = 116;      // "t": text reply, taken like "s"
inline constexpr std::int16_t QspFuncRestart = 114;      // "r": unit restart, sent without CR
inline constexpr std::int16_t QspFuncOnlineReport = 103; // "g": online diagnostics report
inline constexpr std::int16_t QspFuncLetterQ = 113;      // "q": acknowledged automatically
inline constexpr std::int16_t QspFuncLetterA = 97;       // "a": diagnostics simulator reply
inline constexpr std::int16_t QspAck = 6;                // lone ACK
inline constexpr std::int16_t QspEnq = 5;                // lone ENQ
inline constexpr std::int16_t QspNak = 21;               // lone NAK
inline constexpr std::int16_t QspDc3 = 19;               // lone DC3

// One decoded binary (SYNC/ESC) message.
struct DecodedMessage {
    std::int16_t rxLength = 0; // data characters (LEN - 2), never above kRxDataCapacity
    std::int16_t rxOpCode = 0;
    std::array<std::uint8_t, kRxDataCapacity> rxData{}; // one received character each
};

// One decoded RS485 message.
struct DecodedMessageRS485 {
    std::int16_t rxLength = 0; // data characters (LEN - 6), never above kRxDataCapacity
    std::int16_t rxOpCode = 0;
    std::int32_t dstAddr = 0; // 0..65535, 65535 = broadcast
    std::int32_t srcAddr = 0; // 0..65535, 65534 = this program
    std::array<std::uint8_t, kRxDataCapacity> rxData{};
};

// One entry of the QSP ring: a checked frame or a lone control character.
struct QspRxEntry {
    std::int64_t id = 0;     // sender's unit address 0..4294967295; -1 for a lone control
                             // character; 1 for an entry made in simulated QSP mode
    std::int16_t port = 0;   // port digit 0..9; -1 when none; 1 in simulated QSP mode
    std::int16_t func = 0;   // function letter's code, or the control character's code
    bool dleMode = false;    // the frame was transparent
    std::string data;        // the text as received (CR of a plain frame included)

    bool operator==(const QspRxEntry&) const = default;
};

// One received S-record.
struct SRecordLine {
    std::int16_t typeLetter = 0; // code of the letter that began the record ("S" = 83)
    std::int16_t typeDigit = 0;  // record type 0..9
    std::int32_t dataCount = 0;  // data bytes of the record
    std::int32_t address = 0;    // big-endian over the record's address bytes
    std::array<std::uint8_t, kSRecordDataCapacity> data{};

    bool operator==(const SRecordLine&) const = default;
};

// The four process-wide rings (created on first use, alive for the whole run).
std::array<DecodedMessage, kRxRingEntries>& DecodedMessageRing();
std::array<DecodedMessageRS485, kRxRingEntries>& DecodedMessageRS485Ring();
std::array<QspRxEntry, kRxRingEntries>& QspRxRing();
std::array<SRecordLine, kRxRingEntries>& SRecordRing();

// Checked look-ups for an index a callback handed over: nullptr outside 0..64.
const DecodedMessage* FindDecodedMessage(int index);
const DecodedMessageRS485* FindDecodedMessageRS485(int index);
const QspRxEntry* FindQspRxEntry(int index);
const SRecordLine* FindSRecordLine(int index);

// A decoder's result: 0 when nothing was completed from a chunk, else count * 256 + first,
// count (1..32) the entries completed and first (0..31) the write position of the first.
// The k-th entry (k from 0) lies at position (first + k) & 31, i.e. ring index
// ringBase + ((first + k) & 31).
constexpr int DecodedCount(std::uint16_t result) { return result >> 8; }
constexpr int DecodedFirst(std::uint16_t result) { return result & 0xFF; }
constexpr int DecodedPosition(std::uint16_t result, int k)
{
    return (DecodedFirst(result) + k) & 31;
}
