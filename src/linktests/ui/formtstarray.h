// The "Array Test" window: streams numbered pattern arrays out of the Primary or Secondary
// serial link (ArrayTestEngine) with the data type, packets per array, number of packets and
// delay the operator chooses.
#pragma once

#include "foundation/ui/toolwindow.h"
#include "link/linkhold.h"
#include "link/swapports.h"
#include "linktests/arraytestengine.h"

#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class TextNum;

// The window owns the engine and is also its ArrayTestHost: the engine reaches the controls only
// through the overrides at the end of this class, while the window passes button clicks to the
// engine. LinkSubscriber names the engine and not the window as the subscriber, because link data
// goes there.
class formTstArray final : public ToolWindow,
                           public ArrayTestHost,
                           public ComGen::LinkCheckingWindow,
                           public ComGen::EngineWindow {
    Q_OBJECT

public:
    // Both the restore and the save of the settings pass this name, so changing it makes settings
    // stored under the old section unreachable.
    static constexpr const char* SectionName = "Test Array Window";

    formTstArray();
    ~formTstArray() override;

    // These pointers start null, so code that may run before the controls are made must not
    // dereference them.
    QComboBox* comboArrayType = nullptr;
    QScrollBar* scrollNumPackets = nullptr;
    QLabel* labelNumPackets = nullptr;
    QScrollBar* scrollPacketDelay = nullptr;
    QLabel* labelPacketDelay = nullptr;
    TextNum* textNumOfPackets = nullptr;
    QGroupBox* frameComPort = nullptr;
    QRadioButton* optionPrimaryCom = nullptr;
    QRadioButton* optionSecondaryCom = nullptr;
    QCheckBox* checkPause = nullptr;
    QCheckBox* checkTestDribbleBit = nullptr;
    QPushButton* buttonStart = nullptr;
    QPushButton* buttonStop = nullptr;
    QPushButton* buttonClose = nullptr;
    QLabel* labelPacketSize = nullptr;
    QLabel* labelPacketsTxed = nullptr;

    // Declared after the control pointers, so those are already null when the engine is
    // constructed. It receives a reference to a window whose constructor body has not yet run, and
    // it is destroyed after the destructor body has finished.
    ArrayTestEngine engine{*this};
    // The engine is what subscribes to the links.
    const CommSubscriber& LinkSubscriber() const override { return engine; }

    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

    void Form_Load() override;
    void Form_Activate() override;
    bool Form_Unload() override;
    void buttonStart_Click();
    void buttonStop_Click() { engine.buttonStop_Click(); }
    void buttonClose_Click() { Unload(); }
    void comboArrayType_Click();

    // ---- ArrayTestHost --------------------------------------------------------------------
    bool IsActive() override { return IsActiveChild(); }
    bool PauseChecked() override;
    bool DribbleBitChecked() override;
    void MarkDribbleBit(const std::string& text) override;
    void ShowLabels() override;
    void EnableSettings(bool idle) override;
};
