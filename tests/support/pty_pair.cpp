/*
 * Opens a raw pseudo-terminal pair and moves bytes through its master end, while the slave's path
 * can be published as a serial device. The constructor makes the master non-blocking, and the read
 * and write helpers build on that: they poll when nothing can move and stop when the buffer is
 * drained. PumpEventsUntil stands apart from the pair and runs Qt's event loop until a condition
 * holds or its limit has passed.
 */
#include "pty_pair.h"

#include "platform/profile.h"
#include "platform/serialcontrol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace {

// The termios speed constants need not equal the rates they name, hence the table. A speed missing
// from it gives 0, which SlaveBaudRate passes on as unknown.
int SpeedToBaud(speed_t speed)
{
    struct Entry {
        speed_t speed;
        int baud;
    };
    static constexpr std::array<Entry, 18> kSpeeds{{
        {B50, 50}, {B75, 75}, {B110, 110}, {B134, 134}, {B150, 150}, {B200, 200},
        {B300, 300}, {B600, 600}, {B1200, 1200}, {B1800, 1800}, {B2400, 2400},
        {B4800, 4800}, {B9600, 9600}, {B19200, 19200}, {B38400, 38400},
        {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
    }};
    for (const auto& entry : kSpeeds)
        if (entry.speed == speed)
            return entry.baud;
    return 0;
}

} // namespace

PtyPair::PtyPair()
{
    std::array<char, 256> name{};
    if (::openpty(&master_, &slave_, name.data(), nullptr, nullptr) != 0) {
        // Ok() then reports false, and the destructor has nothing to undo: the path stays empty
        // and both descriptors are negative.
        master_ = slave_ = -1;
        return;
    }
    slavePath_ = name.data();
    termios raw{};
    // Without raw mode the terminal would echo, translate line ends and hold input back until a
    // newline, so binary frames would not arrive as sent.
    if (::tcgetattr(slave_, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(slave_, TCSANOW, &raw);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair()
{
    // The device ends with the pair: a line level a test forced on it ends too, however the
    // test ended, so that a later pair given the same device name starts as a fresh cable.
    if (!slavePath_.empty()) {
        Platform::SetLinelessDsr(slavePath_, std::nullopt);
        Platform::SetLinelessCarrier(slavePath_, std::nullopt);
        Platform::SetLinelessCts(slavePath_, std::nullopt);
    }
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

// Continues after partial writes. When the buffer is full it waits up to a second for room, each
// time anew; on false, some of the bytes may already have gone out.
bool PtyPair::WriteMaster(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd fd{master_, POLLOUT, 0};
            if (::poll(&fd, 1, 1000) <= 0)
                return false;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// Only the first byte is waited for; after it, just what is already there is taken. A reply that
// arrives in pieces can therefore need several calls.
std::string PtyPair::ReadMaster(int maxMs)
{
    std::string result;
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, maxMs) <= 0)
        return result;
    std::array<char, 4096> buffer{};
    while (true) {
        // The non-blocking master ends this loop: once it is drained, read fails instead of
        // waiting.
        const ssize_t n = ::read(master_, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        result.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return result;
}

int PtyPair::UnreadAtMaster() const
{
    int unread = 0;
    if (master_ < 0 || ::ioctl(master_, FIONREAD, &unread) != 0 || unread < 0)
        return 0;
    return unread;
}

int PtyPair::SlaveBaudRate() const
{
    // Termios requests on a master are served by its slave, so this is the slave's speed.
    termios settings{};
    if (::tcgetattr(master_, &settings) != 0)
        return 0;
    return SpeedToBaud(::cfgetospeed(&settings));
}

bool PtyPair::PublishAsPort(const std::string& iniFile, int portNumber) const
{
    return Platform::WritePrivateProfileString("Serial Devices", "Com" + std::to_string(portNumber),
                                               slavePath_, iniFile);
}

bool PumpEventsUntil(const std::function<bool()>& done, int maxMs)
{
    // A bound of 3000 becomes 18000 ms, while 999 stays 999.
    const qint64 limit = maxMs >= 1000 ? qint64(maxMs) * kBusyMachineStretch : maxMs;
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Asked once more, since the condition may have come true during the last pass.
        if (clock.elapsed() > limit)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        ::usleep(1000);
    }
    return true;
}
