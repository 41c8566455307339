// The calibration windows' positions in the settings file.
#include "calib_fixture.h"

#include "calibration/ui/calibrationwindows.h"
#include "calibration/ui/formmicroscada.h"
#include "calibration/ui/formtestleds.h"

namespace {

using WindowSettings = CalWindowTest;

// Of the windows checked here, just Test LEDs is opened, so the save must write its section and
// leave the other six absent.
TEST_F(WindowSettings, OnlyWindowsOpenedInTheRunWriteTheirSections)
{
    const std::string file = dir.filePath("settings.ini").toStdString();
    General::WriteIni(file, "Test LEDs", "Left", 300);
    General::WriteIni(file, "Test LEDs", "Top", "x12"); // not a number: the position stays
    CalibrationWindows::RestoreFormParameters(file);
    // The restored position is held before the window loads: 300 parses, while "x12" leaves
    // savedTop at 0.
    formTestLEDs& leds = GlobalWindow<formTestLEDs>();
    EXPECT_EQ(leds.savedLeft, 300);
    EXPECT_EQ(leds.savedTop, 0);

    CalibrationWindows::OpenTestLeds();
    ASSERT_TRUE(leds.loaded);
    leds.MoveTwips(450, 600);
    // The window is moved, unloaded and then saved, so 450 and 600 must replace 300 and "x12".
    leds.Unload();
    CalibrationWindows::SaveFormParameters(file);
    EXPECT_EQ(General::ReadIni(file, "Test LEDs", "Left", ""), "450");
    EXPECT_EQ(General::ReadIni(file, "Test LEDs", "Top", ""), "600");
    // None of these sections was seeded, so the fallback "none" comes back unless the save wrote a
    // Left key.
    for (const char* section : {"Power Tune Window", "RSSI Tune Window", "Auto Rx Gain Window",
                                "RSSI Temp Comp Window", "Program Serial Number", "Micro Scada Window"})
        EXPECT_EQ(General::ReadIni(file, section, "Left", "none"), "none") << section;
}

} // namespace
