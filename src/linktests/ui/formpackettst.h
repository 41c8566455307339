// The "Packet Test" window: topology, packet count, size, delay and ratio, the Start, Pause,
// Resume, Clear and Save buttons, the counts and per-cent figures, the receive indicators and,
// with the engineering flag, ASCII data, the multiple test and the timing labels. The run
// itself is PacketTestEngine's; the window shows the engine's controls and labels and passes
// the operator's changes in.
#pragma once

#include "foundation/ui/toolwindow.h"
#include "link/linkhold.h"
#include "link/swapports.h"
#include "linktests/packettestengine.h"

#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class TextNum;

class formPacketTst final : public ToolWindow,
                            public PacketTestHost,
                            public ComGen::LinkCheckingWindow,
                            public ComGen::EngineWindow {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Packet Test Window";

    formPacketTst();
    ~formPacketTst() override;

    // ---- Controls -------------------------------------------------------------------------
    TextNum* textNumOfPackets = nullptr;
    QComboBox* comboNumDataBytes = nullptr;
    QScrollBar* scrollPacketDelay = nullptr;
    QLabel* labelPacketDelay = nullptr;
    QComboBox* comboRateRatio = nullptr;
    QGroupBox* frameHostRemote = nullptr;
    QRadioButton* optionHost = nullptr;
    QRadioButton* optionRemote = nullptr;
    QRadioButton* optionHostRemote1Port = nullptr;
    QRadioButton* optionHostRemote2Ports = nullptr;
    QRadioButton* optionHostRemote1Way = nullptr;
    QPushButton* buttonStart = nullptr;
    QPushButton* buttonPause = nullptr;
    QPushButton* buttonResume = nullptr;
    QPushButton* buttonClear = nullptr;
    QPushButton* buttonSave = nullptr;
    QPushButton* buttonClose = nullptr;
    QCheckBox* checkAsciiMode = nullptr;
    QCheckBox* checkTurnAroundTest = nullptr;
    QGroupBox* frameTestType = nullptr;
    QRadioButton* optionSingleTest = nullptr;
    QRadioButton* optionMultipleTest = nullptr;
    QGroupBox* frameStartStop = nullptr;
    QRadioButton* optionStart = nullptr;
    QRadioButton* optionStop = nullptr;
    QRadioButton* optionTesting = nullptr;
    QLabel* shapeHostRx = nullptr;
    QLabel* shapeRemoteRx = nullptr;
    QLabel* labelHostPacketsTxed = nullptr;
    QLabel* labelRemotePacketsRxed = nullptr;
    QLabel* labelHostToRemotePercent = nullptr;
    QLabel* labelRemotePacketsTxed = nullptr;
    QLabel* labelHostPacketsRxed = nullptr;
    QLabel* labelRemoteToHostPercent = nullptr;
    QLabel* labelOverallPercent = nullptr;
    QLabel* labelCtsFailuresLabel = nullptr;
    QLabel* labelCtsFailures = nullptr;
    QLabel* labelTestCalculatedTicks = nullptr;
    QLabel* labelTestHostTicks = nullptr;
    QLabel* labelTestTotalTime = nullptr;
    QLabel* labelTestTotalTicks = nullptr;

    PacketTestEngine engine{*this};
    // The engine is what subscribes to the links.
    const CommSubscriber& LinkSubscriber() const override { return engine; }

    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

    void Form_Load() override;
    void Form_Activate() override;
    bool Form_Unload() override;
    void buttonClose_Click() { Unload(); }

    // ---- PacketTestHost -----------------------------------------------------------------------
    bool IsActive() override { return IsActiveChild(); }
    void ShowControls() override;
    void FocusControl(PacketTestFocus target) override;

private:
    QRadioButton* TopologyOption(PacketTopology topology) const;
    bool showing_ = false;
};
