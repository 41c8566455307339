// Reading the modem's text replies, deciding features by model and firmware version, the
// device parameter lists and the short-ID rules.
//
// Every reply parser takes the record it fills and the text the window has gathered so far,
// and returns "" when it took the reply (the record now holds what the reply said), or else
// the text the window keeps and extends with the next frame's data.
#pragma once

#include "modem/records.h"

#include <cstdint>
#include <string>
#include <string_view>

struct StationFilterTable;

namespace GlobalX {

// ---------------------------------------------------------------------------------------
// Reply lines
// ---------------------------------------------------------------------------------------

// Cuts the reply out of the gathered text: from the unit number in front of the first key
// (the start of the text when no digit precedes it) through the key's line and `extra`
// further lines (without the last line's CR), or to the end of the text when fewer lines
// follow; then appends suffix. "" when the key is not in the text.
std::string GetReplyLines(std::string_view text, std::string_view key, std::string_view suffix,
                          std::int16_t extra);

// ModelCode of a banner's model word ("Zoruvur-MX" before "Zoruvur-M").
std::int32_t ModelCodeOf(std::string_view modelWord);

// The version banner: "<unit>:LUMENWAVE v<major>.<minor>[.<rev>]<text> <model> <serial
// letters> "<comment>"". Resets and fills the identity, boardRev excepted; a banner without a
// quoted comment leaves the comment empty. commentQuoted, when given, is set once a banner is
// taken: whether it held a quoted comment (an empty one included).
std::string ParseVersionReply(ModemIdentity& identity, const std::string& text,
                              bool* commentQuoted = nullptr);
// The "GETRev" reply of the unit identity.shortId: the first line of that unit that is no
// version banner. Its text after the colon (leading CR, LF and NUL skipped, so the text of
// an empty line is that of the line after it) sets boardRev: the number it holds, or -1 when
// it holds none, taken once the CR that closes it has come; an empty line with nothing after
// it yet but line ends gives -1. Banner lines, other units' lines and text without a reply
// line are passed over (kept, boardRev unchanged).
std::string ParseBoardRevReply(ModemIdentity& identity, const std::string& text);

// The "LIST" reply (and "LISTX " echoes).
std::string ParseListParameters(UnitListParameters& record, const std::string& text);
// The "CWID" reply: interval and identifier text.
std::string ParseCwidReply(CwidParameters& record, const std::string& text);
// One block of the deck table ("DECK00NOVTABLEGET "): stores the block's values at its
// offset when the reply is for that block.
std::string ParseRadioDeckReply(DeckTable& table, const std::string& text, std::int16_t block);
// A device parameter list ("DEVnnNOVPARD"): replaces the list with the pairs after the last
// key line of that device; taken when it ends with number 255 and its upper index is at
// least minUpper.
std::string ParseDeviceList(ParmList& list, const std::string& text, std::int16_t device,
                            std::int16_t minUpper);

// The value of the first pair with that number; defaultValue when none has it.
std::int16_t LookupPairValue(const ParmList& list, std::int16_t number, std::int16_t defaultValue);
// Appends (number, value).
void AddPair(ParmList& list, std::int16_t number, std::int16_t value);

// ---------------------------------------------------------------------------------------
// Feature gates: True when the model has a threshold and versionNumber is at or above it.
// ---------------------------------------------------------------------------------------

enum class Feature {
    XStationReset,
    Feature204,
    Cwid,
    CsmaMode,
    FanControl,
    FeatureC,
    GetRev,
    WideShortId,
    FeatureE,
    SixteenChannels,
    FeatureG,
};

// The model/version part of a gate, without any look at the link.
bool PassesGate(Feature feature, const ModemIdentity& identity);

// The gates. XStationReset is False while the Primary link works over the Zova port;
// Cwid is False while the Primary link is configured for the Zova port. These take that link
// state from the caller; the overloads that ask the Primary link are in modem/linkgates.h.
bool SupportsXStationReset(const ModemIdentity& identity, bool workingTcpUseZovaPort);
bool SupportsCwid(const ModemIdentity& identity, bool tcpUseZovaPort);
bool SupportsFeature204(const ModemIdentity& identity);
bool SupportsCsmaMode(const ModemIdentity& identity);
bool SupportsFanControl(const ModemIdentity& identity);
bool SupportsFeatureC(const ModemIdentity& identity);
bool SupportsGetRev(const ModemIdentity& identity);
bool SupportsWideShortId(const ModemIdentity& identity);
bool SupportsFeatureE(const ModemIdentity& identity);
bool SupportsSixteenChannels(const ModemIdentity& identity);
bool SupportsFeatureG(const ModemIdentity& identity);

// Table versions of the LIST reply below the model's minimum (2 for Zoruvur-MX, 1 for
// Zoruvur-K and Zoruvur-Zova; never for other models).
bool IsParmsVersionOld(const ModemIdentity& identity, const UnitListParameters& list);
bool IsRadioVersionOld(const ModemIdentity& identity, const UnitListParameters& list);

// The radio section's channel-bandwidth code (ChanBW) equals 2.
bool IsChannelBandwidthCode2(std::int32_t chanBW);

// ---------------------------------------------------------------------------------------
// Short IDs
// ---------------------------------------------------------------------------------------

// What a short-ID entry field allows: 1023 and 4 characters when wide short IDs are
// supported, else 254 and 3.
struct ShortIdEntryLimits {
    std::int16_t maximum = 254;
    std::int16_t maxLength = 3;
};
ShortIdEntryLimits ShortIdLimits(const ModemIdentity& identity);

// Above maximum: "An ID of <id> is too Large of a Short ID!"; 0 or 255: "An ID of <id> is an
// Invalid Short ID!" (message boxes only with showMessage). Otherwise valid.
bool ValidateShortId(std::int16_t id, std::int16_t maximum, bool showMessage);

// The address kept in the station filter for a station: for 0 the default entry's address,
// otherwise the address of the first entry with that station ID; -1 when there is none.
std::int64_t LookupTableValue(const StationFilterTable& table, std::int32_t id);

} // namespace GlobalX
