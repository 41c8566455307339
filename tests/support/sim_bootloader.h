// A simulated modem bootloader, answering the bootloader protocol as a modem's bootloader
// does: after power-on it listens for "BOOT-ME!" and CR and answers with its banner and
// prompt; then "I" gives the statistics (a statistics line and the banner line), a write
// frame ("W", escaped sector number, data and CRC-32, ETX) is checked, written into its flash
// and acknowledged with "0>", "EnVR" erases the parameter area and answers with the banner,
// and "R" starts the application, which announces itself with a QSP restart frame.
//
// SimBootloaderCore is the protocol alone (bytes in, reply bytes out), for tests that feed
// it directly; SimBootloader runs it on the master side of a pseudo-terminal. The frame
// decoder and the CRC here are written from the wire format, independently of the program's.
#pragma once

#include "pty_pair.h"

#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

class SimBootloaderCore {
public:
    // The flash layout the bootloader reports and keeps.
    struct Layout {
        int sectorsPerBank = 256;
        int bytesPerSector = 128;
        int startAddress = 3072;
        int banksOfFlash = 4;
        int productCode = 128;
        int bootInterfaceVersion = 3;
        int firstBank = 0;
    };

    enum class Mode {
        Application, // the modem's application runs: the bootloader hears nothing
        BootWindow,  // just powered on: waiting for the boot request
        Command,     // in the bootloader: commands and frames
        Off,         // switched off: hears nothing
    };

    // The acknowledgement of a good write frame.
    static constexpr std::string_view kSectorAck = "\r\n0>";

    SimBootloaderCore();
    explicit SimBootloaderCore(Layout layout);

    // Switches the modem on: the bootloader listens for its boot request.
    void PowerOn();
    // Switches it off: it hears nothing until switched on.
    void PowerOff() { mode_ = Mode::Off; }
    // Takes bytes the program sent; returns what the bootloader answers (maybe nothing).
    std::string Receive(std::string_view bytes);

    // Knobs.
    void SetVersionText(std::string text) { versionText_ = std::move(text); }
    void SetSilent(bool on) { silent_ = on; }                 // hears, never answers
    void SetDropAcks(int frames) { dropAcks_ = frames; }      // the next n good frames get no "0>"
    void SetPromptBeforeStatistics(bool on) { promptBeforeStats_ = on; }
    void SetLowerCaseHex(bool on) { lowerCaseHex_ = on; }
    void SetRestartFrame(bool on) { restartFrame_ = on; }      // after "R" (default on)
    // The statistics line as other bootloaders word it: the product code in this many hex
    // digits (2 by default; 3 makes a 21-character header), and each bank's second group
    // padded with "0" to this many characters (36 by default).
    void SetProductCodeDigits(int digits) { productCodeDigits_ = digits; }
    void SetBankGroupLength(int chars) { bankGroupLength_ = chars; }
    // The next `replies` statistics replies report bank `bank`'s CRC with one bit changed.
    void SetReportedCrcDiffers(int bank, int replies)
    {
        wrongCrcBank_ = bank;
        wrongCrcReplies_ = replies;
    }
    // Faults of single write frames, named by the order in which good frames arrive (1: the
    // first since the simulator was made, resends included).
    enum class FrameFault {
        LateAck,   // written; its "0>" goes out only when the next byte arrives (a resend)
        Unheard,   // came while the flash was being written: neither written nor acknowledged
        Unwritten, // acknowledged, but its data never reached the flash
    };
    void SetFrameFault(int frame, FrameFault fault) { frameFaults_[frame] = fault; }

    // What it is and what it saw.
    Mode CurrentMode() const { return mode_; }
    const Layout& GetLayout() const { return layout_; }
    const std::vector<std::uint8_t>& Flash() const { return flash_; }
    std::vector<std::uint8_t>& Flash() { return flash_; }
    const std::vector<int>& SectorsWritten() const { return sectorsWritten_; }
    int BadFrames() const { return badFrames_; }
    int GoodFrames() const { return goodFrames_; }
    int BootRequests() const { return bootRequests_; }
    int StatisticsRequests() const { return statisticsRequests_; }
    int RunCommands() const { return runCommands_; }
    // Bytes heard in the bootloader that are neither a frame nor part of a command.
    int StrayBytes() const { return strayBytes_; }
    bool ParametersErased() const { return parametersErased_; }

    // The replies as the bootloader words them.
    std::string Banner(bool withPrompt) const;
    std::string StatisticsLine() const;
    std::string StatisticsReply() const;
    // The bit SetReportedCrcDiffers changes in the reported CRC.
    static constexpr std::uint32_t kWrongCrcBit = 0x00010000u;
    // The CRC register a bank's code area gives (started at all ones, not complemented).
    static std::uint32_t CrcRegister(const std::uint8_t* bytes, std::size_t count);
    // The bank's CRC as this bootloader checks it, and whether the stored one matches.
    std::uint32_t BankCrc(int bank) const;
    bool BankCrcValid(int bank) const;

private:
    void Take(std::uint8_t byte, std::string& reply);
    void FrameComplete(std::string& reply);
    void Answer(std::string& reply, const std::string& text) const;
    std::string Hex(std::uint32_t value, int digits) const;
    std::uint32_t FlashLittleEndian(std::size_t offset, int width) const;

    Layout layout_;
    Mode mode_ = Mode::Application;
    std::vector<std::uint8_t> flash_;
    std::string versionText_ = "Bootloader v2.10.05 Jun 12 2003";
    bool silent_ = false;
    int dropAcks_ = 0;
    bool promptBeforeStats_ = false;
    bool lowerCaseHex_ = false;
    bool restartFrame_ = true;
    int productCodeDigits_ = 2;
    int bankGroupLength_ = 36;
    int wrongCrcBank_ = -1;
    int wrongCrcReplies_ = 0;
    bool wrongCrcNow_ = false; // the reply being built reports the changed CRC
    std::map<int, FrameFault> frameFaults_;
    std::string heldAck_; // a late acknowledgement, sent before the next reply

    // Receiver.
    std::string window_;   // the last bytes heard in the boot window
    std::string pending_;  // a multi-byte command under way ("EnVR", "BOOT-ME!\r")
    bool inFrame_ = false;
    bool escaped_ = false;
    std::vector<std::uint8_t> payload_;

    std::vector<int> sectorsWritten_;
    int badFrames_ = 0;
    int goodFrames_ = 0;
    int bootRequests_ = 0;
    int statisticsRequests_ = 0;
    int runCommands_ = 0;
    int strayBytes_ = 0;
    bool parametersErased_ = false;
};

// The bootloader on the master side of a pseudo-terminal, optionally behind a line of a
// given rate: a byte the program wrote arrives once the line has carried it, a reply starts
// only after the byte that completes its command has arrived (so a frame is answered only
// after its last byte), and every write of a reply goes out when the line has carried its
// last byte. Replies go out whole, or in writes
// of a few bytes, or one byte a write. It runs on Qt's event loop (the test pumps events while
// bytes are in flight) or on a thread of its own, which keeps the line's timing to the
// microsecond however busy the program's thread is (the benchmarks).
class SimBootloader {
public:
    enum class Runner { EventLoop, OwnThread };

    explicit SimBootloader(PtyPair& pty, SimBootloaderCore::Layout layout = {},
                           Runner runner = Runner::EventLoop);
    ~SimBootloader();
    SimBootloader(const SimBootloader&) = delete;
    SimBootloader& operator=(const SimBootloader&) = delete;

    // The protocol core, for a bootloader on the event loop; on its own thread use With().
    SimBootloaderCore& Core() { return core_; }
    // Runs f(core) under the simulator's lock.
    template <typename F>
    decltype(auto) With(F&& f)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return f(core_);
    }

    // Replies go out in writes of at most this many bytes (0: each reply in one write).
    void SetChunkSize(std::size_t bytes);
    // The line's rate in baud, 10 bits a byte; 0 (the default): bytes cross at once.
    void SetLineRate(int baud);
    // Switches the modem on or off. The DSR the program reads follows it (a pseudo-terminal
    // has no modem lines: through the serial control's test seam); switched on, the
    // bootloader listens for its boot request.
    void SetPower(bool on);
    // On the event loop only: each write waits, besides its time, until ready(bytes answered
    // so far) holds, so a test can make every write reach the program in a read of its own.
    // Called under the simulator's lock. An empty function removes the gate.
    void SetWriteGate(std::function<bool(std::size_t)> ready);
    // Stops or resumes reading the master (another simulator may take over the line).
    void SetListening(bool on);
    // Bytes heard from the program and bytes answered, so far.
    std::size_t BytesHeard();
    std::size_t BytesAnswered();

private:
    using Clock = std::chrono::steady_clock;

    // Reads what the program wrote and hands it to the bootloader, and writes the replies
    // whose time has come; returns when the next one is due. The caller holds the lock.
    std::optional<Clock::time_point> Service();
    void ScheduleReply(const std::string& reply, Clock::time_point from);
    Clock::duration ByteTime() const;
    void WakeOnEventLoop();
    void RunThread();

    PtyPair& pty_;
    std::mutex mutex_;
    SimBootloaderCore core_;
    std::size_t chunkSize_ = 0;
    int lineRate_ = 0;
    bool listening_ = true;
    bool powerSwitched_ = false;
    std::function<bool(std::size_t)> writeGate_;
    std::deque<std::pair<Clock::time_point, std::string>> writes_; // replies on their way out
    Clock::time_point inFree_{};
    Clock::time_point outFree_{};
    std::size_t bytesHeard_ = 0;
    std::size_t bytesAnswered_ = 0;

    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> timer_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
