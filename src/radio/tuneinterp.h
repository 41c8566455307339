// Interpolation of a setting between the tune points of WorkingRadSpecs, shared by the CN,
// FC and DAC interpolations (internal to the radio library).
#pragma once

#include "radio/radspecs.h"

#include <array>
#include <cstdint>

namespace RadioInterp {

// Two tune points: their frequencies and settings.
struct Segment {
    std::int64_t f1 = 0, f2 = 0;
    std::int64_t c1 = 0, c2 = 0;
};

// c1 + (c2 - c1) * (f - f1) / (f2 - f1) with f limited to one segment length beyond either
// end, halves to even, limited to 0..255; the mean of c1 and c2 when f1 = f2.
std::int16_t InterpolateSegment(std::int64_t freq, const Segment& s);

// The tune points of (type, range) in WorkingRadSpecs; all zero outside the table.
struct WorkingPoints {
    std::array<RadSpecsPoint, TunePointCount> point{};
    bool inTable = false;
};
WorkingPoints WorkingTunePoints(std::int32_t radioType, std::int32_t radioRange);

} // namespace RadioInterp
