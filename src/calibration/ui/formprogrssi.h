// "Calibrate RSSI Table": calibrates the modem's received-signal-strength detector. The deck
// receives on the Mid tune point of its range while a signal generator feeds it six known
// levels in turn; for each level the window averages four raw RSSI readings (each preceded
// by a raw temperature reading, only shown). The six pairs become the modem's RSSI table; on
// request the production record's temperature-compensation grid goes into the modem's
// tables too, and the result is programmed through the parameter job dialog.
//
// A calibration command window (calibration/ui/calcommandwindow.h); opened only by the
// production test console (F7), which sets the two frequency offsets first.
#pragma once

#include "calibration/calreadings.h"
#include "calibration/ui/calcommandwindow.h"
#include "radio/radspecs.h"

#include <cstdint>

class QLabel;
class QPushButton;

enum ProgRssiStep : std::int32_t {
    RssiStepIdle = 0,
    RssiStepReadParms = 1,
    RssiStepParmsRead = 2,
    RssiStepDeckBlock0 = 3,   // "TJDECK00SET 00:"
    RssiStepDeckBlock1 = 4,   // "TJDECK00SET 01:"
    RssiStepTemperature = 5,  // "GETRawTEMP"
    RssiStepRssi = 6,         // "GETRawRSSI"
};

class formProgRssi final : public CalRssiWindow {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "RSSI Tune Window";
    static constexpr std::int16_t RssiPoints = 6;

    formProgRssi();
    ~formProgRssi() override;

    // Set by the opener before Show (Hz).
    std::int32_t rxFreqOffset = 0;
    std::int32_t txFreqOffset = 0;

    // Controls.
    QLabel* labelTemp = nullptr;
    QLabel* labelTempA2DHex = nullptr;
    QLabel* labelRssiA2D = nullptr;
    QLabel* labelRssiA2DHex = nullptr;
    QPushButton* buttonClear = nullptr;
    QPushButton* buttonCancel = nullptr;

    // Members.
    RssiCalPoints rssiCalPoints;
    std::int16_t tunePoint = 1;
    std::int16_t calPoint = 0;
    Calibration::ReadingSeries readings;

    // Events.
    void buttonOK_Click();
    void buttonClear_Click();
    void buttonCancel_Click();

private:
    void OwnLoad() override;
    void TakeChannel() override;
    void StopMeasuring() override;
    bool HoldsReadings() const override;
    void DropAllReadings() override;
    std::any PointsAside() override;
    void PointsBack(const std::any& points) override;
    std::string MeasurementSummary() const override;
    void StartTuneDeck() override;
    void ShowTemperature(std::int16_t value) override;
    void TakeRssi(std::int16_t value) override;

    void ShowLevel();
    void SaveTables();
};
