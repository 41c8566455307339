// SA7025 and SA7026 words, their decoders, CN and FC interpolation, the byte mirror and the
// default channel plan.
#include "radiotest.h"

#include "radio/freqplan.h"
#include "radio/synthesizer.h"

#include <algorithm>

namespace {

// Checks the 13-byte settings of the SA7025 and SA7026 synthesizers, from frequency to bytes and
// back, with the CN and FC interpolation and default channel frequencies that go with them. The
// encoders return mirrored bytes, so tests of single fields first undo the mirroring with Source
// and then pick out bits; HexOf makes whole buffers comparable as text. Tune points come from the
// WorkingRadSpecs table, which several tests edit before encoding.
std::string HexOf(const General::ByteBuffer& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

// The source bytes behind returned SynthBytes (the mirror is its own inverse).
General::ByteBuffer Source(const General::ByteBuffer& synth)
{
    General::ByteBuffer source(SynthByteCount);
    DidararIVSynthesizer::MirrorBytes(source, synth, SynthByteCount);
    return source;
}

// The buffer is filled with 0xEE beforehand, so a byte the encoder fails to write shows up in a
// comparison.
General::ByteBuffer Encode7025(std::int32_t freq, int type, int range, bool tx)
{
    General::ByteBuffer bytes(SynthByteCount, 0xEE);
    DidararIVSA7025::EncodeSynthWords(bytes, freq, type, range, tx);
    return bytes;
}

// An fc of -1 makes the encoder interpolate the setting from adjust and the tune points; the
// default 120 is stored as it is and appears as 78 hex in source byte 6.
General::ByteBuffer Encode7026(std::int32_t freq, int type, int range, bool tx,
                               std::int16_t fc = 120, const FcAdjustSet& adjust = {})
{
    General::ByteBuffer bytes(SynthByteCount, 0xEE);
    DidararIVSA7026::EncodeSynthWords(bytes, freq, type, range, tx, adjust, fc);
    return bytes;
}

// The source texts show the bytes before mirroring, the synth texts the same bytes as the encoder
// returns them: the last source byte 22 comes first as 44, its bits reversed.
struct WorkedExample {
    std::int32_t freq;
    int type;
    int range;
    bool tx;
    const char* source7025;
    const char* synth7025;
    const char* source7026;
    const char* synth7026;
};

// First row: receive adds 52.95 MHz, giving 502.9625 MHz, or 80,474 steps of 6.25 kHz. Divided by
// modulus 8 that is N = 10,059 and fraction 2. In the SA7025 source, 2 is the high half of byte 1,
// A = 97 hex = 151, B = 3 and C = 0, and 64 * 153 + 65 * 3 + 72 * 1 = 10,059. In the SA7026
// source, 9D and 2C hex give 157 * 64 + 11 = 10,059.
const WorkedExample workedExamples[] = {
    {450012500, 0, 2, false, "00 20 97 03 80 64 02 90 00 80 A1 5E 22",
     "44 7A 85 01 00 09 40 26 01 C0 E9 04 00", "10 08 9D 2C 55 EA 78 80 00 00 C0 00 00",
     "00 00 03 00 00 01 1E 57 AA 34 B9 10 08"},
    {150000000, 1, 6, true, "09 00 6E 04 80 64 02 94 47 80 A3 6B 26",
     "64 D6 C5 01 E2 29 40 26 01 20 76 00 90", "19 00 75 30 76 B3 78 84 47 00 C0 00 00",
     "00 00 03 00 E2 21 1E CD 6E 0C AE 00 98"},
    {148012500, 1, 4, false, "00 20 26 65 80 64 02 91 B6 80 A1 29 26",
     "64 94 85 01 6D 89 40 26 01 A6 64 04 00", "10 08 34 F4 52 93 78 81 B6 00 C0 00 00",
     "00 00 03 00 6D 81 1E C9 4A 2F 2C 10 08"},
    {952012500, 2, 5, true, "01 21 23 30 80 64 02 91 B5 00 A1 5E 26",
     "64 7A 85 00 AD 89 40 26 01 0C C4 84 80", "11 09 29 80 55 EB 78 86 D4 00 C0 00 00",
     "00 00 03 00 2B 61 1E D7 AA 01 94 90 88"},
};

class SynthesizerTest : public RadioModelTest {};

TEST_F(SynthesizerTest, WorkedExamplesGiveTheirBytesAndDecodeBack)
{
    for (const WorkedExample& ex : workedExamples) {
        SCOPED_TRACE(ex.freq);
        // The SA7025 words carry the interpolated CN. With 100 at all three points it is 100 at
        // these frequencies too, seen as 64 hex in source byte 5.
        SetAllCn(ex.type, ex.range, 100);

        const General::ByteBuffer sa7025 = Encode7025(ex.freq, ex.type, ex.range, ex.tx);
        EXPECT_EQ(HexOf(sa7025), ex.synth7025);
        EXPECT_EQ(HexOf(Source(sa7025)), ex.source7025);
        EXPECT_EQ(DidararIVSA7025::DecodeSynthWords(sa7025, ex.type, ex.range), ex.freq);

        const General::ByteBuffer sa7026 = Encode7026(ex.freq, ex.type, ex.range, ex.tx);
        EXPECT_EQ(HexOf(sa7026), ex.synth7026);
        EXPECT_EQ(HexOf(Source(sa7026)), ex.source7026);
        EXPECT_EQ(DidararIVSA7026::DecodeSynthWords(sa7026, ex.type, ex.range), ex.freq);

        // The dispatchers choose the chip by the flag.
        General::ByteBuffer viaDispatch(SynthByteCount);
        DidararIVSynthesizer::EncodeSynthWords(viaDispatch, ex.freq, ex.type, ex.range, ex.tx,
                                               true, {}, 120);
        EXPECT_EQ(viaDispatch, sa7026);
        EXPECT_EQ(DidararIVSynthesizer::DecodeSynthWords(sa7025, ex.type, ex.range, false),
                  ex.freq);
    }
}

TEST_F(SynthesizerTest, EveryBuiltInTunePointRoundTripsOnBothChipsAndDirections)
{
    for (int type = 0; type < DeckTypeCount; ++type) {
        for (int range = 0; range < RangeCount; ++range) {
            for (int p = 0; p < TunePointCount; ++p) {
                const RadSpecsPoint& point = Point(type, range, p);
                for (const bool tx : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "type " << type << " range " << range
                                                      << " point " << p << " tx " << tx);
                    const std::int32_t f = tx ? point.TxFreq : point.RxFreq;
                    const General::ByteBuffer a = Encode7025(f, type, range, tx);
                    EXPECT_EQ(DidararIVSA7025::DecodeSynthWords(a, type, range), f);
                    // With -1 and an empty adjust set the FC setting comes from the tune points
                    // themselves; it must not disturb the decoded frequency.
                    const General::ByteBuffer b = Encode7026(f, type, range, tx, -1);
                    EXPECT_EQ(DidararIVSA7026::DecodeSynthWords(b, type, range), f);
                }
            }
        }
    }
}

TEST_F(SynthesizerTest, SplinterFrequenciesUseTheirEntryAndDecodeToItsFrequency)
{
    for (const SplinterFreqEntry& e : SplinterFreqs) {
        for (const bool tx : {false, true}) {
            SCOPED_TRACE(::testing::Message() << e.Freq << " tx " << tx);
            const General::ByteBuffer a = Source(Encode7025(e.Freq, e.RadioType, e.RadioRange, tx));
            const std::int32_t main = tx ? e.TxMainDivider : e.RxMainDivider;
            const std::int32_t ref = tx ? e.TxRefDivider : e.RxRefDivider;
            const std::int16_t modulus = tx ? e.TxModulus : e.RxModulus;
            EXPECT_EQ((a[12] >> 3) & 3, 1);        // AuxRatioCode of ratio 2
            // On the SA7025 this bit is set for modulus 8; on the SA7026, below, bit 5 of byte 1
            // is set for modulus 5 instead.
            EXPECT_EQ((a[12] >> 1) & 1, modulus == 8 ? 1 : 0);
            EXPECT_EQ((a[10] & 0xF) * 256 + a[11], ref);
            EXPECT_EQ((a[7] & 0xF) * 256 + a[8], e.AuxDivider);
            const int countA = (a[1] & 0xF) * 256 + a[2];
            // The main divider is rebuilt from three counts: A + 2 cycles of 64, B of 65 and C + 1
            // of 72. The stored A and C are therefore smaller than the cycle counts they stand
            // for.
            EXPECT_EQ(64 * (countA + 2) + 65 * (a[3] & 0xF) + 72 * ((a[3] >> 4) + 1), main);
            EXPECT_EQ(DidararIVSA7025::DecodeSynthWords(
                          Encode7025(e.Freq, e.RadioType, e.RadioRange, tx), e.RadioType,
                          e.RadioRange),
                      e.Freq);

            const General::ByteBuffer b = Source(Encode7026(e.Freq, e.RadioType, e.RadioRange, tx));
            EXPECT_EQ(b[9] & 7, 1);
            EXPECT_EQ((b[1] >> 5) & 1, modulus == 5 ? 1 : 0);
            // The SA7026 holds the main divider as one plain 16-bit number, spread over 2, 8 and 6
            // bits of three bytes.
            EXPECT_EQ((b[1] & 3) * 16384 + b[2] * 64 + (b[3] >> 2), main);
            EXPECT_EQ(DidararIVSA7026::DecodeSynthWords(
                          Encode7026(e.Freq, e.RadioType, e.RadioRange, tx), e.RadioType,
                          e.RadioRange),
                      e.Freq);
        }
    }
}

TEST_F(SynthesizerTest, StepChoiceRoundingAndEngineerRaster)
{
    // No raster divides 450.001 MHz: rounded down to 450 MHz on the 6.25 kHz step.
    EXPECT_EQ(DidararIVSA7025::DecodeSynthWords(Encode7025(450001000, 0, 5, true), 0, 5),
              450000000);

    // 450.0025 MHz: the 2.5 kHz step only in the engineering mode.
    General::ByteBuffer normal = Source(Encode7025(450002500, 0, 5, true));
    // A reference divider of 350 goes with the 50 kHz comparison frequency (8 * 6.25 kHz) and 875,
    // below, with 20 kHz (8 * 2.5 kHz); both products are 17.5 MHz.
    EXPECT_EQ((normal[10] & 0xF) * 256 + normal[11], 350);
    EXPECT_EQ(DidararIVSA7025::DecodeSynthWords(Encode7025(450002500, 0, 5, true), 0, 5),
              450000000);
    EngineerMode = true;
    General::ByteBuffer engineer = Source(Encode7025(450002500, 0, 5, true));
    EXPECT_EQ((engineer[10] & 0xF) * 256 + engineer[11], 875);
    EXPECT_EQ((engineer[12] >> 1) & 1, 1);
    EXPECT_EQ(DidararIVSA7025::DecodeSynthWords(Encode7025(450002500, 0, 5, true), 0, 5),
              450002500);
    // The flag must be cleared before the next cases, which expect the steps of the normal mode.
    EngineerMode = false;

    // M620 range 6 receive 150.002 MHz: 171.452 MHz lies on 4 kHz only -> modulus 5.
    const General::ByteBuffer vhf = Source(Encode7025(150002000, 1, 6, false));
    EXPECT_EQ((vhf[12] >> 1) & 1, 0);
    EXPECT_EQ(DidararIVSA7025::DecodeSynthWords(Encode7025(150002000, 1, 6, false), 1, 6),
              150002000);

    // M620 range 9: never the fine steps, FineStepBit clear.
    const General::ByteBuffer r9 = Source(Encode7025(230002500, 1, 9, true));
    EXPECT_EQ(r9[0] & 8, 0);
    // 230.0025 MHz lies on 2.5 kHz, but this range still gets the divider of the 6.25 kHz step.
    EXPECT_EQ((r9[10] & 0xF) * 256 + r9[11], 350);
}

TEST_F(SynthesizerTest, LowBandBitAndMainCountSplit)
{
    // The bit is set below 944 MHz. The limit applies to the channel frequency, not the one after
    // the IF offset: receive at 944 MHz clears it although 944 - 87.85 = 856.15 MHz is lower.
    for (const bool tx : {false, true}) {
        EXPECT_EQ(Source(Encode7025(943993750, 2, 5, tx))[0] & 2, 2);
        EXPECT_EQ(Source(Encode7025(944000000, 2, 5, tx))[0] & 2, 0);
        EXPECT_EQ(Source(Encode7026(943993750, 2, 5, tx))[0] & 2, 2);
    }
    // N = 19,008: (N Mod 64) \ 8 = 0 gives C = 7, B = 0, A = 286.
    const General::ByteBuffer b = Source(Encode7025(950400000, 2, 5, true));
    // Check: 64 * 288 + 72 * 8 = 19,008. C + 1 cycles of 72 are at least one, so a remainder of 0
    // has to be made from eight of them.
    EXPECT_EQ((b[1] & 0xF) * 256 + b[2], 286);
    EXPECT_EQ(b[3] & 0xF, 0);
    EXPECT_EQ(b[3] >> 4, 7);
    EXPECT_EQ(DidararIVSA7025::DecodeSynthWords(Encode7025(950400000, 2, 5, true), 2, 5),
              950400000);
}

TEST_F(SynthesizerTest, Sa7026FcSettingAndAuxDivider)
{
    // Deck type 2 at 50 kHz comparison: 1,748 without the prescaler.
    const General::ByteBuffer b = Source(Encode7026(952012500, 2, 5, true));
    EXPECT_EQ((b[7] & 0x3F) * 256 + b[8], 1748);
    EXPECT_EQ(b[1] & 3, 1); // N \ 16384

    FcAdjustSet adjust;
    adjust.TxMod8 = {90, 100, 110};
    const std::int16_t expected =
        DidararIVParms::InterpolateFcSetting(952012500, 2, 5, true, adjust);
    // Only -1 asks for interpolation. The other values go into byte 6 as their low eight bits, so
    // -2 below becomes FE hex.
    EXPECT_EQ(Source(Encode7026(952012500, 2, 5, true, -1, adjust))[6], expected);
    EXPECT_EQ(Source(Encode7026(952012500, 2, 5, true, 0))[6], 0);
    EXPECT_EQ(Source(Encode7026(952012500, 2, 5, true, 255))[6], 255);
    EXPECT_EQ(Source(Encode7026(952012500, 2, 5, true, -2))[6], 0xFE);
}

TEST_F(SynthesizerTest, DecodingFailuresAndShortBuffers)
{
    const General::ByteBuffer zeros(SynthByteCount, 0);
    // Zero words stand for a synthesizer frequency of 0, so only the IF offset is left: minus
    // 52.95 MHz for M610, minus 21.45 MHz for M620 and plus 87.85 MHz for M690. Unknown deck type
    // 7 uses the M610 offset.
    EXPECT_EQ(DidararIVSA7025::DecodeSynthWords(zeros, 0, 5), -52950000);
    EXPECT_EQ(DidararIVSA7025::DecodeSynthWords(zeros, 1, 6), -21450000);
    EXPECT_EQ(DidararIVSA7025::DecodeSynthWords(zeros, 2, 5), 87850000);
    EXPECT_EQ(DidararIVSA7025::DecodeSynthWords(zeros, 7, 5), -52950000);
    EXPECT_EQ(DidararIVSA7026::DecodeSynthWords(zeros, 1, 6), -21450000);

    // Transmit bytes with no reference divider decode to 0.
    General::ByteBuffer txOnly = Encode7025(450000000, 0, 5, true);
    // Fields can only be changed in source order, so the bytes are mirrored back, patched and
    // mirrored again before decoding.
    General::ByteBuffer source = Source(txOnly);
    source[10] = 0xA0;
    source[11] = 0;
    General::ByteBuffer mirrored(SynthByteCount);
    DidararIVSynthesizer::MirrorBytes(mirrored, source, SynthByteCount);
    EXPECT_EQ(DidararIVSA7025::DecodeSynthWords(mirrored, 0, 5), 0);

    // A short destination keeps its size and gets the elements it has; a short source
    // reads as zero bytes.
    General::ByteBuffer shortBuf(5, 0xEE);
    DidararIVSA7025::EncodeSynthWords(shortBuf, 450012500, 0, 2, false);
    EXPECT_EQ(shortBuf.size(), 5u);
    const General::ByteBuffer full = Encode7025(450012500, 0, 2, false);
    EXPECT_TRUE(std::equal(shortBuf.begin(), shortBuf.end(), full.begin()));
    EXPECT_EQ(DidararIVSA7025::DecodeSynthWords(General::ByteBuffer{}, 0, 5), -52950000);

    // A deck type without a frequency plan gets no settings.
    EXPECT_EQ(Encode7025(450000000, 3, 5, true), General::ByteBuffer(SynthByteCount, 0));
    EXPECT_EQ(Encode7026(450000000, -1, 5, true), General::ByteBuffer(SynthByteCount, 0));
}

TEST_F(SynthesizerTest, MirrorBytesReversesOrderAndBits)
{
    General::ByteBuffer dst(2);
    DidararIVSynthesizer::MirrorBytes(dst, General::ByteBuffer{0x01, 0x02}, 2);
    EXPECT_EQ(dst, (General::ByteBuffer{0x40, 0x80}));
    // Source and destination are the same buffer here, so the routine must not overwrite a byte it
    // still has to read.
    DidararIVSynthesizer::MirrorBytes(dst, dst, 2); // in place
    EXPECT_EQ(dst, (General::ByteBuffer{0x01, 0x02}));
    DidararIVSynthesizer::MirrorBytes(dst, General::ByteBuffer{0xFF, 0xFF}, 0);
    EXPECT_EQ(dst, (General::ByteBuffer{0x01, 0x02}));
}

TEST_F(SynthesizerTest, CnInterpolationWorkedValues)
{
    // Changes only the transmit side of M610 range 5, so the interpolation calls that use these
    // points pass true for transmit.
    auto set = [](std::int32_t f0, std::int16_t c0, std::int32_t f1, std::int16_t c1,
                  std::int32_t f2, std::int16_t c2) {
        const std::int32_t f[3] = {f0, f1, f2};
        const std::int16_t c[3] = {c0, c1, c2};
        for (int p = 0; p < 3; ++p) {
            Point(0, 5, p).TxFreq = f[p];
            Point(0, 5, p).TxCN = c[p];
        }
    };
    set(440000000, 100, 450000000, 120, 460000000, 150);
    // Inside the table the value is linear: 455 MHz is halfway from 120 to 150. Outside, it moves
    // by at most one segment's difference: 480 MHz gives 150 + 30 = 180 and 400 MHz gives 100 - 20
    // = 80, where the straight lines would reach 210 and 20.
    const struct {
        std::int32_t freq;
        std::int16_t cn;
    } cases[] = {{455000000, 135}, {450000000, 120}, {445000000, 110}, {480000000, 180},
                 {400000000, 80}};
    for (const auto& c : cases)
        EXPECT_EQ(DidararIVSA7026::InterpolateCn(c.freq, 0, 5, true), c.cn) << c.freq;

    set(440000000, 100, 450000000, 101, 460000000, 150);
    // Halves round to the even number: 100.5 becomes 100 here, and 135.5 becomes 136 in the next
    // case.
    EXPECT_EQ(DidararIVSA7026::InterpolateCn(445000000, 0, 5, true), 100);
    set(440000000, 100, 450000000, 120, 450000000, 151);
    // Mid and High share one frequency, so the segment has no width; the result is the mean of 120
    // and 151 instead of a division by zero.
    EXPECT_EQ(DidararIVSA7026::InterpolateCn(455000000, 0, 5, true), 136);
    set(440000000, 250, 450000000, 200, 460000000, 10);
    EXPECT_EQ(DidararIVSA7026::InterpolateCn(445000000, 0, 5, true), 225);
    // Extrapolation gives 250 + 50 = 300, limited to 255; the next case gives 10 - 190 = -180,
    // limited to 0.
    EXPECT_EQ(DidararIVSA7026::InterpolateCn(400000000, 0, 5, true), 255);
    EXPECT_EQ(DidararIVSA7026::InterpolateCn(470000000, 0, 5, true), 0);

    EXPECT_EQ(DidararIVSA7026::InterpolateCn(450000000, 3, 5, true), 0);
    EXPECT_EQ(DidararIVSA7026::InterpolateCn(450000000, 0, 10, false), 0);
    EXPECT_EQ(DidararIVSA7026::InterpolateCn(450000000, -1, -1, false), 0);
}

TEST_F(SynthesizerTest, FcInterpolationChoosesModulusAndDefaults)
{
    // Built-in M610 range 5 transmit points 450/460/470 MHz, FC5 120/120/121, FC8 75/76/77.
    FcAdjustSet adjust;
    adjust.TxMod5 = {0, 130, 140};
    adjust.TxMod8 = {60, 80, 100};
    // 455.01 MHz is on the 10 kHz raster (modulus 5); element 0 is unset: the tune points'
    // FC5 values 120 and 120 apply.
    EXPECT_EQ(DidararIVParms::InterpolateFcSetting(455010000, 0, 5, true, adjust), 120);
    // On the 6.25 kHz raster the modulus-8 arrays apply, ignoring the modulus-5 ones.
    EXPECT_EQ(DidararIVParms::InterpolateFcSetting(455000000, 0, 5, true, adjust), 70);
    // Exactly on the Mid point the result is element 1 itself.
    EXPECT_EQ(DidararIVParms::InterpolateFcSetting(460000000, 0, 5, true, adjust), 80);
    // Mid-High segment with both set: 465.01 MHz halfway from 130 to 140.
    EXPECT_EQ(DidararIVParms::InterpolateFcSetting(465010000, 0, 5, true, adjust), 135);

    // Outside the table: the Low-Mid elements' mean, or 0 when one is unset.
    adjust.RxMod8 = {101, 102, 0};
    // The mean is 101.5, which rounds to the even 102.
    EXPECT_EQ(DidararIVParms::InterpolateFcSetting(450000000, 5, 5, false, adjust), 102);
    adjust.RxMod8 = {0, 102, 0};
    EXPECT_EQ(DidararIVParms::InterpolateFcSetting(450000000, 5, 5, false, adjust), 0);
}

TEST_F(SynthesizerTest, DefaultChannelFreqs)
{
    RadioTuneParms tune;
    ChannelFreqTable freq{};
    tune.RadioType = 0;
    tune.RadioRange = 0;
    tune.HiBand = true;
    DidararIVSA7025::DefaultChannelFreqs(tune, freq);
    for (int n = 0; n < ChannelCount; ++n) {
        // With HiBand set the 16 channels start 16 MHz below 430 MHz, plus 25 kHz, and rise by 1
        // MHz: 414.025 to 429.025 MHz. With it clear, below, they start 25 kHz above 406 MHz.
        const std::int32_t expected = 430000000 - 16000000 + 25000 + n * 1000000;
        EXPECT_EQ(freq[static_cast<std::size_t>(n)].RxFreq, expected);
        EXPECT_EQ(freq[static_cast<std::size_t>(n)].TxFreq, expected);
        EXPECT_EQ(freq[static_cast<std::size_t>(n)].UserPwrSet, 255);
    }
    tune.HiBand = false;
    DidararIVSA7025::DefaultChannelFreqs(tune, freq);
    EXPECT_EQ(freq[3].RxFreq, 406000000 + 25000 + 3000000);
    EXPECT_EQ(freq[3].TxFreq, 406000000 + 25000 + 3000000);

    // M620 range 6 with different receive and transmit tune points.
    Point(1, 6, 0).TxFreq = 151000000;
    tune = RadioTuneParms{};
    tune.RadioType = 1;
    tune.RadioRange = 6;
    DidararIVSA7025::DefaultChannelFreqs(tune, freq);
    EXPECT_EQ(freq[0].RxFreq, 150025000);
    EXPECT_EQ(freq[0].TxFreq, 151025000);
    EXPECT_EQ(freq[15].TxFreq, 166025000);

    // An unknown deck type uses M610 range 5; a range outside the table reads no point.
    tune.RadioType = 3;
    DidararIVSA7025::DefaultChannelFreqs(tune, freq);
    EXPECT_EQ(freq[1].RxFreq, 451025000);
    // The fallback to M610 range 5 must not be written back into the caller's record.
    EXPECT_EQ(tune.RadioType, 3);
    tune.RadioType = 0;
    tune.RadioRange = 12;
    DidararIVSA7025::DefaultChannelFreqs(tune, freq);
    // Without a tune point the base is 0, leaving 25 kHz + 2 * 1 MHz.
    EXPECT_EQ(freq[2].RxFreq, 2025000);
    EXPECT_EQ(freq[2].TxFreq, 2025000);

    // Tune points beyond 32 bits leave the channel frequencies as they were.
    Point(0, 5, 0).RxFreq = 2147000000;
    tune.RadioRange = 5;
    // 2147 MHz + 25 kHz still fits 32 bits, but channel 15 would need 2162.025 MHz, so this marker
    // must survive the call.
    freq[15].RxFreq = 7;
    DidararIVSA7025::DefaultChannelFreqs(tune, freq);
    EXPECT_EQ(freq[0].RxFreq, 2147025000);
    EXPECT_EQ(freq[15].RxFreq, 7);
}

} // namespace
