/*
 * Defines the process-wide mode flags; the build option must supply EngineerMode's starting value.
 */
#include "foundation/modes.h"

#ifndef FOUNDATION_ENGINEER_MODE_DEFAULT
#error "FOUNDATION_ENGINEER_MODE_DEFAULT comes from the build (option ENGINEER_MODE)"
#endif

bool EngineerMode = (FOUNDATION_ENGINEER_MODE_DEFAULT != 0);
bool ProductionMode = false;
bool DebugMode = false;
