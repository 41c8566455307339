// "Engineer Test": the engineering test console. An engineer puts the radio deck of the
// modem on the Primary link into test mode, sets the receive and transmit test frequencies,
// keys the transmitter with a chosen modulation and trims the deck's DAC settings one at a
// time, by hot key or by a typed value, while the unit's diagnostics are polled and shown.
//
// While loaded it serves the DDE topic "EngTest": another program (or the console of another
// running copy in controller mode) drives it with command lines and reads its answers. With
// "&DDE En:" ticked it is the controller itself and passes its F5, F6 and F8 commands and its
// diagnostics requests to the partner console.
//
// One global instance (GlobalWindow<formEngTest>()), shown modeless by the Engineer menu's
// "&Engineer Test"; its settings section keeps the position and the two frequencies.
#pragma once

#include "prodtest/ui/testconsole.h"

class QCheckBox;

class formEngTest final : public TestConsoleWindow {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Engineer Window";
    static constexpr const char* DdeTopic = "EngTest";

    formEngTest();
    ~formEngTest() override;

    // Controls of this console only.
    QCheckBox* checkTest = nullptr;
    QCheckBox* checkDdeEnable = nullptr;

    bool pendingApplyFreqsDacs = false;

    // ---- Window events -------------------------------------------------------------------
    void Form_KeyDown(int& keyCode, int shift) override;
    bool Form_Unload() override;
    void checkTest_Click();
    void checkDdeEnable_Click();

    // ---- Step routines -------------------------------------------------------------------
    void ApplyTestFrequencies(bool recomputeDacs) override;
    void ShowRadioSettings() override;

    // Position, and the frequencies EngRxFreq and EngTxFreq ("Rx Freq", "Tx Freq").
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

    // Controller mode: the DDE box ticked and the link to the partner up.
    bool ControllerMode() const override;

protected:
    void ClearPendingFlags() override;
    void OwnLoad() override;
    void TakeParms() override;
    void RunPendingApplyFreqsDacs() override;
    bool PendingFrequencyWrites() const override { return pendingApplyFreqsDacs; }

    bool SettingsReady() const override { return true; }
    void FillDeckSettings() override;
    void UpdateFcForKeying() override;
    std::int16_t ShownDeviation() const override { return radioParms.DevSet; }
    std::int16_t ShownGain() const override { return radioParms.GainSet; }
    std::int16_t* AdjustSource(TestConsole::AdjustKind kind, AdjustInput input) override;
    std::int16_t* AdjustTarget(TestConsole::AdjustKind kind, AdjustInput input) override;
    std::int16_t* DdeAdjustTarget(TestConsole::AdjustKind kind, std::int16_t pairCode) override;
    void DdeFrequency(std::int32_t freqHz) override;
    bool IgnoresPartner() const override;
    bool PollsModemWhileLinked() const override { return false; }
    void AnswerPowerReading(float watts, const std::string& frameText) override;
    void AnswerRssiReading(std::int16_t dbm, const std::string& frameText) override;
    void ClearDdeEnable() override;
    std::string DdeTopicName() const override { return DdeTopic; }

private:
    // Type, range, threshold and frequencies from the controls (frequencies written back).
    void TakeChannelFromControls(bool recomputeDacs);
    std::int16_t* MemberOf(TestConsole::AdjustKind kind, bool txFcSide);
    // Controller mode begins: the link to the partner console, which is asked to link back.
    void LinkToPartner();
    void Layout();
};
