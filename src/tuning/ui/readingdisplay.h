// The level meter and diagnostics panel of the windows that poll a modem for its readings
// (the user test window and the engineering and production test consoles). Each of those
// windows has the same controls under the same names: checkPeakAndRevPwr, checkDbmPwr,
// labelXcvrStatus, labelTitleLevel, labelCurrentLevel, panelCurrentLevel and the labels of
// the diagnostics panel. The routines here fill them from a reading.
#pragma once

#include "diagnostics/diagrecords.h"
#include "diagnostics/levelmeter.h"
#include "foundation/ui/panel3d.h"

#include <QCheckBox>
#include <QLabel>

#include <cstdint>
#include <string>

namespace ReadingDisplay {

// A byte string as a label's caption; a missing label is left alone.
void SetText(QLabel* label, const std::string& text);

// A power reading on the level meter, in watts or in dBm as checkDbmPwr says.
void ShowPowerReading(QCheckBox& dbmPwr, QLabel* currentLevel, Panel3D& levelPanel, float watts);
// An RSSI reading (dBm) and a peak reading (volts) on the level meter.
void ShowRssiReading(QLabel* currentLevel, Panel3D& levelPanel, std::int16_t dbm);
void ShowPeakReading(QLabel* currentLevel, Panel3D& levelPanel, float volts);

// The diagnostics panel of a window from a status reading.
template <typename Window>
void ShowRemoteStatus(Window& w, const RemoteStatus& status);

// The window's level meter controls as the diagnostics module sets them.
template <typename Window>
class LevelMeterOf final : public Diagnostics::LevelMeterControls {
public:
    explicit LevelMeterOf(Window& window) : w_(window) {}
    int PeakAndRevPwrValue() const override { return w_.checkPeakAndRevPwr->isChecked() ? 1 : 0; }
    int DbmPwrValue() const override { return w_.checkDbmPwr->isChecked() ? 1 : 0; }
    void SetXcvrStatusCaption(const std::string& caption) override { SetText(w_.labelXcvrStatus, caption); }
    void SetPeakAndRevPwrCaption(const std::string& caption) override
    {
        w_.checkPeakAndRevPwr->setText(QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())));
    }
    void SetTitleLevelCaption(const std::string& caption) override { SetText(w_.labelTitleLevel, caption); }
    void SetCurrentLevelCaption(const std::string& caption) override { SetText(w_.labelCurrentLevel, caption); }
    void SetFloodPercent(std::int16_t percent) override { w_.panelCurrentLevel->SetFloodPercent(percent); }

private:
    Window& w_;
};

// The texts of the diagnostics panel, in its order: unit ID, RSSI, battery, temperature,
// forward and reverse power, external I/O 1 and 2, preamble good and total.
struct StatusTexts {
    std::string unitId, rssi, battery, temperature, fwdPower, revPower, analog1, analog2, good, total;
};
StatusTexts FormatRemoteStatus(const RemoteStatus& status, bool dbm);

template <typename Window>
void ShowRemoteStatus(Window& w, const RemoteStatus& status)
{
    const StatusTexts texts = FormatRemoteStatus(status, w.checkDbmPwr->isChecked());
    SetText(w.labelUnitId, texts.unitId);
    SetText(w.labelRssiLevel, texts.rssi);
    SetText(w.labelBatteryVoltage, texts.battery);
    SetText(w.labelTemperature, texts.temperature);
    SetText(w.labelFwdPwr, texts.fwdPower);
    SetText(w.labelRevPwr, texts.revPower);
    SetText(w.labelAnalog1, texts.analog1);
    SetText(w.labelAnalog2, texts.analog2);
    SetText(w.labelPreambleGood, texts.good);
    SetText(w.labelPreambleTotal, texts.total);
}

} // namespace ReadingDisplay
