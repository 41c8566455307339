// What the restore after programming may learn from the values the modem refused: whether a
// read-back's differences are all explained by them (then the same restore would only be
// refused again).
#pragma once

#include <string_view>

namespace ProgFlashRefusals {

// Whether a refused restore step ("CWID = 30,\"LAB3\"", "DEV0:014 = 004", "Radio Settings",
// "Channel 3", "Table Block 2") accounts for one line of the read-back report
// ("CWID = 30,\"LAB3\" / 30,\"LAB\"", "Tune:PwrCalAdj", "Freq:TxFreq(3)", "Table:PwrTable"):
// a named value by its name, the radio settings block by the tuning values, a channel's block
// by that channel's values, a table block by the tables.
bool RefusalExplains(std::string_view refused, std::string_view reportLine);

// True when every line of the read-back report is accounted for by a refused step: nothing
// but what the modem refused differs (an empty report, where nothing differs, included).
bool OnlyRefusedValuesDiffer(std::string_view report, std::string_view refused);

} // namespace ProgFlashRefusals
