// "Calibrate Power Table": calibrates the modem's transmitter power detector. The modem is
// keyed on the Mid tune point of its range; for each of five target powers the operator
// brings the output to the target with Page Up / Page Down (the channel's power setting) and
// the window averages four raw forward-power readings. The five pairs become the modem's
// power table, programmed through the parameter job dialog, and go back into the production
// test record.
//
// A calibration command window (calibration/ui/calcommandwindow.h); opened only by the
// production test console (F8), which sets the two frequency offsets first.
#pragma once

#include "calibration/calreadings.h"
#include "calibration/ui/calcommandwindow.h"
#include "radio/radspecs.h"

#include <cstdint>

class QLabel;
class QPushButton;

enum ProgPwrStep : std::int32_t {
    PwrStepIdle = 0,
    PwrStepReadParms = 1,
    PwrStepParmsRead = 2,
    PwrStepDeckTxOff = 3,   // "TXOFF" before the channel is loaded
    PwrStepDeckBlock0 = 4,  // "TJDECK00SET 00:"
    PwrStepDeckBlock1 = 5,  // "TJDECK00SET 01:"
    PwrStepTxOff = 6,       // "TXOFF"
    PwrStepTxOn = 7,        // "TXON 5"
    PwrStepReading = 8,     // "GETRawFWPOWER"
    PwrStepFinalTxOff = 9,  // "TXOFF" after the fifth point
};

class formProgPwr final : public CalCommandWindow {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Power Tune Window";
    static constexpr std::int16_t PowerPoints = 5;
    static constexpr std::int16_t PowerCalAdjAfterSave = 200;

    formProgPwr();
    ~formProgPwr() override;

    // Set by the opener before Show (Hz).
    std::int32_t rxFreqOffset = 0;
    std::int32_t txFreqOffset = 0;

    // Controls.
    QLabel* labelPwrAdj = nullptr;
    QLabel* labelPwrAdjHex = nullptr;
    QLabel* labelPwrA2D = nullptr;
    QLabel* labelPwrA2DHex = nullptr;
    QPushButton* buttonClear = nullptr;
    QPushButton* buttonCancel = nullptr;

    // Members.
    PowerCalPoints powerCalPoints;
    // The operator keyed the transmitter for the point being measured (OK): a power step keys
    // it again after the deck is tuned. Cleared when the point is measured, when keying stops
    // and when the transmitter is off after the fifth point.
    bool txOn = false;
    std::int16_t tunePoint = 1;
    std::int16_t calPoint = 0;
    Calibration::ReadingSeries readings;
    bool pendingTxOn = false;
    bool pendingTxOff = false;
    bool pendingRawPower = false;

    // Events.
    void Form_KeyDown(int& keyCode, int shift) override;
    void buttonOK_Click();
    void buttonClear_Click();
    void buttonCancel_Click();
    void RxQspData(std::int16_t rxQspIndex) override;
    void timerDiagnostics_Timer() override;

    void StopKeying() override;
    // The operator stayed at the program's quit and the window let go of the unit it keyed
    // (the link switches it off at its return): the keying has ended (StopKeying), and what
    // was measured is kept.
    void KeyingLeftAtQuit() override { StopKeying(); }
    // Another window's switch-off, or the unit's restart, ends the operator's keying; news of
    // a unit not read since a line event is not taken for the unit keyed.
    void LinkTransmitterOff(std::uint64_t commandOrder) override;

    // Requests.
    void SendTxOn();
    void SendTxOff();
    void RequestRawPower();

private:
    void ClearPendingFlags() override;
    void OwnLoad() override;
    void TakeChannel() override;
    void StopMeasuring() override;
    bool HoldsReadings() const override;
    void DropAllReadings() override;
    std::any PointsAside() override;
    void PointsBack(const std::any& points) override;
    std::string MeasurementSummary() const override;
    void RunPendingRequests() override;
    void ResponseTimeout() override;
    void StartTuneDeck() override;
    void DeckTuned() override;
    bool DeckWriteStep(std::int32_t state) const override;

    void TakeReading(std::int16_t value);
    void SendFinalTxOff();
    void SaveTable();
    void ShowPowerSetting();
};
