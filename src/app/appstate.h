// Process-wide values the main window sets while it loads and the tool windows read.
#pragma once

#include "app/versioninfo.h"

#include <string>

namespace AppState {

// The current parameter data file, test file, firmware file and boot-code file.
inline std::string DataFileName;
inline std::string TestFileName;
inline std::string CodeFileName;
inline std::string BootFileName;

// This run reads the local modem's parameters into a file and then closes ("/ats=").
inline bool AutoStartMode = false;

// The part number shown by the splash window and the about box, with the mode character.
inline std::string PartNumberText;

// Engineering console frequencies (Hz).
inline double EngRxFreq = 450000000.0;
inline double EngTxFreq = 450000000.0;
inline bool FreqWarpEnabled = false;

// The program's own name and title.
inline constexpr const char* ProgramTitle = VersionInfo::FileDescription;
inline constexpr const char* ProgramPartNumber = VersionInfo::PartNumber;

// The folder the program was started from (the executable's folder).
std::string ProgramFolder();
// ProgramFolder() joined with a file name.
std::string InProgramFolder(const std::string& fileName);

} // namespace AppState
