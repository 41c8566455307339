/*
 * Checks the frequencies of the channels in use and either explains problems to the operator or
 * changes the table in place. The constructor works out the working limits, then Run takes the
 * receive side through restricted bands and range, the transmit side through the same two tests,
 * and finally both sides through the splinter and raster test. The passes share result_, and a
 * pass starts only while it is still -1. In silent mode a restricted-band move leaves it at -1, so
 * testing goes on, while a range correction sets it to 0 and ends the run.
 */
#include "radio/channelvalidation.h"

#include "foundation/convert.h"
#include "foundation/modes.h"
#include "platform/dialogs.h"
#include "radio/freqplan.h"
#include "radio/radionames.h"
#include "radio/radspecs.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>

namespace {

using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;

// Both tolerances are in Hz and are measured outward from the low and high working limits.
constexpr std::int64_t overrideTolerance = 120000; // beyond it the operator must override
constexpr std::int64_t refuseTolerance = 1200000;  // beyond it a frequency is refused
const std::string crLf = "\r\n";
const std::string pairAdvice =
    "If you want to use one of the Special Frequencies, both the Rx and Tx Frequencies must be "
    "the same";

// Steps are in Hz. Only the first count entries are filled; the rest stay 0 and must not be used
// as divisors. In the rows of RastersOf, correction is itself one of the accepted steps, so a
// frequency rounded down to it passes OnRaster.
struct ChannelRasters {
    std::array<std::int64_t, 5> steps{};
    std::size_t count = 0;
    std::int64_t correction = 0;
    const char* message = "";
};

// The accepted rasters of the deck; count 0 for a deck type whose rasters are not tested.
ChannelRasters RastersOf(std::int32_t radioType, std::int32_t radioRange)
{
    static const char* const uhfText = "is NOT on a 6.25, 10.00 or 5.00 kHz Channel Spacing.";
    switch (radioType) {
    case DeckM610:
    case DeckM690:
        // Engineer mode accepts 2.5 kHz as well, but corrections still round to 6.25 kHz.
        if (EngineerMode)
            return {{6250, 10000, 5000, 2500}, 4, 6250, uhfText};
        return {{6250, 10000, 5000}, 3, 6250, uhfText};
    case DeckM620:
        if (radioRange == 4 || radioRange == 5)
            return {{6250, 10000, 7500, 5000},
                    4,
                    7500,
                    "is NOT on a 6.25, 10.00, 7.50 or 5.00 kHz Channel Spacing."};
        if (radioRange == 9)
            return {{6250, 5000}, 2, 6250, uhfText};
        return {{2500, 4000}, 2, 2500, "is NOT on a 2.50 or 4.00 kHZ Channel Spacing."};
    default:
        return {};
    }
}

bool OnRaster(std::int64_t freq, const ChannelRasters& rasters)
{
    // One matching step is enough. 450012500 is a multiple of 6250 and passes, while 450003000
    // leaves 3000 for each of 6250, 10000 and 5000 and fails. A count of 0 gives false, so the
    // caller has to skip such decks beforehand.
    for (std::size_t i = 0; i < rasters.count; ++i) {
        if (freq % rasters.steps[i] == 0)
            return true;
    }
    return false;
}

// Stores a corrected frequency when it fits 32 bits.
void SetFreq(std::int32_t& field, std::int64_t value)
{
    if (const auto v = Convert::ToInt32(value))
        field = *v;
}

struct Limits {
    std::int64_t low = 0;
    std::int64_t high = 0;
};

class Validator {
public:
    // The channel count is clamped so that the loops stay inside the table whatever the caller
    // passes.
    Validator(const RadioTuneParms& tune, ChannelFreqTable& freq, int channels, bool show)
        : tune_(tune), freq_(freq), channels_(std::clamp(channels, 0, ChannelCount)),
          show_(show)
    {
        const RadSpecsPoint* low = TunePoint(WorkingRadSpecs, tune.RadioType, tune.RadioRange, 0);
        const RadSpecsPoint* high =
            TunePoint(WorkingRadSpecs, tune.RadioType, tune.RadioRange, 2);
        rangeKnown_ = low != nullptr && high != nullptr;
        if (rangeKnown_) {
            rx_ = {low->RxFreq, high->RxFreq};
            tx_ = {low->TxFreq, high->TxFreq};
        }
        // The high-band flag selects which 16 MHz part of the M610's range 0 is valid for
        // receiving. With end points at 406 and 430 MHz the receive limits become 406 to 422 MHz,
        // or 414 to 430 MHz with the flag set.
        if (tune.RadioType == DeckM610 && tune.RadioRange == 0) {
            if (tune.HiBand)
                rx_.low = rx_.high - 16000000;
            else
                rx_.high = rx_.low + 16000000;
        }
    }

    std::int16_t Run()
    {
        // Each restricted-band pass comes before the range pass of its side, so a frequency moved
        // out of a band is still tested against the working range.
        RestrictedBandPass(false);
        if (result_ == -1)
            RangePass(false);
        if (result_ == -1)
            RestrictedBandPass(true);
        if (result_ == -1)
            RangePass(true);
        if (result_ == -1)
            SplinterAndRasterPass();
        return result_;
    }

private:
    std::int32_t& FreqOf(std::size_t i, bool tx) { return tx ? freq_[i].TxFreq : freq_[i].RxFreq; }
    static const char* Side(bool tx) { return tx ? "Tx" : "Rx"; }
    static std::int16_t IndexOf(std::size_t i, bool tx)
    {
        // The receive frequency of entry 3 gives 19, its transmit frequency 3.
        return static_cast<std::int16_t>(tx ? i : i + 16);
    }

    void RestrictedBandPass(bool tx)
    {
        const Limits& limits = tx ? tx_ : rx_;
        for (std::size_t i = 0; i < static_cast<std::size_t>(channels_); ++i) {
            std::int32_t& f = FreqOf(i, tx);
            const auto band = std::find_if(RestrictedBands.begin(), RestrictedBands.end(),
                                           [&](const RestrictedBand& b) {
                                               // Both edges belong to the band, so a replacement
                                               // has to lie outside them by the band's Step.
                                               return b.LowFreq <= f && f <= b.HighFreq;
                                           });
            if (band == RestrictedBands.end())
                continue;
            if (show_) {
                Platform::MsgBox(std::string(Side(tx)) + " Frequency (" +
                                     RadioGeneral::FormatMHzUnit(f) + ")" +
                                     " is in a Restricted Frequency Band (" +
                                     RadioGeneral::FormatMHz(band->LowFreq) + " - " +
                                     RadioGeneral::FormatMHzUnit(band->HighFreq) + ").",
                                 MsgButtons::OK, MsgIcon::Critical, "Invalid Frequency!");
                // Each hit gets its own message, but the index of the first one is kept.
                if (result_ == -1)
                    result_ = IndexOf(i, tx);
            } else {
                // The first candidate lies one step above the band, and it is used only if it is
                // within the override tolerance of the limits. With limits of 403 and 419 MHz and
                // a 12.5 kHz step, a band ending at 410 MHz gives 410.0125 MHz. For a band ending
                // at 419.2 MHz the candidate is too high, so the frequency goes one step below the
                // band instead.
                const std::int64_t above =
                    static_cast<std::int64_t>(band->HighFreq) + band->Step;
                if (above >= limits.low - overrideTolerance &&
                    above <= limits.high + overrideTolerance)
                    SetFreq(f, above);
                else
                    SetFreq(f, static_cast<std::int64_t>(band->LowFreq) - band->Step);
            }
        }
    }

    void RangePass(bool tx)
    {
        if (!rangeKnown_)
            return; // no working range for this deck type and range
        const Limits& limits = tx ? tx_ : rx_;
        const std::string title = "Frequency Out Of Range!";
        for (std::size_t i = 0; i < static_cast<std::size_t>(channels_); ++i) {
            std::int32_t& f = FreqOf(i, tx);
            const std::string head = std::string(Side(tx)) + " Frequency (" +
                                     RadioGeneral::FormatMHzUnit(f) + ") for Channel " +
                                     std::to_string(i + 1);
            // With limits of 403 and 419 MHz, 419.1 MHz is accepted without a question, 419.5 MHz
            // needs an override, and 420.3 MHz is refused. The pass ends at the first refused
            // frequency in both modes.
            if (f < limits.low - refuseTolerance || f > limits.high + refuseTolerance) {
                const bool low = f < limits.low - refuseTolerance;
                if (show_) {
                    Platform::MsgBox(head + " is out of Working Range (" +
                                         (low ? "too LOW" : "too HIGH") + ")!",
                                     MsgButtons::OK, MsgIcon::Critical, title);
                    result_ = IndexOf(i, tx);
                } else {
                    // The frequency moves to the outer edge of the tolerance, not to the limit
                    // itself: 420.3 MHz becomes 420.2 MHz.
                    SetFreq(f, low ? limits.low - refuseTolerance
                                   : limits.high + refuseTolerance);
                    result_ = 0;
                }
                return;
            }
            if (f < limits.low - overrideTolerance || f > limits.high + overrideTolerance) {
                const bool low = f < limits.low - overrideTolerance;
                // Silent mode keeps a frequency in the override zone as it is.
                if (!show_)
                    continue;
                const MsgResult answer =
                    Platform::MsgBox(head + (low ? " is too LOW" : " is too HIGH") +
                                         " for the Range Selected." + crLf +
                                         "Do you want to Override?",
                                     MsgButtons::YesNo, MsgIcon::None, title);
                // Any answer but No keeps the frequency and goes on to the next channel.
                if (answer == MsgResult::No) {
                    result_ = IndexOf(i, tx);
                    return;
                }
            }
        }
    }

    void SplinterAndRasterPass()
    {
        const ChannelRasters rasters = RastersOf(tune_.RadioType, tune_.RadioRange);
        const std::int64_t ifOffset = DidararIVSynthesizer::IfOffset(tune_.RadioType);
        for (std::size_t i = 0; i < static_cast<std::size_t>(channels_); ++i) {
            std::int32_t& rx = freq_[i].RxFreq;
            std::int32_t& tx = freq_[i].TxFreq;
            const std::int16_t sR = DidararIVSynthesizer::FindSplinterFreq(
                rx, tune_.RadioType, tune_.RadioRange, tune_.ChanBW);
            const std::int16_t sT = DidararIVSynthesizer::FindSplinterFreq(
                tx, tune_.RadioType, tune_.RadioRange, tune_.ChanBW);
            const std::string rxText = RadioGeneral::FormatMHzUnit(rx);
            const std::string txText = RadioGeneral::FormatMHzUnit(tx);

            // Only a pair without splinter frequencies is held to the rasters; a splinter
            // frequency is valid by being in its table.
            if (sR < 0 && sT < 0) {
                if (rasters.count == 0)
                    continue;
                // The receive raster applies to the frequency plus the IF offset, so the offset is
                // added before the test and taken out again after rounding. The sum is 64 bits
                // wide and cannot overflow.
                const std::int64_t g = static_cast<std::int64_t>(rx) + ifOffset;
                if (!OnRaster(g, rasters)) {
                    if (show_) {
                        Platform::MsgBox("Rx Frequency (" + rxText + ") " + rasters.message,
                                         MsgButtons::OK, MsgIcon::None, "Invalid Frequency!");
                        result_ = IndexOf(i, false);
                        return;
                    }
                    SetFreq(rx, g - g % rasters.correction - ifOffset);
                    result_ = 0;
                }
                if (!OnRaster(tx, rasters)) {
                    if (show_) {
                        Platform::MsgBox("Tx Frequency (" + txText + ") " + rasters.message,
                                         MsgButtons::OK, MsgIcon::None, "Invalid Frequency!");
                        result_ = IndexOf(i, true);
                        return;
                    }
                    // Rounding goes down to a multiple of the correction step: with 6250,
                    // 450003000 becomes 450000000. Unlike a range correction, this one does not
                    // stop the loop, so the remaining channels are corrected too.
                    SetFreq(tx, tx - static_cast<std::int64_t>(tx) % rasters.correction);
                    result_ = 0;
                }
            } else if (sR < 0) {
                // When one side is a splinter frequency, the other side is the one in error.
                // Silent mode copies the splinter frequency over it and leaves result_ unchanged.
                if (show_) {
                    PairMessage("The Tx Frequency (" + txText +
                                ") is a Special (Splinter) Frequency " +
                                "and Rx Frequency (" + rxText + ") is NOT.");
                    result_ = IndexOf(i, false);
                    return;
                }
                rx = tx;
            } else if (sT < 0) {
                if (show_) {
                    PairMessage("The Rx Frequency (" + rxText +
                                ") is a Special (Splinter) Frequency " +
                                "and Tx Frequency (" + txText + ") is NOT.");
                    result_ = IndexOf(i, true);
                    return;
                }
                tx = rx;
            } else if (sR != sT) {
                // With two different splinter entries the receive frequency is kept and the
                // transmit frequency is reported or replaced.
                if (show_) {
                    PairMessage("The Rx Frequency (" + rxText + ") " + "and Tx Frequency (" +
                                txText + ") " +
                                "are both Special (Splinter) Frequencies and are NOT the same.");
                    result_ = IndexOf(i, true);
                    return;
                }
                tx = rx;
            }
        }
    }

    static void PairMessage(const std::string& finding)
    {
        Platform::MsgBox(finding + crLf + pairAdvice, MsgButtons::OK, MsgIcon::None,
                         "Invalid Frequency Pair!");
    }

    const RadioTuneParms& tune_;
    ChannelFreqTable& freq_;
    int channels_;
    bool show_;
    bool rangeKnown_ = false;
    Limits rx_;
    Limits tx_;
    // While this is -1 nothing has ended the run. A 0 means the transmit frequency of channel 0 in
    // interactive mode, but a correction in silent mode.
    std::int16_t result_ = -1;
};

} // namespace

namespace DidararIVSynthesizer {

std::int16_t ValidateChannelFreqs(const RadioTuneParms& tune, ChannelFreqTable& freq,
                                  int channelsInUse, bool showMessages)
{
    // The Validator keeps references to tune and freq, which is sound because it lives only for
    // this expression; corrections land directly in the caller's table.
    return Validator(tune, freq, channelsInUse, showMessages).Run();
}

} // namespace DidararIVSynthesizer
