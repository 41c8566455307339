// The parameter services of the program's own parameter windows, as the programming window
// uses them: the read-current-parameters window and the parameter job dialog. This is the
// ParameterLink in force while nothing else is registered.
#pragma once

#include "firmware/ui/progflashservices.h"

namespace ProgFlashServices {

class ParmWindowsLink final : public ParameterLink {
public:
    // Both requests start their window from the event loop, after the call-back that led to
    // them has returned: the window asked may still be unloading from its previous job.
    void ReadCurrentParms(formProgFlash& window, std::int32_t parmMode) override;
    void RunParmJob(formProgFlash& window, std::int32_t parmMode, std::int32_t zovaShortID) override;
};

// The one instance used by default.
ParameterLink& DefaultParameterServices();

} // namespace ProgFlashServices
