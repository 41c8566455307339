/*
 * Builds the 256-entry power table, in tenths of a watt, from five calibration points. The points
 * are sorted by power, then each count is interpolated between two neighbours, limited to 0..6.3 W
 * and rounded. The age stamp is set last.
 */
#include "diagnostics/levelcurve.h"

#include "diagnostics/levelconv.h"
#include "foundation/convert.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace Diagnostics {

void BuildLevelCurve(CalibrationTables& tables, const PowerCalPoints& points)
{
    constexpr float maxWatts = 6.3f;
    std::array<float, 5> level = points.PowerPoint;
    std::array<std::int16_t, 5> ad = points.AdPoint;
    // Sorts by ascending power and swaps the AD values along, so that each pair stays together.
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t k = 4; k > i; --k) {
            if (level[k] < level[i]) {
                std::swap(level[k], level[i]);
                std::swap(ad[k], ad[i]);
            }
        }
    }

    for (int c = 0; c < 256; ++c) {
        // Chooses the segment ending at point j. With AD points 20, 60, 100, 150, 200, count 80
        // takes j = 2. Counts outside the points extend the first or last segment.
        std::size_t j = 4;
        for (std::size_t k = 1; k <= 3; ++k) {
            if (ad[k] >= c) {
                j = k;
                break;
            }
        }
        const float lowerLevel = level[j - 1];
        const float upperLevel = level[j];
        const int lowerPoint = ad[j - 1];
        const int upperPoint = ad[j];

        float value;
        // Equal AD values would divide by zero, so full power is used instead.
        if (lowerPoint == upperPoint) {
            value = maxWatts;
        } else {
            value = (upperLevel - lowerLevel) * static_cast<float>(c - lowerPoint) /
                        static_cast<float>(upperPoint - lowerPoint) +
                    lowerLevel;
        }
        // Written as a negation because a plain "value < 0" is false for not-a-number.
        if (!(value >= 0.0f)) {
            value = 0.0f; // below 0 (or not a number)
        } else if (value > maxWatts) {
            value = maxWatts;
        } else {
            value = Convert::ToSingle(Convert::RoundHalfEven(static_cast<double>(value) * 100.0) /
                                      100.0);
        }

        // Round to tenths with the hundredths digit deciding: 6 and up rounds up.
        const double hundredths = Convert::RoundHalfEven(static_cast<double>(value) * 100.0);
        const int digit = static_cast<int>(std::fmod(hundredths, 10.0));
        // 1.26 has digit 6 and becomes 1.30; 1.25 has digit 5 and drops to 1.20.
        if (digit >= 6)
            value = Convert::ToSingle(static_cast<double>(value) + (10 - digit) / 100.0);
        else
            value = Convert::ToSingle(static_cast<double>(value) - digit / 100.0);

        if (const auto tenths = Convert::CInt(static_cast<double>(value) * 10.0))
            tables.PwrTable[static_cast<std::size_t>(c)] = *tenths;
    }
    tables.PwrTableID = TodayAgeStamp();
}

} // namespace Diagnostics
