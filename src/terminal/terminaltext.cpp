/*
 * Turns received frames and records into display lines, prepares what a terminal sends, and
 * applies the editing rules of the hex entry line. The functions keep no state between calls: line
 * counters and the connect guard's count belong to the caller and are advanced through references.
 * Monitor and echo lines share the tag and padding helpers. For hex entry, HexEntryKey judges a
 * key before it is typed, while HexEntryReshape regroups the resulting text by repeating
 * HexEntryPass until it settles.
 */
#include "terminal/terminaltext.h"

#include "link/classcomm.h"

#include <algorithm>
#include <cstdlib>

namespace TerminalText {

namespace {

constexpr const char* kCrLf = "\r\n";

std::string PadLeft(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.insert(0, width - text.size(), ' ');
    return text;
}

// The character of a code 0..255; nothing for other codes.
std::string CharOf(std::int32_t code)
{
    if (code < 0 || code > 255)
        return {};
    return std::string(1, static_cast<char>(code));
}

// Each byte as three decimal digits and a blank.
std::string DecimalCodes(std::string_view data)
{
    std::string out;
    // Four characters for each byte, and two spare for the line end that QspMonitorLine appends.
    out.reserve(data.size() * 4 + 2);
    for (char c : data)
        out += Format000(static_cast<std::uint8_t>(c)) + " ";
    return out;
}

std::string PrintableOnly(std::string_view data)
{
    std::string out;
    for (char c : data)
        if (c >= ' ' && c <= '~')
            out += c;
    return out;
}

bool IsBlank(char c)
{
    return c == ' ';
}

} // namespace

std::string Format000(std::int32_t value)
{
    // The sign goes in front of the padded digits, so -5 gives "-005". The test is made in 64 bits
    // because the lowest 32-bit value has no positive counterpart; anything below -999 shows as
    // "-999".
    if (value < 0)
        return "-" + Format000(-static_cast<std::int64_t>(value) > 999 ? 999 : -value);
    std::string digits = std::to_string(value);
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

std::string QspEchoTag(std::int16_t func)
{
    switch (func) {
    case QspAck:
        return "A ";
    case QspNak:
        return "N ";
    case QspDc3:
        return "W ";
    case QspEnq:
        return "E ";
    default:
        return CharOf(func) + " ";
    }
}

std::string QspMonitorTag(std::int16_t func)
{
    // Only these two functions differ from the echo of a sent frame; the other tags come from
    // QspEchoTag, so a change there shows in both kinds of line.
    if (func == QspFuncOnlineReport)
        return "G ";
    if (func == QspFuncRestart)
        return "!ReStart! ";
    return QspEchoTag(func);
}

std::string QspMonitorLine(const QspRxEntry& entry, bool packetNumbers, std::int16_t& lineNumber)
{
    std::string line;
    if (packetNumbers) {
        line = Format000(lineNumber) + " -> ";
        lineNumber = static_cast<std::int16_t>((lineNumber + 1) % 1000);
        line += PadLeft(General::UnitIdToLetters(entry.id), 8) + " ";
        // A negative port leaves two blanks, which keeps the tag in the column it has after a
        // one-digit port.
        line += entry.port < 0 ? std::string("  ") : std::to_string(entry.port) + " ";
        line += QspMonitorTag(entry.func);
        // Data that is neither an online report nor in DLE mode goes in unchanged and gets no line
        // end here; the other cases end the line themselves.
        if (entry.data.empty())
            line += kCrLf;
        else if (entry.func == QspFuncOnlineReport)
            line += DecimalCodes(entry.data) + kCrLf;
        else if (entry.dleMode)
            line += PrintableOnly(entry.data) + kCrLf;
        else
            line += entry.data;
        return line;
    }
    // Without packet numbers only online reports and restarts get a heading. Other entries appear
    // as their bare data, so the text reads as the unit sent it, and the counter stays where it
    // is.
    if (entry.func == QspFuncOnlineReport)
        line = PadLeft(General::UnitIdToLetters(entry.id), 8) + " Online Diags = ";
    else if (entry.func == QspFuncRestart)
        line = "!ReStart! ";
    if (entry.data.empty())
        line += kCrLf;
    else if (entry.func == QspFuncOnlineReport)
        line += DecimalCodes(entry.data) + kCrLf;
    else
        line += entry.data;
    return line;
}

std::string SRecordDisplayLine(const SRecordLine& line)
{
    std::string out = CharOf(line.typeLetter) + std::to_string(line.typeDigit) + " ";
    out += General::Hex2(line.dataCount) + " ";
    if (line.typeDigit == 2)
        out += General::Hex6(line.address);
    else if (line.typeDigit == 8)
        out += General::Hex2(line.address);
    else
        out += General::Hex4(line.address);
    out += " ";
    // The line shows the record's own count, but the loop must not run past the bytes held: a
    // count of 16 with 3 bytes stored prints 3, and a negative count prints none.
    const std::int32_t count =
        std::clamp<std::int32_t>(line.dataCount, 0, static_cast<std::int32_t>(line.data.size()));
    for (std::int32_t k = 0; k < count; ++k)
        out += " " + General::Hex2(line.data[static_cast<std::size_t>(k)]);
    return out;
}

std::string QspEchoLine(std::int64_t unitAddress, std::int16_t port, std::int16_t func,
                        std::string_view text)
{
    std::string line = PadLeft(General::UnitIdToLetters(unitAddress), 8) + " ";
    line += std::to_string(port) + " ";
    line += QspEchoTag(func);
    line += text;
    return line;
}

std::int32_t TextTxMode(std::int32_t linkMode)
{
    switch (linkMode) {
    case 0:
        return 1;
    case 2:
        return 3;
    case 4:
        return 5;
    case 9:
    case 11:
        return 7;
    case 10:
    case 12:
        return 8;
    default:
        return linkMode;
    }
}

std::string NumberLine(std::string_view text, std::int16_t& lineNumber)
{
    std::string line = Format000(lineNumber) + " ";
    line += text;
    lineNumber = static_cast<std::int16_t>((lineNumber + 1) % 1000);
    return line;
}

void NumberHexBlocks(General::ByteBuffer& bytes, std::int32_t count, std::int16_t& lineNumber)
{
    // The smaller of count and buffer size bounds the writes, so a count that is too large stays
    // inside the buffer and a negative one changes nothing. A count of 40 overwrites bytes 0, 16
    // and 32.
    const auto limit = std::min<std::int64_t>(count, static_cast<std::int64_t>(bytes.size()));
    for (std::int64_t k = 0; k < limit; k += 16) {
        bytes[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(lineNumber & 0xFF);
        lineNumber = static_cast<std::int16_t>((lineNumber + 1) & 255);
    }
}

std::string SRecordFromEntry(const classComm& link, std::string_view entry)
{
    // The entry "1000010203" gives address 1000 and the bytes 01, 02 and 03. An entry of four
    // characters or fewer gives a record without data.
    const std::int32_t address = General::Hex4ToWord(entry.substr(0, std::min<std::size_t>(4, entry.size())));
    General::ByteBuffer data;
    for (std::size_t at = 4; at < entry.size(); at += 2)
        data.push_back(static_cast<std::uint8_t>(General::Hex2ToByte(entry.substr(at, 2))));
    const auto count = static_cast<std::int16_t>(std::min<std::size_t>(data.size(), INT16_MAX));
    const std::string body = link.MessSRecord(address, data, count);
    // The body carries a 24-bit address when the data runs past FFFF (the same test as the
    // builder's): such a record is an S2 record.
    const std::size_t fitsShort = std::min<std::size_t>(data.size(), 252);
    // The last data byte decides, not the one after it: FFFE with two bytes ends at FFFF and stays
    // S1, with three it ends at 10000 and becomes S2. Without data the address alone is tested.
    const bool wideAddress =
        static_cast<std::int64_t>(address) + static_cast<std::int64_t>(fitsShort > 0 ? fitsShort - 1 : 0) > 65535;
    return (wideAddress ? "S2" : "S1") + body;
}

EntryEdit HexEntryPass(std::string_view text, std::int32_t caret)
{
    std::string s(text);
    if (s.empty())
        return {s, std::max(caret, 0)};
    const auto before = static_cast<std::int32_t>(s.size());
    std::int32_t c = std::clamp(caret, 0, before);
    // Positions counted from 1 as the rules state them: i is s[i - 1].
    for (std::size_t i = 1; s.size() >= 2 && i <= s.size() - 2; ++i) {
        if (IsBlank(s[i - 1]) && IsBlank(s[i])) {
            s.erase(i, 1);
            --c;
        } else if (!IsBlank(s[i - 1]) && !IsBlank(s[i]) && !IsBlank(s[i + 1])) {
            s.insert(i + 1, 1, ' ');
            ++c;
        }
    }
    // The loop inserts a blank only when a third digit follows, so a pair at the very end is
    // closed here: "123" becomes "12 3" in the loop, and "12" becomes "12 " here.
    const std::size_t n = s.size();
    if (n > 1 && !IsBlank(s[n - 1]) && !IsBlank(s[n - 2])) {
        s += ' ';
        ++c;
    }
    // This compares the caret as the edits above have moved it, not as it was passed in. The limit
    // to the text's length has to come last, after both adjustments.
    if (c == before)
        c = static_cast<std::int32_t>(s.size());
    if (c < 1)
        c = 0;
    c = std::min(c, static_cast<std::int32_t>(s.size()));
    return {s, c};
}

EntryEdit HexEntryReshape(std::string_view text, std::int32_t caret)
{
    // The first pass's caret is kept for the result; the carets of later passes only feed the next
    // pass. It is cut to the final length, because later passes can shorten the text.
    EntryEdit first = HexEntryPass(text, caret);
    EntryEdit current = first;
    // Every pass leaves at most the two final blanks to a later one; a few passes settle.
    for (int pass = 0; pass < 16; ++pass) {
        const EntryEdit next = HexEntryPass(current.text, current.caret);
        if (next.text == current.text)
            break;
        current = next;
    }
    return {current.text, std::min(first.caret, static_cast<std::int32_t>(current.text.size()))};
}

HexKeyResult HexEntryKey(int keyAscii, std::string_view text, std::int32_t caret)
{
    const int upper = (keyAscii >= 'a' && keyAscii <= 'z') ? keyAscii - 32 : keyAscii;
    if ((upper >= '0' && upper <= '9') || (upper >= 'A' && upper <= 'F') || upper == ' ')
        return {upper, std::nullopt};
    if (keyAscii != 8)
        return {0, std::nullopt};
    const auto length = static_cast<std::int32_t>(text.size());
    const std::int32_t c = std::clamp(caret, 0, length);
    // Removing only the blank would achieve nothing, since the next reshape puts it back after the
    // pair. So the digit before it goes too: "12 34 " with the caret at the end becomes "12 3". A
    // lone blank stays.
    if (c == length && length > 0 && IsBlank(text.back())) {
        if (length < 2)
            return {0, std::nullopt};
        std::string cut(text.substr(0, text.size() - 2));
        const auto end = static_cast<std::int32_t>(cut.size());
        return {0, EntryEdit{std::move(cut), end}};
    }
    // Inside the line the blank stays and the character before it goes: "12 34 " with caret 3
    // becomes "1 34 " with caret 1. A blank at the very start has nothing before it, so the key is
    // dropped.
    if (c > 0 && IsBlank(text[static_cast<std::size_t>(c - 1)])) {
        if (c < 2)
            return {0, std::nullopt};
        std::string cut(text);
        cut.erase(static_cast<std::size_t>(c - 2), 1);
        return {0, EntryEdit{std::move(cut), c - 2}};
    }
    return {8, std::nullopt};
}

std::string ApplyConnectGuard(const std::string& rxStr, bool guardRunning,
                              std::int32_t& rxSkipCount)
{
    // A count of 9 means the guard has done its work, and a negative count switches it off. The
    // count must be 0 at the connect for the full nine characters to be dropped.
    if (!guardRunning || rxSkipCount >= ConnectGuardCount || rxSkipCount < 0)
        return rxStr;
    const auto size = static_cast<std::int64_t>(rxStr.size());
    if (size + rxSkipCount <= ConnectGuardCount) {
        rxSkipCount += static_cast<std::int32_t>(size);
        return {};
    }
    // Only the part still owed is cut from the chunk that crosses the limit: with 6 already
    // dropped, "abcdef" loses 3 characters and "def" is returned.
    const auto drop = static_cast<std::size_t>(ConnectGuardCount - rxSkipCount);
    rxSkipCount = ConnectGuardCount;
    return rxStr.substr(drop);
}

std::optional<std::string> DdeKeyValue(std::string_view text, std::string_view key)
{
    // The added blank ends a value that stands last in the text: "Link=1 Port=5" with key "Port="
    // gives "5". A key followed directly by a blank gives an empty string, not std::nullopt.
    const std::string s = std::string(text) + " ";
    const std::size_t at = s.find(key);
    if (at == std::string::npos || key.empty())
        return std::nullopt;
    const std::size_t start = at + key.size();
    const std::size_t end = s.find(' ', start);
    return s.substr(start, end - start);
}

} // namespace TerminalText
