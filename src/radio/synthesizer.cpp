/*
 * Turns a channel frequency into the 13 bytes for an SA7025 or SA7026 synthesizer, and turns such
 * bytes back into a frequency. Encoding takes the deck's plan, uses a splinter entry or computes
 * dividers from a channel step, packs the fields and mirrors them into the caller's buffer.
 * Decoding mirrors back, unpacks the fields and ends in a last stage shared by both chips. An
 * encoder's packing and its decoder's unpacking must change together. The CN and FC settings and
 * the default channels draw on the tune points in WorkingRadSpecs, so they follow that table's
 * current content.
 */
#include "radio/synthesizer.h"

#include "foundation/convert.h"
#include "foundation/modes.h"
#include "radio/freqplan.h"
#include "radio/radspecs.h"
#include "radio/tuneinterp.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

namespace {

using SourceBytes = std::array<std::int64_t, SynthByteCount>;

// The per-deck-type values of the frequency plan.
struct DeckPlan {
    // Added to the channel frequency to get the receive synthesizer frequency, and subtracted
    // again when decoding.
    std::int64_t ifOffset = 0; // receive only
    double refFreq = 17500000.0;
    double auxFreq = 0.0;
    double auxPrescale = 1.0; // SA7025 only
    int fineStepBit = 0;
    int auxOnBit = 0;
    int auxPrescaleBit = 1; // SA7025 only
    int modeCode = 2;       // SA7026 only
};

// The range tests for DeckM620 must agree with those in ChooseStep: ranges 4 and 5 share a step
// table that needs their reference frequency, and fineStepBit is 1 exactly where the 2500 and 4000
// steps are offered.
DeckPlan DeckPlanOf(std::int32_t radioType, std::int32_t radioRange)
{
    DeckPlan plan;
    switch (radioType) {
    case DeckM620:
        plan.ifOffset = 21450000;
        // The 7500 step of ranges 4 and 5 compares at 37500. 14850000 / 37500 is a whole 396,
        // while 17500000 / 37500 is not whole and would shift the decoded frequency.
        plan.refFreq = (radioRange == 4 || radioRange == 5) ? 14850000.0 : 17500000.0;
        plan.auxFreq = 21900000.0;
        plan.fineStepBit = (radioRange == 4 || radioRange == 5 || radioRange == 9) ? 0 : 1;
        plan.auxOnBit = 1;
        plan.modeCode = 0;
        break;
    case DeckM690:
        // Being negative, this puts the receive synthesizer below the channel: 940000000 is
        // received with 852150000.
        plan.ifOffset = -87850000;
        plan.auxFreq = 87400000.0;
        // The SA7025 aux divider shrinks by this factor: at a comparison frequency of 50000 it is
        // 87400000 / (4 * 50000) = 437, against 1748 on the SA7026. It belongs with auxPrescaleBit
        // 0 below.
        plan.auxPrescale = 4.0;
        plan.auxOnBit = 1;
        plan.auxPrescaleBit = 0;
        break;
    default: // M610, and the decoders' stand-in for an unknown type
        plan.ifOffset = 52950000;
        break;
    }
    return plan;
}

// In each table row compareFreq equals step * modulus, so the remainder of a frequency that fits
// the step is a whole number of steps from 0 to modulus - 1. New rows must keep this, or the
// fraction no longer fits its three bits.
struct Step {
    std::int64_t step;
    std::int16_t modulus;
    std::int64_t compareFreq;
};

// The channel step, modulus and comparison frequency for a synthesizer frequency; rounds
// vcoFreq down onto the fallback raster when no step divides it.
Step ChooseStep(std::int64_t& vcoFreq, std::int32_t radioType, std::int32_t radioRange)
{
    // Order matters in these tables, because the first step that divides the frequency wins. A
    // frequency that is a multiple of both 6250 and 10000 gets modulus 8, not 5.
    static constexpr std::array<Step, 4> uhf{{{6250, 8, 50000}, {10000, 5, 50000},
                                              {5000, 5, 25000}, {2500, 8, 20000}}};
    static constexpr std::array<Step, 4> vhfLow{{{6250, 8, 50000}, {10000, 5, 50000},
                                                 {7500, 5, 37500}, {5000, 5, 25000}}};
    static constexpr std::array<Step, 3> vhfRange9{
        {{6250, 8, 50000}, {10000, 5, 50000}, {5000, 5, 25000}}};
    static constexpr std::array<Step, 2> vhfFine{{{2500, 8, 20000}, {4000, 5, 20000}}};

    const Step* first = uhf.data();
    // The 2500 step is the last UHF row, so leaving it out of the count hides it unless
    // EngineerMode is set. A frequency that needs it is then rounded down to a multiple of 6250.
    std::size_t count = EngineerMode ? 4 : 3;
    Step fallback{6250, 8, 50000};
    if (radioType == DeckM620) {
        if (radioRange == 4 || radioRange == 5) {
            first = vhfLow.data();
            count = vhfLow.size();
        } else if (radioRange == 9) {
            first = vhfRange9.data();
            count = vhfRange9.size();
        } else {
            first = vhfFine.data();
            count = vhfFine.size();
            fallback = {2500, 8, 20000};
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (vcoFreq % first[i].step == 0)
            return first[i];
    }
    // Writing back through the reference lets the caller compute its dividers from the rounded
    // value: with a 6250 step, 900015000 becomes 900012500.
    vcoFreq = (vcoFreq / fallback.step) * fallback.step;
    return fallback;
}

enum class Chip { SA7025, SA7026 };

// The divider settings of one frequency and direction, computed or taken from a splinter
// entry. Each value is empty when it could not be formed.
struct Dividers {
    std::optional<std::int64_t> mainDivider;
    std::optional<std::int64_t> fracNumerator;
    std::optional<std::int64_t> refDivider;
    std::optional<std::int64_t> auxDivider;
    std::int16_t modulus = 8;
    // The computed path leaves this at 1; another ratio can come from a splinter entry.
    std::int16_t auxRatio = 1;
};

// The limit lies just under 2^53, where a double still holds every whole number exactly, so the
// cast to 64 bits cannot overflow. Infinities and NaN give an empty result.
std::optional<std::int64_t> RoundToInteger(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e15)
        return std::nullopt;
    return static_cast<std::int64_t>(Convert::RoundHalfEven(value));
}

// A splinter entry replaces the whole calculation. Otherwise, for DeckM610 transmit at 900012500,
// the step is 6250 and the comparison frequency 50000, which gives main divider 18000, remainder
// 12500, fraction 2 and reference divider 17500000 / 50000 = 350. Receive adds the offset first:
// 952962500 gives main divider 19059 and again fraction 2.
Dividers ComputeDividers(Chip chip, std::int32_t freq, std::int32_t radioType,
                         std::int32_t radioRange, bool txSelect, const DeckPlan& plan)
{
    Dividers d;
    const std::int16_t splinter = DidararIVSynthesizer::FindSplinterFreq(freq, radioType,
                                                                         radioRange, 3);
    // A negative index means that no entry matched.
    if (splinter >= 0) {
        const SplinterFreqEntry& e = SplinterFreqs[static_cast<std::size_t>(splinter)];
        d.auxDivider = e.AuxDivider;
        d.auxRatio = e.AuxRatio;
        d.mainDivider = txSelect ? e.TxMainDivider : e.RxMainDivider;
        d.fracNumerator = txSelect ? e.TxFraction : e.RxFraction;
        d.refDivider = txSelect ? e.TxRefDivider : e.RxRefDivider;
        d.modulus = txSelect ? e.TxModulus : e.RxModulus;
        return d;
    }

    std::int64_t vcoFreq = freq + (txSelect ? 0 : plan.ifOffset);
    // This has to run before the divisions below, as it may lower vcoFreq to the fallback raster.
    const Step step = ChooseStep(vcoFreq, radioType, radioRange);
    d.modulus = step.modulus;
    const double compareFreq = static_cast<double>(step.compareFreq);
    d.mainDivider = static_cast<std::int64_t>(
        std::floor(static_cast<double>(vcoFreq) / compareFreq));
    const auto fraction = RoundToInteger(
        static_cast<double>(vcoFreq % step.compareFreq) / static_cast<double>(step.step));
    if (fraction)
        d.fracNumerator = *fraction & 7;
    d.refDivider = RoundToInteger(plan.refFreq / compareFreq);
    // The plan's prescale applies to the SA7025 alone, whose encoder also sends the matching
    // prescale bit.
    const double prescale = chip == Chip::SA7025 ? plan.auxPrescale : 1.0;
    d.auxDivider = RoundToInteger(plan.auxFreq / (prescale * compareFreq));
    return d;
}

// Reverses both the byte order and the bits in each byte, so source[12] = 0x01 becomes mirrored[0]
// = 0x80. Applied twice it restores the low 8 bits of each value, which is why Store and Load can
// share it. Higher bits are dropped.
SourceBytes MirrorOut(const SourceBytes& source)
{
    SourceBytes mirrored{};
    for (std::size_t a = 0; a < SynthByteCount; ++a) {
        const auto byte = static_cast<std::uint32_t>(source[SynthByteCount - 1 - a] & 0xFF);
        std::uint32_t reversed = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (byte & (1u << bit))
                reversed |= 1u << (7 - bit);
        }
        mirrored[a] = reversed;
    }
    return mirrored;
}

// A buffer shorter than 13 bytes receives just the leading bytes, which hold the highest source
// elements; elements past the 13th are left untouched.
void Store(General::ByteBuffer& dstBuf, const SourceBytes& source)
{
    const SourceBytes out = MirrorOut(source);
    const std::size_t n = std::min<std::size_t>(dstBuf.size(), SynthByteCount);
    for (std::size_t i = 0; i < n; ++i)
        dstBuf[i] = static_cast<std::uint8_t>(out[i]);
}

// The 13 source bytes behind SynthBytes (missing elements read as 0).
SourceBytes Load(const General::ByteBuffer& srcBuf)
{
    SourceBytes in{};
    for (std::size_t i = 0; i < SynthByteCount && i < srcBuf.size(); ++i)
        in[i] = srcBuf[i];
    return MirrorOut(in);
}

// Ratio 16 has a code of its own only on the SA7026, whose decoder reads three bits for this
// field; the SA7025 decoder reads two.
int AuxRatioCode(std::int16_t auxRatio, Chip chip)
{
    switch (auxRatio) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    case 16:
        return chip == Chip::SA7026 ? 4 : 1;
    default:
        return 1;
    }
}

// Serves the reference ratio as well as the aux ratio when decoding. Codes above 4 can arise from
// the three-bit SA7026 fields and count as ratio 1.
constexpr std::int16_t RatioOfCode(std::int64_t code)
{
    switch (code) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 8;
    case 4:
        return 16;
    default:
        return 1;
    }
}

// The channel frequency of decoded synthesizer values (decoders' common last steps).
std::int32_t DecodedFrequency(std::int64_t txSelectBit, std::int32_t radioType,
                              std::int32_t radioRange, std::int64_t refDivider,
                              std::int16_t refRatio, std::int64_t auxDivider,
                              std::int16_t auxRatio, std::int64_t mainDivider,
                              std::int64_t fracNumerator, std::int16_t modulus)
{
    // The bytes do not carry the deck type or range, so the caller must pass those used for
    // encoding. Otherwise the wrong reference frequency and offset are applied.
    const DeckPlan plan = DeckPlanOf(radioType, radioRange);
    const double ifOffset = txSelectBit == 0 ? static_cast<double>(plan.ifOffset) : 0.0;

    // Splinter entries are matched on the raw field values before any arithmetic, since their
    // dividers come from the table and the entry itself holds the channel frequency.
    const std::int16_t splinter = DidararIVSynthesizer::FindSplinterSynth(
        static_cast<std::int16_t>(txSelectBit), radioType, radioRange,
        static_cast<double>(auxDivider), auxRatio, static_cast<double>(mainDivider),
        static_cast<double>(fracNumerator), static_cast<double>(refDivider), modulus);
    if (splinter >= 0)
        return SplinterFreqs[static_cast<std::size_t>(splinter)].Freq;

    double compareFreq = 0.0;
    double channelStep = 0.0;
    if (refDivider != 0) {
        compareFreq = plan.refFreq / (static_cast<double>(refRatio) * static_cast<double>(refDivider));
        channelStep = compareFreq / modulus;
    }
    // For DeckM610 receive with main divider 19059, fraction 2 and comparison frequency 50000:
    // 952950000 + 2 * 6250 - 52950000 = 900012500. If CLng yields no value the result is 0.
    const double freq = static_cast<double>(mainDivider) * compareFreq +
                        static_cast<double>(fracNumerator) * channelStep - ifOffset;
    return Convert::CLng(freq).value_or(0);
}

} // namespace

namespace DidararIVSynthesizer {

// The mirror position is counted from n and not from the size of src. An element of dst whose
// counterpart lies past the end of src is written as 0.
void MirrorBytes(General::ByteBuffer& dst, const General::ByteBuffer& src, std::int16_t n)
{
    if (n <= 0)
        return;
    const General::ByteBuffer source = src; // dst may be src itself
    const auto count = static_cast<std::size_t>(n);
    for (std::size_t a = 0; a < count && a < dst.size(); ++a) {
        const std::size_t from = count - 1 - a;
        std::uint8_t reversed = 0;
        if (from < source.size()) {
            const std::uint8_t byte = source[from];
            for (std::size_t bit = 0; bit < 8; ++bit) {
                if (byte & General::Pow2L[bit])
                    reversed = static_cast<std::uint8_t>(reversed | General::BitI[bit]);
            }
        }
        dst[a] = reversed;
    }
}

// The FC arguments reach the SA7026 builder alone; the SA7025 builder works out a CN setting
// itself.
void EncodeSynthWords(General::ByteBuffer& dstBuf, std::int32_t freq, std::int32_t radioType,
                      std::int32_t radioRange, bool txSelect, bool sa7026,
                      const FcAdjustSet& fcAdjust, std::int16_t fcSetting)
{
    if (sa7026)
        DidararIVSA7026::EncodeSynthWords(dstBuf, freq, radioType, radioRange, txSelect,
                                          fcAdjust, fcSetting);
    else
        DidararIVSA7025::EncodeSynthWords(dstBuf, freq, radioType, radioRange, txSelect);
}

// The bytes are not examined to tell the chips apart, so the flag must be the one used for
// encoding.
std::int32_t DecodeSynthWords(const General::ByteBuffer& srcBuf, std::int32_t radioType,
                              std::int32_t radioRange, bool sa7026)
{
    return sa7026 ? DidararIVSA7026::DecodeSynthWords(srcBuf, radioType, radioRange)
                  : DidararIVSA7025::DecodeSynthWords(srcBuf, radioType, radioRange);
}

} // namespace DidararIVSynthesizer

namespace DidararIVSA7025 {

void EncodeSynthWords(General::ByteBuffer& dstBuf, std::int32_t tmpFreq, std::int32_t tmpRadioType,
                      std::int32_t tmpRadioRange, bool tmpTxSelect)
{
    SourceBytes b{};
    if (!IsValidDeckType(tmpRadioType)) {
        Store(dstBuf, b); // no frequency plan for this deck type: no settings
        return;
    }
    const DeckPlan plan = DeckPlanOf(tmpRadioType, tmpRadioRange);
    const Dividers d =
        ComputeDividers(Chip::SA7025, tmpFreq, tmpRadioType, tmpRadioRange, tmpTxSelect, plan);
    // The test uses the channel frequency, not the synthesizer frequency with the receive offset,
    // so both directions switch at the same channel.
    const int lowBandBit = (tmpRadioType == DeckM690 && tmpFreq < 944000000) ? 1 : 0;
    const int modulus8Bit = d.modulus == 5 ? 0 : 1;
    const int auxRatioCode = AuxRatioCode(d.auxRatio, Chip::SA7025);
    const std::int64_t cnSetting =
        DidararIVSA7026::InterpolateCn(tmpFreq, tmpRadioType, tmpRadioRange, tmpTxSelect);

    // Splits the main divider n into three counts that satisfy n = 64 * (A + 2) + 65 * B + 72 * (C
    // + 1), the sum the decoder forms. For n = 18000: C = 16 / 8 - 1 = 1, B = 0 and A = 281 - 3 -
    // 0 - 1 = 277, and back 64 * 279 + 72 * 2 = 18000.
    std::int64_t countA = 0;
    std::int64_t countB = 0;
    std::int64_t countC = 0;
    if (d.mainDivider) {
        const std::int64_t n = *d.mainDivider;
        // When (n % 64) / 8 is 0, the -1 wraps to 7. C + 1 then adds 8 * 8 = 64 too much, which
        // the 4 in place of 3 takes out of A again.
        countC = ((n % 64) / 8 - 1) & 7;
        countB = n % 8;
        countA = (n / 64 - (countC == 7 ? 4 : 3) - countB - countC) & 0xFFF;
    }
    const std::int64_t frac = d.fracNumerator.value_or(0);
    // Bit 0 holds the direction, from which the decoder learns whether to take off the receive
    // offset.
    b[0] = (tmpTxSelect ? 1 : 0) + lowBandBit * 2 + plan.fineStepBit * 8;
    b[1] = (frac & 7) * 16 + ((countA / 256) & 0xF);
    b[2] = countA & 0xFF;
    b[3] = (countB & 0xF) + (countC & 0xF) * 16;
    b[4] = 0x80;
    b[5] = cnSetting & 0xFF;
    // This mode value tells the decoder that b[3] holds two counts of four bits each.
    b[6] = 2;
    // The upper four bits are fixed and the decoder masks them off. The aux divider has the lower
    // four bits and b[8], so it can reach 4095; the reference divider is packed the same way in
    // b[10] and b[11].
    b[7] = 0x90;
    if (d.auxDivider) {
        b[7] += (*d.auxDivider / 256) & 0xF;
        b[8] = *d.auxDivider & 0xFF;
    }
    b[9] = plan.auxPrescaleBit * 128;
    b[10] = 0xA0;
    if (d.refDivider) {
        b[10] += (*d.refDivider / 256) & 0xF;
        b[11] = *d.refDivider & 0xFF;
    }
    // The sum stays below 64, so bits 6 and 7 are 0 and the decoder reads a reference ratio of 1.
    b[12] = 32 + auxRatioCode * 8 + plan.auxOnBit * 4 + modulus8Bit * 2;
    Store(dstBuf, b);
}

std::int32_t DecodeSynthWords(const General::ByteBuffer& srcBuf, std::int32_t tmpRadioType,
                              std::int32_t tmpRadioRange)
{
    const SourceBytes b = Load(srcBuf);
    const std::int64_t refDivider = (b[10] & 0xF) * 256 + b[11];
    const std::int16_t refRatio = RatioOfCode((b[12] >> 6) & 3);
    const std::int16_t auxRatio = RatioOfCode((b[12] >> 3) & 3);
    const std::int16_t modulus = ((b[12] >> 1) & 1) ? 8 : 5;
    const std::int64_t auxDivider = (b[7] & 0xF) * 256 + b[8];
    const std::int64_t prescalerMode = b[6] & 3;
    const std::int64_t fracNumerator = (b[1] >> 4) & 7;
    const std::int64_t countA = (b[1] & 0xF) * 256 + b[2];
    std::int64_t mainDivider = 0;
    // In the other modes there is no third count and the whole of b[3] is the second one.
    if (prescalerMode == 2) {
        const std::int64_t countB = b[3] & 0xF;
        const std::int64_t countC = (b[3] >> 4) & 0xF;
        mainDivider = 64 * (countA + 2) + 65 * countB + 72 * (countC + 1);
    } else {
        mainDivider = 64 * (countA + 2) + 65 * b[3];
    }
    return DecodedFrequency(b[0] & 1, tmpRadioType, tmpRadioRange, refDivider, refRatio,
                            auxDivider, auxRatio, mainDivider, fracNumerator, modulus);
}

// Spaces the channels 1 MHz apart, starting 25 kHz above the lowest tune point. A deck type that
// is not valid is replaced by DeckM610 with range 5.
void DefaultChannelFreqs(const RadioTuneParms& tune, ChannelFreqTable& freq)
{
    std::int32_t type = tune.RadioType;
    std::int32_t range = tune.RadioRange;
    if (!IsValidDeckType(type)) {
        type = DeckM610;
        range = 5;
    }
    std::int64_t rxStart = 0;
    std::int64_t txStart = 0;
    std::int64_t rxHigh = 0;
    if (const RadSpecsPoint* low = TunePoint(WorkingRadSpecs, type, range, 0)) {
        rxStart = low->RxFreq;
        txStart = low->TxFreq;
    }
    if (const RadSpecsPoint* high = TunePoint(WorkingRadSpecs, type, range, 2))
        rxHigh = high->RxFreq;
    // Here transmit equals receive, so txStart must be copied after the HiBand choice. With
    // HiBand, channel n lands at rxHigh - 15975000 + n * 1000000.
    if (type == DeckM610 && range == 0) {
        if (tune.HiBand)
            rxStart = rxHigh - 16000000;
        txStart = rxStart;
    }
    rxStart += 25000;
    txStart += 25000;
    for (std::size_t n = 0; n < freq.size(); ++n) {
        const std::int64_t offset = static_cast<std::int64_t>(n) * 1000000;
        // A frequency that does not convert to 32 bits leaves the old value of that channel in
        // place.
        if (const auto rx = Convert::ToInt32(rxStart + offset))
            freq[n].RxFreq = *rx;
        if (const auto tx = Convert::ToInt32(txStart + offset))
            freq[n].TxFreq = *tx;
        freq[n].UserPwrSet = 255;
    }
}

} // namespace DidararIVSA7025

using RadioInterp::Segment;
using RadioInterp::WorkingTunePoints;
using RadioInterp::InterpolateSegment;

namespace DidararIVSA7026 {

void EncodeSynthWords(General::ByteBuffer& dstBuf, std::int32_t tmpFreq, std::int32_t tmpRadioType,
                      std::int32_t tmpRadioRange, bool tmpTxSelect,
                      const FcAdjustSet& tmpFcAdjust, std::int16_t tmpFcSetting)
{
    SourceBytes b{};
    if (!IsValidDeckType(tmpRadioType)) {
        Store(dstBuf, b); // no frequency plan for this deck type: no settings
        return;
    }
    const DeckPlan plan = DeckPlanOf(tmpRadioType, tmpRadioRange);
    const Dividers d =
        ComputeDividers(Chip::SA7026, tmpFreq, tmpRadioType, tmpRadioRange, tmpTxSelect, plan);
    const int lowBandBit = (tmpRadioType == DeckM690 && tmpFreq < 944000000) ? 1 : 0;
    // The modulus flag has the opposite sense to the SA7025 one: here 1 stands for modulus 5.
    const int modulus5Bit = d.modulus == 5 ? 1 : 0;
    const int auxRatioCode = AuxRatioCode(d.auxRatio, Chip::SA7026);
    // Just the value -1 asks for interpolation; for others the low 8 bits are sent as given.
    const std::int64_t fcSetting =
        tmpFcSetting == -1
            ? DidararIVParms::InterpolateFcSetting(tmpFreq, tmpRadioType, tmpRadioRange,
                                                   tmpTxSelect, tmpFcAdjust)
            : tmpFcSetting;

    const std::int64_t n = d.mainDivider.value_or(0);
    const std::int64_t frac = d.fracNumerator.value_or(0);
    b[0] = (tmpTxSelect ? 1 : 0) + lowBandBit * 2 + plan.fineStepBit * 8 + 16;
    // The main divider is stored as plain binary, 2 + 8 + 6 bits across b[1] to b[3], without the
    // SA7025's split into counts. 18000 gives 1, 25 and 16, and back 16384 + 25 * 64 + 16 = 18000.
    b[1] = modulus5Bit * 32 + (frac & 7) * 4 + ((n / 16384) & 3);
    b[2] = (n / 64) & 0xFF;
    b[3] = (n & 0x3F) * 4;
    b[4] = 0x40;
    // The mode and aux bits need only the lower four bits, which leaves the upper four for the end
    // of the reference divider.
    b[5] = plan.modeCode * 4 + 2 + plan.auxOnBit;
    if (d.refDivider) {
        // The reference divider has ten bits: 350 = 21 * 16 + 14 puts 21 here and 14 in the upper
        // half of b[5].
        b[4] += (*d.refDivider / 16) & 0x3F;
        b[5] += (*d.refDivider & 0xF) * 16;
    }
    b[6] = fcSetting & 0xFF;
    b[7] = 0x80;
    if (d.auxDivider) {
        b[7] += (*d.auxDivider / 256) & 0x3F;
        b[8] = *d.auxDivider & 0xFF;
    }
    // Bits 3 to 5 stay 0, so the decoder reads a reference ratio of 1.
    b[9] = auxRatioCode;
    b[10] = 0xC0;
    Store(dstBuf, b);
}

std::int32_t DecodeSynthWords(const General::ByteBuffer& srcBuf, std::int32_t tmpRadioType,
                              std::int32_t tmpRadioRange)
{
    const SourceBytes b = Load(srcBuf);
    const std::int64_t refDivider = (b[4] & 0x3F) * 16 + ((b[5] >> 4) & 0xF);
    const std::int64_t auxDivider = (b[7] & 0x3F) * 256 + b[8];
    const std::int16_t refRatio = RatioOfCode((b[9] >> 3) & 7);
    const std::int16_t auxRatio = RatioOfCode(b[9] & 7);
    const std::int16_t modulus = ((b[1] >> 5) & 1) ? 5 : 8;
    const std::int64_t fracNumerator = (b[1] >> 2) & 7;
    const std::int64_t mainDivider = (b[1] & 3) * 16384 + b[2] * 64 + ((b[3] >> 2) & 0x3F);
    return DecodedFrequency(b[0] & 1, tmpRadioType, tmpRadioRange, refDivider, refRatio,
                            auxDivider, auxRatio, mainDivider, fracNumerator, modulus);
}

// Both directions use the same three points but their own frequency and CN columns. At exactly the
// Mid frequency the Mid to High segment is chosen; both segments give the Mid value there.
std::int16_t InterpolateCn(std::int32_t tmpFreq, std::int32_t tmpRadioType,
                           std::int32_t tmpRadioRange, bool tmpTxSelect)
{
    const auto points = WorkingTunePoints(tmpRadioType, tmpRadioRange);
    const auto freqOf = [&](std::size_t p) -> std::int64_t {
        return tmpTxSelect ? points.point[p].TxFreq : points.point[p].RxFreq;
    };
    const auto cnOf = [&](std::size_t p) -> std::int64_t {
        return tmpTxSelect ? points.point[p].TxCN : points.point[p].RxCN;
    };
    // Outside the table the Low to Mid segment applies.
    const std::size_t lo = (points.inTable && tmpFreq >= freqOf(1)) ? 1 : 0;
    const Segment s{freqOf(lo), freqOf(lo + 1), cnOf(lo), cnOf(lo + 1)};
    return InterpolateSegment(tmpFreq, s);
}

} // namespace DidararIVSA7026

namespace DidararIVParms {

std::int16_t InterpolateFcSetting(std::int32_t tmpFreq, std::int32_t tmpRadioType,
                                  std::int32_t tmpRadioRange, bool tmpTxSelect,
                                  const FcAdjustSet& tmpFcAdjust)
{
    // The modulus has to be known first, because modulus 5 and modulus 8 have separate adjust
    // values and separate defaults.
    const std::int16_t modulus = DidararIVSynthesizer::FractionalModulus(
        tmpFreq, tmpRadioType, tmpRadioRange, tmpTxSelect);
    const bool mod8 = modulus == 8;
    const auto points = WorkingTunePoints(tmpRadioType, tmpRadioRange);
    const std::array<std::int16_t, 3>& adjust =
        tmpTxSelect ? (mod8 ? tmpFcAdjust.TxMod8 : tmpFcAdjust.TxMod5)
                    : (mod8 ? tmpFcAdjust.RxMod8 : tmpFcAdjust.RxMod5);
    const auto freqOf = [&](std::size_t p) -> std::int64_t {
        return tmpTxSelect ? points.point[p].TxFreq : points.point[p].RxFreq;
    };
    const auto defaultOf = [&](std::size_t p) -> std::int64_t {
        if (tmpTxSelect)
            return mod8 ? points.point[p].TxFC8 : points.point[p].TxFC5;
        return mod8 ? points.point[p].RxFC8 : points.point[p].RxFC5;
    };
    // Outside the table the Low to Mid segment applies.
    const std::size_t lo = (points.inTable && tmpFreq >= freqOf(1)) ? 1 : 0;
    Segment s{freqOf(lo), freqOf(lo + 1), adjust[lo], adjust[lo + 1]};
    // One unset end replaces both, so an adjust value is never blended with a default. With adjust
    // values 0, 120 and 130, a frequency below Mid uses the defaults, while one at or above Mid
    // uses 120 and 130.
    if (s.c1 < 1 || s.c2 < 1) {
        s.c1 = defaultOf(lo);
        s.c2 = defaultOf(lo + 1);
    }
    return InterpolateSegment(tmpFreq, s);
}

} // namespace DidararIVParms
