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

void HeldUnit::Renumbered(const classComm& link, const HeldUnit& programmer, LinkEventCounts sentAt,
                          std::uint32_t newSerial)
{
    if (EventCountsOf(link) != sentAt)
        return;
    // The serial number of the unit programmed, when the programmer's read of it is current.
    const bool readCurrent = programmer.link_ == &link && programmer.taken_ == sentAt;
    const std::uint32_t oldSerial = readCurrent ? programmer.serial_ : 0;
    for (HeldUnit* held = first_; held != nullptr; held = held->next_) {
        if (held->link_ != &link)
            continue;
        const bool onCable = held->taken_ == sentAt;
        const bool sameSerial = oldSerial != 0 && held->serial_ == oldSerial;
        if (!onCable && !sameSerial)
            continue;
        // It is the unit on the cable as the counts stand now.
        held->serial_ = newSerial;
        held->taken_ = sentAt;
    }
}
