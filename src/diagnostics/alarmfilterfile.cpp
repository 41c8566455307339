/*
 * Loads eight alarm limits and a station filter table from an INI-style file, writes them back,
 * and keeps the table ordered with its default entry. Reading gathers IDs and addresses into two
 * flat arrays that use -1 as end mark, pairs them by position into the caller's table, sets the
 * default and then sorts. Writing flattens the table into the same kind of arrays and sends them
 * out in keyed chunks, inside one batch. Both directions share the key names and the limit table
 * below, and no state is kept between calls. Neither direction range-checks the limits;
 * ClampAlarmLimits is a separate step for the caller.
 */
#include "diagnostics/alarmfilterfile.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "platform/profile.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace Diagnostics {

namespace {

constexpr const char* kAlarms = "Alarms";
constexpr const char* kFilters = "Filters";
constexpr const char* kIpAddrs = "IP Addrs";
constexpr const char* kDefaults = "Defaults";
constexpr const char* kFilterKey = "Filter IDs ";
constexpr const char* kIpKey = "IP Addr ";
// Signed copy of the table size, so that comparisons with an index that may be negative stay
// signed.
constexpr int kEntries = static_cast<int>(kStationFilterEntries);

// The eight limits with their keys, in file order.
struct LimitKey {
    const char* key;
    float AlarmLimitSet::*field;
};
// Reader and writer both loop over this table, so a limit added here is loaded and saved alike.
// The strings are the file format: after renaming one, existing files count as lacking that key
// and the default limit is loaded.
constexpr std::array<LimitKey, 8> kLimitKeys = {{
    {"Low RSSI", &AlarmLimitSet::LowRssi},
    {"High RSSI", &AlarmLimitSet::HighRssi},
    {"Low Temperature", &AlarmLimitSet::LowTemperature},
    {"High Temperature", &AlarmLimitSet::HighTemperature},
    {"Low Battery", &AlarmLimitSet::LowBattery},
    {"High Battery", &AlarmLimitSet::HighBattery},
    {"Low Forward Power", &AlarmLimitSet::LowFwdPower},
    {"High Forward Power", &AlarmLimitSet::HighFwdPower},
}};

// The prefixes end in a space, so number 7 with kFilterKey gives "Filter IDs 07".
std::string KeyName(const char* prefix, int number)
{
    return prefix + Convert::FormatNumber(number, "00");
}

// Every non-empty value of the keys prefix 00 .. 99, split at "," into list from the next
// free position on.
template <typename T, typename Split>
void ReadKeyedList(const std::string& fileName, const char* section, const char* prefix,
                   std::span<T> list, Split split)
{
    // Carried from key to key: when key 00 fills 32 places, key 01 continues at place 32, and a
    // skipped key leaves no gap in the list.
    std::int32_t next = 0;
    for (int n = 0; n < AlarmFilterReadKeys; ++n) {
        const std::string value = General::ReadIni(fileName, section, KeyName(prefix, n), "");
        if (!value.empty())
            next = split(list, value, next, ",");
    }
}

// Writes the leading values of list that are not -1, at most 32 per key, as keys prefix 00,
// 01, ... of an emptied section.
template <typename T, typename Join>
bool WriteKeyedList(const std::string& fileName, const char* section, const char* prefix,
                    std::span<const T> list, Join join)
{
    // Emptying the section first removes keys of a longer earlier list. Without it, a list shrunk
    // from three keys to one would be read back with the old keys 01 and 02 appended.
    bool ok = General::WriteIniSection(fileName, section, "");
    int n = 0;
    std::size_t p = 0;
    while (p < list.size() && list[p] != -1) {
        // The outer condition guarantees a count of at least 1, so p always advances. 70 values go
        // out as 32, 32 and 6 under the keys 00, 01 and 02.
        std::int32_t count = 0;
        while (count < AlarmFilterItemsPerKey && p + static_cast<std::size_t>(count) < list.size() &&
               list[p + static_cast<std::size_t>(count)] != -1)
            ++count;
        const std::string text = join(list, count, static_cast<std::int32_t>(p), ",");
        ok = General::WriteIni(fileName, section, KeyName(prefix, n), std::string_view(text)) && ok;
        p += static_cast<std::size_t>(count);
        ++n;
    }
    return ok;
}

bool WriteContents(const std::string& fileName, const AlarmLimitSet& limits,
                   const StationFilterTable& filter)
{
    bool ok = true;
    for (const LimitKey& limit : kLimitKeys) {
        // Written as a single-precision number reads: 0.1, not 0.100000001490116.
        const double value = Convert::RoundSignificant(limits.*limit.field, 7);
        // The write stands left of && so that it is still attempted after an earlier one failed;
        // ok only collects the result.
        ok = General::WriteIni(fileName, kAlarms, limit.key, value) && ok;
    }

    // Addresses pair with the stations by position and end at the first station without
    // one, so the stations with an address are written first (each list keeps its order; the
    // reader sorts them again), and the default index follows its station.
    std::array<std::int16_t, kStationFilterEntries> ids;
    // A double holds every unsigned 32-bit address exactly and still leaves -1 free as the end
    // mark.
    std::array<double, kStationFilterEntries> addresses;
    ids.fill(-1);
    addresses.fill(-1.0);
    std::size_t inUse = 0;
    // The entries to write end at the first StationId of -1; the table's Count is not consulted
    // here.
    while (inUse < kStationFilterEntries && filter.Entries[inUse].StationId != -1)
        ++inUse;
    const auto hasAddress = [&](std::size_t i) {
        return Convert::ToUInt32(static_cast<double>(filter.Entries[i].IpAddr)).has_value();
    };
    // Stays as it is when the default lies outside the entries in use, since no entry then matches
    // it below.
    std::int16_t defaultIndex = filter.DefaultIndex;
    std::size_t written = 0;
    // Two passes, first with address, then without. Stations 10, 20, 30 where only 20 has an
    // address are written as 20, 10, 30 with a single address; a default index of 0 (station 10)
    // becomes 1.
    for (const bool withAddress : {true, false}) {
        for (std::size_t i = 0; i < inUse; ++i) {
            if (hasAddress(i) != withAddress)
                continue;
            ids[written] = filter.Entries[i].StationId;
            if (withAddress)
                addresses[written] = static_cast<double>(filter.Entries[i].IpAddr);
            if (static_cast<std::size_t>(filter.DefaultIndex) == i)
                defaultIndex = static_cast<std::int16_t>(written);
            ++written;
        }
    }
    ok = WriteKeyedList<std::int16_t>(fileName, kFilters, kFilterKey, ids, General::JoinIntegers) && ok;
    ok = WriteKeyedList<double>(fileName, kIpAddrs, kIpKey, addresses, General::JoinNumbers) && ok;
    ok = General::WriteIni(fileName, kDefaults, "Index", defaultIndex) && ok;
    return ok;
}

} // namespace

void ReadAlarmFilterFile(const std::string& fileName, AlarmLimitSet& limits,
                         StationFilterTable& filter)
{
    const Platform::ProfileReadBatch file(fileName);
    const AlarmLimitSet defaults = DefaultAlarmLimits();
    for (const LimitKey& limit : kLimitKeys) {
        const std::string text = General::ReadIni(fileName, kAlarms, limit.key,
                                                  static_cast<double>(defaults.*limit.field));
        // A value that is present but is no number, or does not fit a float, leaves the caller's
        // limit as it was passed in.
        if (const auto number = Convert::ParseNumber(text)) {
            if (const auto single = Convert::CSng(*number))
                limits.*limit.field = *single;
        }
    }

    std::array<std::int16_t, kStationFilterEntries> ids;
    ids.fill(-1);
    ReadKeyedList<std::int16_t>(fileName, kFilters, kFilterKey, ids, General::SplitToIntegers);
    std::array<double, kStationFilterEntries> addresses;
    addresses.fill(-1.0);
    ReadKeyedList<double>(fileName, kIpAddrs, kIpKey, addresses, General::SplitToNumbers);

    for (StationFilterEntry& entry : filter.Entries)
        entry = StationFilterEntry{};
    int count = 0;
    while (count < kEntries && ids[static_cast<std::size_t>(count)] != -1) {
        filter.Entries[static_cast<std::size_t>(count)].StationId = ids[static_cast<std::size_t>(count)];
        ++count;
    }
    filter.Count = static_cast<std::int16_t>(count);
    // Addresses pair with the stations by position; one that is no IPv4 number ends them.
    for (int i = 0; i < count; ++i) {
        const auto address = Convert::ToUInt32(addresses[static_cast<std::size_t>(i)]);
        // The -1.0 test catches places no key filled. Stations from here on keep the blank address
        // of a fresh entry.
        if (addresses[static_cast<std::size_t>(i)] == -1.0 || !address)
            break;
        filter.Entries[static_cast<std::size_t>(i)].IpAddr = *address;
    }

    const std::string indexText = General::ReadIni(fileName, kDefaults, "Index", 0);
    // Must follow the filling of the entries, because it copies one, and precede the sort, which
    // uses the default index to follow that station.
    SetDefaultEntry(filter, Convert::ParseInt16(indexText).value_or(0));
    SortStationFilter(filter);
}

bool WriteAlarmFilterFile(const std::string& fileName, const AlarmLimitSet& limits,
                          const StationFilterTable& filter)
{
    if (fileName.empty())
        return false;
    // All writes go to one copy of the file, stored only when every one of them succeeded.
    Platform::ProfileBatch batch(fileName);
    const bool ok = WriteContents(fileName, limits, filter);
    return batch.Commit() && ok;
}

void SortStationFilter(StationFilterTable& table)
{
    // Stable, so stations of equal ID keep their order and a saved file sorts to itself.
    const int c = Convert::Clamp<int>(table.Count, 0, kEntries);
    std::vector<int> order(static_cast<std::size_t>(c));
    std::iota(order.begin(), order.end(), 0);
    // order[k] becomes the old index of the entry that belongs at k: IDs 30, 10, 20 give 1, 2, 0,
    // and a default index of 0 moves to 2.
    std::stable_sort(order.begin(), order.end(), [&table](int a, int b) {
        return table.Entries[static_cast<std::size_t>(a)].StationId <
               table.Entries[static_cast<std::size_t>(b)].StationId;
    });
    // Entries are overwritten in place, so the moves have to read from a copy.
    const auto old = table.Entries;
    int newDefault = -1;
    for (int k = 0; k < c; ++k) {
        const auto from = static_cast<std::size_t>(order[static_cast<std::size_t>(k)]);
        table.Entries[static_cast<std::size_t>(k)] = old[from];
        if (static_cast<int>(from) == table.DefaultIndex)
            newDefault = k;
    }
    // A default index at or beyond the entries in use is not found; index and DefaultEntry then
    // stay unchanged.
    if (newDefault >= 0)
        SetDefaultEntry(table, newDefault);
}

// DefaultEntry duplicates a table entry, so call this again after changing or moving the default
// one.
void SetDefaultEntry(StationFilterTable& table, int index)
{
    if (index < 0 || index >= kEntries)
        index = 0;
    table.DefaultIndex = static_cast<std::int16_t>(index);
    table.DefaultEntry = table.Entries[static_cast<std::size_t>(index)];
}

void ClampAlarmLimits(AlarmLimitSet& limits)
{
    // The bounds themselves are accepted: an RSSI of -140 stays, while -150 becomes -139. A NaN
    // fails both comparisons and passes through unchanged.
    auto clamp = [](float& value, float low, float high, float belowTo, float aboveTo) {
        if (value < low)
            value = belowTo;
        else if (value > high)
            value = aboveTo;
    };
    clamp(limits.LowRssi, -140.0f, -30.0f, -139.0f, -31.0f);
    clamp(limits.HighRssi, -140.0f, -30.0f, -139.0f, -31.0f);
    clamp(limits.LowTemperature, -70.0f, 180.0f, -65.0f, 175.0f);
    clamp(limits.HighTemperature, -70.0f, 180.0f, -65.0f, 175.0f);
    clamp(limits.LowBattery, 0.0f, 24.0f, 1.0f, 23.0f);
    clamp(limits.HighBattery, 0.0f, 24.0f, 1.0f, 23.0f);
    clamp(limits.LowFwdPower, 0.0f, 8.0f, 0.1f, 7.9f);
    clamp(limits.HighFwdPower, 0.0f, 8.0f, 0.1f, 7.9f);
}

} // namespace Diagnostics
