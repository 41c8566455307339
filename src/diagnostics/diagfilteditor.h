// The data side of the alarm and filter editor (formDiagFilt): the window's settings, the
// alarm and filter file it keeps, its working copies of the limits and the station filter,
// and the operations its buttons use. The window shows what this object holds: the station
// list (comboFilterIDs), the eight limit fields, the ID field (textFilterID) and the address
// field (textZovaAddr).
//
// Between commits list position k belongs to entry k of workingFilter, whose IpAddr holds
// that station's address; the StationId fields are rebuilt from the list on commit.
#pragma once

#include "diagnostics/alarmfilterfile.h"
#include "diagnostics/diagrecords.h"
#include "diagnostics/stationfilter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Diagnostics {

// A list of station IDs as a list box holds them: each item shows an ID, at most once, and
// one item (or none, -1) is selected.
class StationIdList {
public:
    // Appends an ID that is valid (1..1023, not 255) and not yet listed, then selects the item
    // holding the ID (also when it was listed already). An invalid ID is refused, with the
    // message "An ID of <id> is too Large of a Short ID!" or "An ID of <id> is an Invalid
    // Short ID!" when showMessage is set. Returns whether an item was appended.
    bool ValidateShortIdCombo(std::int16_t id, bool showMessage);
    // Removes the first item holding the ID; the selection stays at its position, or moves to
    // the new last item when it fell off the end (none when the list is empty). Returns
    // whether an item was removed.
    bool ReadComboNumber(std::int16_t id);

    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    // The ID of item k; 0 outside the list.
    std::int16_t ItemId(int k) const;
    // Position of the first item holding the ID; -1 when none.
    int Find(std::int16_t id) const;
    int ListIndex() const { return listIndex_; }
    // Selects item k (-1 for none); a position outside the list changes nothing.
    void SetListIndex(int k);
    const std::vector<std::int16_t>& Items() const { return items_; }

private:
    std::vector<std::int16_t> items_;
    int listIndex_ = -1;
};

// The alarm and filter file that section sectionName of the settings file names ("Alarm/Filter
// Filename"), by default "filter.dia" in the program's folder.
std::string AlarmFilterFileName(const std::string& fileName, const std::string& sectionName);
// Loads that file into the process-wide AlarmLimits and StationFilter: what the diagnostics,
// the link test and the Zova route work with from start-up on, whether or not the editor
// window is ever made.
void LoadAlarmFilterSettings(const std::string& fileName, const std::string& sectionName);

// The IPv4 loopback address as the address field values it (127.0.0.1).
inline constexpr double LoopbackAddressValue = 2130706433.0;

class DiagFilterEditor {
public:
    // ---- Window variables ----------------------------------------------------------------
    std::int16_t formLeft = 0;
    std::int16_t formTop = 0;
    bool wasLoaded = false;       // the editor window has been shown in this run
    std::string filterFileName;
    AlarmLimitSet workingLimits;
    StationFilterTable workingFilter;

    // ---- What the window shows ------------------------------------------------------------
    StationIdList comboFilterIDs;
    // textLoRssi, textHiRssi, textLoTemp, textHiTemp, textLoBatt, textHiBatt, textLoFwdP,
    // textHiFwdP: the field values, in AlarmLimitSet order.
    std::array<double, 8> limitFields{};
    double textFilterID = 1.0;
    double textZovaAddr = LoopbackAddressValue;
    // Set when an operation puts the focus on the ID field; the window moves the focus and
    // clears it.
    bool focusToFilterId = false;

    // ---- Settings and file ----------------------------------------------------------------
    // Reads "Left", "Top" and "Alarm/Filter Filename" (default: the program's folder and
    // "filter.dia") from section sectionName of the settings file, then loads the alarm and
    // filter file into AlarmLimits and StationFilter.
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName);
    // Only when the editor was shown in this run: writes the three settings and the alarm and
    // filter file from AlarmLimits and StationFilter. Returns false when a write failed (the
    // file failure has been reported to the operator).
    bool SaveFormParameters(const std::string& fileName, const std::string& sectionName);

    // The file into AlarmLimits and StationFilter (the working copies stay as they are).
    void ReadAlarmFilterFile(const std::string& fileName);
    // AlarmLimits and StationFilter into the file. A file that cannot be written is reported
    // in a message box and gives false.
    bool WriteAlarmFilterFile(const std::string& fileName);

    // ---- Station list ---------------------------------------------------------------------
    // Refills the list from workingFilter (IDs up to the first empty entry; IDs the list
    // refuses or already holds are dropped from the working copy too, so that every listed
    // station keeps its own address), keeps the selected position where it can and shows the
    // selected entry.
    void FillIdList();
    // The list into workingFilter (IDs by position, addresses kept, the rest emptied) and the
    // working copy whole into StationFilter, with its default entry.
    void CommitIdList();
    // Adds station tmpId with address tmpIpAddr, or gives a listed station that address; the
    // station becomes selected. A refused ID (0, 255, above 1023) is reported and changes
    // nothing.
    void AddIdAndIpToList(std::int32_t tmpId, double tmpIpAddr);
    // Removes the selected station; the addresses after it move up with their stations and the
    // default stays with its station (the entry before a removed default becomes the default).
    // Returns whether a station was removed.
    bool DeleteSelectedId();
    // Empties the list and sets every working entry to station 0, address 0 (default and count
    // as they are).
    void EraseIdAndIpList();
    // What selecting list position k shows: the ID field takes the item's ID and the address
    // field the entry's address (the loopback address when it has none). True when k is the
    // working copy's default entry.
    bool ShowListEntry(int k);

    // ---- Limits ---------------------------------------------------------------------------
    void ShowAlarmLimits(const AlarmLimitSet& limits);
    // The eight field values into limits in single precision (a value beyond single
    // precision leaves its limit as it was).
    void ReadAlarmLimits(AlarmLimitSet& limits) const;
    // List and limit fields into StationFilter and AlarmLimits (the limits clamped).
    void CommitEdits();
};

} // namespace Diagnostics
