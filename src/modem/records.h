// Records shared by the modem command layer, its callers and the parameter image:
// the modem's identity, the LIST counters, the station identifier, device parameter
// lists and the deck calibration table as it travels in blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Address of the unit a command is meant for: -1 sends the command as a plain text line
// (the Zova port), 0 is the modem on the cable, anything else a remote unit's short ID
// (an unsigned 32-bit value).
using UnitAddress = std::int64_t;
inline constexpr UnitAddress NoUnitAddress = -1;

// One line of a modem's text reply: "<unit number>:<text>" followed by CR. The unit
// number is the replying unit's short ID, written in decimal (modems write three digits).
struct ModemReplyLine {
    std::int32_t unitNumber = 0;
    std::string text;
};

// Reply markers the command windows look for.
inline constexpr const char* ReplyOk = ":Ok";
inline constexpr const char* ReplyZovaOk = "250 OK";

// Classification of the banner's model word (ModemIdentity::modelCode).
namespace ModelCode {
inline constexpr std::int32_t NotRead = 0;      // a record that was never filled
inline constexpr std::int32_t ZoruvurM = 1;
inline constexpr std::int32_t ZoruvurMX = 2;
inline constexpr std::int32_t ZoruvurK = 3;
inline constexpr std::int32_t ZoruvurZova = 4;
inline constexpr std::int32_t Other = 5;
}  // namespace ModelCode

// Identity of one modem, from its version banner and its board-revision reply.
struct ModemIdentity {
    std::int32_t shortId = 0;        // unit number of the banner line
    std::string modelWord;           // "Zoruvur-..." up to the next blank
    std::int32_t modelCode = 0;      // ModelCode of modelWord
    std::int16_t major = 0;
    std::int16_t minor = 0;
    std::int16_t revision = 0;       // 0 when the banner has none
    bool revisionFound = false;
    double versionNumber = 0.0;      // major * 100 + minor + revision / 100
    std::string versionText;         // text between the version digits and the model word
    std::uint32_t serialNumber = 0;  // written in the banner in address letters
    std::string comment;             // the banner's quoted comment, without the quotes
    std::int16_t boardRev = 0;       // -1 when a GETRev reply held no readable number

    bool operator==(const ModemIdentity&) const = default;
};

// Counters, settings and status bits of the "LIST" reply.
struct UnitListParameters {
    std::int32_t shortId = 0;
    std::int16_t majorVersion = 0;
    std::int16_t minorVersion = 0;
    std::int32_t packetsSent = 0;
    std::int32_t packetsAccepted = 0;
    std::int32_t retriesSent = 0;
    std::int32_t noAcks = 0;
    std::int16_t unitStatus = 0;
    bool romChecksumError = false;    // bit 0 of unitStatus
    bool ramChecksumError = false;    // bit 1
    bool novRamCrcError = false;      // bit 2
    bool txFuseError = false;         // bit 3
    bool txSwrError = false;          // bit 4
    bool novRamBatteryError = false;  // bit 5
    double runningTime = 0.0;         // minutes
    std::int16_t maxTries = 0;
    std::int16_t stationMode = 0;
    std::int16_t txTurnOn = 0;
    std::int16_t txMultiplier = 0;
    std::int16_t txTurnOff = 0;
    std::int16_t parmsVer = 0;
    std::int16_t radioVer = 0;
    std::int16_t diagsVer = 0;
    std::int32_t buffersFree = 0;
    std::int32_t buffersFreeDelta = 0;
    bool buffersFreeDeltaFound = false;
    std::int32_t buffersTotal = 0;
    std::int32_t subBandMask = 0;
    bool subBandMaskFound = false;

    bool operator==(const UnitListParameters&) const = default;
};

// Station identifier: "CWID" interval and text.
struct CwidParameters {
    std::int16_t interval = 0;
    std::string idText;

    bool operator==(const CwidParameters&) const = default;
};

// One numbered device parameter.
struct ParmPair {
    std::int16_t parmNumber = 0;
    std::int16_t parmValue = 0;

    bool operator==(const ParmPair&) const = default;
};

// Device parameters exchanged with the modem, in reply order. An empty list has no
// elements at all.
using ParmList = std::vector<ParmPair>;

// The deck calibration table as the command layer moves it: 779 byte values, sent and
// read in blocks of 32 (block n covers offsets 32n .. 32n + 31; block 24 holds the
// last 11 values).
inline constexpr std::size_t deckTableLength = 779;
inline constexpr std::size_t deckBlockSize = 32;
inline constexpr std::int16_t deckBlockCount = 25;
using DeckTable = std::array<std::uint8_t, deckTableLength>;
