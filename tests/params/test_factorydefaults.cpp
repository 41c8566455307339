#include "params/factorydefaults.h"

#include "params/devicelists.h"
#include "params/parmfile.h"
#include "params/radiostartup.h"
#include "paramstest.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace DidararIVSpecial;
using namespace DidararIVParms;

namespace {

class ParamsFactoryDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        QTemporaryDir dir;
        InitRadioData(paramstest::PathIn(dir, "radspecs.cfg"));
    }

    static ModemParmImage Defaults(std::int32_t type, std::int32_t range)
    {
        ModemParmImage image;
        image.Tune.RadioType = type;
        image.Tune.RadioRange = range;
        DefaultParmImage(image, true);
        return image;
    }
};

} // namespace

TEST_F(ParamsFactoryDefaults, FullDefaults)
{
    const ModemParmImage image = Defaults(0, 5);
    EXPECT_EQ(image.Identity.modelWord, "Zoruvur-MX");
    EXPECT_EQ(image.Identity.modelCode, 2);
    EXPECT_DOUBLE_EQ(image.Identity.versionNumber, 212.0);
    EXPECT_EQ(image.Identity.comment, "Comment.");
    EXPECT_EQ(image.Tune.RadioType, 0);
    EXPECT_EQ(image.Tune.RadioRange, 5);
    EXPECT_EQ(image.Tune.ChanBW, 1);
    EXPECT_EQ(image.Tune.BandLowFreq, 450000000);
    EXPECT_EQ(image.Tune.BandHighFreq, 470000000);
    EXPECT_EQ(image.Tune.RxMod5, (std::array<std::int16_t, 3>{120, 122, 123}));
    EXPECT_EQ(image.Tune.PwrCalAdj, 200);
    EXPECT_EQ(image.Tune.RssiThresh, 20);
    for (const ChannelFreqEntry& c : image.Freq) {
        EXPECT_EQ(c.GainSet, 128);
        EXPECT_EQ(c.GainAdj, 128);
        EXPECT_EQ(c.DevSet, 96);
        EXPECT_EQ(c.DevAdj, 96);
        EXPECT_EQ(c.FrontSet, 94);
        EXPECT_EQ(c.UserPwrSet, 255);
    }
    EXPECT_EQ(image.Freq[3].RxFreq, 453025000);
    EXPECT_EQ(image.Dev0.OriginAddress, 1);
    EXPECT_EQ(image.Dev0.NumberOfBuffers, 175);
    EXPECT_TRUE(image.Dev1.DoxMode);
    EXPECT_EQ(image.Dev1.DestinationStationAddress, 255);
    EXPECT_TRUE(image.Dev2.LongHeaderMode);
    EXPECT_EQ(image.Dev2.DataForwardTimer, 5);
    EXPECT_FALSE(image.Table.TablesValid);
}

TEST_F(ParamsFactoryDefaults, PartialDefaultsKeepIdentityRadioChannelsAndAddress)
{
    ModemParmImage image = Defaults(1, 6);
    image.Identity.comment = "mine";
    image.Tune.ChanBW = 2;
    image.Freq[4].RxFreq = 1;
    image.Dev0.OriginAddress = 300;
    image.Dev0.TxTimeout = 99;
    image.Cwid.idText = "X";
    image.Table.TablesValid = true;
    image.Table.TablesCrc = 1234.0;
    const ModemParmImage before = image;
    DefaultParmImage(image, false);
    EXPECT_EQ(image.Identity, before.Identity);
    EXPECT_EQ(image.Tune, before.Tune);
    EXPECT_EQ(image.Freq, before.Freq);
    EXPECT_EQ(image.Dev0.OriginAddress, 300);
    EXPECT_EQ(image.Dev0.TxTimeout, 30);
    EXPECT_EQ(image.Cwid.idText, "");
    EXPECT_FALSE(image.Table.TablesValid);
    EXPECT_EQ(image.Table.TablesCrc, 1234.0);
}

// The empty tables of a default set are no unit's calibration, whichever set it was made
// over: they are marked unread, and the other marks stay as they were.
// Defaults made on purpose are the source of the values they set (the marks an earlier set
// left on its comment, CWID and device parameters go); their empty tables are no unit's
// calibration and are marked unread. Partial defaults keep the identity, and so its comment's
// mark. The start-up set, before any data file, marks everything a write could carry.
TEST_F(ParamsFactoryDefaults, DefaultTablesAreMarkedUnread)
{
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full defaults" : "partial defaults");
        ModemParmImage image = Defaults(0, 5);
        image.Table.TablesValid = true; // as a read that took the deck table leaves it
        image.Table.PwrTable.fill(7);
        image.Unread = UnreadValues{};
        image.Unread.Comment = true;
        image.Unread.Cwid = true;
        image.Unread.Devices[1].set(12);
        DefaultParmImage(image, full);
        EXPECT_TRUE(image.Unread.Table);
        EXPECT_FALSE(image.Table.TablesValid);
        EXPECT_EQ(image.Unread.Comment, !full);
        EXPECT_FALSE(image.Unread.Cwid);
        for (const auto& device : image.Unread.Devices)
            EXPECT_TRUE(device.none());
    }

    // The start-up set's values are marked as such, not unread: they are shown, saved and
    // programmed, and only Write Production Parameters leaves them out.
    ModemParmImage startUp = Defaults(0, 5);
    MarkStartUpValues(startUp);
    EXPECT_FALSE(startUp.Unread.Comment);
    EXPECT_FALSE(startUp.Unread.Cwid);
    EXPECT_TRUE(startUp.StartUp.Comment);
    EXPECT_TRUE(startUp.StartUp.Cwid);
    for (const auto& device : startUp.StartUp.Devices) {
        EXPECT_EQ(device.count(), 255u);
        EXPECT_FALSE(device.test(255));
    }
    // Saved as any value.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath("startup.dat").toStdString();
    ASSERT_TRUE(SaveParmFile(file, startUp));
    ModemParmImage loaded;
    ASSERT_TRUE(LoadParmFile(loaded, file));
    EXPECT_EQ(loaded.Identity.comment, startUp.Identity.comment);
    EXPECT_EQ(loaded.Cwid, startUp.Cwid);
    EXPECT_EQ(loaded.Dev0, startUp.Dev0);
    EXPECT_EQ(loaded.Unread.Comment, false);
    EXPECT_EQ(loaded.Unread.Cwid, false);
    EXPECT_EQ(loaded.StartUp, StartUpValues{});

    // Written into a unit, the start-up comment, CWID and device parameters count as unread,
    // and the radio section and channels hold the unit's own values.
    ModemParmImage unit = startUp;
    unit.Tune.FrontAdj = {1, 2, 3};
    unit.Tune.RssiCalAdj = static_cast<std::int16_t>(unit.Tune.RssiCalAdj + 4);
    unit.Freq[4].GainAdj = 200;
    unit.Freq[4].RxFreq += 12500;
    const ModemParmImage production = WithoutStartUpValues(startUp, unit);
    EXPECT_TRUE(production.Unread.Comment);
    EXPECT_TRUE(production.Unread.Cwid);
    EXPECT_TRUE(production.Unread.Table);
    EXPECT_EQ(production.Unread.Devices, startUp.StartUp.Devices);
    EXPECT_EQ(production.Tune, unit.Tune);
    EXPECT_EQ(production.Freq, unit.Freq);
    // A field the operator edited is the operator's, the rest of its section the unit's.
    ModemParmImage editedRadio = startUp;
    editedRadio.Tune.RssiThresh = static_cast<std::int16_t>(startUp.Tune.RssiThresh + 5);
    editedRadio.Freq[4].RxFreq = startUp.Freq[4].RxFreq + 25000;
    const ModemParmImage mixed = WithoutStartUpValues(editedRadio, unit);
    EXPECT_EQ(mixed.Tune.RssiThresh, editedRadio.Tune.RssiThresh);
    EXPECT_EQ(mixed.Tune.FrontAdj, unit.Tune.FrontAdj);
    EXPECT_EQ(mixed.Tune.RssiCalAdj, unit.Tune.RssiCalAdj);
    EXPECT_EQ(mixed.Freq[4].RxFreq, editedRadio.Freq[4].RxFreq);
    EXPECT_EQ(mixed.Freq[4].GainAdj, 200);
    // A set that a file gave writes its own.
    EXPECT_EQ(WithoutStartUpValues(loaded, unit).Tune, loaded.Tune);
    EXPECT_EQ(WithoutStartUpValues(loaded, unit).Freq, loaded.Freq);

    // A default set made on purpose, and an edit, are a source of their values.
    ModemParmImage reset = startUp;
    DefaultParmImage(reset, true);
    EXPECT_EQ(reset.StartUp, StartUpValues{});
    ModemParmImage edited = startUp;
    edited.Identity.comment = "typed";
    edited.Dev0.TxTimeout = static_cast<std::int16_t>(startUp.Dev0.TxTimeout + 1);
    DidararIVParms::NoteEditedValues(edited, startUp);
    EXPECT_FALSE(edited.StartUp.Comment);
    EXPECT_TRUE(edited.StartUp.Cwid);
    EXPECT_EQ(edited.StartUp.Devices[0].count(), 254u);
}

TEST_F(ParamsFactoryDefaults, TypeOutsideTheTablesLeavesTunePointValues)
{
    ModemParmImage image;
    image.Tune.RadioType = -1;
    image.Tune.RadioRange = 5;
    image.Tune.BandLowFreq = 7;
    image.Tune.RxMod8 = {1, 2, 3};
    DefaultParmImage(image, true);
    EXPECT_EQ(image.Tune.BandLowFreq, 7);
    EXPECT_EQ(image.Tune.RxMod8, (std::array<std::int16_t, 3>{1, 2, 3}));
    EXPECT_EQ(image.Tune.FrontAdj, WorkingRadSpecs.FrontEndDacAdj);
}

TEST_F(ParamsFactoryDefaults, TurnOnSplit)
{
    ModemParmImage image = Defaults(0, 5);
    image.Tune.ChanBW = 2;
    image.Dev0.NetBaudRate = 3;
    image.Dev0.TxTurnOn = 30;
    SplitTxTurnOn(image);
    EXPECT_EQ(image.Dev0.TxTurnOn, 45);
    EXPECT_EQ(image.Dev0.ExtendedTxTurnOn, 0);
    image.Tune.ChanBW = 1;
    image.Dev0.TxTurnOn = 30;
    SplitTxTurnOn(image);
    EXPECT_EQ(image.Dev0.TxTurnOn, 10);
    EXPECT_EQ(image.Dev0.ExtendedTxTurnOn, 20);
}

TEST_F(ParamsFactoryDefaults, TurnOffTable)
{
    struct Row {
        std::int32_t bw;
        std::int16_t nb, dte, turnOff;
    };
    const Row rows[] = {{2, 1, 14, 12}, {2, 1, 3, 12}, {2, 2, 14, 8}, {2, 2, 3, 25},
                        {0, 7, 14, 8},  {1, 7, 3, 25}, {1, 8, 14, 5}, {0, 8, 2, 25}};
    ModemParmImage image;
    for (const Row& r : rows) {
        image.Tune.ChanBW = r.bw;
        image.Dev0.NetBaudRate = r.nb;
        image.Dev1.DteBaudRate = r.dte;
        EXPECT_EQ(BaseTxTurnOff(image), r.turnOff) << r.bw << " " << r.nb << " " << r.dte;
    }
}

TEST_F(ParamsFactoryDefaults, NormalizationScalesDeviationAndGain)
{
    struct Case {
        const char* name;
        std::int32_t model, bw;
        std::int16_t nb, devAdj, gainAdj;
        bool compat;
        std::int16_t devSet, gainSet, nbAfter;
    };
    const Case cases[] = {
        {"quarter channel at rate 3", 2, 2, 3, 96, 128, false, 64, 192, 3},
        {"quarter channel at another rate", 2, 2, 5, 96, 128, false, 96, 128, 1},
        {"gain 3 rounds 4.5 to even", 2, 2, 3, 96, 3, false, 64, 4, 3},
        {"gain 5 rounds 7.5 to even", 2, 2, 3, 96, 5, false, 64, 8, 3},
        {"Zoruvur-M at rate 3", 1, 1, 3, 96, 140, false, 128, 100, 3},
        {"compatibility at rate 7", 2, 1, 7, 6, 200, true, 4, 255, 7},
        {"compatibility off", 2, 1, 7, 6, 200, false, 6, 200, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemParmImage image = Defaults(0, 5);
        image.Identity.modelCode = c.model;
        image.Tune.ChanBW = c.bw;
        image.Dev0.NetBaudRate = c.nb;
        image.Dev0.ZoruvurMCompatibility = c.compat;
        image.Freq[0].DevAdj = c.devAdj;
        image.Freq[0].GainAdj = c.gainAdj;
        NormalizeParmImage(image);
        EXPECT_EQ(image.Freq[0].DevSet, c.devSet);
        EXPECT_EQ(image.Freq[0].GainSet, c.gainSet);
        EXPECT_EQ(image.Dev0.NetBaudRate, c.nbAfter);
        // Unscaled adjusts stay.
        EXPECT_EQ(image.Freq[0].DevAdj, c.devAdj);
    }

    ModemParmImage image = Defaults(0, 5);
    image.Tune.ChanBW = 2;
    image.Dev0.NetBaudRate = 5;
    image.Dev0.ZoruvurMCompatibility = true;
    image.Identity.modelCode = 1;
    image.Identity.boardRev = 0;
    NormalizeParmImage(image);
    EXPECT_EQ(image.Dev0.TxTurnOn, 45);
    EXPECT_EQ(image.Dev0.TxTurnOff, 12);
    EXPECT_EQ(image.Identity.modelCode, 2);
    EXPECT_FALSE(image.Dev0.ZoruvurMCompatibility);
    EXPECT_EQ(image.Dev0.FastPeakDetectTime, 4);
    EXPECT_TRUE(image.Dev0.SendScrambledFlags);  // M610 below rate 3
}

TEST_F(ParamsFactoryDefaults, NormalizationHandlesChannelZeroOnlyWithoutSixteenChannels)
{
    ModemParmImage image = Defaults(1, 6);
    image.Tune.ChanBW = 2;
    image.Identity = paramstest::NoFeatures();
    image.Dev0.NetBaudRate = 3;
    image.Freq[0].RxFreq = 150000000;
    image.Freq[0].TxFreq = 154456250;  // splinter entry 0 (correction -53) on transmit only
    image.Freq[0].FreqWarpAdj = -100;
    image.Freq[1].RxFreq = 154478750;  // splinter entry 3 (correction 63), not handled
    image.Freq[1].FreqWarpAdj = 120;
    image.Freq[1].DevSet = 1;
    NormalizeParmImage(image);
    EXPECT_EQ(image.Tune.SpecialChanFreqWarp, -53);
    EXPECT_EQ(image.Freq[0].FreqWarpAdj, -128);
    EXPECT_EQ(image.Freq[1].FreqWarpAdj, 120);
    EXPECT_EQ(image.Freq[1].DevSet, 1);
    EXPECT_FALSE(image.Dev0.SendScrambledFlags);  // M620

    image.Identity = paramstest::AllFeatures();
    NormalizeParmImage(image);
    EXPECT_EQ(image.Freq[1].FreqWarpAdj, 127);
}
