// Hooks on the making of tool window objects and on their activation.
#pragma once

#include <functional>

class ToolWindow;

namespace ToolWindows {
// Runs for every tool window object when ToolWindows::Adopt takes it, that is when the
// object is first made (the main window reads a window's remembered settings then, not
// before the window is needed). An empty function removes it.
void SetCreationHook(std::function<void(ToolWindow&)> hook);

// Asked before a window's Form_Activate runs, when it has become the MDI area's active child:
// false leaves the window as it is (its Form_Activate does not run; it runs at the window's
// next activation that the gate lets through). The gate that refuses is the one to tell the
// operator why and to make another window the active one. handedOver: the window became the
// active one because the active window closed, not by the operator's choice. An empty
// function removes the gate.
using ActivationGateFn = std::function<bool(ToolWindow& window, bool handedOver)>;
void SetActivationGate(ActivationGateFn gate);

// Runs around a window's Form_Activate and Form_Deactivate, which may follow another window's
// event (the window in front closed): the hook runs act once, as the act of the window it is
// for. An empty function removes it (act then simply runs).
using WindowActFn = std::function<void(ToolWindow& window, const std::function<void()>& act)>;
void SetWindowActHook(WindowActFn hook);
// Runs act as the act of the window, through the hook (a call queued for the window, its load
// and unload run so, whichever event led to them).
void RunAsWindow(ToolWindow& window, const std::function<void()>& act);
} // namespace ToolWindows
