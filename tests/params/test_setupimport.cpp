#include "params/setupimport.h"

#include "foundation/convert.h"
#include "kept_fields.h"
#include "params/factorydefaults.h"
#include "params/parmfile.h"
#include "params/radiostartup.h"
#include "paramstest.h"
#include "scripted_responder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace DidararIVSpecial;
using paramstest::CrLf;
using paramstest::PathIn;
using paramstest::WriteFile;

namespace {

class ParamsSetupImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        InitRadioData(PathIn(dir, "radspecs.cfg"));
        image.Tune.RadioType = 0;
        image.Tune.RadioRange = 5;
        DefaultParmImage(image, true);
    }

    bool Import(std::initializer_list<const char*> lines)
    {
        const std::string file = PathIn(dir, "case.cvr");
        WriteFile(file, CrLf(lines));
        return ImportSetupFile(image, file);
    }

    // The imported set saved as a data file and loaded into a fresh set, which must hold
    // everything the import put in.
    ModemParmImage SavedAndLoadedBack()
    {
        const std::string file = PathIn(dir, "imported.dat");
        ModemParmImage back;
        DefaultParmImage(back, true);
        EXPECT_TRUE(SaveParmFile(file, image));
        EXPECT_TRUE(LoadParmFile(back, file));
        EXPECT_EQ(KeptFields::ParmImageDifference(image, back), "");
        return back;
    }

    ScriptedResponder responder;
    QTemporaryDir dir;
    ModemParmImage image;
};

} // namespace

TEST_F(ParamsSetupImport, FixtureFile)
{
    ASSERT_TRUE(ImportSetupFile(image, PARAMS_TEST_DATA "/older.cvr"));
    const ModemIdentity& id = image.Identity;
    EXPECT_EQ(id.shortId, 300);
    EXPECT_EQ(id.modelWord, "Zoruvur-MX");  // the model the product text names
    EXPECT_EQ(id.modelCode, 2);
    EXPECT_EQ(id.minor, 21);
    EXPECT_EQ(id.revision, 5);
    EXPECT_TRUE(id.revisionFound);
    EXPECT_EQ(id.versionText, " beta");
    EXPECT_DOUBLE_EQ(id.versionNumber, 221.05);
    EXPECT_EQ(id.serialNumber, 305419896u);
    EXPECT_EQ(id.comment, "Tank farm");

    const RadioTuneParms& t = image.Tune;
    EXPECT_EQ(t.RadioType, 2);
    EXPECT_EQ(t.ChanBW, 2);
    EXPECT_EQ(t.RadioRange, 5);
    EXPECT_FALSE(t.HiBand);
    EXPECT_EQ(t.BandLowFreq, 928000000);
    EXPECT_EQ(t.RssiCalAdj, -4);
    EXPECT_EQ(t.PwrAdj, (std::array<std::int16_t, 3>{150, 160, 170}));
    EXPECT_EQ(t.RxMod5, (std::array<std::int16_t, 3>{107, 109, 111}));  // M690 tune points
    EXPECT_EQ(t.RssiThresh, 25);
    for (const ChannelFreqEntry& c : image.Freq) {
        EXPECT_EQ(c.RxFreq, 944012500);
        EXPECT_EQ(c.TxFreq, 944500000);
        EXPECT_EQ(c.FreqWarpAdj, 0);
        EXPECT_EQ(c.DevAdj, 90);
        EXPECT_EQ(c.GainAdj, 130);
    }

    const Device0Parms& d0 = image.Dev0;
    EXPECT_EQ(d0.NetBaudRate, 5);
    EXPECT_TRUE(d0.TxInhibit);
    EXPECT_TRUE(d0.TxSenseActiveLow);
    EXPECT_TRUE(d0.CsmaMode);
    EXPECT_FALSE(d0.TxDiagnostics);
    EXPECT_EQ(d0.OriginAddress, 300);
    EXPECT_TRUE(d0.RxOnly);
    EXPECT_TRUE(d0.InvertData);
    EXPECT_EQ(d0.ExternalIo, 6);
    EXPECT_EQ(d0.TxTurnOn, 10);  // quarter channel above rate 3: base 10
    EXPECT_EQ(d0.TxTurnOn + d0.ExtendedTxTurnOn, 30);
    EXPECT_EQ(d0.ChannelSelectVoltageValue, 25);

    const Device1Parms& d1 = image.Dev1;
    EXPECT_EQ(d1.EscapeCharacter, 43);
    EXPECT_TRUE(d1.EchoInput);
    EXPECT_TRUE(d1.EchoEscapeCharacter);
    EXPECT_EQ(d1.ParityBits, 3);
    EXPECT_EQ(d1.StopBits, 1);
    EXPECT_EQ(d1.DataBits, 1);
    EXPECT_EQ(d1.TxForwardCharacter1, 13);
    EXPECT_EQ(d1.TxForwardCharacter2, 13);
    EXPECT_FALSE(d1.DcdSwitched);
    EXPECT_TRUE(d1.DoxMode);

    const CalibrationTables& tables = image.Table;
    EXPECT_EQ(tables.NumTablesPresent, 3);
    EXPECT_EQ(tables.RssiTable[255], 130 - 255 / 4);
    EXPECT_EQ(tables.RssiTempTable[RssiTempCell(3, 2)], 50);
    // The short power row keeps in its missing places the values of the row before it.
    EXPECT_EQ(tables.PwrTable[3 * 16 + 4], 13);
    EXPECT_EQ(tables.PwrTable[3 * 16 + 5], 9);
    EXPECT_EQ(tables.PwrTable[3 * 16 + 15], 11);
    EXPECT_EQ(tables.PwrTable[4 * 16], 16);
    EXPECT_TRUE(tables.TablesValid);
}

TEST_F(ParamsSetupImport, ImportedSetSavesAsADataFileThatLoadsBackWhole)
{
    ASSERT_TRUE(ImportSetupFile(image, PARAMS_TEST_DATA "/older.cvr"));
    const ModemParmImage back = SavedAndLoadedBack();
    EXPECT_TRUE(back.Table.TablesValid);
    EXPECT_EQ(back.Table.PwrTableID, 8002);
}

// Edge values of a setup file survive the import and the data file saved from it: the lowest
// carrier-sense levels and values of the 16- and 32-bit fields above a byte. An external I/O
// of -1 stands for no value: the set keeps what it held, as for a missing key.
TEST_F(ParamsSetupImport, EdgeValuesKeepThroughImportSaveAndLoad)
{
    struct Case {
        const char* line;
        void (*check)(const ModemParmImage&);
    };
    const Case cases[] = {
        {"Deck 0 Chan00 CS=-32768", [](const ModemParmImage& m) { EXPECT_EQ(m.Tune.RssiThresh, -32638); }},
        {"Deck 0 Chan00 CS=32898", [](const ModemParmImage& m) { EXPECT_EQ(m.Tune.RssiThresh, INT16_MIN); }},
        {"Deck 0 Chan00 CS=0", [](const ModemParmImage& m) { EXPECT_EQ(m.Tune.RssiThresh, 130); }},
        {"Dev 0 Rx Tp Connector=-32768",
         [](const ModemParmImage& m) { EXPECT_EQ(m.Dev0.ExternalIo, INT16_MIN); }},
        {"Dev 0 Original Address=1023",
         [](const ModemParmImage& m) {
             EXPECT_EQ(m.Identity.shortId, 1023);
             EXPECT_EQ(m.Dev0.OriginAddress, 1023);
         }},
        {"Dev 0 Number of Buffers=32767",
         [](const ModemParmImage& m) { EXPECT_EQ(m.Dev0.NumberOfBuffers, 32767); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        DefaultParmImage(image, true);
        ASSERT_TRUE(Import({"[Default Section]", c.line}));
        c.check(image);
        c.check(SavedAndLoadedBack());
    }

    DefaultParmImage(image, true);
    image.Dev0.ExternalIo = 9;
    ASSERT_TRUE(Import({"[Default Section]", "Dev 0 Rx Tp Connector=-1"}));
    EXPECT_EQ(image.Dev0.ExternalIo, 9);
    EXPECT_EQ(SavedAndLoadedBack().Dev0.ExternalIo, 9);
}

// The values a setup file brings are the set's own: their start-up and unread marks go, so
// that every job writes them. Values the file does not bring keep their marks, "-1" for the
// external I/O included, and so do the radio section and channels when the file holds none of
// their keys, whatever the import sets without a key (the working tune points' FC adjusts,
// copies of channel 0, the fixed device 0 settings): a unit written with the set keeps its own.
TEST_F(ParamsSetupImport, ValuesTheFileBringsLoseTheirMarks)
{
    // A unit whose tuning is its own.
    ModemParmImage unit = image;
    unit.Tune.FrontAdj = {101, 102, 103};
    unit.Tune.RxMod8 = {31, 32, 33};
    for (std::size_t n = 0; n < unit.Freq.size(); ++n)
        unit.Freq[n].GainAdj = static_cast<std::int16_t>(140 + n);
    unit.Dev0.ExternalIo = 5;

    struct Case {
        const char* name;
        std::initializer_list<const char*> lines;
        bool devicesBrought; // the comment, the TX time-out and the serial format
        bool radioBrought;
        bool channelsBrought;
    };
    const Case cases[] = {
        {"comment and TX time-out",
         {"[Default Section]", "COMMENT=Imported", "Dev 0 Max Tx On Time=45", "Dev 0 Rx Tp Connector=-1",
          "Dev 1 Word/Stop/Parity=23"},
         true, false, false},
        {"a radio key", {"[Default Section]", "Deck 0 Chan00 Front End Tuning Mid=77"}, false, true, false},
        {"a channel key", {"[Default Section]", "Deck 0 Chan00 Rx Gain=150"}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultParmImage(image, true);
        // The FC adjusts of the start-up set are not the working tune points' (an import puts
        // those in), and channel 3 differs from channel 0 (an import copies channel 0).
        image.Tune.RxMod8 = {1, 2, 3};
        image.Freq[3].GainAdj = 99;
        MarkStartUpValues(image);
        image.Unread.Devices[0].set(31);
        image.Unread.Devices[0].set(219);
        const ModemParmImage before = image;
        ASSERT_TRUE(Import(c.lines));

        const bool all = c.devicesBrought;
        EXPECT_EQ(image.StartUp.Comment, !all);
        EXPECT_EQ(image.StartUp.Devices[0].test(31), !all);
        EXPECT_EQ(image.Unread.Devices[0].test(31), !all);
        EXPECT_EQ(image.StartUp.Devices[1].test(120), !all);
        EXPECT_TRUE(image.StartUp.Devices[0].test(219));
        EXPECT_TRUE(image.Unread.Devices[0].test(219));
        EXPECT_TRUE(image.StartUp.Devices[0].test(220));
        EXPECT_TRUE(image.StartUp.Devices[0].test(1));
        EXPECT_TRUE(image.StartUp.Cwid);

        const ModemParmImage written = WithoutStartUpValues(image, unit);
        EXPECT_EQ(written.Unread.Comment, !all);
        EXPECT_EQ(written.Unread.Devices[0].test(31), !all);
        EXPECT_TRUE(written.Unread.Devices[0].test(219));
        if (c.radioBrought) {
            EXPECT_EQ(written.Tune, image.Tune);
            EXPECT_EQ(written.Tune.FrontAdj[1], 77);
        } else {
            EXPECT_EQ(written.Tune, unit.Tune);
        }
        if (c.channelsBrought) {
            EXPECT_EQ(written.Freq, image.Freq);
            EXPECT_EQ(written.Freq[3].GainAdj, 150);
        } else {
            EXPECT_EQ(written.Freq, unit.Freq);
        }
        EXPECT_NE(image.Freq, before.Freq); // the import did copy channel 0
    }
}

TEST_F(ParamsSetupImport, ProductTextNamesTheModelAndTheDataFileKeepsIt)
{
    struct Case {
        const char* line;
        const char* word;
        std::int32_t code;
    };
    for (const Case& c : {Case{"PRODUCT=Zoruvur-K 100", "Zoruvur-K", 3}, Case{"PRODUCT=New Zoruvur-Zova", "Zoruvur-Zova", 4},
                          Case{"PRODUCT=Zoruvur-M 9", "Zoruvur-M", 1}, Case{"PRODUCT=Zoruvur-MX", "Zoruvur-MX", 2},
                          Case{"PRODUCT=", "", 2}, Case{"PRODUCT=Other 7", "Other 7", 2}}) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(Import({"[Default Section]", c.line}));
        EXPECT_EQ(image.Identity.modelWord, c.word);
        EXPECT_EQ(image.Identity.modelCode, c.code);
        SavedAndLoadedBack();
    }
}

TEST_F(ParamsSetupImport, TableRowsShareOneRowBuffer)
{
    ASSERT_TRUE(Import({"[RSSI TABLE]", "Table ID=1", "DATA 000=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17",
                        "DATA 001=20,x,-3,300", "[RSSI COMPENSATION TABLE]", "Table ID=2",
                        "[POWER TABLE]", "Table ID=3", "DATA 015=7"}));
    const CalibrationTables& t = image.Table;
    EXPECT_TRUE(t.TablesValid);
    // Past the sixteenth value nothing is read.
    EXPECT_EQ(t.RssiTable[15], 16);
    // A value that is no number keeps the buffer's; entries keep their low eight bits.
    EXPECT_EQ((std::array<std::int16_t, 5>{t.RssiTable[16], t.RssiTable[17], t.RssiTable[18], t.RssiTable[19],
                                           t.RssiTable[20]}),
              (std::array<std::int16_t, 5>{20, 2, 253, 44, 5}));
    // Missing rows, of this table and the next, repeat the last row read.
    EXPECT_EQ(t.RssiTable[255], 16);
    EXPECT_EQ(t.RssiTempTable[RssiTempCell(9, 2)], 253);
    EXPECT_EQ(t.PwrTable[0], 20);
    EXPECT_EQ(t.PwrTable[15 * 16], 7);
    EXPECT_EQ(t.PwrTable[15 * 16 + 1], 2);

    EXPECT_TRUE(responder.Boxes().empty());

    // Tables that cannot be kept (one has no ID) are not dropped without a word.
    ASSERT_TRUE(Import({"[RSSI TABLE]", "Table ID=1", "[RSSI COMPENSATION TABLE]", "Table ID=0",
                        "[POWER TABLE]", "Table ID=3"}));
    EXPECT_FALSE(image.Table.TablesValid);
    ASSERT_EQ(responder.Boxes().size(), 1u);
    EXPECT_NE(responder.LastBox().text.find("not complete"), std::string::npos);
    // A file without tables says nothing.
    ASSERT_TRUE(Import({"[Default Section]", "COMMENT=x"}));
    EXPECT_EQ(responder.Boxes().size(), 1u);
}

// Table sections imported over a loaded data file that has tables, and over the factory
// defaults (no tables): a section the file lacks leaves its table and ID as they were, a
// section with rows but no ID leaves the tables not valid and says so, and sections that hold
// only "Table ID=0" are a unit without tables.
struct TableImportCase {
    const char* name;
    std::vector<std::string> lines;
    bool loadedValid;        // the loaded set's tables stay valid
    bool messageOverLoaded;  // the operator is told, over the loaded set
    bool messageOverDefaults; // and over the factory defaults
    bool powerTableKept;     // the power table and its ID are the set's own
    std::int32_t rssiTableId;  // over the loaded set; -1: the loaded set's own
};

class SetupTableImport : public ParamsSetupImport,
                         public ::testing::WithParamInterface<TableImportCase> {};

TEST_P(SetupTableImport, OverALoadedSetAndOverFactoryDefaults)
{
    const TableImportCase& c = GetParam();
    const std::string file = PathIn(dir, "tables.cvr");
    std::string text;
    for (const std::string& line : c.lines)
        text += line + "\r\n";
    WriteFile(file, text);

    // A data file with tables, loaded over the factory defaults as start-up does.
    ModemParmImage withTables = image;
    withTables.Table.RssiTableID = 7001;
    withTables.Table.RssiTempTableID = 7002;
    withTables.Table.PwrTableID = 7003;
    withTables.Table.RssiTable.fill(41);
    withTables.Table.RssiTempTable.fill(42);
    withTables.Table.PwrTable.fill(43);
    withTables.Table.TablesValid = true;
    withTables.Unread.Table = false; // the set's own tables, as a read leaves them
    const std::string dat = PathIn(dir, "loaded.dat");
    ASSERT_TRUE(SaveParmFile(dat, withTables));
    const ModemParmImage defaults = image;
    ModemParmImage loaded = defaults;
    ASSERT_TRUE(LoadParmFile(loaded, dat));
    ASSERT_TRUE(loaded.Table.TablesValid);

    for (const bool overLoaded : {true, false}) {
        SCOPED_TRACE(overLoaded ? "over a loaded data file" : "over factory defaults");
        ModemParmImage set = overLoaded ? loaded : defaults;
        const CalibrationTables before = set.Table;
        const std::size_t boxes = responder.Boxes().size();
        ASSERT_TRUE(ImportSetupFile(set, file));
        EXPECT_EQ(set.Table.TablesValid, overLoaded && c.loadedValid);
        const bool message = overLoaded ? c.messageOverLoaded : c.messageOverDefaults;
        EXPECT_EQ(responder.Boxes().size() - boxes, message ? 1u : 0u);
        if (c.powerTableKept) {
            EXPECT_EQ(set.Table.PwrTableID, before.PwrTableID);
            EXPECT_EQ(set.Table.PwrTable, before.PwrTable);
        }
        if (overLoaded) {
            EXPECT_EQ(set.Table.RssiTableID, c.rssiTableId < 0 ? before.RssiTableID : c.rssiTableId);
        }
    }
}

std::vector<std::string> TableSection(const char* name, const char* idLine, int value)
{
    std::vector<std::string> lines{std::string("[") + name + "]"};
    if (idLine != nullptr)
        lines.push_back(idLine);
    for (int r = 0; r < 16; ++r)
        lines.push_back("DATA " + Convert::FormatNumber(r, "000") + "=" + std::to_string(value) + ",1,2");
    return lines;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> lines;
    for (const auto& part : parts)
        lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupTableImport,
    ::testing::Values(
        TableImportCase{"NoTableSections", {"[Default Section]", "COMMENT=no tables"}, true, false, false, true, -1},
        TableImportCase{"NoPowerTableSection",
                        Joined({TableSection("RSSI TABLE", "Table ID=11", 90),
                                TableSection("RSSI COMPENSATION TABLE", "Table ID=12", 5)}),
                        true, false, true, true, 11},
        TableImportCase{"RowsWithoutAnId",
                        Joined({TableSection("RSSI TABLE", "Table ID=11", 90),
                                TableSection("RSSI COMPENSATION TABLE", "Table ID=12", 5),
                                TableSection("POWER TABLE", nullptr, 60)}),
                        false, true, true, false, 11},
        TableImportCase{"RowsUnderIdZero",
                        Joined({TableSection("RSSI TABLE", "Table ID=0", 90),
                                TableSection("RSSI COMPENSATION TABLE", "Table ID=12", 5),
                                TableSection("POWER TABLE", "Table ID=13", 60)}),
                        false, true, true, false, 0},
        TableImportCase{"UnitWithoutTables",
                        {"[RSSI TABLE]", "Table ID=0", "[RSSI COMPENSATION TABLE]", "Table ID=0",
                         "[POWER TABLE]", "Table ID=0"},
                        false, false, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParamsSetupImport, DeckDesignations)
{
    image.Tune.ChanBW = 2;
    image.Tune.RadioType = 1;
    ASSERT_TRUE(Import({"[Default Section]"}));
    EXPECT_EQ(image.Tune.RadioType, 1);
    EXPECT_EQ(image.Tune.ChanBW, 1);

    ASSERT_TRUE(Import({"[LUMENWAVE SETUP2]", "Deck 0 Radio Type Code=m690-20k"}));
    EXPECT_EQ(image.Tune.RadioType, 0);
    EXPECT_EQ(image.Tune.ChanBW, 1);

    image.Tune.RadioType = 5;
    ASSERT_TRUE(Import({"[Default Section]"}));
    EXPECT_EQ(image.Tune.RadioType, 0);
    EXPECT_EQ(image.Tune.ChanBW, 1);
}

TEST_F(ParamsSetupImport, MissingKeysKeepTheirFields)
{
    image.Dev0.MasterMode = true;
    image.Dev0.TxDiagnostics = true;
    image.Identity.minor = 12;
    image.Identity.versionText = "x";
    ASSERT_TRUE(Import({"[Default Section]", "Dev 0 Scrambler/Inverter=0", "PRODUCT=", "MINOR VERSION=7"}));
    EXPECT_TRUE(image.Dev0.MasterMode);
    EXPECT_TRUE(image.Dev0.TxDiagnostics);
    EXPECT_FALSE(image.Dev0.Scrambler);
    EXPECT_EQ(image.Identity.modelCode, 2);
    EXPECT_EQ(image.Identity.minor, 7);
    EXPECT_EQ(image.Identity.boardRev, 0);
}

TEST_F(ParamsSetupImport, CompleteTablesAreValid)
{
    std::vector<std::string> lines;
    for (const char* section : {"RSSI TABLE", "RSSI COMPENSATION TABLE", "POWER TABLE"}) {
        lines.push_back(std::string("[") + section + "]");
        lines.push_back("Table ID=9");
        for (int r = 0; r < 16; ++r)
            lines.push_back("DATA " + Convert::FormatNumber(r, "000") + "=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    const std::string file = PathIn(dir, "tables.cvr");
    WriteFile(file, text);
    ASSERT_TRUE(ImportSetupFile(image, file));
    EXPECT_TRUE(image.Table.TablesValid);
    EXPECT_EQ(image.Table.PwrTable[255], 16);
    EXPECT_EQ(image.Table.RssiTempTable[RssiTempCell(0, 15)], 16);
}

TEST_F(ParamsSetupImport, RefusedPaths)
{
    const ModemParmImage before = image;
    EXPECT_FALSE(ImportSetupFile(image, ""));
    EXPECT_FALSE(ImportSetupFile(image, PathIn(dir, "none.cvr")));
    EXPECT_EQ(image, before);
}
