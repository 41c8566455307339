/*
 * Passes each call on to a function held in one static Hooks, which Register replaces as a whole.
 * An empty std::function tests false, so an unset hook is skipped instead of throwing.
 */
#include "foundation/ui/mainservices.h"

#include <utility>

namespace MainServices {
namespace {

Hooks& Registered()
{
    static Hooks hooks;
    return hooks;
}

} // namespace

void Register(Hooks hooks)
{
    Registered() = std::move(hooks);
}

void IncrementTestNumber(bool tmpFlag)
{
    if (const auto& hook = Registered().incrementTestNumber)
        hook(tmpFlag);
}

void DisplayComPorts()
{
    if (const auto& hook = Registered().displayComPorts)
        hook();
}

void DisplayFilenames()
{
    if (const auto& hook = Registered().displayFilenames)
        hook();
}

void SaveFileAs()
{
    if (const auto& hook = Registered().saveFileAs)
        hook();
}

} // namespace MainServices
