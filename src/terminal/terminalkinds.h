// The eight kinds of terminal window and the two line counters they share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The value of a terminal's thisFormType.
enum class TerminalKind : std::int32_t {
    PrimaryAscii = 0,
    SecondaryAscii = 1,
    TcpAscii = 2,
    UdpHex = 3,
    PrimaryHex = 4,
    SecondaryHex = 5,
    TcpHex = 6,
    UdpAscii = 7,
};

inline constexpr int TerminalKindCount = 8;

// How a kind reaches its modem.
enum class TerminalRoute {
    Link, // whatever route its link object's settings select, normally the serial port
    Tcp,  // the TCP socket of the Primary link
    Udp,  // the UDP socket of the Primary link
};

struct TerminalKindInfo {
    TerminalKind kind;
    bool secondaryLink;      // SecondaryComm, else PrimaryComm
    TerminalRoute route;
    bool asciiMode;          // text display and entry, else hex bytes
    const char* title;       // window caption
    const char* section;     // settings section
    const char* topicSuffix; // follows "EngTerminal" in the DDE topic
};

// The row of a kind; std::nullopt for a value outside 0..7.
std::optional<TerminalKindInfo> KindInfo(std::int32_t thisFormType);

// The DDE topic every terminal starts from, and a kind's own topic.
inline constexpr const char* TerminalDdeTopic = "EngTerminal";
std::string TerminalTopic(const TerminalKindInfo& info);

// Process-wide counters of all terminal windows: QSP monitor lines (0..999) and sent text
// lines (0..999) or hex blocks (0..255). Every terminal's load resets both; other windows
// read and reset TerminalRxLineNumber too.
extern std::int16_t TerminalRxLineNumber;
extern std::int16_t TerminalTxLineNumber;
