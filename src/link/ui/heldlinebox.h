// A check box that sets something of the line (its transmit mode, rate, framing, RTS or DTR),
// met by the hold of the line (classComm::SettingsMayChange): a refused click leaves the line
// as it is, and the box goes back to show the line as it is.
#pragma once

#include <optional>

class QAbstractButton;
class classComm;

namespace LinkHoldGate {

// Asked by the box's handler, after the click has changed the box, before anything of the
// change reaches the link: true when the change may go ahead. While the line is held for
// another window's job (the holder's box is told) false, and the box shows, without running
// its handler again, lineState where the line reports what the box stands for (an RTS or DTR
// level), else its state before the click.
bool LineBoxMayChange(QAbstractButton& box, const classComm& link, std::optional<bool> lineState = std::nullopt);

} // namespace LinkHoldGate
