#include "link/heldunit.h"

#include "link/classcomm.h"

LinkEventCounts EventCountsOf(const classComm& link)
{
    return {link.DeviceChangeCount(), link.DsrDrops()};
}

// ---- ExpectedUnit ----------------------------------------------------------------------------

ExpectedUnit::Verdict ExpectedUnit::Check(std::uint32_t found, LinkEventCounts now) const
{
    if (serial_ != 0 && found != 0)
        return found == serial_ ? Verdict::Same : Verdict::OtherSerial;
    if (!taken_)
        return Verdict::Same;
    const bool deviceChanged = now.deviceChanges != taken_->deviceChanges;
    const bool dsrFell = events_ == Events::DeviceChangesAndDsrFalls && now.dsrFalls != taken_->dsrFalls;
    return deviceChanged || dsrFell ? Verdict::MayBeOther : Verdict::Same;
}

// ---- HeldUnit --------------------------------------------------------------------------------

HeldUnit* HeldUnit::first_ = nullptr;

HeldUnit::HeldUnit() : next_(first_)
{
    if (first_ != nullptr)
        first_->prev_ = this;
    first_ = this;
}

HeldUnit::~HeldUnit()
{
    if (prev_ != nullptr)
        prev_->next_ = next_;
    else
        first_ = next_;
    if (next_ != nullptr)
        next_->prev_ = prev_;
}

void HeldUnit::Take(const classComm& link, std::uint32_t serial)
{
    link_ = &link;
    serial_ = serial;
    taken_ = EventCountsOf(link);
}

ExpectedUnit HeldUnit::Expected(ExpectedUnit::Events events) const
{
    if (link_ == nullptr)
        return {};
    return ExpectedUnit(serial_, taken_, events);
}

void HeldUnit::Renumbered(const classComm& link, std::uint32_t answered, std::uint32_t newSerial)
{
    if (answered == 0)
        return;
    for (HeldUnit* held = first_; held != nullptr; held = held->next_) {
        if (held->link_ == &link && held->serial_ == answered)
            held->serial_ = newSerial;
    }
}
