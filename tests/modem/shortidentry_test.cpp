/*
 * Sets up one short-ID field twice from the same parameter image, raising just the firmware
 * version in between, and checks that the largest number and the text length both widen with it.
 */
#include "foundation/ui/textnum.h"
#include "modem/ui/shortidentry.h"
#include "params/modemparmimage.h"

#include <gtest/gtest.h>

namespace {

TEST(ShortIdEntry, FieldTakesWideIdsOnlyFromTheirFirmware)
{
    TextNum field;
    ModemParmImage image;
    image.Identity.modelCode = ModelCode::ZoruvurMX;
    image.Identity.versionNumber = 209.99;
    GlobalX::SetupShortIdEntry(field, image);
    EXPECT_EQ(field.nummax(), 254);
    EXPECT_EQ(field.maxlength(), 3);

    image.Identity.versionNumber = 210.0;
    GlobalX::SetupShortIdEntry(field, image);
    EXPECT_EQ(field.nummax(), 1023);
    EXPECT_EQ(field.maxlength(), 4);
}

} // namespace
