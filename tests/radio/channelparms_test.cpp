// Unpacking and packing a channel, DAC interpolation, tune-point presets and the deck and
// range codes.
#include "radiotest.h"

#include "radio/channelparms.h"
#include "radio/synthesizer.h"

namespace {

using namespace DidararIVSynthesizer;

// Starts each test with an M610 radio on range 5, whose tune points lie at 450, 460 and 470 MHz.
// The expected DAC values below are worked out from these adjust values.
class ChannelParmsTest : public RadioModelTest {
protected:
    void SetUp() override
    {
        RadioModelTest::SetUp();
        tune.RadioType = 0;
        tune.RadioRange = 5;
        tune.ChanBW = 2;
        tune.FrontAdj = {100, 140, 200};
        tune.ModAdj = {90, 70, 60};
        tune.PwrAdj = {100, 100, 100};
        tune.RxMod8 = {75, 76, 78};
        tune.TxMod8 = {75, 76, 77};
        tune.RxMod5 = {120, 122, 123};
        tune.TxMod5 = {120, 120, 121};
        for (std::size_t n = 0; n < freq.size(); ++n) {
            // Channel n sits at 450 + n MHz, so channel 5 is halfway between the Low and Mid
            // points: FrontSet is 120, between 100 and 140, and ModSet is 80, between 90 and 70.
            freq[n].RxFreq = 450000000 + static_cast<std::int32_t>(n) * 1000000;
            freq[n].TxFreq = freq[n].RxFreq;
            freq[n].UserPwrSet = 255;
        }
    }

    RadioTuneParms tune;
    ChannelFreqTable freq{};
};

TEST_F(ChannelParmsTest, InterpolateDacWorkedValues)
{
    const std::array<std::int16_t, 3> adjust{100, 140, 200};
    // Built-in M610 range 5: 450, 460, 470 MHz.
    EXPECT_EQ(InterpolateDac(455000000, 0, 5, false, adjust), 120);
    EXPECT_EQ(InterpolateDac(460000000, 0, 5, true, adjust), 140);
    // Outside the points the nearest segment is extended: 100 - 40 x 20 / 10 = 60 here, and 140 +
    // 60 x 25 / 10 = 290 in the next check, limited to 255.
    EXPECT_EQ(InterpolateDac(430000000, 0, 5, true, adjust), 60);
    EXPECT_EQ(InterpolateDac(485000000, 0, 5, true, adjust), 255);

    // Low and Mid at the same frequency: the mean, halves to even.
    Point(0, 5, 1).RxFreq = 450000000;
    EXPECT_EQ(InterpolateDac(440000000, 0, 5, false, {100, 101, 0}), 100);
    EXPECT_EQ(InterpolateDac(440000000, 0, 5, false, {101, 102, 0}), 102);
    // Outside the table nothing is read beyond it.
    EXPECT_EQ(InterpolateDac(440000000, 5, 5, false, {101, 102, 50}), 76);
    // For a type or range outside the table the result is the mean of the Mid and High values, as
    // if their frequencies were equal: (102 + 50) / 2 = 76 and (10 + 20) / 2 = 15.
    EXPECT_EQ(InterpolateDac(440000000, 0, -3, false, {0, 10, 20}), 15);
}

TEST_F(ChannelParmsTest, UnpackTakesRadioWideValuesFromChannelZero)
{
    freq[0].GainSet = 11;
    freq[0].DevSet = 12;
    freq[0].PwrMeter = 13;
    freq[0].DevAdj = 14;
    freq[0].GainAdj = 15;
    // The 99s must not show up in the result: these fields are read from channel 0 even when
    // channel 5 is unpacked. UserPwrSet is taken from the channel itself.
    freq[5].GainSet = 99;
    freq[5].DevSet = 99;
    freq[5].PwrMeter = 99;
    freq[5].UserPwrSet = 128;
    // Equal adjust values give 100 at any frequency, so PwrSet shows the effect of UserPwrSet
    // alone.
    tune.PwrAdj = {100, 100, 100};

    ChannelRadioParms r;
    r.TxModulus = 42;
    r.TxSelect = true;
    GetChannelRadioParms(r, tune, freq, 5);
    EXPECT_EQ(r.GainSet, 11);
    EXPECT_EQ(r.DevSet, 12);
    EXPECT_EQ(r.PwrMeter, 13);
    EXPECT_EQ(r.DevAdj, 14);
    EXPECT_EQ(r.GainAdj, 15);
    EXPECT_EQ(r.RxFreq, 455000000);
    EXPECT_EQ(r.TxFreq, 455000000);
    EXPECT_EQ(r.UserPwrSet, 128);
    EXPECT_EQ(r.PwrSet, 50); // 128 / 255 x 100
    EXPECT_EQ(r.FrontSet, 120);
    EXPECT_EQ(r.ModSet, 80);
    EXPECT_FALSE(r.TxSelect);
    EXPECT_EQ(r.TxModulus, 42); // not touched
    // The expected value comes from the same interpolation function, so this checks which
    // frequency, direction flag and adjust values are passed, not the curve itself.
    EXPECT_EQ(r.RxFcSet, DidararIVParms::InterpolateFcSetting(455000000, 0, 5, false, tune.FcAdjust()));
    EXPECT_EQ(r.TxFcSet, DidararIVParms::InterpolateFcSetting(455000000, 0, 5, true, tune.FcAdjust()));
    EXPECT_EQ(r.FcAdjust(), tune.FcAdjust());

    GetChannelRadioParms(r, tune, freq, 0);
    EXPECT_EQ(r.PwrSet, 100);

    ChannelRadioParms untouched;
    untouched.RxFreq = 1;
    // An index outside the channel table returns without writing anything, so RxFreq keeps its 1.
    GetChannelRadioParms(untouched, tune, freq, 16);
    GetChannelRadioParms(untouched, tune, freq, -1);
    EXPECT_EQ(untouched.RxFreq, 1);
}

TEST_F(ChannelParmsTest, WarpFollowsSplinterCorrections)
{
    tune.RadioType = 1;
    tune.RadioRange = 6;
    tune.ChanBW = 2;
    // The stored correction is subtracted from channel 0's warp and the one of the matching
    // splinter entry is added, then the sum is limited to -128..127.
    tune.SpecialChanFreqWarp = -10;
    freq[0].FreqWarpAdj = 120;
    freq[2].RxFreq = 154478750; // entry 3: correction 63
    freq[2].TxFreq = 154478750;
    ChannelRadioParms r;
    GetChannelRadioParms(r, tune, freq, 2);
    EXPECT_EQ(r.FreqWarpAdj, 127); // 120 + 10 + 63 = 193, limited

    freq[2].RxFreq = 150000000; // only the transmit frequency is a splinter one
    GetChannelRadioParms(r, tune, freq, 2);
    EXPECT_EQ(r.FreqWarpAdj, 127);
    // 120 + 10 - 53 = 77 lies within the limits, so the value shows that the transmit entry was
    // applied.
    freq[2].TxFreq = 154456250; // entry 0: -53
    GetChannelRadioParms(r, tune, freq, 2);
    EXPECT_EQ(r.FreqWarpAdj, 77);

    tune.ChanBW = 1; // splinter frequencies count only under their bandwidth
    GetChannelRadioParms(r, tune, freq, 2);
    EXPECT_EQ(r.FreqWarpAdj, 127);
    // -200 + 10 = -190, limited to -128.
    freq[0].FreqWarpAdj = -200;
    GetChannelRadioParms(r, tune, freq, 2);
    EXPECT_EQ(r.FreqWarpAdj, -128);
}

TEST_F(ChannelParmsTest, PackRewritesEveryChannelAndKeepsFrequencies)
{
    ChannelRadioParms r;
    GetChannelRadioParms(r, tune, freq, 0);
    // The range differs from the 5 in tune, so the DAC settings checked below must be worked out
    // with the new range and not the old one.
    r.RadioRange = 6;
    r.ModAdj = {10, 20, 30};
    r.GainSet = 3;
    r.PwrMeter = 4;
    r.FreqWarpAdj = -5;
    r.DevSet = 6;
    r.DevAdj = 7;
    r.GainAdj = 8;
    r.RssiThresh = 77;
    // This value must not reach tune: packing leaves the warp there alone unless channel 0 is on a
    // splinter frequency, and then takes it from the entry.
    r.SpecialChanFreqWarp = 55;
    r.TxMod5[2] = 140;
    freq[9].UserPwrSet = 128;
    tune.SpecialChanFreqWarp = -2;
    const ChannelFreqTable before = freq;

    PutChannelRadioParms(tune, freq, r);
    EXPECT_EQ(tune.RadioRange, 6);
    EXPECT_EQ(tune.ModAdj, r.ModAdj);
    EXPECT_EQ(tune.TxMod5[2], 140);
    EXPECT_EQ(tune.RssiThresh, 0);            // not stored
    EXPECT_EQ(tune.SpecialChanFreqWarp, -2); // channel 0 is no splinter frequency
    for (std::size_t k = 0; k < freq.size(); ++k) {
        EXPECT_EQ(freq[k].RxFreq, before[k].RxFreq);
        EXPECT_EQ(freq[k].TxFreq, before[k].TxFreq);
        EXPECT_EQ(freq[k].UserPwrSet, before[k].UserPwrSet);
        EXPECT_EQ(freq[k].GainSet, 3);
        EXPECT_EQ(freq[k].FreqWarpAdj, -5);
        EXPECT_EQ(freq[k].GainAdj, 8);
        // The radio-wide values are the same in each channel, but DAC settings follow the
        // channel's own frequencies: ModSet the transmit one, FrontSet the receive one.
        EXPECT_EQ(freq[k].ModSet, InterpolateDac(freq[k].TxFreq, 0, 6, true, r.ModAdj));
        EXPECT_EQ(freq[k].FrontSet, InterpolateDac(freq[k].RxFreq, 0, 6, false, r.FrontAdj));
    }
    EXPECT_EQ(freq[9].PwrSet, 50);

    // Channel 0 on a splinter frequency sets SpecialChanFreqWarp from its entry.
    r.RadioType = 1;
    r.RadioRange = 6;
    r.ChanBW = 2;
    freq[0].RxFreq = 150000000;
    freq[0].TxFreq = 154463750; // entry 1: -31
    PutChannelRadioParms(tune, freq, r);
    EXPECT_EQ(tune.SpecialChanFreqWarp, -31);
    freq[0].RxFreq = 154478750; // receive wins: entry 3, 63
    PutChannelRadioParms(tune, freq, r);
    EXPECT_EQ(tune.SpecialChanFreqWarp, 63);
}

TEST_F(ChannelParmsTest, PresetFromATunePoint)
{
    ChannelRadioParms r;
    r.FrontAdj = {1, 2, 3};
    r.ModAdj = {4, 5, 6};
    r.PwrAdj = {7, 8, 9};
    r.GainAdj = 10;
    r.DevAdj = 11;
    r.PwrMeter = 12;
    // The last argument is the index of a tune point. Index 2 picks the third value of each adjust
    // array, GainSet and DevSet take GainAdj and DevAdj, and PwrMeter restarts at 0.
    SetChannelFromTable(r, 450000000, 451000000, 2);
    EXPECT_EQ(r.RxFreq, 450000000);
    EXPECT_EQ(r.TxFreq, 451000000);
    EXPECT_EQ(r.FrontSet, 3);
    EXPECT_EQ(r.ModSet, 6);
    EXPECT_EQ(r.PwrSet, 9);
    EXPECT_EQ(r.GainSet, 10);
    EXPECT_EQ(r.DevSet, 11);
    EXPECT_EQ(r.UserPwrSet, 255);
    EXPECT_EQ(r.PwrMeter, 0);

    // The frequencies are stored even though the index is out of range.
    SetChannelFromTable(r, 1, 2, 3); // no such point: the DAC settings stay
    EXPECT_EQ(r.FrontSet, 3);
    EXPECT_EQ(r.RxFreq, 1);
}

TEST_F(ChannelParmsTest, DeckAndRangeCodes)
{
    const struct {
        std::int16_t code;
        int type, bandwidth;
    } decks[] = {{20, 0, 0}, {40, 1, 0}, {80, 2, 0}, {200, 0, 1}, {180, 1, 1},
                 {160, 2, 1}, {140, 0, 2}, {120, 1, 2}, {100, 2, 2}};
    for (const auto& d : decks) {
        RadioTuneParms t;
        DeckCodeToTypeBandwidth(t, d.code);
        EXPECT_EQ(t.RadioType, d.type) << d.code;
        EXPECT_EQ(t.ChanBW, d.bandwidth) << d.code;
        EXPECT_EQ(TypeBandwidthToDeckCode(d.type, d.bandwidth), d.code);
    }
    RadioTuneParms t;
    t.RadioType = 2;
    // An unknown code gives type 0 with bandwidth 1, whatever was there before. In the other
    // direction an unknown type or bandwidth falls back to 0 on its own: (7, 9) gives 20, and (-1,
    // 2) gives 140.
    DeckCodeToTypeBandwidth(t, 55);
    EXPECT_EQ(t.RadioType, 0);
    EXPECT_EQ(t.ChanBW, 1);
    EXPECT_EQ(TypeBandwidthToDeckCode(7, 9), 20);
    EXPECT_EQ(TypeBandwidthToDeckCode(-1, 2), 140);

    const struct {
        int type;
        std::int16_t code;
        int range;
        bool hiBand;
    } ranges[] = {{0, 14, 0, false}, {0, 15, 0, true}, {0, 13, 1, false}, {0, 1, 2, false},
                  {0, 2, 3, false},  {0, 3, 4, false}, {0, 5, 5, false},  {0, 6, 6, false},
                  {0, 7, 7, false},  {0, 8, 8, false}, {0, 100, 9, false}, {1, 10, 4, false},
                  {1, 11, 5, false}, {1, 12, 6, false}, {1, 18, 7, false}, {2, 16, 5, false}};
    for (const auto& r : ranges) {
        RadioTuneParms tr;
        tr.RadioType = r.type;
        // Starting from the opposite value shows that the call writes HiBand in both directions.
        tr.HiBand = !r.hiBand;
        RangeCodeToIndex(tr, r.code);
        EXPECT_EQ(tr.RadioRange, r.range) << r.type << "/" << r.code;
        EXPECT_EQ(tr.HiBand, r.hiBand);
        EXPECT_EQ(RangeIndexToCode(r.type, r.range, r.hiBand), r.code);
    }
    RadioTuneParms tr;
    tr.RadioType = 2;
    // For type 2 the code has no influence on the result, not even 14 and 15, which select range 0
    // for type 0.
    for (const std::int16_t code : {0, 14, 15, 16, 100}) {
        tr.HiBand = true;
        RangeCodeToIndex(tr, code);
        EXPECT_EQ(tr.RadioRange, 5);
        EXPECT_FALSE(tr.HiBand);
    }
    tr.RadioType = 1;
    RangeCodeToIndex(tr, 15);
    EXPECT_EQ(tr.RadioRange, 5);
    EXPECT_FALSE(tr.HiBand);
    // Code 5 is the fallback for pairs without a code of their own; type 2 has one for range 5
    // only, which is 16.
    EXPECT_EQ(RangeIndexToCode(1, 9, false), 5);
    EXPECT_EQ(RangeIndexToCode(2, 4, false), 5);
    EXPECT_EQ(RangeIndexToCode(5, 5, false), 5);
}

} // namespace
