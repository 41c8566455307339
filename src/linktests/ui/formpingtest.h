// The "Ping" test window: the target address, data type, packets per block, number of blocks
// and block delay, the Start, Stop, Save and Close buttons and the statistics of the ping test
// (PingTestEngine), which runs over the ICMP socket of the Primary link.
#pragma once

#include "foundation/ui/toolwindow.h"
#include "link/swapports.h"
#include "linktests/pingtestengine.h"

#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class TextNum;

namespace LinkTestWindows {
class DragTextBox;
}

// The form plays both sides of the test: it owns the engine and is also the PingTestHost the
// engine is given, so clicks go from the form to the engine while field values, label updates and
// enabling go back through the overrides at the end of the class.
class formPingTest final : public ToolWindow,
                           public PingTestHost,
                           public ComGen::LinkCheckingWindow {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Ping Test Window";

    formPingTest();
    ~formPingTest() override;

    // ---- Controls -------------------------------------------------------------------------
    LinkTestWindows::DragTextBox* textRemoteAddr = nullptr;
    // The control pointers start as null, so a method that touches a control needs it to have been
    // created and assigned first.
    QComboBox* comboArrayType = nullptr;
    QScrollBar* scrollNumPackets = nullptr;
    QLabel* labelNumPackets = nullptr;
    QLabel* labelPacketSize = nullptr;
    QLabel* labelBlockSize = nullptr;
    TextNum* textNumOfBlocks = nullptr;
    QScrollBar* scrollBlockDelay = nullptr;
    QLabel* labelBlockDelay = nullptr;
    QLabel* labelMinTime = nullptr;
    QLabel* labelMaxTime = nullptr;
    QLabel* labelAvgTime = nullptr;
    QLabel* labelBlocksTxed = nullptr;
    QLabel* labelBlocksRxed = nullptr;
    QLabel* labelPingQuality = nullptr;
    QPushButton* buttonStart = nullptr;
    QPushButton* buttonStop = nullptr;
    QPushButton* buttonSave = nullptr;
    QPushButton* buttonClose = nullptr;

    // The engine is given the form while the form is still being constructed. Being declared after
    // the control pointers, it is built when they are already null rather than indeterminate, and
    // it is destroyed before the base classes it refers to.
    PingTestEngine engine{*this};

    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

    void Form_Load() override;
    void Form_Activate() override;
    bool Form_Unload() override;
    // No values are passed along: the engine can ask for the address and the block count through
    // RemoteAddressField and BlocksToSendField.
    void buttonStart_Click() { engine.StartTest(); }
    void buttonStop_Click() { engine.StopTest(true); }
    void buttonSave_Click();
    void buttonClose_Click() { Unload(); }
    void comboArrayType_Click();
    void scrollNumPackets_Change();
    void scrollBlockDelay_Change();

    // ---- PingTestHost ---------------------------------------------------------------------------
    bool IsActive() override { return IsActiveChild(); }
    void ShowLabels() override;
    void EnableSettings(bool idle) override;
    std::string RemoteAddressField() override;
    // The count is handed over as a double, so turning it into a whole number is left to the
    // caller.
    double BlocksToSendField() override;
};
