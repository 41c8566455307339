// Rules of the external I/O test that need no window: which short IDs of the diagnostics
// station filter its remote list offers and when that list must be rebuilt, the bits of a
// unit's I/O configuration (Device 0 parameter 219), and what an output command's reply says.
#pragma once

#include "diagnostics/stationfilter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Calibration {

// Device 0 parameter 219: which external lines are outputs.
inline constexpr std::int16_t ExtIoParmNumber = 219;
inline constexpr std::int16_t IoLine1Output = 0x10;
inline constexpr std::int16_t IoLine2Output = 0x20;
inline constexpr std::int16_t IoBothOutputs = 0x30;

// The station IDs of entries 0 .. Count - 1 of the filter other than the local ID, in order.
std::vector<std::int16_t> RemoteIdCandidates(const StationFilterTable& filter, std::int16_t localId);

// The items a rebuild of the remote list holds for the candidates, in order: each valid
// short ID (1 .. 1023, not 255) once, at its first place.
std::vector<std::int16_t> RemoteListItems(const std::vector<std::int16_t>& candidates);

// What the reply text of an output command holds (exact letter case, anywhere in the text).
struct OutputReply {
    bool ok = false;          // ":Ok" or " Ok"
    bool notAnOutput = false; // "Not an output": the line is an input
};
OutputReply ClassifyOutputReply(const std::string& text);

// The output command of a line (1 or 2) for the wanted state: "EXT1S" / "EXT1C" ...
std::string OutputCommand(int line, bool on);

} // namespace Calibration
