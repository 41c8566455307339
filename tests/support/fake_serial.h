// A serial control for tests: no device, everything scripted.
//
// Received bytes are fed in and the communication event raised by the test; written bytes are
// collected; the output queue, stalled and failed writes, failed opens and failing operations
// are set by the test; the modem lines are set and read directly. Optionally CTS follows RTS
// and DSR follows DTR, as on a loop-back cable.
#pragma once

#include "platform/serialcontrol.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FakeSerialControl final : public Platform::SerialControl {
public:
    // Operations a test can make fail.
    enum class Op { Open, Close, Settings, Rts, Dtr, Handshaking, Break, Write, Input };

    FakeSerialControl() = default;

    // ---- Script -----------------------------------------------------------------------
    // Bytes waiting to be read (no event).
    void FeedInput(const std::string& bytes) { input_ += bytes; }
    // Raises the communication event with a code (synchronously, as the event loop would).
    void RaiseEvent(int code);
    // Feeds bytes and raises the receive event.
    void Receive(const std::string& bytes);

    // Modem inputs.
    void SetCts(bool on) { cts_ = on; }
    void SetDsr(bool on) { dsr_ = on; }
    void SetCd(bool on) { cd_ = on; }
    // CTS follows RTS and DSR follows DTR (carrier detect stays as set).
    void SetLoopBack(bool on) { loopBack_ = on; }
    // Line reads fail (std::nullopt), as on a device that cannot report them.
    void SetLineReadsFail(bool on) { lineReadsFail_ = on; }

    // Characters reported as waiting in the output buffer.
    void SetOutBufferCount(int count) { outBufferCount_ = count; }
    // Successive answers of the driver's output-queue count (then 0).
    void SetDriverQueueCounts(std::deque<int> counts) { driverQueue_ = std::move(counts); }
    // Each write accepts at most this many characters (std::nullopt: all).
    void StallWrites(std::optional<std::size_t> atMost) { writeLimit_ = atMost; }
    // Makes an operation fail with a description until cleared (std::nullopt clears).
    void FailOperation(Op op, std::optional<std::string> description);
    // The device goes away: the port closes and the device-lost event is raised with the
    // description in LastError(), as the real control does when reading or writing fails.
    void Unplug(const std::string& description);
    // Whether the driver has a low-latency setting (default: it has).
    void SetLowLatencySupported(bool on) { lowLatencySupported_ = on; }
    // Whether PollEvents raises CTS/DSR/CD events for lines that changed since the last look
    // (the lines as they are now count as looked at).
    void SetPollRaisesLineEvents(bool on);

    // ---- Observation ----------------------------------------------------------------------
    const std::string& Written() const { return written_; }
    std::string TakeWritten();
    bool IsOpen() const { return open_; }
    int OpenCount() const { return openCount_; }
    int CloseCount() const { return closeCount_; }
    bool Rts() const { return rts_; }
    bool Dtr() const { return dtr_; }
    bool BreakOn() const { return break_; }
    int Threshold() const { return rThreshold_; }
    // Whether the driver passes received characters on at once at the link's request.
    bool LowLatency() const { return lowLatency_; }
    int InBufferSize() const { return inBufferSize_; }
    // Every RTS level set, in order.
    const std::vector<bool>& RtsHistory() const { return rtsHistory_; }
    // Number of CTS/DSR/CD reads made.
    int LineReads() const { return lineReads_; }
    // Driver queue polls made.
    int DriverQueuePolls() const { return driverQueuePolls_; }
    // Line settings, driver queue counts and RTS levels in the order the link met them:
    // "settings 9600,n,8,1", "queue 12", "rts 1".
    const std::vector<std::string>& LineLog() const { return lineLog_; }
    void ClearLineLog() { lineLog_.clear(); }
    // A hook run after every write (what the link had written so far is in Written()).
    void SetOnWrite(std::function<void(const std::string&)> hook) { onWrite_ = std::move(hook); }

    // ---- The line beyond the output queue -------------------------------------------------
    // Where written characters go once they have left the queue, with the settings they left at.
    using LeaveHook = std::function<void(const std::string& bytes, const std::string& settings)>;
    void SetOnLeave(LeaveHook hook) { onLeave_ = std::move(hook); }
    // While held, written characters stay queued until a look at the driver's queue reports
    // it empty (SetDriverQueueCounts scripts the looks); then they leave at the settings in
    // force. Not held, they leave as they are written.
    void HoldOutput(bool on);
    // Line changes (settings, closing) made while characters were queued: those characters
    // are lost, as a far end at the old settings hears them garbled.
    const std::vector<std::string>& ChangesUnderOutput() const { return changesUnderOutput_; }
    const std::string& LostOutput() const { return lostOutput_; }

    // ---- SerialControl ---------------------------------------------------------------------
    bool SetCommPort(int portNumber) override;
    int CommPort() const override { return portNumber_; }
    bool SetSettings(const std::string& settings) override;
    std::string Settings() const override { return settings_; }
    bool SetPortOpen(bool open) override;
    bool PortOpen() const override { return open_; }
    bool SetInBufferSize(int size) override;
    bool SetOutBufferSize(int size) override;
    int OutBufferSize() const override { return outBufferSize_; }
    bool SetRTSEnable(bool on) override;
    std::optional<bool> RTSEnable() const override { return rts_; }
    bool SetDTREnable(bool on) override;
    std::optional<bool> DTREnable() const override { return dtr_; }
    bool SetHandshaking(int mode) override;
    int Handshaking() const override { return handshaking_; }
    std::optional<bool> CTSHolding() override;
    std::optional<bool> DSRHolding() override;
    std::optional<bool> CDHolding() override;
    bool SetBreak(bool on) override;
    std::optional<std::string> Input() override;
    std::optional<int> InBufferCount() override;
    std::optional<std::size_t> Output(std::string_view text) override;
    std::optional<int> OutBufferCount() override;
    std::optional<int> DriverOutputQueue() override;
    bool SetRThreshold(int count) override;
    bool SetLowLatency(bool on) override;
    int CommEvent() const override { return commEvent_; }
    void SetEventHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
    void PollEvents() override;
    bool ZmodemUpload(const std::string&) override;
    int ZmodemStatus() const override { return 0; }
    bool SetZmodemStatus(int) override { return true; }
    std::string LastError() const override { return lastError_; }
    void ClearError() override { lastError_.clear(); }

private:
    bool Failing(Op op);
    void LineChanging(const std::string& change);
    void Leave(const std::string& bytes);
    bool Cts() const { return loopBack_ ? rts_ : cts_; }
    bool Dsr() const { return loopBack_ ? dtr_ : dsr_; }

    int portNumber_ = 1;
    std::string settings_ = "9600,n,8,1";
    bool open_ = false;
    int openCount_ = 0;
    int closeCount_ = 0;
    int inBufferSize_ = 0;
    int outBufferSize_ = 16384;
    bool rts_ = false;
    bool dtr_ = false;
    int handshaking_ = 0;
    bool break_ = false;
    bool cts_ = false;
    bool dsr_ = false;
    bool cd_ = false;
    bool loopBack_ = false;
    bool lineReadsFail_ = false;
    bool pollRaisesLines_ = false;
    bool polledCts_ = false;
    bool polledDsr_ = false;
    bool polledCd_ = false;
    int outBufferCount_ = 0;
    std::deque<int> driverQueue_;
    std::optional<std::size_t> writeLimit_;
    std::map<Op, std::string> failures_;
    std::string input_;
    std::string written_;
    int rThreshold_ = 1;
    bool lowLatency_ = false;
    bool lowLatencySupported_ = true;
    int commEvent_ = 0;
    int lineReads_ = 0;
    int driverQueuePolls_ = 0;
    std::vector<bool> rtsHistory_;
    std::vector<std::string> lineLog_;
    std::function<void()> handler_;
    // Expires with the fake: a handler may end the link that owns it.
    std::shared_ptr<const bool> life_ = std::make_shared<const bool>(true);
    std::function<void(const std::string&)> onWrite_;
    LeaveHook onLeave_;
    bool holdOutput_ = false;
    std::string queued_; // held characters not yet left
    std::vector<std::string> changesUnderOutput_;
    std::string lostOutput_;
    std::string lastError_;
};
