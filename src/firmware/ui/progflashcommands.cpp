#include "firmware/ui/progflashcommands.h"

#include "firmware/ui/formprogflash.h"

namespace ProgFlashCommands {

namespace {

struct CommandFlags {
    bool progBootCode = false;
    bool progAppCode = false;
    bool progEraseParms = false;
    bool checkExtTurnOn = false;
    bool upgradeBootCode = false;
    bool readBootCodeVerOnly = false;
};

CommandFlags FlagsOf(ProgFlashCommand command)
{
    switch (command) {
    case ProgFlashCommand::ProgramBootCodeAndFirmware:
        return {true, false, false, true, false, false};
    case ProgFlashCommand::ProgramFirmware:
        return {false, true, false, true, false, false};
    case ProgFlashCommand::UpgradeBootCode:
        return {false, true, false, true, true, false};
    case ProgFlashCommand::ReadBootCodeVersion:
        return {false, false, false, false, false, true};
    case ProgFlashCommand::EraseParameters:
        return {false, false, true, false, false, false};
    }
    return {};
}

} // namespace

formProgFlash& ProgFlashWindow()
{
    return GlobalWindow<formProgFlash>();
}

void Run(ProgFlashCommand command)
{
    formProgFlash& window = ProgFlashWindow();
    // A job under way after the factory defaults ends as the operator's close ends it, through
    // the failure dialogue; a retry there keeps that job running instead of this command. A
    // job that goes on to its end meanwhile (the restore, the verify, the erase) runs this
    // command once it has ended.
    // Leaving the program, asked for earlier and put off until the job's end, comes first:
    // the command is not run then.
    if (window.loaded) {
        const bool quitPending = window.QuitPending();
        if (!quitPending)
            window.RequestAfterJob([command] { Run(command); });
        window.Unload(ToolWindow::UnloadMode::ControlMenu);
        if (window.loaded || quitPending)
            return;
        window.RequestAfterJob({}); // ended at once: the command runs now
    }
    const CommandFlags flags = FlagsOf(command);
    window.autoStart = false;
    window.progBootCode = flags.progBootCode;
    window.progAppCode = flags.progAppCode;
    window.progChanTable = false;
    window.progEraseParms = flags.progEraseParms;
    window.checkExtTurnOn = flags.checkExtTurnOn;
    window.upgradeBootCode = flags.upgradeBootCode;
    window.readBootCodeVerOnly = flags.readBootCodeVerOnly;
    window.Show();
}

} // namespace ProgFlashCommands
