/*
 * Drives a numeric text field through its keys, its setters, a focus loss and a drop, and compares
 * the text it then shows. The number type and format decide how text and value convert, and the
 * minimum and maximum bound what stepping and typing can reach. Typing is judged key by key and
 * may stand below the minimum for a while; leaving the field then corrects it. Hooks see a key
 * before the field acts on it and can change or cancel it.
 */
#include "foundation/general.h"
#include "foundation/ui/keys.h"
#include "foundation/ui/textnum.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace KeyCodes;

class TextNumTest : public ::testing::Test {
protected:
    // Declared before the field, so the point and minus sign are in force before it is built and
    // until after it is destroyed, whatever the machine's locale.
    General::ScopedLocaleSeparators locale{".", "-"};
    TextNum field;
};

// Sends real key clicks one at a time, so each character passes the hook and the field's checks,
// which a single SetText call would not exercise.
void TypeText(TextNum& field, const char* keys)
{
    for (const char* c = keys; *c != '\0'; ++c)
        QTest::keyClick(&field, *c);
}

TEST_F(TextNumTest, StepKeysMoveTheValueWithinTheLimits)
{
    struct Case {
        int type;
        const char* format;
        double min, max;
        // In order: arrow key, page key, Ctrl with arrow, Ctrl with page. A step of 0 leaves the
        // text alone.
        double steps[4];
        const char* start;
        int key;
        int shift;
        const char* expected;
    };
    // A step past a limit stops at the limit: FFF8 is 65528, and 16 more would be 65544, so the
    // field shows FFFF (65535). Limits and steps of the frequency rows are in MHz, as the text is.
    const Case cases[] = {
        // The memory address field: four hex digits, 1 / 16 / 256 / 4096.
        {5, "0000", 0, 65535, {1, 16, 256, 4096}, "0000", KeyUp, 0, "0001"},
        {5, "0000", 0, 65535, {1, 16, 256, 4096}, "0000", KeyPageUp, 0, "0010"},
        {5, "0000", 0, 65535, {1, 16, 256, 4096}, "0000", KeyUp, CtrlMask, "0100"},
        {5, "0000", 0, 65535, {1, 16, 256, 4096}, "0000", KeyPageUp, CtrlMask, "1000"},
        {5, "0000", 0, 65535, {1, 16, 256, 4096}, "0000", KeyDown, 0, "0000"},
        {5, "0000", 0, 65535, {1, 16, 256, 4096}, "FFF8", KeyPageUp, 0, "FFFF"},
        // Frequencies in MHz.
        {9, "0.000000", 100, 999, {0.01, 0.1, 1, 10}, "450.000000", KeyUp, 0, "450.010000"},
        {9, "0.000000", 100, 999, {0.01, 0.1, 1, 10}, "450.000000", KeyPageDown, 0, "449.900000"},
        {9, "0.000000", 100, 999, {0.01, 0.1, 1, 10}, "995.000000", KeyPageUp, CtrlMask, "999.000000"},
        {9, "0.000000", 100, 999, {0.01, 0.1, 1, 10}, "100.000000", KeyDown, 0, "100.000000"},
        // Decimals and signed whole numbers.
        {12, "0.0", 10, 50, {0.1, 1, 0, 0}, "30.0", KeyUp, 0, "30.1"},
        {12, "0.0", 10, 50, {0.1, 1, 0, 0}, "30.0", KeyUp, CtrlMask, "30.0"}, // no Ctrl step
        {1, "", -128, 127, {1, 10, 0, 0}, "-125", KeyPageDown, 0, "-128"},
        // The IPv4 address field steps the last octet by 1 and carries over.
        {16, "0.0.0.0", 16777216, 4294967295.0, {1, 256, 65536, 16777216}, "10.0.0.255", KeyUp, 0, "10.0.1.0"},
        // Unit-address letters: the value is the number.
        {15, "P", 0, 4294967295.0, {1, 16, 256, 4096}, "P", KeyUp, 0, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " key " + std::to_string(c.key));
        // A new field for each row, so no type, limit or text carries over from the row before.
        TextNum f;
        f.setNumtype(c.type);
        f.setNumformat(c.format);
        f.setNummin(c.min);
        f.setNummax(c.max);
        f.SetSteps(c.steps[0], c.steps[1], c.steps[2], c.steps[3]);
        f.SetText(c.start);
        f.StepByKey(c.key, c.shift);
        EXPECT_EQ(f.Text(), c.expected);
    }
}

TEST_F(TextNumTest, KeyEventsStepAndHooksComeFirst)
{
    field.setNumtype(TextNum::TypeWhole);
    field.setNummax(255);
    field.SetSteps(1, 10);
    field.SetText("5");
    QTest::keyClick(&field, Qt::Key_Up);
    QTest::keyClick(&field, Qt::Key_PageUp);
    // 5 + 1 for the arrow, then + 10 for the page key.
    EXPECT_EQ(field.Text(), "16");

    int seenKey = -1;
    int seenShift = -1;
    // The key code comes by reference: setting it to 0 cancels the key.
    field.KeyDownHandler = [&](int& keyCode, int shift) {
        seenKey = keyCode;
        seenShift = shift;
        if (keyCode == KeyUp)
            keyCode = 0;
    };
    QTest::keyClick(&field, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(seenKey, KeyUp);
    EXPECT_EQ(seenShift, ShiftMask);
    EXPECT_EQ(field.Text(), "16"); // swallowed before stepping

    // The hook is still installed but lets Page Down through, so here it is the lock that stops
    // the step to 6.
    field.setLocked(true);
    QTest::keyClick(&field, Qt::Key_PageDown);
    EXPECT_EQ(field.Text(), "16");
}

TEST_F(TextNumTest, TypingThatLeavesTheFieldsKindOrRangeIsRefused)
{
    struct Case {
        int type;
        const char* format;
        double min, max;
        int maxLength;
        const char* typed;
        const char* expected;
    };
    // Each key is tested against the text it would produce, and a refused key leaves the text for
    // the next one. "25.5" with a maximum of 24 goes 2, then 25 refused, then "2." and "2.5". A
    // positive number below the minimum is let through because more digits raise it, but -129 is
    // refused under a minimum of -128, since more digits only take it further away.
    const Case cases[] = {
        {0, "", 0, 255, 3, "256", "25"},     // 256 beyond the maximum
        {0, "", 0, 255, 3, "1x2-", "12"},    // no letters, no sign
        {0, "", 1, 254, 3, "0", "0"},        // below the minimum: more typing may help
        {0, "", 0, 4294967295.0, 3, "1234", "123"}, // length
        {1, "", -128, 127, 4, "-129", "-12"},
        {1, "", -140, -30, 4, "-35", "-35"}, // above the maximum but negative: typing goes on
        {12, "0.0", 3, 24, 4, "25.5", "2.5"},
        {12, "0.0", 3, 24, 4, "3..5", "3.5"},
        {2, "00", 0, 255, 2, "fg", "F"},
        {14, "A", 48, 90, 9, "ab!9", "AB9"}, // CWID text: upper case, codes 48 to 90
        {15, "P", 0, 4294967295.0, 8, "paz", "PA"},
        {16, "0.0.0.0", 16777216, 4294967295.0, 15, "10.0.300", "10.0.30"},
        {9, "0.000000", 100, 999, 10, "1000", "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TextNum f;
        f.setNumtype(c.type);
        f.setNumformat(c.format);
        f.setNummin(c.min);
        f.setNummax(c.max);
        f.setMaxlength(c.maxLength);
        TypeText(f, c.typed);
        EXPECT_EQ(f.Text(), c.expected);
    }

    // A locked field takes no typing; code still sets it.
    TextNum locked;
    locked.setLocked(true);
    TypeText(locked, "12");
    EXPECT_EQ(locked.Text(), "");
    locked.SetValue(7);
    EXPECT_EQ(locked.Text(), "7");
}

TEST_F(TextNumTest, KeyPressHookCanDiscardOrReplaceACharacter)
{
    field.setNumtype(TextNum::TypeCharacters);
    field.setNumformat("A");
    // For this type the limits apply to character codes, not to a number.
    field.setNummin(48);
    field.setNummax(90);
    // The codes 58 to 64 lie inside the limits, so only the hook keeps them out. "*" is 42, below
    // the minimum, and gets in because it is replaced by "Z" (90) before the limits are checked.
    field.KeyPressHandler = [](int& keyAscii) {
        if (keyAscii >= 58 && keyAscii <= 64)
            keyAscii = 0; // ":" to "@" discarded
        else if (keyAscii == '*')
            keyAscii = 'Z';
    };
    TypeText(field, "a:1*@");
    EXPECT_EQ(field.Text(), "A1Z");
}

TEST_F(TextNumTest, ValuesByKind)
{
    field.setNumtype(TextNum::TypeFrequency);
    field.setNumformat("0.000000");
    // The value is in Hz while the text is in MHz.
    field.SetValue(450012500.0);
    EXPECT_EQ(field.Text(), "450.012500");
    EXPECT_EQ(field.Value(), 450012500.0);

    field.setNumtype(TextNum::TypeHex2);
    field.setNumformat("00");
    field.SetValue(10);
    EXPECT_EQ(field.Text(), "0A");
    EXPECT_EQ(field.Value(), 10.0);

    field.setNumtype(TextNum::TypeIpAddress);
    field.SetText("127.0.0.1");
    // The first octet is the highest byte: 127 * 16777216 + 1.
    EXPECT_EQ(field.Value(), 2130706433.0);
    field.SetValue(4294967295.0);
    EXPECT_EQ(field.Text(), "255.255.255.255");

    field.setNumtype(TextNum::TypeUnitLetters);
    // Hex digits written as letters, with P for 0 and A to O for 1 to 15: 1234 is 4D2 in hex, so
    // D, M, B.
    field.SetValue(1234);
    EXPECT_EQ(field.Text(), "DMB");
    EXPECT_EQ(field.Value(), 1234.0);

    field.setNumtype(TextNum::TypeDecimal);
    field.setNumformat("0.00");
    {
        // Both directions use the separator in force: the comma is written and read back as the
        // decimal point. The block's end restores the point.
        const General::ScopedLocaleSeparators comma(",", "-");
        field.SetValue(1.5);
        EXPECT_EQ(field.Text(), "1,50");
        EXPECT_EQ(field.Value(), 1.5);
    }

    field.setNumtype(TextNum::TypeWhole);
    field.SetText("");
    EXPECT_EQ(field.Value(), 0.0);
}

TEST_F(TextNumTest, ChangeIsRaisedOnlyWhenTheTextChanges)
{
    field.SetValue(5);
    // Attached after the first SetValue, so that change is not counted.
    QSignalSpy changes(&field, &TextNum::Change);
    field.SetValue(5);
    field.setText("5");
    EXPECT_EQ(changes.count(), 0);
    field.SetValue(6);
    EXPECT_EQ(changes.count(), 1);
    QTest::keyClick(&field, Qt::Key_1);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(TextNumTest, LeavingTheFieldBringsAValueBackWithinTheLimits)
{
    field.setNumtype(TextNum::TypeFrequency);
    field.setNumformat("0.000000");
    field.setNummin(100);
    field.setNummax(999);
    field.setMaxlength(10);
    TypeText(field, "12");
    EXPECT_EQ(field.Text(), "12");
    // Sent straight to the field, so the test needs no shown window or real keyboard focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&field, &out);
    EXPECT_EQ(field.Text(), "100.000000");
}

TEST_F(TextNumTest, DropGivesTheTargetTheSourcesTextAndTheFocus)
{
    QWidget window;
    auto* target = new TextNum(&window);
    auto* source = new TextNum(&window);
    auto* label = new QLabel("not a field", &window);
    source->SetText("123");
    // HandleDrop raises the signal, and this connected slot does the copying.
    QObject::connect(target, &TextNum::DragDrop, target,
                     [target](QWidget* dragged, QPoint) { DragCopy::DropText(target, dragged); });
    QSignalSpy drops(target, &TextNum::DragDrop);
    target->HandleDrop(source, QPoint(1, 1));
    EXPECT_EQ(drops.count(), 1);
    EXPECT_EQ(target->Text(), "123");
    // The window is never shown, so the test asks it which child holds its focus instead of asking
    // the field for keyboard focus.
    EXPECT_EQ(window.focusWidget(), target);

    target->HandleDrop(label, QPoint(1, 1));
    EXPECT_EQ(target->Text(), "not a field");
    EXPECT_EQ(DragCopy::ControlText(&window), std::nullopt);

    // A control without a text leaves the target's text; the target still takes the focus.
    auto* textless = new QFrame(&window);
    // Moves the focus away first; otherwise the target would still hold it from the earlier drops
    // and the last check would prove nothing.
    source->setFocus();
    ASSERT_EQ(window.focusWidget(), source);
    target->HandleDrop(textless, QPoint(1, 1));
    EXPECT_EQ(target->Text(), "not a field");
    EXPECT_EQ(window.focusWidget(), target);
}

} // namespace
