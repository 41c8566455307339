/*
 * Checks what is taken over when one modem parameter set is merged into another. The fixture
 * builds two sets of the same radio type and range: unit, the modem's own, and user, filled with
 * values that are easy to tell apart. The merge tests put user, or an altered form of it, into a
 * copy of unit and compare the result with both. A merge returns its findings as text, empty when
 * the sets fit, and ConfirmMerge turns such text into a message box and a yes or no.
 * ProductionMode is a global that changes both steps.
 */
#include "params/merges.h"

#include "foundation/modes.h"
#include "params/devicelists.h"
#include "params/factorydefaults.h"
#include "params/radiostartup.h"
#include "paramstest.h"
#include "radio/synthesizer.h"
#include "scripted_responder.h"

#include <QTemporaryDir>
#include <algorithm>
#include <vector>
#include <gtest/gtest.h>

using namespace DidararIVSpecial;

namespace {

// Puts the global back when it goes out of scope, also when a failed ASSERT leaves the test early.
// Scopes nest: an inner one saves the value the outer one set, so they must end in reverse order,
// as local variables do.
struct ScopedProductionMode {
    explicit ScopedProductionMode(bool on) : saved(ProductionMode) { ProductionMode = on; }
    ~ScopedProductionMode() { ProductionMode = saved; }
    bool saved;
};

class ParamsMerges : public ::testing::Test {
protected:
    void SetUp() override
    {
        QTemporaryDir dir;
        InitRadioData(paramstest::PathIn(dir, "radspecs.cfg"));
        unit = Image(0, 5);
        unit.Identity = paramstest::AllFeatures();
        unit.Identity.serialNumber = 1111;
        unit.ListParms.packetsSent = 42;
        user = Image(0, 5);
        user.Identity = paramstest::AllFeatures();
        user.Identity.serialNumber = 2222;
        user.Identity.shortId = 9;
        user.Identity.comment = "user";
        for (int n = 0; n < ChannelCount; ++n) {
            // The numbers make each channel and direction recognisable: channel 3 receives on
            // 460.3 MHz and transmits on 465.3 MHz.
            ChannelFreqEntry& c = user.Freq[static_cast<std::size_t>(n)];
            c.RxFreq = 460000000 + n * 100000;
            c.TxFreq = 465000000 + n * 100000;
            c.UserPwrSet = 100;
            c.FreqWarpAdj = 7;
            c.DevAdj = 80;
        }
        user.Tune.FrontAdj = {1, 2, 3};
        user.Dev0.TxTimeout = 12;
        user.Dev0.OriginAddress = 200;
    }

    static ModemParmImage Image(std::int32_t type, std::int32_t range)
    {
        ModemParmImage image;
        // Type and range go in first, because DefaultParmImage finds them in the image and has no
        // argument for them.
        image.Tune.RadioType = type;
        image.Tune.RadioRange = range;
        DefaultParmImage(image, true);
        return image;
    }

    ScopedProductionMode field{false};
    ModemParmImage unit;
    ModemParmImage user;
};

} // namespace

TEST_F(ParamsMerges, CompatibleSetsGiveNoText)
{
    // The unary plus turns each capture-free lambda into a plain function pointer. Without it the
    // four would have different types and could not share one list. The wrappers also supply the
    // extra argument of the second and fourth merge.
    for (auto* merge : {+[](ModemParmImage& d, const ModemParmImage& s) { return MergeParmsFromFile(d, s); },
                        +[](ModemParmImage& d, const ModemParmImage& s) { return MergeParmsFromFile2(d, s, false); },
                        +[](ModemParmImage& d, const ModemParmImage& s) { return MergeParmsFromFile3(d, s); },
                        +[](ModemParmImage& d, const ModemParmImage& s) { return MergeParmsFromFile4(d, s, false); }}) {
        ModemParmImage dst = unit;
        EXPECT_EQ(merge(dst, user), "");
        // The unit's firmware identity and counters stay.
        EXPECT_EQ(dst.Identity.serialNumber, 1111u);
        EXPECT_EQ(dst.ListParms.packetsSent, 42);
        EXPECT_DOUBLE_EQ(dst.Identity.versionNumber, unit.Identity.versionNumber);
    }
}

// The restore after firmware programming: the whole kept set but the unit's firmware identity.
TEST_F(ParamsMerges, RestoreCarriesEveryDeviceParameter)
{
    user.Dev0.CsmaTimerMin = 7;
    user.Dev0.ErrorAlertDuration = 9;
    user.Dev1.EchoInput = !unit.Dev1.EchoInput;
    user.Dev2.DataForwardTimer = 4;
    user.Cwid = {45, "PUMP7"};
    ModemParmImage dst = unit;
    EXPECT_EQ(MergeParmsForRestore(dst, user), "");
    EXPECT_EQ(dst.Dev0, user.Dev0);
    EXPECT_EQ(dst.Dev1, user.Dev1);
    EXPECT_EQ(dst.Dev2, user.Dev2);
    // The comparison covers whole channels, so the adjustments are restored as well: FreqWarpAdj 7
    // and DevAdj 80, which MergeParmsFromFile leaves as the unit has them.
    EXPECT_EQ(dst.Freq, user.Freq);
    EXPECT_EQ(dst.Table, user.Table);
    EXPECT_EQ(dst.Cwid, user.Cwid);
    EXPECT_EQ(dst.Identity.comment, "user");
    EXPECT_EQ(dst.Identity.shortId, 9);
    EXPECT_EQ(dst.Identity.serialNumber, 1111u);
    EXPECT_EQ(dst.ListParms.packetsSent, 42);
}

TEST_F(ParamsMerges, CompatibilityFindings)
{
    user.Dev0.OriginAddress = 300;
    ModemParmImage dst = unit;
    dst.Identity = paramstest::NoFeatures();
    // The finding depends on the receiving unit's features: 300 is reported when it has none and
    // passes without text when it has them all. The merged set holds 300 in both cases.
    EXPECT_EQ(MergeParmsFromFile(dst, user), "Short ID Setting is too large.  It will be truncated\r\n");
    EXPECT_EQ(dst.Dev0.OriginAddress, 300);
    dst = unit;
    EXPECT_EQ(MergeParmsFromFile(dst, user), "");
    EXPECT_EQ(dst.Dev0.OriginAddress, 300);

    user.Dev0.OriginAddress = 200;
    user.Tune.ChanBW = 2;
    dst = unit;
    EXPECT_EQ(MergeParmsFromFile(dst, user), "Channel Bandwidth Settings are NOT Compatible.\r\n");
    // Outside production a bandwidth that does not fit is reported and the unit keeps its own;
    // MergeParmsFromFile3 takes the source's 2.
    EXPECT_EQ(dst.Tune.ChanBW, unit.Tune.ChanBW);
    dst = unit;
    MergeParmsFromFile3(dst, user);
    EXPECT_EQ(dst.Tune.ChanBW, 2);

    user.Tune.RadioType = 1;
    user.Tune.RadioRange = 6;
    dst = unit;
    EXPECT_EQ(MergeParmsFromFile2(dst, user, false),
              "Channel Bandwidth Settings are NOT Compatible.\r\nRadio Type Settings are NOT Compatible.\r\n"
              "Radio Range Settings are NOT Compatible.\r\n");
    // In production the same three differences are announced as changes, and the radio type and
    // model code are taken over.
    ScopedProductionMode production(true);
    dst = unit;
    EXPECT_EQ(MergeParmsFromFile(dst, user),
              "Channel Bandwidth Setting is to be changed.\r\nRadio Type Setting is to be changed.\r\n"
              "Radio Range Setting is to be changed.\r\n");
    EXPECT_EQ(dst.Tune.RadioType, 1);
    EXPECT_EQ(dst.Identity.modelCode, user.Identity.modelCode);
}

TEST_F(ParamsMerges, WhatEachMergeCarries)
{
    user.Cwid.idText.clear();
    user.Dev0.MasterMode = true;
    user.Dev1.DcdSwitched = false;

    ModemParmImage copy = unit;
    MergeParmsFromFile(copy, user);
    // An empty CWID text comes out of the merge as one blank.
    EXPECT_EQ(copy.Cwid.idText, " ");
    EXPECT_EQ(copy.Identity.shortId, 9);
    EXPECT_EQ(copy.Identity.comment, "user");
    EXPECT_EQ(copy.Freq[3].RxFreq, user.Freq[3].RxFreq);  // straight in a copy
    EXPECT_EQ(copy.Freq[3].FreqWarpAdj, unit.Freq[3].FreqWarpAdj);
    EXPECT_EQ(copy.Freq[3].DevAdj, unit.Freq[3].DevAdj);
    EXPECT_EQ(copy.Tune.FrontAdj, unit.Tune.FrontAdj);
    EXPECT_TRUE(copy.Dev0.MasterMode);
    EXPECT_EQ(copy.Dev0.TxTimeout, 12);

    ModemParmImage program = unit;
    MergeParmsFromFile2(program, user, false);
    EXPECT_EQ(program.Identity.shortId, unit.Identity.shortId);
    EXPECT_FALSE(program.Dev0.MasterMode);
    // The unit keeps its remote role while the set comes from a master, so the directions swap: it
    // listens on 465.3 MHz, where the master transmits, and sends on 460.3 MHz. MergeParmsFromFile
    // took over the master role as well and therefore copied them straight.
    EXPECT_EQ(program.Freq[3].RxFreq, user.Freq[3].TxFreq);  // master set into a remote: crossed
    EXPECT_EQ(program.Freq[3].TxFreq, user.Freq[3].RxFreq);
    EXPECT_EQ(program.Freq[3].FreqWarpAdj, unit.Freq[3].FreqWarpAdj);
    program = unit;
    // The last argument decides whether the frequency warp comes along: with false the unit kept
    // its own, with true it gets 7.
    MergeParmsFromFile2(program, user, true);
    EXPECT_EQ(program.Freq[3].FreqWarpAdj, 7);

    ModemParmImage all = unit;
    user.Table.TablesValid = true;
    user.Table.PwrTableID = 5;
    user.Unread.Table = false; // tables of the set's own, as a read leaves them
    MergeParmsFromFile3(all, user);
    EXPECT_EQ(all.Tune.FrontAdj, user.Tune.FrontAdj);
    EXPECT_EQ(all.Freq[3].DevAdj, 80);
    EXPECT_EQ(all.Table, user.Table);
    EXPECT_EQ(all.Identity.serialNumber, 1111u);

    ModemParmImage zova = unit;
    zova.Identity.comment = "unit";
    // With true the unit's comment stays; with false, in the second call, the source's replaces
    // it. DcdSwitched is false after both calls although the source has true in the second, so a
    // true from the source is not carried.
    MergeParmsFromFile4(zova, user, true);
    EXPECT_EQ(zova.Identity.comment, "unit");
    EXPECT_EQ(zova.Dev2.DteBaudRate, 15);
    EXPECT_FALSE(zova.Dev1.DcdSwitched);
    EXPECT_EQ(zova.Dev0.PacketLength, 192);
    EXPECT_EQ(zova.Dev0.AckWaitTimerMin, 3);
    EXPECT_EQ(zova.Freq[3].RxFreq, user.Freq[3].TxFreq);
    user.Dev1.DcdSwitched = true;
    MergeParmsFromFile4(zova, user, false);
    EXPECT_EQ(zova.Identity.comment, "user");
    EXPECT_FALSE(zova.Dev1.DcdSwitched);
}

// Values the source's read did not include stay the unit's in every merge, and never go
// into a changed list, until the operator edits them.
TEST_F(ParamsMerges, UnreadValuesOfTheSourceAreNotWrittenUntilEdited)
{
    unit.Identity.comment = "Unit's own";
    unit.Cwid = {30, "ABC123"};
    unit.Table.TablesValid = true;
    unit.Table.PwrTableID = 3;
    user.Identity.comment = "";
    // An empty comment is a valid value, so the mark, not the text, says that it was not read.
    user.Unread.Comment = true;
    user.Cwid = {0, ""};
    user.Table.PwrTableID = 5;
    user.Unread.Cwid = true;
    user.Unread.Table = true;
    user.Unread.Devices[0].set(31); // TxTimeout, 12 in the user's set
    // If both sets held the same time-out, the parameter would be missing from the changed list
    // anyway and the test would prove nothing.
    ASSERT_NE(user.Dev0.TxTimeout, unit.Dev0.TxTimeout);
    // Lists by number the device 0 parameters in which the merged set differs from the unit;
    // parameter 31 shows up only if the merge changed TxTimeout.
    auto changedNumbers = [this](const ModemParmImage& merged) {
        ParmList list;
        DidararIVParms::EncodeChangedDev0Parms(list, merged, unit);
        std::vector<int> numbers;
        for (const ParmPair& pair : list)
            numbers.push_back(pair.parmNumber);
        return numbers;
    };

    for (auto* merge : {+[](ModemParmImage& d, const ModemParmImage& s) { MergeParmsFromFile(d, s); },
                        +[](ModemParmImage& d, const ModemParmImage& s) { MergeParmsFromFile2(d, s, false); },
                        +[](ModemParmImage& d, const ModemParmImage& s) { MergeParmsFromFile3(d, s); },
                        +[](ModemParmImage& d, const ModemParmImage& s) { MergeParmsFromFile4(d, s, false); }}) {
        ModemParmImage merged = unit;
        merge(merged, user);
        EXPECT_EQ(merged.Identity.comment, unit.Identity.comment);
        EXPECT_EQ(merged.Cwid, unit.Cwid);
        EXPECT_EQ(merged.Table, unit.Table);
        const std::vector<int> numbers = changedNumbers(merged);
        EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 31), 0);
    }

    // The operator changes the comment, the CWID and the transmit time-out: they are the
    // operator's now.
    ModemParmImage edited = user;
    edited.Identity.comment = "Typed";
    edited.Cwid = {10, "XYZ"};
    edited.Dev0.TxTimeout = 20;
    // Compares the edited set with the one before the edit and clears the mark of a value that
    // changed. The tables were not touched, so their mark stays although the other three go.
    DidararIVParms::NoteEditedValues(edited, user);
    EXPECT_FALSE(edited.Unread.Comment);
    EXPECT_FALSE(edited.Unread.Cwid);
    EXPECT_TRUE(edited.Unread.Table);
    EXPECT_FALSE(edited.Unread.Devices[0].test(31));
    ModemParmImage merged = unit;
    MergeParmsFromFile(merged, edited);
    EXPECT_EQ(merged.Identity.comment, "Typed");
    EXPECT_EQ(merged.Cwid, (CwidParameters{10, "XYZ"}));
    const std::vector<int> numbers = changedNumbers(merged);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 31), 1);
}

TEST_F(ParamsMerges, SourceWithoutSixteenChannelsCarriesChannelZeroOnly)
{
    user.Identity = paramstest::Identity(4, 1, 5);  // every Zoruvur-Zova
    ModemParmImage expected = unit;
    // Channels 1 to 15 are expected to hold the defaults for the unit's own radio type and range,
    // so they are worked out here from its Tune.
    DidararIVSA7025::DefaultChannelFreqs(expected.Tune, expected.Freq);
    ModemParmImage dst = unit;
    // An impossible frequency of 1 Hz in channel 9 shows that the merge refills the other channels
    // rather than leaving them alone.
    dst.Freq[9].RxFreq = 1;
    MergeParmsFromFile(dst, user);
    EXPECT_EQ(dst.Freq[0].RxFreq, user.Freq[0].RxFreq);
    EXPECT_EQ(dst.Freq[0].UserPwrSet, 100);
    for (int n = 1; n < ChannelCount; ++n) {
        EXPECT_EQ(dst.Freq[static_cast<std::size_t>(n)].RxFreq, expected.Freq[static_cast<std::size_t>(n)].RxFreq);
        EXPECT_EQ(dst.Freq[static_cast<std::size_t>(n)].UserPwrSet, 255);
    }
}

TEST_F(ParamsMerges, ReadSetIntoTheTestRecord)
{
    ModemParmImage read = unit;
    read.Tune.RadioType = 1;
    read.Tune.RadioRange = 6;
    read.Tune.FrontAdj = {11, 12, 13};
    read.Freq[0].GainAdj = 140;
    read.Freq[0].FreqWarpAdj = -9;
    read.Table.RssiTempTable[RssiTempCell(2, 3)] = 77;
    read.Table.PwrTable.fill(0);
    // All other cells are zero, so the value 10 forms a single run, and the power point below
    // comes out as its middle count, (12 + 14) / 2 = 13.
    for (int i = 12; i <= 14; ++i)
        read.Table.PwrTable[static_cast<std::size_t>(i)] = 10;  // 1.0 W at counts 12..14

    RadSpecs specs = WorkingRadSpecs;
    const RadSpecs before = specs;
    CopyRadioToTransceiver(specs, read);
    EXPECT_EQ(specs.RadioType, 1);
    EXPECT_EQ(specs.FrontEndDacAdj, (std::array<std::int16_t, 3>{11, 12, 13}));
    EXPECT_EQ(specs.RxGain, 140);
    EXPECT_EQ(specs.FrequencyWarp, -9);
    EXPECT_EQ(specs.PowerCalPoints.AdPoint[0], 13);
    EXPECT_EQ(specs.RssiTempComp.RssiTempTable[2][3], 77);
    // From here on come the parts that a read set must leave alone: the band table, the power and
    // RSSI points and RxGainVpp.
    EXPECT_EQ(specs.BandTable, before.BandTable);
    EXPECT_EQ(specs.PowerCalPoints.PowerPoint, before.PowerCalPoints.PowerPoint);
    EXPECT_EQ(specs.RssiCalPoints.RssiPoint, before.RssiCalPoints.RssiPoint);
    EXPECT_EQ(specs.RxGainVpp, before.RxGainVpp);
}

TEST_F(ParamsMerges, Prompts)
{
    ScriptedResponder responder;
    EXPECT_TRUE(ConfirmMerge("", MergePrompt::A));
    EXPECT_TRUE(responder.Boxes().empty());

    // Outside production a finding ends the job after its box.
    EXPECT_FALSE(ConfirmMerge("Radio Type Settings are NOT Compatible.\r\n", MergePrompt::A));
    ASSERT_EQ(responder.Boxes().size(), 1u);
    EXPECT_EQ(responder.LastBox().text, "Radio Type Settings are NOT Compatible.\r\n");
    EXPECT_EQ(responder.LastBox().title, "Programming Alert!");
    EXPECT_EQ(responder.LastBox().buttons, Platform::MsgButtons::OK);
    EXPECT_EQ(responder.LastBox().icon, Platform::MsgIcon::None);

    responder.Answer(Platform::MsgResult::Cancel);
    // Prompt B asks outside production too, and the answer decides. Prompt A does so only in
    // production, as the block below shows; otherwise its box has just an OK button and the result
    // is false.
    EXPECT_FALSE(ConfirmMerge("x\r\n", MergePrompt::B));
    EXPECT_EQ(responder.LastBox().text, "x\r\nDo you want to Proceed?");
    EXPECT_EQ(responder.LastBox().buttons, Platform::MsgButtons::OKCancel);
    responder.Answer(Platform::MsgResult::OK);
    EXPECT_TRUE(ConfirmMerge("x\r\n", MergePrompt::B));
    {
        ScopedProductionMode production(true);
        responder.Answer(Platform::MsgResult::OK);
        EXPECT_TRUE(ConfirmMerge("y\r\n", MergePrompt::A));
        EXPECT_EQ(responder.LastBox().text, "y\r\nDo you want to Proceed?");
    }

    ModemParmImage merged = unit;
    EXPECT_TRUE(ConfirmUnitTypeChange(merged, unit));
    merged.Dev0.MasterMode = !unit.Dev0.MasterMode;
    responder.Answer(Platform::MsgResult::Cancel);
    EXPECT_FALSE(ConfirmUnitTypeChange(merged, unit));
    EXPECT_EQ(responder.LastBox().text,
              "You are changing the Unit Type (Master/Remote Status)!\r\nDo you want to Proceed?");
    // A leftover answer would mean that one of the boxes expected above did not appear.
    EXPECT_EQ(responder.PendingAnswers(), 0u);
}
