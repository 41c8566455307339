// The serial control: what a link object expects of one serial port.
//
// Properties and operations mirror the serial-port component the link was written for:
// a port number, a settings string ("9600,n,8,1"), open and close, input and output buffers,
// the RTS and DTR outputs, the CTS, DSR and carrier-detect inputs, break, handshaking, the
// output-queue count and one communication event whose code is read from the control.
//
// Every operation that can fail reports it (false or std::nullopt) and leaves the reason in
// LastError(); nothing throws. Characters are bytes: one char per byte value 0..255.
//
// The real control (CreateSerialControl) runs on QSerialPort plus a few POSIX calls on its
// handle. Port number N opens the device named by key "Com<N>" of section "Serial Devices"
// in the settings file, by default /dev/ttyS<N-1>. A device that cannot report its modem
// lines (a pseudo-terminal, a virtual serial port) reads as a cable to a powered modem:
// CTS follows RTS, DSR reads asserted, carrier detect stays low. A real port reads its
// real lines.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Codes of the communication event.
enum CommEventCode : int {
    comEvSend = 1,          // the output has drained: every character accepted has left the line
    comEvReceive = 2,       // at least the receive threshold of characters is waiting
    comEvCTS = 3,           // CTS changed
    comEvDSR = 4,           // DSR changed
    comEvCD = 5,            // carrier detect changed
    comEventBreak = 1001,   // a break was received
    comEventFrame = 1004,   // framing error
    comEventRxParity = 1009, // parity error
    comEventDeviceLost = 1100 // reading or writing failed (the device went away); the control
                              // has closed the port, LastError() says what was lost
};

// Handshaking values.
inline constexpr int comNone = 0;
inline constexpr int comRTS = 2; // RTS/CTS flow control by the driver

class SerialControl {
public:
    virtual ~SerialControl() = default;

    // Port number, 1 upwards; used at the next open.
    virtual bool SetCommPort(int portNumber) = 0;
    virtual int CommPort() const = 0;

    // "baud,parity,data,stop": parity one of n, e, o, m, s (either case); data bits 5..8;
    // stop bits 1, 1.5 or 2. Applied at once on an open port, else at the next open. Output
    // still on its way is not waited for here: a caller that must not change the line under
    // it waits until DriverOutputQueue() reads 0 first (the link does).
    virtual bool SetSettings(const std::string& settings) = 0;
    virtual std::string Settings() const = 0;

    virtual bool SetPortOpen(bool open) = 0;
    virtual bool PortOpen() const = 0;

    // Buffer capacities in characters.
    virtual bool SetInBufferSize(int size) = 0;
    virtual bool SetOutBufferSize(int size) = 0;
    virtual int OutBufferSize() const = 0;

    // Outputs. The value read back is the level the control holds.
    virtual bool SetRTSEnable(bool on) = 0;
    virtual std::optional<bool> RTSEnable() const = 0;
    virtual bool SetDTREnable(bool on) = 0;
    virtual std::optional<bool> DTREnable() const = 0;

    // comNone or comRTS.
    virtual bool SetHandshaking(int mode) = 0;
    virtual int Handshaking() const = 0;

    // Inputs; std::nullopt when the port is closed or the line cannot be read.
    virtual std::optional<bool> CTSHolding() = 0;
    virtual std::optional<bool> DSRHolding() = 0;
    virtual std::optional<bool> CDHolding() = 0;

    // Starts (true) or ends (false) a break condition.
    virtual bool SetBreak(bool on) = 0;

    // Every waiting character, emptying the input buffer.
    virtual std::optional<std::string> Input() = 0;
    // Characters received and not read yet: those the control holds and those still in the
    // driver. std::nullopt when the port is closed.
    virtual std::optional<int> InBufferCount() = 0;
    // Queues text for sending; returns how many characters (from the front) were accepted.
    virtual std::optional<std::size_t> Output(std::string_view text) = 0;
    // Characters accepted but not yet on the line (the control's buffer and the driver's).
    virtual std::optional<int> OutBufferCount() = 0;
    // Characters that have not left the line yet: those in the control's buffer and the
    // driver's queue, one still in the transmitter, and at least as many as the line rate can
    // not have carried since they were handed over (a device whose queue empties at once, such
    // as a pseudo-terminal or a USB adapter with a buffer of its own, still takes the line time).
    // 0 means the output has drained.
    virtual std::optional<int> DriverOutputQueue() = 0;

    // The receive event comes when at least this many characters wait (1 upwards).
    virtual bool SetRThreshold(int count) = 0;

    // Asks the driver to pass received characters on at once (on), or puts its setting back as
    // it was before the first request (off); closing the port puts it back too. Where the
    // driver has no such setting (a pseudo-terminal) or the port is closed nothing changes and
    // nothing fails. Returns whether low latency is now in force at this program's request.
    virtual bool SetLowLatency(bool on) = 0;

    // The code of the event being raised.
    virtual int CommEvent() const = 0;
    // The communication event; raised from the event loop, never from inside a call made
    // on the control (except PollEvents).
    virtual void SetEventHandler(std::function<void()> handler) = 0;
    // Looks at the modem lines and the line-error counters and raises comEvCTS, comEvDSR,
    // comEvCD, comEventBreak, comEventFrame and comEventRxParity for what changed since the
    // last look. The link calls it from its polling tick.
    virtual void PollEvents() = 0;

    // Built-in Zmodem file upload; unavailable here: fails with a description.
    virtual bool ZmodemUpload(const std::string& fileName) = 0;
    virtual int ZmodemStatus() const = 0;
    virtual bool SetZmodemStatus(int status) = 0;

    // Description of the last failure, and clearing it.
    virtual std::string LastError() const = 0;
    virtual void ClearError() = 0;
};

// Test seam: the DSR level a device that cannot report modem lines (a pseudo-terminal) reads,
// instead of asserted, so that a simulated modem at its far end can switch its power; std::nullopt
// gives the default back. Safe to call from any thread.
void SetLinelessDsr(const std::string& device, std::optional<bool> level);
// The same for carrier detect (low by default): a far end that sends.
void SetLinelessCarrier(const std::string& device, std::optional<bool> level);
// The same for CTS (following RTS by default): false is a cable without CTS.
void SetLinelessCts(const std::string& device, std::optional<bool> level);

// How long output may take to leave the line before a wait for it gives up (flow control
// holding it, a driver that never reports an empty queue): its line time, a quarter more, and
// a quarter second.
inline double DrainTimeBound(double lineSeconds) { return lineSeconds * 1.25 + 0.25; }

// The device a port number opens: key "Com<N>" of section "Serial Devices" in settingsFile,
// default /dev/ttyS<N-1>. Empty for a port number below 1.
std::string SerialDeviceName(int portNumber, const std::string& settingsFile);

// The real control on QSerialPort, resolving port numbers through settingsFile.
std::unique_ptr<SerialControl> CreateRealSerialControl(const std::string& settingsFile);

// The control the program uses: made by the installed factory (tests), else the real one.
using SerialControlFactory =
    std::function<std::unique_ptr<SerialControl>(const std::string& settingsFile)>;
std::unique_ptr<SerialControl> CreateSerialControl(const std::string& settingsFile);
// Installs a factory; an empty one restores the real control. Returns the previous one.
SerialControlFactory SetSerialControlFactory(SerialControlFactory factory);

} // namespace Platform
