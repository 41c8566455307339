/*
 * Keeps each receive ring in a function-local static, so callers all share the same entries, and
 * routes the index look-ups through one bounds check.
 */
#include "link/rings.h"

namespace {

// The pointer leads into the ring itself, not to a copy, so what it shows changes once that slot
// is written again.
template <typename Ring>
const typename Ring::value_type* FindIn(Ring& ring, int index)
{
    // With 65 entries, 64 passes while -1 and 65 give nullptr.
    if (index < 0 || index >= static_cast<int>(ring.size()))
        return nullptr;
    return &ring[static_cast<std::size_t>(index)];
}

} // namespace

std::array<DecodedMessage, kRxRingEntries>& DecodedMessageRing()
{
    // 65 entries of over 10 KB each take about 666 KB, too much for many stacks.
    static std::array<DecodedMessage, kRxRingEntries> ring;
    return ring;
}

std::array<DecodedMessageRS485, kRxRingEntries>& DecodedMessageRS485Ring()
{
    static std::array<DecodedMessageRS485, kRxRingEntries> ring;
    return ring;
}

std::array<QspRxEntry, kRxRingEntries>& QspRxRing()
{
    static std::array<QspRxEntry, kRxRingEntries> ring;
    return ring;
}

std::array<SRecordLine, kRxRingEntries>& SRecordRing()
{
    static std::array<SRecordLine, kRxRingEntries> ring;
    return ring;
}

const DecodedMessage* FindDecodedMessage(int index) { return FindIn(DecodedMessageRing(), index); }

const DecodedMessageRS485* FindDecodedMessageRS485(int index)
{
    return FindIn(DecodedMessageRS485Ring(), index);
}

const QspRxEntry* FindQspRxEntry(int index) { return FindIn(QspRxRing(), index); }

const SRecordLine* FindSRecordLine(int index) { return FindIn(SRecordRing(), index); }
