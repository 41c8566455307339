/*
 * Turns a wizard step number plus the unit's radio parameters into the properties and label texts
 * for that step, with no window access and no state kept between calls. The fixed part of a step
 * comes from one constant table indexed by step number. The variable part is worked out in order:
 * tune point frequencies, their correction for the fractional compensation steps, shared text
 * fragments, then the title, directions and description. The lookups between tests, steps and
 * sections rest on the same numbering, so a step that is inserted or moved has to be changed in
 * the table, in both switches of the builder, in the test start table and in the step constants
 * together.
 */
#include "tuning/tunesteps.h"

#include "diagnostics/levelconv.h"
#include "foundation/convert.h"
#include "radio/fcsettings.h"
#include "radio/radionames.h"

#include <cmath>

namespace {

using TuneSteps::CrLf;

// Which value an adjust label shows in a step.
enum class AdjustShown { Zero, Kept, FreqWarpAdj, PwrSet, ModSet, DevAdj, TxFcSet, FrontSet, RxFcSet, GainAdj };
// Which value a reading label shows when a step is entered.
enum class DiagShown { Zero, Kept, ZeroWatts, NoRssi };

// The fixed properties of one step. Rows carry no step number: the position in kRows is the step,
// and the initialisers are positional, so the field order here and the row order there both
// matter. A row left out at the end would be value-initialised with null captions, which must not
// be assigned to the std::string captions of the view.
struct StepRow {
    TuneEmphasis emphasis;
    // Meaningful with TuneEmphasis::Test; the start, parameter and introduction rows hold
    // TestNone. The two steps of a prepare-and-transmit pair carry the same test, as steps 3 and 4
    // do with TestTcxo.
    std::int32_t test;
    // A TransmitMode value. It is 0 where the operator is still connecting equipment and nonzero
    // in the step that follows: step 11 has 0 and step 12 has 3, the modulation balance mode.
    std::int16_t txOnMode;
    const char* adjustCaption;
    // Names the source of the value, not the value itself, so the constant table can refer to
    // settings that are known only when the view is built.
    AdjustShown adjustShown;
    // A TuneAdjustKind value. The power calibration steps 7 and 8 use AdjustPower, the same kind
    // as the power output steps 9 and 10, and not AdjustPowerCal.
    std::int16_t adjustKind;
    const char* diagCaption;
    // Preparation steps of the transmitter tests reset the reading, while their transmitting steps
    // use Kept, so moving from step 7 to step 8 does not wipe what the label already shows.
    DiagShown diagShown;
    // A TuneDiagCode value, which has to suit the caption beside it: the power calibration rows
    // pair the A/D caption with the raw reading, the power output rows pair the plain caption with
    // DiagFwdPower.
    std::int16_t diagCode;
};

// Caption of steps without an adjustment. It does not imply a zero value beside it: step 20 uses
// it together with the stored FrontSet.
constexpr const char* NoAdj = "xxxx Adj:";
constexpr const char* NoDiag = "xxxx:";

// Steps 0..29.
const StepRow kRows[TuneStepCount] = {
    {TuneEmphasis::None, TestNone, 0, NoAdj, AdjustShown::Zero, AdjustNone, NoDiag, DiagShown::Zero, DiagNone},
    {TuneEmphasis::None, TestNone, 0, NoAdj, AdjustShown::Zero, AdjustNone, NoDiag, DiagShown::Zero, DiagNone},
    {TuneEmphasis::TxFrame, TestNone, 0, NoAdj, AdjustShown::Zero, AdjustNone, NoDiag, DiagShown::Zero, DiagNone},
    {TuneEmphasis::Test, TestTcxo, 0, NoAdj, AdjustShown::Zero, AdjustNone, NoDiag, DiagShown::Zero, DiagNone},
    {TuneEmphasis::Test, TestTcxo, 5, NoAdj, AdjustShown::Kept, AdjustNone, NoDiag, DiagShown::Kept, DiagNone},
    {TuneEmphasis::Test, TestFreqWarp, 0, "Freq Warp Adj:", AdjustShown::FreqWarpAdj, AdjustFreqWarp, NoDiag, DiagShown::Zero, DiagNone},
    {TuneEmphasis::Test, TestFreqWarp, 5, "Freq Warp Adj:", AdjustShown::FreqWarpAdj, AdjustFreqWarp, NoDiag, DiagShown::Kept, DiagNone},
    {TuneEmphasis::Test, TestPowerCal, 0, "Power Adj:", AdjustShown::PwrSet, AdjustPower, "Fwd Pwr A/D:", DiagShown::ZeroWatts, DiagRawFwdPower},
    {TuneEmphasis::Test, TestPowerCal, 5, "Power Adj:", AdjustShown::PwrSet, AdjustPower, "Fwd Pwr A/D:", DiagShown::Kept, DiagRawFwdPower},
    {TuneEmphasis::Test, TestPowerOut, 0, "Power Adj:", AdjustShown::PwrSet, AdjustPower, "Fwd Pwr:", DiagShown::ZeroWatts, DiagFwdPower},
    {TuneEmphasis::Test, TestPowerOut, 5, "Power Adj:", AdjustShown::PwrSet, AdjustPower, "Fwd Pwr:", DiagShown::Kept, DiagFwdPower},
    {TuneEmphasis::Test, TestModBalance, 0, "Modulation Adj:", AdjustShown::ModSet, AdjustModBalance, NoDiag, DiagShown::Zero, DiagNone},
    {TuneEmphasis::Test, TestModBalance, 3, "Modulation Adj:", AdjustShown::ModSet, AdjustModBalance, NoDiag, DiagShown::Kept, DiagNone},
    {TuneEmphasis::Test, TestDeviation, 0, "Deviation Adj:", AdjustShown::Zero, AdjustDeviation, NoDiag, DiagShown::Zero, DiagNone},
    {TuneEmphasis::Test, TestDeviation, 1, "Deviation Adj:", AdjustShown::DevAdj, AdjustDeviation, NoDiag, DiagShown::Kept, DiagNone},
    {TuneEmphasis::Test, TestTxFc8, 0, "Tx FC 8 Adj:", AdjustShown::TxFcSet, AdjustFc, NoDiag, DiagShown::Zero, DiagNone},
    {TuneEmphasis::Test, TestTxFc8, 5, "Tx FC 8 Adj:", AdjustShown::TxFcSet, AdjustFc, NoDiag, DiagShown::Kept, DiagNone},
    {TuneEmphasis::Test, TestTxFc5, 0, "Tx FC 5 Adj:", AdjustShown::TxFcSet, AdjustFc, NoDiag, DiagShown::Zero, DiagNone},
    {TuneEmphasis::Test, TestTxFc5, 5, "Tx FC 5 Adj:", AdjustShown::TxFcSet, AdjustFc, NoDiag, DiagShown::Kept, DiagNone},
    {TuneEmphasis::RxFrame, TestNone, 0, NoAdj, AdjustShown::Zero, AdjustNone, NoDiag, DiagShown::Zero, DiagNone},
    {TuneEmphasis::Test, TestAutoFrontEnd, 0, NoAdj, AdjustShown::FrontSet, AdjustNone, NoDiag, DiagShown::Kept, DiagNone},
    {TuneEmphasis::Test, TestFrontEnd, 0, "Front-End Adj:", AdjustShown::FrontSet, AdjustFrontEnd, "RSSI dBm:", DiagShown::Kept, DiagRssi},
    {TuneEmphasis::Test, TestRxFc8, 0, "Rx FC 8 Adj:", AdjustShown::RxFcSet, AdjustFc, "RSSI Voltage:", DiagShown::Kept, DiagRssi},
    {TuneEmphasis::Test, TestRxFc5, 0, "Rx FC 5 Adj:", AdjustShown::RxFcSet, AdjustFc, "RSSI Voltage:", DiagShown::Kept, DiagRssi},
    {TuneEmphasis::Test, TestRxGain, 0, "Rx Gain Adj:", AdjustShown::GainAdj, AdjustRxGain, "RSSI dBm:", DiagShown::Kept, DiagRssi},
    {TuneEmphasis::Test, TestRssiCal, 0, NoAdj, AdjustShown::Zero, AdjustNone, "RSSI A/D:", DiagShown::Kept, DiagRawRssi},
    {TuneEmphasis::VerifyFrame, TestNone, 0, NoAdj, AdjustShown::Zero, AdjustNone, NoDiag, DiagShown::Zero, DiagNone},
    {TuneEmphasis::Test, TestRssiCalVerify, 0, NoAdj, AdjustShown::Zero, AdjustNone, "RSSI dBm:", DiagShown::NoRssi, DiagRssi},
    {TuneEmphasis::Test, TestPowerCalVerify, 0, NoAdj, AdjustShown::Zero, AdjustNone, "Fwd Pwr:", DiagShown::ZeroWatts, DiagFwdPower},
    {TuneEmphasis::Test, TestPowerCalVerify, 5, NoAdj, AdjustShown::Zero, AdjustNone, "Fwd Pwr:", DiagShown::Kept, DiagFwdPower},
};

// The unit is part of the pattern, as in "0.0 W", so the texts built around the result do not add
// one.
std::string Fmt(double value, const char* pattern)
{
    return Convert::FormatNumber(value, pattern);
}

// The 64-bit parameter lets the narrower integer settings and frequencies widen without loss, so
// one helper serves them.
std::string Decimal(std::int64_t value)
{
    return std::to_string(value);
}

// Picks the text for the adjust label from the channel's current settings. The string "0" and
// nullopt differ: the first overwrites the label, the second tells the window to leave it alone.
std::optional<std::string> AdjustText(AdjustShown shown, const ChannelRadioParms& ch)
{
    switch (shown) {
    case AdjustShown::Zero: return std::string("0");
    case AdjustShown::Kept: return std::nullopt;
    case AdjustShown::FreqWarpAdj: return Decimal(ch.FreqWarpAdj);
    case AdjustShown::PwrSet: return Decimal(ch.PwrSet);
    case AdjustShown::ModSet: return Decimal(ch.ModSet);
    case AdjustShown::DevAdj: return Decimal(ch.DevAdj);
    case AdjustShown::TxFcSet: return Decimal(ch.TxFcSet);
    case AdjustShown::FrontSet: return Decimal(ch.FrontSet);
    case AdjustShown::RxFcSet: return Decimal(ch.RxFcSet);
    case AdjustShown::GainAdj: return Decimal(ch.GainAdj);
    }
    // Reached only by a value outside the enumeration. With no default in the switch, a compiler
    // can warn when a new enumerator has no case.
    return std::nullopt;
}

// Needs no inputs because it gives only the text shown on entering a step; the live reading is
// polled afterwards under the row's diagCode.
std::optional<std::string> DiagText(DiagShown shown)
{
    switch (shown) {
    case DiagShown::Zero: return std::string("0");
    case DiagShown::Kept: return std::nullopt;
    case DiagShown::ZeroWatts: return Fmt(0.0, "0.0 W");
    // Level 0 goes through the same formatter as the generator levels in the directions, so the
    // starting text has the form of a real reading.
    case DiagShown::NoRssi: return Diagnostics::FormatRssiDbm(0);
    }
    return std::nullopt;
}

// The returned pointer refers into the caller's inputs and is valid only as long as they are. Null
// means there is no such tune point, and callers must test for it.
const RadSpecsPoint* PointOf(const TuneStepInputs& in)
{
    // The tune point is signed, so the negative test has to come before the cast: -1 as
    // std::size_t would be a huge index. The upper bound 2 matches the three elements of
    // refChannels.
    if (in.tunePoint < 0 || in.tunePoint > 2)
        return nullptr;
    return &in.refChannels[static_cast<std::size_t>(in.tunePoint)];
}

// Adds in 64 bits, since a sum such as 2147483600 + 100 would overflow a signed 32-bit integer,
// which is undefined. If the conversion back yields no value, the frequency is returned without
// its offset. An ordinary case: 450000000 with offset -250 gives 449999750.
std::int32_t WithOffset(std::int32_t freq, std::int32_t offset)
{
    return Convert::ToInt32(static_cast<std::int64_t>(freq) + offset).value_or(freq);
}

// The potentiometer of the power steps.
std::string PowerPot(std::int32_t radioType)
{
    // Only DeckM690 has its own part number here; any other radio type, an unknown one included,
    // gets 535. The callers put the "R" in front.
    return radioType == DeckM690 ? "525" : "535";
}

// A calibration point outside the table gives 0.0 instead of reading past the array, so step 8
// would then ask for a power of 0 W.
float PowerLevelAt(const PowerCalPoints& points, std::int16_t calPoint)
{
    if (calPoint < 0 || calPoint >= static_cast<std::int16_t>(points.PowerPoint.size()))
        return 0.0f;
    return points.PowerPoint[static_cast<std::size_t>(calPoint)];
}

// Same bounds rule as PowerLevelAt. The fallback 0 is itself a formattable level, so the text
// cannot tell it from a stored 0.
std::int16_t RssiLevelAt(const RssiCalPoints& points, std::int16_t calPoint)
{
    if (calPoint < 0 || calPoint >= static_cast<std::int16_t>(points.RssiPoint.size()))
        return 0;
    return points.RssiPoint[static_cast<std::size_t>(calPoint)];
}

// Instruction for step 12, where the square wave is on the air. What the operator turns depends on
// the tune point and, at the middle one, on the radio type.
std::optional<std::string> ModBalanceActive(const TuneStepInputs& in, const std::string& finished)
{
    const std::string pgUpPgDn =
        "Adjust (PgUp/PgDn) the Mod Adj for Best Square Wave with minimal Rounding and Over-Shoot.";
    // Away from the middle point the adjustment is by keys for every radio type, and only this
    // branch appends the closing line passed in as finished.
    if (in.tunePoint != TunePointMid)
        return pgUpPgDn + finished;
    switch (in.tuneChannel.RadioType) {
    case DeckM610:
    case DeckM620:
        return std::string("Adjust R827 on the RF board for 1.5 V-DC.") + CrLf +
               "Adjust R825 on the RF board for Best Square Wave with minimal Rounding and "
               "Over-Shoot.";
    case DeckM690:
        return std::string("Adjust R818 on the RF board for 1.5 V-DC.") + CrLf + pgUpPgDn;
    default:
        // With nullopt the description label keeps its text, which is the step 11 instruction when
        // the wizard came from there.
        return std::nullopt;
    }
}

} // namespace

namespace TuneSteps {

std::int32_t StepRxFreq(const TuneStepInputs& inputs)
{
    const RadSpecsPoint* point = PointOf(inputs);
    // The offset is added only to a real point. Without one the result is a plain 0, which the
    // callers format like any other frequency.
    return point != nullptr ? WithOffset(point->RxFreq, inputs.rxOffset) : 0;
}

std::int32_t StepTxFreq(const TuneStepInputs& inputs)
{
    const RadSpecsPoint* point = PointOf(inputs);
    return point != nullptr ? WithOffset(point->TxFreq, inputs.txOffset) : 0;
}

std::string SigGenFreqText(const ChannelRadioParms& channel, std::int32_t freq)
{
    // Bandwidth code 0 selects the wider spacing. A test frequency of 450000000 Hz is shown as
    // 450020000 Hz with code 0 and as 450010000 Hz with any other code, formatted in MHz.
    const std::int32_t beside = channel.ChanBW == 0 ? 20000 : 10000;
    return RadioGeneral::FormatMHzUnit(WithOffset(freq, beside));
}

std::int32_t FractionalTestFreq(const ChannelRadioParms& channel, std::int32_t freq,
                                std::int16_t modulus)
{
    // The class qualifier is essential: an unqualified call would find this function again and
    // recurse without end.
    const std::int32_t result = DidararIVSynthesizer::FractionalTestFreq(channel, freq, modulus);
    // The routine answers 0 when the arithmetic leaves 32 bits: the frequency stays.
    return result != 0 ? result : freq;
}

// Fills the view in two parts: the row's properties first, then the texts. It only reads its
// inputs, so a change of tune point, calibration point or setting appears after another call with
// updated inputs.
std::optional<TuneStepView> BuildTuneStep(const TuneStepInputs& in)
{
    // Must precede the table access below, which is unchecked. It also guarantees that the switch
    // over the texts meets only steps it has a case for.
    if (in.currentStep < 0 || in.currentStep >= TuneStepCount)
        return std::nullopt;
    const StepRow& row = kRows[static_cast<std::size_t>(in.currentStep)];
    const ChannelRadioParms& ch = in.tuneChannel;
    const TuneLimits& lim = in.limits;

    TuneStepView view;
    view.emphasis = row.emphasis;
    view.emphasisTest = row.test;
    view.txOnMode = row.txOnMode;
    view.adjustCaption = row.adjustCaption;
    // Taken from tuneChannel as it is at this call, so an adjustment not yet stored there is not
    // shown.
    view.adjustValue = AdjustText(row.adjustShown, ch);
    view.adjustKind = row.adjustKind;
    view.diagCaption = row.diagCaption;
    view.diagValue = DiagText(row.diagShown);
    view.diagCode = row.diagCode;

    std::int32_t rxFreq = StepRxFreq(in);
    std::int32_t txFreq = StepTxFreq(in);
    std::string rxText = RadioGeneral::FormatMHzUnit(rxFreq);
    std::string txText = RadioGeneral::FormatMHzUnit(txFreq);
    // Has to run before the fragments below are composed: txLine copies txText, so a later
    // correction would not reach the directions. Only the four steps that tune fractional
    // compensation move off the tune point's frequency.
    switch (in.currentStep) {
    case 16:
    case 18:
        // Step 16 works with modulus 8 and step 18 with modulus 5. If the computation fails, the
        // tune point's frequency with its offset is kept.
        txFreq = FractionalTestFreq(ch, txFreq, in.currentStep == 16 ? 8 : 5);
        txText = RadioGeneral::FormatMHzUnit(txFreq);
        break;
    case 22:
    case 23:
        rxFreq = FractionalTestFreq(ch, rxFreq, in.currentStep == 22 ? 8 : 5);
        // From here on rxText is the signal generator's setting, beside the receive frequency and
        // not equal to it. The other receive steps show the receive frequency itself.
        rxText = SigGenFreqText(ch, rxFreq);
        break;
    default:
        break;
    }

    // CrLf is a plain character pointer, and two pointers cannot be added, so the first one is
    // wrapped in a string. Two line ends in a row leave a blank line before the fragment that
    // follows.
    const std::string crlf2 = std::string(CrLf) + CrLf;
    const std::string ready = crlf2 + "Hit OK when Ready.";
    const std::string finished = crlf2 + "Hit OK when Finished.";
    const std::string txLine = crlf2 + "Tx Frequency = " + txText;
    const std::string counter = "Connect Radio to Modulation Analyzer or Frequency Counter.";
    const std::string powerMeter = "Connect Radio to Power Meter.";
    const std::string fcDirections = "Connect Radio to Modulation Analyzer (15 kHz low-pass filter).";

    // Stores the three texts of a step in the view. The description is optional on purpose of
    // meaning: a string, even one with no characters, replaces the label's text, while nullopt
    // keeps it.
    auto set = [&view](std::string title, std::string directions, std::optional<std::string> description) {
        view.title = std::move(title);
        view.directions = std::move(directions);
        view.description = std::move(description);
    };

    switch (in.currentStep) {
    case 0:
        set("Connect Modem to Computer and Supply Power.",
            std::string("Equipment Need:") + CrLf +
                "Power Supply, 5 Watt RF Pad, Modulation Analyzer, Signal Generator, IFR, .....",
            std::string("When Ready to Proceed with Tx and Rx Tuning,") + CrLf +
                "Hit Start/OK to Continue.");
        break;
    // The default-constructed string still counts as a value, so the start page's instruction is
    // cleared while the parameters are read.
    case 1:
        set("Getting Tune Parameters..", "", std::string());
        break;
    case 2:
        set("Transmitter Tuning.",
            std::string("Equipment Needed for Transmitter Tuning:") + CrLf +
                "Power Supply, 5 Watt RF Pad, Modulation Analyzer, ...",
            "Hook Up the Equipment for Tx Tuning." + ready);
        break;
    case 3:
        set("TCXO Frequency Adjust.", counter,
            "Hook Up the Equipment to Adjust the TCXO Frequency." + ready);
        break;
    case 4:
        set("TCXO Frequency Adjust.", counter + txLine,
            "Adjust TCXO Tx Frequency to " + txText + ", +/- " + Fmt(lim.tcxoTolerance, "0 Hz") +
                "." + finished);
        break;
    case 5:
        set("TCXO Frequency Adjust.", counter,
            "Hook Up the Equipment to Adjust the Frequency Warp." + ready);
        break;
    case 6:
        set("TCXO Frequency Adjust.", counter + txLine,
            "Adjust (PgUp/PgDn) the Frequency Warp to " + txText + ", +/- " +
                Fmt(lim.freqWarpTolerance, "0 Hz") + "." + finished);
        break;
    case 7:
        set("Power Calibration.", powerMeter,
            "Hook Up the Equipment to Calibrate the Tx Power." + std::string(CrLf) +
                "Make sure that R" + PowerPot(ch.RadioType) + " is at Max Position." + ready);
        break;
    // Target power comes from the calibration table at calPoint, so each calibration point needs a
    // view of its own. Step 10 takes its single target from the limits instead.
    case 8:
        set("Power Calibration.", powerMeter + txLine,
            "Adjust (PgUp/PgDn) the Power Adj for a Tx Power Out of " +
                Fmt(PowerLevelAt(in.powerCalPoints, in.calPoint), "0.0 W") + " +/- " +
                Fmt(lim.powerCalTolerance, "0.0 W") + "." + finished);
        break;
    case 9:
        set("Tx Power Adjust.", powerMeter,
            "Hook Up the Equipment to Adjust the Power Out." + std::string(CrLf) +
                "Make sure that R" + PowerPot(ch.RadioType) + " is at Max Position." + ready);
        break;
    case 10:
        set("Tx Power Adjust.", powerMeter + txLine,
            "Adjust (PgUp/PgDn) the Power Adj for a Tx Power Out of " +
                Fmt(lim.txPowerLevel, "0.0 W") + " +/- " + Fmt(lim.txPowerTolerance, "0.0 W") +
                "." + finished);
        break;
    case 11:
        set("Mod Flatness Test.",
            "Connect Radio to Modulation Analyzer.  Connect Scope to DC-Coupled Modulation "
            "Analyzer Output" + txLine,
            "Adjust (PgUp/PgDn) the Mod Adj for Best Square Wave with minimal Rounding and "
            "Over-Shoot." + crlf2 + "Hit OK to start Transmitting Mod Balance Square Wave.");
        break;
    // The one step whose description may be nullopt; see ModBalanceActive.
    case 12:
        set("Mod Flatness Test.", "Modem is Transmitting Mod Balance Square Wave." + txLine,
            ModBalanceActive(in, finished));
        break;
    case 13:
        set("Deviation Test.", "Connect Radio to Modulation Analyzer.",
            "Modem will Tx 1200 Hz Tone." + ready);
        break;
    // Level and tolerance come straight from the inputs, not from the limits, and are shown in
    // different units: the level in kHz, the tolerance in Hz.
    case 14:
        set("Deviation Test.", "Connect Radio to Modulation Analyzer." + txLine,
            "Adjust (PgUp/PgDn) the Dev Adj for " + Fmt(in.deviationLevel, "0.0 kHz") + ", +/- " +
                Fmt(in.deviationTolerance, "0 Hz") + " Peak Deviation." + finished);
        break;
    case 15:
    case 17:
        set(in.currentStep == 15 ? "Tx Fractional Compensation Modulus 8 Test."
                                 : "Tx Fractional Compensation Modulus 5 Test.",
            fcDirections + CrLf + "Connect Modulation output to Oscilloscope.",
            "Modem will Tx Unmodulated." + ready);
        break;
    // txLine already holds the corrected test frequency here, the one whose synthesizer fraction
    // makes the compensation error visible for this modulus.
    case 16:
    case 18:
        set(in.currentStep == 16 ? "Tx Fractional Compensation Modulus 8 Test."
                                 : "Tx Fractional Compensation Modulus 5 Test.",
            fcDirections + txLine,
            "Adjust (PgUp/PgDn) the Tx FC Adj for Minimum Sine Wave on the Oscilloscope." +
                finished);
        break;
    case 19:
        set("Receiver Tests.", "Connect Signal Generator to Antenna of Radio.",
            "Hook Up the Equipment for the Rx Tests." + ready);
        break;
    case 20:
        set("Auto Front-End Test.", "This feature not yet available.", std::string("Hit OK."));
        break;
    // Unlike steps 22 and 23, the generator is set to the receive frequency itself, because this
    // adjustment looks for the strongest signal and not for the weakest.
    case 21:
        set("Manual Front-End Test.",
            "Set Signal Generator to " + rxText + " and " +
                Diagnostics::FormatRssiDbm(lim.frontEndSigGenLevel) + " Level to the Antenna Jack.",
            "Adjust (PgUp/PgDn) the Receiver Front-End Adj (if necessary) for Max RSSI Voltage on "
            "Pin-12 of the 14-Pin Connector (P1)." + finished);
        break;
    case 22:
    case 23:
        set(in.currentStep == 22 ? "Rx Fractional Compensation Modulus 8 Test."
                                 : "Rx Fractional Compensation Modulus 5 Test.",
            "Set Signal Generator to " + rxText + " and " +
                Diagnostics::FormatRssiDbm(lim.rxFcSigGenLevel) +
                " Level to the Antenna Jack.  No Modulation is Necessary.",
            "Adjust (PgUp/PgDn) the Rx FC Adj (if necessary) for Min RSSI Voltage on Pin-12 of "
            "the 14-Pin Connector (P1)." + finished);
        break;
    case 24: {
        // Revision 0 has its own test point voltage; every other revision value shares the second
        // one.
        const float volts =
            in.boardRev == 0 ? lim.testPointVoltageRev0 : lim.testPointVoltageRev1;
        // Converts peak-to-peak to RMS for a sine wave: Vrms = Vp-p / (2 * sqrt(2)), which is Vp-p
        // / sqrt(8). For example, 1.00 Vp-p is shown as 0.354 Vrms.
        const double rms = static_cast<double>(volts) / std::sqrt(8.0);
        set("Rx Gain Test.",
            "Connect Signal Generator to Antenna of Radio.  Set Signal Generator to " + rxText +
                ", " + Diagnostics::FormatRssiDbm(lim.rxGainSigGenLevel) + " Signal Level, " +
                Fmt(in.sigGenDevLevel, "0.0 kHz") + " Modulation and " +
                Fmt(lim.sigGenDevFreq, "0.0 kHz") + "Tone." + CrLf +
                "Set Audio Analyzer audio filtering to 80kHz." + CrLf + "Rx Frequency = " + rxText,
            "Adjust (PgUp/PgDn) the Rx Gain Adj for a voltage of " + Fmt(volts, "0.00 Vp-p") +
                " (" + Fmt(rms, "0.000 Vrms") + ") at TP1." + finished);
        break;
    }
    // The generator level follows calPoint through the RSSI table. The description is written out
    // because the shared finished fragment would start it with blank lines.
    case 25:
        set("RSSI Calibration.",
            "Set Signal Generator to " + rxText + ", " +
                Diagnostics::FormatRssiDbm(RssiLevelAt(in.rssiCalPoints, in.calPoint)) +
                " and No Modulation to the Antenna Jack." + CrLf + "Rx Frequency = " + rxText,
            std::string("Hit OK when Finished."));
        break;
    case 26:
        set("Verify Tests.", "Connect Signal Generator to Antenna of Radio.",
            "Hook Up the Equipment for the Verify Tests." + ready);
        break;
    case 27: {
        // Formatted once and used twice, so the level set on the generator and the level expected
        // back from the modem cannot differ.
        const std::string level =
            Diagnostics::FormatRssiDbm(RssiLevelAt(in.rssiCalPoints, in.calPoint));
        set("RSSI Verification.",
            "Set Signal Generator to " + rxText + ", " + level +
                " and No Modulation to the Antenna Jack.",
            "Verify the Modem is reading back " + level + " +/- " +
                Fmt(lim.verifyRssiTolerance, "0 dBm.") + finished);
        break;
    }
    case 28:
        set("Tx Power Cal Verification.", powerMeter,
            "Hook Up the Equipment to Verify the Power Out." + ready);
        break;
    case 29:
        set("Tx Power Cal Verification.",
            powerMeter + crlf2 + "Tx Frequency = " + Decimal(txFreq),
            "Verify that the Tx Power Out is " + Fmt(lim.verifyPowerLevel, "0.0 W") + " +/- " +
                Fmt(lim.verifyPowerTolerance, "0.0 W") + "." + finished);
        break;
    // Not reached: the range check at the top admits 0..29, and each of those has a case.
    default:
        break;
    }
    return view;
}

// Looks up where a test begins. For a test with a preparation step that is the first of the pair:
// test 6 starts at step 15, not at the transmitting step 16.
TestStart StartOfTest(std::int32_t test)
{
    struct Entry {
        std::int32_t step;
        std::int16_t point;
    };
    // Indexed by test number, so the order must follow TuneTest. Each step listed must belong to
    // its test in kRows as well: entry 14 is step 27, and TestOfStep(27) gives 14 back.
    static constexpr Entry kStarts[TuneTestCount] = {
        {3, TunePointMid},  {5, TunePointMid},  {7, TunePointMid},  {9, TunePointLow},
        {11, TunePointMid}, {13, TunePointMid}, {15, TunePointLow}, {17, TunePointLow},
        {20, TunePointLow}, {21, TunePointLow}, {22, TunePointLow}, {23, TunePointLow},
        {24, TunePointMid}, {25, TunePointMid}, {27, TunePointMid}, {28, TunePointMid},
    };
    // TestNone is 16, equal to TuneTestCount, so it fails this check like any bad index and gets
    // the default members of TestStart.
    if (test < 0 || test >= TuneTestCount)
        return {};
    const Entry& entry = kStarts[static_cast<std::size_t>(test)];
    return {entry.step, entry.point};
}

// Inverse lookup through kRows, so it needs no table of its own. Both steps of a pair give the
// same test: 15 and 16 each return TestTxFc8.
std::int32_t TestOfStep(std::int32_t step)
{
    if (step < 0 || step >= TuneStepCount)
        return TestNone;
    const StepRow& row = kRows[static_cast<std::size_t>(step)];
    // The emphasis decides, not the test field alone, so a row that marks a section frame never
    // reports a test.
    return row.emphasis == TuneEmphasis::Test ? row.test : TestNone;
}

// Works by ranges of the test numbers, so the tests of a section must stay contiguous in TuneTest.
// A test added at the edge of a group needs the bounds here moved with it.
std::int32_t SectionStepOfTest(std::int32_t test)
{
    if (test >= 0 && test <= TestTxFc5)
        return TuneStepTxSection;
    if (test >= TestAutoFrontEnd && test <= TestRssiCal)
        return TuneStepRxSection;
    if (test == TestRssiCalVerify || test == TestPowerCalVerify)
        return TuneStepVerifySection;
    // TestNone and numbers outside 0..15 belong to no section and lead back to the start page.
    return TuneStepStart;
}

} // namespace TuneSteps
