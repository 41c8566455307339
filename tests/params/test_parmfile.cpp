/*
 * Checks how a modem parameter set is written to a text file of sections and keys and read back.
 * SaveParmFile updates an existing file in place: it drops its own keys that no longer apply and
 * leaves foreign ones. LoadParmFile lays the file over the set it is given, so what that set held
 * before matters, and a value the file lacks can stay and be marked in Unread. That mark makes the
 * next save leave the key out, so a gap survives in both directions. Several tests therefore load
 * into a set that differs from the file, to see which side a value came from.
 */
#include "params/parmfile.h"

#include "kept_fields.h"

#include "foundation/general.h"
#include "params/devicelists.h"
#include "params/factorydefaults.h"
#include "params/radiostartup.h"
#include "platform/profile.h"
#include "paramstest.h"
#include "scripted_responder.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace DidararIVSpecial;
using paramstest::CrLf;
using paramstest::PathIn;
using paramstest::ReadFile;
using paramstest::WriteFile;

namespace {

class ParamsParmFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // No file of this name exists in the new folder, so the radio data cannot come from a file
        // left on the machine.
        InitRadioData(PathIn(dir, "no-radspecs.cfg"));
    }

    // A set with every stored field away from its default, tables included.
    static ModemParmImage RichImage()
    {
        ModemParmImage im;
        im.Tune.RadioType = 1;
        im.Tune.RadioRange = 6;
        // Defaults are filled after type and range and before everything else; a later call would
        // overwrite the values set below.
        DefaultParmImage(im, true);
        im.Identity.shortId = 77;
        im.Identity.modelWord = "Zoruvur-K";
        im.Identity.modelCode = 3;
        im.Identity.major = 2;
        im.Identity.minor = 21;
        im.Identity.revision = 5;
        im.Identity.revisionFound = true;
        // The loader works this number out from the three parts, 2 x 100 + 21 + 5 / 100 = 221.05,
        // and the model code from the model word. Both must agree with their sources here or the
        // round trip would not compare equal.
        im.Identity.versionNumber = 221.05;
        im.Identity.versionText = "beta build";
        // Above the largest signed 32-bit number, so a signed conversion on the way would show.
        im.Identity.serialNumber = 0xFEDCBA98u;
        im.Identity.comment = "Pump station, north = 2";
        im.Identity.boardRev = 3;
        im.ListParms.shortId = 12;
        im.ListParms.packetsSent = 100000;
        im.ListParms.noAcks = -4;
        im.ListParms.unitStatus = 5;
        im.ListParms.txFuseError = true;
        im.ListParms.runningTime = 1234.5;
        im.ListParms.diagsVer = 7;
        im.ListParms.subBandMask = 0x7FFF0000;
        im.ListParms.subBandMaskFound = true;
        im.Cwid.interval = 30;
        im.Cwid.idText = "WX1ABC";
        im.Tune.ChanBW = 2;
        im.Tune.HiBand = true;
        im.Tune.Sa7026Synth = true;
        im.Tune.RssiCalAdj = -3;
        im.Tune.RssiThresh = 25;
        im.Tune.SpecialChanFreqWarp = -53;
        im.Tune.TxMod5 = {1, 2, 3};
        for (int n = 0; n < ChannelCount; ++n) {
            ChannelFreqEntry& c = im.Freq[static_cast<std::size_t>(n)];
            c.RxFreq = 154456250 + n * 12500;
            c.TxFreq = 159000000 - n * 6250;
            c.FrontSet = static_cast<std::int16_t>(n + 1);
            c.FreqWarpAdj = static_cast<std::int16_t>(-n);
            // Neither adjustment may be 0 here: a load replaces a zero adjustment by the set value
            // of its channel, and the round trip could then fail.
            c.DevAdj = static_cast<std::int16_t>(90 + n);
            c.GainAdj = static_cast<std::int16_t>(120 + n);
        }
        im.Dev0.OriginAddress = 700;
        im.Dev0.ExternalIo = 11;
        im.Dev0.DisablePreCsmaDelay = true;
        im.Dev0.CsmaMode = true;
        im.Dev1.EscapeCharacter = 43;
        im.Dev1.DoxMode = false;
        im.Dev2.ZovaMode = true;
        im.Dev2.DteBaudRate = 15;
        CalibrationTables& t = im.Table;
        t.NumTablesPresent = 3;
        // An ID of 0 would make the loaded tables count as not valid, so all three are non-zero.
        t.RssiTableID = 8000;
        t.RssiTempTableID = 8001;
        t.PwrTableID = 8002;
        for (std::size_t i = 0; i < 256; ++i) {
            t.RssiTable[i] = static_cast<std::int16_t>(255 - i);
            t.RssiTempTable[i] = static_cast<std::int16_t>(i);
            // The remainder keeps the values from 0 to 255, which the two hex digits of a cell can
            // hold: i = 37 gives 259 and is stored as 3.
            t.PwrTable[i] = static_cast<std::int16_t>((i * 7) % 256);
        }
        t.TablesValid = true;
        im.Unread.Table = false; // the set's own tables, as a read leaves them
        return im;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ParamsParmFile, RoundTripKeepsEveryStoredField)
{
    const ModemParmImage source = RichImage();
    const std::string file = PathIn(dir, "rich.dat");
    ASSERT_TRUE(SaveParmFile(file, source));

    ModemParmImage loaded;
    ASSERT_TRUE(LoadParmFile(loaded, file));
    // Not stored in the file: the band edges and the received table CRC.
    loaded.Tune.BandLowFreq = source.Tune.BandLowFreq;
    loaded.Tune.BandHighFreq = source.Tune.BandHighFreq;
    loaded.Table.TablesCrc = source.Table.TablesCrc;
    // Compares the whole set at once, so a field added to the set but not to the file fails here,
    // as long as RichImage gives it a value other than the one a new set starts with.
    EXPECT_EQ(loaded, source);

    // Saving the same set again leaves the file byte for byte as it was.
    const std::string first = ReadFile(file);
    ASSERT_TRUE(SaveParmFile(file, loaded));
    EXPECT_EQ(ReadFile(file), first);
}

// Values at the ends of what their fields hold come back from a save as they were; the RSSI
// threshold's level is written in full (the lowest raw value's level does not fit 16 bits).
TEST_F(ParamsParmFile, EdgeValuesKeepThroughSaveAndLoad)
{
    struct Case {
        const char* name;
        void (*set)(ModemParmImage&);
        const char* line; // how the file holds it ("" when no single line shows it)
    };
    // The threshold is stored as a level without its sign, 130 minus the raw value: raw -32768
    // gives 32898, raw 130 gives 0. Loading turns it round, 130 minus the size of the number,
    // which is why 32898 has to be read in more than 16 bits.
    const Case cases[] = {
        {"lowest RSSI threshold", [](ModemParmImage& m) { m.Tune.RssiThresh = INT16_MIN; },
         "RSSI Threshold=32898"},
        {"threshold of a -32768 dBm level", [](ModemParmImage& m) { m.Tune.RssiThresh = -32638; },
         "RSSI Threshold=32768"},
        {"threshold at 0 dBm", [](ModemParmImage& m) { m.Tune.RssiThresh = 130; }, "RSSI Threshold=0"},
        {"external IO at both ends",
         [](ModemParmImage& m) {
             m.Dev0.ExternalIo = INT16_MIN;
             m.Dev0.TxControlledFanValue = INT16_MAX;
         },
         "External IO=-32768"},
        {"32-bit identity and counters",
         [](ModemParmImage& m) {
             m.Identity.shortId = INT32_MAX;
             m.ListParms.shortId = INT32_MIN;
             m.ListParms.packetsSent = INT32_MAX;
             m.ListParms.buffersFree = 70000;
             m.ListParms.subBandMask = INT32_MIN;
         },
         "Sub-Band Mask=-2147483648"},
        {"16-bit fields", [](ModemParmImage& m) {
             m.Identity.boardRev = INT16_MIN;
             m.Cwid.interval = INT16_MAX;
             m.Tune.SpecialChanFreqWarp = INT16_MIN;
             m.Freq[15].PwrMeter = INT16_MAX;
             m.Dev0.OriginAddress = INT16_MAX;
             m.Dev2.DataForwardLength = INT16_MIN;
         },
         "Origin Address=32767"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemParmImage image = RichImage();
        c.set(image);
        const std::string file = PathIn(dir, "edge.dat");
        // A save keeps what it does not own in an existing file, so each case starts without one.
        QFile::remove(QString::fromStdString(file));
        ASSERT_TRUE(SaveParmFile(file, image));
        // The line end in front pins the match to a whole line; a longer key that ends in the same
        // words does not count.
        EXPECT_NE(ReadFile(file).find(std::string("\r\n") + c.line + "\r\n"), std::string::npos);
        ModemParmImage back;
        // Starts from defaults, not from the saved set, so an extreme value can only come from the
        // file.
        DefaultParmImage(back, true);
        ASSERT_TRUE(LoadParmFile(back, file));
        EXPECT_EQ(KeptFields::ParmImageDifference(image, back), "");
        EXPECT_EQ(back.Unread, UnreadValues{});
    }

    // A level read from a file that wrote it with its sign keeps its raw value from then on.
    const std::string file = PathIn(dir, "signed.dat");
    // The sign is ignored: the size 32768 gives 130 - 32768 = -32638. The save writes 32768
    // without a sign, and that reads back to the same raw value.
    WriteFile(file, CrLf({"[Radio Parameters]", "RSSI Threshold=-32768"}));
    ModemParmImage image;
    DefaultParmImage(image, true);
    ASSERT_TRUE(LoadParmFile(image, file));
    EXPECT_EQ(image.Tune.RssiThresh, -32638);
    ASSERT_TRUE(SaveParmFile(file, image));
    ModemParmImage back;
    DefaultParmImage(back, true);
    ASSERT_TRUE(LoadParmFile(back, file));
    EXPECT_EQ(back.Tune.RssiThresh, -32638);
}

// A value the reader takes for a missing key (-1 for "Channel Bandwidth" and "External IO") is
// never written: its key leaves the file, an earlier value of it included, and the set loads
// back as from a file that never held the key.
TEST_F(ParamsParmFile, MinusOneIsSavedAsAMissingKey)
{
    const std::string file = PathIn(dir, "minus-one.dat");
    ModemParmImage image = RichImage();
    // Writes real values first, so the second save has to remove the two keys and not merely skip
    // them.
    ASSERT_TRUE(SaveParmFile(file, image));
    image.Tune.ChanBW = -1;
    image.Dev0.ExternalIo = -1;
    ASSERT_TRUE(SaveParmFile(file, image));
    const std::string text = ReadFile(file);
    EXPECT_EQ(text.find("Channel Bandwidth="), std::string::npos);
    EXPECT_EQ(text.find("External IO="), std::string::npos);

    ModemParmImage back = RichImage();
    back.Tune.ChanBW = 2;
    ASSERT_TRUE(LoadParmFile(back, file));
    // With neither bandwidth key in the file a held 2 turns into 1. External IO does not keep its
    // 11 either but becomes 0, marked unread under its parameter number 219.
    EXPECT_EQ(back.Tune.ChanBW, 1);
    EXPECT_EQ(back.Dev0.ExternalIo, 0);
    EXPECT_TRUE(back.Unread.Devices[0].test(219));
}

// What a set's read did not include stays out of its data file, and a load marks exactly
// that as unread again, keeping the values the set held before: the CWID, the tables, and
// each device parameter that a modem's list may leave out, one at a time.
TEST_F(ParamsParmFile, ValuesAReadDidNotIncludeStayOutOfTheFile)
{
    // The set named read is what gets saved, and other is what the load goes into. They differ in
    // values under test, so the result shows whether a value came from the file or was kept.
    const ModemParmImage read = RichImage();
    ModemParmImage other = read;
    other.Cwid = {5, "OTHER"};
    other.Dev0.TxTimeout = 99;
    const std::string file = PathIn(dir, "unread.dat");

    other.Identity.comment = "Other";
    ModemParmImage partial = read;
    partial.Unread.Comment = true;
    partial.Unread.Cwid = true;
    partial.Unread.Table = true;
    ASSERT_TRUE(SaveParmFile(file, partial));
    const std::string text = ReadFile(file);
    EXPECT_EQ(text.find("\r\nComment="), std::string::npos);
    // An empty section heading may remain; the check is that Interval does not follow it.
    EXPECT_EQ(text.find("[CWID Parameters]\r\nInterval"), std::string::npos);
    EXPECT_EQ(text.find("[Power Table]"), std::string::npos);
    ModemParmImage loaded = other;
    ASSERT_TRUE(LoadParmFile(loaded, file));
    EXPECT_EQ(loaded.Unread, partial.Unread);
    EXPECT_EQ(loaded.Identity.comment, "Other");
    EXPECT_EQ(loaded.Cwid, other.Cwid);

    // Every parameter of the three device lists (those of a model and firmware that have
    // them all) has keys: with all of them unread no device key but the one no list carries
    // is left, and the load marks them all again.
    ModemParmImage everyFeature = read;
    everyFeature.Identity.modelWord = "Zoruvur-MX";
    everyFeature.Identity.modelCode = ModelCode::ZoruvurMX;
    everyFeature.Identity.versionNumber = 221.0;
    ParmList lists[3];
    DidararIVParms::EncodeDev0Parms(lists[0], everyFeature);
    DidararIVParms::EncodeDev1Parms(lists[1], everyFeature);
    DidararIVParms::EncodeDev2Parms(lists[2], everyFeature);
    ModemParmImage none = read;
    // Every parameter number in the lists becomes a mark for its device. The pair that ends a list
    // is no parameter and has to be left out, or its number would be marked as well.
    for (std::size_t device = 0; device < 3; ++device)
        for (const ParmPair& pair : lists[device])
            if (pair.parmNumber != DidararIVParms::EndOfListPair.parmNumber)
                none.Unread.Devices[device].set(static_cast<std::size_t>(pair.parmNumber));
    // Stops the test if the chosen model and firmware did not list these numbers; otherwise the
    // checks below would cover fewer parameters and still pass.
    for (const std::size_t gated : {159, 209, 217, 220, 223})
        ASSERT_TRUE(none.Unread.Devices[0].test(gated)) << gated;
    ASSERT_TRUE(SaveParmFile(file, none));
    EXPECT_EQ(Platform::GetPrivateProfileSectionKeys("Device 0 Parameters", file),
              std::vector<std::string>{"Disable Pre-CSMA Delay"});
    EXPECT_TRUE(Platform::GetPrivateProfileSectionKeys("Device 1 Parameters", file).empty());
    EXPECT_TRUE(Platform::GetPrivateProfileSectionKeys("Device 2 Parameters", file).empty());
    ModemParmImage back = other;
    ASSERT_TRUE(LoadParmFile(back, file));
    EXPECT_EQ(back.Unread.Devices, none.Unread.Devices);
    EXPECT_EQ(back.Dev0.TxTimeout, other.Dev0.TxTimeout);

    // Parameters that carry several keys go out with all of them; one key of a parameter
    // that the read included keeps it in.
    struct Case {
        std::size_t device;
        std::vector<std::size_t> numbers;
        std::vector<const char*> keysLeftOut;
    };
    // The relation goes both ways. Parameter 10 alone feeds two keys and 130 three, while the
    // single Origin Address key is made from 159 and 160 and is left out only when both are
    // unread.
    const Case cases[] = {
        {0, {10}, {"Tx Turn-On", "Extended Tx Turn-On"}},
        {0, {130}, {"CSMA Mode", "Master Mode", "Selective Data Delivery"}},
        {0, {159, 160}, {"Origin Address"}},
        {0, {219}, {"External IO"}},
        {2, {250}, {"Zova Mode", "Long Header Mode"}},
    };
    const char* const sections[] = {"Device 0 Parameters", "Device 1 Parameters", "Device 2 Parameters"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysLeftOut.front());
        ModemParmImage one = read;
        for (const std::size_t n : c.numbers)
            one.Unread.Devices[c.device].set(n);
        ASSERT_TRUE(SaveParmFile(file, one));
        // The default text tells a missing key from one that is present with an empty value.
        for (const char* key : c.keysLeftOut)
            EXPECT_EQ(General::ReadIni(file, sections[c.device], key, "gone"), "gone") << key;
        ModemParmImage loaded = other;
        ASSERT_TRUE(LoadParmFile(loaded, file));
        // A missing Origin Address key has to bring back both marks, 159 and 160.
        EXPECT_EQ(loaded.Unread, one.Unread);
    }
    // With 160 read and 159 not, the key stays and holds the whole address, 700.
    ModemParmImage lowByteOnly = read;
    lowByteOnly.Unread.Devices[0].set(159);
    ASSERT_TRUE(SaveParmFile(file, lowByteOnly));
    EXPECT_EQ(General::ReadIni(file, "Device 0 Parameters", "Origin Address", "gone"),
              std::to_string(read.Dev0.OriginAddress));

    // A file that holds everything (a complete read's) loads with no marks, and saves again
    // to the same bytes.
    ASSERT_TRUE(SaveParmFile(file, read));
    const std::string complete = ReadFile(file);
    ModemParmImage again = other;
    // Marks from an earlier load must not survive: a file with everything in it clears them all.
    again.Unread = partial.Unread;
    ASSERT_TRUE(LoadParmFile(again, file));
    EXPECT_EQ(again.Unread, UnreadValues{});
    ASSERT_TRUE(SaveParmFile(file, again));
    EXPECT_EQ(ReadFile(file), complete);
}

TEST_F(ParamsParmFile, GoldenFileLoadsAndSavesByteForByte)
{
    const std::string golden = ReadFile(PARAMS_TEST_DATA "/golden.dat");
    ASSERT_FALSE(golden.empty());
    const std::string copy = PathIn(dir, "golden.dat");
    // Works on a copy in the temporary folder, so the test data itself is read once and not
    // written.
    WriteFile(copy, golden);

    ModemParmImage image;
    ASSERT_TRUE(LoadParmFile(image, copy));
    EXPECT_EQ(image.Identity.modelWord, "Zoruvur-MX");
    EXPECT_EQ(image.Identity.modelCode, 2);
    EXPECT_DOUBLE_EQ(image.Identity.versionNumber, 221.05);
    EXPECT_EQ(image.Identity.serialNumber, 305419896u);
    EXPECT_EQ(image.Identity.comment, "");
    EXPECT_EQ(image.Tune.ChanBW, 1);
    EXPECT_EQ(image.Tune.RssiThresh, 20);
    EXPECT_EQ(image.Freq[0].RxFreq, 450025000);
    EXPECT_EQ(image.Freq[15].TxFreq, 465025000);
    EXPECT_EQ(image.Dev0.OriginAddress, 700);
    EXPECT_EQ(image.Table.NumTablesPresent, 3);
    EXPECT_TRUE(image.Table.TablesValid);
    EXPECT_EQ(image.Table.RssiTable[0xA0], 0xA0);
    EXPECT_EQ(image.Table.RssiTempTable[RssiTempCell(1, 2)], 0x12);

    // Saves under a new name. Saving over the copy could pass merely because its old lines were
    // still there.
    const std::string saved = PathIn(dir, "saved.dat");
    ASSERT_TRUE(SaveParmFile(saved, image));
    EXPECT_EQ(ReadFile(saved), golden);
}

TEST_F(ParamsParmFile, OlderSingleChannelLayoutFillsAllChannelsAndIsNotWrittenBack)
{
    const std::string file = PathIn(dir, "old.dat");
    // In this layout the radio section carries one frequency and one deviation for all channels.
    // They win over the 460 MHz of [Channel 02], and as the deviation adjustment is 0 the set
    // value 96 takes its place.
    WriteFile(file, CrLf({"[Radio Parameters]", "Full Channel=False", "Rx Frequency=450.012500",
                          "Deviation Set=96", "Deviation Adjust=0", "[Channel 02]",
                          "Rx Frequency=460.000000", "[Device 0 Parameters]", "Rx TP=True",
                          "Fan Control=True"}));
    ModemParmImage image;
    image.Tune.ChanBW = 0;
    ASSERT_TRUE(LoadParmFile(image, file));
    for (const ChannelFreqEntry& c : image.Freq) {
        EXPECT_EQ(c.RxFreq, 450012500);
        EXPECT_EQ(c.DevAdj, 96);
    }
    EXPECT_EQ(image.Tune.ChanBW, 1);
    EXPECT_EQ(image.Dev0.ExternalIo, 11);

    // Saved again, the file holds the current layout only and reads back as saved.
    image.Freq[3].RxFreq = 451000000;
    ASSERT_TRUE(SaveParmFile(file, image));
    const std::string text = ReadFile(file);
    // If the old keys stayed, the next load could take the single-channel values again and channel
    // 3 would lose its 451 MHz.
    EXPECT_EQ(text.find("Full Channel"), std::string::npos);
    EXPECT_EQ(text.find("Rx TP"), std::string::npos);
    ModemParmImage again = image;
    // Zero here makes sure that the 451 MHz checked below was read and not just kept.
    again.Freq[3].RxFreq = 0;
    ASSERT_TRUE(LoadParmFile(again, file));
    EXPECT_EQ(again.Freq[3].RxFreq, 451000000);
    EXPECT_EQ(again.Freq[0].RxFreq, 450012500);
}

TEST_F(ParamsParmFile, ReadingRules)
{
    struct Case {
        const char* name;
        // The list refers to an array that lives as long as the cases table itself, which is built
        // in place. A Case returned from a function would refer to an array that is gone.
        std::initializer_list<const char*> lines;
        void (*prepare)(ModemParmImage&);
        void (*check)(const ModemParmImage&);
    };
    // Three sources settle the bandwidth. A Channel Bandwidth other than -1 is used as it is.
    // Without it Full Channel decides, True giving 0 and False 1. With neither, a held 0 stays and
    // a held 2 becomes 1.
    const Case cases[] = {
        {"bandwidth from Full Channel False", {"[Radio Parameters]", "Full Channel=False"},
         [](ModemParmImage& m) { m.Tune.ChanBW = 0; },
         [](const ModemParmImage& m) { EXPECT_EQ(m.Tune.ChanBW, 1); }},
        {"bandwidth from Full Channel True", {"[Radio Parameters]", "Full Channel=True"},
         [](ModemParmImage& m) { m.Tune.ChanBW = 2; },
         [](const ModemParmImage& m) { EXPECT_EQ(m.Tune.ChanBW, 0); }},
        {"both missing keep 0", {"[Radio Parameters]"}, [](ModemParmImage& m) { m.Tune.ChanBW = 0; },
         [](const ModemParmImage& m) { EXPECT_EQ(m.Tune.ChanBW, 0); }},
        {"both missing turn 2 into 1", {"[Radio Parameters]"},
         [](ModemParmImage& m) { m.Tune.ChanBW = 2; },
         [](const ModemParmImage& m) { EXPECT_EQ(m.Tune.ChanBW, 1); }},
        {"bandwidth wins", {"[Radio Parameters]", "Full Channel=True", "Channel Bandwidth=2"},
         [](ModemParmImage&) {}, [](const ModemParmImage& m) { EXPECT_EQ(m.Tune.ChanBW, 2); }},
        {"external IO missing, no flags", {"[Device 0 Parameters]"},
         [](ModemParmImage& m) { m.Dev0.ExternalIo = 9; },
         [](const ModemParmImage& m) {
             EXPECT_EQ(m.Dev0.ExternalIo, 0);
             EXPECT_TRUE(m.Unread.Devices[0].test(219));
         }},
        {"external IO wins", {"[Device 0 Parameters]", "External IO=5", "Fan Control=True"},
         [](ModemParmImage&) {}, [](const ModemParmImage& m) { EXPECT_EQ(m.Dev0.ExternalIo, 5); }},
        {"bandwidth -1 reads as missing", {"[Radio Parameters]", "Full Channel=True", "Channel Bandwidth=-1"},
         [](ModemParmImage& m) { m.Tune.ChanBW = 2; },
         [](const ModemParmImage& m) { EXPECT_EQ(m.Tune.ChanBW, 0); }},
        {"bandwidth -1 without Full Channel", {"[Radio Parameters]", "Channel Bandwidth=-1"},
         [](ModemParmImage& m) { m.Tune.ChanBW = 2; },
         [](const ModemParmImage& m) { EXPECT_EQ(m.Tune.ChanBW, 1); }},
        {"external IO -1 reads as missing",
         {"[Device 0 Parameters]", "External IO=-1", "Rx TP=True", "Fan Control=True"},
         [](ModemParmImage&) {},
         [](const ModemParmImage& m) {
             // Two older flags, Rx TP and Fan Control, are enough to build the value 11, so it
             // counts as read and gets no mark.
             EXPECT_EQ(m.Dev0.ExternalIo, 11);
             EXPECT_FALSE(m.Unread.Devices[0].test(219));
         }},
        {"external IO -1, no flags: as missing", {"[Device 0 Parameters]", "External IO=-1"},
         [](ModemParmImage& m) { m.Dev0.ExternalIo = 9; },
         [](const ModemParmImage& m) {
             EXPECT_EQ(m.Dev0.ExternalIo, 0);
             EXPECT_TRUE(m.Unread.Devices[0].test(219));
         }},
        {"external IO unreadable, no flags: as missing", {"[Device 0 Parameters]", "External IO=none"},
         [](ModemParmImage& m) { m.Dev0.ExternalIo = 9; },
         [](const ModemParmImage& m) {
             // Text that is no number counts like a missing key, so 0 is stored with the mark and
             // the prepared 9 is dropped.
             EXPECT_EQ(m.Dev0.ExternalIo, 0);
             EXPECT_TRUE(m.Unread.Devices[0].test(219));
         }},
        {"remainders", {"[Radio Parameters]", "Radio Type=4", "Radio Range=12"},
         [](ModemParmImage&) {},
         [](const ModemParmImage& m) {
             // Numbers that are too large are reduced to a remainder: 4 modulo 3 is 1 and 12
             // modulo 10 is 2. In C++ the remainder takes the sign of the dividend, so -1 in the
             // next case stays -1.
             EXPECT_EQ(m.Tune.RadioType, 1);
             EXPECT_EQ(m.Tune.RadioRange, 2);
         }},
        {"negative type keeps its sign", {"[Radio Parameters]", "Radio Type=-1"},
         [](ModemParmImage&) {}, [](const ModemParmImage& m) { EXPECT_EQ(m.Tune.RadioType, -1); }},
        {"model word exact", {"[Version Parameters]", "Modem Type=Zoruvur-K", "Firmware Major Version=2",
                              "Firmware Minor Version=12", "Firmware Revision=5"},
         [](ModemParmImage&) {},
         [](const ModemParmImage& m) {
             // The word is compared with its case: Zoruvur-K gives model code 3, while Zoruvur-k
             // in the next case gives 2.
             EXPECT_EQ(m.Identity.modelCode, 3);
             EXPECT_DOUBLE_EQ(m.Identity.versionNumber, 212.05);
         }},
        {"model word lower case", {"[Version Parameters]", "Modem Type=Zoruvur-k"},
         [](ModemParmImage&) {}, [](const ModemParmImage& m) { EXPECT_EQ(m.Identity.modelCode, 2); }},
        {"RSSI threshold without sign", {"[Radio Parameters]", "RSSI Threshold=100"},
         [](ModemParmImage&) {}, [](const ModemParmImage& m) { EXPECT_EQ(m.Tune.RssiThresh, 30); }},
        {"RSSI threshold with sign", {"[Radio Parameters]", "RSSI Threshold=-100"},
         [](ModemParmImage&) {}, [](const ModemParmImage& m) { EXPECT_EQ(m.Tune.RssiThresh, 30); }},
        {"serial letters", {"[Version Parameters]", "Serial Number=ABCDEFGH"}, [](ModemParmImage&) {},
         [](const ModemParmImage& m) { EXPECT_EQ(m.Identity.serialNumber, 305419896u); }},
        {"short row", {"[Power Table]", "Row00=A5,a5,5"},
         [](ModemParmImage& m) { m.Table.PwrTable.fill(9); },
         [](const ModemParmImage& m) {
             // Cells are hex in either case and may have one digit: A5 and a5 are both 10 x 16 + 5
             // = 165. Cells after the last one given keep the prepared 9, and so does cell 16, the
             // first of the next row.
             EXPECT_EQ(m.Table.PwrTable[0], 165);
             EXPECT_EQ(m.Table.PwrTable[1], 165);
             EXPECT_EQ(m.Table.PwrTable[2], 5);
             EXPECT_EQ(m.Table.PwrTable[3], 9);
             EXPECT_EQ(m.Table.PwrTable[16], 9);
         }},
        {"no tables", {"[Radio Parameters]"},
         [](ModemParmImage& m) {
             m.Table.RssiTableID = 1;
             m.Table.PwrTableID = 2;
             m.Table.RssiTempTableID = 3;
         },
         [](const ModemParmImage& m) {
             // Without a table count in the file 3 is assumed, and the tables count as valid
             // because all three IDs held before are non-zero. In the next case a single ID of 0
             // is enough to undo that.
             EXPECT_EQ(m.Table.NumTablesPresent, 3);
             EXPECT_TRUE(m.Table.TablesValid);
         }},
        {"a zero table ID", {"[RSSI Table]", "Table ID=0"},
         [](ModemParmImage& m) {
             m.Table.RssiTableID = 1;
             m.Table.PwrTableID = 2;
             m.Table.RssiTempTableID = 3;
         },
         [](const ModemParmImage& m) { EXPECT_FALSE(m.Table.TablesValid); }},
        {"zero adjusts take the set values", {"[Channel 05]", "Deviation Set=80", "Deviation Adjust=0",
                                              "Rx-Gain Set=140", "Rx-Gain Adjust=0"},
         [](ModemParmImage&) {},
         [](const ModemParmImage& m) {
             // Channel sections count from 1 and the array from 0, so [Channel 05] is entry 4.
             EXPECT_EQ(m.Freq[4].DevAdj, 80);
             EXPECT_EQ(m.Freq[4].GainAdj, 140);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = PathIn(dir, "case.dat");
        WriteFile(file, CrLf(c.lines));
        ModemParmImage image;
        DefaultParmImage(image, true);
        // The order matters: defaults first, then the case's own starting values, then the load on
        // top.
        c.prepare(image);
        ASSERT_TRUE(LoadParmFile(image, file));
        c.check(image);
    }
}

TEST_F(ParamsParmFile, NumbersFollowTheLocale)
{
    ModemParmImage image;
    DefaultParmImage(image, true);
    image.Freq[0].RxFreq = 450012500;
    image.Tune.RssiThresh = 30;
    // Needs 17 significant digits to read back as the same number.
    image.ListParms.runningTime = 0.1 + 0.2;
    const std::string file = PathIn(dir, "locale.dat");
    {
        General::ScopedLocaleSeparators comma(",", "-");
        ASSERT_TRUE(SaveParmFile(file, image));
    }
    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("Rx Frequency=450,012500\r\n"), std::string::npos);
    EXPECT_NE(text.find("RSSI Threshold=100\r\n"), std::string::npos);

    // Either separator reads under either locale.
    for (const char* separator : {".", ","}) {
        General::ScopedLocaleSeparators locale(separator, "-");
        ModemParmImage loaded;
        ASSERT_TRUE(LoadParmFile(loaded, file));
        EXPECT_EQ(loaded.Freq[0].RxFreq, 450012500) << separator;
        EXPECT_EQ(loaded.ListParms.runningTime, 0.1 + 0.2) << separator;
    }
}

TEST_F(ParamsParmFile, TablesAreWrittenOnlyWhenValid)
{
    ModemParmImage image = RichImage();
    const std::string file = PathIn(dir, "tables.dat");
    ASSERT_TRUE(SaveParmFile(file, image));
    std::string text = ReadFile(file);
    EXPECT_NE(text.find("[Tables]\r\nNumber of Tables=3\r\n"), std::string::npos);
    // Row 0A holds cells 160 to 175 of RssiTable, which RichImage fills with 255 - i: 255 - 160 =
    // 95 is hex 5F, down to 255 - 175 = 80, hex 50.
    EXPECT_NE(text.find("Row0A=5F,5E,5D,5C,5B,5A,59,58,57,56,55,54,53,52,51,50\r\n"), std::string::npos);

    // A later save of a set without valid tables removes the old table keys.
    image.Table.TablesValid = false;
    ASSERT_TRUE(SaveParmFile(file, image));
    text = ReadFile(file);
    EXPECT_EQ(text.find("Number of Tables"), std::string::npos);
    EXPECT_EQ(text.find("Row0"), std::string::npos);
    EXPECT_EQ(text.find("Table ID"), std::string::npos);
    ModemParmImage loaded;
    ASSERT_TRUE(LoadParmFile(loaded, file));
    EXPECT_FALSE(loaded.Table.TablesValid);
}

TEST_F(ParamsParmFile, EmptyCommentIsAnEmptyKeyAndForeignKeysStay)
{
    const std::string file = PathIn(dir, "foreign.dat");
    // Comment belongs to the format and gets replaced; Site does not and must outlive the save.
    WriteFile(file, CrLf({"[Version Parameters]", "Comment=old", "Site=Hill 4"}));
    ModemParmImage image;
    DefaultParmImage(image, true);
    image.Identity.comment.clear();
    ASSERT_TRUE(SaveParmFile(file, image));
    const std::string text = ReadFile(file);
    // An empty comment still gets its key, since a missing key would be loaded as a comment that
    // was not read.
    EXPECT_NE(text.find("\r\nComment=\r\n"), std::string::npos);
    EXPECT_NE(text.find("Site=Hill 4\r\n"), std::string::npos);
    image.Identity.comment = "x";
    ASSERT_TRUE(LoadParmFile(image, file));
    EXPECT_EQ(image.Identity.comment, "");
}

TEST_F(ParamsParmFile, RefusedNamesLeaveTheSetAlone)
{
    ModemParmImage image;
    DefaultParmImage(image, true);
    const ModemParmImage before = image;
    EXPECT_FALSE(LoadParmFile(image, ""));
    EXPECT_FALSE(LoadParmFile(image, PathIn(dir, "missing.dat")));
    EXPECT_FALSE(LoadParmFile(image, "relative.dat"));
    // The check covers the whole set, its unread marks too, so a refused load may not leave a
    // trace.
    EXPECT_EQ(image, before);
}

TEST_F(ParamsParmFile, ASaveThatCannotWriteSaysSoAndFails)
{
    ScriptedResponder responder;
    ModemParmImage image;
    DefaultParmImage(image, true);
    const std::string file = PathIn(dir, "no-such-folder/x.dat");
    EXPECT_FALSE(SaveParmFile(file, image));
    ASSERT_EQ(responder.Boxes().size(), 1u);
    EXPECT_EQ(responder.LastBox().title, "File Error");
    EXPECT_NE(responder.LastBox().text.find(file), std::string::npos);
}

TEST_F(ParamsParmFile, LineFeedOnlyFilesRead)
{
    const std::string file = PathIn(dir, "lf.dat");
    // Besides the bare line feeds this tries looser values: 451.5 without the six decimals and
    // false in lower case.
    WriteFile(file, "[Channel 03]\nRx Frequency=451.5\nPower Set=77\n[Device 1 Parameters]\nDOX Mode=false\n");
    ModemParmImage image;
    DefaultParmImage(image, true);
    ASSERT_TRUE(LoadParmFile(image, file));
    EXPECT_EQ(image.Freq[2].RxFreq, 451500000);
    EXPECT_EQ(image.Freq[2].PwrSet, 77);
    EXPECT_FALSE(image.Dev1.DoxMode);
}

TEST_F(ParamsParmFile, ALoadedSetCanAlwaysBeSavedAndAFailedSaveChangesNothing)
{
    // A CR inside what was meant as one line (a file from another installation): a lone CR
    // ends a line, so the value is the text before it and "d" is a line without a key; the
    // set saves and reads back the same.
    const std::string file = PathIn(dir, "cr.dat");
    // Neither section heading is closed, yet [Version Parameters still opens its section, or the
    // version text would not be found.
    WriteFile(file, "[RiM\n[Version Parameters\nr=True\r\nFirmware Version String=ta\rd\n");
    ModemParmImage image;
    DefaultParmImage(image, true);
    ASSERT_TRUE(LoadParmFile(image, file));
    EXPECT_EQ(image.Identity.versionText, "ta");
    const std::string fresh = PathIn(dir, "fresh.dat");
    ASSERT_TRUE(SaveParmFile(fresh, image));
    ModemParmImage back;
    DefaultParmImage(back, true);
    ASSERT_TRUE(LoadParmFile(back, fresh));
    // The marks are equal too: what the first file lacked was left out of the fresh one and so is
    // marked again.
    EXPECT_EQ(back, image);

    // Texts with blanks around them or in quotes are written in quotes and read back as they
    // were. (The file had no CWID: the edited one is the operator's, as the editor notes.)
    const ModemParmImage unedited = image;
    image.Identity.versionText = " beta";
    image.Identity.comment = "\"quoted\"";
    image.Cwid.idText = "ID\t";
    // Clears the CWID mark. With the mark still set the save would leave the CWID out and the
    // edited text would be lost.
    DidararIVParms::NoteEditedValues(image, unedited);
    ASSERT_TRUE(SaveParmFile(fresh, image));
    // The quotes keep the leading blank as part of the value.
    EXPECT_NE(ReadFile(fresh).find("Firmware Version String=\" beta\"\r\n"), std::string::npos);
    ASSERT_TRUE(LoadParmFile(back, fresh));
    EXPECT_EQ(back, image);

    // A value that cannot be stored (set in memory, not loaded) fails the save, and the save
    // leaves no file where there was none and the old file byte for byte where there was one.
    ScriptedResponder responder;
    ModemParmImage bad = image;
    // A line break inside a value would start a new line in the file, so such a text cannot be
    // stored as one key.
    bad.Identity.comment = "first\r\nsecond";
    const std::string none = PathIn(dir, "none.dat");
    EXPECT_FALSE(SaveParmFile(none, bad));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(none)));
    const std::string before = ReadFile(fresh);
    bad.Identity.shortId = 4321;   // a value written before the comment differs too
    bad.Dev0.OriginAddress = 4321; // and one after it
    EXPECT_FALSE(SaveParmFile(fresh, bad));
    EXPECT_EQ(ReadFile(fresh), before);
    // One box for each of the two failed saves.
    ASSERT_EQ(responder.Boxes().size(), 2u);
    EXPECT_EQ(responder.LastBox().title, "File Error");
}

