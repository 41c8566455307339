#include "link/expectedunit.h"

ExpectedUnit::Verdict ExpectedUnit::Check(std::uint32_t found, LinkEventCounts now) const
{
    if (AnyUnit())
        return Verdict::Same;
    if (serial_ != 0 && found != 0)
        return found == serial_ ? Verdict::Same : Verdict::OtherSerial;
    // A unit without a serial number and one with: the unit may have been given its number,
    // or be another one; nothing on the line can tell.
    if ((serial_ == 0) != (found == 0))
        return Verdict::MayBeOther;
    return EventSince(now) ? Verdict::MayBeOther : Verdict::Same;
}

bool ExpectedUnit::EventSince(LinkEventCounts now) const
{
    if (!taken_)
        return false;
    const bool deviceChanged = now.deviceChanges != taken_->deviceChanges;
    const bool dsrFell = events_ == Events::DeviceChangesAndDsrFalls && now.dsrFalls != taken_->dsrFalls;
    return deviceChanged || dsrFell;
}
