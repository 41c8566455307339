// The numeric text box: the one numeric entry field of the whole program.
//
// A QLineEdit with these settings (named as the windows set them):
//   numtype      what the field holds (codes below)
//   numformat    display format of values set with SetValue and of steps ("0.0", "00" ...)
//   nummin/nummax limits of the value (for type 9 in MHz; for type 14 character codes)
//   maxlength    most characters the operator can type (0 = no limit)
//   numincupdn, numincpageupdn, numincctrlupdn, numincctrlpageupdn
//                steps of Up/Down, PageUp/PageDown and the same keys with Ctrl
//                (0 = the key does not step; type 9 in MHz)
//
// numtype codes:
//   0  whole number, no sign (0 .. nummax)
//   1  signed whole number
//   2  hexadecimal (two digits with numformat "00"); value is the number
//   5  hexadecimal (four digits with numformat "0000"); value is the number
//   6  unsigned 32-bit whole number (0 .. 4294967295)
//   9  frequency: the value is in Hz, the text in MHz with numformat (default "0.000000");
//      nummin, nummax and the steps are in MHz; Value() is a whole number of Hz
//   11 signed whole number (temperatures; same as 1)
//   12 decimal number in the locale's form, shown with numformat
//   14 characters: every character's code must lie in nummin .. nummax; numformat "A"
//      turns letters to upper case as they are typed; Value() is Val of the text
//   15 unit-address letters ("P" for 0, "A" .. "O" for the hex digits 1 .. 15, as in QSP
//      frames): the value is the number, the text the letters (numformat "P")
//   16 IPv4 address: text "a.b.c.d", value the address as an unsigned 32-bit number
//
// Typing is refused when it would make a text that is not of the field's kind, longer than
// maxlength, or a value beyond the limits that more typing cannot bring back (a positive
// value above nummax, a negative one below nummin). On leaving the field a value below
// nummin (or above nummax) is replaced by that limit. Text set by code (setText, SetValue,
// a drop) is not checked. Stepping keys change the value by the step and keep it within the
// limits; locked fields neither step nor take typing.
//
// Events: Change() whenever the text changes, by the operator or by code, and never when a
// text is set to what it already holds; KeyDown/KeyPress hooks (by reference, 0 discards)
// run before the field acts on a key; DblClick(); GotFocus(); BeginDrag() when the operator
// drags the field with the left mouse button while holding Ctrl; DragDrop(source, position)
// when a control dragged with Drag() is dropped on the field. The drag-copy convention of
// the windows: BeginDrag -> Drag(); DragDrop -> DragCopy::DropText(target, source).
#pragma once

#include <QLineEdit>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class TextNumValidator;

class TextNum : public QLineEdit {
    Q_OBJECT

public:
    enum NumType : int {
        TypeWhole = 0,
        TypeSignedWhole = 1,
        TypeHex2 = 2,
        TypeHex4 = 5,
        TypeUnsigned32 = 6,
        TypeFrequency = 9,
        TypeSignedWhole11 = 11,
        TypeDecimal = 12,
        TypeCharacters = 14,
        TypeUnitLetters = 15,
        TypeIpAddress = 16,
    };

    explicit TextNum(QWidget* parent = nullptr);
    ~TextNum() override;

    // Settings (design-time properties, also changed at run time).
    int numtype() const { return numtype_; }
    void setNumtype(int type);
    const std::string& numformat() const { return numformat_; }
    void setNumformat(const std::string& format) { numformat_ = format; }
    double nummin() const { return nummin_; }
    void setNummin(double value) { nummin_ = value; }
    double nummax() const { return nummax_; }
    void setNummax(double value) { nummax_ = value; }
    int maxlength() const { return maxlength_; }
    void setMaxlength(int length) { maxlength_ = length < 0 ? 0 : length; }
    double numincupdn() const { return incUpDn_; }
    void setNumincupdn(double step) { incUpDn_ = step; }
    double numincpageupdn() const { return incPageUpDn_; }
    void setNumincpageupdn(double step) { incPageUpDn_ = step; }
    double numincctrlupdn() const { return incCtrlUpDn_; }
    void setNumincctrlupdn(double step) { incCtrlUpDn_ = step; }
    double numincctrlpageupdn() const { return incCtrlPageUpDn_; }
    void setNumincctrlpageupdn(double step) { incCtrlPageUpDn_ = step; }
    // The four steps at once (Ctrl steps 0 = none).
    void SetSteps(double upDn, double pageUpDn, double ctrlUpDn = 0.0, double ctrlPageUpDn = 0.0);

    // Locked = read-only.
    bool locked() const { return isReadOnly(); }
    void setLocked(bool on) { setReadOnly(on); }

    // The value of the text by the field's kind (0 when the text holds none).
    double Value() const;
    // Shows the value by the field's kind and format (Change() only when the text changes).
    void SetValue(double value);
    // The text as bytes (Latin-1) and setting it from bytes.
    std::string Text() const;
    void SetText(const std::string& text);

    // Replaces the selection with text as typing would; refused (returns false) when the
    // result is not acceptable input or the field is locked.
    bool InsertText(const QString& text);

    // Starts dragging this field. Blocks until the drop.
    void Drag();

    // Hooks that run before the field acts on a key. KeyDown: key code (KeyCodes) and shift
    // state; KeyPress: the character code 0..255. Setting the code to 0 swallows the key.
    std::function<void(int& keyCode, int shift)> KeyDownHandler;
    std::function<void(int& keyAscii)> KeyPressHandler;

    // Applies one stepping key as the field does (Up, Down, PageUp, PageDown with the
    // shift state); returns whether the key is a stepping key of this field.
    bool StepByKey(int keyCode, int shift);
    // What the field does with a drop of source (tests call it as the drop would).
    void HandleDrop(QWidget* source, const QPoint& position);

signals:
    void Change();
    void DblClick();
    void GotFocus();
    void BeginDrag();
    void DragDrop(QWidget* source, QPoint position);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class TextNumValidator;
    QString FormatValue(double value) const;
    std::optional<double> ParseValue(const QString& text) const;

    int numtype_ = TypeWhole;
    std::string numformat_;
    double nummin_ = 0.0;
    double nummax_ = 2147483647.0;
    int maxlength_ = 0;
    double incUpDn_ = 0.0;
    double incPageUpDn_ = 0.0;
    double incCtrlUpDn_ = 0.0;
    double incCtrlPageUpDn_ = 0.0;
    TextNumValidator* validator_ = nullptr;
    std::optional<QPoint> dragStart_;
    bool dragSignalled_ = false;
};

// The drag-copy convention between fields: a field's drag notification starts a drag of the
// field itself; a control dropped on a field gives that field its text and the focus.
namespace DragCopy {
// The MIME type that marks a drag of a control of this program.
inline constexpr const char* MimeType = "application/x-modemprog-control";
// Starts a drag of the control (blocks until the drop, as a modal drag does).
void BeginControlDrag(QWidget* source);
// The text of a text-bearing control (line edit, numeric field, label, text box, combo box,
// button); std::nullopt for other widgets.
std::optional<QString> ControlText(const QWidget* control);
// target's text := source's text, then target takes the focus. A source without a text
// leaves the target's text unchanged and the target still takes the focus; a target that is
// no text control is left alone.
void DropText(QWidget* target, const QWidget* source);
} // namespace DragCopy
