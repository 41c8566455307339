// The program's operating-mode flags, process-wide.
//
// The main window sets them from the command line while it loads; everything else only
// reads them. EngineerMode starts from the build's ENGINEER_MODE option; tests set the flags
// directly.
#pragma once

// Engineering tools and menus are available.
extern bool EngineerMode;
// Production test station: the settings file lives in the user's configuration folder.
extern bool ProductionMode;
// Extra diagnostic output ("/DebugTest", engineering builds only).
extern bool DebugMode;
