// The modem's serial bootloader: the commands the program sends, the replies it waits for,
// the statistics reply, and the sector write frame.
//
// The bootloader is addressed on the Primary link's serial port at 38400 baud, 8 data bits,
// no parity, 1 stop bit, transmit mode 1; every byte of text stands for itself (0..255).
#pragma once

#include "firmware/bootversion.h"
#include "foundation/general.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The commands the program sends to the bootloader (nothing else is ever sent to it).
namespace BootloaderCommandSet {
inline constexpr std::string_view BootRequest = "BOOT-ME!\r"; // answered by the banner with its prompt
inline constexpr std::string_view Statistics = "I";           // answered by the statistics reply
inline constexpr std::string_view EraseParameters = "EnVR";   // answered by the banner, no prompt needed
inline constexpr std::string_view Run = "R";                  // the application starts
// Received after a sector frame, this acknowledges it.
inline constexpr std::string_view SectorAck = "0>";

// Line settings while the bootloader is addressed.
inline constexpr std::int32_t BaudRate = 38400;
inline constexpr std::int16_t DataBits = 8;
inline constexpr std::int16_t StopBits = 1;
inline constexpr std::string_view Parity = "n";
inline constexpr std::int16_t TxMode = 1;

// Waits: every reply 1500 ms, the statistics 5000 ms; a request is sent at most four times
// (the first send and three resends). After the run command the job waits 14 ticks.
inline constexpr std::int32_t ResponseMs = 1500;
inline constexpr std::int32_t StatisticsResponseMs = 5000;
inline constexpr std::int16_t MaxResends = 3;
inline constexpr std::int16_t RestartTicks = 14;
} // namespace BootloaderCommandSet

// The figures of one flash bank in the statistics reply.
struct BootloaderBankStats {
    std::uint32_t CrcBootCalc = 0;
    std::int16_t CrcValid = 1;
    std::uint32_t CrcLoadCalc = 0;
    std::int32_t CodeLength = 29691;
    std::array<std::int16_t, 4> BankRev{};
    std::int32_t ExeStartAddress = 3584;
    std::int32_t NmiVectorAddress = 3148;
    std::int16_t BanksForProgram = 2;
    std::int16_t LogicalBankNumber = 0;
    std::int16_t ProductCode = 128;

    bool operator==(const BootloaderBankStats&) const = default;
};

inline constexpr std::size_t kBootloaderBankRecords = 4;

// The bank records as they stand before a reply is read (bank i has logical number i).
constexpr std::array<BootloaderBankStats, kBootloaderBankRecords> DefaultBankStats()
{
    std::array<BootloaderBankStats, kBootloaderBankRecords> banks{};
    for (std::size_t i = 0; i < banks.size(); ++i)
        banks[i].LogicalBankNumber = static_cast<std::int16_t>(i);
    return banks;
}

// The bootloader's statistics reply. Of these, SectorsPerBank, BytesPerSector and
// StartAddress shape the programming; the rest serve the debug log. A header or bank the
// reply did not hold in the expected form keeps its defaults (which the log shows), and the
// parse says so: only what was read from the reply is a statement of the bootloader.
struct BootloaderStatistics {
    std::int16_t ProductCode = 128;
    std::int16_t BootInterfaceVersion = 3;
    std::int16_t BanksOfFlash = 4;
    std::int32_t SectorsPerBank = 256;
    std::int32_t BytesPerSector = 128;
    std::int32_t StartAddress = 3072;
    std::int16_t FirstBank = 0;
    std::array<BootloaderBankStats, kBootloaderBankRecords> Banks = DefaultBankStats();
    // What the last parse read from the reply: the 20-character header, and each bank record.
    bool HeaderParsed = false;
    std::array<bool, kBootloaderBankRecords> BankParsed{};

    // The bank record as the reply gave it; none for a bank the reply did not hold (or one
    // past the records).
    const BootloaderBankStats* ParsedBank(std::size_t bank) const
    {
        return bank < Banks.size() && BankParsed[bank] ? &Banks[bank] : nullptr;
    }

    bool operator==(const BootloaderStatistics&) const = default;
};

// One sector write: "W", the sector number (low byte, high byte), the sector's data and the
// CRC-32 of sector number and data, least significant byte first, then ETX (3). Every byte
// between "W" and ETX that equals 3, 16 or 24 goes out as 16 followed by the byte.
struct BootloaderWriteFrame {
    std::uint16_t Sector = 0;
    General::ByteBuffer Data; // the first BytesPerSector bytes of the sector

    bool operator==(const BootloaderWriteFrame&) const = default;
};

namespace ProgFlash {

// The longest sector a write frame carries (sector number and data share a 256-byte buffer).
inline constexpr std::size_t kMaxFrameData = 254;

inline constexpr char kFrameStart = 'W';
inline constexpr std::uint8_t kFrameEnd = 3;    // ETX
inline constexpr std::uint8_t kFrameEscape = 16; // DLE

// True for a byte value that is sent escaped inside a write frame.
constexpr bool NeedsEscape(std::uint8_t value)
{
    return value == 3 || value == 16 || value == 24;
}

// The CRC field of a write frame over the unescaped sector number and data: the reflected
// CRC-32 register started at all ones with no final complement (the complement of the
// standard CRC-32). "abc" gives 0xCADBBE3D.
std::uint32_t WriteFrameCrc(std::span<const std::uint8_t> numberAndData);

// The frame's bytes; none when the data is longer than kMaxFrameData.
std::optional<std::string> EncodeWriteFrame(const BootloaderWriteFrame& frame);

// True when the received text holds a complete statistics reply: at least 200 characters,
// a statistics line, then a line holding "Bootloader", then a ">" after that line's CR.
bool IsStatisticsComplete(std::string_view text);

// Reads a complete statistics reply into stats (every field back to its default first) and
// gives ""; an incomplete text leaves stats alone and comes back unchanged (so the empty
// text, never complete, also gives ""; IsStatisticsComplete tells the two apart).
std::string ParseStatistics(BootloaderStatistics& stats, std::string_view text);

// True when the text received since a sector frame went out acknowledges it. The mark may
// have come in any number of reads: the text is everything gathered since the send.
bool HoldsSectorAck(std::string_view text);

// What the job waits for from the bootloader.
enum class BootloaderReply {
    None,
    Banner,           // after "BOOT-ME!": the banner with its prompt
    BannerNoPrompt,   // after "EnVR": the banner, prompt not needed
    Statistics,       // after "I"
    SectorAck,        // after a write frame
};

// Collects the received chunks of the awaited reply and reads it when it is complete. Every
// reply is looked for in the text gathered since its request was sent (Expect empties it at
// each send and resend), so a reply may come in any number of reads. The text held is cut to
// its last kMaxHeldText characters, so a babbling line cannot make it grow without end.
class BootloaderReplyDecoder {
public:
    static constexpr std::size_t kMaxHeldText = 65536;

    // Waits for the given reply; the text held so far is dropped (a request was sent).
    void Expect(BootloaderReply reply);
    // Drops the text held (a request was resent).
    void Clear() { text_.clear(); }
    BootloaderReply Awaited() const { return awaited_; }

    // Takes one received chunk. True when it completes the awaited reply: the banner is then
    // in Version(), the statistics in Statistics(), and the held text is empty. While nothing
    // is awaited, chunks are dropped.
    bool Feed(std::string_view chunk);

    const BootloaderVersion& Version() const { return version_; }
    const BootloaderStatistics& Statistics() const { return statistics_; }
    const std::string& HeldText() const { return text_; }

private:
    BootloaderReply awaited_ = BootloaderReply::None;
    std::string text_;
    BootloaderVersion version_;
    BootloaderStatistics statistics_;
};

// The statistics as the debug log writes them, lines ended by CR LF: "[Beginning Flash Stats]"
// (start) or "[Ending Flash Stats]", the header fields, an empty line, then for each bank of
// the reply that has a record its heading, its fields and an empty line.
std::string StatisticsLogText(const BootloaderStatistics& stats, bool start);

} // namespace ProgFlash
