// The DAC values editor: the round trip of the shared record through its fields, the
// hand-over to the production console and the tuning wizard, the refresh when another window
// changed the record, and the test record's defaults in production mode.
//
// Its OK hands over only what the operator entered: after F2 filled it, a key step in the
// console, a read of another unit or a saved step stay as the console holds them, and F10
// writes them into the unit with the operator's entries; the fields he did not enter show, when
// the editor comes to the front again, what the console holds then.
#include "prodtest_fixture.h"

#include "foundation/ui/textnum.h"
#include "paramui/ui/formparmsgetcurrent.h"
#include "prodtest/ui/formdacvals.h"
#include "prodtest/ui/formprodtest.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <ostream>
#include <string>

namespace {

class DacValsTest : public ConsoleTest {
protected:
    formDacVals& editor = GlobalWindow<formDacVals>();
};

DacValuesRecord SampleValues()
{
    DacValuesRecord values;
    values.RssiCalAdj = -12;
    values.PwrCalAdj = 200;
    values.Front = {1, 2, 3};
    values.Mod = {4, 5, 6};
    values.Pwr = {7, 8, 9};
    values.RxFC8 = {10, 11, 12};
    values.RxFC5 = {13, 14, 15};
    values.TxFC8 = {16, 17, 18};
    values.TxFC5 = {19, 20, 21};
    values.GainAdj = 22;
    values.DevAdj = 23;
    values.FreqWarpAdj = -24;
    return values;
}

} // namespace

TEST_F(DacValsTest, FieldsShowTheRecordAndOkStoresAndHandsItOver)
{
    DacValues = SampleValues();
    formProdTest& console = GlobalWindow<formProdTest>();
    DetachTimers(console);
    console.Show();

    editor.Show();
    ASSERT_TRUE(editor.loaded);
    EXPECT_FALSE(editor.buttonDefault->isVisible()); // not in production mode
    EXPECT_EQ(editor.textPwrAdj[2]->Text(), "9");
    EXPECT_EQ(editor.textTxFC5[0]->Text(), "19");
    EXPECT_EQ(editor.textRssiCalAdj->Text(), "-12");
    EXPECT_EQ(editor.textFreqWarpAdj->Text(), "-24");

    editor.textModAdj[1]->SetText("55");
    editor.textFreqWarpAdj->SetText("-100");
    editor.textGainAdj->SetText(""); // no number: the member keeps its value
    editor.buttonOK_Click();
    EXPECT_FALSE(editor.loaded);
    DacValuesRecord expected = SampleValues();
    expected.Mod[1] = 55;
    expected.FreqWarpAdj = -100;
    EXPECT_EQ(DacValues, expected);
    // The production console took the values entered into its channel at once, and only them.
    EXPECT_EQ(console.radioParms.ModAdj[1], 55);
    EXPECT_EQ(console.radioParms.FreqWarpAdj, -100);
    EXPECT_EQ(console.radioParms.ModAdj[0], 0);
    EXPECT_EQ(console.radioParms.TxMod5, (std::array<std::int16_t, 3>{}));
}

TEST_F(DacValsTest, ActivationFollowsChangesOfOtherWindowsAndKeepsTypingOtherwise)
{
    editor.Show();
    EXPECT_EQ(editor.textPwrAdj[0]->Text(), "0"); // nothing written yet: all zero
    editor.textPwrAdj[0]->SetText("33");
    editor.Form_Activate(); // the record did not change: the typed value stays
    EXPECT_EQ(editor.textPwrAdj[0]->Text(), "33");

    DacValues = SampleValues(); // as the production console's F2 writes it
    editor.Form_Activate();
    EXPECT_EQ(editor.textPwrAdj[0]->Text(), "7");

    editor.textPwrAdj[0]->SetText("34");
    editor.buttonCancel_Click();
    EXPECT_FALSE(editor.loaded);
    EXPECT_EQ(DacValues, SampleValues());
}

TEST_F(DacValsTest, DefaultButtonTakesTheTestRecordOnlyInProductionMode)
{
    ProductionMode = true;
    TestRadSpecs.PowerDacAdj = {150, 151, 152};
    TestRadSpecs.FrequencyWarp = -7;
    editor.Show();
    ASSERT_TRUE(editor.buttonDefault->isEnabled());
    editor.buttonDefault_Click();
    EXPECT_EQ(editor.textPwrAdj[1]->Text(), "151");
    EXPECT_EQ(editor.textFreqWarpAdj->Text(), "-7");
    EXPECT_EQ(DacValues, DacValuesRecord{}); // stored only by OK
    editor.buttonOK_Click();
    EXPECT_EQ(DacValues.Pwr, TestRadSpecs.PowerDacAdj);
    EXPECT_EQ(DacValues.FreqWarpAdj, -7);
    ProductionMode = false;

    editor.Show();
    EXPECT_FALSE(editor.buttonDefault->isEnabled());
}

// ---- The hand-over after the console moved on --------------------------------------------------

// What happens in the console between F2 and the editor's OK.
enum class Since {
    Nothing,
    KeyStep,       // PgUp on the Mid front-end value: 50 to 51
    OtherUnitRead, // another unit put on the cable and read (F9)
    SavedStep,     // PgUp on the Mid power (110 to 111), saved by F10
};

struct HandOverCase {
    const char* name;
    Since since;
    // The operator types 99 into the High power field: before the console's change, or after
    // it, when he comes back to the editor.
    bool editFirst;
    bool editAfter;
};

void PrintTo(const HandOverCase& row, std::ostream* out) { *out << row.name; }

class DacValsHandOver : public DacValsTest, public ::testing::WithParamInterface<HandOverCase> {
protected:
    void SetUp() override
    {
        DacValsTest::SetUp();
        // The parameter format this program writes.
        sim.SetReply("LIST", "001: V2.10 P=0010 A=0002 R=0003 N=0004 US=00 RT=00001234 MT=01 SM=02 "
                             "T1=03 X04 T2=05 PM=01 RM=01 DM=08 BF=0100/0200");
        // Every one of the 23 tune values of the unit is its own.
        unit.Tune.RxMod8 = {11, 12, 13};
        unit.Tune.RxMod5 = {14, 15, 16};
        unit.Tune.TxMod8 = {17, 18, 19};
        unit.Tune.TxMod5 = {20, 21, 22};
        unit.Tune.RssiCalAdj = -3;
        unit.Tune.PwrCalAdj = 190;
        LoadSim(unit);
    }

    // The unit B: every tune value 5 above the unit A's.
    ModemParmImage OtherUnit() const
    {
        ModemParmImage other = unit;
        RadioTuneParms& t = other.Tune;
        for (auto* points : {&t.FrontAdj, &t.ModAdj, &t.PwrAdj, &t.RxMod8, &t.RxMod5, &t.TxMod8, &t.TxMod5})
            for (std::int16_t& value : *points)
                value = static_cast<std::int16_t>(value + 5);
        t.RssiCalAdj = static_cast<std::int16_t>(t.RssiCalAdj + 5);
        t.PwrCalAdj = static_cast<std::int16_t>(t.PwrCalAdj + 5);
        other.Dev0.TxTimeout = 45;
        return other;
    }

    void Key(int keyCode)
    {
        prod.Form_KeyDown(keyCode, 0);
    }

    // The operator brings a window to the front.
    static bool ToFront(ToolWindow& window)
    {
        window.SetFocusToWindow();
        return Pump([&] { return window.IsActiveChild(); });
    }

    // He types a value into a field, over what it shows.
    static void Type(TextNum* field, const char* text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    formProdTest& prod = GlobalWindow<formProdTest>();
};

TEST_P(DacValsHandOver, F10WritesWhatTheOperatorSetAndTheUnitHeld)
{
    const HandOverCase& row = GetParam();
    ASSERT_TRUE(OpenInTestMode(prod)); // the Mid pair
    Key(KeyCodes::KeyF1 + 1);          // F2
    ASSERT_TRUE(editor.loaded);
    ASSERT_TRUE(Pump([&] { return editor.IsActiveChild(); }));
    EXPECT_EQ(editor.textFrontAdj[1]->Text(), "50");
    EXPECT_EQ(editor.textPwrAdj[1]->Text(), "110");
    RadioTuneParms expected = unit.Tune;
    if (row.editFirst)
        Type(editor.textPwrAdj[2], "99");

    switch (row.since) {
    case Since::Nothing:
        break;
    case Since::KeyStep:
        ASSERT_TRUE(ToFront(prod));
        ASSERT_TRUE(WaitIdle(prod));
        prod.optionAdjSelect[TestConsole::adjFrontEnd]->setChecked(true);
        Key(KeyCodes::KeyPageUp);
        ASSERT_TRUE(WaitIdle(prod));
        expected.FrontAdj[1] = 51;
        break;
    case Since::OtherUnitRead: {
        const ModemParmImage other = OtherUnit();
        LoadSim(other);
        ASSERT_TRUE(ToFront(prod));
        ASSERT_TRUE(WaitIdle(prod));
        Key(KeyCodes::KeyF9);
        ASSERT_TRUE(RunParameterRead());
        ASSERT_TRUE(WaitIdle(prod));
        ASSERT_EQ(prod.modemParms.Dev0.TxTimeout, 45);
        expected = other.Tune;
        break;
    }
    case Since::SavedStep:
        ASSERT_TRUE(ToFront(prod));
        ASSERT_TRUE(WaitIdle(prod));
        Key(KeyCodes::KeyPageUp); // the power adjustment
        ASSERT_TRUE(WaitIdle(prod));
        expected.PwrAdj[1] = 111;
        ASSERT_TRUE(SaveTuneSettingsToItsEnd(prod));
        EXPECT_EQ(TuneHeld().PwrAdj[1], 111);
        ASSERT_TRUE(WaitIdle(prod));
        break;
    }

    // Back in the editor: what the operator did not enter shows what the console holds now;
    // his entry stays.
    ASSERT_TRUE(ToFront(editor));
    EXPECT_EQ(editor.textFrontAdj[1]->Text(), std::to_string(expected.FrontAdj[1]));
    EXPECT_EQ(editor.textPwrAdj[1]->Text(), std::to_string(expected.PwrAdj[1]));
    EXPECT_EQ(editor.textTxFC5[0]->Text(), std::to_string(expected.TxMod5[0]));
    if (row.editFirst) {
        EXPECT_EQ(editor.textPwrAdj[2]->Text(), "99");
    }
    if (row.editAfter)
        Type(editor.textPwrAdj[2], "99");
    if (row.editFirst || row.editAfter)
        expected.PwrAdj[2] = 99;
    editor.buttonOK->click();
    ASSERT_FALSE(editor.loaded);

    // The console shows, and F10 writes, what the operator set and the unit held.
    EXPECT_EQ(prod.labelFrontEndAdj->text().toStdString(), std::to_string(expected.FrontAdj[1]));
    EXPECT_EQ(prod.labelPwrAdj->text().toStdString(), std::to_string(expected.PwrAdj[1]));
    ASSERT_TRUE(WaitIdle(prod));
    ASSERT_TRUE(SaveTuneSettingsToItsEnd(prod));
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.LastBox().text;
    ExpectTuneHeld(expected);
}

const HandOverCase kHandOverCases[] = {
    {"EditOnly", Since::Nothing, false, true},
    {"KeyStepThenEdit", Since::KeyStep, false, true},
    {"EditThenKeyStep", Since::KeyStep, true, false},
    {"KeyStepNoEdit", Since::KeyStep, false, false},
    {"OtherUnitReadNoEdit", Since::OtherUnitRead, false, false},
    {"OtherUnitReadThenEdit", Since::OtherUnitRead, false, true},
    {"SavedStepNoEdit", Since::SavedStep, false, false},
};

INSTANTIATE_TEST_SUITE_P(Changes, DacValsHandOver, ::testing::ValuesIn(kHandOverCases),
                         [](const ::testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });
