/*
 * Keeps the shared station filter and empties tables by default-building them.
 */
#include "diagnostics/stationfilter.h"

namespace Diagnostics {

StationFilterTable StationFilter;

void ResetStationFilter(StationFilterTable& table)
{
    table = StationFilterTable{};
}

} // namespace Diagnostics
