// The calibration tables a modem keeps with its parameters (RSSI, RSSI temperature
// correction, forward power) and the module Tables that builds, clears, compares and
// validates them.
#pragma once

#include "radio/radspecs.h"

#include <array>
#include <cstdint>
#include <string>

struct CalibrationTables {
    std::int16_t NumTablesPresent = 0; // a usable set has 1..3
    std::int32_t RssiTableID = 0;      // age stamp, days from 2000-01-01; 0 = no table
    std::int32_t RssiTempTableID = 0;
    std::int32_t PwrTableID = 0;
    // Raw RSSI count -> received level as positive dB (130 = -130 dBm).
    std::array<std::int16_t, 256> RssiTable{};
    // Cell (RssiBin R, TempBin T) is element T * 16 + R; each a signed byte held as 0..255.
    std::array<std::int16_t, 256> RssiTempTable{};
    // Raw forward-power count -> tenths of a watt.
    std::array<std::int16_t, 256> PwrTable{};
    double TablesCrc = 0.0; // unsigned 32-bit CRC received with the deck table block
    bool TablesValid = false;

    bool operator==(const CalibrationTables&) const = default;
};

// Index of cell (RssiBin r, TempBin t) in CalibrationTables::RssiTempTable.
constexpr int RssiTempCell(int rssiBin, int tempBin) { return tempBin * 16 + rssiBin; }

// Which table Tables::ClearTable clears.
enum TableKind : std::int16_t {
    TableKindRssi = 0,
    TableKindRssiTemp = 1,
    TableKindPower = 2,
};

namespace Tables {

// Builds RssiTable (and stamps RssiTableID with today) from six calibration points.
void BuildRssiTable(CalibrationTables& tables, const RssiCalPoints& points);
// Finds the A/D point of every RSSI calibration point of specs in tables.RssiTable.
void LocateRssiPoints(RadSpecs& specs, const CalibrationTables& tables);
// Finds the A/D point of every power calibration point of specs in tables.PwrTable.
void LocatePowerPoints(RadSpecs& specs, const CalibrationTables& tables);
// Sorts the compensation grid of specs and computes its deltas against the RSSI table in
// force (tables' own, or the deck type's default table when tables holds none).
void BuildTempCompPoints(const CalibrationTables& tables, RadSpecs& specs);
// Builds the temperature table into tables and into specs.RssiTempComp.RssiTempTable.
void BuildRssiTempTable(CalibrationTables& tables, RadSpecs& specs);
// Copies tables.RssiTempTable into specs.RssiTempComp.RssiTempTable.
void CopyTableBlock(RadSpecs& specs, const CalibrationTables& tables);
// Clears one table and its ID; any other kind changes nothing.
void ClearTable(CalibrationTables& tables, std::int16_t kind);
// True when a and b differ; appends "Table:<field>" CR LF for the first difference.
bool CompareTables(const CalibrationTables& a, const CalibrationTables& b,
                   std::string& report);
// True when the record holds a usable set of tables.
bool ValidateTables(const CalibrationTables& tables);

} // namespace Tables

namespace DidararIVSynthesizer {

// The raw RSSI count 0..255 at which the RSSI table in force reaches level (raw RSSI scale).
std::int16_t DbmToRssiCount(const CalibrationTables& tables, const RadSpecs& specs,
                            std::int16_t level);

} // namespace DidararIVSynthesizer
