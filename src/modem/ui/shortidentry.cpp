/*
 * Fits a TextNum field to the short IDs its modem accepts, taking both limits from ShortIdLimits
 * for the image's identity.
 */
#include "modem/ui/shortidentry.h"

#include "foundation/ui/textnum.h"
#include "modem/globalx.h"
#include "params/modemparmimage.h"

namespace GlobalX {

void SetupShortIdEntry(TextNum& field, const ModemParmImage& image)
{
    const ShortIdEntryLimits limits = ShortIdLimits(image.Identity);
    field.setNummax(limits.maximum);
    field.setMaxlength(limits.maxLength);
}

} // namespace GlobalX
