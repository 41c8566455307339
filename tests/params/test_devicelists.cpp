/*
 * Device settings are coded as lists of parameter number and value pairs, and both directions are
 * checked. An encoder rebuilds the list it is given from an image, and the value it returns, where
 * checked, is the index of the last pair. A decoder applies pairs to an existing image, whose
 * Identity and Tune must be right beforehand: model features and channel bandwidth decide which
 * parameters count and how some are coded. RichImage supplies the settings, and the small helpers
 * build and search lists.
 */
#include "params/devicelists.h"

#include "paramstest.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace DidararIVParms;
using paramstest::AllFeatures;
using paramstest::NoFeatures;

namespace {

ParmList Pairs(std::initializer_list<std::pair<int, int>> pairs)
{
    ParmList list;
    for (auto [n, v] : pairs)
        list.push_back({static_cast<std::int16_t>(n), static_cast<std::int16_t>(v)});
    return list;
}

std::vector<int> Numbers(const ParmList& list)
{
    std::vector<int> numbers;
    for (const ParmPair& p : list)
        numbers.push_back(p.parmNumber);
    return numbers;
}

// The first match counts. An absent parameter gives -999, which no pair in these lists carries, so
// the same call also tests for presence.
int ValueOf(const ParmList& list, int number)
{
    for (const ParmPair& p : list)
        if (p.parmNumber == number)
            return p.parmValue;
    return -999;
}

// An image whose device fields all hold distinct, codable values.
ModemParmImage RichImage(const ModemIdentity& identity)
{
    ModemParmImage im;
    im.Identity = identity;
    im.Tune.ChanBW = 1;
    Device0Parms& d = im.Dev0;
    d.MaxTxRetries = 15; d.MinTxRetries = 1; d.LoopBack = 2;
    // Turn-on is sent as the sum 10 + 7 = 17 and split again at a base, which is 10 for the
    // bandwidth and rate used here. A TxTurnOn other than 10 would not survive the round trip.
    d.TxTurnOn = 10; d.ExtendedTxTurnOn = 7; d.TxTurnOff = 5; d.TxTurnOnResolution = 3;
    d.TxInhibit = true; d.TxSenseActiveLow = false; d.FastPeakDetectTime = 6; d.NetBaudRate = 8;
    d.TurnOnDebounce = 2; d.Scrambler = true; d.Inverter = false; d.SendScrambledFlags = true;
    d.AckWaitTimerMin = 9; d.AckWaitTimerRange = 7; d.CsmaTimerMin = 3; d.CsmaTimerRange = 31;
    d.ErrorAlertDuration = 75; d.TxTimeout = 30; d.BeaconInterval = 1;
    d.CsmaMode = true; d.CsmaModeForAcks = false; d.CsmaDiscardMode = true; d.MasterMode = true;
    d.FullDuplex = false; d.TxDiagnostics = true; d.SelectiveDataDelivery = true;
    d.MaxQueueLength = 15; d.MinQueueLength = 12; d.MinFreeQueueLength = 5; d.OriginAddress = 700;
    d.SwitchMode = 4; d.BroadcastRxAddress = 255; d.PacketLength = 32; d.NumberOfBuffers = 175;
    d.TemperatureCheckTimer = 1; d.SuspendPeriod = 11; d.SleepCount1 = 12; d.SleepCount2 = 13;
    d.SleepCount3 = 14; d.WakeupCount = 2; d.ActivityTimeout = 5; d.RtsCtsDelay = 4;
    d.ZoruvurMCompatibility = true; d.RxOnly = false; d.TxOnly = true; d.InvertData = true;
    d.DiagnosticsPort = 2; d.ExternalIo = 11; d.TxControlledFanValue = 10;
    d.SelectedChannelIndex = 3; d.ChannelSelectVoltageValue = 25; d.ChannelScanTimeValue = 7;

    Device1Parms& a = im.Dev1;
    a.EscapeCharacter = 43; a.EchoInput = true; a.EchoCommand = false; a.EchoEscapeCharacter = true;
    a.CrForwardControl = true; a.DataForwardTimer = 15; a.TxXonXoffFlowControl = true;
    a.TxBreakCharacter = false; a.EnterCommandModeWithBreakCharacter = true; a.DiscardRxData = true;
    a.DteBaudRate = 14; a.RxXonXoffFlowControl = true; a.RxLfInsert = false; a.TxLfInsert = true;
    a.EchoLf = true; a.BackSpaceCharacter = 8; a.LineDeleteCharacter = 21; a.ParityBits = 2;
    a.StopBits = 1; a.DataBits = 3; a.TxForwardCharacter1 = 13; a.TxForwardCharacter2 = 10;
    a.SuspendOutput = true; a.RxCurrentDestinationOnly = true; a.IdentifyPacketSource = false;
    a.QspMode = true; a.NarRequired = true; a.BreakDuration = 2; a.InputFlowControlWait = 3;
    a.InputXoffCharacter = 19; a.InputXonCharacter = 17; a.OutputXoffCharacter = 20;
    a.OutputXonCharacter = 18; a.DestinationStationAddress = 255; a.DestinationDeviceNumber = 1;
    a.DcdSwitched = true; a.DeferredDataDelivery = 6; a.DataForwardLength = 64; a.DoxMode = true;

    // QspMode apart, each flag set for both devices has the opposite value here, so code that
    // works on the wrong device is caught.
    Device2Parms& b = im.Dev2;
    b.EchoInput = false; b.EchoCommand = true; b.EchoEscapeCharacter = false; b.CrForwardControl = false;
    b.DataForwardTimer = 5; b.TxXonXoffFlowControl = false; b.TxBreakCharacter = true;
    b.EnterCommandModeWithBreakCharacter = false; b.DiscardRxData = false; b.DteBaudRate = 12;
    b.RxXonXoffFlowControl = false; b.RxLfInsert = true; b.TxLfInsert = false; b.EchoLf = false;
    b.BackSpaceCharacter = 127; b.LineDeleteCharacter = 24; b.ParityBits = 1; b.StopBits = 3;
    b.DataBits = 2; b.TxForwardCharacter1 = 3; b.TxForwardCharacter2 = 4; b.SuspendOutput = false;
    b.RxCurrentDestinationOnly = false; b.IdentifyPacketSource = true; b.QspMode = true;
    b.NarRequired = false; b.BreakDuration = 9; b.InputFlowControlWait = 8; b.InputXoffCharacter = 1;
    b.InputXonCharacter = 2; b.OutputXoffCharacter = 3; b.OutputXonCharacter = 4;
    b.DestinationStationAddress = 0; b.DestinationDeviceNumber = 2; b.DcdSwitched = false;
    b.DeferredDataDelivery = 1; b.DataForwardLength = 100; b.ZovaMode = true; b.LongHeaderMode = true;
    return im;
}

} // namespace

TEST(ParamsDeviceLists, FullListsDecodeBackToTheSameDevices)
{
    const ModemParmImage source = RichImage(AllFeatures());
    ParmList l0, l1, l2;
    const auto upper0 = EncodeDev0Parms(l0, source);
    EncodeDev1Parms(l1, source);
    EncodeDev2Parms(l2, source);
    // The index returned is that of the end pair, one less than the size.
    EXPECT_EQ(upper0, static_cast<std::int16_t>(l0.size() - 1));
    EXPECT_EQ(l0.back(), EndOfListPair);
    EXPECT_EQ(l1.back(), EndOfListPair);
    EXPECT_EQ(l2.back(), EndOfListPair);

    ModemParmImage target;
    // The decoders consult the target's own Identity and Tune. Without these copies, gated
    // parameters would be skipped and the net baud rate could be decoded wrongly.
    target.Identity = source.Identity;
    target.Tune = source.Tune;
    DecodeDev0Parms(target, l0);
    DecodeDev1Parms(target, l1);
    DecodeDev2Parms(target, l2);
    EXPECT_EQ(target.Dev0, source.Dev0);
    EXPECT_EQ(target.Dev1, source.Dev1);
    EXPECT_EQ(target.Dev2, source.Dev2);
}

TEST(ParamsDeviceLists, DecodingAnEmptyListChangesOnlyTheDocumentedFields)
{
    ModemParmImage image = RichImage(NoFeatures());
    image.Dev1.DoxMode = false;
    image.Dev1.DcdSwitched = false;
    image.Dev0.TxTurnOn = 30;  // a total below the base of 10 + nothing: re-split to 10 + 20
    image.Dev0.ExtendedTxTurnOn = 0;
    // The expected image is a copy with the exceptions written out, so the comparison at the end
    // also catches a change elsewhere.
    ModemParmImage expected = image;
    expected.Dev0.CsmaMode = expected.Dev0.CsmaModeForAcks = expected.Dev0.CsmaDiscardMode = false;
    expected.Dev0.OriginAddress = 700 & 0xFF;
    expected.Dev0.TxTurnOn = 10;
    expected.Dev0.ExtendedTxTurnOn = 20;
    expected.Dev1.DcdSwitched = true;

    // An empty list has no end pair either, so a decoder can't count on meeting one.
    DecodeDev0Parms(image, {});
    DecodeDev1Parms(image, {});
    DecodeDev2Parms(image, {});
    EXPECT_EQ(image, expected);
}

TEST(ParamsDeviceLists, NetBaudRateCodingFollowsBandwidthAndModel)
{
    ModemParmImage image;
    image.Identity = AllFeatures();
    image.Dev0.NetBaudRate = 5;
    // The list is reused on purpose: ValueOf finds the first match, so an encoder that only
    // appended would keep showing 133.
    ParmList list;
    image.Tune.ChanBW = 0;
    EncodeDev0Parms(list, image);
    EXPECT_EQ(ValueOf(list, 15), 133);
    image.Tune.ChanBW = 1;
    EncodeDev0Parms(list, image);
    EXPECT_EQ(ValueOf(list, 15), 5);
    // A quarter channel has its own codes: rate 5 goes out as 129 and rate 3 as 132, while
    // bandwidth 0 sends 128 + 5 = 133.
    image.Tune.ChanBW = 2;
    EncodeDev0Parms(list, image);
    EXPECT_EQ(ValueOf(list, 15), 129);
    image.Dev0.NetBaudRate = 3;
    EncodeDev0Parms(list, image);
    EXPECT_EQ(ValueOf(list, 15), 132);

    // Decoding (15, 132): 3 on a quarter channel, else 132 AND 0x7F.
    image.Tune.ChanBW = 2;
    // The value 132 is ambiguous by itself, so ChanBW has to be in the image before the list is
    // decoded.
    DecodeDev0Parms(image, Pairs({{15, 132}}));
    EXPECT_EQ(image.Dev0.NetBaudRate, 3);
    image.Tune.ChanBW = 0;
    DecodeDev0Parms(image, Pairs({{15, 132}}));
    EXPECT_EQ(image.Dev0.NetBaudRate, 4);
}

TEST(ParamsDeviceLists, CsmaFlagsFollowTheGate)
{
    ModemParmImage image;
    image.Identity = AllFeatures();
    DecodeDev0Parms(image, Pairs({{130, 16}}));
    EXPECT_TRUE(image.Dev0.CsmaMode);

    // CsmaMode is still true from the decode above, so without the feature it has to be cleared
    // and not just skipped. MasterMode travels in the same parameter but is not gated.
    image.Identity = NoFeatures();
    DecodeDev0Parms(image, Pairs({{130, 0x0F}}));
    EXPECT_FALSE(image.Dev0.CsmaMode);
    EXPECT_FALSE(image.Dev0.CsmaModeForAcks);
    EXPECT_FALSE(image.Dev0.CsmaDiscardMode);
    EXPECT_TRUE(image.Dev0.MasterMode);

    // Full list: CsmaMode is bit 0x01; changed-only list: 0x11.
    image.Identity = AllFeatures();
    image.Dev0.CsmaMode = true;
    // The decode before left MasterMode true. It shares parameter 130, so it is cleared to leave
    // only the bits of CsmaMode in the value.
    image.Dev0.MasterMode = false;
    ParmList list;
    EncodeDev0Parms(list, image);
    EXPECT_EQ(ValueOf(list, 130), 0x01);
    ModemParmImage reference = image;
    reference.Dev0.CsmaMode = false;
    EncodeChangedDev0Parms(list, image, reference);
    EXPECT_EQ(ValueOf(list, 130), 0x11);
}

TEST(ParamsDeviceLists, ShortIdSplitsIntoParameters159And160ByTheWideIdGate)
{
    // Parameter 159 carries the high part and 160 the low byte: 700 = 2 * 256 + 188. Without the
    // feature the high part is not sent.
    ModemParmImage image;
    image.Dev0.OriginAddress = 700;
    ParmList list;

    image.Identity = AllFeatures();
    EncodeDev0Parms(list, image);
    EXPECT_EQ(ValueOf(list, 159), 2);
    EXPECT_EQ(ValueOf(list, 160), 188);

    image.Identity = NoFeatures();
    EncodeDev0Parms(list, image);
    EXPECT_EQ(ValueOf(list, 159), -999);
    EXPECT_EQ(ValueOf(list, 160), 188);

    // Decoding puts the two parts together again only with the gate.
    ModemParmImage wide;
    wide.Identity = AllFeatures();
    DecodeDev0Parms(wide, Pairs({{159, 2}, {160, 188}}));
    EXPECT_EQ(wide.Dev0.OriginAddress, 700);
    // Even when 159 arrives, it is ignored without the feature, and only 188 remains.
    ModemParmImage narrow;
    narrow.Identity = NoFeatures();
    DecodeDev0Parms(narrow, Pairs({{159, 2}, {160, 188}}));
    EXPECT_EQ(narrow.Dev0.OriginAddress, 188);
}

TEST(ParamsDeviceLists, ChangedOnlyLists)
{
    const ModemParmImage image = RichImage(AllFeatures());
    ParmList list;
    EXPECT_EQ(EncodeChangedDev0Parms(list, image, image), 0);
    EXPECT_EQ(list, Pairs({{255, 0}}));
    EXPECT_EQ(EncodeChangedDev1Parms(list, image, image), 0);
    EXPECT_EQ(EncodeChangedDev2Parms(list, image, image), 0);

    // A model change alone (1 -> 2) sends 15, 209 and 217.
    ModemParmImage reference = image;
    // No device field differs here; the identity alone counts as a change for the parameters that
    // depend on the model.
    reference.Identity.modelCode = 1;
    EncodeChangedDev0Parms(list, image, reference);
    EXPECT_EQ(Numbers(list), (std::vector<int>{15, 209, 217, 255}));

    // A short-ID change sends both of its parameters; a turn-on change the sum.
    reference = image;
    // Address 1 has high part 0 and low byte 1, so both parts differ from those of 700. The
    // turn-on sum goes from 10 to 17.
    reference.Dev0.OriginAddress = 1;
    reference.Dev0.ExtendedTxTurnOn = 0;
    EXPECT_EQ(EncodeChangedDev0Parms(list, image, reference), 3);
    EXPECT_EQ(list, Pairs({{10, 17}, {159, 2}, {160, 188}, {255, 0}}));

    // Device 1: a DOX change sends 175 and 250; device 2: the Zova mode sends 250 only.
    reference = image;
    reference.Dev1.DoxMode = false;
    reference.Dev2.ZovaMode = false;
    EncodeChangedDev1Parms(list, image, reference);
    EXPECT_EQ(Numbers(list), (std::vector<int>{175, 250, 255}));
    // One changed flag sends the whole mode value, so 0x81 is the same as in the full list.
    EncodeChangedDev2Parms(list, image, reference);
    EXPECT_EQ(list, Pairs({{250, 0x81}, {255, 0}}));
}

TEST(ParamsDeviceLists, GatedParameters)
{
    ModemParmImage image = RichImage(NoFeatures());
    ParmList list;
    // RichImage fills the device fields whatever the identity, so a parameter missing from the
    // list is missing because of its gate.
    EncodeDev0Parms(list, image);
    for (int gated : {159, 209, 217, 220, 221, 222, 223})
        EXPECT_EQ(ValueOf(list, gated), -999) << gated;
    EncodeDev1Parms(list, image);
    EXPECT_EQ(ValueOf(list, 177), -999);

    // Decoding: 220..223 only with their gates; 209 and 217 whatever the model.
    DecodeDev0Parms(image, Pairs({{209, 9}, {217, 0x04}, {220, 99}, {221, 9}}));
    // 209 and 217 are gated when encoding but not when decoding, so both take effect. 220 and 221
    // are dropped, and RichImage's fan value 10 and channel index 3 stay.
    EXPECT_EQ(image.Dev0.TemperatureCheckTimer, 9);
    EXPECT_TRUE(image.Dev0.RxOnly);
    EXPECT_EQ(image.Dev0.TxControlledFanValue, 10);
    EXPECT_EQ(image.Dev0.SelectedChannelIndex, 3);
}

TEST(ParamsDeviceLists, DeviceTwoHasNoEscapeCharacterAndItsOwnModeBits)
{
    ModemParmImage image = RichImage(AllFeatures());
    ParmList list;
    EncodeDev2Parms(list, image);
    EXPECT_EQ(ValueOf(list, 1), -999);
    EXPECT_EQ(ValueOf(list, 250), 0x81);
    EXPECT_EQ(ValueOf(list, 175), 1);  // DcdSwitched False
    EncodeDev1Parms(list, image);
    EXPECT_EQ(ValueOf(list, 1), 43);
    EXPECT_EQ(ValueOf(list, 250), 0x20);
    // Parity, stop bits and data bits share one value at bits 0, 2 and 4: 2 + 4 + 48 = 54.
    EXPECT_EQ(ValueOf(list, 120), 2 | (1 << 2) | (3 << 4));
}

TEST(ParamsDeviceLists, TestModeList)
{
    ModemParmImage image = RichImage(AllFeatures());
    // The leftover pair shows that the list is replaced, not extended.
    ParmList list = Pairs({{1, 1}});
    // The call changes the image as well as the list. Its result 1 is the index of the second
    // pair, as this list has no end pair.
    EXPECT_EQ(TestModeParms(list, image, false), 1);
    EXPECT_EQ(list, Pairs({{19, 0}, {31, 0}}));
    EXPECT_FALSE(image.Dev0.SendScrambledFlags);
    EXPECT_EQ(image.Dev0.TxTimeout, 0);
    EXPECT_TRUE(image.Dev0.Scrambler);

    // With true the list comes back empty, and the index of its last pair is 0 - 1 = -1.
    EXPECT_EQ(TestModeParms(list, image, true), -1);
    EXPECT_TRUE(list.empty());
}
