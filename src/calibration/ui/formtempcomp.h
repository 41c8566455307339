// "RSSI Temp Comp": measures how the deck's raw RSSI reading drifts with temperature. The deck
// sits in a temperature chamber and receives a signal generator; for each of six chamber
// temperatures and six generator levels the window shows what to set, polls the raw
// temperature and raw RSSI on every diagnostics tick, and on OK averages the next four RSSI
// readings into the point. At the end it builds the compensation data and the 16 x 16 table
// into the production test record and can program the table through the parameter job
// dialog; Clear programs an empty table.
//
// A calibration command window (calibration/ui/calcommandwindow.h), opened from the Engineer
// menu ("RSSI Temp &Comp").
#pragma once

#include "calibration/calreadings.h"
#include "calibration/ui/calcommandwindow.h"
#include "radio/radspecs.h"

#include <array>
#include <cstdint>

class QLabel;
class QPushButton;

enum TempCompStep : std::int32_t {
    TempStepIdle = 0,
    TempStepReadParms = 1,
    TempStepParmsRead = 2,
    TempStepDeckBlock0 = 3,   // "TJDECK00SET 00:"
    TempStepDeckBlock1 = 4,   // "TJDECK00SET 01:"
    TempStepTemperature = 5,  // "GETRawTEMP"
    TempStepRssi = 6,         // "GETRawRSSI"
};

class formTempComp final : public CalRssiWindow {
    Q_OBJECT

public:
    static constexpr const char* SectionName = "RSSI Temp Comp Window";

    formTempComp();
    ~formTempComp() override;

    // The point being taken (public, set only by the window).
    std::int16_t tstPair = 1;  // tune point of the test channel
    std::int16_t tstLevel = 0; // generator level index 0..5
    std::int16_t tstTemp = 0;  // chamber temperature index 0..5 (6 after the last)

    // Controls.
    std::array<QLabel*, 3> labelDiagnostics{};
    QLabel* labelRssiA2D = nullptr;
    QLabel* labelTemp = nullptr;
    QLabel* labelSavedA2D = nullptr;
    QPushButton* buttonCancel = nullptr;
    QPushButton* buttonClear = nullptr;
    QPushButton* buttonSkip = nullptr;
    QPushButton* buttonSkipToEnd = nullptr;

    // Members.
    RssiTempComp rssiTempComp;
    Calibration::ReadingSeries readings;

    // Events.
    void buttonOK_Click();
    void buttonCancel_Click();
    void buttonClear_Click();
    void buttonSkip_Click();
    void buttonSkipToEnd_Click();

    // The end of a run: build, save and program the table as the operator answers; nothing
    // while the window's save runs, and no question while another window's writing job has
    // the unit (the table the data points build is then owed to OK).
    void FinishCompensation();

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

    void ShowDirections();
    // At the end of a run while another window's writing job has the unit: the table the data
    // points taken build is owed to OK, nothing asked (CalCommandWindow::OweSaveWhileUnitTaken).
    // True when it was owed so.
    bool OweMeasuredTableWhileUnitTaken();
};
