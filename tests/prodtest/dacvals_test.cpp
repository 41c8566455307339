// The DAC values editor: the round trip of the shared record through its fields, the
// hand-over to the production console and the tuning wizard, the refresh when another window
// changed the record, and the test record's defaults in production mode.
#include "prodtest_fixture.h"

#include "foundation/ui/textnum.h"
#include "prodtest/ui/formdacvals.h"
#include "prodtest/ui/formprodtest.h"

#include <QPushButton>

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
    // The production console took the values into its channel at once.
    EXPECT_EQ(console.radioParms.ModAdj[1], 55);
    EXPECT_EQ(console.radioParms.FreqWarpAdj, -100);
    EXPECT_EQ(console.radioParms.TxMod5, expected.TxFC5);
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
