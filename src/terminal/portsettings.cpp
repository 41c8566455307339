/*
 * Supplies the choices for a port settings dialog, maps stored values to list positions, and
 * writes the edited pages into the two link objects. ApplyToLinks is the path for a full change:
 * it closes both links, writes the pages and then reopens those that were in use. LeadsElsewhere
 * changes nothing and must be asked before the pages are written, since it compares a page with
 * the link's current values.
 */
#include "terminal/portsettings.h"

#include "foundation/convert.h"
#include "link/classcomm.h"
#include "link/swapports.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace PortSettings {

namespace {

struct Entry {
    std::int32_t value;
    bool engineeringOnly;
};

constexpr std::array<Entry, 12> kBaudRates{{{110, true},
                                            {300, true},
                                            {1200, false},
                                            {2400, false},
                                            {4800, false},
                                            {9600, false},
                                            {14400, true},
                                            {19200, false},
                                            {28800, true},
                                            {38400, false},
                                            {57600, true},
                                            {115200, false}}};

constexpr std::array<Entry, 5> kDataBits{{{4, true}, {5, true}, {6, true}, {7, false}, {8, false}}};

// Keeps the table order, so the positions depend on engineerMode; an index is valid only for a
// list built with the same flag.
template <std::size_t N>
std::vector<std::int32_t> Offered(const std::array<Entry, N>& entries, bool engineerMode)
{
    std::vector<std::int32_t> out;
    for (const Entry& entry : entries)
        if (engineerMode || !entry.engineeringOnly)
            out.push_back(entry.value);
    return out;
}

} // namespace

std::vector<std::int32_t> BaudRateEntries(bool engineerMode)
{
    return Offered(kBaudRates, engineerMode);
}

std::vector<std::int32_t> DataBitsEntries(bool engineerMode)
{
    return Offered(kDataBits, engineerMode);
}

const std::array<std::int32_t, 12>& QspBaudRateEntries()
{
    static constexpr std::array<std::int32_t, 12> kRates{110,   300,   1200,  2400,  4800,  9600,
                                                         14400, 19200, 28800, 38400, 57600, 115200};
    return kRates;
}

const std::array<const char*, 3>& ParityTexts()
{
    static constexpr std::array<const char*, 3> kTexts{"None", "Odd", "Even"};
    return kTexts;
}

const std::array<const char*, 7>& TxModeTexts()
{
    static constexpr std::array<const char*, 7> kTexts{
        "Sync/Esc with No HS",          "Buffered with No HS",
        "Sync/Esc with RTS/CTS HS",     "Buffered with RTS/CTS HS",
        "Sync/Esc with Flow Control HS", "Buffered with Flow Control HS",
        "Lumenwave Zova"};
    return kTexts;
}

// With engineer mode off, a stored 14400 is not in the baud list and selects the last entry,
// 115200, at index 6. An empty list gives -1.
int IndexOrLast(const std::vector<std::int32_t>& entries, std::int32_t value)
{
    const auto found = std::find(entries.begin(), entries.end(), value);
    if (found != entries.end())
        return static_cast<int>(found - entries.begin());
    return static_cast<int>(entries.size()) - 1;
}

// Compares just the first letter, ignoring case: "odd" gives 1. Empty or unmatched text gives 2,
// "Even".
int ParityIndex(std::string_view parityStr)
{
    const auto& texts = ParityTexts();
    if (!parityStr.empty()) {
        const int first = std::toupper(static_cast<unsigned char>(parityStr.front()));
        for (std::size_t k = 0; k < texts.size(); ++k)
            if (texts[k][0] == first)
                return static_cast<int>(k);
    }
    return static_cast<int>(texts.size()) - 1;
}

int TxModeIndex(std::int32_t txModeValue)
{
    if (txModeValue >= 0 && txModeValue < static_cast<std::int32_t>(TxModeTexts().size()))
        return txModeValue;
    return 1;
}

// The floor is 1.5 seconds and the ceiling is the largest 16-bit value: 0.5 gives 1500, 2.25 gives
// 2250 and 40 gives 32767. A non-finite input counts as 0 and so gives 1500.
std::int16_t ResponseIntervalMs(double seconds)
{
    double ms = std::isfinite(seconds) ? Convert::RoundHalfEven(seconds * 1000.0) : 0.0;
    ms = std::clamp(ms, 1500.0, 32767.0);
    return static_cast<std::int16_t>(ms);
}

void WritePage(classComm& link, const LinkPage& page)
{
    link.portNumber = page.portNumber;
    link.baudRate = page.baudRate;
    link.dataBits = page.dataBits;
    link.parityStr = page.parityStr;
    link.stopBits = page.stopBits;
    link.dtrEnabled = page.dtrEnabled;
    link.txModeValue = page.txModeValue;
    link.tcpRemoteHost = page.host;
    link.udpRemoteHost = page.host;
    link.tcpRemotePort = page.remotePort;
    // LeadsElsewhere relies on this 0: for a link that uses UDP, it treats another remote port as
    // a change.
    link.udpRemotePort = 0;
}

namespace {

void WritePortChoice(classComm& link, const LinkPage& page)
{
    link.tcpUseIpPort = page.useIpPort;
    link.RestoreTcpUseIpPort();
    link.tcpUseZovaPort = page.useZovaPort;
    link.RestoreTcpUseZovaPort();
}

// A value that CInt cannot convert keeps the current character, while one that converts is
// limited, so 300 becomes 255.
std::int16_t CharValue(double value, std::int16_t current)
{
    const auto rounded = Convert::CInt(value);
    if (!rounded)
        return current;
    return static_cast<std::int16_t>(std::clamp<std::int16_t>(*rounded, 0, 255));
}

} // namespace

void WriteAdvanced(classComm& link, const AdvancedPage& page)
{
    link.ignoreDCD = page.ignoreDCD;
    link.dcdTimeoutTime = page.dcdTimeoutTime;
    link.syncChar = CharValue(page.syncChar, link.syncChar);
    link.escChar = CharValue(page.escChar, link.escChar);
    link.ctsTimeoutTime = page.ctsTimeoutTime;
    link.ipResponseInterval = ResponseIntervalMs(page.responseSeconds);
    link.qspBaudRate = page.qspBaudRate;
}

bool LeadsElsewhere(const classComm& link, const LinkPage& page)
{
    if (page.useIpPort != link.tcpUseIpPort || page.useZovaPort != link.tcpUseZovaPort)
        return true;
    // For a TCP connection the serial port number plays no part, and the remote port counts only
    // with useIpPort.
    if (page.useIpPort || page.useZovaPort)
        return page.host != link.tcpRemoteHost || (page.useIpPort && page.remotePort != link.tcpRemotePort);
    if (link.udpUseIpPort && (page.host != link.udpRemoteHost || link.udpRemotePort != 0))
        return true;
    return page.portNumber != link.portNumber;
}

void ApplyToLinks(classComm& primary, classComm& secondary, const LinkPage& primaryPage,
                  const LinkPage& secondaryPage, const AdvancedPage& advanced)
{
    // The in-use state is read before closing, as it decides below whether the link is opened
    // again.
    const bool primaryInUse = ComGen::LinkInUse(primary);
    primary.CloseCommPort();
    const bool secondaryInUse = ComGen::LinkInUse(secondary);
    secondary.CloseCommPort();

    WritePage(primary, primaryPage);
    WritePage(secondary, secondaryPage);
    WritePortChoice(primary, primaryPage);
    WritePortChoice(secondary, secondaryPage);
    WriteAdvanced(primary, advanced);
    WriteAdvanced(secondary, advanced);

    // Reopening waits until both links are closed and rewritten. If the pages swap the two port
    // numbers, the primary would otherwise try to open a port that the secondary still holds.
    if (primaryInUse)
        primary.OpenCommPort(true);
    if (secondaryInUse)
        secondary.OpenCommPort(true);
}

} // namespace PortSettings
