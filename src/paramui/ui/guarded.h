// Runs a window's event handler so that nothing it throws leaves the Qt event loop: a
// failure is logged and the event ends there.
#pragma once

#include <QtGlobal>

#include <exception>

namespace ParmUi {

template <typename Fn>
void Guarded(const char* what, Fn&& fn) noexcept
{
    try {
        fn();
    } catch (const std::exception& error) {
        qWarning("%s: %s", what, error.what());
    } catch (...) {
        qWarning("%s: unknown error", what);
    }
}

} // namespace ParmUi
