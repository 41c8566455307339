// The modem's reply parsers on any gathered text: a version, revision or CWID text that is
// not taken leaves what it must as it was, a taken reply leaves texts that a file can hold and
// agrees with itself, and a deck block changes only its own offsets.
#include "fuzz_support.h"

#include "modem/globalx.h"

namespace {

bool Storable(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::Input in(data, size);
    const std::uint8_t which = in.Byte();
    const auto number = static_cast<std::int16_t>(static_cast<std::int16_t>(in.Byte()) - 2);
    const auto extra = static_cast<std::int16_t>(in.Byte() % 8);
    const std::string text = in.Rest();

    switch (which % 7) {
    case 0: {
        ModemIdentity id;
        id.comment = "before";
        id.boardRev = 5;
        const ModemIdentity before = id;
        const std::string kept = GlobalX::ParseVersionReply(id, text);
        if (!kept.empty()) {
            FUZZ_CHECK(id == before);
        } else {
            FUZZ_CHECK(Storable(id.comment) && Storable(id.versionText) && Storable(id.modelWord));
            FUZZ_CHECK(id.boardRev == 5);
        }
        break;
    }
    case 1: {
        ModemIdentity id;
        id.shortId = number;
        const ModemIdentity before = id;
        if (!GlobalX::ParseBoardRevReply(id, text).empty())
            FUZZ_CHECK(id == before);
        break;
    }
    case 2: {
        // The record is reset (and partly filled) once the required keys are there, also while
        // the buffer figures are still arriving: the reply is then kept and read again whole.
        // A reply taken gives status flags that agree with the status byte.
        UnitListParameters list;
        list.packetsSent = 77;
        if (GlobalX::ParseListParameters(list, text).empty() && !text.empty()) {
            FUZZ_CHECK(list.unitStatus >= 0 && list.unitStatus <= 255);
            FUZZ_CHECK(list.romChecksumError == ((list.unitStatus & 0x01) != 0));
            FUZZ_CHECK(list.novRamBatteryError == ((list.unitStatus & 0x20) != 0));
            FUZZ_CHECK(list.buffersFreeDeltaFound || list.buffersFreeDelta == 0);
        }
        break;
    }
    case 3: {
        // The interval is taken as soon as it is there; the text only with the whole reply.
        CwidParameters cwid{-3, "OLD"};
        if (!GlobalX::ParseCwidReply(cwid, text).empty())
            FUZZ_CHECK(cwid.idText == "OLD");
        else
            FUZZ_CHECK(Storable(cwid.idText));
        break;
    }
    case 4: {
        DeckTable table;
        table.fill(0xA5);
        const DeckTable before = table;
        const std::string kept = GlobalX::ParseRadioDeckReply(table, text, number);
        for (std::size_t i = 0; i < table.size(); ++i) {
            const bool inBlock = number >= 0 && i / deckBlockSize == static_cast<std::size_t>(number);
            if (!kept.empty() || !inBlock)
                FUZZ_CHECK(table[i] == before[i]);
        }
        break;
    }
    case 5: {
        // The list is replaced by the pairs found, also when they do not yet make a complete
        // list (the reply is then kept and read again whole); a list taken ends with 255.
        ParmList list{{1, 2}, {3, 4}};
        const std::string kept = GlobalX::ParseDeviceList(list, text, static_cast<std::int16_t>(number & 3), extra);
        if (kept.empty() && !text.empty()) {
            FUZZ_CHECK(!list.empty() && list.back().parmNumber == 255);
            FUZZ_CHECK(static_cast<int>(list.size()) - 1 >= extra);
            FUZZ_CHECK(GlobalX::LookupPairValue(list, list.front().parmNumber, -9) == list.front().parmValue);
        }
        break;
    }
    default: {
        const std::string key = text.substr(0, extra);
        const std::string lines = GlobalX::GetReplyLines(text, key, "#", extra);
        const std::size_t at = text.find(key);
        if (key.empty() || at == std::string::npos || key.find('\r') != std::string::npos ||
            text.substr(0, at).find('\r') != std::string::npos)
            break;
        // The reply holds the key's line and ends with the suffix.
        FUZZ_CHECK(!lines.empty() && lines.back() == '#');
        FUZZ_CHECK(lines.find(key) != std::string::npos);
        break;
    }
    }
    return 0;
}
