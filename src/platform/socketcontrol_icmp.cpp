// The ICMP socket of the socket control: a raw socket when the process may open one, else
// Linux's unprivileged ICMP datagram socket ("ping socket"), made to look like the raw one.
#include "platform/socketcontrol_internal.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace Platform {

// Words are read high byte first, whatever the host's byte order, and each carry is folded back at
// once, so the sum stays within 16 bits between steps. The bytes FF FF 00 02 give 0xFFFF, then
// 0x10001, folded to 0x0002, and the result is 0xFFFD. Empty data gives 0xFFFF.
std::uint16_t InternetChecksum(std::string_view data)
{
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < data.size(); i += 2) {
        sum += (static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << 8)
            | static_cast<unsigned char>(data[i + 1]);
        sum = (sum & 0xFFFFu) + (sum >> 16);
    }
    // An odd last byte counts as the high half of a word whose low half is zero: a lone 01 adds
    // 0x0100.
    if (i < data.size()) {
        sum += static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << 8;
        sum = (sum & 0xFFFFu) + (sum >> 16);
    }
    while (sum > 0xFFFFu)
        sum = (sum & 0xFFFFu) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xFFFFu);
}

std::string PrependIpv4Header(std::string_view icmp, std::uint32_t source,
                              std::uint32_t destination, std::uint8_t ttl)
{
    constexpr std::size_t kHeader = 20;
    // The total length field has 16 bits and counts the header too, so 65515 bytes of message is
    // the most that fits.
    if (icmp.size() > 65535 - kHeader)
        return {};
    const auto total = static_cast<std::uint16_t>(icmp.size() + kHeader);
    // Fields not written below, such as the identification and the fragment offset, stay zero.
    std::string header(kHeader, '\0');
    auto put16 = [&header](std::size_t at, std::uint16_t value) {
        header[at] = static_cast<char>(value >> 8);
        header[at + 1] = static_cast<char>(value & 0xFF);
    };
    auto put32 = [&put16](std::size_t at, std::uint32_t value) {
        put16(at, static_cast<std::uint16_t>(value >> 16));
        put16(at + 2, static_cast<std::uint16_t>(value & 0xFFFF));
    };
    header[0] = static_cast<char>(0x45); // version 4, five 32-bit words
    put16(2, total);
    header[8] = static_cast<char>(ttl);
    header[9] = static_cast<char>(IPPROTO_ICMP);
    put32(12, source);
    put32(16, destination);
    // Must come after every other field is set and while bytes 10 and 11 are still zero. It covers
    // the header alone, so the message is appended afterwards.
    put16(10, InternetChecksum(header));
    header.append(icmp);
    return header;
}

namespace SocketDetail {
namespace {

constexpr char kPingNotPermitted[] =
    "Ping needs a raw ICMP socket or an ICMP datagram socket, and this process may open "
    "neither: give the program the capability CAP_NET_RAW, or allow the user's group in "
    "the sysctl net.ipv4.ping_group_range.";

// Message types, found in the first byte of an ICMP message.
constexpr unsigned char kEchoRequest = 8;
constexpr unsigned char kEchoReply = 0;

} // namespace

IcmpSocket::IcmpSocket(IcmpSocketKind kind)
    : kind_(kind)
{
}

IcmpSocket::~IcmpSocket()
{
    Close();
}

// Sets fd_ and datagram_ only once everything has succeeded, so a failure leaves the object
// closed. It overwrites fd_ without closing it, which is why Open calls Close first.
std::optional<SocketError> IcmpSocket::OpenKind(bool datagram, std::uint16_t localPort)
{
    // Non-blocking keeps the event loop from stalling on this socket, and close-on-exec keeps the
    // descriptor out of programs this process starts.
    const int type = (datagram ? SOCK_DGRAM : SOCK_RAW) | SOCK_NONBLOCK | SOCK_CLOEXEC;
    const int fd = ::socket(AF_INET, type, IPPROTO_ICMP);
    if (fd < 0)
        return ErrorFromErrno(errno);
    if (datagram) {
        const int on = 1;
        // The TTL and the destination address go into the IP header put back in front.
        ::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
        ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    }
    if (datagram) {
        // A datagram socket's port is its echo identifier; 0 lets the system choose one.
        // A raw socket has no port.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = htons(localPort);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            // Saved first, because close may change errno.
            const int err = errno;
            ::close(fd);
            return ErrorFromErrno(err);
        }
    }
    fd_ = fd;
    datagram_ = datagram;
    return std::nullopt;
}

std::optional<SocketError> IcmpSocket::Open(std::uint16_t localPort,
                                            std::function<void()> onReadable)
{
    Close();
    std::optional<SocketError> failure;
    bool denied = false;
    // Automatic tries the raw socket first and goes on to the datagram one only when permission
    // was denied. Any other raw failure is returned as it is, and the Raw kind never falls back.
    if (kind_ != IcmpSocketKind::Datagram) {
        failure = OpenKind(false, localPort);
        denied = failure && failure->number == sckErrPermissionDenied;
        if (failure && kind_ == IcmpSocketKind::Raw)
            return failure;
    }
    if (kind_ == IcmpSocketKind::Datagram || (failure && denied)) {
        failure = OpenKind(true, localPort);
        // Only the text is replaced; the number stays the permission error, so callers can still
        // test for it.
        if (failure && (failure->number == sckErrPermissionDenied))
            failure->text = kPingNotPermitted;
    }
    if (failure)
        return failure;
    lastEchoId_.reset();
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated,
                     [handler = std::move(onReadable)] {
                         if (handler)
                             handler();
                     });
    return std::nullopt;
}

void IcmpSocket::Close()
{
    // The notifier goes before the descriptor is closed, so it never watches a number that is
    // closed or already reused for something else. Calling Close again does no harm.
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    lastEchoId_.reset();
}

bool IcmpSocket::HasPending() const
{
    if (fd_ < 0)
        return false;
    char byte = 0;
    // Peeking leaves the message queued for Receive. A result of 0 is an empty message that still
    // waits, so it counts as pending.
    const auto n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n >= 0;
}

// For a datagram socket opened with port 0, this gives the identifier the system chose.
std::optional<std::uint16_t> IcmpSocket::BoundPort() const
{
    if (fd_ < 0 || !datagram_)
        return std::nullopt;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return std::nullopt;
    return ntohs(local.sin_port);
}

std::optional<IcmpSocket::Message> IcmpSocket::Receive(int maxLength, SocketError& error)
{
    if (fd_ < 0) {
        error = ErrorFromErrno(ENOTCONN);
        return std::nullopt;
    }
    if (maxLength < 0) {
        error = ErrorFromErrno(EINVAL);
        return std::nullopt;
    }
    // Larger than any IPv4 packet (65535 bytes), so the system never cuts a message here;
    // maxLength is applied at the end.
    std::vector<char> buffer(65536);
    sockaddr_in from{};
    iovec io{buffer.data(), buffer.size()};
    alignas(cmsghdr) std::array<char, 256> control{};
    msghdr header{};
    header.msg_name = &from;
    header.msg_namelen = sizeof from;
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    header.msg_control = control.data();
    header.msg_controllen = control.size();
    // With nothing queued this fails at once instead of waiting, and the caller gets that as an
    // error.
    const auto n = ::recvmsg(fd_, &header, MSG_DONTWAIT);
    if (n < 0) {
        error = ErrorFromErrno(errno);
        return std::nullopt;
    }
    Message message;
    message.source = ntohl(from.sin_addr.s_addr);
    std::string data(buffer.data(), static_cast<std::size_t>(n));
    if (datagram_) {
        // These values stand when the system supplies no TTL or destination with the message.
        std::uint8_t ttl = 64;
        std::uint32_t destination = 0;
        for (auto* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level != IPPROTO_IP)
                continue;
            if (c->cmsg_type == IP_TTL && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
                int value = 0;
                // Copied rather than cast, since the control data need not be aligned for the
                // type.
                std::memcpy(&value, CMSG_DATA(c), sizeof value);
                if (value >= 0 && value <= 255)
                    ttl = static_cast<std::uint8_t>(value);
            } else if (c->cmsg_type == IP_PKTINFO
                       && c->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
                in_pktinfo info{};
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                destination = ntohl(info.ipi_addr.s_addr);
            }
        }
        // The kernel put the socket's identifier into the request; give the reply back the
        // identifier the program sent, with its checksum made good again.
        if (lastEchoId_ && data.size() >= 8
            && static_cast<unsigned char>(data[0]) == kEchoReply) {
            // The identifier lies in bytes 4 and 5, high byte first: 0x1234 is stored as 12 34.
            data[4] = static_cast<char>(*lastEchoId_ >> 8);
            data[5] = static_cast<char>(*lastEchoId_ & 0xFF);
            // The checksum field must be zero while the sum is taken over the whole message.
            data[2] = data[3] = '\0';
            const auto sum = InternetChecksum(data);
            data[2] = static_cast<char>(sum >> 8);
            data[3] = static_cast<char>(sum & 0xFF);
        }
        // Done after the repair above, whose offsets count from the start of the ICMP message.
        data = PrependIpv4Header(data, message.source, destination, ttl);
    }
    // The IP header counts towards maxLength: with a 20-byte header, a limit of 28 leaves 8 bytes
    // of ICMP. The rest of the message is dropped, not kept for the next call.
    if (data.size() > static_cast<std::size_t>(maxLength))
        data.resize(static_cast<std::size_t>(maxLength));
    message.data = std::move(data);
    return message;
}

std::optional<SocketError> IcmpSocket::Send(std::string_view message, std::uint32_t destination)
{
    if (fd_ < 0)
        return ErrorFromErrno(ENOTCONN);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(destination);
    const auto n = ::sendto(fd_, message.data(), message.size(), MSG_DONTWAIT,
                            reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (n < 0)
        return ErrorFromErrno(errno);
    // A message must go out whole, so a partial send is reported as too long.
    if (static_cast<std::size_t>(n) != message.size())
        return ErrorFromErrno(EMSGSIZE);
    if (datagram_ && message.size() >= 8
        && static_cast<unsigned char>(message[0]) == kEchoRequest) {
        // Noted only after a successful send, for Receive to put back into replies. The unsigned
        // casts stop a byte of 0x80 or more from being sign-extended: 12 9C gives 0x129C.
        lastEchoId_ = static_cast<std::uint16_t>(
            (static_cast<unsigned char>(message[4]) << 8) | static_cast<unsigned char>(message[5]));
    }
    return std::nullopt;
}

} // namespace SocketDetail
} // namespace Platform
