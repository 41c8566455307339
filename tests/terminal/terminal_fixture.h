// What the window tests of the terminals share: the Primary link on a pseudo-terminal (Com1)
// with real TCP and UDP sockets, the Secondary link on a fake serial control, an MDI area
// under the offscreen platform, a settings file and a DDE folder in a temporary folder.
#pragma once

#include "foundation/modes.h"
#include "foundation/ui/richtextbox.h"
#include "foundation/ui/toolwindow.h"
#include "link/classcomm.h"
#include "link/socketdialog.h"
#include "platform/dde.h"
#include "platform/socketcontrol.h"
#include "terminal/terminalkinds.h"
#include "terminal/ui/formhextext.h"
#include "terminal/ui/terminalcontrols.h"
#include "terminal/ui/terminalwindows.h"

#include "fake_serial.h"
#include "pty_pair.h"
#include "scripted_responder.h"

#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class TerminalFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(pty.Ok());
        ini = dir.filePath("prog.ini").toStdString();
        ASSERT_TRUE(pty.PublishAsPort(ini, 1));
        Platform::Dde::SetSocketFolder(dir.path().toStdString() + "/dde");
        EngineerMode = false;
        ProductionMode = false;
        DebugMode = false;

        ComGen::ReleaseCommObjects();
        timer.setInterval(50);
        timer.start();
        classComm& primary = ComGen::PrimaryComm();
        primary.InitCommCtrl(Platform::CreateRealSerialControl(ini), 0, 1, &timer);
        primary.InitTcpCtrl(Platform::CreateRealSocketControl());
        primary.InitUdpCtrl(Platform::CreateRealSocketControl());
        primary.tcpLocalPort = 0; // no privileged ports in tests
        primary.udpLocalPort = 0;
        auto fake = std::make_unique<FakeSerialControl>();
        secondaryPort = fake.get();
        ComGen::SecondaryComm().InitCommCtrl(std::move(fake), 1, 2, nullptr);

        auto& job = SocketDialog::Job();
        job.SetWaitLimit(2500);
        job.SetWaitStep([] { QTest::qSleep(1); });

        area.resize(1400, 1000);
        area.show();
        ToolWindow::SetMdiArea(&area);
    }

    void TearDown() override
    {
        ToolWindow::UnloadAll(ToolWindow::UnloadMode::Code);
        ToolWindows::DestroyAll();
        ToolWindow::SetMdiArea(nullptr);
        ComGen::ReleaseCommObjects();
        SocketDialog::Job().SetWaitLimit(SocketDialogJob::kWaitLimit);
        SocketDialog::Job().SetWaitStep({});
        Platform::Dde::SetSocketFolder("");
        EngineerMode = false;
        ProductionMode = false;
        DebugMode = false;
    }

    formHexText& Open(TerminalKind kind)
    {
        formHexText& window = TerminalWindows::Terminal(kind);
        window.Show();
        return window;
    }

    // Types text into the entry line key by key, as the operator would.
    static void Type(formHexText& window, const std::string& keys)
    {
        for (char key : keys)
            window.textTxData->PressKey(static_cast<unsigned char>(key));
    }

    // Waits for at least count bytes from the link on the pseudo-terminal.
    std::string ReadPty(std::size_t count)
    {
        std::string got;
        PumpEventsUntil([&] {
            got += pty.ReadMaster(0);
            return got.size() >= count;
        });
        return got;
    }

    ScriptedResponder boxes;
    QTemporaryDir dir;
    std::string ini;
    PtyPair pty;
    QTimer timer;
    FakeSerialControl* secondaryPort = nullptr;
    QMdiArea area;
};
