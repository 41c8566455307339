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

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
    };

    SimBootloaderCore();
    explicit SimBootloaderCore(Layout layout);

    // Switches the modem on: the bootloader listens for its boot request.
    void PowerOn();
    // Takes bytes the program sent; returns what the bootloader answers (maybe nothing).
    std::string Receive(std::string_view bytes);

    // Knobs.
    void SetVersionText(std::string text) { versionText_ = std::move(text); }
    void SetSilent(bool on) { silent_ = on; }                 // hears, never answers
    void SetDropAcks(int frames) { dropAcks_ = frames; }      // the next n good frames get no "0>"
    void SetPromptBeforeStatistics(bool on) { promptBeforeStats_ = on; }
    void SetLowerCaseHex(bool on) { lowerCaseHex_ = on; }
    void SetRestartFrame(bool on) { restartFrame_ = on; }      // after "R" (default on)

    // What it is and what it saw.
    Mode CurrentMode() const { return mode_; }
    const Layout& GetLayout() const { return layout_; }
    const std::vector<std::uint8_t>& Flash() const { return flash_; }
    std::vector<std::uint8_t>& Flash() { return flash_; }
    const std::vector<int>& SectorsWritten() const { return sectorsWritten_; }
    int BadFrames() const { return badFrames_; }
    int BootRequests() const { return bootRequests_; }
    int StatisticsRequests() const { return statisticsRequests_; }
    int RunCommands() const { return runCommands_; }
    bool ParametersErased() const { return parametersErased_; }

    // The replies as the bootloader words them.
    std::string Banner(bool withPrompt) const;
    std::string StatisticsLine() const;
    std::string StatisticsReply() const;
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

    // Receiver.
    std::string window_;   // the last bytes heard in the boot window
    std::string pending_;  // a multi-byte command under way ("EnVR", "BOOT-ME!\r")
    bool inFrame_ = false;
    bool escaped_ = false;
    std::vector<std::uint8_t> payload_;

    std::vector<int> sectorsWritten_;
    int badFrames_ = 0;
    int bootRequests_ = 0;
    int statisticsRequests_ = 0;
    int runCommands_ = 0;
    bool parametersErased_ = false;
};

// The bootloader on the master side of a pseudo-terminal. Runs on Qt's event loop; tests
// pump events while they wait for bytes in flight.
class SimBootloader {
public:
    explicit SimBootloader(PtyPair& pty, SimBootloaderCore::Layout layout = {});
    ~SimBootloader();
    SimBootloader(const SimBootloader&) = delete;
    SimBootloader& operator=(const SimBootloader&) = delete;

    SimBootloaderCore& Core() { return core_; }
    // Replies go out in writes of at most this many bytes (0: each reply in one write).
    void SetChunkSize(std::size_t bytes) { chunkSize_ = bytes; }
    // Stops or resumes reading the master (another simulator may take over the line).
    void SetListening(bool on);

private:
    void OnReadable();

    PtyPair& pty_;
    SimBootloaderCore core_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::size_t chunkSize_ = 0;
};
