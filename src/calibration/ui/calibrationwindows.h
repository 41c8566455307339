// Entry points of the calibration and production-programming windows for the main window
// (menu items, window settings sections) and for the production test console, which opens
// the power, RSSI and receiver-gain calibrations with its own frequency offsets.
#pragma once

#include <cstdint>
#include <string>

class CalCommandWindow;

namespace CalibrationWindows {

// Menu items: each shows its window, or gives it the focus when it is loaded.
void OpenProgramSerialNumber(); // "Pro&gram SN" (Production Test menu)
void OpenTempComp();            // "RSSI Temp &Comp" (Engineer menu)
void OpenTestLeds();            // "Test &LEDs"
void OpenMicroScada();          // "Micro &SCADA Test" (Engineer menu)

// The production test console's F8, F7 and F4: a loaded window is unloaded first, then the
// offsets (and the receiver-gain target) are set and the window is shown. A loaded window
// that owes a measurement to its unit asks first: No keeps it with its measurement and
// offsets, in front. Each returns the window, which the console tells when it ends its test
// (CalCommandWindow::StopKeying).
CalCommandWindow& OpenPowerCalibration(std::int32_t rxFreqOffset, std::int32_t txFreqOffset);
CalCommandWindow& OpenRssiCalibration(std::int32_t rxFreqOffset, std::int32_t txFreqOffset);
CalCommandWindow& OpenRxGainAdjust(std::int32_t rxFreqOffset, std::int32_t txFreqOffset,
                                   float autoRxGainVpp);

// Window positions, each in its own section of the settings file: "Power Tune Window",
// "RSSI Tune Window", "Auto Rx Gain Window", "RSSI Temp Comp Window", "Program Serial
// Number", "Test LEDs" and "Micro Scada Window".
void RestoreFormParameters(const std::string& fileName);
void SaveFormParameters(const std::string& fileName);

} // namespace CalibrationWindows
