// The port settings of both link objects as the port settings window offers and writes
// them: the lists it offers, how a configured value finds its entry, and the write of both
// pages and the advanced settings into the links (with the close and reopen of links in use).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class classComm;

namespace PortSettings {

// The modem's Zova port, which the remote-port field shows while "Zova Port" is chosen.
inline constexpr std::int32_t ZovaPort = 6666;
// Com ports offered ("Com1" .. "Com32").
inline constexpr int ComPortCount = 32;

// Baud rates and data bits offered for a link; the engineering build offers more.
std::vector<std::int32_t> BaudRateEntries(bool engineerMode);
std::vector<std::int32_t> DataBitsEntries(bool engineerMode);
// The QSP baud rates (always all twelve).
const std::array<std::int32_t, 12>& QspBaudRateEntries();
// Parity entries and transmit modes 0..6, as the lists show them.
const std::array<const char*, 3>& ParityTexts();
const std::array<const char*, 7>& TxModeTexts();

// Position of the first entry equal to value, else of the last entry (-1 for no entries).
int IndexOrLast(const std::vector<std::int32_t>& entries, std::int32_t value);
// Position of the parity entry with the same first letter (any case), else the last.
int ParityIndex(std::string_view parityStr);
// Position of a transmit mode in the mode list; modes outside it show as 1.
int TxModeIndex(std::int32_t txModeValue);

// What one link's page holds.
struct LinkPage {
    std::int16_t portNumber = 1; // 1..32, 0 when the page had no Com port selected
    std::int32_t baudRate = 9600;
    std::int16_t dataBits = 8;
    std::string parityStr = "N";
    std::int16_t stopBits = 1;
    bool dtrEnabled = false;
    std::int32_t txModeValue = 1;
    std::string host = "127.0.0.1";
    std::int32_t remotePort = 23; // the remembered port, not the field's 6666
    bool useIpPort = false;
    bool useZovaPort = false;
};

// What the advanced page holds (both links get the same).
struct AdvancedPage {
    bool ignoreDCD = true;
    double dcdTimeoutTime = 1.5;
    double syncChar = 186;
    double escChar = 218;
    double ctsTimeoutTime = 1.0;
    double responseSeconds = 1.5;
    std::int32_t qspBaudRate = 9600;
};

// The network response time in milliseconds: the seconds x 1000 to the nearest whole
// number, at least 1500 and at most 32767 (the most the link holds).
std::int16_t ResponseIntervalMs(double seconds);

// Writes a page into a link: the serial settings, host and ports, then the port choice
// (with the link's restore of each routing flag).
void WritePage(classComm& link, const LinkPage& page);
void WriteAdvanced(classComm& link, const AdvancedPage& page);

// Whether writing the page would lead the link to another place: another Com port, another
// choice among Com, IP and Zova port, another host, or another IP port number (and, while
// the link routes over UDP, another UDP host or port). What a job over the link talks to
// changes then; framing, rates and the advanced settings leave it where it is.
bool LeadsElsewhere(const classComm& link, const LinkPage& page);

// OK's work once the Com ports differ: closes each link in use, writes both pages and the
// advanced settings, and opens again each link that was in use.
void ApplyToLinks(classComm& primary, classComm& secondary, const LinkPage& primaryPage,
                  const LinkPage& secondaryPage, const AdvancedPage& advanced);

} // namespace PortSettings
