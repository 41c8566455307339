/*
 * Looks up a deck's tune points and draws a straight line between two of them to get a setting,
 * rounded and held within 0..255.
 */
#include "radio/tuneinterp.h"

#include "foundation/convert.h"

namespace RadioInterp {

// The interpolation of a setting between two tune points (CN and FC alike), 0..255.
std::int16_t InterpolateSegment(std::int64_t freq, const Segment& s)
{
    const std::int64_t dC = s.c2 - s.c1;
    const std::int64_t dF = s.f2 - s.f1;
    double result;
    if (dF == 0) {
        result = static_cast<double>(s.c1 + s.c2) / 2.0;
    } else {
        // Limits how far the line is extended: with f1 = 100, f2 = 200, c1 = 10 and c2 = 20, a
        // freq of 350 counts as 300 and gives 30.
        std::int64_t f = freq;
        if (f < s.f1 - dF)
            f = s.f1 - dF;
        else if (f > s.f2 + dF)
            f = s.f2 + dF;
        result = static_cast<double>(dC * (f - s.f1)) / static_cast<double>(dF) +
                 static_cast<double>(s.c1);
    }
    if (!(result >= 0.0))
        return 0;
    if (result > 255.0)
        return 255;
    return static_cast<std::int16_t>(Convert::RoundHalfEven(result));
}

WorkingPoints WorkingTunePoints(std::int32_t radioType, std::int32_t radioRange)
{
    WorkingPoints points;
    points.inTable = IsValidDeckType(radioType) && IsValidRange(radioRange);
    for (int p = 0; p < TunePointCount; ++p) {
        // A null lookup leaves the default point, so callers need no null check.
        if (const RadSpecsPoint* point = TunePoint(WorkingRadSpecs, radioType, radioRange, p))
            points.point[static_cast<std::size_t>(p)] = *point;
    }
    return points;
}

} // namespace RadioInterp
