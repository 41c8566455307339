// The rich text box of the terminal windows: a read-only (to the keyboard) text pane whose
// text is kept as bytes, so that lengths and positions count characters as the receive
// routines expect (CR LF is two characters, a lone CR or LF one).
//
// The pane shows the text with every CR LF, lone CR and lone LF as a line break. Selection
// properties (SelStart, SelLength, SelText) work on the byte text; setting SelText at the
// end of the text appends. Width() in twips is the pane's pixel width times 15.
//
// MaxLength is a setting of the box (0 = no limit) read by General::AppendRxText; text set
// by code is not cut to it.
#pragma once

#include <QPlainTextEdit>

#include <cstdint>
#include <string>
#include <string_view>

class RichTextBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit RichTextBox(QWidget* parent = nullptr);

    std::int32_t MaxLength() const { return maxLength_; }
    void SetMaxLength(std::int32_t length) { maxLength_ = length < 0 ? 0 : length; }

    const std::string& Text() const { return text_; }
    void SetText(std::string_view text);
    std::int32_t TextLength() const;

    // Width of the pane in twips (pixels x 15).
    std::int32_t WidthTwips() const;

    // Selection in characters of Text(); starts and lengths are limited to the text.
    std::int32_t SelStart() const { return selStart_; }
    void SetSelStart(std::int32_t start);
    std::int32_t SelLength() const { return selLength_; }
    void SetSelLength(std::int32_t length);
    std::string SelText() const;
    // Replaces the selection; the caret goes after the new text with nothing selected.
    void SetSelText(std::string_view text);

    // Removes the first count characters (the trim of the receive routines).
    void RemoveLeading(std::int32_t count);

    // Appends at the end, as "SelStart = length, SelText = text" does.
    void AppendText(std::string_view text);

private:
    void Render();
    void RenderAppend(std::string_view text, bool afterCr);
    void ShowCaretAtEnd();

    std::string text_;
    std::int32_t maxLength_ = 0;
    std::int32_t selStart_ = 0;
    std::int32_t selLength_ = 0;
};
