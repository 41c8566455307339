// The entry points of the link and port test windows for the main window: the one object of
// each window, the menu commands that open them, and their settings at start-up and shut-down.
//
// Menu commands (each shows its window modeless, or gives a loaded one the focus):
//   "&Utilities": "Offline &Link Test" ShowLinkTest, "Pac&ket Test" ShowPacketTest,
//                 "Arra&y Test" ShowArrayTest, "Pin&g Test" (menuUtilsPingTest) ShowPingTest;
//   Engineer menu: "&Packet Test" ShowPacketTest, "&Array Test" ShowArrayTest,
//                  "Port &Test" ShowPortTest.
#pragma once

#include <string>

class formLinkTst;
class formPacketTst;
class formPingTest;
class formTstArray;
class formPortTest;

namespace LinkTestWindows {

formLinkTst& LinkTest();
formPacketTst& PacketTest();
formPingTest& PingTest();
formTstArray& ArrayTest();
formPortTest& PortTest();

void ShowLinkTest();
void ShowPacketTest();
void ShowPingTest();
void ShowArrayTest();
void ShowPortTest();

// Every window's RestoreFormParameters / SaveFormParameters with its own section of the
// settings file ("Link Test Window", "Packet Test Window", "Ping Test Window",
// "Test Array Window", "Eng Test Window").
void RestoreWindowSettings(const std::string& iniFileName);
void SaveWindowSettings(const std::string& iniFileName);

} // namespace LinkTestWindows
