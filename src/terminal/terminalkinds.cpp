/*
 * Turns a terminal's thisFormType into its fixed row of route, display mode, captions and settings
 * section, and builds a DDE topic from such a row; the line counters shared by the terminal
 * windows are defined here too.
 */
#include "terminal/terminalkinds.h"

#include <array>

std::int16_t TerminalRxLineNumber = 0;
std::int16_t TerminalTxLineNumber = 0;

namespace {

// The rows stand in the order of the TerminalKind values because KindInfo uses the value as the
// index: 3 must find UdpHex. A new kind goes at the place of its number, with TerminalKindCount
// raised to match.
constexpr std::array<TerminalKindInfo, TerminalKindCount> kKinds{{
    {TerminalKind::PrimaryAscii, false, TerminalRoute::Link, true, "Primary ASCII Terminal",
     "Primary Text Window", "Primary"},
    {TerminalKind::SecondaryAscii, true, TerminalRoute::Link, true, "Secondary ASCII Terminal",
     "Secondary Text Window", "Secondary"},
    {TerminalKind::TcpAscii, false, TerminalRoute::Tcp, true, "TCP ASCII Terminal",
     "TCP Socket Text Window", "Tcp"},
    {TerminalKind::UdpHex, false, TerminalRoute::Udp, false, "UDP Hex Terminal",
     "UDP Socket Hex Window", "Udp"},
    {TerminalKind::PrimaryHex, false, TerminalRoute::Link, false, "Primary Hex Terminal",
     "Primary Hex Window", "Primary"},
    {TerminalKind::SecondaryHex, true, TerminalRoute::Link, false, "Secondary Hex Terminal",
     "Secondary Hex Window", "Secondary"},
    {TerminalKind::TcpHex, false, TerminalRoute::Tcp, false, "TCP Hex Terminal",
     "TCP Socket Hex Window", "Tcp"},
    {TerminalKind::UdpAscii, false, TerminalRoute::Udp, true, "UDP ASCII Terminal",
     "UDP Socket Text Window", "Udp"},
}};

} // namespace

std::optional<TerminalKindInfo> KindInfo(std::int32_t thisFormType)
{
    if (thisFormType < 0 || thisFormType >= TerminalKindCount)
        return std::nullopt;
    return kKinds[static_cast<std::size_t>(thisFormType)];
}

std::string TerminalTopic(const TerminalKindInfo& info)
{
    // The ASCII and hex kinds of one route share a suffix, so TcpAscii and TcpHex both give
    // "EngTerminalTcp".
    return std::string(TerminalDdeTopic) + info.topicSuffix;
}
