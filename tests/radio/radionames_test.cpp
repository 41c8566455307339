// Range and band lists, megahertz texts, section and point names, production file names.
#include "radiotest.h"

#include "foundation/general.h"
#include "radio/radionames.h"

namespace {

// Checks the texts and lists shown for ranges, bands, frequencies and tune points, and the names
// of production files. The list tests refill one FakeList several times, because the selection
// after a fill depends on the one before it.
class RadioNamesTest : public RadioModelTest {};

TEST_F(RadioNamesTest, RangeListKeepsTheRangeByValue)
{
    FakeList list;
    RadioGeneral::FillRangeCombo(list, 2);
    EXPECT_EQ(list.Texts(), (std::vector<std::string>{"4", "5"}));
    EXPECT_EQ(list.selected, -1); // no selection before, none after

    list.selected = 1; // "5"
    RadioGeneral::FillRangeCombo(list, 2);
    EXPECT_EQ(list.selected, 1);

    RadioGeneral::FillRangeCombo(list, 1);
    // Value 9 does not exist for deck type 2, so the selection moves to the last item; further
    // down, value 3 lies below the list of deck type 1 and the first item, 4, is taken.
    list.selected = 4; // "9" of deck type 1
    RadioGeneral::FillRangeCombo(list, 2);
    EXPECT_EQ(list.selected, 1); // the last item, "5"

    list.Clear();
    list.InsertItem(0, "3", 3);
    list.selected = 0;
    RadioGeneral::FillRangeCombo(list, 1);
    EXPECT_EQ(list.Texts(), (std::vector<std::string>{"4", "5", "6", "7", "9"}));
    EXPECT_EQ(list.items[static_cast<std::size_t>(list.selected)].value, 4);

    RadioGeneral::FillRangeCombo(list, 7); // no such deck type: an empty list
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.selected, -1);
}

TEST_F(RadioNamesTest, BandListSelectsTheFirstItemWhenNothingWasSelected)
{
    FakeList list;
    DidararIVSpecial::BandName(list);
    EXPECT_EQ(list.Texts(), (std::vector<std::string>{"UHF", "VHF", "900 MHz"}));
    EXPECT_EQ(list.selected, 0);
    // Index 2 no longer exists once the third deck type is absent, so the selection moves to the
    // last remaining item.
    list.selected = 2;
    DeckTypePresent[2] = false;
    DidararIVSpecial::BandName(list);
    EXPECT_EQ(list.Texts(), (std::vector<std::string>{"UHF", "VHF"}));
    EXPECT_EQ(list.selected, 1);
}

TEST_F(RadioNamesTest, MegahertzTexts)
{
    // The separators are fixed here so that the expected texts do not depend on the machine's
    // locale.
    General::ScopedLocaleSeparators point(".", "-");
    EXPECT_EQ(RadioGeneral::FormatMHz(406000000), "406.000000");
    EXPECT_EQ(RadioGeneral::FormatMHz(154456250), "154.456250");
    EXPECT_EQ(RadioGeneral::FormatMHz(0), "0.000000");
    EXPECT_EQ(RadioGeneral::FormatMHz(-52950000), "-52.950000");
    // The smallest 32-bit value has no positive counterpart, so simply negating it would overflow.
    // It is written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(RadioGeneral::FormatMHz(-2147483647 - 1), "-2147.483648");
    EXPECT_EQ(RadioGeneral::FormatMHzUnit(928000000), "928.000000 MHz");
    General::ScopedLocaleSeparators comma(",", "-");
    EXPECT_EQ(RadioGeneral::FormatMHz(450012500), "450,012500");
}

TEST_F(RadioNamesTest, SectionPointAndFileNames)
{
    EXPECT_EQ(DidararIVSpecial::RangeName(1, 7), "M620 Range 7");
    // The range number is printed without a check against the table, while an unknown deck type
    // gives "UnKnown".
    EXPECT_EQ(DidararIVSpecial::RangeName(0, 12), "M610 Range 12");
    EXPECT_EQ(DidararIVSpecial::RangeName(2, 5), "M690 Range 5");
    EXPECT_EQ(DidararIVSpecial::RangeName(3, 5), "UnKnown");
    // The three point names are padded to five characters, so the trailing spaces count.
    EXPECT_EQ(DidararIVSpecial::PointName(0), "Low  ");
    EXPECT_EQ(DidararIVSpecial::PointName(1), "Mid  ");
    EXPECT_EQ(DidararIVSpecial::PointName(2), "High ");
    EXPECT_EQ(DidararIVSpecial::PointName(-1), "UnKnown");

    // After the dash come the range, a point digit and the last argument. Point 2 gives digit 0,
    // point 1 gives 1, and points 0 and 7 give 3; test files have an x in that place.
    EXPECT_EQ(DidararIVSpecial::TuneDataFileName("C:\\Prod\\", 0, 5, 2, 0), "C:\\Prod\\P510-500.dat");
    EXPECT_EQ(DidararIVSpecial::TestDataFileName("C:\\Prod\\", 0, 5, 2, 0), "C:\\Prod\\P510-5x0.tst");
    EXPECT_EQ(DidararIVSpecial::TuneDataFileName("/p/", 1, 9, 1, 0), "/p/P520-910.dat");
    EXPECT_EQ(DidararIVSpecial::TuneDataFileName("/p/", 1, 9, 0, 0), "/p/P520-930.dat");
    EXPECT_EQ(DidararIVSpecial::TuneDataFileName("", 2, 4, 7, 1), "P590-431.dat");
    // Deck type 9 is unknown and gets the P510 prefix.
    EXPECT_EQ(DidararIVSpecial::TestDataFileName("", 9, 0, 1, 1), "P510-0x1.tst");
}

} // namespace
