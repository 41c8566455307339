// The default DAC values of one radio deck: the hand-over record between the tuning wizard,
// the production test console and the DAC values editor. One process-wide instance, all 0 at
// start and never written to a file.
#pragma once

#include "radio/radiotune.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// The 26 values of a deck, each of type T: the record itself (T = std::int16_t) and, with
// the same members, what the operator entered of it in the editor.
template <typename T>
struct DacValuesOf {
    T RssiCalAdj{};
    T PwrCalAdj{};
    std::array<T, 3> Front{}; // per tune point: 0 Low, 1 Mid, 2 High
    std::array<T, 3> Mod{};
    std::array<T, 3> Pwr{};
    std::array<T, 3> RxFC8{};
    std::array<T, 3> RxFC5{};
    std::array<T, 3> TxFC8{};
    std::array<T, 3> TxFC5{};
    T GainAdj{};
    T DevAdj{};
    T FreqWarpAdj{};

    bool operator==(const DacValuesOf&) const = default;
};

using DacValuesRecord = DacValuesOf<std::int16_t>;
// The values the operator entered or chose in the DAC values editor: std::nullopt for each
// member he left alone.
using DacValuesEntries = DacValuesOf<std::optional<std::int16_t>>;

extern DacValuesRecord DacValues;

// Calls fn(a member of a, the same member of b) for the 26 members in record order.
template <typename A, typename B, typename Fn>
void ForEachDacMember(A& a, B& b, Fn&& fn)
{
    fn(a.RssiCalAdj, b.RssiCalAdj);
    fn(a.PwrCalAdj, b.PwrCalAdj);
    for (std::size_t i = 0; i < 3; ++i)
        fn(a.Front[i], b.Front[i]);
    for (std::size_t i = 0; i < 3; ++i)
        fn(a.Mod[i], b.Mod[i]);
    for (std::size_t i = 0; i < 3; ++i)
        fn(a.Pwr[i], b.Pwr[i]);
    for (std::size_t i = 0; i < 3; ++i)
        fn(a.RxFC8[i], b.RxFC8[i]);
    for (std::size_t i = 0; i < 3; ++i)
        fn(a.RxFC5[i], b.RxFC5[i]);
    for (std::size_t i = 0; i < 3; ++i)
        fn(a.TxFC8[i], b.TxFC8[i]);
    for (std::size_t i = 0; i < 3; ++i)
        fn(a.TxFC5[i], b.TxFC5[i]);
    fn(a.GainAdj, b.GainAdj);
    fn(a.DevAdj, b.DevAdj);
    fn(a.FreqWarpAdj, b.FreqWarpAdj);
}

namespace DacValueCopy {

// The record from a channel's adjust values, member by member.
DacValuesRecord FromChannel(const ChannelRadioParms& channel);
// The channel's adjust values from the record (the reverse of FromChannel).
void ToChannel(ChannelRadioParms& channel, const DacValuesRecord& values);
// Only the members entered go into the record, or into the channel's adjust values; every
// other value stays as it is.
void Apply(DacValuesRecord& values, const DacValuesEntries& entries);
void ToChannel(ChannelRadioParms& channel, const DacValuesEntries& entries);

// What a window that filled the record holds now: std::nullopt once it holds nothing for the
// editor (it was closed).
using Holder = std::function<std::optional<DacValuesRecord>()>;
// The record filled from a window's values (the production console's F2, the tuning wizard's
// read of its unit); holder tells what that window holds later on, after its adjustments,
// reads and saves.
void Fill(const DacValuesRecord& values, Holder holder);
// What the window that filled the record last holds now; the record itself when no window
// holds values for it.
DacValuesRecord HeldNow();

} // namespace DacValueCopy
