#include "platform/busypointer.h"

namespace Platform {
namespace {

BusyPointerService* g_service = nullptr;
int g_depth = 0;
BusyPointerService* g_shownBy = nullptr; // the service that shows the busy pointer now

} // namespace

BusyPointerService* SetBusyPointerService(BusyPointerService* service)
{
    BusyPointerService* previous = g_service;
    g_service = service;
    return previous;
}

ScopedBusyPointer::ScopedBusyPointer()
{
    if (g_depth++ == 0 && g_service != nullptr) {
        g_shownBy = g_service;
        g_shownBy->ShowBusyPointer(true);
    }
}

ScopedBusyPointer::~ScopedBusyPointer()
{
    if (--g_depth == 0 && g_shownBy != nullptr) {
        // The service that showed it takes it back, if it is still the one installed.
        if (g_shownBy == g_service)
            g_shownBy->ShowBusyPointer(false);
        g_shownBy = nullptr;
    }
}

} // namespace Platform
