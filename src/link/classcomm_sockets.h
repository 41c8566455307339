// What the TCP, UDP and ICMP sides of the link object share (classcomm_tcp.cpp,
// classcomm_udp.cpp, classcomm_icmp.cpp): the close sequence of a socket control and the
// messages of socket failures.
#pragma once

#include "link/commsubscriber.h"
#include "platform/socketcontrol.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CommSockets {

inline constexpr int kReadMax = 20480;      // one read takes at most this many characters
inline constexpr std::int32_t kZovaPort = 6666;

// The control's closing operations, in their order; errors are cleared.
void CloseSequence(Platform::SocketControl* control);

// The control's port in its signed 16-bit form; false (nothing written) when the port is
// outside 0..65535.
bool WriteRemotePort(Platform::SocketControl* control, std::int32_t port);
bool WriteLocalPort(Platform::SocketControl* control, std::int32_t port);
// A port read back from the control, 0..65535; 0 when it cannot be read.
std::int32_t ReadPort(const std::optional<std::int16_t>& port);

// The text whose characters are the byte values of tmpBuf(0 .. tmpLen-1) (as far as the
// buffer reaches).
std::string BufferText(const std::vector<std::uint8_t>& tmpBuf, std::int32_t tmpLen);
// The first tmpLen characters of a text (none for a count of 0 or less).
std::string_view FirstChars(std::string_view text, std::int32_t tmpLen);

// "Socket Error" boxes.
void ShowUnableToConnect(const std::string& reason = {});
void ShowCouldNotListen(const std::string& reason);
void ShowCouldNotClose(const std::string& reason);
// An error event of a control: the number, " - " and the text, titled with the program's
// name.
void ShowErrorEvent(std::int16_t number, const std::string& text);

} // namespace CommSockets
