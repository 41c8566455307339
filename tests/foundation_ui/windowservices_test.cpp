/*
 * Checks the window helpers of the General namespace, the help calls and the received-text box
 * against real Qt widgets, by calling them and reading back widget text, clipboard, position or
 * recorded message boxes. Three fixtures build fresh widgets for each test: one for edit commands,
 * one for appending received text, one for the identity labels. Some state lives outside the
 * fixtures, namely the clipboard, ProductionMode, the registered labels and the MDI area, so tests
 * set it up first and, where it would refer to dead widgets, clear it again at the end.
 */
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/contextids.h"
#include "foundation/ui/identityframe.h"
#include "foundation/ui/richtextbox.h"
#include "foundation/ui/textnum.h"
#include "foundation/ui/toolwindow.h"
#include "foundation/ui/windowservices.h"
#include "modem/records.h"
#include "radio/calibration.h"
#include "scripted_responder.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// ---------------------------------------------------------------------------------------
// Edit commands
// ---------------------------------------------------------------------------------------

class EditCommands : public ::testing::Test {
protected:
    // The clipboard belongs to the whole process, so it is set to the marker "keep" before each
    // test; a test that still reads "keep" knows that no command wrote to it. The three controls
    // are children of window, which deletes them.
    void SetUp() override
    {
        textComment = new QLineEdit("Hello", &window);
        textLocked = new QLineEdit("Fixed", &window);
        textLocked->setReadOnly(true);
        textRxedData = new RichTextBox(&window);
        textRxedData->setProperty(General::TagProperty, General::RichTextBoxTag);
        textRxedData->SetText("received");
        QApplication::clipboard()->setText("keep");
    }
    static QString Clipboard() { return QApplication::clipboard()->text(); }

    QWidget window;
    QLineEdit* textComment = nullptr;
    QLineEdit* textLocked = nullptr;
    RichTextBox* textRxedData = nullptr;
};

TEST_F(EditCommands, CopyCutAndPasteWorkOnTheSelectionOfTheActiveControl)
{
    textComment->setFocus();
    // Start 1 and length 3 select "ell" in "Hello", so the cut below leaves "Ho".
    textComment->setSelection(1, 3);
    General::EditCopy(&window);
    EXPECT_EQ(Clipboard(), "ell");

    General::EditCut(&window);
    EXPECT_EQ(Clipboard(), "ell");
    EXPECT_EQ(textComment->text(), "Ho");

    // Selects the "H" of "Ho". The paste replaces the selection instead of inserting beside it:
    // "ell" followed by "o" gives "ello".
    textComment->setSelection(0, 1);
    General::EditPaste(&window);
    EXPECT_EQ(textComment->text(), "ello");
}

TEST_F(EditCommands, LockedControlIsCopiedButNotChanged)
{
    textLocked->setFocus();
    textLocked->setSelection(0, 3);
    // Pasting comes before cutting so that the clipboard still holds "keep", which would show up
    // in the text if the read-only state were ignored. The cut then acts as a plain copy: "Fix"
    // reaches the clipboard and the text stays whole.
    General::EditPaste(&window);
    EXPECT_EQ(textLocked->text(), "Fixed");
    General::EditCut(&window);
    EXPECT_EQ(Clipboard(), "Fix");
    EXPECT_EQ(textLocked->text(), "Fixed");
}

TEST_F(EditCommands, TaggedRichTextBoxAndMissingControlLeaveTheClipboard)
{
    General::EditCopy(&window); // no active control yet
    EXPECT_EQ(Clipboard(), "keep");

    textRxedData->setFocus();
    // With the whole text selected, a copy that ignored the tag would put "received" on the
    // clipboard, and a cut that ignored it would empty the box.
    textRxedData->selectAll();
    General::EditCopy(&window);
    General::EditCut(&window);
    EXPECT_EQ(Clipboard(), "keep");
    EXPECT_EQ(textRxedData->Text(), "received");
}

// An active control with an empty selection differs from having no active control: the empty
// selection is still copied and replaces "keep".
TEST_F(EditCommands, CopyWithNothingSelectedEmptiesTheClipboard)
{
    textComment->setFocus();
    textComment->deselect();
    General::EditCopy(&window);
    EXPECT_EQ(Clipboard(), "");
}

TEST_F(EditCommands, PasteIntoANumericFieldFollowsItsRules)
{
    auto* field = new TextNum(&window);
    field->setNummax(255);
    field->SetText("1");
    field->setFocus();
    // The cursor stands behind the "1", so pasting "25" gives 125. At position 0 it would give
    // 251, which is also within the maximum of 255 and would hide a wrong insertion point.
    field->setCursorPosition(1);
    QApplication::clipboard()->setText("x");
    General::EditPaste(&window);
    EXPECT_EQ(field->Text(), "1");
    QApplication::clipboard()->setText("25");
    General::EditPaste(&window);
    EXPECT_EQ(field->Text(), "125");
    QApplication::clipboard()->setText("9");
    General::EditPaste(&window);
    EXPECT_EQ(field->Text(), "125"); // 1259 is beyond the maximum
}

// ---------------------------------------------------------------------------------------
// Received text
// ---------------------------------------------------------------------------------------

class ReceiveBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The maximum lies well above the 8000 characters at which trimming starts, so the two
        // limits can be tested apart. With 7990 characters in the box, ten more reach 8000 exactly
        // and nine do not.
        box.SetMaxLength(10000);
        box.resize(273, 200); // 4095 twips: (4095 - 250) \ 120 = 32 characters per line
        box.SetText(std::string(7990, 'x'));
    }
    RichTextBox box;
};

// Trimming happens when the present length plus the new text reaches 8000 and the flag is set. The
// leading characters go first, then the text is appended: 7990 - 2048 + 10 leaves 5952. In the
// normalising cases "123456789\n" counts as 10 and trims, yet adds 11 characters once its LF has
// become CR LF.
TEST_F(ReceiveBox, TrimRuleOfBothRoutines)
{
    struct Case {
        const char* name;
        bool at;
        std::string text;
        bool lineEnds;
        bool limit;
        std::int32_t expectedLength;
    };
    const Case cases[] = {
        {"10 more reach 8000: trim 32 x 64", false, std::string(10, 'a'), false, true, 7990 - 2048 + 10},
        {"9 more stay below", false, std::string(9, 'a'), false, true, 7999},
        {"flag clear never trims", false, std::string(10, 'a'), false, false, 8000},
        {"At trims 32 x 32", true, std::string(10, 'a'), false, true, 7990 - 1024 + 10},
        // The length test counts the text as passed in, before its line ends are made CR LF.
        {"At, 10 before normalising", true, "123456789\n", true, true, 7990 - 1024 + 11},
        {"At, 9 before normalising", true, "12345678\n", true, true, 7990 + 10},
        {"At flag clear", true, std::string(10, 'a'), false, false, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.SetText(std::string(7990, 'x'));
        if (c.at)
            General::AppendRxTextAt(box, c.text, c.lineEnds, c.limit);
        else
            General::AppendRxText(box, c.text, c.limit);
        EXPECT_EQ(box.TextLength(), c.expectedLength);
        // The caret must end up behind the last character, whether or not a trim shortened the
        // text.
        EXPECT_EQ(box.SelStart(), box.TextLength());
    }
}

// The amount removed is characters per line times 64 for AppendRxText, with the characters first
// rounded down to a multiple of 8, and times 32 without rounding for AppendRxTextAt. At 100 pixels
// that is 8 x 64 = 512 and 10 x 32 = 320. A product above 32767 removes nothing, as with 520 x 64
// = 33280, while 522 x 32 = 16704 is allowed but capped at the text present.
TEST_F(ReceiveBox, WidthDecidesTheAmountAndLimitsIt)
{
    struct Case {
        int widthPixels;
        std::int32_t removedByText;
        std::int32_t removedByTextAt;
    };
    const Case cases[] = {
        {273, 2048, 1024},  // n = 32
        {100, 512, 320},    // 1500 twips: n = 10, rounded down to 8 for AppendRxText
        {20, 0, 0},         // n not positive: nothing removed
        {4200, 0, 7990},    // n = 522: 520 x 64 passes 32767; 522 x 32 does not (all 7990 go)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widthPixels);
        box.resize(c.widthPixels, 200);
        box.SetText(std::string(7990, 'x'));
        General::AppendRxText(box, "0123456789", true);
        // The length without a trim would be 8000, so the difference is the number of characters
        // removed.
        EXPECT_EQ(7990 + 10 - box.TextLength(), c.removedByText);
        box.SetText(std::string(7990, 'x'));
        General::AppendRxTextAt(box, "0123456789", false, true);
        EXPECT_EQ(7990 + 10 - box.TextLength(), c.removedByTextAt);
    }
}

TEST_F(ReceiveBox, BoxWithoutATrimStillKeepsToItsMaximum)
{
    box.resize(20, 200); // too narrow for the trim rule
    box.SetText(std::string(9995, 'x'));
    // 9995 + 10 passes the maximum by five, so five characters leave at the front and the new text
    // stays complete at the end.
    General::AppendRxText(box, "0123456789", true);
    EXPECT_EQ(box.TextLength(), 10000);
    EXPECT_EQ(box.Text().substr(9990), "0123456789");
    General::AppendRxTextAt(box, "abc", false, true);
    EXPECT_EQ(box.TextLength(), 10000);
    General::AppendRxText(box, "abc", false); // flag clear: nothing removed
    EXPECT_EQ(box.TextLength(), 10003);
}

TEST(RichTextBoxText, KeepsBytesAndShowsLineBreaks)
{
    RichTextBox box;
    General::AppendRxTextAt(box, "a\rb", true, false);
    // The CR ends one append and its LF starts the next. Both are stored as received, but the pair
    // must show as a single line break.
    General::AppendRxText(box, "c\r", false);
    General::AppendRxText(box, "\nd\n", false);
    EXPECT_EQ(box.Text(), "a\r\nbc\r\nd\n");
    EXPECT_EQ(box.TextLength(), 9);
    EXPECT_EQ(box.toPlainText(), "a\nbc\nd\n");

    box.RemoveLeading(4); // the trim may cut a CR LF in two
    EXPECT_EQ(box.Text(), "c\r\nd\n");
    EXPECT_EQ(box.toPlainText(), "c\nd\n");

    // Positions count stored characters, not shown ones: start 1 and length 2 cover both CR and
    // LF, though the widget shows them as one break. Replacing them joins the two lines.
    box.SetSelStart(1);
    box.SetSelLength(2);
    EXPECT_EQ(box.SelText(), "\r\n");
    box.SetSelText(" ");
    EXPECT_EQ(box.Text(), "c d\n");
}

// ---------------------------------------------------------------------------------------
// Identity display
// ---------------------------------------------------------------------------------------

class IdentityDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        General::RegisterIdentityLabels(frame.Labels());
        identity.modelWord = "Zoruvur-M";
        identity.major = 5;
        identity.minor = 4;
        identity.versionText = "Rel";
        identity.shortId = 12;
        identity.serialNumber = 1234;
        identity.boardRev = 3;
        tables.RssiTableID = 7;
        tables.RssiTempTableID = 8;
        tables.PwrTableID = 9;
        tables.TablesValid = true;
    }
    // The label registration outlives the fixture while the frame does not, so it is emptied here.
    // ProductionMode is global too and gets back the value that savedProduction took when the
    // fixture was constructed, before the test changed it.
    void TearDown() override
    {
        ProductionMode = savedProduction;
        General::RegisterIdentityLabels({});
    }
    // The name must be the object name of a label inside the frame, since findChild returns null
    // for an unknown one.
    QString Label(const char* name) const { return frame.findChild<QLabel*>(name)->text(); }

    bool savedProduction = ProductionMode;
    IdentityFrame frame;
    ModemIdentity identity;
    CalibrationTables tables;
};

TEST_F(IdentityDisplay, WritesTheFourIdentityLabels)
{
    ProductionMode = false;
    General::ShowModemIdentity(identity, tables, true);
    EXPECT_EQ(Label("labelVersion"), "Zoruvur-M : 5.04 Rel");
    EXPECT_EQ(Label("labelShortID"), "12");
    EXPECT_EQ(Label("labelSerNum"), "DMB - 1234");
    EXPECT_EQ(Label("labelBoardRev"), "3");
    EXPECT_EQ(Label("labelTableInfo"), ""); // only in production mode

    // The revision appears only once revisionFound is set. Like the minor number it is padded to
    // two digits, so 3 becomes ".03".
    identity.revision = 3;
    identity.revisionFound = true;
    General::ShowModemIdentity(identity, tables, false);
    EXPECT_EQ(Label("labelVersion"), "Zoruvur-M : 5.04.03 Rel");
}

TEST_F(IdentityDisplay, TableInformationOnlyInProductionModeWithTheFlag)
{
    ProductionMode = true;
    General::ShowModemIdentity(identity, tables, true);
    EXPECT_EQ(Label("labelTableInfo"), "RSSI:7  Pwr:9\nTemp Comp:8");
    // The text function separates its lines with CR LF, whereas the label holds a bare LF.
    EXPECT_EQ(General::TableInfoText(tables, true), "RSSI:7  Pwr:9\r\nTemp Comp:8");

    tables.TablesValid = false;
    General::ShowModemIdentity(identity, tables, true);
    EXPECT_EQ(Label("labelTableInfo"), "Invalid RSSI, Pwr and\nTemp Comp Tables!!");

    // The label still shows the message from the previous call, so this proves that a clear flag
    // blanks it, even in production mode.
    General::ShowModemIdentity(identity, tables, false);
    EXPECT_EQ(Label("labelTableInfo"), "");
}

// ---------------------------------------------------------------------------------------
// Help and placing windows
// ---------------------------------------------------------------------------------------

TEST(Help, ShowCallsSayHelpIsNotAvailable)
{
    ScriptedResponder responder;
    ContextIDs::InitHelp(42);
    const std::string file = ContextIDs::HelpFile();
    EXPECT_EQ(file, General::ExecutableFolder() + "/DidararIV.HLP");
    ContextIDs::ShowHelpTopic(1234);
    ContextIDs::ShowHelpContents();
    ASSERT_EQ(responder.Boxes().size(), 2u);
    EXPECT_EQ(responder.LastBox().text, ContextIDs::HelpNotAvailableText);
    EXPECT_EQ(responder.LastBox().icon, Platform::MsgIcon::Information);
    ContextIDs::CloseHelp();
    EXPECT_EQ(ContextIDs::HelpFile(), "");
}

TEST(CenterForm, PlacesAChildInTheAreaAndAWideOneAtTheLeftEdge)
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    // The area must be known before Show, which places the window in a subwindow of it.
    ToolWindow::SetMdiArea(&area);
    auto* window = new ToolWindow;
    window->resize(200, 100);
    window->Show();
    QMdiSubWindow* sub = window->SubWindow();
    ASSERT_NE(sub, nullptr);
    // The subwindow itself is sized, because its outer size is what the centring uses.
    sub->resize(200, 100);

    General::CenterForm(&area, window);
    // The main window's outer size counts (its frame included): with a 2-pixel frame,
    // (804 - 200) x 15 \ 2 = 4530 twips; (604 - 100) x 15 \ 2 x 0.75 = 2835 twips.
    const QSize outer = area.frameGeometry().size();
    const int left = (outer.width() - 200) * 15 / 2;
    const int top = static_cast<int>(std::lround((outer.height() - 100) * 15 / 2 * 0.75));
    EXPECT_EQ(sub->pos(), QPoint(left / 15, top / 15));

    // Wider than the area, so the centred position would be negative; it is held at 0.
    sub->resize(1000, 100);
    General::CenterForm(&area, window);
    EXPECT_EQ(sub->x(), 0);

    // A window outside the area: the parent's position is added.
    QWidget dialog;
    dialog.resize(100, 100);
    QWidget parent;
    // The position is (300 - 100) / 2 = 100 across and (200 - 100) / 2 = 50 down, without the 0.75
    // factor used inside the area.
    parent.setGeometry(50, 60, 300, 200);
    General::CenterForm(&parent, &dialog);
    EXPECT_EQ(dialog.pos(), QPoint(50 + 100, 60 + 50));

    // The area is a local object, so the shared pointer to it is cleared before it goes out of
    // scope.
    ToolWindow::SetMdiArea(nullptr);
    delete window;
}

} // namespace
