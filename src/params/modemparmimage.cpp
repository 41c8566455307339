/*
 * Defines the two shared images and derives transmitter timing from bandwidth and baud rates,
 * which must be final before SplitTxTurnOn runs because it takes its base from them.
 */
#include "params/modemparmimage.h"

#include <algorithm>

ModemParmImage UserParms;
ModemParmImage TransferParms;

namespace DidararIVParms {

std::int16_t BaseTxTurnOn(const ModemParmImage& image)
{
    if (image.Tune.ChanBW == 2 && image.Dev0.NetBaudRate <= 3)
        return 45;
    return 10;
}

std::int16_t BaseTxTurnOff(const ModemParmImage& image)
{
    const std::int16_t nb = image.Dev0.NetBaudRate;
    const bool slowDte = image.Dev1.DteBaudRate <= 3;
    if (image.Tune.ChanBW == 2) {
        if (nb <= 1)
            return 12;
        return slowDte ? 25 : 8;
    }
    if (slowDte)
        return 25;
    return nb <= 7 ? 8 : 5;
}

void SplitTxTurnOn(ModemParmImage& image)
{
    const std::int16_t base = BaseTxTurnOn(image);
    // With base 45, a total of 60 splits into 45 and 15, while 30 becomes 45 and 0. A second call
    // would take the base for the total and lose the extension.
    const std::int32_t extended = static_cast<std::int32_t>(image.Dev0.TxTurnOn) - base;
    image.Dev0.ExtendedTxTurnOn = static_cast<std::int16_t>(std::max<std::int32_t>(extended, 0));
    image.Dev0.TxTurnOn = base;
}

} // namespace DidararIVParms
