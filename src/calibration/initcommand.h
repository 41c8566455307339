// The command that writes a modem's serial number and short ID: "INITZORUVUR " followed by a
// 13-byte block as 26 upper-case hex digits:
//   bytes 0..3   the serial number, least significant byte first
//   byte  4      short ID And 255
//   byte  5      bits 8 and 9 of the short ID on a modem with wide short IDs, else 0
//   bytes 6..8   0
//   bytes 9..12  CRC-32 over bytes 0..8 from the start value of the deck table block, the
//                register least significant byte first
#pragma once

#include <cstdint>
#include <string>

namespace Calibration {

inline constexpr const char* InitCommandWord = "INITZORUVUR ";
inline constexpr std::size_t InitBlockBytes = 13;
// The whole command text: the word and 26 hex digits.
inline constexpr std::size_t InitCommandLength = 38;

std::string BuildInitCommandText(std::uint32_t serialNumber, std::int16_t shortId,
                                 bool wideShortId);

} // namespace Calibration
