// What the link and port tests' tests share: both link objects on fake serial controls (the
// engines always talk to PrimaryComm and SecondaryComm), a scripted dialog service, a test
// clock, and QSP entries put into the spare slot of the ring for a callback.
#pragma once

#include "link/classcomm.h"
#include "link/rings.h"
#include "platform/clock.h"

#include "fake_serial.h"
#include "scripted_responder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

class LinksOnFakes : public ::testing::Test {
protected:
    // The ring slot no link writes: tests put their entries there.
    static constexpr std::int16_t SpareSlot = 64;

    void SetUp() override
    {
        ComGen::ReleaseCommObjects();
        auto primaryPort = std::make_unique<FakeSerialControl>();
        primary = primaryPort.get();
        ComGen::PrimaryComm().InitCommCtrl(std::move(primaryPort), 0, 1, nullptr);
        auto secondaryPort = std::make_unique<FakeSerialControl>();
        secondary = secondaryPort.get();
        ComGen::SecondaryComm().InitCommCtrl(std::move(secondaryPort), 1, 2, nullptr);
        for (classComm* link : {&ComGen::PrimaryComm(), &ComGen::SecondaryComm()})
            link->SetWaitFunction([](float, bool) {});
        primary->SetLoopBack(true);
        secondary->SetLoopBack(true);
    }

    void TearDown() override { ComGen::ReleaseCommObjects(); }

    static QspRxEntry& Spare() { return QspRxRing()[SpareSlot]; }

    static QspRxEntry Entry(std::int64_t id, std::int16_t func, std::string data = {})
    {
        QspRxEntry entry;
        entry.id = id;
        entry.port = id < 0 ? -1 : 0;
        entry.func = func;
        entry.data = std::move(data);
        return entry;
    }

    // Runs both links' polling ticks (deferred reads, line polls, transmit completion).
    static void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            ComGen::PrimaryComm().timerCtrl_Timer();
            ComGen::SecondaryComm().timerCtrl_Timer();
        }
    }

    ScriptedResponder boxes;
    Platform::TestClock clock{36000.0};
    Platform::ScopedClock useClock{clock};
    FakeSerialControl* primary = nullptr;
    FakeSerialControl* secondary = nullptr;
};
