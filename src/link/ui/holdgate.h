// The hold of a link (ComGen::JobMayStart) at the windows: while a window holds a link for
// its job alone, another window that works over that link is not activated. Coming to the
// front it stays as it is (its readings, edits and state), sends nothing and leaves the
// line's settings to the holder; the holder's window comes back to the front, and the
// operator is told once. The window's first activation after the hold has ended runs as
// always.
#pragma once

class ToolWindow;

namespace LinkHoldGate {

// Whether the window may run its Form_Activate now. When not, the holder's window comes
// back to the front and the operator is told, unless the window was only handed the
// activation as another closed (then nobody chose it).
bool MayActivate(ToolWindow& window, bool handedOver);

// Puts the gate on every tool window's activation, lets a refusal bring the holder's window to
// the front, and has every event delivered as the act of the tool window it is for
// (ComGen::ActingWindow), which the link's own hold judges where bytes leave; Remove takes
// them away (the main window's end).
void Install();
void Remove();

} // namespace LinkHoldGate
