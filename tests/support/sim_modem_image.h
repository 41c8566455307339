// A modem parameter set put into the simulated modem: its three device lists, its radio deck
// reply and its deck table, so that a parameter read over the link reads that set.
#pragma once

#include "sim_modem.h"

#include "modem/records.h"
#include "params/modemparmimage.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace SimModemImage {

// A device list as the simulated modem keeps it: (number, value) pairs.
std::vector<std::pair<int, int>> Pairs(const ParmList& list);

// The radio deck reply of an image: header, radio section and `lines` channel lines.
std::string DeckReply(const ModemParmImage& image, int lines);

// The image's three device lists (devices 0, 1 and 2) as the simulated modem keeps them.
std::map<int, std::vector<std::pair<int, int>>> DeviceLists(const ModemParmImage& image);

// Gives the simulated modem the image's three device lists.
void LoadDeviceLists(SimModem& sim, const ModemParmImage& image);

// Gives the simulated modem the image's RSSI and power tables as its deck table.
void LoadDeckTable(SimModem& sim, const ModemParmImage& image);

// The identity the lab unit on the cable reports: a Zoruvur-MX 2.<minor>, short ID 1,
// comment "Lab unit 3".
void SetLabUnitIdentity(ModemIdentity& id, std::int16_t minor, double versionNumber);

// The lab unit's station ID and RSSI and power tables of its own.
void SetLabUnitTables(ModemParmImage& image);

// The device lists, a radio deck of one channel line and the deck table.
void Load(SimModem& sim, const ModemParmImage& image);

// What the simulated modem's factory-defaults command puts back: the image's device lists,
// comment, CWID and short ID.
void LoadFactoryState(SimModem& sim, const ModemParmImage& factory);

// The lab unit's set on the working radio (DidararIVSpecial::InitRadioData must have run):
// the factory defaults with the default banner's identity ("Zoruvur-MX v2.10.05", comment
// "Lab unit 3"), device settings that differ from the factory defaults (origin address 1,
// TX time-out 33, slave, data forward timer 5, DTE rates 13 and 14) and its own tables.
ModemParmImage LabUnit();

// The set sim_modem_server serves: the lab unit with the banner's serial number (564) and
// channel 1 off its default frequencies.
ModemParmImage ServedUnit();

} // namespace SimModemImage
