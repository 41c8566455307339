// The LIST, CWID, deck-table block and device-list replies, and the parameter-pair list.
#include "modem/globalx.h"
#include "modem/replytext.h"

#include "foundation/convert.h"
#include "foundation/general.h"

#include <algorithm>
#include <array>
#include <optional>

namespace GlobalX {

using namespace Detail;

// Returns an empty string once the reply is read, otherwise the text to keep. The record is
// untouched until the required keys are found; after the reset, a buffer field still cut short
// leaves it holding only what was read so far.
std::string ParseListParameters(UnitListParameters& record, const std::string& text)
{
    std::string line = GetReplyLines(text, ":", "", 2);
    if (line.empty())
        return text;

    // The ten keys every complete reply carries, in this order.
    static constexpr std::array<std::string_view, 10> required = {
        " P=", " A=", " R=", " N=", " US=", " RT=", " MT=", " SM=", " T1=", " T2="};
    std::size_t from = 0;
    // Each search starts one past the previous hit, so the keys must stand in the order listed.
    for (std::string_view key : required) {
        const std::size_t at = FindFrom(line, key, from);
        if (at == npos)
            return line;
        from = at + 1;
    }

    // take() needs a blank behind a value, and the last field may have only the CR.
    EndWithBlank(line);
    record = UnitListParameters{};

    // The value of key: from just after it to the next blank. Cuts the line in front of the
    // key when the key is there; returns the value text only when its blank was found.
    auto take = [&line](std::string_view key) -> std::optional<std::string> {
        // The cut drops everything from the key to the end of the line, so the keys below are
        // taken from the back of the reply to the front. Taking "P=" first would lose the counters
        // behind it. The blank in front of the key stays and ends the field before.
        const std::size_t k = line.find(key);
        if (k == npos)
            return std::nullopt;
        const std::size_t start = k + key.size();
        const std::size_t blank = line.find(' ', start);
        std::optional<std::string> value;
        if (blank != npos)
            value = Between(line, start, blank);
        line.erase(k);
        return value;
    };
    auto hex2 = [](const std::string& v) { return General::Hex2ToByte(v); };
    auto hex4 = [](const std::string& v) { return General::Hex4ToWord(v); };

    if (const auto v = take("SB=")) {
        record.subBandMask = hex4(*v);
        record.subBandMaskFound = true;
    }

    // Buffers: "BF=" free ["+" delta] "/" total.
    if (const std::size_t k = line.find("BF="); k != npos) {
        // With "BF=01F0+0010/0200 " the free count is given "01F0+0010" and the delta everything
        // from "0010/0200" on; where each number ends is left to Hex4ToWord.
        const std::size_t start = k + 3;
        const std::size_t slash = line.find('/', start);
        if (slash == npos) {
            line.pop_back(); // the blank added above: the reply is still arriving
            return line;
        }
        record.buffersFree = hex4(Between(line, start, slash));
        if (const std::size_t plus = line.find('+', start); plus != npos) {
            record.buffersFreeDeltaFound = true;
            record.buffersFreeDelta = hex4(From(line, plus + 1));
        }
        if (const std::size_t blank = line.find(' ', slash + 1); blank != npos)
            record.buffersTotal = hex4(Between(line, slash + 1, blank));
        line.erase(slash);
    }

    if (const auto v = take("DM=")) record.diagsVer = hex2(*v);
    if (const auto v = take("RM=")) record.radioVer = hex2(*v);
    if (const auto v = take("PM=")) record.parmsVer = hex2(*v);
    if (const auto v = take("T2=")) record.txTurnOff = hex2(*v);
    if (const auto v = take("X")) record.txMultiplier = hex2(*v);
    if (const auto v = take("T1=")) record.txTurnOn = hex2(*v);
    if (const auto v = take("SM=")) record.stationMode = hex2(*v);
    if (const auto v = take("MT=")) record.maxTries = hex2(*v);
    // The count is in thirds of a minute: 0000000C is 12, giving 4.0 minutes.
    if (const auto v = take("RT="))
        record.runningTime = static_cast<double>(General::Hex8ToDword(*v)) / 3.0;
    if (const auto v = take("US=")) {
        record.unitStatus = hex2(*v);
        // Status 24 hex has bits 2 and 5 set, so novRamCrcError and novRamBatteryError come out
        // true and the other four false.
        record.romChecksumError = (record.unitStatus & 0x01) != 0;
        record.ramChecksumError = (record.unitStatus & 0x02) != 0;
        record.novRamCrcError = (record.unitStatus & 0x04) != 0;
        record.txFuseError = (record.unitStatus & 0x08) != 0;
        record.txSwrError = (record.unitStatus & 0x10) != 0;
        record.novRamBatteryError = (record.unitStatus & 0x20) != 0;
    }
    if (const auto v = take("N=")) record.noAcks = hex4(*v);
    if (const auto v = take("R=")) record.retriesSent = hex4(*v);
    if (const auto v = take("A=")) record.packetsAccepted = hex4(*v);
    if (const auto v = take("P=")) record.packetsSent = hex4(*v);

    // Firmware version "V<major>.<minor, two digits>".
    if (const std::size_t v = line.find('V'); v != npos) {
        // For "V2.10" the major version is "2" and the minor the two characters behind the dot,
        // "10". A part that can't be parsed leaves its field at the 0 from the reset.
        if (const std::size_t d = line.find('.', v + 1); d != npos) {
            if (const auto major = Convert::ParseInt16(Between(line, v + 1, d)))
                record.majorVersion = *major;
            if (const auto minor = Convert::ParseInt16(Between(line, d + 1, d + 3)))
                record.minorVersion = *minor;
        }
        line.erase(v);
    }

    // If the unit number can't be parsed, shortId stays 0 and the reply still counts as read.
    const std::size_t colon = line.find(':');
    if (const auto id = Convert::ParseInt32(std::string_view(line).substr(0, colon)))
        record.shortId = *id;
    return {};
}

// The interval is stored before the quotes are checked, so a non-empty return can already have
// changed it; idText changes only on success.
std::string ParseCwidReply(CwidParameters& record, const std::string& text)
{
    std::string line = GetReplyLines(text, ":", "", 2);
    if (line.empty())
        return text;

    static constexpr std::string_view key = ":CWID is ";
    const std::size_t k = line.find(key);
    if (k == npos)
        return line;

    // An incomplete reply is kept as it came, so that the next frame continues it.
    const std::string received = line;
    EndWithBlank(line);

    const std::size_t start = k + key.size();
    const std::size_t comma = line.find(',', start);
    if (comma == npos)
        return received;
    if (const auto interval = Convert::ParseInt16(Between(line, start, comma)))
        record.interval = *interval;

    // In ,"AB", a is the comma, a + 2 the letter A and b the closing quote. Searching from a + 2
    // lets an empty text match too, with b equal to a + 2. A quote inside the text ends it only if
    // a comma follows.
    const std::size_t a = line.find(",\"");
    const std::size_t b = a == npos ? npos : FindFrom(line, "\",", a + 2);
    if (a == npos || b == npos)
        return received;
    record.idText = General::StorableText(Between(line, a + 2, b));
    return {};
}

// The table is written after all checks, so a non-empty return means it is unchanged, also when a
// complete reply belongs to another block.
std::string ParseRadioDeckReply(DeckTable& table, const std::string& text, std::int16_t block)
{
    std::string line = GetReplyLines(text, ":", "", 2);
    if (line.empty())
        return text;

    const std::size_t r = line.find(":Radio Deck ");
    if (r == npos || FindFrom(line, " Table", r + 1) == npos)
        return line;

    // The table marker ends its line: "Table " or "Table" followed by CR. Until it and the
    // ":" after the offset have arrived the block is not complete.
    std::size_t offsetStart = npos;
    if (const std::size_t t = line.find("Table \r", r); t != npos)
        offsetStart = t + 7;
    else if (const std::size_t t2 = line.find("Table\r", r); t2 != npos)
        offsetStart = t2 + 6;
    if (offsetStart == npos)
        return line;
    const std::size_t colon = FindFrom(line, ":", offsetStart);
    if (colon == npos)
        return line;

    // At most four offset digits, directly in front of the ":".
    if (colon - offsetStart > 4)
        offsetStart = colon - 4;
    // The digits are hexadecimal: "0020" is 32, the offset of block 1.
    const std::int32_t offset = General::Hex4ToWord(Between(line, offsetStart, colon));
    const std::int32_t expected = std::int32_t{block} * static_cast<std::int32_t>(deckBlockSize);
    if (offset != expected)
        return line;

    // The values run to the line's last character (its CR). One block holds at most 32 of
    // them, and none is stored past the end of the table.
    const std::string data = line.size() > colon + 1 ? Between(line, colon + 1, line.size() - 1)
                                                     : std::string();
    General::ByteBuffer values(deckBlockSize, 0);
    const std::int32_t count = General::HexTextToBytes(values, data, 0);
    // Block 24 starts at 768, so room is 779 - 768 = 11 and the copy stops there even if 32 values
    // came. The test keeps the unsigned subtraction from wrapping for offsets past the table.
    const std::size_t room = offset < static_cast<std::int32_t>(deckTableLength)
                                 ? deckTableLength - static_cast<std::size_t>(offset)
                                 : 0;
    const std::size_t stored =
        std::min({static_cast<std::size_t>(std::max(count, 0)), deckBlockSize, room});
    // A short block replaces only the front of its range; the entries behind keep their values.
    if (stored > 0)
        std::copy_n(values.begin(), stored, table.begin() + offset);
    return {};
}

// The list may be used only when the return is empty: a failed pass can leave it cleared and
// partly filled.
std::string ParseDeviceList(ParmList& list, const std::string& text, std::int16_t device,
                            std::int16_t minUpper)
{
    // The last key line of the device: ":Device", zero to four blanks, the device number.
    const std::string number = std::to_string(device);
    std::size_t start = 0;
    bool keyFound = false;
    // Each pass moves start behind a further key line, trying the blank counts in turn, until none
    // follows. Parsing then begins behind the last one, so earlier copies of the reply in the text
    // are skipped.
    for (;;) {
        bool found = false;
        for (int blanks = 0; blanks <= 4; ++blanks) {
            const std::string key = ":Device" + std::string(static_cast<std::size_t>(blanks), ' ') + number;
            const std::size_t at = FindFrom(text, key, start);
            if (at != npos) {
                start = at + key.size();
                found = true;
                break;
            }
        }
        if (!found)
            break;
        keyFound = true;
    }
    if (!keyFound)
        return text;

    // Until the closing 255 pair has begun to arrive, the text goes back before the list is
    // cleared.
    if (FindFrom(text, "255:0", start) == npos)
        return text;
    std::size_t colon = FindFrom(text, ":", start);
    if (colon == npos)
        return text;

    auto threeDigits = [&text](std::size_t from) {
        // The length test comes first, so a pair cut off at the end of the text is refused, not
        // read past its end.
        return from + 3 <= text.size() && IsDigit(text[from]) && IsDigit(text[from + 1]) &&
               IsDigit(text[from + 2]);
    };
    // Call only after threeDigits accepted the same position; nothing is checked here.
    auto value3 = [&text](std::size_t from) {
        return static_cast<std::int16_t>((text[from] - '0') * 100 + (text[from + 1] - '0') * 10 +
                                         (text[from + 2] - '0'));
    };

    list.clear();
    for (;;) {
        // Every colon from here to the end of the text must have three digits on both sides:
        // "012:034" gives 12 and 34. Testing colon < 3 first keeps colon - 3 from wrapping around.
        if (colon < 3 || !threeDigits(colon - 3) || !threeDigits(colon + 1))
            return text;
        list.push_back(ParmPair{value3(colon - 3), value3(colon + 1)});
        colon = FindFrom(text, ":", colon + 1);
        if (colon == npos)
            break;
    }
    // The closing pair counts too: minUpper 2 needs three pairs, as 3 - 1 >= 2. The loop adds a
    // pair before it can break, so back() is valid.
    const bool complete = list.back().parmNumber == 255 &&
                          static_cast<std::int32_t>(list.size()) - 1 >= minUpper;
    return complete ? std::string() : text;
}

// The first pair with the number wins; an empty list gives the default.
std::int16_t LookupPairValue(const ParmList& list, std::int16_t number, std::int16_t defaultValue)
{
    const auto it = std::find_if(list.begin(), list.end(),
                                 [number](const ParmPair& p) { return p.parmNumber == number; });
    return it == list.end() ? defaultValue : it->parmValue;
}

// A number already in the list is not replaced: LookupPairValue keeps returning the earlier pair.
void AddPair(ParmList& list, std::int16_t number, std::int16_t value)
{
    list.push_back(ParmPair{number, value});
}

} // namespace GlobalX
