// What the program knows of each deck type without asking a modem: the built-in tune
// points of its ten ranges, which ranges are offered, and the default RSSI table.
#pragma once

#include "radio/radspecs.h"

#include <array>
#include <cstdint>

using RssiTableArray = std::array<std::int16_t, 256>;

namespace InfoM610 {
// Level (positive dB) per raw RSSI count of an uncalibrated deck; filled at start-up.
extern RssiTableArray DefaultRssiTable;
// Writes deck type 0's tune points into specs and sets its availability flags.
void InitTuneTable(RadSpecs& specs);
// Overwrites all 256 entries with the deck type's default RSSI curve.
void FillRssiTable(RssiTableArray& table);
} // namespace InfoM610

namespace InfoM620 {
extern RssiTableArray DefaultRssiTable;
void InitTuneTable(RadSpecs& specs);
void FillRssiTable(RssiTableArray& table);
} // namespace InfoM620

namespace InfoM690 {
extern RssiTableArray DefaultRssiTable;
void InitTuneTable(RadSpecs& specs);
void FillRssiTable(RssiTableArray& table);
} // namespace InfoM690

// The default RSSI table of a deck type: M620 for 1, M690 for 2, M610 for 0 and any other.
const RssiTableArray& DefaultRssiTableOf(std::int32_t radioType);
