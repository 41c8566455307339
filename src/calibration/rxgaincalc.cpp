/*
 * Judges one series of readings and works out the next gain; nothing is kept between calls, so an
 * iteration has to pass the returned gain in again.
 */
#include "calibration/rxgaincalc.h"

#include "foundation/convert.h"

#include <cmath>

namespace Calibration {

RxGainResult EvaluateRxGain(const std::array<float, 4>& readings, double target, double tolerance,
                            double factor, std::int16_t gain)
{
    RxGainResult result;
    float sum = 0.0f;
    for (const float reading : readings)
        sum += reading;
    result.mean = sum / 4.0f;
    result.delta = Convert::ToSingle(target) - result.mean;
    result.gain = gain;
    // The negated test also lets a NaN delta in, which is not complete and falls through to the
    // correction.
    if (!(std::fabs(result.delta) > Convert::ToSingle(tolerance))) {
        result.complete = !std::isnan(result.delta);
        if (result.complete)
            return result;
    }
    std::int16_t corrected = gain;
    if (const auto rounded = Convert::CInt(factor * static_cast<double>(result.delta) + gain))
        corrected = *rounded;
    // Gain 250, factor 2 and delta 10 give 270, returned as 255 with clamped set.
    if (corrected < 0) {
        corrected = 0;
        result.clamped = true;
    } else if (corrected > 255) {
        corrected = 255;
        result.clamped = true;
    }
    result.gain = corrected;
    return result;
}

} // namespace Calibration
