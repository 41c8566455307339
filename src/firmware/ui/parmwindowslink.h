// The programming window's parameter requests served by the program's own parameter windows
// (the read-current-parameters window and the parameter job dialog), as the window uses them
// when no main window serves them. Both start from the event loop, after the call-back that
// led to them has returned: the window asked may still be unloading from its previous job.
#pragma once

#include "link/expectedunit.h"

#include <cstdint>

class formProgFlash;

namespace ParmWindowsLink {

void ReadCurrentParms(formProgFlash& window, std::int32_t parmMode);
void RunParmJob(formProgFlash& window, std::int32_t parmMode, std::int32_t zovaShortID,
                const ExpectedUnit& expected);

} // namespace ParmWindowsLink
