// The thirty steps of the tuning wizard: properties, titles and the texts with the unit's
// frequencies and the tuning settings filled in.
#include "tuning/tunesteps.h"

#include "foundation/general.h"
#include "radio/fcsettings.h"
#include "radio/radionames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected texts are built with this as a std::string, so adding string literals on either side of
// it concatenates and multi-line texts can be compared whole.
const std::string CRLF = "\r\n";

// GoogleTest builds a new fixture object for each TEST_F, so a test may change `in` freely without
// affecting the others. Within one test the changes add up, which is why some blocks reset
// txOffset, tunePoint or calPoint before they go on.
class TuneStepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts are literal strings with a decimal point, such as 449.925000, so the
        // separators are fixed here instead of being left to the machine's locale.
        General::SetLocaleSeparators(".", "-");
        // Gives receive 440, 445 and 450 MHz and transmit 445, 450 and 455 MHz. The array index is
        // the tune point: the tests below expect 440 MHz receive at TunePointLow and 445 MHz at
        // TunePointMid. Receive and transmit differ at every point, so a text that takes the wrong
        // direction shows up.
        for (int p = 0; p < 3; ++p) {
            in.refChannels[static_cast<std::size_t>(p)].RxFreq = 440000000 + p * 5000000;
            in.refChannels[static_cast<std::size_t>(p)].TxFreq = 445000000 + p * 5000000;
        }
        in.tunePoint = TunePointMid;
        in.limits.tcxoTolerance = 200;
        in.limits.freqWarpTolerance = 100;
        in.limits.powerCalTolerance = 0.01f;
        in.limits.txPowerLevel = 5.0f;
        in.limits.txPowerTolerance = 0.1f;
        // Signal levels and RSSI points are raw values, and the texts show them less 130: 40
        // becomes -90 dBm and 80 becomes -50 dBm.
        in.limits.frontEndSigGenLevel = 40;
        in.limits.rxFcSigGenLevel = 80;
        in.limits.rxGainSigGenLevel = 80;
        in.limits.sigGenDevFreq = 1.0f;
        in.limits.testPointVoltageRev0 = 2.0f;
        in.limits.testPointVoltageRev1 = 3.0f;
        in.limits.verifyRssiTolerance = 3;
        in.limits.verifyPowerLevel = 5.0f;
        in.limits.verifyPowerTolerance = 0.2f;
        in.deviationLevel = 4.0f;
        in.deviationTolerance = 100;
        in.sigGenDevLevel = 4.0f;
        in.powerCalPoints.PowerPoint = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
        in.rssiCalPoints.RssiPoint = {0, 20, 40, 60, 70, 80};
    }

    // Leaves currentStep changed in the shared inputs and returns the view by value. A step that
    // yields nothing is recorded as a failure, but the default view handed back lets the test run
    // on and report the remaining steps too.
    TuneStepView Step(std::int32_t step)
    {
        in.currentStep = step;
        const auto view = TuneSteps::BuildTuneStep(in);
        EXPECT_TRUE(view.has_value()) << step;
        return view.value_or(TuneStepView{});
    }

    TuneStepInputs in;
};

TEST_F(TuneStepsTest, EveryStepHasItsTitleAndProperties)
{
    struct Row {
        const char* title;
        std::int16_t txOnMode;
        std::int16_t adjustKind;
        std::int16_t diagCode;
        std::int32_t test; // emphasised test, TestNone for none or a section frame
    };
    // The row index is the step number, so order matters. Keep one row per step: the compiler
    // rejects extra rows, but missing ones would be zero-filled and leave a null title.
    // Neighbouring rows with the same title and test differ only in txOnMode, zero first and then
    // the mode for that test, for example 3 for Mod Flatness and 1 for Deviation.
    const Row rows[TuneStepCount] = {
        {"Connect Modem to Computer and Supply Power.", 0, AdjustNone, DiagNone, TestNone},
        {"Getting Tune Parameters..", 0, AdjustNone, DiagNone, TestNone},
        {"Transmitter Tuning.", 0, AdjustNone, DiagNone, TestNone},
        {"TCXO Frequency Adjust.", 0, AdjustNone, DiagNone, TestTcxo},
        {"TCXO Frequency Adjust.", 5, AdjustNone, DiagNone, TestTcxo},
        {"TCXO Frequency Adjust.", 0, AdjustFreqWarp, DiagNone, TestFreqWarp},
        {"TCXO Frequency Adjust.", 5, AdjustFreqWarp, DiagNone, TestFreqWarp},
        {"Power Calibration.", 0, AdjustPower, DiagRawFwdPower, TestPowerCal},
        {"Power Calibration.", 5, AdjustPower, DiagRawFwdPower, TestPowerCal},
        {"Tx Power Adjust.", 0, AdjustPower, DiagFwdPower, TestPowerOut},
        {"Tx Power Adjust.", 5, AdjustPower, DiagFwdPower, TestPowerOut},
        {"Mod Flatness Test.", 0, AdjustModBalance, DiagNone, TestModBalance},
        {"Mod Flatness Test.", 3, AdjustModBalance, DiagNone, TestModBalance},
        {"Deviation Test.", 0, AdjustDeviation, DiagNone, TestDeviation},
        {"Deviation Test.", 1, AdjustDeviation, DiagNone, TestDeviation},
        {"Tx Fractional Compensation Modulus 8 Test.", 0, AdjustFc, DiagNone, TestTxFc8},
        {"Tx Fractional Compensation Modulus 8 Test.", 5, AdjustFc, DiagNone, TestTxFc8},
        {"Tx Fractional Compensation Modulus 5 Test.", 0, AdjustFc, DiagNone, TestTxFc5},
        {"Tx Fractional Compensation Modulus 5 Test.", 5, AdjustFc, DiagNone, TestTxFc5},
        {"Receiver Tests.", 0, AdjustNone, DiagNone, TestNone},
        {"Auto Front-End Test.", 0, AdjustNone, DiagNone, TestAutoFrontEnd},
        {"Manual Front-End Test.", 0, AdjustFrontEnd, DiagRssi, TestFrontEnd},
        {"Rx Fractional Compensation Modulus 8 Test.", 0, AdjustFc, DiagRssi, TestRxFc8},
        {"Rx Fractional Compensation Modulus 5 Test.", 0, AdjustFc, DiagRssi, TestRxFc5},
        {"Rx Gain Test.", 0, AdjustRxGain, DiagRssi, TestRxGain},
        {"RSSI Calibration.", 0, AdjustNone, DiagRawRssi, TestRssiCal},
        {"Verify Tests.", 0, AdjustNone, DiagNone, TestNone},
        {"RSSI Verification.", 0, AdjustNone, DiagRssi, TestRssiCalVerify},
        {"Tx Power Cal Verification.", 0, AdjustNone, DiagFwdPower, TestPowerCalVerify},
        {"Tx Power Cal Verification.", 5, AdjustNone, DiagFwdPower, TestPowerCalVerify},
    };
    for (std::int32_t step = 0; step < TuneStepCount; ++step) {
        const Row& row = rows[step];
        const TuneStepView view = Step(step);
        EXPECT_EQ(view.title, row.title) << step;
        EXPECT_EQ(view.txOnMode, row.txOnMode) << step;
        EXPECT_EQ(view.adjustKind, row.adjustKind) << step;
        EXPECT_EQ(view.diagCode, row.diagCode) << step;
        // emphasisTest is looked at only when the emphasis is on a test. Section steps emphasise a
        // frame instead, so they count as TestNone here and are checked separately after the loop.
        EXPECT_EQ(view.emphasis == TuneEmphasis::Test ? view.emphasisTest : TestNone, row.test) << step;
        // TestOfStep must agree with the view built for the same step, so both are held to the
        // same column.
        EXPECT_EQ(TuneSteps::TestOfStep(step), row.test) << step;
    }
    EXPECT_EQ(Step(2).emphasis, TuneEmphasis::TxFrame);
    EXPECT_EQ(Step(19).emphasis, TuneEmphasis::RxFrame);
    EXPECT_EQ(Step(26).emphasis, TuneEmphasis::VerifyFrame);

    // Valid steps run from 0 to 29, so 30 and -1 are the nearest values outside on each side.
    // BuildTuneStep is called directly because Step() would report the expected empty result as a
    // failure.
    in.currentStep = 30;
    EXPECT_FALSE(TuneSteps::BuildTuneStep(in).has_value());
    in.currentStep = -1;
    EXPECT_FALSE(TuneSteps::BuildTuneStep(in).has_value());
}

TEST_F(TuneStepsTest, DirectionsAndDescriptions)
{
    TuneStepView v = Step(0);
    EXPECT_EQ(v.directions, "Equipment Need:" + CRLF +
                                "Power Supply, 5 Watt RF Pad, Modulation Analyzer, Signal Generator, IFR, .....");
    EXPECT_EQ(v.description, "When Ready to Proceed with Tx and Rx Tuning," + CRLF + "Hit Start/OK to Continue.");
    EXPECT_EQ(v.adjustValue, "0");
    EXPECT_EQ(v.diagValue, "0");

    // The tune point's frequency with the offset, in MHz.
    in.txOffset = -75000;
    // Transmit at the middle point is 450000000 Hz, and the offset of -75000 makes it 449925000
    // Hz, shown as 449.925000 MHz.
    v = Step(4);
    EXPECT_EQ(v.directions, "Connect Radio to Modulation Analyzer or Frequency Counter." + CRLF + CRLF +
                                "Tx Frequency = 449.925000 MHz");
    EXPECT_EQ(v.description, "Adjust TCXO Tx Frequency to 449.925000 MHz, +/- 200 Hz." + CRLF + CRLF +
                                 "Hit OK when Finished.");
    // Absent is not the same as zero: step 0 also has AdjustNone and DiagNone, yet it gives "0"
    // for both values.
    EXPECT_FALSE(v.adjustValue.has_value());
    EXPECT_FALSE(v.diagValue.has_value());
    // Step 29 shows the same frequency in whole hertz.
    v = Step(29);
    EXPECT_EQ(v.directions, "Connect Radio to Power Meter." + CRLF + CRLF + "Tx Frequency = 449925000");
    EXPECT_EQ(v.description, "Verify that the Tx Power Out is 5.0 W +/- 0.2 W." + CRLF + CRLF +
                                 "Hit OK when Finished.");

    // A tolerance below the decimal shown rounds away.
    in.calPoint = 2;
    // calPoint counts from zero, so 2 picks the third power point, 3.0 W. The tolerance of 0.01 W
    // has one decimal in the text and so reads 0.0 W.
    v = Step(8);
    EXPECT_EQ(v.description, "Adjust (PgUp/PgDn) the Power Adj for a Tx Power Out of 3.0 W +/- 0.0 W." +
                                 CRLF + CRLF + "Hit OK when Finished.");
    EXPECT_EQ(Step(7).diagValue, "0.0 W");

    // The potentiometer of the power steps by deck type.
    for (const auto& [type, pot] : {std::pair{0, "R535"}, std::pair{1, "R535"}, std::pair{2, "R525"}}) {
        in.tuneChannel.RadioType = type;
        EXPECT_NE(Step(7).description->find(std::string("Make sure that ") + pot + " is at Max Position."),
                  std::string::npos) << type;
        EXPECT_NE(Step(9).description->find(pot), std::string::npos) << type;
    }

    // Front-end and verification levels on the raw scale, shown in dBm.
    in.txOffset = 0;
    // Low selects the 440 MHz receive channel, and the front-end level of 40 reads as 40 - 130 =
    // -90 dBm.
    in.tunePoint = TunePointLow;
    EXPECT_EQ(Step(21).directions,
              "Set Signal Generator to 440.000000 MHz and -90 dBm Level to the Antenna Jack.");
    in.tunePoint = TunePointMid;
    // The third RSSI point is 40, again -90 dBm. The tolerance of 3 is a difference, so it is
    // shown as it stands, without the 130 taken off.
    in.calPoint = 2;
    v = Step(27);
    EXPECT_EQ(v.directions, "Set Signal Generator to 445.000000 MHz, -90 dBm and No Modulation to the Antenna Jack.");
    EXPECT_EQ(v.description, "Verify the Modem is reading back -90 dBm +/- 3 dBm." + CRLF + CRLF + "Hit OK when Finished.");
    // No reading has been put into the inputs, and a raw value of zero lands at the bottom of the
    // scale, 0 - 130.
    EXPECT_EQ(v.diagValue, "-130 dBm");
}

TEST_F(TuneStepsTest, ModulationBalanceTextsByTunePointAndDeck)
{
    const std::string pgUpPgDn =
        "Adjust (PgUp/PgDn) the Mod Adj for Best Square Wave with minimal Rounding and Over-Shoot.";
    in.tunePoint = TunePointMid;
    in.tuneChannel.RadioType = 0;
    EXPECT_EQ(Step(12).description,
              "Adjust R827 on the RF board for 1.5 V-DC." + CRLF +
                  "Adjust R825 on the RF board for Best Square Wave with minimal Rounding and Over-Shoot.");
    in.tuneChannel.RadioType = 2;
    EXPECT_EQ(Step(12).description, "Adjust R818 on the RF board for 1.5 V-DC." + CRLF + pgUpPgDn);
    // A deck type without a text of its own gives no description at the middle point, rather than
    // an empty or borrowed one.
    in.tuneChannel.RadioType = 7;
    EXPECT_FALSE(Step(12).description.has_value());
    // The deck type is still 7 here, which shows that the low point's text does not need a known
    // type.
    in.tunePoint = TunePointLow;
    EXPECT_EQ(Step(12).description, pgUpPgDn + CRLF + CRLF + "Hit OK when Finished.");
}

TEST_F(TuneStepsTest, ReceiverGainTargetByBoardRevision)
{
    in.boardRev = 0;
    EXPECT_NE(Step(24).description->find("voltage of 2.00 Vp-p (0.707 Vrms) at TP1."), std::string::npos);
    // Revision -1 must get the same 3.00 V target as revision 1, not the one for revision 0. The
    // Vrms figure is the peak-to-peak voltage divided by 2√2: 2.00 gives 0.707 and 3.00 gives
    // 1.061.
    for (const std::int16_t rev : {std::int16_t{1}, std::int16_t{-1}}) {
        in.boardRev = rev;
        EXPECT_NE(Step(24).description->find("voltage of 3.00 Vp-p (1.061 Vrms) at TP1."), std::string::npos);
    }
    EXPECT_NE(Step(24).directions.find(", -50 dBm Signal Level, 4.0 kHz Modulation and 1.0 kHzTone."),
              std::string::npos);
}

TEST_F(TuneStepsTest, FractionalTestFrequenciesAndTheSignalGeneratorBesideThem)
{
    in.tuneChannel.RadioType = 1;
    in.tuneChannel.RadioRange = 2;
    in.tunePoint = TunePointLow;
    for (const std::int32_t chanBW : {0, 1, 2}) {
        in.tuneChannel.ChanBW = chanBW;
        for (const auto& [step, modulus] : {std::pair{22, 8}, std::pair{23, 5}}) {
            std::int16_t m = static_cast<std::int16_t>(modulus);
            // The expected frequency comes from the synthesizer's own function, fed with the low
            // point's 440 MHz receive frequency. The test therefore checks that the step passes
            // the right channel, frequency and modulus and adds the right spacing, not the
            // function's arithmetic.
            const std::int32_t test =
                DidararIVSynthesizer::FractionalTestFreq(in.tuneChannel, 440000000, m);
            // The generator is set above the test frequency by 20 kHz for ChanBW 0 and by 10 kHz
            // for 1 and 2.
            const std::int32_t beside = chanBW == 0 ? 20000 : 10000;
            EXPECT_NE(Step(step).directions.find(
                          "Set Signal Generator to " +
                          RadioGeneral::FormatMHzUnit(test + beside) + " and -50 dBm Level"),
                      std::string::npos)
                << step << " " << chanBW;
        }
    }
    // The transmit step is compared with a channel that has TxSelect set and with the low point's
    // 445 MHz transmit frequency. No spacing is added, since the text names the test frequency
    // itself.
    in.tuneChannel.TxSelect = true;
    std::int16_t m8 = 8;
    const std::int32_t tx8 = DidararIVSynthesizer::FractionalTestFreq(in.tuneChannel, 445000000, m8);
    EXPECT_NE(Step(16).directions.find("Tx Frequency = " + RadioGeneral::FormatMHzUnit(tx8)),
              std::string::npos);
}

TEST(TuneStepTables, StartOfEachTestAndItsSection)
{
    // Indexed by test number, each pair holds the first step and the tune point to begin at. Where
    // a test has two steps, the first is the one with txOnMode 0, so test 0 starts at step 3 and
    // not 4.
    const std::pair<std::int32_t, std::int16_t> starts[TuneTestCount] = {
        {3, 1}, {5, 1}, {7, 1}, {9, 0}, {11, 1}, {13, 1}, {15, 0}, {17, 0},
        {20, 0}, {21, 0}, {22, 0}, {23, 0}, {24, 1}, {25, 1}, {27, 1}, {28, 1}};
    for (std::int32_t test = 0; test < TuneTestCount; ++test) {
        const TuneSteps::TestStart start = TuneSteps::StartOfTest(test);
        EXPECT_EQ(start.firstStep, starts[test].first) << test;
        EXPECT_EQ(start.tunePoint, starts[test].second) << test;
        // The sections split where the first steps pass a section step: test 7 starts at step 17
        // and belongs to 2, test 8 starts at 20 and belongs to 19, and test 14 starts at 27 and
        // belongs to 26.
        EXPECT_EQ(TuneSteps::SectionStepOfTest(test), test < 8 ? 2 : test < 14 ? 19 : 26) << test;
    }
    // TestNone is a valid argument and leads back to the start of the wizard.
    EXPECT_EQ(TuneSteps::StartOfTest(TestNone).firstStep, TuneStepStart);
    EXPECT_EQ(TuneSteps::StartOfTest(TestNone).tunePoint, TunePointHigh);
}

} // namespace
