/*
 * Checks three helpers on plain values: the short-ID range check, the short-ID limits that follow
 * from a modem's identity, and the lookup of a unit in the station table. The range cases run with
 * scripted message boxes, so the returned verdict and the text put before the operator are both
 * compared.
 */
#include "modem/globalx.h"

#include "diagnostics/stationfilter.h"
#include "scripted_responder.h"

#include <gtest/gtest.h>

namespace {

TEST(ValidateShortId, RangeAndReservedIds)
{
    ScriptedResponder boxes;
    EXPECT_FALSE(GlobalX::ValidateShortId(255, 1023, true));
    EXPECT_FALSE(GlobalX::ValidateShortId(300, 254, true));
    EXPECT_FALSE(GlobalX::ValidateShortId(0, 254, false));
    EXPECT_TRUE(GlobalX::ValidateShortId(254, 254, true));
    EXPECT_TRUE(GlobalX::ValidateShortId(1023, 1023, true));
    // Three IDs are refused above but two boxes appear: 0 is refused with false as the last
    // argument, which keeps the refusal silent.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "An ID of 255 is an Invalid Short ID!");
    EXPECT_EQ(boxes.Boxes()[1].text, "An ID of 300 is too Large of a Short ID!");
    EXPECT_EQ(boxes.Boxes()[1].buttons, Platform::MsgButtons::OK);
}

TEST(ShortIdLimits, WideIdsFromTheirFirmware)
{
    ModemIdentity id;
    id.modelCode = ModelCode::ZoruvurMX;
    id.versionNumber = 209.99;
    EXPECT_EQ(GlobalX::ShortIdLimits(id).maximum, 254);
    EXPECT_EQ(GlobalX::ShortIdLimits(id).maxLength, 3);
    // Wide IDs begin here: 209.99 still gives 254 and three digits, 210.0 gives 1023 and four.
    id.versionNumber = 210.0;
    EXPECT_EQ(GlobalX::ShortIdLimits(id).maximum, 1023);
    EXPECT_EQ(GlobalX::ShortIdLimits(id).maxLength, 4);
}

TEST(LookupTableValue, DefaultEntryForUnitZeroElseFirstMatch)
{
    StationFilterTable table;
    EXPECT_EQ(GlobalX::LookupTableValue(table, 0), -1);
    EXPECT_EQ(GlobalX::LookupTableValue(table, 5), -1);

    table.Entries[0] = {5, 0x0A000001};
    table.Entries[1] = {7, 0x0A000002};
    table.Entries[2] = {5, 0x0A000003};
    table.Count = 3;
    table.DefaultIndex = 1;
    table.DefaultEntry = table.Entries[1];
    // Unit 5 is listed twice, in entries 0 and 2, and the first match wins.
    EXPECT_EQ(GlobalX::LookupTableValue(table, 5), 0x0A000001);
    EXPECT_EQ(GlobalX::LookupTableValue(table, 7), 0x0A000002);
    // Unit 0 yields the default entry, a copy of entry 1, while the unlisted unit 9 below gets -1
    // and not the default.
    EXPECT_EQ(GlobalX::LookupTableValue(table, 0), 0x0A000002);
    EXPECT_EQ(GlobalX::LookupTableValue(table, 9), -1);

    Diagnostics::ResetStationFilter(table);
    EXPECT_EQ(table, StationFilterTable{});
}

} // namespace
