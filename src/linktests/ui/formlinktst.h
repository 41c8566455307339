// The "Offline Link Test" window: the operator picks the remote unit, the number of blocks
// and the block delay, starts, pauses and clears the link test (LinkTestEngine) and saves a
// one-line summary to the link test report.
#pragma once

#include "foundation/ui/toolwindow.h"
#include "link/linkhold.h"
#include "link/swapports.h"
#include "linktests/linktestengine.h"

#include <cstdint>
#include <optional>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class TextNum;

class formLinkTst final : public ToolWindow,
                          public LinkTestHost,
                          public ComGen::LinkCheckingWindow,
                          public ComGen::EngineWindow {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Link Test Window";
    static constexpr const char* ReportHeader =
        "LocalID  RemoteID  BlocksTx'ed   Responses  BlocksRx'ed  ToRemote%  FromRemote%  "
        "Overall%      Time        Date";

    formLinkTst();
    ~formLinkTst() override;

    // ---- Controls ------------------------------------------------------------------------
    QGroupBox* frameRadioModemSource = nullptr;
    QComboBox* comboRemoteIDs = nullptr;
    TextNum* textLocalId = nullptr;
    TextNum* textNumOfBlocks = nullptr;
    QScrollBar* scrollBlockDelay = nullptr;
    QLabel* labelBlockDelay = nullptr;
    QLabel* labelBlocksTxed = nullptr;
    QLabel* labelResponsesRxed = nullptr;
    QLabel* labelBlocksRxed = nullptr;
    QLabel* labelLinkQualityToRemote = nullptr;
    QLabel* labelLinkQualityFromRemote = nullptr;
    QLabel* labelOverallLinkQuality = nullptr;
    QPushButton* buttonStart = nullptr;
    QPushButton* buttonPause = nullptr;
    QPushButton* buttonClear = nullptr;
    QPushButton* buttonClose = nullptr;
    QPushButton* buttonSave = nullptr;

    LinkTestEngine engine{*this};
    // The engine is what subscribes to the links.
    const CommSubscriber& LinkSubscriber() const override { return engine; }

    // ---- Settings --------------------------------------------------------------------------
    std::int16_t blockDelaySteps = 0;
    std::string linkTestFile;

    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

    // ---- Events -----------------------------------------------------------------------------
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_QueryUnload(UnloadMode unloadMode) override;
    bool Form_Unload() override;
    void buttonStart_Click() { engine.StartTest(); }
    void buttonPause_Click() { engine.StopTest(); }
    void buttonClear_Click() { engine.ClearCounters(); }
    void buttonClose_Click();
    void buttonSave_Click();
    void scrollBlockDelay_Change();
    // The read-current-parameters service's answer.
    void UpdateParms(bool parmsWereFound, bool typeMismatch);

    // The remote list from the station filter, without the local unit.
    void FillRemoteList();
    void EnableSetup(bool idle) override;
    // One report row with the time stamp given.
    std::string ReportRow(const std::string& timeStamp) const;

    // ---- LinkTestHost ------------------------------------------------------------------------
    bool IsActive() override { return IsActiveChild(); }
    void ShowCounters() override;
    void UnloadWindow() override { Unload(); }
    void RequestLocalParms() override;
    void ActivateAgain() override { Form_Activate(); }
    std::int64_t BlocksToSendField() override;
    std::optional<UnitAddress> RemoteIdField() override;
    void ShowLocalParms(const ModemParmImage& parms) override;
    void IncrementTestNumber(bool count) override;
    bool UnitFreeForReset() override;

    // The reset that ends the test, from its command to the unit's restart.
    std::string UnitWriteJob() const override;
    // The close that waits for another window's job on the unit goes on once it has ended.
    void UnitWriteJobOver() override;

private:
    // The close waits for another window's writing job on the unit; the caption before the
    // wait was shown in it.
    std::optional<std::string> closeWaitsForUnit_;
    // Requests of the parameter service that were superseded are not answered.
    std::uint32_t parmsRequest_ = 0;
};
