// The production parameters editor: its working copy of TestRadSpecs, the frequencies per
// deck type and range, the default-tune grid, the calibration points and the hand-over
// before and after the test file is read or written.
#include "prodtest_fixture.h"

#include "foundation/ui/textnum.h"
#include "prodtest/ui/formprodfreqs.h"
#include "prodtest/ui/prodtestwindows.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>

namespace {

// These tests drive the editor through its own widgets and check two places: specsEdit, the copy
// that edits go into, and TestRadSpecs, the record that changes only on a save. SetUp plants
// recognisable values in the global record, so they must be written before a test shows the
// editor, which loads them. Switching a list or scrolling the grid stores what the boxes hold
// before they are reused for the next entry; OK and SaveChanges then carry the copy into the
// record, while Cancel drops it.
class ProdFreqsTest : public ConsoleTest {
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        TestRadSpecs.RadioType = DeckM610;
        TestRadSpecs.RadioRange = 2;
        // Above what the power scroll bar can show, as is the level 100 below; the first test
        // needs both out of range to see them limited.
        TestRadSpecs.PowerCalPoints.PowerPoint[0] = 12.0F;
        TestRadSpecs.RssiCalPoints.RssiPoint[0] = 100;
        TestRadSpecs.RssiCalPoints.RssiPoint[1] = 20;
        // Each reading spells out its own indexes, so swapped subscripts show up: level 1 at
        // temperature 3 holds 13, level 3 at temperature 1 holds 31.
        for (std::size_t l = 0; l < 6; ++l)
            for (std::size_t t = 0; t < 6; ++t)
                TestRadSpecs.RssiTempComp.Reading[l][t] = static_cast<std::int16_t>(10 * l + t);
        TestRadSpecs.RssiTempComp.TempPoint = {-30, -10, 10, 30, 50, 70};
        TestRadSpecs.RxFc5Adj = {31, 32, 33};
        TestRadSpecs.TxFc5Adj = {41, 42, 43};
    }

    std::string Text(const QLabel* label) const { return label->text().toStdString(); }

    // The same global window that ProdTestWindows opens, so the hand-over test can type into it
    // after OpenProdFreqs.
    formProdFreqs& editor = GlobalWindow<formProdFreqs>();
};

} // namespace

TEST_F(ProdFreqsTest, OpensOnFrequenciesWithTheFirstGroupsAndPointsAndLimitsStoredValues)
{
    editor.Show();
    EXPECT_EQ(editor.tabProductionFreqs->currentIndex(), 0);
    EXPECT_TRUE(editor.frameFrequencySettings->isEnabled());
    EXPECT_FALSE(editor.frameRssiCal->isEnabled());
    EXPECT_EQ(Text(editor.labelDefaultTune[0]), "Pwr");
    EXPECT_EQ(Text(editor.labelDefaultTune[2]), "Front");
    EXPECT_EQ(editor.comboPwrPoint->currentIndex(), 0);
    EXPECT_EQ(editor.comboRssiTempPoint->currentIndex(), 0);
    EXPECT_EQ(editor.comboRadioType->currentData().toInt(), DeckM610);
    EXPECT_EQ(editor.comboRadioRange->currentData().toInt(), 2);
    const RadSpecsPoint& low = *TunePoint(TestRadSpecs, DeckM610, 2, 0);
    EXPECT_EQ(editor.textRxFreq[0]->Value(), low.RxFreq);
    // 12 W beyond the scroll bar shows as 7.5 W and is what the record takes back.
    EXPECT_EQ(editor.scrollPwrW->value(), 75);
    EXPECT_EQ(Text(editor.labelPwrValue), "7.5 W");
    EXPECT_EQ(editor.scrollRssiDbmValue->value(), 90);
    editor.SaveChanges();
    EXPECT_FLOAT_EQ(TestRadSpecs.PowerCalPoints.PowerPoint[0], 7.5F);
    EXPECT_EQ(TestRadSpecs.RssiCalPoints.RssiPoint[0], 90);
    // SetUp gives no level points, and RssiPoint[0] has just gone from 100 to 90, so the two
    // tables agree only if the save carries the limited level into both.
    EXPECT_EQ(TestRadSpecs.RssiTempComp.LevelPoint, TestRadSpecs.RssiCalPoints.RssiPoint);
}

TEST_F(ProdFreqsTest, FrequenciesAreKeptPerDeckTypeAndRange)
{
    editor.Show();
    editor.textRxFreq[1]->SetValue(433125000.4); // a fraction of a hertz is not kept
    const int vhf = editor.comboRadioType->findData(DeckM620);
    // findData gives -1 for a missing entry, and selecting that would clear the list instead of
    // changing the type.
    ASSERT_GE(vhf, 0);
    editor.comboRadioType->setCurrentIndex(vhf);
    EXPECT_EQ(editor.shownType, DeckM620);
    EXPECT_EQ(editor.specsEdit.BandTable[DeckM610][2][1].RxFreq, 433125000);
    // Looked up with the editor's own shownRange, as the range in view after a type change need
    // not be 2.
    const RadSpecsPoint& vhfLow = *TunePoint(editor.specsEdit, DeckM620, editor.shownRange, 0);
    EXPECT_EQ(editor.textRxFreq[0]->Value(), vhfLow.RxFreq);

    editor.comboRadioType->setCurrentIndex(editor.comboRadioType->findData(DeckM610));
    // The range is chosen again for the same reason: the frequency was stored under type, range
    // and point together.
    editor.comboRadioRange->setCurrentIndex(editor.comboRadioRange->findData(2));
    EXPECT_EQ(editor.textRxFreq[1]->Value(), 433125000.0);
    // Cancel keeps the test record as it was.
    editor.buttonCancel_Click();
    EXPECT_NE(TestRadSpecs.BandTable[DeckM610][2][1].RxFreq, 433125000);
}

TEST_F(ProdFreqsTest, TuneGridScrollsThroughTheGroupsAndGathersTypedValues)
{
    editor.Show();
    // The suffix is the row on screen and the index the Low, Mid or High column; which group a row
    // holds depends on the scroll position.
    editor.textDefault_1[2]->SetText("201"); // Mod, High
    editor.scrollTuneParms->setValue(4);
    EXPECT_EQ(Text(editor.labelDefaultTune[0]), "RxFC5");
    EXPECT_EQ(Text(editor.labelDefaultTune[1]), "TxFC8");
    EXPECT_EQ(Text(editor.labelDefaultTune[2]), "TxFC5");
    EXPECT_EQ(editor.textDefault_0[1]->Text(), "32");
    EXPECT_EQ(editor.textDefault_2[2]->Text(), "43");
    // The box typed into now shows TxFC8, so 201 survives only because scrolling stored it under
    // Mod first.
    EXPECT_EQ(editor.specsEdit.ModDacAdj[2], 201);
    // Not followed by a scroll, so OK itself has to gather the rows in view.
    editor.textDefault_2[0]->SetText("99"); // TxFC5, Low
    editor.buttonOK_Click();
    EXPECT_FALSE(editor.loaded);
    EXPECT_EQ(TestRadSpecs.ModDacAdj[2], 201);
    EXPECT_EQ(TestRadSpecs.TxFc5Adj[0], 99);
}

TEST_F(ProdFreqsTest, TemperaturePointsStoreTheShownValuesUnderThePointLeft)
{
    editor.Show();
    editor.tabProductionFreqs->setCurrentIndex(2);
    EXPECT_TRUE(editor.frameRssiTempComp->isEnabled());
    editor.comboRssiTempCompDbmPoint->setCurrentIndex(1);
    EXPECT_EQ(editor.textRssiTempCompA2D->Text(), "10"); // level 1 at temperature point 0
    editor.textRssiTemp->SetText("-25");
    editor.textRssiTempCompA2D->SetText("111");
    // Leaving point 0 stores -25 and 111 there before point 3 fills the same boxes.
    editor.comboRssiTempPoint->setCurrentIndex(3);
    EXPECT_EQ(editor.specsEdit.RssiTempComp.TempPoint[0], -25);
    EXPECT_EQ(editor.specsEdit.RssiTempComp.Reading[1][0], 111);
    EXPECT_EQ(editor.textRssiTemp->Text(), "30");
    EXPECT_EQ(editor.textRssiTempCompA2D->Text(), "13"); // the reading of temperature 3, level 1

    // The RSSI level of a calibration point moves its temperature-compensation level too.
    editor.comboRssiCalDbmPoint->setCurrentIndex(1);
    editor.scrollRssiDbmValue->setValue(40);
    EXPECT_EQ(editor.specsEdit.RssiCalPoints.RssiPoint[1], 40);
    EXPECT_EQ(editor.specsEdit.RssiTempComp.LevelPoint[1], 40);
    // Level 1 is still selected on the temperature side, so its label follows the scroll bar at
    // once: 40 reads as -90 dBm.
    EXPECT_EQ(Text(editor.labelRssiTempCompDbmValue), "-90 dBm");
}

TEST_F(ProdFreqsTest, HandOverWithTheTestFileOnlyWhileOpen)
{
    const RadSpecs before = TestRadSpecs;
    ProdTestWindows::ProdFreqsSaveChanges(); // not open: the record stays
    EXPECT_EQ(TestRadSpecs, before);

    ProdTestWindows::OpenProdFreqs();
    editor.textGainAdj->SetText("77");
    // No OK was pressed: the typed gain must reach the record from the open window, or the file
    // would be written without it.
    ProdTestWindows::ProdFreqsSaveChanges(); // before the test file is written
    EXPECT_EQ(TestRadSpecs.RxGain, 77);

    TestRadSpecs.RadioType = DeckM690; // a test file was read
    TestRadSpecs.RxGain = 5;
    // Reloads the boxes and the working copy from the record, so the 77 typed earlier gives way to
    // the 5 just read.
    ProdTestWindows::ProdFreqsUpdateChanges();
    EXPECT_EQ(editor.comboRadioType->currentData().toInt(), DeckM690);
    EXPECT_EQ(editor.textGainAdj->Text(), "5");
    EXPECT_EQ(editor.specsEdit.BandTable, TestRadSpecs.BandTable);
}
