// The entry points the main window uses to run the programming window: its one instance,
// the five programming commands.
//
// The commands only set up and show the window. The checks and prompts in front of them
// (the boot-code warning, the file selections when a file is missing) are the main
// window's menu handlers' own.
#pragma once

#include <string>

class formProgFlash;

enum class ProgFlashCommand {
    ProgramBootCodeAndFirmware, // "Program &Boot Code / Firmware"
    ProgramFirmware,            // "Program &Firmware"
    UpgradeBootCode,            // "Upgrade Boot &Code"
    ReadBootCodeVersion,        // "Read Boot Code &Version"
    EraseParameters,            // "&Erase Parameters" (Engineer menu)
};

namespace ProgFlashCommands {

// The one programming window (created on first use).
formProgFlash& ProgFlashWindow();

// Unloads an open programming window (a new run starts in a fresh window), sets its public
// variables in the order autoStart, progBootCode, progAppCode, progChanTable, progEraseParms,
// checkExtTurnOn, upgradeBootCode, readBootCodeVerOnly, and shows it; the run starts from
// its OK button.
void Run(ProgFlashCommand command);

} // namespace ProgFlashCommands
