// What the link object's tests share: a window that records its callbacks, a fixture with a
// link on the fake serial control, and a look at a few private values.
#pragma once

#include "link/classcomm.h"

#include "fake_serial.h"
#include "scripted_responder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Reads and drives private state that no public call exposes.
class ClassCommTestAccess {
public:
    static void AddRxBytes(classComm& link, std::uint32_t count) { link.AddRxBytes(count); }
    static void AddTxBytes(classComm& link, std::uint32_t count) { link.AddTxBytes(count); }
    static bool WorkingIgnoreDcd(const classComm& link) { return link.workingIgnoreDCD; }
    static std::int32_t ForcedBaudRate(const classComm& link) { return link.forcedBaudRate; }
    static const std::string& WorkingTcpRemoteHost(const classComm& link)
    {
        return link.workingTcpRemoteHost;
    }
    static std::int32_t WorkingTcpRemotePort(const classComm& link)
    {
        return link.workingTcpRemotePort;
    }
    static const std::string& WorkingUdpRemoteHost(const classComm& link) { return link.workingUdpRemoteHost; }
    static const std::string& WorkingIcmpRemoteHost(const classComm& link) { return link.workingIcmpRemoteHost; }
    static std::int16_t RxHoldOffTicks(const classComm& link) { return link.rxHoldOffTicks; }
    static bool HoldsFrame(const classComm& link) { return link.rxReader.HoldsFrame(); }
    // Characters the device holds for the link that it has not read yet.
    static int WaitingInput(classComm& link)
    {
        return link.commCtrl ? link.commCtrl->InBufferCount().value_or(0) : 0;
    }
};

// A window that writes every callback into its log, with hooks for the QSP and TxComplete
// callbacks.
class RecordingWindow : public CommSubscriber {
public:
    std::vector<std::string> log;
    std::function<void(std::int16_t)> onQsp;

    void RxQspData(std::int16_t rxQspIndex) override
    {
        log.push_back("qsp " + std::to_string(rxQspIndex));
        if (onQsp)
            onQsp(rxQspIndex);
    }
    void RxRawData(std::string& rxStr) override { log.push_back("raw " + rxStr); }
    void RxCrLfData(std::string rxStr) override { log.push_back("line " + rxStr); }
    void RxSRecordData(std::int16_t rxSRecordIndex) override
    {
        log.push_back("srec " + std::to_string(rxSRecordIndex));
    }
    void RxDecodedData(std::int16_t& rxOpCode, std::int16_t& rxLength, RxDataArray&) override
    {
        log.push_back("decoded " + std::to_string(rxOpCode) + " " + std::to_string(rxLength));
    }
    void RxDecodedDataRS485(std::int16_t& rxOpCode, std::int16_t& rxLength, RxDataArray&,
                            std::int32_t& srcAddr) override
    {
        log.push_back("rs485 " + std::to_string(rxOpCode) + " " + std::to_string(rxLength) +
                      " from " + std::to_string(srcAddr));
    }
    void RxBreakSignal() override { log.push_back("break"); }
    void RxCtsChange(bool& ctsFlag) override { log.push_back(std::string("cts ") + (ctsFlag ? "1" : "0")); }
    void RxDcdChange(bool& dcdFlag) override { log.push_back(std::string("dcd ") + (dcdFlag ? "1" : "0")); }
    void RxDsrChange(bool& dsrFlag) override { log.push_back(std::string("dsr ") + (dsrFlag ? "1" : "0")); }
    void TxCtsTimeout() override { log.push_back("ctsTimeout"); }
    void TxComplete() override { log.push_back("txComplete"); }
};

// A link on a fake serial control, with its busy waits recorded instead of waited.
class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto fake = std::make_unique<FakeSerialControl>();
        port = fake.get();
        link.InitCommCtrl(std::move(fake), 0, 1, nullptr);
        link.SetWaitFunction([this](float seconds, bool yieldEvents) {
            waits.emplace_back(seconds, yieldEvents);
            if (onWait)
                onWait();
        });
    }

    bool Open(std::int32_t mode = 1)
    {
        link.txModeValue = mode;
        return link.OpenCommPort(true);
    }

    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            link.timerCtrl_Timer();
    }

    ScriptedResponder boxes; // declared first: outlives the link
    classComm link;
    FakeSerialControl* port = nullptr;
    std::vector<std::pair<float, bool>> waits;
    std::function<void()> onWait;
};
