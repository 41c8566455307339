// Fractional modulus and splinter look-ups.
#include "radiotest.h"

#include "radio/freqplan.h"

namespace {

// Checks the modulus chosen for a frequency and the two ways of finding a splinter entry, by
// frequency and by decoded divider settings. The look-ups read the process-wide SplinterFreqs,
// which the tests extend, edit and empty; the base fixture loads the built-in table before each
// test.
class FreqPlanTest : public RadioModelTest {};

TEST_F(FreqPlanTest, ModulusByRaster)
{
    // Receive rows are judged after the IF offset: 150.004 MHz is on the 4 kHz raster for
    // transmit, but 171.454 MHz is on neither 4 nor 2.5 kHz and falls back to 8. The rasters also
    // depend on the range, so 150.0075 MHz gives 5 in range 4 and 8 in range 6.
    const struct {
        std::int32_t freq;
        int type, range;
        bool tx;
        std::int16_t modulus;
    } cases[] = {
        {450006250, 0, 5, true, 8},  {450010000, 0, 5, true, 5},  {450005000, 0, 5, true, 5},
        {450002500, 0, 5, true, 8},  {150004000, 1, 6, true, 5},  {150004000, 1, 6, false, 8},
        {150007500, 1, 4, true, 5},  {150007500, 1, 6, true, 8},  {450010000, 0, 5, false, 5},
        {944010000, 2, 5, false, 5}, {230005000, 1, 9, true, 5},  {230007500, 1, 9, true, 8},
        {450010000, 3, 5, false, 8}, {450010000, -1, 5, true, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DidararIVSynthesizer::FractionalModulus(c.freq, c.type, c.range, c.tx),
                  c.modulus)
            << c.freq << " type " << c.type << " range " << c.range << " tx " << c.tx;
}

TEST_F(FreqPlanTest, SplinterModulusIsTheTransmitOne)
{
    // Entry 0 has TxModulus 5 and RxModulus 8.
    EXPECT_EQ(DidararIVSynthesizer::FractionalModulus(154456250, 1, 6, true), 5);
    // Receive also gives 5, although this entry's RxModulus is 8.
    EXPECT_EQ(DidararIVSynthesizer::FractionalModulus(154456250, 1, 6, false), 5);
    // Entry 1 has TxModulus 8.
    EXPECT_EQ(DidararIVSynthesizer::FractionalModulus(154463750, 1, 6, false), 8);
}

TEST_F(FreqPlanTest, SplinterLookups)
{
    EXPECT_EQ(DidararIVSynthesizer::FindSplinterFreq(154471250, 1, 6, 2), 2);
    EXPECT_EQ(DidararIVSynthesizer::FindSplinterFreq(154471250, 1, 6, 3), 2);
    EXPECT_EQ(DidararIVSynthesizer::FindSplinterFreq(154471250, 1, 6, 0), -1);
    EXPECT_EQ(DidararIVSynthesizer::FindSplinterFreq(154471250, 1, 5, 2), -1);
    EXPECT_EQ(DidararIVSynthesizer::FindSplinterFreq(154471250, 0, 6, 2), -1);
    // The copy lands at index 6 and differs from entry 4 only in ChanBW, so the two look-ups below
    // show that the last argument decides between them.
    SplinterFreqs.push_back(SplinterFreqs[4]);
    SplinterFreqs.back().ChanBW = 0;
    EXPECT_EQ(DidararIVSynthesizer::FindSplinterFreq(173203750, 1, 6, 3), 4);
    EXPECT_EQ(DidararIVSynthesizer::FindSplinterFreq(173203750, 1, 6, 0), 6);

    // By decoded settings: entry 3, both directions.
    EXPECT_EQ(DidararIVSynthesizer::FindSplinterSynth(1, 1, 6, 2200, 2, 7759, 1, 879, 5), 3);
    EXPECT_EQ(DidararIVSynthesizer::FindSplinterSynth(0, 1, 6, 2200, 2, 8836, 3, 879, 5), 3);
    // A first argument of 2 is matched against the same settings as 0.
    EXPECT_EQ(DidararIVSynthesizer::FindSplinterSynth(2, 1, 6, 2200, 2, 8836, 3, 879, 5), 3);
    EXPECT_EQ(DidararIVSynthesizer::FindSplinterSynth(0, 1, 6, 2200, 2, 7759, 1, 879, 5), -1);
    // The fourth argument is compared without rounding: 2200.5 does not match 2200.
    EXPECT_EQ(DidararIVSynthesizer::FindSplinterSynth(1, 1, 6, 2200.5, 2, 7759, 1, 879, 5), -1);
    EXPECT_EQ(DidararIVSynthesizer::FindSplinterSynth(1, 1, 7, 2200, 2, 7759, 1, 879, 5), -1);
    // Wildcard type 3 and range 10 in an entry.
    SplinterFreqs[3].RadioType = 3;
    SplinterFreqs[3].RadioRange = 10;
    EXPECT_EQ(DidararIVSynthesizer::FindSplinterSynth(1, 0, 2, 2200, 2, 7759, 1, 879, 5), 3);

    SplinterFreqs.clear();
    EXPECT_EQ(DidararIVSynthesizer::FindSplinterFreq(173203750, 1, 6, 3), -1);
}

} // namespace
