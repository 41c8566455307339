// What the main window needs of this folder's windows: the eight terminal objects (created
// at its load, each with its kind), the port settings and port statistics windows, their
// persistence at start-up and shut-down.
#pragma once

#include "terminal/terminalkinds.h"

#include <string>

class formComStats;
class formHexText;
class formPortSettings;

namespace TerminalWindows {

// Creates the eight terminal objects (once; later calls keep them) and sets each one's kind.
void CreateTerminals();
// The terminal of a kind (created on first use when CreateTerminals has not run).
formHexText& Terminal(TerminalKind kind);
// Shows the terminal modeless, or gives a loaded one the focus (the menu commands).
void OpenTerminal(TerminalKind kind);

// The single port settings and port statistics windows.
formPortSettings& PortSettings();
formComStats& ComStats();
void OpenPortSettings();
void OpenComStats();

// Every window of this folder: RestoreFormParameters / SaveFormParameters with its own
// settings section ("Primary Text Window" ..., "Port Settings Window", "Port Stats Window").
void RestoreAll(const std::string& fileName);
void SaveAll(const std::string& fileName);

// The settings sections of the two dialogs.
inline constexpr const char* PortSettingsSection = "Port Settings Window";
inline constexpr const char* ComStatsSection = "Port Stats Window";

// After ComGen::SwapCommPorts: the port settings window shows the links' new settings when it
// is loaded (its UpdateChanges).
void AfterSwap();

} // namespace TerminalWindows
