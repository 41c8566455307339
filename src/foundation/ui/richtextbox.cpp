/*
 * Keeps the text as bytes in text_ and treats the visible document as a rendering of it. Edits
 * change text_ first; a change at the end then adds only the new piece to the document, while
 * other changes rebuild it whole. The selection fields are offsets into text_, separate from the
 * widget's own cursor, because a CR LF is two bytes but one line break on screen. Each rendering
 * ends by scrolling to the end.
 */
#include "foundation/ui/richtextbox.h"

#include <QFontDatabase>
#include <QTextCursor>

#include <algorithm>
#include <limits>

namespace {

// The pane's form of byte text: every CR LF, lone CR and lone LF one line break; NULs are
// not shown. afterCr: the text goes on a text whose last character is a CR.
QString DisplayText(std::string_view bytes, bool afterCr)
{
    // The carried CR matters when a line end is split between two appends: after "A\r", the piece
    // "\nB" must add only "B", as the break is already shown.
    QString shown;
    shown.reserve(static_cast<qsizetype>(bytes.size()));
    bool previousCr = afterCr;
    for (char c : bytes) {
        const auto code = static_cast<unsigned char>(c);
        if (code == '\r') {
            shown.append(QLatin1Char('\n'));
            previousCr = true;
            continue;
        }
        if (code == '\n') {
            if (!previousCr)
                shown.append(QLatin1Char('\n'));
            previousCr = false;
            continue;
        }
        previousCr = false;
        if (code != 0)
            shown.append(QChar(static_cast<char16_t>(code)));
    }
    return shown;
}

// Stops at the largest 32-bit value instead of wrapping to a negative length.
std::int32_t Length(const std::string& text)
{
    return static_cast<std::int32_t>(
        std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

RichTextBox::RichTextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void RichTextBox::SetText(std::string_view text)
{
    text_.assign(text.data(), text.size());
    selStart_ = 0;
    selLength_ = 0;
    Render();
}

std::int32_t RichTextBox::TextLength() const
{
    return Length(text_);
}

std::int32_t RichTextBox::WidthTwips() const
{
    const long long twips = static_cast<long long>(width()) * 15;
    return static_cast<std::int32_t>(std::min<long long>(twips, std::numeric_limits<std::int32_t>::max()));
}

void RichTextBox::SetSelStart(std::int32_t start)
{
    // Moving the start drops the selection, so a caller sets the start first and the length after
    // it.
    selStart_ = std::clamp(start, 0, TextLength());
    selLength_ = 0;
}

void RichTextBox::SetSelLength(std::int32_t length)
{
    // With 10 characters and start 7, a length of 9 becomes 3. This keeps start plus length inside
    // the text, which SelText and SetSelText rely on.
    selLength_ = std::clamp(length, 0, TextLength() - selStart_);
}

std::string RichTextBox::SelText() const
{
    return text_.substr(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
}

void RichTextBox::SetSelText(std::string_view text)
{
    // An insertion at the very end takes the cheaper path that does not rebuild the document.
    if (selStart_ >= TextLength() && selLength_ == 0) {
        AppendText(text);
        return;
    }
    text_.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_),
                  text.data(), text.size());
    selStart_ = std::min<std::int32_t>(selStart_ + static_cast<std::int32_t>(std::min<std::size_t>(
                                                       text.size(), std::numeric_limits<std::int32_t>::max())),
                                       TextLength());
    selLength_ = 0;
    Render();
}

void RichTextBox::AppendText(std::string_view text)
{
    // Must be read before the append, which changes the last byte.
    const bool afterCr = !text_.empty() && text_.back() == '\r';
    text_.append(text.data(), text.size());
    selStart_ = TextLength();
    selLength_ = 0;
    RenderAppend(text, afterCr);
}

void RichTextBox::RemoveLeading(std::int32_t count)
{
    if (count <= 0)
        return;
    const auto removed = static_cast<std::size_t>(std::min(count, TextLength()));
    text_.erase(0, removed);
    // The start moves with its text: 10 becomes 6 after removing 4, while a start inside the
    // removed part becomes 0.
    selStart_ = std::max<std::int32_t>(0, selStart_ - static_cast<std::int32_t>(removed));
    selLength_ = std::clamp(selLength_, 0, TextLength() - selStart_);
    Render();
}

void RichTextBox::Render()
{
    setPlainText(DisplayText(text_, false));
    ShowCaretAtEnd();
}

void RichTextBox::RenderAppend(std::string_view text, bool afterCr)
{
    // A separate cursor, so the piece goes to the end wherever the visible cursor is; read-only
    // mode stops the user's editing, not this.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(DisplayText(text, afterCr));
    ShowCaretAtEnd();
}

void RichTextBox::ShowCaretAtEnd()
{
    // textCursor() returns a copy, so it must be set back; doing so also clears what the user had
    // marked in the pane.
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    ensureCursorVisible();
}
