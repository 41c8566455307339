/*
 * Simulates a bootloader on the master end of a pseudo-terminal. SimBootloaderCore is a state
 * machine fed byte by byte: it waits for the boot request, then takes letter commands and framed
 * sectors, which it checks by CRC and stores in a flash image. SimBootloader reads the bytes,
 * hands them to the core and sends the replies back at the pace of the set line rate, driven by
 * its own thread or by Qt's event loop. Its setters and wake-up paths take one mutex; Service,
 * ScheduleReply and ByteTime take none and rely on the caller holding it.
 */
#include "sim_bootloader.h"

#include "sim_modem.h"

#include "platform/serialcontrol.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr std::string_view kBootRequest = "BOOT-ME!\r";
constexpr std::string_view kErase = "EnVR";
constexpr std::uint8_t kEtx = 3;
constexpr std::uint8_t kDle = 16;
// A longer payload ends the frame as bad. The six bytes of sector number and CRC count too, so a
// sector can have at most 1018 bytes.
constexpr std::size_t kMaxPayload = 1024;

} // namespace

SimBootloaderCore::SimBootloaderCore() : SimBootloaderCore(Layout{}) {}

SimBootloaderCore::SimBootloaderCore(Layout layout) : layout_(layout)
{
    // Four banks are allocated whatever banksOfFlash says, matching the sector limit in
    // FrameComplete. 0xFF is how erased flash reads.
    const std::size_t size = static_cast<std::size_t>(layout_.sectorsPerBank) *
                             static_cast<std::size_t>(layout_.bytesPerSector) * 4u;
    flash_.assign(size, 0xFF);
}

// Restarts only the receiving state. The flash contents and the counters survive, as flash does
// through a power cycle.
void SimBootloaderCore::PowerOn()
{
    mode_ = Mode::BootWindow;
    window_.clear();
    pending_.clear();
    inFrame_ = false;
    escaped_ = false;
    payload_.clear();
    heldAck_.clear();
}

// A silent unit still processes every byte: its state, flash and counters move on, and only the
// reply is withheld.
std::string SimBootloaderCore::Receive(std::string_view bytes)
{
    std::string reply;
    for (const char c : bytes)
        Take(static_cast<std::uint8_t>(c), reply);
    return silent_ ? std::string() : reply;
}

// The reflected CRC-32 with an all-ones start but without the usual final inversion, so the result
// is the complement of the common CRC-32. No bytes at all give 0xFFFFFFFF.
std::uint32_t SimBootloaderCore::CrcRegister(const std::uint8_t* bytes, std::size_t count)
{
    std::uint32_t reg = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        reg ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1u) != 0 ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    }
    return reg;
}

// The digits are a minimum width: 0x5 with 4 digits gives 0005, but 0x1234 with 2 digits still
// prints all four.
std::string SimBootloaderCore::Hex(std::uint32_t value, int digits) const
{
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), lowerCaseHex_ ? "%0*x" : "%0*X", digits,
                  static_cast<unsigned>(value));
    return std::string(text.data());
}

// Bytes 34 12 at the offset read with width 2 as 0x1234. Positions beyond the flash count as zero.
std::uint32_t SimBootloaderCore::FlashLittleEndian(std::size_t offset, int width) const
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        const std::size_t at = offset + static_cast<std::size_t>(i);
        value = (value << 8) | (at < flash_.size() ? flash_[at] : 0u);
    }
    return value;
}

// A bank's image starts with its stored CRC in four bytes, followed by a two-byte length. The CRC
// runs from the length field itself over that many bytes, leaving out only the stored CRC.
std::uint32_t SimBootloaderCore::BankCrc(int bank) const
{
    const std::size_t bankBytes = static_cast<std::size_t>(layout_.sectorsPerBank) *
                                  static_cast<std::size_t>(layout_.bytesPerSector);
    const std::size_t base = static_cast<std::size_t>(bank) * bankBytes +
                             static_cast<std::size_t>(layout_.startAddress);
    const std::size_t length = FlashLittleEndian(base + 4, 2);
    // Keeps the CRC from reading past the bank. An erased bank gives a length of 0xFFFF; if that
    // does not fit, the result 0 differs from the stored 0xFFFFFFFF and the bank counts as
    // invalid.
    if (base + 4 + length > static_cast<std::size_t>(bank + 1) * bankBytes)
        return 0;
    return CrcRegister(flash_.data() + base + 4, length);
}

bool SimBootloaderCore::BankCrcValid(int bank) const
{
    const std::size_t bankBytes = static_cast<std::size_t>(layout_.sectorsPerBank) *
                                  static_cast<std::size_t>(layout_.bytesPerSector);
    const std::size_t base = static_cast<std::size_t>(bank) * bankBytes +
                             static_cast<std::size_t>(layout_.startAddress);
    return FlashLittleEndian(base, 4) == BankCrc(bank);
}

std::string SimBootloaderCore::Banner(bool withPrompt) const
{
    return "\r\n" + versionText_ + "\r\n" + (withPrompt ? ">" : "");
}

std::string SimBootloaderCore::StatisticsLine() const
{
    // The swaps turn 0x1234 into 0x3412 and 0x12345678 into 0x78563412.
    auto swap16 = [](std::uint32_t v) { return ((v & 0xFFu) << 8) | ((v >> 8) & 0xFFu); };
    auto swap32 = [](std::uint32_t v) {
        return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
    };
    std::string line = Hex(static_cast<std::uint32_t>(layout_.productCode), productCodeDigits_) +
                       Hex(static_cast<std::uint32_t>(layout_.bootInterfaceVersion), 2) +
                       Hex(static_cast<std::uint32_t>(layout_.banksOfFlash), 2) +
                       Hex(static_cast<std::uint32_t>(layout_.sectorsPerBank), 4) +
                       Hex(static_cast<std::uint32_t>(layout_.bytesPerSector), 4) +
                       Hex(static_cast<std::uint32_t>(layout_.startAddress), 4) +
                       Hex(static_cast<std::uint32_t>(layout_.firstBank), 2) + "/";
    const std::size_t bankBytes = static_cast<std::size_t>(layout_.sectorsPerBank) *
                                  static_cast<std::size_t>(layout_.bytesPerSector);
    for (int bank = 0; bank < layout_.banksOfFlash; ++bank) {
        const std::size_t base = static_cast<std::size_t>(bank) * bankBytes +
                                 static_cast<std::size_t>(layout_.startAddress);
        // The boot CRC goes out with its bytes reversed, code length and addresses as they
        // lie in flash (low byte first).
        const std::uint32_t crc = BankCrc(bank) ^ (wrongCrcNow_ && bank == wrongCrcBank_ ? kWrongCrcBit : 0u);
        line += Hex(swap32(crc), 8) + "/";
        const std::size_t group = line.size();
        line += Hex(BankCrcValid(bank) ? 1 : 0, 2);
        // Not swapped, unlike the computed CRC before it: flash bytes 78 56 34 12 print here as
        // 12345678, while an equal computed CRC prints as 78563412.
        line += Hex(FlashLittleEndian(base, 4), 8);
        line += Hex(swap16(FlashLittleEndian(base + 4, 2)), 4);
        for (int rev = 0; rev < 4; ++rev)
            line += Hex(FlashLittleEndian(base + 6 + static_cast<std::size_t>(rev), 1), 2);
        line += Hex(swap16(FlashLittleEndian(base + 10, 2)), 4);
        line += Hex(swap16(FlashLittleEndian(base + 12, 2)), 4);
        line += Hex(FlashLittleEndian(base + 14, 1), 2);
        line += Hex(static_cast<std::uint32_t>(bank), 2);
        line += Hex(static_cast<std::uint32_t>(layout_.productCode), 2);
        // The group is counted from after the CRC's slash. With a product code of two digits it
        // has 36 characters, so a set length of 40 adds four zeros; a shorter or negative length
        // adds none.
        if (line.size() - group < static_cast<std::size_t>(std::max(bankGroupLength_, 0)))
            line.append(static_cast<std::size_t>(bankGroupLength_) - (line.size() - group), '0');
        line += "/";
    }
    return line;
}

std::string SimBootloaderCore::StatisticsReply() const
{
    return (promptBeforeStats_ ? "0>" : "") + StatisticsLine() + Banner(true);
}

void SimBootloaderCore::Answer(std::string& reply, const std::string& text) const
{
    reply += text;
}

// The order of the checks matters: mode first, then a held acknowledgement, an open frame, a
// command begun earlier, and only then a new command letter. Inside a frame, a byte such as 'I' is
// therefore data.
void SimBootloaderCore::Take(std::uint8_t byte, std::string& reply)
{
    const char c = static_cast<char>(byte);
    switch (mode_) {
    case Mode::Application:
    case Mode::Off:
        return;
    case Mode::BootWindow:
        // Keeps just the last nine bytes, so the request is recognised after noise or a broken
        // start: BOBOOT-ME! with its carriage return still matches.
        window_ += c;
        if (window_.size() > kBootRequest.size())
            window_.erase(0, window_.size() - kBootRequest.size());
        if (window_ == kBootRequest) {
            ++bootRequests_;
            mode_ = Mode::Command;
            window_.clear();
            Answer(reply, Banner(true));
        }
        return;
    case Mode::Command:
        break;
    }
    // An acknowledgement held back by a LateAck fault goes out with the next byte received in
    // command mode, whatever that byte is, and ahead of any reply to it.
    if (!heldAck_.empty()) {
        Answer(reply, heldAck_);
        heldAck_.clear();
    }

    if (inFrame_) {
        // The byte after an escape is taken as it is: 16 then 3 stores a 3, while a bare 3 ends
        // the frame.
        if (escaped_) {
            payload_.push_back(byte);
            escaped_ = false;
        } else if (byte == kDle) {
            escaped_ = true;
        } else if (byte == kEtx) {
            inFrame_ = false;
            FrameComplete(reply);
        } else {
            payload_.push_back(byte);
        }
        // An overlong frame is dropped without a reply, and the bytes after it are read as
        // commands.
        if (payload_.size() > kMaxPayload) {
            inFrame_ = false;
            ++badFrames_;
        }
        return;
    }

    if (!pending_.empty()) {
        pending_ += c;
        const std::string_view target = pending_.front() == 'E' ? kErase : kBootRequest;
        if (target.substr(0, pending_.size()) != pending_) {
            strayBytes_ += static_cast<int>(pending_.size());
            pending_.clear();
            return;
        }
        if (pending_.size() < target.size())
            return;
        pending_.clear();
        if (target == kErase) {
            parametersErased_ = true;
            Answer(reply, Banner(false));
        } else {
            // A repeated boot request is answered again in command mode, so a sender that missed
            // the first banner can simply retry.
            ++bootRequests_;
            Answer(reply, Banner(true));
        }
        return;
    }

    switch (c) {
    case 'W':
        inFrame_ = true;
        escaped_ = false;
        payload_.clear();
        break;
    case 'I':
        ++statisticsRequests_;
        // StatisticsLine reads this flag while it builds the reply. It is set for one reply at a
        // time and uses up one of the wrong replies asked for.
        wrongCrcNow_ = wrongCrcReplies_ > 0;
        if (wrongCrcNow_)
            --wrongCrcReplies_;
        Answer(reply, StatisticsReply());
        wrongCrcNow_ = false;
        break;
    case 'R':
        ++runCommands_;
        // From here on the mode check at the top of Take ignores further bytes; PowerOn opens the
        // boot window again.
        mode_ = Mode::Application;
        if (restartFrame_)
            Answer(reply, SimModem::Frame("P", 0, 'r', "", false));
        break;
    case 'E':
    case 'B':
        pending_.assign(1, c);
        break;
    case '\r':
    case '\n':
        break;
    default:
        ++strayBytes_;
        break;
    }
}

// The payload is the sector number in two bytes, the sector's data and the CRC in four bytes, both
// numbers low byte first. With 256-byte sectors that makes 262 bytes; any other length is refused
// with 1>.
void SimBootloaderCore::FrameComplete(std::string& reply)
{
    const std::size_t dataLength = static_cast<std::size_t>(layout_.bytesPerSector);
    if (payload_.size() != 2 + dataLength + 4) {
        ++badFrames_;
        Answer(reply, "1>");
        return;
    }
    // The sector number is covered as well, so a damaged number cannot send good data to the wrong
    // sector.
    const std::uint32_t expected = CrcRegister(payload_.data(), 2 + dataLength);
    const std::uint32_t got = static_cast<std::uint32_t>(payload_[2 + dataLength]) |
                              (static_cast<std::uint32_t>(payload_[3 + dataLength]) << 8) |
                              (static_cast<std::uint32_t>(payload_[4 + dataLength]) << 16) |
                              (static_cast<std::uint32_t>(payload_[5 + dataLength]) << 24);
    const int sector = payload_[0] | (payload_[1] << 8);
    if (got != expected || sector >= layout_.sectorsPerBank * 4) {
        ++badFrames_;
        Answer(reply, "1>");
        return;
    }
    ++goodFrames_;
    // Faults are keyed by the count of good frames, starting at 1. A frame sent again gets a new
    // number, so the same fault does not strike it twice.
    const auto fault = frameFaults_.find(goodFrames_);
    if (fault != frameFaults_.end() && fault->second == FrameFault::Unheard)
        return;
    // Acknowledged though nothing is stored, so only a later look at the flash, such as the bank's
    // CRC, can reveal it.
    if (fault != frameFaults_.end() && fault->second == FrameFault::Unwritten) {
        Answer(reply, std::string(kSectorAck));
        return;
    }
    // The length and sector checks above keep this copy inside the four banks.
    std::copy_n(payload_.begin() + 2, dataLength,
                flash_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(sector) * dataLength));
    sectorsWritten_.push_back(sector);
    if (fault != frameFaults_.end() && fault->second == FrameFault::LateAck) {
        heldAck_ = std::string(kSectorAck);
        return;
    }
    // The sector is already written here; just its acknowledgement is lost, and a sender that
    // repeats the frame writes the same data again.
    if (dropAcks_ > 0) {
        --dropAcks_;
        return;
    }
    Answer(reply, std::string(kSectorAck));
}

// With its own thread the unit answers even while the test's thread is blocked; otherwise it is
// served only as the event loop runs. The precise timer matters there, since Qt's coarse timers
// may be off by several percent.
SimBootloader::SimBootloader(PtyPair& pty, SimBootloaderCore::Layout layout, Runner runner)
    : pty_(pty), core_(layout)
{
    if (runner == Runner::OwnThread) {
        thread_ = std::thread([this] { RunThread(); });
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(pty_.MasterFd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { WakeOnEventLoop(); });
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { WakeOnEventLoop(); });
}

SimBootloader::~SimBootloader()
{
    // The flag must be set before the join, or the thread would not end; the join comes before the
    // members it uses are destroyed.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    // Lifted only if SetPower forced it, so a level the test set by itself is left alone.
    if (powerSwitched_)
        Platform::SetLinelessDsr(pty_.SlavePath(), std::nullopt);
}

void SimBootloader::SetChunkSize(std::size_t bytes)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    chunkSize_ = bytes;
}

void SimBootloader::SetLineRate(int baud)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    lineRate_ = std::max(0, baud);
}

void SimBootloader::SetPower(bool on)
{
    // Held over both steps, so the unit is not served between the change of its state and that of
    // its line level.
    const std::lock_guard<std::mutex> lock(mutex_);
    if (on)
        core_.PowerOn();
    else
        core_.PowerOff();
    powerSwitched_ = true;
    Platform::SetLinelessDsr(pty_.SlavePath(), on);
}

void SimBootloader::SetWriteGate(std::function<bool(std::size_t)> ready)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    writeGate_ = std::move(ready);
}

void SimBootloader::SetListening(bool on)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    listening_ = on;
    // The notifier keeps firing while unread bytes wait, so it would spin the event loop if left
    // on. The bytes stay in the terminal until listening resumes.
    if (notifier_)
        notifier_->setEnabled(on);
}

std::size_t SimBootloader::BytesHeard()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return bytesHeard_;
}

std::size_t SimBootloader::BytesAnswered()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return bytesAnswered_;
}

// Ten bits per byte: a start bit, eight data bits and a stop bit. At 9600 baud a byte takes about
// 1.04 ms; a rate of 0 switches the timing off.
SimBootloader::Clock::duration SimBootloader::ByteTime() const
{
    if (lineRate_ <= 0)
        return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(10'000'000'000LL / lineRate_));
}

void SimBootloader::ScheduleReply(const std::string& reply, Clock::time_point from)
{
    const std::size_t step = chunkSize_ == 0 ? reply.size() : chunkSize_;
    for (std::size_t start = 0; start < reply.size(); start += step) {
        std::string piece = reply.substr(start, step);
        outFree_ = std::max(outFree_, from) + ByteTime() * static_cast<int>(piece.size());
        writes_.emplace_back(outFree_, std::move(piece));
    }
}

// Takes in what has arrived, sends what is due and returns when the next piece is due, or nothing
// if none waits. The caller must hold the mutex.
std::optional<SimBootloader::Clock::time_point> SimBootloader::Service()
{
    const Clock::time_point now = Clock::now();
    if (listening_) {
        std::array<char, 1024> buffer{};
        while (true) {
            const ssize_t n = ::read(pty_.MasterFd(), buffer.data(), buffer.size());
            if (n <= 0)
                break;
            bytesHeard_ += static_cast<std::size_t>(n);
            // Each byte arrives when the line has carried it after the one before; a reply
            // starts after the byte that completes its command.
            for (ssize_t i = 0; i < n; ++i) {
                inFree_ = std::max(inFree_, now) + ByteTime();
                // Fed singly so that each reply is timed from the byte that completed its command,
                // even when one read returns several commands.
                const std::string reply =
                    core_.Receive(std::string_view(&buffer[static_cast<std::size_t>(i)], 1));
                if (!reply.empty())
                    ScheduleReply(reply, inFree_);
            }
        }
    }
    while (!writes_.empty() && writes_.front().first <= now) {
        // The gate is asked with the count of bytes already sent. While it refuses, the piece
        // stays at the front and holds back those behind it, keeping their order.
        if (writeGate_ && !writeGate_(bytesAnswered_))
            return now + std::chrono::milliseconds(1); // look again shortly
        pty_.WriteMaster(writes_.front().second);
        bytesAnswered_ += writes_.front().second.size();
        writes_.pop_front();
    }
    if (writes_.empty())
        return std::nullopt;
    return writes_.front().first;
}

void SimBootloader::WakeOnEventLoop()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto next = Service();
    if (!next) {
        timer_->stop();
        return;
    }
    // Rounded up, so that the timer does not fire before the piece is due; a time already past
    // becomes 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
    timer_->start(std::max(wait, std::chrono::milliseconds(0)));
}

void SimBootloader::RunThread()
{
    constexpr auto kLongestSleep = std::chrono::milliseconds(10); // looks at stop_ this often
    while (!stop_) {
        std::optional<Clock::time_point> next;
        bool listening = true;
        {
            // Released before the sleep below, so that a setter on another thread does not have to
            // wait for it.
            const std::lock_guard<std::mutex> lock(mutex_);
            next = Service();
            listening = listening_;
        }
        auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(kLongestSleep);
        // Sleeps until the next piece is due, but at most 10 ms, and not at all if that time has
        // passed.
        if (next)
            wait = std::clamp(std::chrono::duration_cast<std::chrono::nanoseconds>(*next - Clock::now()),
                              std::chrono::nanoseconds(0), wait);
        const timespec timeout{static_cast<time_t>(wait.count() / 1'000'000'000),
                               static_cast<long>(wait.count() % 1'000'000'000)};
        // Arriving bytes end the sleep early. While not listening the descriptor is -1, which poll
        // ignores; otherwise the unread bytes would wake the thread again and again.
        pollfd readable{listening ? pty_.MasterFd() : -1, POLLIN, 0};
        ::ppoll(&readable, 1, &timeout, nullptr);
    }
}
