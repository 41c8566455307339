// The receiver gain iteration: a series of four peak readings is compared with the target
// level; within the tolerance the adjustment is complete, otherwise the gain is corrected by
// the adjust factor times the error and kept within 0..255.
#pragma once

#include <array>
#include <cstdint>

namespace Calibration {

struct RxGainResult {
    bool complete = false; // the mean is within the tolerance of the target
    float mean = 0.0f;     // the mean of the four readings (single precision)
    float delta = 0.0f;    // target - mean (single precision; positive when too low)
    std::int16_t gain = 0; // the corrected gain, 0..255 (the present gain when complete)
    bool clamped = false;  // the correction left 0..255 and was limited to it
};

// One series: mean := (r0 + r1 + r2 + r3) / 4 and delta := target - mean, each held in
// single precision; complete when |delta| is not above the tolerance (compared in single
// precision). Otherwise gain := factor x delta + gain to the nearest whole number (halves to
// even); a result outside 16 bits keeps the present gain; then limited to 0..255.
RxGainResult EvaluateRxGain(const std::array<float, 4>& readings, double target, double tolerance,
                            double factor, std::int16_t gain);

} // namespace Calibration
