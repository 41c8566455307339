/*
 * Turns modem readings into label captions and a fill percentage for the level panel. The Show
 * routines write both at once, while FormatRemoteStatus only builds strings, which
 * ShowRemoteStatus in the header passes to the labels through SetText.
 */
#include "tuning/ui/readingdisplay.h"

#include "diagnostics/levelconv.h"
#include "foundation/convert.h"

namespace ReadingDisplay {

void SetText(QLabel* label, const std::string& text)
{
    // Each byte becomes one character, and the explicit size keeps a zero byte from ending the
    // caption early.
    if (label != nullptr)
        label->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void ShowPowerReading(QCheckBox& dbmPwr, QLabel* currentLevel, Panel3D& levelPanel, float watts)
{
    // The bar follows the watts in both modes, so checking dBm changes only the caption.
    levelPanel.SetFloodPercent(Diagnostics::PercentOfSingle(watts));
    if (dbmPwr.isChecked()) {
        // WattsToDbm takes whole tenths of a watt: 5.0 W goes in as 50. A product that CInt cannot
        // convert counts as 0.
        const std::int16_t tenths = Convert::CInt(static_cast<double>(watts) * 10.0).value_or(0);
        SetText(currentLevel, Convert::FormatNumber(Diagnostics::WattsToDbm(tenths), "0.0 dBm"));
    } else {
        SetText(currentLevel, Convert::FormatNumber(watts, "0.0 W"));
    }
}

void ShowRssiReading(QLabel* currentLevel, Panel3D& levelPanel, std::int16_t dbm)
{
    SetText(currentLevel, Convert::FormatNumber(dbm, "0 dBm"));
    levelPanel.SetFloodPercent(Diagnostics::PercentOfInteger(dbm));
}

void ShowPeakReading(QLabel* currentLevel, Panel3D& levelPanel, float volts)
{
    SetText(currentLevel, Convert::FormatNumber(volts, "0.0 V"));
    levelPanel.SetFloodPercent(Diagnostics::PercentOfSingleB(volts));
}

StatusTexts FormatRemoteStatus(const RemoteStatus& status, bool dbm)
{
    StatusTexts texts;
    texts.unitId = Convert::FormatNumber(status.UnitId, "0");
    texts.rssi = Convert::FormatNumber(status.Rssi, "0 dBm");
    texts.battery = Diagnostics::FormatVoltsB(status.SupplyVolts);
    texts.temperature = Convert::FormatNumber(status.Temperature, "0 C");
    // The dbm flag affects only the two power texts.
    texts.fwdPower = dbm ? Diagnostics::FormatDbm(status.FwdPower) : Diagnostics::FormatWatts(status.FwdPower);
    texts.revPower = dbm ? Diagnostics::FormatDbm(status.RevPower) : Diagnostics::FormatWatts(status.RevPower);
    texts.analog1 = Diagnostics::FormatVolts(status.Ext1Volts);
    texts.analog2 = Diagnostics::FormatVolts(status.Ext2Volts);
    texts.good = std::to_string(status.Good);
    texts.total = std::to_string(status.Total);
    return texts;
}

} // namespace ReadingDisplay
