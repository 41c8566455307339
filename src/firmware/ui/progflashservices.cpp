/*
 * Keeps two process-wide pointers and one function set by the registration calls, and forwards the
 * programming window's calls to whatever is registered at that moment. Nothing is locked, and a
 * registered object must be replaced or cleared before it is destroyed.
 */
#include "firmware/ui/progflashservices.h"

#include "firmware/ui/parmwindowslink.h"

#include <utility>

namespace ProgFlashServices {

namespace {

MainWindowLink* registeredMainWindow = nullptr;
ParameterLink* registeredParameterServices = nullptr;

std::function<void()>& ClearTerminalsHook()
{
    // Built on first use, so setting the hook does not depend on the order in which static objects
    // are initialised.
    static std::function<void()> hook;
    return hook;
}

} // namespace

void RegisterMainWindow(MainWindowLink* mainWindow)
{
    registeredMainWindow = mainWindow;
}

MainWindowLink* RegisteredMainWindow()
{
    return registeredMainWindow;
}

void RegisterParameterServices(ParameterLink* services)
{
    registeredParameterServices = services;
}

ParameterLink* RegisteredParameterServices()
{
    // Callers get a usable object even after nullptr was registered, unlike RegisteredMainWindow.
    return registeredParameterServices != nullptr ? registeredParameterServices
                                                  : &DefaultParameterServices();
}

void SetClearPrimaryTerminals(std::function<void()> clear)
{
    ClearTerminalsHook() = std::move(clear);
}

void IncrementTestNumber(bool tmpFlag)
{
    if (registeredMainWindow != nullptr)
        registeredMainWindow->IncrementTestNumber(tmpFlag);
}

void DisplayFilenames()
{
    if (registeredMainWindow != nullptr)
        registeredMainWindow->DisplayFilenames();
}

void SaveFileAs()
{
    if (registeredMainWindow != nullptr)
        registeredMainWindow->SaveFileAs();
}

void ClearPrimaryTerminals()
{
    if (ClearTerminalsHook())
        ClearTerminalsHook()();
}

} // namespace ProgFlashServices
