/*
 * Drives the default-radio dialog through its own widgets, with message boxes answered by a
 * scripted responder. The fixture loads the radio tables against a path in a temporary folder,
 * gives the form the same path and opens it. An edit passes through four places in turn: the shown
 * field, the form's edit copy, the global WorkingRadSpecs and the file. The tests check which of
 * these an action reaches: a new list choice stores as far as the edit copy, and a confirmed OK
 * goes on to the global table and the file.
 */
#include "params/ui/formradspecs.h"

#include "foundation/ui/toolwindow.h"
#include "params/radiostartup.h"
#include "scripted_responder.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using Field = formRadSpecs::FieldArray;

namespace {

// Gives an empty string for a file that does not exist, since a stream that failed to open yields
// no characters; the cancel test uses this to show that nothing was written. Binary mode keeps the
// CR LF pairs that the save test looks for.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ParamsFormRadSpecs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("radspecs.cfg").toStdString();
        DidararIVSpecial::InitRadioData(file);
        form.radSpecsFileName = file;
        form.Form_Load();
    }

    // Chooses the list item whose value is `value`, as the operator would.
    static void Choose(QComboBox& list, int value)
    {
        // Goes by value, not by row, because the range list has gaps: with 4, 5, 6, 7 and 9
        // offered, value 9 sits in row 4. A value not offered gives -1, and the failed assertion
        // then leaves only this helper, not the calling test.
        const int index = list.findData(value);
        ASSERT_GE(index, 0) << value;
        list.setCurrentIndex(index);
    }

    QTemporaryDir dir;
    std::string file;
    ScriptedResponder responder;
    formRadSpecs form;
};

} // namespace

TEST_F(ParamsFormRadSpecs, OpensOnDeckTypeZeroRangeZero)
{
    EXPECT_EQ(form.windowTitle(), "Setup Default Radio Frequencies and CNs");
    QComboBox& types = form.RadioTypeList();
    ASSERT_EQ(types.count(), 3);
    EXPECT_EQ(types.itemText(0), "UHF");
    EXPECT_EQ(types.itemText(2), "900 MHz");
    EXPECT_EQ(types.currentIndex(), 0);
    QComboBox& ranges = form.RangeList();
    EXPECT_EQ(ranges.count(), 9);  // M610 offers ranges 0 to 8
    EXPECT_EQ(ranges.currentData().toInt(), 0);

    EXPECT_EQ(form.Field(Field::RxFreq, 0).Text(), "406.000000");
    EXPECT_EQ(form.Field(Field::TxFreq, 2).Text(), "430.000000");
    EXPECT_EQ(form.Field(Field::RxCN, 1).Text(), "98");
    EXPECT_EQ(form.Field(Field::TxFC5, 2).Text(), "127");
    EXPECT_NE(form.findChild<QWidget*>("buttonReset"), nullptr);
    EXPECT_NE(form.findChild<QWidget*>("textRxFC8_2"), nullptr);
}

TEST_F(ParamsFormRadSpecs, EditSaveAndReload)
{
    form.Field(Field::RxFreq, 1).SetText("450.125");
    form.Field(Field::TxCN, 2).SetText("77");
    // Leaving range 0 puts its fields into the form's edit copy, so the typed 450.125 is back on
    // return, now written out as 450.125000.
    Choose(form.RangeList(), 5);
    EXPECT_EQ(form.Field(Field::RxFreq, 0).Text(), "450.000000");
    Choose(form.RangeList(), 0);
    EXPECT_EQ(form.Field(Field::RxFreq, 1).Text(), "450.125000");
    EXPECT_EQ(WorkingRadSpecs.BandTable[0][0][1].RxFreq, 418000000);  // not yet

    responder.Answer(Platform::MsgResult::OK);
    form.buttonOK_Click();
    ASSERT_EQ(responder.Boxes().size(), 1u);
    EXPECT_EQ(responder.LastBox().text, "Exit and save any changes?");
    EXPECT_EQ(responder.LastBox().title, "Exit");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(WorkingRadSpecs.BandTable[0][0][1].RxFreq, 450125000);
    EXPECT_NE(ReadFile(file).find("[M610 Range 0]\r\n"), std::string::npos);
    EXPECT_NE(ReadFile(file).find("Mid  Rx Frequency=450.125000\r\n"), std::string::npos);

    // The next start reads the edits back.
    WorkingRadSpecs = DefaultRadSpecs;
    // The global table has just been put back to the built-in values, so the edited numbers below
    // can only come from the file.
    DidararIVSpecial::InitRadioData(file);
    EXPECT_EQ(WorkingRadSpecs.BandTable[0][0][1].RxFreq, 450125000);
    EXPECT_EQ(WorkingRadSpecs.BandTable[0][0][2].TxCN, 77);
    EXPECT_EQ(WorkingRadSpecs.BandTable[0][0][0], DefaultRadSpecs.BandTable[0][0][0]);
}

TEST_F(ParamsFormRadSpecs, ChoosingADeckTypeStoresTheShownFieldsFirst)
{
    Choose(form.RangeList(), 7);
    form.Field(Field::RxCN, 0).SetText("200");
    Choose(form.RadioTypeList(), 1);
    // M620 offers 4, 5, 6, 7 and 9: range 7 stays chosen.
    EXPECT_EQ(form.ShownDeckType(), 1);
    EXPECT_EQ(form.RangeList().currentData().toInt(), 7);
    EXPECT_EQ(form.Field(Field::RxFreq, 0).Text(), "138.000000");
    EXPECT_EQ(form.EditRadSpecs().BandTable[0][7][0].RxCN, 200);
    Choose(form.RadioTypeList(), 2);
    EXPECT_EQ(form.RangeList().currentData().toInt(), 5);  // no M690 range at or above 7: its highest
    Choose(form.RadioTypeList(), 0);
    // Range 5 is kept because M610 offers it too; the 7 chosen at first is not remembered.
    EXPECT_EQ(form.RangeList().currentData().toInt(), 5);
}

TEST_F(ParamsFormRadSpecs, ResetDefaultsThenCancelOrOk)
{
    // This tune point is never on screen in the test; it shows at the end that Reset covers the
    // whole table and not just the fields in view.
    WorkingRadSpecs.BandTable[1][9][2].TxFreq = 250000000;
    WorkingRadSpecs.BandTable[0][0][0].RxCN = 5;
    form.Form_Load();
    EXPECT_EQ(form.Field(Field::RxCN, 0).Text(), "5");
    form.buttonReset_Click();
    EXPECT_EQ(form.Field(Field::RxCN, 0).Text(), "96");

    // Cancel answered Cancel: the window stays, the edits stay.
    responder.Answer(Platform::MsgResult::Cancel);
    form.buttonCancel_Click();
    EXPECT_EQ(responder.LastBox().text, "Exit without saving any changes?");
    EXPECT_EQ(form.Field(Field::RxCN, 0).Text(), "96");
    // Cancel answered OK: nothing stored, nothing written.
    responder.Answer(Platform::MsgResult::OK);
    form.buttonCancel_Click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // Reset had changed the edit copy alone, so the 5 planted above is still in the global table.
    EXPECT_EQ(WorkingRadSpecs.BandTable[0][0][0].RxCN, 5);
    EXPECT_TRUE(ReadFile(file).empty());

    // Reset and OK: every tune point is the built-in one again, also those not shown.
    form.Form_Load();
    form.buttonReset_Click();
    responder.Answer(Platform::MsgResult::OK);
    form.buttonOK_Click();
    EXPECT_EQ(WorkingRadSpecs.BandTable, DefaultRadSpecs.BandTable);
}

TEST_F(ParamsFormRadSpecs, OpensCentredOnTheMainWindow)
{
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.setGeometry(100, 80, 1000, 800);
    main.show();
    ToolWindow::SetMdiArea(area);
    form.Form_Load();
    // The area belongs to this test's main window and dies with it, so the class must not keep
    // pointing at it.
    ToolWindow::SetMdiArea(nullptr);
    const QRect outer = main.frameGeometry();
    const QRect placed = form.frameGeometry();
    EXPECT_NEAR(placed.x(), outer.x() + (outer.width() - placed.width()) / 2, 1);
    EXPECT_NEAR(placed.y(), outer.y() + (outer.height() - placed.height()) / 2, 1);
}

TEST_F(ParamsFormRadSpecs, DragDropCopiesTextAndMovesTheFocus)
{
    form.show();
    // A widget reports focus only while its window is active, so the window is activated and the
    // pending events are handled before the drop.
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    form.Field(Field::TxFC8, 0).SetText("12");
    form.textRxFreq_DragDrop(1, form.Field(Field::RxFreq, 0));
    EXPECT_EQ(form.Field(Field::RxFreq, 1).Text(), "406.000000");
    EXPECT_TRUE(form.Field(Field::RxFreq, 1).hasFocus());
    // Text taken between fields of different kinds follows the target's own limits.
    form.textRxCN_DragDrop(2, form.Field(Field::TxFC8, 0));
    EXPECT_EQ(form.Field(Field::RxCN, 2).Text(), "12");
    // A text beyond the target's limits leaves its value as it was.
    form.textTxCN_DragDrop(0, form.Field(Field::RxFreq, 2));
    EXPECT_EQ(form.Field(Field::TxCN, 0).Text(), "86");
    form.hide();
}

TEST_F(ParamsFormRadSpecs, FieldSteps)
{
    RadSpecsNumericField& frequency = form.Field(Field::RxFreq, 0);
    frequency.stepBy(1);
    EXPECT_EQ(frequency.Text(), "406.050000");
    // For a frequency ten steps at once are not ten single steps: one step adds 0.05 MHz, but ten
    // add 1 MHz, from 406.05 to 407.05. A CN takes them one for one, 96 - 10 = 86.
    frequency.stepBy(10);
    EXPECT_EQ(frequency.Text(), "407.050000");
    EXPECT_DOUBLE_EQ(frequency.Value(), 407050000.0);
    RadSpecsNumericField& cn = form.Field(Field::RxCN, 0);
    cn.stepBy(-10);
    EXPECT_EQ(cn.Text(), "86");
    EXPECT_EQ(cn.findChild<QLineEdit*>()->maxLength(), 3);
}
