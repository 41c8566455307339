/*
 * Stores and reads grid points in the caller's record and steps the caller's indices; storing
 * looks up the level before, so levels must be stored in ascending order, as the advance step
 * yields them.
 */
#include "calibration/tempcompgrid.h"

#include "calibration/calreadings.h"

namespace Calibration {

namespace {

bool InGrid(std::int16_t level, std::int16_t temp)
{
    return level >= 0 && level < TempCompLevels && temp >= 0 && temp < TempCompTemps;
}

} // namespace

std::optional<std::int16_t> TempCompReading(const RssiTempComp& comp, std::int16_t level,
                                            std::int16_t temp)
{
    if (!InGrid(level, temp))
        return std::nullopt;
    return comp.Reading[static_cast<std::size_t>(level)][static_cast<std::size_t>(temp)];
}

std::optional<std::int16_t> StoreTempCompPoint(RssiTempComp& comp, std::int16_t level,
                                               std::int16_t temp, std::int16_t mean)
{
    if (!InGrid(level, temp))
        return std::nullopt;
    std::int16_t value = mean;
    // The level before is inside the grid here, so the lookup has a value. A mean of 40 after a
    // stored 42 becomes 43.
    if (level > 0)
        value = RisingPoint(mean, level, *TempCompReading(comp, static_cast<std::int16_t>(level - 1), temp));
    comp.Reading[static_cast<std::size_t>(level)][static_cast<std::size_t>(temp)] = value;
    return value;
}

bool AdvanceTempCompPoint(std::int16_t& level, std::int16_t& temp)
{
    // Level 5 at temperature 2 leads to level 0 at 3; level 5 at 5 leaves temperature 6 and
    // returns true.
    level = static_cast<std::int16_t>(level + 1);
    if (level >= TempCompLevels) {
        level = 0;
        temp = static_cast<std::int16_t>(temp + 1);
    }
    return temp >= TempCompTemps;
}

void CopyTempTableToTables(CalibrationTables& tables, const RssiTempComp& comp)
{
    // Takes the record's 16 x 16 table, not its 6 x 6 readings, so that table must be filled
    // first.
    for (int r = 0; r < 16; ++r) {
        for (int t = 0; t < 16; ++t) {
            tables.RssiTempTable[static_cast<std::size_t>(RssiTempCell(r, t))] =
                comp.RssiTempTable[static_cast<std::size_t>(r)][static_cast<std::size_t>(t)];
        }
    }
}

} // namespace Calibration
