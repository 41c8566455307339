// Channel moduli, FC settings and captions; FC test frequencies.
#include "radiotest.h"

#include "radio/fcsettings.h"
#include "radio/freqplan.h"
#include "radio/synthesizer.h"

namespace {

using DidararIVSynthesizer::FractionalTestFreq;
using DidararIVSynthesizer::UpdateFcAdjust;

// Checks how a channel record gets its moduli, FC settings and adjust caption, and which test
// frequency goes with a modulus. The tests fill a ChannelRadioParms, pass it to UpdateFcAdjust or
// FractionalTestFreq and read back the record, the caption or the modulus argument. Results depend
// on the tables and the engineering flag set by the base fixture, which also puts them back.
class FcSettingsTest : public RadioModelTest {
protected:
    static ChannelRadioParms Record(int type, int range, bool tx, bool sa7026)
    {
        ChannelRadioParms r;
        r.RadioType = type;
        r.RadioRange = range;
        r.TxSelect = tx;
        r.Sa7026Synth = sa7026;
        // The twelve values all differ, so a result names its array and point: 56 can only be
        // TxMod5[2] and 83 only RxMod8[2].
        r.RxMod8 = {81, 82, 83};
        r.RxMod5 = {51, 52, 53};
        r.TxMod8 = {84, 85, 86};
        r.TxMod5 = {54, 55, 56};
        return r;
    }
};

TEST_F(FcSettingsTest, Sa7025RecordsGetCnCaptionsAndNoFcSetting)
{
    FakeCaption caption;
    ChannelRadioParms r = Record(0, 5, true, false);
    r.TxFreq = 450010000;
    r.RxFreq = 450006250;
    UpdateFcAdjust(r, &caption, true, true, false, 0);
    EXPECT_EQ(caption.caption, "Tx CN Ad&j");
    // Both settings read -1 although the set FC flag is true, yet the moduli are worked out.
    // Receive uses 450.00625 + 52.95 = 502.95625 MHz, a multiple of 6.25 kHz, hence 8.
    EXPECT_EQ(r.TxFcSet, -1);
    EXPECT_EQ(r.RxFcSet, -1);
    EXPECT_EQ(r.TxModulus, 5);
    EXPECT_EQ(r.RxModulus, 8);

    r.TxSelect = false;
    UpdateFcAdjust(r, &caption, true, false, false, 0);
    EXPECT_EQ(caption.caption, "Rx CN Ad&j");
    FakeCaption untouched;
    UpdateFcAdjust(r, &untouched, false, true, false, 0);
    EXPECT_EQ(untouched.caption, "unchanged");
    UpdateFcAdjust(r, nullptr, true, true, false, 0); // no control: nothing to caption
}

TEST_F(FcSettingsTest, Sa7026RecordsFollowTheModulus)
{
    FakeCaption caption;
    ChannelRadioParms r = Record(0, 5, true, true);
    r.TxFreq = 450010000; // modulus 5
    // 512.95 MHz is a multiple of both 6.25 kHz and 10 kHz; the 6.25 kHz raster wins.
    r.RxFreq = 460000000; // 512.95 MHz: modulus 8
    UpdateFcAdjust(r, &caption, true, true, true, 2);
    EXPECT_EQ(caption.caption, "Tx FC 5 Ad&j");
    EXPECT_EQ(r.TxFcSet, 56);
    EXPECT_EQ(r.RxFcSet, 83);
    r.TxSelect = false;
    UpdateFcAdjust(r, &caption, true, false, true, 0);
    EXPECT_EQ(caption.caption, "Rx FC 8 Ad&j");
    EXPECT_EQ(r.TxFcSet, 56); // set FC false: settings stay

    r.TxFcSet = r.RxFcSet = 7;
    UpdateFcAdjust(r, &caption, false, true, true, 3); // no such point
    EXPECT_EQ(r.TxFcSet, 7);

    // With the fifth argument false the settings are interpolated by frequency instead of read
    // from a point, and one call sets both directions whatever TxSelect says.
    UpdateFcAdjust(r, &caption, false, true, false, 0);
    EXPECT_EQ(r.TxFcSet, DidararIVParms::InterpolateFcSetting(450010000, 0, 5, true, r.FcAdjust()));
    EXPECT_EQ(r.RxFcSet, DidararIVParms::InterpolateFcSetting(460000000, 0, 5, false, r.FcAdjust()));

    r.TxSelect = true;
    r.TxFreq = 450006250;
    UpdateFcAdjust(r, &caption, true, false, false, 0);
    EXPECT_EQ(caption.caption, "Tx FC 8 Ad&j");
    r.TxSelect = false;
    r.RxFreq = 450010000;
    UpdateFcAdjust(r, &caption, true, false, false, 0);
    EXPECT_EQ(caption.caption, "Rx FC 5 Ad&j");
}

TEST_F(FcSettingsTest, TestFrequencies)
{
    // The result is the start of the period (step times modulus) holding the frequency, plus one
    // step. On M620 range 9 with modulus 5 the period is 37.5 kHz: 230 MHz lies in the one
    // starting at 229.9875 MHz, so the result, 229.995 MHz, is below the input. Receive cases
    // count periods with the IF offset applied.
    const struct {
        int type, range;
        bool tx;
        std::int32_t freq;
        std::int16_t modulusIn;
        std::int32_t result;
        std::int16_t modulusOut;
    } cases[] = {
        {0, 5, true, 450000000, 8, 450006250, 8},
        {0, 5, true, 450000000, 5, 450010000, 5},
        {0, 5, true, 450000000, -1, 450006250, 8},
        {0, 5, false, 450000000, 8, 450006250, 8},
        {0, 5, false, 450000000, 5, 450010000, 5},
        {0, 5, false, 450000000, -1, 450006250, 8},
        {0, 5, true, 450010000, -1, 450010000, 5},   // 10 kHz raster: (5, 10000)
        {0, 5, true, 450005000, -1, 450005000, 5},   // 5 kHz raster: (5, 5000)
        {0, 5, true, 450002500, -1, 450006250, 8},   // 2.5 kHz raster outside engineering
        {1, 4, true, 150000000, 5, 150007500, 5},
        {1, 4, true, 150007500, -1, 150007500, 5},
        {1, 9, true, 230000000, 5, 229995000, 5},  // 7.5 kHz x 5 period
        {1, 6, true, 150000000, 5, 150004000, 5},
        {1, 6, true, 150000000, -1, 150002500, 8},
        {1, 6, true, 150004000, -1, 150004000, 5},
        {1, 6, true, 150001000, -1, 150002500, 8},   // no raster: (8, 2500)
        {2, 5, false, 944000000, 8, 944006250, 8},
        {7, 5, true, 450000000, 5, 450006250, 8},    // unknown type: always (8, 6250)
        {7, 5, false, 450000000, -1, 450006250, 8},  // with the M610 IF offset
    };
    for (const auto& c : cases) {
        ChannelRadioParms r;
        r.RadioType = c.type;
        r.RadioRange = c.range;
        r.TxSelect = c.tx;
        // The modulus goes in and out by reference: -1 has it derived from the frequency, and the
        // one really used comes back.
        std::int16_t modulus = c.modulusIn;
        EXPECT_EQ(FractionalTestFreq(r, c.freq, modulus), c.result)
            << c.type << "/" << c.range << " " << c.freq << " m " << c.modulusIn;
        EXPECT_EQ(modulus, c.modulusOut) << c.freq;
    }
    EXPECT_EQ(DidararIVSynthesizer::FractionalModulus(450006250, 0, 5, true), 8);
    EXPECT_EQ(DidararIVSynthesizer::FractionalModulus(450010000, 0, 5, true), 5);
}

TEST_F(FcSettingsTest, EngineeringRasterAndWideQuotients)
{
    EngineerMode = true;
    ChannelRadioParms r;
    r.RadioType = 0;
    r.RadioRange = 5;
    r.TxSelect = true;
    std::int16_t modulus = -1;
    // 450.0025 MHz is 22,500 periods of 20 kHz plus one 2.5 kHz step, so it is its own test
    // frequency.
    EXPECT_EQ(FractionalTestFreq(r, 450002500, modulus), 450002500);
    EXPECT_EQ(modulus, 8);

    // An M690 quotient beyond 16 bits (960 MHz on the 20 kHz period) is kept whole.
    r.RadioType = 2;
    // The call before left 8 here; -1 asks for a derived modulus again.
    modulus = -1;
    EXPECT_EQ(FractionalTestFreq(r, 960002500, modulus), 960002500);
    EXPECT_EQ(modulus, 8);

    // A modulus of 0 forms no period: the result is one step above nothing.
    modulus = 0;
    EXPECT_EQ(FractionalTestFreq(r, 960000000, modulus), 6250);
}

} // namespace
