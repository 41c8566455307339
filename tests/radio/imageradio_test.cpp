// The radio routines on a whole parameter image.
#include "radiotest.h"

#include "radio/imageradio.h"
#include "scripted_responder.h"

namespace {

// Runs the channel routines on a complete ModemParmImage, where the model and version decide
// whether the channels beyond the first are checked.
class ImageRadioTest : public RadioModelTest {};

TEST_F(ImageRadioTest, ChannelsInUseFollowTheSixteenChannelGate)
{
    ScriptedResponder responder;
    ModemParmImage image;
    image.Tune.RadioType = 0;
    image.Tune.RadioRange = 5;
    DidararIVSA7025::DefaultChannelFreqs(image);
    EXPECT_EQ(image.Freq[15].RxFreq, 465025000);
    image.Freq[7].RxFreq = 100000000;

    image.Identity.modelCode = ModelCode::ZoruvurM; // a single-channel modem
    // The bad frequency at index 7 is ignored here: no error and no message box.
    EXPECT_EQ(DidararIVSynthesizer::ValidateChannelFreqs(image, true), -1);
    EXPECT_TRUE(responder.Boxes().empty());

    image.Identity.modelCode = ModelCode::ZoruvurMX;
    image.Identity.versionNumber = 221;
    // The result 23 equals 16 + 7, with the bad receive frequency at index 7.
    EXPECT_EQ(DidararIVSynthesizer::ValidateChannelFreqs(image, true), 23);
    ASSERT_EQ(responder.Boxes().size(), 1u);
    EXPECT_EQ(responder.LastBox().title, "Frequency Out Of Range!");

    ChannelRadioParms r;
    image.Freq[0].GainSet = 9;
    // The frequency comes from channel 3, but the gain comes from element 0; writing back reaches
    // element 15 too.
    DidararIVSynthesizer::GetChannelRadioParms(r, image, 3);
    EXPECT_EQ(r.RxFreq, 453025000);
    EXPECT_EQ(r.GainSet, 9);
    r.GainSet = 4;
    DidararIVSynthesizer::PutChannelRadioParms(image, r);
    EXPECT_EQ(image.Freq[15].GainSet, 4);
}

} // namespace
