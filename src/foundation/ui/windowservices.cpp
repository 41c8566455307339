/*
 * Carries out edit commands on whichever control of a window last had the focus, keeps a receive
 * box within its limit while text is added, builds and shows the modem's identity texts, and
 * centres windows. The edit commands share one path: find the active control, refuse a tagged one,
 * then read or replace its selection through helpers that hide the control's type. Received text
 * is trimmed before it is appended, so the room is made from text already in the box. The identity
 * labels are state shared across calls: they have to be registered before ShowModemIdentity can
 * write anything.
 */
#include "foundation/ui/windowservices.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/modes.h"
#include "foundation/ui/richtextbox.h"
#include "foundation/ui/textnum.h"
#include "foundation/ui/toolwindow.h"
#include "modem/records.h"
#include "radio/calibration.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <optional>

namespace General {

namespace {

// ---------------------------------------------------------------------------------------
// Edit commands
// ---------------------------------------------------------------------------------------

// The window's active control: the control that has (or last had) the focus in it.
QWidget* ActiveControl(QWidget* window)
{
    // The steps below narrow the window to its hosted widget, then to the focus widget inside it;
    // each can end in null, which the edit commands treat as nothing to do.
    if (window == nullptr)
        return nullptr;
    // An MDI frame is replaced by the widget it hosts, so the comparison with window below is made
    // against the content and not the frame.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window); sub != nullptr && sub->widget() != nullptr)
        window = sub->widget();
    // focusWidget also answers for a window that is not active now, so a command still finds its
    // control after the focus went elsewhere.
    QWidget* control = window->focusWidget();
    if (control == nullptr || control == window)
        return nullptr;
    // An editable combo box hands its focus to its line edit; the combo box is the control.
    if (auto* combo = qobject_cast<QComboBox*>(control->parentWidget());
        combo != nullptr && combo->lineEdit() == control)
        return combo;
    return control;
}

bool IsRichTextBoxTagged(const QWidget* control)
{
    // A control without the property gives an empty string here, so an untagged control counts as
    // not tagged.
    return control->property(TagProperty).toString() == QLatin1String(RichTextBoxTag);
}

// Lets plain line edits and editable combo boxes be handled alike. A combo box that is not
// editable has no line edit, so the result can be null even for a combo box.
QLineEdit* LineEditOf(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->lineEdit();
    return nullptr;
}

// The selected text of the control; std::nullopt for a control without one.
std::optional<QString> SelectedText(QWidget* control)
{
    // A combo box that cannot be edited passes every test here and ends as std::nullopt, whereas a
    // line edit with nothing selected gives an empty string.
    if (QLineEdit* edit = LineEditOf(control))
        return edit->selectedText();
    // A text cursor reports line breaks as Unicode paragraph and line separators; they become "\n"
    // so that other programs see ordinary line breaks on the clipboard.
    auto plainText = [](const QTextCursor& cursor) {
        QString text = cursor.selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        return text;
    };
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        return plainText(plain->textCursor());
    if (auto* rich = qobject_cast<QTextEdit*>(control))
        return plainText(rich->textCursor());
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->selectedText();
    return std::nullopt;
}

// Locked = read-only; a control without that state counts as not locked.
bool IsLocked(QWidget* control)
{
    // An editable combo box is judged by its line edit. A label falls through to false, which does
    // no harm because ReplaceSelection has no branch for labels.
    if (QLineEdit* edit = LineEditOf(control))
        return edit->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        return plain->isReadOnly();
    if (auto* rich = qobject_cast<QTextEdit*>(control))
        return rich->isReadOnly();
    return false;
}

// Replaces the selection with text (as typing would for a numeric field).
void ReplaceSelection(QWidget* control, const QString& text)
{
    // TextNum is tested first so that its text goes through InsertText and not through the plain
    // insert of the next branch.
    if (auto* field = qobject_cast<TextNum*>(control)) {
        // Empty text is how Cut deletes: with a selection it removes it, without one the field is
        // left untouched.
        if (text.isEmpty() && !field->hasSelectedText())
            return;
        field->InsertText(text);
    } else if (QLineEdit* edit = LineEditOf(control)) {
        if (text.isEmpty() && !edit->hasSelectedText())
            return;
        edit->insert(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        // Inserting at the cursor replaces its selection, so empty text deletes the selection here
        // too.
        plain->insertPlainText(text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        rich->insertPlainText(text);
    }
}

// The clipboard step of Copy and Cut: cleared, then given the selection.
void CopySelection(QWidget* control)
{
    QClipboard* clipboard = QApplication::clipboard();
    if (clipboard == nullptr)
        return;
    // Clearing comes first so that a control with no selectable text leaves an empty clipboard and
    // not the previous contents.
    clipboard->clear();
    if (const auto selected = SelectedText(control))
        clipboard->setText(*selected);
}

// ---------------------------------------------------------------------------------------
// Received text
// ---------------------------------------------------------------------------------------

// Whether the box must drop old text before newLength more characters are added.
bool MustTrim(const RichTextBox& box, std::size_t newLength)
{
    // The test runs before the append. With a maximum of 1000, a box of 700 characters is trimmed
    // when 100 more arrive, since 800 reaches 0.8 x 1000. Without a maximum the new text is not
    // counted.
    const long long length = box.TextLength();
    const std::int32_t maxLength = box.MaxLength();
    if (maxLength > 0)
        return static_cast<double>(length) + static_cast<double>(newLength) >= 0.8 * maxLength;
    return length >= 16777216;
}

// Characters per line of the box: (width - 250) \ 120.
long long CharactersPerLine(const RichTextBox& box)
{
    // Integer division drops the remainder: a width of 10000 twips gives 9750 / 120 = 81. A width
    // under 370 twips gives zero or less, which DropOldest ignores.
    return (static_cast<long long>(box.WidthTwips()) - 250) / 120;
}

// Removes lines x unit characters when that stays within 16 bits and is positive.
void DropOldest(RichTextBox& box, long long lines, long long unit)
{
    if (lines <= 0)
        return;
    // With a unit of 64, 508 lines remove 32512 characters, while 512 lines would make 32768 and
    // remove nothing. The product is taken in 64 bits so that it can be compared before it is
    // narrowed.
    const long long count = lines * unit;
    if (count > 32767)
        return;
    box.RemoveLeading(static_cast<std::int32_t>(count));
}

// ---------------------------------------------------------------------------------------
// Identity display
// ---------------------------------------------------------------------------------------

IdentityLabels& RegisteredLabels()
{
    // Made on first use with null pointers. Each entry is a QPointer, which turns null when its
    // label is destroyed, so a closed window leaves no dangling pointer behind.
    static IdentityLabels labels;
    return labels;
}

void SetLabel(QLabel* label, const std::string& text)
{
    // Covers both a label not yet registered and one already destroyed.
    if (label == nullptr)
        return;
    // A CR LF in a caption is a line break; the label breaks lines at "\n".
    QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    label->setText(shown);
}

// ---------------------------------------------------------------------------------------
// Centring
// ---------------------------------------------------------------------------------------

std::optional<std::int16_t> ToInt16(long long value)
{
    // Keeps the left and top edges on view when the child is larger than its parent: -300 becomes
    // 0.
    if (value < 0)
        value = 0;
    return Convert::ToInt16(value);
}

// After the trim: when the box would still pass its maximum length (the trim removed
// nothing because the box is too narrow or too wide, or the new text is long), the oldest
// characters beyond it go, so that a terminal left receiving never grows without bound.
void KeepWithinMaximum(RichTextBox& box, std::size_t newLength)
{
    const std::int32_t maxLength = box.MaxLength();
    if (maxLength <= 0)
        return;
    // The length is read again after DropOldest. With a maximum of 1000, 900 characters left and
    // 300 arriving, the oldest 200 go. The cap below matters when the new text alone passes the
    // maximum: the removal then stops at what the box holds.
    const long long excess = static_cast<long long>(box.TextLength())
                             + static_cast<long long>(newLength) - maxLength;
    if (excess > 0)
        box.RemoveLeading(static_cast<std::int32_t>(std::min<long long>(excess, box.TextLength())));
}

} // namespace

void EditCopy(QWidget* window)
{
    QWidget* control = ActiveControl(window);
    if (control == nullptr || IsRichTextBoxTagged(control))
        return;
    CopySelection(control);
}

void EditCut(QWidget* window)
{
    QWidget* control = ActiveControl(window);
    if (control == nullptr || IsRichTextBoxTagged(control))
        return;
    // The copy is made before the lock is tested, so Cut on a read-only control still fills the
    // clipboard and merely leaves the text in place.
    CopySelection(control);
    if (!IsLocked(control))
        ReplaceSelection(control, QString());
}

void EditPaste(QWidget* window)
{
    QWidget* control = ActiveControl(window);
    if (control == nullptr || IsRichTextBoxTagged(control) || IsLocked(control))
        return;
    const QClipboard* clipboard = QApplication::clipboard();
    if (clipboard == nullptr)
        return;
    // Runs with the clipboard's text even if that is empty; ReplaceSelection settles what empty
    // text does.
    ReplaceSelection(control, clipboard->text());
}

void AppendRxText(RichTextBox& box, std::string_view text, bool limitFlag)
{
    if (limitFlag && MustTrim(box, text.size())) {
        long long lines = CharactersPerLine(box);
        // 81 characters per line become 80, so 80 x 64 = 5120 characters are dropped.
        lines -= lines % 4; // a whole number of four-line groups
        DropOldest(box, lines, 64);
        KeepWithinMaximum(box, text.size());
    }
    box.AppendText(text);
}

void AppendRxTextAt(RichTextBox& box, std::string_view text, bool lineEndFlag, bool limitFlag)
{
    // Normalizing can change the length, so the converted text is kept: it is what gets appended
    // and what KeepWithinMaximum has to count.
    const std::string added = lineEndFlag ? NormalizeLineEnds(text) : std::string(text);
    if (limitFlag && MustTrim(box, text.size())) {
        // The unrounded count is used here: 81 characters per line drop 81 x 32 = 2592 characters.
        DropOldest(box, CharactersPerLine(box), 32);
        KeepWithinMaximum(box, added.size());
    }
    box.AppendText(added);
}

void RegisterIdentityLabels(const IdentityLabels& labels)
{
    RegisteredLabels() = labels;
}

std::string ModemVersionText(const ModemIdentity& identity)
{
    // Major 3, minor 5 and revision 2 read as "3.05.02" after the model word; with no revision
    // found the number ends at "3.05".
    std::string text = identity.modelWord + " : " + Convert::CStr(identity.major) + "."
                       + Convert::FormatNumber(identity.minor, "00");
    if (identity.revisionFound)
        text += "." + Convert::FormatNumber(identity.revision, "00");
    text += " " + identity.versionText;
    return text;
}

std::string SerialNumberText(const ModemIdentity& identity)
{
    // Widened to 64 bits so that a serial number above 2147483647 still prints as a positive
    // number.
    return UnitIdToLetters(identity.serialNumber) + " - "
           + Convert::CStr(static_cast<std::int64_t>(identity.serialNumber));
}

std::string OtherUnitText(const ModemIdentity& found, std::uint32_t expectedSerial, bool serialsDiffer)
{
    // SerialNumberText reads nothing but the serial number, so an identity with just that field
    // set is enough to print the expected unit in the same form.
    ModemIdentity expected;
    expected.serialNumber = expectedSerial;
    return "The Modem on the cable (Serial Number " + SerialNumberText(found) + ") " +
           (serialsDiffer ? "is not" : "may not be") +
           " the Modem the Parameters were read from (Serial Number " + SerialNumberText(expected) + ")" +
           (serialsDiffer ? "!"
                          : ": the Modem was disconnected since they were read, and Modems without a Serial "
                            "Number cannot be told apart!");
}

std::string SameUnitQuestion(const ModemIdentity& found, std::uint32_t expectedSerial, bool eventSince,
                             std::optional<std::uint32_t> givenSerial)
{
    ModemIdentity expected;
    expected.serialNumber = expectedSerial;
    std::string reason;
    // The order of the cases decides the reason given. A number given since the read comes first,
    // even when eventSince is also set, but counts only if the set came from a unit without one.
    // With expected 0 and given 1234, finding 1234 says "has that number", finding 0 says "has no
    // Serial Number". The last case takes for granted that the expected serial is 0, so callers
    // must ask only when the serials cannot decide.
    if (givenSerial && expectedSerial == 0) {
        ModemIdentity given;
        given.serialNumber = *givenSerial;
        const std::string number = SerialNumberText(given);
        reason = "The Parameters were read from a Modem without a Serial Number. Since then this program gave "
                 "Serial Number " + number + " to the Modem that was on the cable, and the Modem on the cable now ";
        if (found.serialNumber == *givenSerial)
            reason += "has that number: it is the same Modem if the Parameters were read from that Modem.";
        else if (found.serialNumber == 0)
            reason += "has no Serial Number: it is not the Modem given that number.";
        else
            reason += "has another Serial Number: it is not the Modem given that number.";
    } else if (eventSince)
        reason = "The Modem was disconnected since its Parameters were read, and Modems without a Serial "
                 "Number cannot be told apart.";
    else if (found.serialNumber == 0)
        reason = "The Modem on the cable has no Serial Number, and the Parameters were read from a Modem "
                 "with one.";
    else
        reason = "The Parameters were read from a Modem without a Serial Number, and the Modem on the "
                 "cable has one.";
    return reason + "\r\nModem on the cable: Serial Number " + SerialNumberText(found) +
           "\r\nParameters read from: Serial Number " + SerialNumberText(expected) +
           "\r\nIs it the same Modem?";
}

std::string TableInfoText(const CalibrationTables& tables, bool showTables)
{
    // The empty text is still written by ShowModemIdentity, which wipes table information left
    // from an earlier call.
    if (!showTables || !ProductionMode)
        return {};
    if (tables.TablesValid)
        return "RSSI:" + Convert::CStr(tables.RssiTableID) + "  Pwr:"
               + Convert::CStr(tables.PwrTableID) + "\r\nTemp Comp:"
               + Convert::CStr(tables.RssiTempTableID);
    return "Invalid RSSI, Pwr and\r\nTemp Comp Tables!!";
}

void ShowModemIdentity(const ModemIdentity& identity, const CalibrationTables& tables,
                       bool showTables)
{
    // Held by reference to the shared set, so a later registration takes effect at the next call.
    const IdentityLabels& labels = RegisteredLabels();
    SetLabel(labels.labelVersion, ModemVersionText(identity));
    SetLabel(labels.labelShortID, Convert::CStr(static_cast<std::int64_t>(identity.shortId)));
    SetLabel(labels.labelSerNum, SerialNumberText(identity));
    SetLabel(labels.labelBoardRev, Convert::CStr(identity.boardRev));
    SetLabel(labels.labelTableInfo, TableInfoText(tables, showTables));
}

void CenterForm(QWidget* parent, QWidget* child)
{
    if (parent == nullptr || child == nullptr)
        return;
    constexpr long long twips = ToolWindow::TwipsPerPixel;
    // Null for a plain widget, which is then placed in pixels by its own move at the end.
    auto* tool = qobject_cast<ToolWindow*>(child);
    // A window that centres itself while it loads is centred again once its size is final.
    if (tool != nullptr && tool->Loading())
        tool->CentreAfterLoad(parent);
    QWidget* placed = child;
    // Inside the MDI area the frame is what has to be measured, as it is larger than the tool
    // window it holds.
    if (tool != nullptr && tool->SubWindow() != nullptr)
        placed = tool->SubWindow();
    // A tool window counts as hosted as soon as an MDI area exists, even while it has no
    // sub-window yet.
    const bool mdiChild = qobject_cast<QMdiSubWindow*>(placed) != nullptr
                          || (tool != nullptr && ToolWindow::MdiArea() != nullptr);

    const QRect outer = parent->frameGeometry();
    const long long widthDifference = (outer.width() - placed->frameGeometry().width()) * twips;
    const long long heightDifference = (outer.height() - placed->frameGeometry().height()) * twips;
    long long left = widthDifference / 2;
    long long top = heightDifference / 2;
    if (mdiChild) {
        // Sets a hosted window above the middle: a halved height difference of 3000 twips gives a
        // top of 2250.
        top = static_cast<long long>(Convert::RoundHalfEven(static_cast<double>(top) * 0.75));
    } else {
        // A window outside the area is positioned on the screen, so the parent's own position is
        // added; a hosted one is relative to the area and needs none.
        left += static_cast<long long>(outer.x()) * twips;
        top += static_cast<long long>(outer.y()) * twips;
    }
    const auto newLeft = ToInt16(left);
    const auto newTop = ToInt16(top);
    // Both coordinates are checked before either is used, so the window is not moved along one
    // axis alone.
    if (!newLeft || !newTop)
        return;
    if (tool != nullptr) {
        tool->MoveTwips(*newLeft, *newTop);
        return;
    }
    placed->move(ToolWindow::TwipsToPixels(*newLeft), ToolWindow::TwipsToPixels(*newTop));
}

void CenterForm(QWidget* child)
{
    QMdiArea* area = ToolWindow::MdiArea();
    // Without an MDI area there is no main window to centre on, and the child stays where it is.
    if (area == nullptr)
        return;
    CenterForm(area->window(), child);
}

} // namespace General
