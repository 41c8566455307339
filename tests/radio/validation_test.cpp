// Channel frequency validation: interactive findings with their exact messages, and the
// silent corrections.
#include "radiotest.h"

#include "foundation/general.h"
#include "radio/channelvalidation.h"
#include "radio/synthesizer.h"
#include "scripted_responder.h"

#include <functional>

namespace {

using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;

// The input of one validation call: the tuning parameters of a deck and the channel table checked
// against them. The braces value-initialize the table before Radio fills it.
struct RadioSetup {
    RadioTuneParms tune;
    ChannelFreqTable freq{};
};

// Every channel on a good frequency of the deck type and range.
RadioSetup Radio(int type, int range, std::int32_t good, int chanBW = 0)
{
    // Where a case alters single channels, the base frequency must itself pass, or the untouched
    // channels would add findings of their own. The loop below fills the whole table, even for a
    // case that validates one channel.
    RadioSetup s;
    s.tune.RadioType = type;
    s.tune.RadioRange = range;
    s.tune.ChanBW = chanBW;
    for (ChannelFreqEntry& ch : s.freq) {
        ch.RxFreq = good;
        ch.TxFreq = good;
    }
    return s;
}

// One message box as it must appear. All four fields are compared exactly, so a changed word,
// space or line break in a message fails the test.
struct ExpectedBox {
    std::string title;
    std::string text;
    MsgButtons buttons;
    MsgIcon icon;
};

// The shared ending of the three frequency-pair messages. It is a std::string rather than a
// literal, because adding two string literals would not compile.
const std::string pairAdvice =
    "\r\nIf you want to use one of the Special Frequencies, both the Rx and Tx Frequencies "
    "must be the same";

struct InteractiveCase {
    const char* name;
    // Called when the loop reaches the case, so each case starts from a fresh table and
    // EngineerMode is already set by then.
    std::function<RadioSetup()> setup;
    int channels;
    bool engineer;
    // Replies given to the responder in order before the call. Cases that expect only OK boxes
    // leave this empty.
    std::vector<MsgResult> answers;
    // -1 means nothing is left to correct. Otherwise a transmit finding gives the channel index
    // and a receive finding the index plus 16: index 4 gives 4 on transmit, index 2 gives 18 on
    // receive. Message texts count channels from 1, so index 3 appears as Channel 4.
    std::int16_t result;
    std::vector<ExpectedBox> boxes;
};

class ValidationTest : public RadioModelTest {
protected:
    // The expected texts write frequencies with a point, as in 406.050000, so the separators are
    // pinned for the length of each test instead of depending on the machine's locale.
    General::ScopedLocaleSeparators separators_{".", "-"};
};

TEST_F(ValidationTest, InteractiveFindings)
{
    const ExpectedBox none{};
    // The restricted-band pass reports each hit, while the range and raster passes end at the
    // first refused channel. The M620 range 6 case shows this: all sixteen channels sit on
    // 150.00625 MHz, yet one box and result 16 are expected.
    const InteractiveCase cases[] = {
        {"all good", [] { return Radio(0, 5, 460000000); }, 16, false, {}, -1, {}},
        {"rx in restricted band, every channel reported",
         [] {
             RadioSetup s = Radio(0, 0, 410000000);
             // Two receive hits give two boxes, but the result names the first: 16 + 2 = 18, not
             // 21 for index 5. The second hit lies exactly on the lower edge, 406.0 MHz, which
             // counts as inside the band.
             s.freq[2].RxFreq = 406050000;
             s.freq[5].RxFreq = 406000000;
             s.freq[6].TxFreq = 300000000; // later passes do not run
             return s;
         },
         16, false, {}, 18,
         {{"Invalid Frequency!",
           "Rx Frequency (406.050000 MHz) is in a Restricted Frequency Band (406.000000 - "
           "406.100000 MHz).",
           MsgButtons::OK, MsgIcon::Critical},
          {"Invalid Frequency!",
           "Rx Frequency (406.000000 MHz) is in a Restricted Frequency Band (406.000000 - "
           "406.100000 MHz).",
           MsgButtons::OK, MsgIcon::Critical}}},
        {"tx in restricted band",
         [] {
             RadioSetup s = Radio(0, 0, 410000000);
             // The upper edge, 406.1 MHz, belongs to the band as well.
             s.freq[4].TxFreq = 406100000;
             return s;
         },
         16, false, {}, 4,
         {{"Invalid Frequency!",
           "Tx Frequency (406.100000 MHz) is in a Restricted Frequency Band (406.000000 - "
           "406.100000 MHz).",
           MsgButtons::OK, MsgIcon::Critical}}},
        {"rx 500 kHz low, override accepted",
         [] {
             RadioSetup s = Radio(0, 5, 460000000);
             // 0.5 MHz below the 450 MHz bottom is more than the 120 kHz accepted without a word,
             // but near enough for an override, so the user is asked. Yes keeps the frequency, and
             // the result stays -1.
             s.freq[3].RxFreq = 449500000;
             return s;
         },
         16, false, {MsgResult::Yes}, -1,
         {{"Frequency Out Of Range!",
           "Rx Frequency (449.500000 MHz) for Channel 4 is too LOW for the Range "
           "Selected.\r\nDo you want to Override?",
           MsgButtons::YesNo, MsgIcon::None}}},
        {"rx 500 kHz low, override refused",
         [] {
             RadioSetup s = Radio(0, 5, 460000000);
             s.freq[3].RxFreq = 449500000;
             // This channel is too low as well, yet no second box is expected: the No given for
             // index 3 ends the check with 16 + 3 = 19.
             s.freq[4].RxFreq = 449500000;
             return s;
         },
         16, false, {MsgResult::No}, 19,
         {{"Frequency Out Of Range!",
           "Rx Frequency (449.500000 MHz) for Channel 4 is too LOW for the Range "
           "Selected.\r\nDo you want to Override?",
           MsgButtons::YesNo, MsgIcon::None}}},
        {"rx 1.3 MHz low is refused outright",
         [] {
             RadioSetup s = Radio(0, 5, 460000000);
             // 1.3 MHz below the bottom is past the 1.2 MHz margin that SilentCorrections clamps
             // to, so the box offers only OK and no answer is scripted.
             s.freq[0].RxFreq = 448700000;
             return s;
         },
         16, false, {}, 16,
         {{"Frequency Out Of Range!",
           "Rx Frequency (448.700000 MHz) for Channel 1 is out of Working Range (too LOW)!",
           MsgButtons::OK, MsgIcon::Critical}}},
        {"tx beyond the top",
         [] {
             RadioSetup s = Radio(0, 5, 460000000);
             // 1.25 MHz above the 470 MHz top, just past the same margin on the other side.
             s.freq[15].TxFreq = 471250000;
             return s;
         },
         16, false, {}, 15,
         {{"Frequency Out Of Range!",
           "Tx Frequency (471.250000 MHz) for Channel 16 is out of Working Range (too HIGH)!",
           MsgButtons::OK, MsgIcon::Critical}}},
        {"tx 200 kHz high, override refused",
         [] {
             RadioSetup s = Radio(0, 5, 460000000);
             s.freq[1].TxFreq = 470200000;
             return s;
         },
         16, false, {MsgResult::No}, 1,
         {{"Frequency Out Of Range!",
           "Tx Frequency (470.200000 MHz) for Channel 2 is too HIGH for the Range "
           "Selected.\r\nDo you want to Override?",
           MsgButtons::YesNo, MsgIcon::None}}},
        {"edges and tolerances accepted",
         [] {
             RadioSetup s = Radio(0, 5, 460000000);
             // Both ends of the range belong to it, and a frequency 120 kHz outside either end
             // still raises no question.
             s.freq[0].RxFreq = 450000000;
             s.freq[1].RxFreq = 470000000;
             s.freq[2].RxFreq = 449880000; // exactly 120 kHz below
             s.freq[3].TxFreq = 470120000;
             return s;
         },
         16, false, {}, -1, {}},
        {"single-channel modem tests channel 0 only",
         [] {
             RadioSetup s = Radio(0, 5, 460000000);
             // Far outside the range, but with a channel count of 1 only index 0 is looked at.
             s.freq[5].RxFreq = 100000000;
             return s;
         },
         1, false, {}, -1, {}},
        {"M610 range 0 high band narrows the receive range only",
         [] {
             RadioSetup s = Radio(0, 0, 420000000);
             s.tune.HiBand = true;
             // The same 410 MHz is set once on transmit and once on receive. Only the receive side
             // is refused, giving 16 + 8 = 24, so HiBand must not raise the lower transmit limit.
             s.freq[7].TxFreq = 410000000;
             s.freq[8].RxFreq = 410000000;
             return s;
         },
         16, false, {}, 24,
         {{"Frequency Out Of Range!",
           "Rx Frequency (410.000000 MHz) for Channel 9 is out of Working Range (too LOW)!",
           MsgButtons::OK, MsgIcon::Critical}}},
        {"M610 2.5 kHz receive raster refused",
         [] {
             RadioSetup s = Radio(0, 5, 460000000);
             // 450002.5 kHz is a multiple of 2.5 kHz but not of 5, 6.25 or 10 kHz (it is 72000.4
             // steps of 6.25 kHz).
             s.freq[2].RxFreq = 450002500;
             return s;
         },
         16, false, {}, 18,
         {{"Invalid Frequency!",
           "Rx Frequency (450.002500 MHz) is NOT on a 6.25, 10.00 or 5.00 kHz Channel "
           "Spacing.",
           MsgButtons::OK, MsgIcon::None}}},
        {"M610 2.5 kHz receive raster in the engineering mode",
         [] {
             RadioSetup s = Radio(0, 5, 460000000);
             // The same frequency as in the case before; only the engineer flag differs, and it
             // lifts the refusal.
             s.freq[2].RxFreq = 450002500;
             return s;
         },
         16, true, {}, -1, {}},
        {"M620 range 5 accepts 150.00625 MHz",
         [] { return Radio(1, 5, 150006250); }, 16, false, {}, -1, {}},
        {"M620 range 6 refuses 150.00625 MHz",
         [] { return Radio(1, 6, 150006250); }, 16, false, {}, 16,
         {{"Invalid Frequency!",
           "Rx Frequency (150.006250 MHz) is NOT on a 2.50 or 4.00 kHZ Channel Spacing.",
           MsgButtons::OK, MsgIcon::None}}},
        {"M620 range 6 receive 150.004 MHz off the rasters after the IF offset",
         [] { return Radio(1, 6, 150004000); }, 16, false, {}, 16,
         {{"Invalid Frequency!",
           "Rx Frequency (150.004000 MHz) is NOT on a 2.50 or 4.00 kHZ Channel Spacing.",
           MsgButtons::OK, MsgIcon::None}}},
        {"M620 range 4 transmit off the 7.5 kHz rasters",
         [] {
             RadioSetup s = Radio(1, 4, 140000000);
             // 1 kHz above the base frequency misses all four rasters, for example 18666.8 steps
             // of 7.5 kHz.
             s.freq[3].TxFreq = 140001000;
             return s;
         },
         16, false, {}, 3,
         {{"Invalid Frequency!",
           "Tx Frequency (140.001000 MHz) is NOT on a 6.25, 10.00, 7.50 or 5.00 kHz Channel "
           "Spacing.",
           MsgButtons::OK, MsgIcon::None}}},
        {"same splinter frequency both ways passes off the rasters",
         [] {
             RadioSetup s = Radio(1, 6, 160000000, 2);
             // 154471.25 kHz is 61788.5 steps of 2.5 kHz, so it would fail the raster check. It
             // passes because ChanBW is 2 and both directions carry the same special frequency.
             s.freq[1].RxFreq = s.freq[1].TxFreq = 154471250;
             return s;
         },
         16, false, {}, -1, {}},
        {"splinter receive with an ordinary transmit frequency",
         [] {
             RadioSetup s = Radio(1, 6, 160000000, 2);
             // The result names the side that is not special: transmit at index 1, hence 1. The
             // next case mirrors this with receive at index 2, hence 18.
             s.freq[1].RxFreq = 154471250;
             return s;
         },
         16, false, {}, 1,
         {{"Invalid Frequency Pair!",
           "The Rx Frequency (154.471250 MHz) is a Special (Splinter) Frequency and Tx "
           "Frequency (160.000000 MHz) is NOT." + pairAdvice,
           MsgButtons::OK, MsgIcon::None}}},
        {"splinter transmit with an ordinary receive frequency",
         [] {
             RadioSetup s = Radio(1, 6, 160000000, 2);
             s.freq[2].TxFreq = 173203750;
             return s;
         },
         16, false, {}, 18,
         {{"Invalid Frequency Pair!",
           "The Tx Frequency (173.203750 MHz) is a Special (Splinter) Frequency and Rx "
           "Frequency (160.000000 MHz) is NOT." + pairAdvice,
           MsgButtons::OK, MsgIcon::None}}},
        {"two different splinter frequencies",
         [] {
             RadioSetup s = Radio(1, 6, 160000000, 2);
             // When both sides are special but differ, the transmit side is the one named, so the
             // result is the bare index 0.
             s.freq[0].RxFreq = 154456250;
             s.freq[0].TxFreq = 154463750;
             return s;
         },
         16, false, {}, 0,
         {{"Invalid Frequency Pair!",
           "The Rx Frequency (154.456250 MHz) and Tx Frequency (154.463750 MHz) are both "
           "Special (Splinter) Frequencies and are NOT the same." + pairAdvice,
           MsgButtons::OK, MsgIcon::None}}},
        {"splinter frequency under another bandwidth is ordinary",
         [] {
             RadioSetup s = Radio(1, 6, 160000000, 0);
             // The pair that passed with ChanBW 2 is refused with 0, because the special list then
             // does not apply and the raster check does: 16 + 1 = 17.
             s.freq[1].RxFreq = s.freq[1].TxFreq = 154471250;
             return s;
         },
         16, false, {}, 17,
         {{"Invalid Frequency!",
           "Rx Frequency (154.471250 MHz) is NOT on a 2.50 or 4.00 kHZ Channel Spacing.",
           MsgButtons::OK, MsgIcon::None}}},
        {"unknown deck type: restricted bands only",
         [] {
             // 123.456789 MHz fits no raster, so this base frequency would raise findings if range
             // or raster checks ran for deck type 5.
             RadioSetup s = Radio(5, 5, 123456789);
             s.freq[9].RxFreq = 406010000;
             return s;
         },
         16, false, {}, 25,
         {{"Invalid Frequency!",
           "Rx Frequency (406.010000 MHz) is in a Restricted Frequency Band (406.000000 - "
           "406.100000 MHz).",
           MsgButtons::OK, MsgIcon::Critical}}},
        {"unknown deck type otherwise accepted",
         [] { return Radio(-1, 99, 123456789); }, 16, false, {}, -1, {}},
    };

    for (const InteractiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned for each case, false included, so the engineering case cannot influence the
        // ones after it.
        EngineerMode = c.engineer;
        ScriptedResponder responder;
        for (const MsgResult answer : c.answers)
            responder.Answer(answer);
        RadioSetup s = c.setup();
        const ChannelFreqTable before = s.freq;
        EXPECT_EQ(DidararIVSynthesizer::ValidateChannelFreqs(s.tune, s.freq, c.channels, true),
                  c.result);
        EXPECT_EQ(s.freq, before); // interactive mode changes nothing
        // An ASSERT rather than an EXPECT, because the loop below indexes both lists by the same
        // counter. A mismatch leaves the whole test, so later cases do not run.
        ASSERT_EQ(responder.Boxes().size(), c.boxes.size());
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(responder.Boxes()[i].title, c.boxes[i].title);
            EXPECT_EQ(responder.Boxes()[i].text, c.boxes[i].text);
            EXPECT_EQ(responder.Boxes()[i].buttons, c.boxes[i].buttons);
            EXPECT_EQ(responder.Boxes()[i].icon, c.boxes[i].icon);
        }
        // Leftover answers would mean that a question the case counts on was never asked.
        EXPECT_EQ(responder.PendingAnswers(), 0u);
    }
}

TEST_F(ValidationTest, SilentCorrections)
{
    // No answers are scripted: silent mode must not open a box, which the last line of the test
    // checks for all the calls.
    ScriptedResponder responder;

    // Restricted band: above the band when that stays in range, else below it.
    RadioSetup s = Radio(0, 0, 410000000);
    s.freq[2].RxFreq = 406050000;
    s.freq[3].TxFreq = 406000000;
    // The result does not tell whether the table changed. Restricted-band and pair corrections
    // still return -1, while range and raster corrections return 0.
    EXPECT_EQ(DidararIVSynthesizer::ValidateChannelFreqs(s.tune, s.freq, 16, false), -1);
    // Both hits move to 50 kHz above the upper edge: 406.1 + 0.05 = 406.15 MHz.
    EXPECT_EQ(s.freq[2].RxFreq, 406150000);
    EXPECT_EQ(s.freq[3].TxFreq, 406150000);
    // Puts the top of this range at 406.0 MHz, so 406.15 MHz is no longer available and the
    // channel goes 50 kHz below the lower edge, to 405.95 MHz.
    Point(0, 1, 2).RxFreq = 406000000;
    s = Radio(0, 1, 400000000);
    s.freq[2].RxFreq = 406050000;
    EXPECT_EQ(DidararIVSynthesizer::ValidateChannelFreqs(s.tune, s.freq, 16, false), -1);
    EXPECT_EQ(s.freq[2].RxFreq, 405950000);

    // Range: the first channel beyond 1.2 MHz is clamped and the validation ends.
    Point(0, 5, 1).RxFreq = 455000000;
    Point(0, 5, 2).RxFreq = 460000000;
    s = Radio(0, 5, 455000000);
    // Replaces the 455 MHz entries with the default table, whose upper channels lie beyond the
    // range set by the two points above.
    DidararIVSA7025::DefaultChannelFreqs(s.tune, s.freq);
    s.freq[14].TxFreq = 470002000; // off the raster, but the raster pass does not run
    EXPECT_EQ(DidararIVSynthesizer::ValidateChannelFreqs(s.tune, s.freq, 16, false), 0);
    // The first channel too far out is clamped to the top plus the margin: 460 + 1.2 = 461.2 MHz.
    // Index 13 stays at 463.025 MHz, although it is beyond that limit too.
    EXPECT_EQ(s.freq[12].RxFreq, 461200000);
    EXPECT_EQ(s.freq[13].RxFreq, 463025000);
    EXPECT_EQ(s.freq[14].TxFreq, 470002000);
    s = Radio(0, 5, 455000000);
    s.freq[6].TxFreq = 300000000;
    EXPECT_EQ(DidararIVSynthesizer::ValidateChannelFreqs(s.tune, s.freq, 16, false), 0);
    // The clamp at the bottom: 450 - 1.2 = 448.8 MHz.
    EXPECT_EQ(s.freq[6].TxFreq, 448800000);

    // Rasters: both directions of every channel are corrected.
    s = Radio(0, 5, 455000000);
    s.freq[1].RxFreq = 450002500;
    // 450.003 MHz is nearer to 450.005 than to 450.000 MHz, but the expected value is the lower
    // one: corrections go down, not to the nearest step.
    s.freq[1].TxFreq = 450003000;
    s.freq[9].TxFreq = 460001000;
    EXPECT_EQ(DidararIVSynthesizer::ValidateChannelFreqs(s.tune, s.freq, 16, false), 0);
    EXPECT_EQ(s.freq[1].RxFreq, 450000000);
    EXPECT_EQ(s.freq[1].TxFreq, 450000000);
    EXPECT_EQ(s.freq[9].TxFreq, 460000000);
    s = Radio(1, 4, 140000000);
    // The raster applies after adding 21.45 MHz to the receive frequency. 161.4525 MHz would be
    // the nearer step, but the value goes down to 161.445 MHz, and taking the offset off again
    // leaves 139.995 MHz.
    s.freq[0].RxFreq = 140001000; // 161.451 MHz -> 161.445 MHz on the 7.5 kHz raster
    EXPECT_EQ(DidararIVSynthesizer::ValidateChannelFreqs(s.tune, s.freq, 16, false), 0);
    EXPECT_EQ(s.freq[0].RxFreq, 139995000);

    // Splinter pairs follow the splinter side; nothing else changes.
    s = Radio(1, 6, 160000000, 2);
    // With two different special frequencies the receive side wins and transmit is set to
    // 154.45625 MHz. Where only one side is special, the other side takes its value, whichever
    // direction that is.
    s.freq[0].RxFreq = 154456250;
    s.freq[0].TxFreq = 154463750;
    s.freq[1].RxFreq = 154471250;
    s.freq[2].TxFreq = 173203750;
    EXPECT_EQ(DidararIVSynthesizer::ValidateChannelFreqs(s.tune, s.freq, 16, false), -1);
    EXPECT_EQ(s.freq[0].TxFreq, 154456250);
    EXPECT_EQ(s.freq[1].TxFreq, 154471250);
    EXPECT_EQ(s.freq[2].RxFreq, 173203750);

    EXPECT_TRUE(responder.Boxes().empty());
}

} // namespace
