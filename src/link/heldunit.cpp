#include "link/heldunit.h"

#include "link/classcomm.h"

LinkEventCounts EventCountsOf(const classComm& link)
{
    return {link.DeviceChangeCount(), link.DsrDrops()};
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

void HeldUnit::Take(const classComm& link, std::uint32_t serial, LinkEventCounts readStart)
{
    link_ = &link;
    serial_ = serial;
    taken_ = readStart;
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
