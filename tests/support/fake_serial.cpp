/*
 * Plays a serial port in memory, with the test acting as the device. Received bytes wait in a
 * buffer until the link reads them, and events run the link's handler synchronously inside the
 * call that raises them. Written bytes are recorded, then either leave at once or, while output is
 * held, queue until a look at the driver's queue reports zero. Changing the settings or closing
 * the port before that loses the queued bytes and records the change. Operations scripted to fail
 * return early with the scripted description as the last error.
 */
#include "fake_serial.h"

#include <algorithm>
#include <utility>

void FakeSerialControl::RaiseEvent(int code)
{
    // The code is stored first because the handler reads it through CommEvent(). The handler may
    // destroy this object, so nothing may touch a member after it returns.
    commEvent_ = code;
    if (handler_)
        handler_();
}

void FakeSerialControl::Receive(const std::string& bytes)
{
    FeedInput(bytes);
    RaiseEvent(Platform::comEvReceive);
}

void FakeSerialControl::FailOperation(Op op, std::optional<std::string> description)
{
    if (description)
        failures_[op] = *description;
    else
        failures_.erase(op);
}

std::string FakeSerialControl::TakeWritten()
{
    std::string text;
    text.swap(written_);
    return text;
}

bool FakeSerialControl::Failing(Op op)
{
    const auto found = failures_.find(op);
    if (found == failures_.end())
        return false;
    // The failure stays scripted after it has been reported, so repeated calls keep failing until
    // the test clears it.
    lastError_ = found->second;
    return true;
}

bool FakeSerialControl::SetCommPort(int portNumber)
{
    if (open_) {
        lastError_ = "Port is already open";
        return false;
    }
    if (portNumber < 1) {
        lastError_ = "Invalid port number";
        return false;
    }
    portNumber_ = portNumber;
    return true;
}

void FakeSerialControl::HoldOutput(bool on)
{
    holdOutput_ = on;
    // std::exchange empties the queue before the hook runs, so a hook that writes again does not
    // have its bytes mixed with those leaving.
    if (!on && !queued_.empty())
        Leave(std::exchange(queued_, std::string()));
}

void FakeSerialControl::Leave(const std::string& bytes)
{
    if (onLeave_ && !bytes.empty())
        onLeave_(bytes, settings_);
}

void FakeSerialControl::LineChanging(const std::string& change)
{
    if (queued_.empty())
        return;
    changesUnderOutput_.push_back(change);
    // The bytes count as lost and never reach the leave hook, though Written() still contains
    // them.
    lostOutput_ += std::exchange(queued_, std::string());
}

bool FakeSerialControl::SetSettings(const std::string& settings)
{
    if (Failing(Op::Settings))
        return false;
    // Comes after the failure check, so a refused change costs no queued output.
    LineChanging("settings " + settings);
    settings_ = settings;
    lineLog_.push_back("settings " + settings);
    return true;
}

bool FakeSerialControl::SetPortOpen(bool open)
{
    // Setting the state the port already has succeeds without counting, and without meeting a
    // scripted open or close failure.
    if (open == open_)
        return true;
    if (open ? Failing(Op::Open) : Failing(Op::Close))
        return false;
    if (!open)
        LineChanging("close");
    open_ = open;
    if (open) {
        ++openCount_;
        // The lines as they are at opening become the baseline, so the first poll raises no event
        // for a line that was already on.
        polledCts_ = Cts();
        polledDsr_ = Dsr();
        polledCd_ = cd_;
    } else {
        ++closeCount_;
        lowLatency_ = false; // closing puts the driver's setting back
    }
    return true;
}

bool FakeSerialControl::SetInBufferSize(int size)
{
    inBufferSize_ = size;
    return true;
}

bool FakeSerialControl::SetOutBufferSize(int size)
{
    outBufferSize_ = size;
    return true;
}

bool FakeSerialControl::SetRTSEnable(bool on)
{
    if (Failing(Op::Rts))
        return false;
    rts_ = on;
    rtsHistory_.push_back(on);
    lineLog_.push_back(on ? "rts 1" : "rts 0");
    return true;
}

bool FakeSerialControl::SetDTREnable(bool on)
{
    if (Failing(Op::Dtr))
        return false;
    dtr_ = on;
    return true;
}

bool FakeSerialControl::SetHandshaking(int mode)
{
    if (Failing(Op::Handshaking))
        return false;
    if (mode != Platform::comNone && mode != Platform::comRTS) {
        lastError_ = "Invalid handshaking value";
        return false;
    }
    handshaking_ = mode;
    return true;
}

std::optional<bool> FakeSerialControl::CTSHolding()
{
    // Counted before the checks, so failed reads show up in LineReads() too.
    ++lineReads_;
    if (!open_ || lineReadsFail_)
        return std::nullopt;
    return Cts();
}

std::optional<bool> FakeSerialControl::DSRHolding()
{
    ++lineReads_;
    if (!open_ || lineReadsFail_)
        return std::nullopt;
    return Dsr();
}

std::optional<bool> FakeSerialControl::CDHolding()
{
    ++lineReads_;
    if (!open_ || lineReadsFail_)
        return std::nullopt;
    return cd_;
}

bool FakeSerialControl::SetBreak(bool on)
{
    if (!open_) {
        lastError_ = "Port is not open";
        return false;
    }
    if (Failing(Op::Break))
        return false;
    break_ = on;
    return true;
}

std::optional<std::string> FakeSerialControl::Input()
{
    if (!open_) {
        lastError_ = "Port is not open";
        return std::nullopt;
    }
    if (Failing(Op::Input))
        return std::nullopt;
    std::string text;
    text.swap(input_);
    return text;
}

std::optional<int> FakeSerialControl::InBufferCount()
{
    if (!open_)
        return std::nullopt;
    // The cap keeps the conversion to int from overflowing.
    return static_cast<int>(std::min<std::size_t>(input_.size(), 1 << 30));
}

std::optional<std::size_t> FakeSerialControl::Output(std::string_view text)
{
    if (!open_) {
        lastError_ = "Port is not open";
        return std::nullopt;
    }
    if (Failing(Op::Write))
        return std::nullopt;
    // With a limit of 3, a ten-character write records three characters and returns 3; the caller
    // has to send the rest again. A limit of 0 accepts nothing but is still not an error.
    const std::size_t count = std::min(text.size(), writeLimit_.value_or(text.size()));
    written_.append(text.substr(0, count));
    if (holdOutput_)
        queued_.append(text.substr(0, count));
    else
        Leave(std::string(text.substr(0, count)));
    // The hook gets all text written and not yet taken, not just this write.
    if (onWrite_)
        onWrite_(written_);
    return count;
}

std::optional<int> FakeSerialControl::OutBufferCount()
{
    if (!open_) {
        lastError_ = "Port is not open";
        return std::nullopt;
    }
    return outBufferCount_;
}

std::optional<int> FakeSerialControl::DriverOutputQueue()
{
    if (!open_) {
        lastError_ = "Port is not open";
        return std::nullopt;
    }
    ++driverQueuePolls_;
    int count = 0;
    if (!driverQueue_.empty()) {
        count = driverQueue_.front();
        driverQueue_.pop_front();
    }
    lineLog_.push_back("queue " + std::to_string(count));
    // Scripted counts of 12 and 0 keep held bytes queued at the first look and release them at the
    // second. A used-up script also reads as 0 and releases them.
    if (count == 0 && !queued_.empty())
        Leave(std::exchange(queued_, std::string()));
    return count;
}

bool FakeSerialControl::SetRThreshold(int count)
{
    if (count < 1) {
        lastError_ = "Invalid receive threshold";
        return false;
    }
    rThreshold_ = count;
    return true;
}

bool FakeSerialControl::SetLowLatency(bool on)
{
    // Granted only on an open port whose driver supports it; the return value is the setting now
    // in force, not whether the call worked.
    lowLatency_ = on && open_ && lowLatencySupported_;
    return lowLatency_;
}

void FakeSerialControl::SetPollRaisesLineEvents(bool on)
{
    pollRaisesLines_ = on;
    polledCts_ = Cts();
    polledDsr_ = Dsr();
    polledCd_ = cd_;
}

void FakeSerialControl::PollEvents()
{
    if (!open_ || !pollRaisesLines_)
        return;
    // A handler may destroy this object during any of the events below. The weak pointer is a
    // local, so it can still be asked afterwards, before a member is touched.
    const std::weak_ptr<const bool> life = life_;
    if (Cts() != polledCts_) {
        // Updated before the event is raised, so a handler that polls again does not get the same
        // change twice.
        polledCts_ = Cts();
        RaiseEvent(Platform::comEvCTS);
    }
    if (life.expired())
        return;
    // The port is checked again because the handler of the event before may have closed it.
    if (open_ && Dsr() != polledDsr_) {
        polledDsr_ = Dsr();
        RaiseEvent(Platform::comEvDSR);
    }
    if (life.expired())
        return;
    if (open_ && cd_ != polledCd_) {
        polledCd_ = cd_;
        RaiseEvent(Platform::comEvCD);
    }
}

void FakeSerialControl::Unplug(const std::string& description)
{
    if (!open_)
        return;
    // Closed before the event, so the handler already finds the port shut. SetPortOpen is
    // bypassed: CloseCount() does not rise and no line change is recorded, but queued bytes still
    // count as lost.
    open_ = false;
    lostOutput_ += std::exchange(queued_, std::string());
    lastError_ = description;
    RaiseEvent(Platform::comEventDeviceLost);
}

bool FakeSerialControl::ZmodemUpload(const std::string&)
{
    lastError_ = "Zmodem file upload is not available";
    return false;
}
