// The thirty steps of the tuning wizard: which test or section each belongs to, its
// properties (transmit mode, adjust kind, reading) and the texts it shows (title, equipment
// directions, instruction) with this unit's frequencies and the tuning settings filled in.
//
// BuildTuneStep is the whole of what the wizard's ShowTestStep shows for a step; the window
// only writes the result into its labels.
#pragma once

#include "radio/radiotune.h"
#include "radio/radspecs.h"
#include "tuning/tunelimits.h"
#include "tuning/tunetypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// Everything a step's texts and properties are made of.
struct TuneStepInputs {
    std::int32_t currentStep = 0;
    std::int16_t tunePoint = TunePointHigh;
    std::int16_t calPoint = 0;
    std::array<RadSpecsPoint, 3> refChannels{};
    std::int32_t rxOffset = 0; // Hz
    std::int32_t txOffset = 0; // Hz
    ChannelRadioParms tuneChannel;
    std::int16_t boardRev = 0;
    PowerCalPoints powerCalPoints;
    RssiCalPoints rssiCalPoints;
    TuneLimits limits;
    float deviationLevel = 0.0f;
    std::int16_t deviationTolerance = 0;
    float sigGenDevLevel = 0.0f;
};

// What a step emphasises in the window: one test check box, or a section frame's caption.
enum class TuneEmphasis { None, Test, TxFrame, RxFrame, VerifyFrame };

struct TuneStepView {
    TuneEmphasis emphasis = TuneEmphasis::None;
    std::int32_t emphasisTest = TestNone; // with TuneEmphasis::Test
    std::int16_t txOnMode = TxModeOff;
    std::string adjustCaption;
    std::optional<std::string> adjustValue; // nullopt: the label keeps its text
    std::int16_t adjustKind = AdjustNone;
    std::string diagCaption;
    std::optional<std::string> diagValue;   // nullopt: the label keeps its text
    std::int16_t diagCode = DiagNone;
    std::string title;
    std::string directions;
    std::optional<std::string> description; // nullopt: the label keeps its text
};

namespace TuneSteps {

inline constexpr const char* CrLf = "\r\n";

// The view of a step 0..29; nullopt for any other step (nothing of the step is shown).
std::optional<TuneStepView> BuildTuneStep(const TuneStepInputs& inputs);

// The receive and transmit frequencies of the step's tune point with the offsets added (Hz);
// 0 for a tune point outside 0..2.
std::int32_t StepRxFreq(const TuneStepInputs& inputs);
std::int32_t StepTxFreq(const TuneStepInputs& inputs);

// The signal generator's frequency text beside a receive test frequency: 20 kHz above it for
// the 25 kHz bandwidth code, 10 kHz above it otherwise.
std::string SigGenFreqText(const ChannelRadioParms& channel, std::int32_t freq);

// The frequency near freq whose synthesizer fraction is one step for that modulus; freq
// itself when the computation fails.
std::int32_t FractionalTestFreq(const ChannelRadioParms& channel, std::int32_t freq,
                                std::int16_t modulus);

// The first step and tune point of a test (StartTest); step 0 and High for TestNone or any
// index outside 0..15.
struct TestStart {
    std::int32_t firstStep = TuneStepStart;
    std::int16_t tunePoint = TunePointHigh;
};
TestStart StartOfTest(std::int32_t test);

// The test a step belongs to (TestNone for the start page, step 1 and the introductions).
std::int32_t TestOfStep(std::int32_t step);

// The introduction step of a test's section: 2 for 0..7, 19 for 8..13, 26 for 14 and 15.
std::int32_t SectionStepOfTest(std::int32_t test);

} // namespace TuneSteps
