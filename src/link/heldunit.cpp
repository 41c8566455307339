/*
 * Keeps every living HeldUnit on one doubly linked list headed by first_, so a serial number given
 * through one window reaches the sets held by the others. Take notes the link, serial number and
 * event counts, and Expected packs them for the job that writes the set back.
 */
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
    // Without a predecessor this unit is the head, so first_ must move on or it would point at a
    // destroyed object.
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
    given_.reset();
}

void HeldUnit::Take(const classComm& link, std::uint32_t serial, LinkEventCounts readStart)
{
    link_ = &link;
    serial_ = serial;
    taken_ = readStart;
    given_.reset();
}

ExpectedUnit HeldUnit::Expected(ExpectedUnit::Events events) const
{
    if (link_ == nullptr)
        return {};
    ExpectedUnit expected(serial_, taken_, events);
    if (given_)
        expected.NoteGiven(*given_);
    return expected;
}

void HeldUnit::Renumbered(const classComm& link, std::uint32_t answered, std::uint32_t newSerial)
{
    for (HeldUnit* held = first_; held != nullptr; held = held->next_) {
        if (held->link_ != &link || held->serial_ != answered)
            continue;
        // If 7 answered and 9 was given, a held 7 becomes 9; a held 0 stays 0.
        if (answered != 0)
            held->serial_ = newSerial;
        else
            held->given_ = newSerial;
    }
}
