// A pseudo-terminal pair for tests: the link opens the slave as its serial device (named in
// the settings file's "Serial Devices" section), the test or the simulated modem works the
// master. Both ends are raw; the pair holds a slave descriptor of its own so that the master
// keeps working while the link closes and reopens the device. A line level a test forces on
// the slave (Platform::SetLinelessDsr, ...Carrier, ...Cts) ends with the pair.
#pragma once

#include <functional>
#include <string>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return master_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }

    // Writes every byte to the master (the link reads them from the slave).
    bool WriteMaster(const std::string& bytes);
    // Reads what the link wrote, waiting at most maxMs for the first byte.
    std::string ReadMaster(int maxMs);
    // Bytes the link wrote that wait at the master, not yet read by a simulated unit.
    int UnreadAtMaster() const;
    // The line rate the link set on the slave (its termios output speed), 0 when unknown.
    // A pseudo-terminal carries bytes at any rate; this is the rate the link asked for.
    int SlaveBaudRate() const;

    // Writes "Com<portNumber>" = the slave's path into section "Serial Devices" of iniFile.
    bool PublishAsPort(const std::string& iniFile, int portNumber) const;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// Runs Qt's events (timers, serial notifiers) until done() holds or maxMs passed;
// returns done(). For waiting on bytes in flight, never on a time-out. A bound of a second or
// more only says when to give up on something that should come: it is stretched
// (kBusyMachineStretch) so that a busy machine or an unoptimized build does not fail a test that
// merely ran slowly; a shorter bound is a deliberate run of the event loop and kept as it is.
inline constexpr int kBusyMachineStretch = 6;
bool PumpEventsUntil(const std::function<bool()>& done, int maxMs = 3000);
