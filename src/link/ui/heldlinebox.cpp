/*
 * Lets a check box's click stand when the link accepts changes, and otherwise resets the box with
 * its signals blocked.
 */
#include "link/ui/heldlinebox.h"

#include "link/classcomm.h"

#include <QAbstractButton>
#include <QSignalBlocker>

namespace LinkHoldGate {

bool LineBoxMayChange(QAbstractButton& box, const classComm& link, std::optional<bool> lineState)
{
    if (link.SettingsMayChange())
        return true;
    const QSignalBlocker keep(&box);
    box.setChecked(lineState.value_or(!box.isChecked()));
    return false;
}

} // namespace LinkHoldGate
