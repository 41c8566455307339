// A modem parameter set put into the simulated modem: its three device lists, its radio deck
// reply and its deck table, so that a parameter read over the link reads that set.
#pragma once

#include "sim_modem.h"

#include "params/modemparmimage.h"

#include <cstdint>
#include <string>

namespace SimModemImage {

// The radio deck reply of an image: header, radio section and `lines` channel lines.
std::string DeckReply(const ModemParmImage& image, int lines);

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

// The set sim_modem_server serves, on the built-in radio (DidararIVSpecial::InitRadioData
// must have run): the default banner's identity (serial number 564, comment "Lab unit 3"),
// station ID 30 "LAB3", channel 1 off its default frequencies, device settings off the
// factory defaults and tables of its own.
ModemParmImage ServedUnit();

} // namespace SimModemImage
