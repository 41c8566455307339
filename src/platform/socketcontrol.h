// The socket control: what a link object expects of one Internet socket.
//
// One control is a TCP stream socket (a client connection, or a server socket that listens
// and then takes over the connection it accepts), a UDP datagram socket, or an ICMP socket,
// by its socket type. Its members mirror the socket component the link was written for:
// address family, protocol, socket type, blocking mode, host name and address, remote and
// local port, the connected state, the local and peer endpoints, accept, connect, listen,
// open, read, write, the closing operations and six events.
//
// Ports are signed 16-bit at this boundary, as the link has always held them: port 40000 is
// -25536 here. ToControlPort and FromControlPort convert.
//
// Every operation that can fail reports it (false, std::nullopt or a non-zero result) and
// leaves an error number and text in LastError() / LastErrorText() until ClearError() or the
// next failure; nothing throws. Error numbers are the component's (24000 + the classic socket
// error code: 24061 connection refused, 24060 timed out, 24053 connection aborted, ...), mapped
// from Qt's and the system's errors in one table. Events are raised from the event loop,
// never from inside a call made on the control.
//
// Bytes are chars: one char per byte value 0..255.
//
// The real control (CreateRealSocketControl) stands on QTcpSocket / QTcpServer, QUdpSocket and,
// for ICMP, a raw socket, else Linux's unprivileged ICMP datagram socket with the 20-byte IP
// header put back in front of every received message; when neither may be opened, Open fails
// with a message saying that ping needs CAP_NET_RAW or net.ipv4.ping_group_range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Values of the members set at binding.
inline constexpr int sckAddressFamilyInternet = 2;
inline constexpr int sckProtocolDefault = 0;
inline constexpr int sckProtocolIcmp = 1;
inline constexpr int sckTypeStream = 1;
inline constexpr int sckTypeDatagram = 2;
inline constexpr int sckTypeRaw = 3;

// Error numbers the link and its windows look at.
inline constexpr std::int16_t sckErrPermissionDenied = 24013;
inline constexpr std::int16_t sckErrInvalidArgument = 24022;
inline constexpr std::int16_t sckErrMessageTooLong = 24040;
inline constexpr std::int16_t sckErrAddressInUse = 24048;
inline constexpr std::int16_t sckErrAddressNotAvailable = 24049;
inline constexpr std::int16_t sckErrConnectionAborted = 24053;
inline constexpr std::int16_t sckErrAlreadyConnected = 24056;
inline constexpr std::int16_t sckErrNotConnected = 24057;
inline constexpr std::int16_t sckErrTimedOut = 24060;
inline constexpr std::int16_t sckErrConnectionRefused = 24061;
inline constexpr std::int16_t sckErrHostNotFound = 25001;

// A port as the control holds it: 32768..65535 become negative. std::nullopt outside
// -32768..65535.
std::optional<std::int16_t> ToControlPort(std::int32_t port);
// A port read from the control as 0..65535.
std::int32_t FromControlPort(std::int16_t port);

class SocketControl {
public:
    // The control's events. Each may be empty. They are called on the event loop's thread.
    struct Events {
        std::function<void(std::int16_t handle)> onAccept;  // a connection waits (listening)
        std::function<void()> onConnect;                    // the connection is up
        std::function<void()> onDisconnect;                 // the peer closed the connection
        std::function<void(std::int16_t number, const std::string& text)> onError;
        std::function<void()> onRead;                       // data waits to be read
        std::function<void()> onWrite;                      // written data has left
    };

    virtual ~SocketControl() = default;

    virtual void SetEvents(Events events) = 0;

    // Binding members. Address family 2 only; protocol 0 or 1; socket type 1, 2 or 3.
    // Changing them closes the socket.
    virtual bool SetAddressFamily(int family) = 0;
    virtual int AddressFamily() const = 0;
    virtual bool SetProtocol(int protocol) = 0;
    virtual int Protocol() const = 0;
    virtual bool SetSocketType(int type) = 0;
    virtual int SocketType() const = 0;

    // Blocking mode: a blocking connect waits for the outcome before it returns.
    virtual bool SetBlocking(bool blocking) = 0;
    virtual bool Blocking() const = 0;

    // The remote endpoint: a host name (or dotted address) and an address. Setting one
    // replaces the other; the address of a name is looked up when it is needed.
    virtual bool SetHostName(const std::string& name) = 0;
    virtual std::optional<std::string> HostName() = 0;
    virtual bool SetHostAddress(const std::string& address) = 0;
    virtual std::optional<std::string> HostAddress() = 0;

    // 0 means any. Used at the next connect, listen or open (and, for datagrams, each write).
    virtual bool SetRemotePort(std::int16_t port) = 0;
    virtual std::optional<std::int16_t> RemotePort() = 0;
    virtual bool SetLocalPort(std::int16_t port) = 0;
    virtual std::optional<std::int16_t> LocalPort() = 0;

    // True only while a stream connection is up.
    virtual bool IsConnected() const = 0;

    virtual std::optional<std::string> LocalName() = 0;
    virtual std::optional<std::string> LocalAddress() = 0;
    // The connected peer, or the sender of the datagram read last.
    virtual std::optional<std::string> PeerName() = 0;
    virtual std::optional<std::string> PeerAddress() = 0;
    virtual std::optional<std::int16_t> PeerPort() = 0;

    // Takes over the waiting connection of an accept event (the listening socket closes) and
    // raises the connect event.
    virtual bool SetAccept(std::int16_t handle) = 0;
    // Starts a stream connection to the host and remote port; completion is the connect event.
    virtual bool Connect() = 0;
    // Stream: listens on the local port (every interface). While the host names a
    // particular host (not "" or "0.0.0.0"), a connection from any other address is closed at
    // once, without an accept event. Datagram and raw: opens on the local port.
    // 0 on success, else the error number.
    virtual std::int16_t Listen() = 0;
    virtual std::int16_t Open() = 0;

    // Received data, at most maxLength characters: what the stream holds, or one datagram
    // (an ICMP message with its IP header in front). std::nullopt on failure.
    virtual std::optional<std::string> Read(int maxLength) = 0;
    // Whether received data waits to be read: on a stream, characters the control holds or
    // that the system has received for it; a datagram or ICMP message.
    virtual bool DataWaiting() const = 0;
    // Sends the characters: on a stream, queued whole; as a datagram, one datagram to the
    // host and remote port (an ICMP message to the host). The count sent, or std::nullopt when
    // nothing could be sent (a datagram that cannot go out also raises the error event).
    virtual std::optional<std::size_t> Write(std::string_view data) = 0;

    // The closing operations, used in this order: Shutdown (a stream connection stops
    // sending once its queued data has left), Close (a listening, datagram or ICMP socket is
    // released), Disconnect (whatever remains is released; the control can be set up again).
    // None raises an event.
    virtual bool Shutdown() = 0;
    virtual bool Close() = 0;
    virtual bool Disconnect() = 0;

    virtual std::int16_t LastError() const = 0;
    virtual std::string LastErrorText() const = 0;
    virtual void ClearError() = 0;
};

// Which ICMP socket the real control opens.
enum class IcmpSocketKind {
    Automatic, // raw when permitted, else the unprivileged datagram kind
    Raw,
    Datagram,
};

std::unique_ptr<SocketControl> CreateRealSocketControl(
    IcmpSocketKind icmpKind = IcmpSocketKind::Automatic);

// The control the program uses: made by the installed factory (tests), else the real one.
using SocketControlFactory = std::function<std::unique_ptr<SocketControl>()>;
std::unique_ptr<SocketControl> CreateSocketControl();
// Installs a factory; an empty one restores the real control. Returns the previous one.
SocketControlFactory SetSocketControlFactory(SocketControlFactory factory);

// The 20-byte IPv4 header that a raw ICMP socket delivers in front of a message: version 4,
// header length 5, total length, protocol 1, the given TTL and addresses (host byte order),
// and its header checksum. An icmp message longer than 65515 bytes gives "".
std::string PrependIpv4Header(std::string_view icmp, std::uint32_t source,
                              std::uint32_t destination, std::uint8_t ttl);

// The Internet checksum (one's complement of the one's-complement sum of 16-bit words).
std::uint16_t InternetChecksum(std::string_view data);

} // namespace Platform
