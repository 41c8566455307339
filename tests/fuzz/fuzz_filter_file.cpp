// The alarm and filter file: any file loads; saving what was loaded keeps every station with
// its address and the default with its station, and the limits save to the same bytes again.
#include "file_roundtrip.h"

#include "diagnostics/alarmfilterfile.h"

#include <algorithm>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = Fuzz::InputFile(data, size, "input.dia");
    AlarmLimitSet limits;
    static StationFilterTable filter; // large: kept off the stack
    Diagnostics::ReadAlarmFilterFile(input, limits, filter);
    FUZZ_CHECK(filter.Count >= 0 && filter.Count <= static_cast<int>(kStationFilterEntries));
    for (int i = 1; i < filter.Count; ++i)
        FUZZ_CHECK(filter.Entries[static_cast<std::size_t>(i - 1)].StationId <=
                   filter.Entries[static_cast<std::size_t>(i)].StationId);

    const std::string first = Fuzz::TempFolder() + "/first.dia";
    const std::string second = Fuzz::TempFolder() + "/second.dia";
    std::remove(first.c_str());
    std::remove(second.c_str());
    FUZZ_CHECK(Diagnostics::WriteAlarmFilterFile(first, limits, filter));
    AlarmLimitSet limitsBack;
    static StationFilterTable back;
    Diagnostics::ReadAlarmFilterFile(first, limitsBack, back);
    FUZZ_CHECK(back.Count == filter.Count);
    // The same stations with the same addresses (stations of equal ID may change places).
    auto pairs = [](const StationFilterTable& t) {
        std::vector<std::pair<std::int16_t, std::int64_t>> out;
        for (int i = 0; i < t.Count; ++i)
            out.emplace_back(t.Entries[static_cast<std::size_t>(i)].StationId, t.Entries[static_cast<std::size_t>(i)].IpAddr);
        std::sort(out.begin(), out.end());
        return out;
    };
    FUZZ_CHECK(pairs(back) == pairs(filter));
    if (filter.DefaultIndex < filter.Count)
        FUZZ_CHECK(back.DefaultEntry == filter.Entries[static_cast<std::size_t>(filter.DefaultIndex)]);
    else
        FUZZ_CHECK(back.DefaultIndex == filter.DefaultIndex);
    FUZZ_CHECK(Diagnostics::WriteAlarmFilterFile(second, limitsBack, back));
    FUZZ_CHECK(Fuzz::ReadFile(first) == Fuzz::ReadFile(second));
    return 0;
}
