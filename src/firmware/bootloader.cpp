// The bootloader conversation: statistics reply, write frames and reply collection.
#include "firmware/bootloader.h"

#include <algorithm>

namespace ProgFlash {

namespace {

constexpr std::string_view kBootloaderWord = "Bootloader";
constexpr std::size_t kMinimumStatisticsLength = 200;
// The sum of the field widths ReadHeader takes: 2+2+2+4+4+4+2 hex digits.
constexpr std::size_t kHeaderLength = 20;
constexpr std::size_t kBankGroup1Length = 8;
// The second group's digits as ReadBank cuts them: the fields before offset 14, eight digits of
// revisions up to 22, then 4+4+2+2+2.
constexpr std::size_t kBankGroup2Length = 36;
// A prompt in front of the statistics line is dropped when its ">" lies this early.
constexpr std::size_t kPromptReach = 14;
constexpr std::string_view kCrLf = "\r\n";

// Changes only a to z, whatever the locale; other bytes pass through.
std::string UpperAscii(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// The characters from..from+count of a text known to hold them.
std::string_view Field(std::string_view text, std::size_t from, std::size_t count)
{
    // A start past the end gives an empty view, where substr alone would throw once beyond the
    // size.
    return from < text.size() ? text.substr(from, count) : std::string_view{};
}

void ReadHeader(BootloaderStatistics& stats, std::string_view header)
{
    stats.ProductCode = General::Hex2ToByte(Field(header, 0, 2));
    stats.BootInterfaceVersion = General::Hex2ToByte(Field(header, 2, 2));
    stats.BanksOfFlash = General::Hex2ToByte(Field(header, 4, 2));
    stats.SectorsPerBank = General::Hex4ToWord(Field(header, 6, 4));
    stats.BytesPerSector = General::Hex4ToWord(Field(header, 10, 4));
    stats.StartAddress = General::Hex4ToWord(Field(header, 14, 4));
    stats.FirstBank = General::Hex2ToByte(Field(header, 18, 2));
}

// Expects groups whose lengths ParseStatistics has already checked. The boot CRC, code length and
// both addresses are byte swapped after reading, but CrcLoadCalc is taken in the order sent. The
// revisions start at offset 14, two digits each, with room for four before the next field at 22.
void ReadBank(BootloaderBankStats& bank, std::string_view group1, std::string_view group2)
{
    bank.CrcBootCalc = General::ByteSwap32(General::Hex8ToDword(group1));
    bank.CrcValid = General::Hex2ToByte(Field(group2, 0, 2));
    bank.CrcLoadCalc = General::Hex8ToDword(Field(group2, 2, 8));
    bank.CodeLength = General::SwapBytes16(General::Hex4ToWord(Field(group2, 10, 4)));
    for (std::size_t i = 0; i < bank.BankRev.size(); ++i)
        bank.BankRev[i] = General::Hex2ToByte(Field(group2, 14 + 2 * i, 2));
    bank.ExeStartAddress = General::SwapBytes16(General::Hex4ToWord(Field(group2, 22, 4)));
    bank.NmiVectorAddress = General::SwapBytes16(General::Hex4ToWord(Field(group2, 26, 4)));
    bank.BanksForProgram = General::Hex2ToByte(Field(group2, 30, 2));
    bank.LogicalBankNumber = General::Hex2ToByte(Field(group2, 32, 2));
    bank.ProductCode = General::Hex2ToByte(Field(group2, 34, 2));
}

// The group of a "/"-separated line starting at pos, or false when no "/" closes it.
bool NextGroup(std::string_view line, std::size_t& pos, std::string_view& group)
{
    // On "AB/CD/" from 0 this gives "AB" and moves pos to 3, then "CD" and 6, then false. A failed
    // call leaves pos and group as they were; two slashes in a row give an empty group, which the
    // caller's length check rejects.
    if (pos >= line.size())
        return false;
    const std::size_t slash = line.find('/', pos);
    if (slash == std::string_view::npos)
        return false;
    group = line.substr(pos, slash - pos);
    pos = slash + 1;
    return true;
}

void AppendLine(std::string& text, std::string_view line)
{
    text += line;
    text += kCrLf;
}

void AppendField(std::string& text, std::string_view label, const std::string& value)
{
    text += label;
    text += " = ";
    text += value;
    text += kCrLf;
}

} // namespace

// Covers the sector number and data as they are before escaping, without the frame's start and end
// marks.
std::uint32_t WriteFrameCrc(std::span<const std::uint8_t> numberAndData)
{
    const General::ByteBuffer bytes(numberAndData.begin(), numberAndData.end());
    // Started at all ones the block routine leaves the register uncomplemented and hands it
    // back with its bytes reversed; reverse them again for the register itself.
    return General::ByteSwap32(General::Crc32Block(
        bytes, static_cast<std::int32_t>(bytes.size()), 0xFFFFFFFFu, 0));
}

// Builds the sector number, the data and the CRC, both numbers low byte first, then escapes and
// frames them. Sector 0x0102 goes out as 02 01. Data longer than kMaxFrameData gives no frame;
// empty data still gives one, with just the number and its CRC.
std::optional<std::string> EncodeWriteFrame(const BootloaderWriteFrame& frame)
{
    if (frame.Data.size() > kMaxFrameData)
        return std::nullopt;
    General::ByteBuffer body;
    body.reserve(frame.Data.size() + 6);
    body.push_back(static_cast<std::uint8_t>(frame.Sector & 0xFFu));
    body.push_back(static_cast<std::uint8_t>((frame.Sector >> 8) & 0xFFu));
    body.insert(body.end(), frame.Data.begin(), frame.Data.end());
    const std::uint32_t crc = WriteFrameCrc(body);
    for (int shift = 0; shift < 32; shift += 8)
        body.push_back(static_cast<std::uint8_t>((crc >> shift) & 0xFFu));

    std::string wire;
    wire.reserve(body.size() * 2 + 2);
    wire += kFrameStart;
    for (const std::uint8_t value : body) {
        // A special byte is sent unchanged behind the escape byte. CRC bytes go through this too,
        // while the start and end marks are added outside the loop and stay bare, which is how
        // they differ from the same values in the body.
        if (NeedsEscape(value))
            wire += static_cast<char>(kFrameEscape);
        wire += static_cast<char>(value);
    }
    wire += static_cast<char>(kFrameEnd);
    return wire;
}

// Asks for the minimum length, the word, a line end after it and then a ">". A prompt in front of
// the statistics does not count as that final ">", because the search for it starts behind the
// word's line.
bool IsStatisticsComplete(std::string_view text)
{
    if (text.size() < kMinimumStatisticsLength)
        return false;
    const std::size_t word = text.find(kBootloaderWord);
    if (word == std::string_view::npos)
        return false;
    const std::size_t lineEnd = text.find('\r', word);
    if (lineEnd == std::string_view::npos)
        return false;
    if (text.find('>', lineEnd + 1) == std::string_view::npos)
        return false;
    // The statistics line comes first, before the line with "Bootloader".
    return text.find('\r') < lineEnd;
}

// Returns the text itself, with stats untouched, while the reply is incomplete, and an empty
// string once it was read. Empty does not mean that every group was well formed: HeaderParsed and
// BankParsed tell which parts were filled.
std::string ParseStatistics(BootloaderStatistics& stats, std::string_view text)
{
    if (!IsStatisticsComplete(text))
        return std::string(text);

    std::string_view raw = text.substr(0, text.find('\r'));
    const std::size_t prompt = raw.find('>');
    if (prompt != std::string_view::npos && prompt < kPromptReach)
        raw.remove_prefix(prompt + 1);
    std::string line = UpperAscii(raw);
    // NextGroup accepts only groups closed by a slash, so the last one gets its slash here if the
    // line lacks it.
    if (line.empty() || line.back() != '/')
        line += '/';

    stats = BootloaderStatistics{};
    std::size_t pos = 1;
    // The first slash at index 20 means the header is exactly 20 characters long, and the bank
    // groups then start at 21. With another length the header is not read.
    if (line.find('/', 1) == kHeaderLength) {
        ReadHeader(stats, std::string_view(line).substr(0, kHeaderLength));
        stats.HeaderParsed = true;
        pos = kHeaderLength + 1;
    }
    // Each bank takes two groups, of 8 and 36 digits. The first missing or wrongly sized group
    // ends the loop: if bank 2 is malformed, banks 0 and 1 stay filled and later ones are not
    // tried.
    for (std::int32_t bank = 0; bank < stats.BanksOfFlash; ++bank) {
        std::string_view group1;
        std::string_view group2;
        if (!NextGroup(line, pos, group1) || group1.size() != kBankGroup1Length)
            break;
        if (!NextGroup(line, pos, group2) || group2.size() != kBankGroup2Length)
            break;
        // Banks past the four records are read past and not kept.
        if (static_cast<std::size_t>(bank) < stats.Banks.size()) {
            ReadBank(stats.Banks[static_cast<std::size_t>(bank)], group1, group2);
            stats.BankParsed[static_cast<std::size_t>(bank)] = true;
        }
    }
    return {};
}

// Matches anywhere in the text, so an echo or prompt in front of the acknowledgement does no harm.
bool HoldsSectorAck(std::string_view text)
{
    return text.find(BootloaderCommandSet::SectorAck) != std::string_view::npos;
}

// Has to come before the Feed calls for a reply. Text left from an earlier exchange is dropped, so
// it cannot complete the new one.
void BootloaderReplyDecoder::Expect(BootloaderReply reply)
{
    awaited_ = reply;
    text_.clear();
}

// Collects chunks until the awaited reply is complete, so a reply may be split at any point.
// Returns true once per Expect, on the chunk that completes it; the parsed values are stored
// before that.
bool BootloaderReplyDecoder::Feed(std::string_view chunk)
{
    if (awaited_ == BootloaderReply::None)
        return false;
    text_.append(chunk);
    // Test completeness first: an empty text also comes back from the readers as "".
    bool complete = false;
    switch (awaited_) {
    case BootloaderReply::None:
        break;
    case BootloaderReply::SectorAck:
        complete = HoldsSectorAck(text_);
        break;
    case BootloaderReply::Statistics:
        complete = IsStatisticsComplete(text_);
        // The parse result can be ignored, because the same completeness test has just passed on
        // the same text.
        if (complete)
            ParseStatistics(statistics_, text_);
        break;
    case BootloaderReply::Banner:
    case BootloaderReply::BannerNoPrompt: {
        const bool prompt = awaited_ == BootloaderReply::Banner;
        complete = IsBannerComplete(text_, prompt);
        if (complete)
            ParseBanner(version_, text_, prompt);
        break;
    }
    }
    if (!complete) {
        // Drops the oldest characters and keeps the newest kMaxHeldText, so endless unrelated
        // input cannot grow the buffer without limit.
        if (text_.size() > kMaxHeldText)
            text_.erase(0, text_.size() - kMaxHeldText);
        return false;
    }
    // Characters that followed the reply in the same chunk are dropped as well, and later chunks
    // are ignored until the next Expect.
    text_.clear();
    awaited_ = BootloaderReply::None;
    return true;
}

// The start flag changes only the titles. CRCs, code lengths and bank addresses are written in
// hex, the other numbers in decimal, including the header's start address. BankParsed is not
// consulted, so a bank that was not read is listed with whatever its record holds.
std::string StatisticsLogText(const BootloaderStatistics& stats, bool start)
{
    std::string text;
    AppendLine(text, start ? "[Beginning Flash Stats]" : "[Ending Flash Stats]");
    AppendField(text, "Product Code", std::to_string(stats.ProductCode));
    AppendField(text, "Boot Interface Version", std::to_string(stats.BootInterfaceVersion));
    AppendField(text, "Banks of Flash", std::to_string(stats.BanksOfFlash));
    AppendField(text, "Sectors/Bank", std::to_string(stats.SectorsPerBank));
    AppendField(text, "Bytes/Sector", std::to_string(stats.BytesPerSector));
    AppendField(text, "Start Address", std::to_string(stats.StartAddress));
    AppendField(text, "First Bank", std::to_string(stats.FirstBank));
    AppendLine(text, "");

    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // size. A count above the number of records is cut to it: 6 banks reported with four records
    // give four blocks, numbered 0 to 3.
    const std::size_t banks =
        std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int16_t>(stats.BanksOfFlash, 0)),
                              stats.Banks.size());
    for (std::size_t i = 0; i < banks; ++i) {
        const BootloaderBankStats& bank = stats.Banks[i];
        AppendLine(text, (start ? "[Beginning Bank Stats " : "[Ending Bank Stats ") + std::to_string(i) + "]");
        AppendField(text, "CRC Boot Calc", General::Hex8(bank.CrcBootCalc));
        AppendField(text, "CRC Valid", std::to_string(bank.CrcValid));
        AppendField(text, "CRC Load Calc", General::Hex8(bank.CrcLoadCalc));
        AppendField(text, "Code Length", General::Hex4(bank.CodeLength));
        for (std::size_t r = 0; r < bank.BankRev.size(); ++r)
            AppendField(text, "Bank " + std::to_string(r) + " Rev", std::to_string(bank.BankRev[r]));
        AppendField(text, "EXE Start Address", General::Hex4(bank.ExeStartAddress));
        AppendField(text, "NMI Vector Address", General::Hex4(bank.NmiVectorAddress));
        AppendField(text, "Banks For Program", std::to_string(bank.BanksForProgram));
        AppendField(text, "Logical Bank Number", std::to_string(bank.LogicalBankNumber));
        AppendField(text, "Product Code", std::to_string(bank.ProductCode));
        AppendLine(text, "");
    }
    return text;
}

} // namespace ProgFlash
