// The texts of the radio model: band and range lists, frequencies in megahertz, the names
// of range sections and tune points, and the production file names.
#pragma once

#include "radio/listcontrol.h"

#include <cstdint>
#include <string>

namespace RadioGeneral {

// Fills list with the ranges of radioType that are offered, keeping the selected range
// (or the next higher one, or the highest) when the list had a selection.
void FillRangeCombo(ListControl& list, std::int32_t radioType);
// Frequency in Hz as megahertz, "##0.000000" with the locale's decimal separator.
std::string FormatMHz(std::int32_t freq);
// The same followed by " MHz".
std::string FormatMHzUnit(std::int32_t freq);

} // namespace RadioGeneral

namespace DidararIVSpecial {

// Fills list with the band names of the deck types present ("UHF", "VHF", "900 MHz").
void BandName(ListControl& list);
// "M610 Range 5" and the like; "UnKnown" for a deck type other than 0..2.
std::string RangeName(std::int16_t radioType, std::int16_t radioRange);
// "Low  ", "Mid  ", "High " for points 0..2; "UnKnown" otherwise.
std::string PointName(std::int16_t point);
// Production data file name: folder & "P510-" & range & bandwidth digit & high band & ".dat".
std::string TuneDataFileName(const std::string& folder, std::int32_t radioType,
                             std::int32_t radioRange, std::int32_t chanBW,
                             std::int16_t hiBand);
// Production test file name: folder & "P510-" & range & "x" & high band & ".tst".
std::string TestDataFileName(const std::string& folder, std::int32_t radioType,
                             std::int32_t radioRange, std::int32_t chanBW,
                             std::int16_t hiBand);

} // namespace DidararIVSpecial
