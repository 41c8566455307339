// The real serial control: QSerialPort for opening, settings, reading and writing, and POSIX
// calls on its handle for what Qt does not offer (modem lines, driver output queue, RTS and
// DTR under hardware flow control, break/framing/parity counters).
#include "platform/serialcontrol.h"

#include "platform/profile.h"

#include <QMetaObject>
#include <QObject>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace Platform {

namespace {

constexpr int kMaxEventsPerPoll = 16; // error events raised per look, at most

using LineClock = std::chrono::steady_clock;
constexpr int kDrainLookMaxMs = 20; // looks at a draining queue at least this often

struct LineSettings {
    std::int32_t baud = 9600;
    char parity = 'n';
    int dataBits = 8;
    int stopBits = 1; // 1, 2, or 3 for 1.5
};

std::optional<int> ParseInt(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int value = 0;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

std::string Trim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return std::string(text);
}

std::optional<LineSettings> ParseSettings(const std::string& settings)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const auto comma = settings.find(',', start);
        fields.push_back(Trim(std::string_view(settings).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (fields.size() != 4)
        return std::nullopt;
    LineSettings result;
    const auto baud = ParseInt(fields[0]);
    if (!baud || *baud <= 0)
        return std::nullopt;
    result.baud = *baud;
    if (fields[1].size() != 1)
        return std::nullopt;
    const char parity = static_cast<char>(std::tolower(static_cast<unsigned char>(fields[1][0])));
    if (std::string_view("neoms").find(parity) == std::string_view::npos)
        return std::nullopt;
    result.parity = parity;
    const auto dataBits = ParseInt(fields[2]);
    if (!dataBits || *dataBits < 5 || *dataBits > 8)
        return std::nullopt;
    result.dataBits = *dataBits;
    if (fields[3] == "1")
        result.stopBits = 1;
    else if (fields[3] == "2")
        result.stopBits = 2;
    else if (fields[3] == "1.5")
        result.stopBits = 3;
    else
        return std::nullopt;
    return result;
}

QSerialPort::Parity QtParity(char parity)
{
    switch (parity) {
    case 'e': return QSerialPort::EvenParity;
    case 'o': return QSerialPort::OddParity;
    case 'm': return QSerialPort::MarkParity;
    case 's': return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

std::string ErrnoText(int error)
{
    return std::string(std::strerror(error));
}

// The DSR, carrier and CTS levels tests give to devices without modem lines (SetLinelessDsr,
// SetLinelessCarrier, SetLinelessCts).
struct LinelessLevels {
    std::mutex mutex;
    std::map<std::string, bool> dsr;
    std::map<std::string, bool> carrier;
    std::map<std::string, bool> cts;
};

LinelessLevels& LinelessSeam()
{
    static LinelessLevels seam;
    return seam;
}

std::optional<bool> LinelessLevel(std::map<std::string, bool> LinelessLevels::*lines,
                                  const std::string& device)
{
    auto& seam = LinelessSeam();
    const std::lock_guard<std::mutex> lock(seam.mutex);
    const auto& levels = seam.*lines;
    const auto it = levels.find(device);
    if (it == levels.end())
        return std::nullopt;
    return it->second;
}

void SetLinelessLevel(std::map<std::string, bool> LinelessLevels::*lines,
                      const std::string& device, std::optional<bool> level)
{
    auto& seam = LinelessSeam();
    const std::lock_guard<std::mutex> lock(seam.mutex);
    auto& levels = seam.*lines;
    if (level)
        levels[device] = *level;
    else
        levels.erase(device);
}

class QtSerialControl final : public SerialControl {
public:
    explicit QtSerialControl(std::string settingsFile) : settingsFile_(std::move(settingsFile))
    {
        QObject::connect(&port_, &QSerialPort::readyRead, &context_, [this] { OnReadyRead(); });
        QObject::connect(&port_, &QSerialPort::bytesWritten, &context_,
                         [this](qint64) { OnBytesWritten(); });
        QObject::connect(&port_, &QSerialPort::errorOccurred, &context_,
                         [this](QSerialPort::SerialPortError error) { OnPortError(error); });
        drainTimer_.setSingleShot(true);
        QObject::connect(&drainTimer_, &QTimer::timeout, &context_, [this] { CheckDrained(); });
    }

    ~QtSerialControl() override
    {
        // Disconnect first so that closing raises nothing.
        QObject::disconnect(&port_, nullptr, &context_, nullptr);
        drainTimer_.stop();
        if (port_.isOpen())
            CloseNow();
    }

    bool SetCommPort(int portNumber) override
    {
        if (port_.isOpen())
            return Fail("The port number cannot change while the port is open");
        if (portNumber < 1)
            return Fail("Invalid port number " + std::to_string(portNumber));
        portNumber_ = portNumber;
        return true;
    }
    int CommPort() const override { return portNumber_; }

    bool SetSettings(const std::string& settings) override
    {
        const auto parsed = ParseSettings(settings);
        if (!parsed)
            return Fail("Invalid settings \"" + settings + "\"");
        if (port_.isOpen() && !Apply(*parsed)) {
            // Put back what was in force before the refused part.
            const std::string reason = lastError_;
            Apply(line_);
            return Fail(reason);
        }
        settings_ = settings;
        line_ = *parsed;
        return true;
    }
    std::string Settings() const override { return settings_; }

    bool SetPortOpen(bool open) override
    {
        if (open == port_.isOpen())
            return true;
        if (!open) {
            CloseNow();
            return true;
        }
        return OpenNow();
    }
    bool PortOpen() const override { return port_.isOpen(); }

    bool SetInBufferSize(int size) override
    {
        if (size < 1)
            return Fail("Invalid buffer size");
        inBufferSize_ = size;
        port_.setReadBufferSize(size);
        return true;
    }
    bool SetOutBufferSize(int size) override
    {
        if (size < 1)
            return Fail("Invalid buffer size");
        outBufferSize_ = size;
        return true;
    }
    int OutBufferSize() const override { return outBufferSize_; }

    bool SetRTSEnable(bool on) override
    {
        if (!SetModemBit(TIOCM_RTS, on))
            return false;
        rts_ = on;
        return true;
    }
    std::optional<bool> RTSEnable() const override { return rts_; }

    bool SetDTREnable(bool on) override
    {
        if (!SetModemBit(TIOCM_DTR, on))
            return false;
        dtr_ = on;
        return true;
    }
    std::optional<bool> DTREnable() const override { return dtr_; }

    bool SetHandshaking(int mode) override
    {
        if (mode != comNone && mode != comRTS)
            return Fail("Invalid handshaking value " + std::to_string(mode));
        if (port_.isOpen() &&
            !port_.setFlowControl(mode == comRTS ? QSerialPort::HardwareControl
                                                 : QSerialPort::NoFlowControl))
            return FailFromPort();
        handshaking_ = mode;
        return true;
    }
    int Handshaking() const override { return handshaking_; }

    std::optional<bool> CTSHolding() override
    {
        const auto lines = ReadLines();
        if (!lines)
            return std::nullopt;
        return lines->cts;
    }
    std::optional<bool> DSRHolding() override
    {
        const auto lines = ReadLines();
        if (!lines)
            return std::nullopt;
        return lines->dsr;
    }
    std::optional<bool> CDHolding() override
    {
        const auto lines = ReadLines();
        if (!lines)
            return std::nullopt;
        return lines->cd;
    }

    bool SetBreak(bool on) override
    {
        if (!port_.isOpen())
            return Fail("Port is not open");
        if (!port_.setBreakEnabled(on))
            return FailFromPort();
        return true;
    }

    std::optional<std::string> Input() override
    {
        if (!port_.isOpen()) {
            Fail("Port is not open");
            return std::nullopt;
        }
        if (readsHeld_)
            TakeFromDevice();
        std::string data = std::move(held_);
        held_.clear();
        const QByteArray buffered = port_.readAll();
        data.append(buffered.constData(), static_cast<std::size_t>(buffered.size()));
        // Reading lets the port watch the device again; while input is gathered it stays off.
        if (readsHeld_)
            SetReadNotifier(false);
        return data;
    }

    std::optional<int> InBufferCount() override
    {
        if (!port_.isOpen())
            return std::nullopt;
        int inDriver = 0;
        if (::ioctl(port_.handle(), FIONREAD, &inDriver) != 0 || inDriver < 0)
            inDriver = 0;
        const qint64 count = Available() + inDriver;
        return static_cast<int>(std::min<qint64>(count, std::numeric_limits<int>::max()));
    }

    std::optional<std::size_t> Output(std::string_view text) override
    {
        if (!port_.isOpen()) {
            Fail("Port is not open");
            return std::nullopt;
        }
        const int queued = QueuedCount();
        const auto room = static_cast<std::size_t>(std::max(0, outBufferSize_ - queued));
        const std::size_t count = std::min(room, text.size());
        if (count == 0)
            return std::size_t{0};
        const qint64 written = port_.write(text.data(), static_cast<qint64>(count));
        if (written < 0) {
            FailFromPort();
            return std::nullopt;
        }
        // Hand the bytes to the driver now rather than at the next turn of the event loop,
        // so the driver's queue count sees them.
        port_.flush();
        HandedToLine(static_cast<std::size_t>(written));
        return static_cast<std::size_t>(written);
    }

    std::optional<int> OutBufferCount() override
    {
        if (!port_.isOpen()) {
            Fail("Port is not open");
            return std::nullopt;
        }
        return QueuedCount();
    }

    std::optional<int> DriverOutputQueue() override
    {
        if (!port_.isOpen()) {
            Fail("Port is not open");
            return std::nullopt;
        }
        port_.flush();
        return UnsentCount();
    }

    bool SetRThreshold(int count) override
    {
        if (count < 1)
            return Fail("Invalid receive threshold");
        rThreshold_ = count;
        HoldReads(count > 1);
        if (port_.isOpen() && Available() >= rThreshold_ && Available() > 0)
            Post(comEvReceive);
        return true;
    }

    bool SetLowLatency(bool on) override
    {
        if (!port_.isOpen())
            return false;
        if (!on) {
            RestoreLatency();
            return false;
        }
        if (latencyBefore_)
            return true;
        serial_struct serial{};
        if (::ioctl(port_.handle(), TIOCGSERIAL, &serial) != 0)
            return false; // the driver has no such setting
        const int before = serial.flags;
        if ((before & ASYNC_LOW_LATENCY) == 0) {
            serial.flags |= ASYNC_LOW_LATENCY;
            if (::ioctl(port_.handle(), TIOCSSERIAL, &serial) != 0)
                return false; // refused: the port keeps its setting
        }
        latencyBefore_ = before & ASYNC_LOW_LATENCY;
        return true;
    }

    int CommEvent() const override { return commEvent_; }
    void SetEventHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

    void PollEvents() override
    {
        if (!port_.isOpen())
            return;
        // While input is gathered, the poll takes what arrived and raises the receive event
        // once the threshold is reached.
        if (readsHeld_) {
            TakeFromDevice();
            if (Available() >= rThreshold_)
                Post(comEvReceive);
        }
        const std::uint64_t generation = generation_;
        if (const auto lines = ReadLines()) {
            const Lines previous = lastLines_;
            lastLines_ = *lines;
            if (lines->cts != previous.cts && !RaiseNow(comEvCTS, generation))
                return;
            if (lines->dsr != previous.dsr && !RaiseNow(comEvDSR, generation))
                return;
            if (lines->cd != previous.cd && !RaiseNow(comEvCD, generation))
                return;
        }
        serial_icounter_struct counts{};
        if (::ioctl(port_.handle(), TIOCGICOUNT, &counts) != 0)
            return;
        if (!haveCounts_) {
            lastCounts_ = counts;
            haveCounts_ = true;
            return;
        }
        const auto delta = [](int now, int before) {
            return std::clamp(now - before, 0, kMaxEventsPerPoll);
        };
        const int breaks = delta(counts.brk, lastCounts_.brk);
        const int frames = delta(counts.frame, lastCounts_.frame);
        const int parities = delta(counts.parity, lastCounts_.parity);
        lastCounts_ = counts;
        for (int i = 0; i < breaks; ++i)
            if (!RaiseNow(comEventBreak, generation))
                return;
        for (int i = 0; i < frames; ++i)
            if (!RaiseNow(comEventFrame, generation))
                return;
        for (int i = 0; i < parities; ++i)
            if (!RaiseNow(comEventRxParity, generation))
                return;
    }

    bool ZmodemUpload(const std::string&) override
    {
        return Fail("Zmodem file upload is not available");
    }
    int ZmodemStatus() const override { return zmodemStatus_; }
    bool SetZmodemStatus(int status) override
    {
        zmodemStatus_ = status;
        return true;
    }

    std::string LastError() const override { return lastError_; }
    void ClearError() override { lastError_.clear(); }

private:
    struct Lines {
        bool cts = false;
        bool dsr = false;
        bool cd = false;
    };

    bool Fail(std::string description)
    {
        lastError_ = std::move(description);
        return false;
    }
    bool FailFromPort()
    {
        lastError_ = port_.errorString().toLocal8Bit().toStdString();
        port_.clearError();
        return false;
    }

    int QueuedCount()
    {
        int driverQueue = 0;
        if (::ioctl(port_.handle(), TIOCOUTQ, &driverQueue) != 0 || driverQueue < 0)
            driverQueue = 0;
        const qint64 own = port_.bytesToWrite();
        return static_cast<int>(std::min<qint64>(own + driverQueue, INT32_MAX));
    }

    // Seconds one character takes on the line: start bit, data bits, parity bit, stop bits.
    double SecondsPerChar() const
    {
        const double stop = line_.stopBits == 3 ? 1.5 : line_.stopBits;
        const double bits = 1.0 + line_.dataBits + (line_.parity == 'n' ? 0.0 : 1.0) + stop;
        return bits / std::max(1, line_.baud);
    }

    // Counts characters handed over for sending: the line is busy with them from now, or
    // from when it finishes what it already carries.
    void HandedToLine(std::size_t count)
    {
        const auto now = LineClock::now();
        const auto duration = std::chrono::duration_cast<LineClock::duration>(
            std::chrono::duration<double>(static_cast<double>(count) * SecondsPerChar()));
        lineFreeAt_ = std::max(now, lineFreeAt_) + duration;
    }

    // Characters the line rate cannot have carried yet.
    int CharsStillOnLine() const
    {
        const auto now = LineClock::now();
        if (lineFreeAt_ <= now)
            return 0;
        const double seconds = std::chrono::duration<double>(lineFreeAt_ - now).count();
        return static_cast<int>(std::min(std::ceil(seconds / SecondsPerChar()), 1e9));
    }

    // Whether a character is still being shifted out, where the driver can tell.
    bool TransmitterBusy() const
    {
        unsigned int status = 0;
        if (::ioctl(port_.handle(), TIOCSERGETLSR, &status) != 0)
            return false;
        return (status & TIOCSER_TEMT) == 0;
    }

    int UnsentCount()
    {
        return std::max({QueuedCount(), CharsStillOnLine(), TransmitterBusy() ? 1 : 0});
    }

    std::optional<Lines> ReadLines()
    {
        if (!port_.isOpen()) {
            Fail("Port is not open");
            return std::nullopt;
        }
        if (loopBack_)
            return Lines{LinelessLevel(&LinelessLevels::cts, openDevice_).value_or(rts_),
                         LinelessLevel(&LinelessLevels::dsr, openDevice_).value_or(true),
                         LinelessLevel(&LinelessLevels::carrier, openDevice_).value_or(false)};
        int bits = 0;
        if (::ioctl(port_.handle(), TIOCMGET, &bits) != 0) {
            Fail("Could not read the modem lines: " + ErrnoText(errno));
            return std::nullopt;
        }
        return Lines{(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0, (bits & TIOCM_CAR) != 0};
    }

    // Puts the driver's low-latency setting back as it was before this program asked for it.
    void RestoreLatency()
    {
        if (!latencyBefore_)
            return;
        const int before = *latencyBefore_;
        latencyBefore_.reset();
        serial_struct serial{};
        if (before != 0 || ::ioctl(port_.handle(), TIOCGSERIAL, &serial) != 0)
            return;
        serial.flags &= ~ASYNC_LOW_LATENCY;
        ::ioctl(port_.handle(), TIOCSSERIAL, &serial);
    }

    // Drives RTS or DTR on the open port; stored for the next open while closed.
    bool SetModemBit(int bit, bool on)
    {
        if (!port_.isOpen() || loopBack_)
            return true;
        if (::ioctl(port_.handle(), on ? TIOCMBIS : TIOCMBIC, &bit) != 0)
            return Fail("Could not set " + std::string(bit == TIOCM_RTS ? "RTS" : "DTR") + ": " +
                        ErrnoText(errno));
        return true;
    }

    bool Apply(const LineSettings& line)
    {
        QSerialPort::DataBits bits = QSerialPort::Data8;
        switch (line.dataBits) {
        case 5: bits = QSerialPort::Data5; break;
        case 6: bits = QSerialPort::Data6; break;
        case 7: bits = QSerialPort::Data7; break;
        default: bits = QSerialPort::Data8; break;
        }
        const auto stop = line.stopBits == 2   ? QSerialPort::TwoStop
                          : line.stopBits == 3 ? QSerialPort::OneAndHalfStop
                                               : QSerialPort::OneStop;
        if (!port_.setBaudRate(line.baud) || !port_.setDataBits(bits) ||
            !port_.setParity(QtParity(line.parity)) || !port_.setStopBits(stop))
            return FailFromPort();
        return true;
    }

    bool OpenNow()
    {
        const std::string device = SerialDeviceName(portNumber_, settingsFile_);
        const std::string name = "Com" + std::to_string(portNumber_);
        if (device.empty() || device.front() != '/')
            return Fail("No serial device is set for " + name + " (\"" + device + "\")");
        struct stat info {};
        if (::stat(device.c_str(), &info) != 0)
            return Fail("Serial device " + device + " (" + name + ") does not exist");
        if (!S_ISCHR(info.st_mode))
            return Fail(device + " (" + name + ") is not a serial device");
        if (::access(device.c_str(), R_OK | W_OK) != 0) {
            std::string groupName = "dialout";
            if (const struct group* entry = ::getgrgid(info.st_gid); entry && entry->gr_name)
                groupName = entry->gr_name;
            return Fail("Permission denied for " + device + " (" + name +
                        "): the user must be a member of group " + groupName);
        }
        port_.setPortName(QString::fromLocal8Bit(device.c_str()));
        lossPending_ = false;
        port_.setReadBufferSize(inBufferSize_);
        if (!port_.open(QIODevice::ReadWrite)) {
            const auto error = port_.error();
            port_.clearError();
            if (error == QSerialPort::PermissionError)
                return Fail(device + " (" + name + ") is in use by another program");
            if (error == QSerialPort::DeviceNotFoundError)
                return Fail("Serial device " + device + " (" + name + ") does not exist");
            return Fail("Could not open " + device + " (" + name + "): " +
                        port_.errorString().toLocal8Bit().toStdString());
        }
        ++generation_;
        held_.clear();
        readsHeld_ = false;
        HoldReads(rThreshold_ > 1);
        if (!Apply(line_)) {
            const std::string reason = lastError_;
            CloseNow();
            return Fail(reason);
        }
        port_.setFlowControl(handshaking_ == comRTS ? QSerialPort::HardwareControl
                                                    : QSerialPort::NoFlowControl);
        // A device that cannot report modem lines (pseudo-terminal, virtual serial port)
        // reads as a cable to a powered modem: CTS follows RTS, DSR asserted, carrier
        // detect low. DSR does not follow DTR: DTR is off by default, and a modem that is
        // there would then read as absent to every command that checks DSR first.
        int bits = 0;
        loopBack_ = ::ioctl(port_.handle(), TIOCMGET, &bits) != 0;
        openDevice_ = device;
        SetModemBit(TIOCM_RTS, rts_);
        SetModemBit(TIOCM_DTR, dtr_);
        lastLines_ = ReadLines().value_or(Lines{});
        haveCounts_ = false;
        serial_icounter_struct counts{};
        if (::ioctl(port_.handle(), TIOCGICOUNT, &counts) == 0) {
            lastCounts_ = counts;
            haveCounts_ = true;
        }
        lineFreeAt_ = LineClock::now();
        lastError_.clear();
        return true;
    }

    void CloseNow()
    {
        ++generation_;
        held_.clear();
        readsHeld_ = false;
        drainTimer_.stop();
        if (port_.isOpen())
            RestoreLatency();
        latencyBefore_.reset();
        port_.close();
        port_.clearError();
        loopBack_ = false;
    }

    void OnReadyRead()
    {
        if (Available() >= rThreshold_)
            Post(comEvReceive);
    }

    // Input waiting to be read: what was taken from the device while reads were held, then
    // what the port buffered.
    qint64 Available() const { return static_cast<qint64>(held_.size()) + port_.bytesAvailable(); }

    // A receive threshold above one character means the link gathers input and reads it
    // later (on its polling tick, or when the threshold is reached): meanwhile the port's
    // read notifier is off, so that a busy stream does not wake the thread for every piece
    // that arrives; the poll takes what arrived (PollEvents). Held input always comes before
    // what the port buffers after it.
    void HoldReads(bool hold)
    {
        if (hold == readsHeld_ || !port_.isOpen())
            return;
        if (hold) {
            const QByteArray buffered = port_.readAll();
            held_.append(buffered.constData(), static_cast<std::size_t>(buffered.size()));
        } else {
            TakeFromDevice();
        }
        readsHeld_ = hold;
        SetReadNotifier(!hold);
    }

    void SetReadNotifier(bool on)
    {
        for (QSocketNotifier* notifier : port_.findChildren<QSocketNotifier*>()) {
            if (notifier->type() == QSocketNotifier::Read)
                notifier->setEnabled(on);
        }
    }

    // Takes what the device holds, without waiting (the port's descriptor does not block). A
    // read error is left to the port, which sees it once its notifier is on again.
    void TakeFromDevice()
    {
        std::array<char, 4096> chunk{};
        for (;;) {
            const ssize_t count = ::read(port_.handle(), chunk.data(), chunk.size());
            if (count <= 0)
                break;
            held_.append(chunk.data(), static_cast<std::size_t>(count));
        }
    }

    // Qt's buffer is empty: watch the rest of the way out (driver, transmitter, line time)
    // from the event loop, and raise "output drained" when it is all gone, or when it has
    // taken clearly longer than the line needs for it.
    void OnBytesWritten()
    {
        if (port_.bytesToWrite() != 0)
            return;
        const double seconds = DrainTimeBound(UnsentCount() * SecondsPerChar());
        drainGiveUpAt_ = LineClock::now() + std::chrono::duration_cast<LineClock::duration>(
                                                std::chrono::duration<double>(seconds));
        drainTimer_.start(0);
    }

    void CheckDrained()
    {
        if (!port_.isOpen())
            return;
        const int left = UnsentCount();
        if (left > 0 && LineClock::now() < drainGiveUpAt_) {
            const double ms = std::ceil(left * SecondsPerChar() * 1000.0);
            drainTimer_.start(static_cast<int>(std::clamp(ms, 1.0, double(kDrainLookMaxMs))));
            return;
        }
        Raise(comEvSend);
    }

    // Reading or writing failed: the device has gone (unplugged, hung up). Qt keeps reporting
    // the failed read for as long as the handle stays open, so the port is closed, once, from
    // the event loop (never inside Qt's own notification), and the link is told.
    void OnPortError(QSerialPort::SerialPortError error)
    {
        if (error != QSerialPort::ReadError && error != QSerialPort::WriteError &&
            error != QSerialPort::ResourceError)
            return;
        if (!port_.isOpen() || lossPending_)
            return;
        lossPending_ = true;
        Later([this] { DropLostDevice(); });
    }

    void DropLostDevice()
    {
        CloseNow();
        lastError_ = "Serial device " + openDevice_ + " (Com" + std::to_string(portNumber_) +
                     ") was disconnected";
        Raise(comEventDeviceLost);
    }

    // Runs work from the event loop, unless the port was closed or reopened meanwhile.
    template <typename Work>
    void Later(Work work)
    {
        const std::uint64_t generation = generation_;
        QMetaObject::invokeMethod(
            &context_,
            [this, generation, work = std::move(work)] {
                if (generation == generation_ && port_.isOpen())
                    work();
            },
            Qt::QueuedConnection);
    }

    // Raises an event from the event loop, unless the port was closed or reopened meanwhile.
    void Post(int code)
    {
        Later([this, code] { Raise(code); });
    }

    // Raises an event now; false when the handler closed or reopened the port, or ended the
    // control (its owner went away).
    bool RaiseNow(int code, std::uint64_t generation)
    {
        const std::weak_ptr<const bool> life = life_;
        Raise(code);
        return !life.expired() && generation == generation_ && port_.isOpen();
    }

    void Raise(int code)
    {
        commEvent_ = code;
        if (handler_)
            handler_();
    }

    std::string settingsFile_;
    QObject context_;
    QSerialPort port_;
    int portNumber_ = 1;
    std::string settings_ = "9600,n,8,1";
    LineSettings line_;
    int inBufferSize_ = 16384;
    int outBufferSize_ = 16384;
    bool rts_ = false;
    bool dtr_ = false;
    int handshaking_ = comNone;
    bool loopBack_ = false;
    int rThreshold_ = 1;
    bool readsHeld_ = false;
    std::string held_;
    int commEvent_ = 0;
    int zmodemStatus_ = 0;
    std::function<void()> handler_;
    std::shared_ptr<const bool> life_ = std::make_shared<const bool>(true);
    std::string lastError_;
    std::uint64_t generation_ = 0;
    QTimer drainTimer_;
    LineClock::time_point lineFreeAt_{};
    LineClock::time_point drainGiveUpAt_{};
    std::string openDevice_;
    bool lossPending_ = false;
    Lines lastLines_;
    std::optional<int> latencyBefore_; // the driver's low-latency flag before this program set it
    serial_icounter_struct lastCounts_{};
    bool haveCounts_ = false;
};

SerialControlFactory& InstalledFactory()
{
    static SerialControlFactory factory;
    return factory;
}

} // namespace

std::string SerialDeviceName(int portNumber, const std::string& settingsFile)
{
    if (portNumber < 1)
        return {};
    const std::string fallback = "/dev/ttyS" + std::to_string(portNumber - 1);
    if (settingsFile.empty())
        return fallback;
    return Platform::GetPrivateProfileString("Serial Devices", "Com" + std::to_string(portNumber),
                                             fallback, 1024, settingsFile);
}

void SetLinelessDsr(const std::string& device, std::optional<bool> level)
{
    SetLinelessLevel(&LinelessLevels::dsr, device, level);
}

void SetLinelessCarrier(const std::string& device, std::optional<bool> level)
{
    SetLinelessLevel(&LinelessLevels::carrier, device, level);
}

void SetLinelessCts(const std::string& device, std::optional<bool> level)
{
    SetLinelessLevel(&LinelessLevels::cts, device, level);
}

std::unique_ptr<SerialControl> CreateRealSerialControl(const std::string& settingsFile)
{
    return std::make_unique<QtSerialControl>(settingsFile);
}

std::unique_ptr<SerialControl> CreateSerialControl(const std::string& settingsFile)
{
    if (const auto& factory = InstalledFactory())
        return factory(settingsFile);
    return CreateRealSerialControl(settingsFile);
}

SerialControlFactory SetSerialControlFactory(SerialControlFactory factory)
{
    return std::exchange(InstalledFactory(), std::move(factory));
}

} // namespace Platform
