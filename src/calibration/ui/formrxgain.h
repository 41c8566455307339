// "Auto Rx Gain Adjust": finds by iteration the receiver gain adjustment (0..255) at which
// the deck's received audio, measured by the modem as a peak-to-peak voltage ("GETPEAK"),
// reaches a target while a signal generator feeds the Mid tune point of its range. Each
// series of four readings either completes (the result may be programmed through the
// parameter job dialog), or corrects the gain by the adjust factor times the error and
// re-tunes the deck; the third time the gain leaves 0..255 the run fails.
//
// A calibration command window (calibration/ui/calcommandwindow.h); opened only by the
// production test console (F4), which sets the offsets and the target level first.
#pragma once

#include "calibration/ui/calcommandwindow.h"

#include <array>
#include <cstdint>
#include <optional>

class Panel3D;
class QLabel;
class QPushButton;
class TextNum;

enum RxGainStep : std::int32_t {
    GainStepIdle = 0,
    GainStepReadParms = 1,
    GainStepParmsRead = 2,
    GainStepDeckBlock0 = 3, // "TJDECK00SET 00:"
    GainStepDeckBlock1 = 4, // "TJDECK00SET 01:"
    GainStepPeak = 5,       // "GETPEAK"
};

class formRxGain final : public CalCommandWindow {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "Auto Rx Gain Window";
    static constexpr std::int16_t ClampLimit = 3;
    static constexpr const char* NoSolutionMessage =
        "A solution could NOT be found!\r\nMake sure the Signal Generator is set correctly.";

    formRxGain();
    ~formRxGain() override;

    // Set by the opener before Show.
    std::int32_t rxFreqOffset = 0; // Hz
    std::int32_t txFreqOffset = 0; // Hz
    float autoRxGainVpp = 0.0f;    // target level, volts peak to peak

    // Controls.
    TextNum* textAutoRxGainVpp = nullptr;
    TextNum* textDeltaVpp = nullptr;
    TextNum* textAdjustFactor = nullptr;
    TextNum* textGainAdj = nullptr;
    std::array<QLabel*, 4> labelRxGain{};
    QLabel* labelTitleLevel = nullptr;
    QLabel* labelCurrentLevel = nullptr;
    Panel3D* panelCurrentLevel = nullptr;
    QPushButton* buttonCancel = nullptr;

    // Members.
    std::int16_t tunePoint = 1;
    std::int16_t readingCount = 4;
    std::array<float, 4> readings{};
    std::int16_t clampCount = 0;
    bool pendingPeak = false;

    // Events.
    void buttonOK_Click();
    void buttonCancel_Click();
    void RxQspData(std::int16_t rxQspIndex) override;

    // Requests.
    void RequestPeak();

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
    void DiagnosticsTick() override;
    void StartTuneDeck() override;

    void TakePeak(float volts);
    void EvaluateSeries();
    void Complete();
    void EnableFields(bool on);
    std::int16_t GainFieldValue() const;

    // The gain found by the run whose save is owed (the gain OK writes).
    std::optional<std::int16_t> gainFound_;
};
