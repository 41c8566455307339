// The swap of the two link objects' settings: everything that talked through the Primary
// link goes through the port, host or socket the Secondary link had, and the other way
// round. The objects stay where they are, so every window keeps its subscriptions.
#pragma once

#include "link/classcomm.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ComGen {

// The settings a swap exchanges, in the order they are applied. Everything else (DCD and
// CTS time-outs, sync and escape characters, IP response interval, QSP rate, local ports,
// ICMP settings, forced-open state, subscriptions, statistics) stays with its object.
struct SwappedSettings {
    std::int16_t portNumber = 1;
    std::int32_t baudRate = 9600;
    std::int16_t dataBits = 8;
    std::string parityStr = "n";
    std::int16_t stopBits = 1;
    bool dtrEnabled = false;
    std::int32_t txModeValue = 1;
    std::string tcpRemoteHost;
    std::int32_t tcpRemotePort = 23;
    bool tcpUseIpPort = false;
    bool tcpUseZovaPort = false;
    std::string udpRemoteHost;
    std::int32_t udpRemotePort = 23;
    bool udpUseIpPort = false;
};

// The local UDP port the swap opens with, whatever the object's own udpLocalPort.
inline constexpr std::int32_t SwapUdpLocalPort = 23;

SwappedSettings ReadSwappedSettings(const classComm& link);
// Writes the settings into a closed link and brings its working TCP and UDP routing in line
// (the UDP step opens the link and its socket when either routing is on).
void ApplySwappedSettings(classComm& link, const SwappedSettings& settings);

// A link counts as in use when a window keeps it open (or it is forced open), its port is
// open, or it routes over TCP and its socket has been connected.
bool LinkInUse(classComm& link);

// Exchanges the settings of the two objects: closes both, gives each the other's settings
// and reopens each one that was in use before. A link that fails to reopen reports it
// itself; the swap goes on.
void SwapLinkSettings(classComm& primary, classComm& secondary);

// Why the two links may not be swapped now: the message naming the job that a window runs
// over either of them (CommSubscriber::LinkJob) and its link; "" when both are free.
std::string SwapRefusal(const classComm& primary, const classComm& secondary);
// The same for a change that leads only some of the links elsewhere (the port settings
// window's OK): nullptr for a link the change leaves where it leads.
std::string LinkChangeRefusal(const classComm* primary, const classComm* secondary);
// Shows a refusal of SwapRefusal or LinkChangeRefusal to the operator.
void ShowSwapRefusal(const std::string& refusal);

// The operator's swap of PrimaryComm and SecondaryComm. While a window has a job under way
// over either link, the swap is refused with a message that names the job, and nothing
// changes: the job ends with the modem it began with. Otherwise the settings are exchanged
// and afterSwap runs (the main window refreshes its port panel and lets the active window
// re-check its link). Returns whether the swap was made.
inline constexpr const char* SwapRefusedTitle = "Swap Comm Ports";
bool SwapCommPorts(const std::function<void()>& afterSwap = {});

// A window whose activation re-checks the link it works on (the modem and port windows):
// after a swap the main window runs Form_Activate again on the active child when it is one.
class LinkCheckingWindow {
public:
    virtual ~LinkCheckingWindow() = default;
    virtual void Form_Activate() = 0;
};

} // namespace ComGen
