#include "platform/busypointer.h"

#include <QObject>

#include <algorithm>
#include <vector>

namespace Platform {
namespace {

BusyPointerService* g_service = nullptr;

// The busy pointer over every window, or over one: how many scopes hold it, and the service
// that showed it (which alone takes it back, if it is still the one installed).
struct Shown {
    const QObject* window = nullptr; // nullptr: every window
    int depth = 0;
    BusyPointerService* by = nullptr;
};

// Never destroyed: a window may end its scope while the program's statics go.
std::vector<Shown>& ShownPointers()
{
    static auto* shown = new std::vector<Shown>();
    return *shown;
}

Shown& Entry(const QObject* window)
{
    auto& shown = ShownPointers();
    const auto found = std::find_if(shown.begin(), shown.end(),
                                    [&](const Shown& s) { return s.window == window; });
    if (found != shown.end())
        return *found;
    return shown.emplace_back(Shown{window, 0, nullptr});
}

void Release(const QObject* window, QObject* live)
{
    auto& shown = ShownPointers();
    const auto found = std::find_if(shown.begin(), shown.end(),
                                    [&](const Shown& s) { return s.window == window; });
    if (found == shown.end() || --found->depth > 0)
        return;
    BusyPointerService* by = found->by;
    shown.erase(found);
    if (by == nullptr || by != g_service)
        return;
    if (window == nullptr)
        by->ShowBusyPointer(false);
    else if (live != nullptr)
        by->ShowBusyPointerOver(*live, false);
}

} // namespace

BusyPointerService* SetBusyPointerService(BusyPointerService* service)
{
    BusyPointerService* previous = g_service;
    g_service = service;
    return previous;
}

ScopedBusyPointer::ScopedBusyPointer()
{
    Shown& entry = Entry(nullptr);
    if (entry.depth++ == 0 && g_service != nullptr) {
        entry.by = g_service;
        g_service->ShowBusyPointer(true);
    }
}

ScopedBusyPointer::ScopedBusyPointer(QObject& window)
    : key_(&window), window_(&window)
{
    Shown& entry = Entry(&window);
    if (entry.depth++ == 0 && g_service != nullptr) {
        entry.by = g_service;
        g_service->ShowBusyPointerOver(window, true);
    }
}

ScopedBusyPointer::~ScopedBusyPointer()
{
    // A window that went first is still found by its address, and its entry ends here; a
    // later window at the same address starts afresh.
    Release(key_, window_.data());
}

} // namespace Platform
