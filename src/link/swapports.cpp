/*
 * Exchanges the settings of two link objects by way of plain copies, while the objects themselves
 * stay in place. SwapCommPorts first looks for a running job that forbids the swap, then has
 * SwapLinkSettings do the work and calls the follow-up. Within the swap the order matters: use and
 * settings of both links are read first, then both are closed, rewritten crosswise and reopened
 * where needed.
 */
#include "link/swapports.h"

#include "platform/dialogs.h"

#include <utility>

namespace ComGen {

// This list and the one in ApplySwappedSettings must name the same fields; a field missing from
// either would not be swapped.
SwappedSettings ReadSwappedSettings(const classComm& link)
{
    SwappedSettings s;
    s.portNumber = link.portNumber;
    s.baudRate = link.baudRate;
    s.dataBits = link.dataBits;
    s.parityStr = link.parityStr;
    s.stopBits = link.stopBits;
    s.dtrEnabled = link.dtrEnabled;
    s.txModeValue = link.txModeValue;
    s.tcpRemoteHost = link.tcpRemoteHost;
    s.tcpRemotePort = link.tcpRemotePort;
    s.tcpUseIpPort = link.tcpUseIpPort;
    s.tcpUseZovaPort = link.tcpUseZovaPort;
    s.udpRemoteHost = link.udpRemoteHost;
    s.udpRemotePort = link.udpRemotePort;
    s.udpUseIpPort = link.udpUseIpPort;
    return s;
}

void ApplySwappedSettings(classComm& link, const SwappedSettings& s)
{
    link.portNumber = s.portNumber;
    link.baudRate = s.baudRate;
    link.dataBits = s.dataBits;
    link.parityStr = s.parityStr;
    link.stopBits = s.stopBits;
    link.dtrEnabled = s.dtrEnabled;
    link.txModeValue = s.txModeValue;
    link.tcpRemoteHost = s.tcpRemoteHost;
    link.tcpRemotePort = s.tcpRemotePort;
    // The link is closed here, so the restores only bring the working TCP routing, host and
    // ports in line with the new settings.
    link.tcpUseIpPort = s.tcpUseIpPort;
    link.RestoreTcpUseIpPort();
    link.tcpUseZovaPort = s.tcpUseZovaPort;
    link.RestoreTcpUseZovaPort();
    link.udpRemoteHost = s.udpRemoteHost;
    link.udpRemotePort = s.udpRemotePort;
    link.udpUseIpPort = s.udpUseIpPort;
    // Comes after the UDP assignments because it takes the host, port and switch from the fields
    // just written.
    link.OverrideUdpUseIpPort(link.udpRemoteHost, link.udpRemotePort, SwapUdpLocalPort,
                              link.udpUseIpPort, 0);
}

bool LinkInUse(classComm& link)
{
    if (link.AnyCommFormRegistered() || link.comPortOpen)
        return true;
    // An earlier connection counts only while one of the TCP routings is still switched on.
    return (link.tcpUseIpPort || link.tcpUseZovaPort) && link.GetTcpWasConnected();
}

void SwapLinkSettings(classComm& primary, classComm& secondary)
{
    if (&primary == &secondary)
        return;
    // Use is read before the ports are closed, since an open port is one of its signs.
    const bool primaryInUse = LinkInUse(primary);
    const SwappedSettings fromSecondary = ReadSwappedSettings(secondary);
    const bool secondaryInUse = LinkInUse(secondary);
    const SwappedSettings fromPrimary = ReadSwappedSettings(primary);

    // Both links close before either gets new settings, so a port that one gives up is free when
    // the other opens it.
    primary.CloseCommPort();
    secondary.CloseCommPort();

    ApplySwappedSettings(primary, fromSecondary);
    ApplySwappedSettings(secondary, fromPrimary);

    // Use belongs to the object, not to the settings: if only the Primary link was in use, only it
    // reopens, now with the Secondary link's former settings.
    if (primaryInUse)
        primary.OpenCommPort(true);
    if (secondaryInUse)
        secondary.OpenCommPort(true);
}

std::string SwapRefusal(const classComm& primary, const classComm& secondary)
{
    return LinkChangeRefusal(&primary, &secondary);
}

std::string LinkChangeRefusal(const classComm* primary, const classComm* secondary)
{
    // The Primary link is asked first, so when both are busy the message names its job alone.
    for (const auto& [link, name] : {std::pair{primary, "Primary"}, {secondary, "Secondary"}}) {
        if (link == nullptr)
            continue;
        const std::string job = link->RunningJob();
        if (!job.empty())
            return "The Comm Ports cannot be swapped while \"" + job + "\" is running on the " +
                   name + " Comm Port.\r\nSwap them when it has finished.";
    }
    return {};
}

void ShowSwapRefusal(const std::string& refusal)
{
    Platform::MsgBox(refusal, Platform::MsgButtons::OK, Platform::MsgIcon::Exclamation, SwapRefusedTitle);
}

bool SwapCommPorts(const std::function<void()>& afterSwap)
{
    if (const std::string refusal = SwapRefusal(PrimaryComm(), SecondaryComm()); !refusal.empty()) {
        ShowSwapRefusal(refusal);
        return false;
    }
    SwapLinkSettings(PrimaryComm(), SecondaryComm());
    // An empty function must not be called, as that would throw after the swap has been made.
    if (afterSwap)
        afterSwap();
    return true;
}

} // namespace ComGen
