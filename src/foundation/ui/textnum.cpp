/*
 * A line edit that holds a number, a hex value, unit letters, an IP address or plain characters,
 * as numtype_ selects. The validator judges text while it is edited; FormatValue and ParseValue
 * convert between text and number, and Value, SetValue and the step keys build on them. Limits,
 * steps and both conversions work in the displayed unit; only Value and SetValue scale a frequency
 * by a million. Key presses pass through the handlers, then stepping, then the base class.
 * Dragging between controls only signals, leaving the text to the receiver, for which DropText
 * does the copying.
 */
#include "foundation/ui/textnum.h"

#include "foundation/convert.h"
#include "foundation/general.h"
#include "foundation/ui/keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QValidator>

#include <cmath>
#include <cstdint>

namespace {

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigitChar(char c)
{
    return IsDecimalDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// An empty prefix counts as no match, so an empty sign or separator is never taken as found.
bool StartsWith(std::string_view text, std::string_view prefix)
{
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

// Splits a typed number into sign, whole digits, separator and fraction digits. Returns
// false when the text is not a number in the making (other characters, two separators).
struct NumberShape {
    bool negative = false;
    // Stays false for an empty text, a lone sign or a lone separator, which the validator treats
    // as unfinished rather than wrong.
    bool hasDigits = false;
};

// Takes one sign at the front, then digits with at most one separator among them. With "." as
// separator, "1.5" passes and "1.5.2" fails at the second point. A sign when allowSign is off
// counts as a foreign character.
std::optional<NumberShape> ScanNumber(std::string_view text, bool allowSign, bool allowFraction)
{
    NumberShape shape;
    if (allowSign) {
        const std::string& negative = General::NegativeSign();
        if (StartsWith(text, negative)) {
            shape.negative = true;
            text.remove_prefix(negative.size());
        } else if (StartsWith(text, "-")) {
            shape.negative = true;
            text.remove_prefix(1);
        }
    }
    bool separatorSeen = false;
    const std::string& separator = General::DecimalSeparator();
    while (!text.empty()) {
        if (IsDecimalDigit(text.front())) {
            shape.hasDigits = true;
            text.remove_prefix(1);
            continue;
        }
        if (allowFraction && !separatorSeen) {
            if (StartsWith(text, separator)) {
                separatorSeen = true;
                text.remove_prefix(separator.size());
                continue;
            }
        }
        return std::nullopt;
    }
    return shape;
}

// Expects characters already checked as hex digits. Values beyond 32 bits stop at 0xFFFFFFFF;
// testing after each digit also keeps the 64-bit sum from overflowing.
std::uint32_t HexValue(std::string_view digits)
{
    std::uint64_t value = 0;
    for (char c : digits) {
        // The low four bits of a letter count from 1 in either case: 'A' is 0x41, so 1 + 9 = 10,
        // and 'f' is 0x66, so 6 + 9 = 15.
        const int digit = IsDecimalDigit(c) ? c - '0' : (c & 0x0F) + 9;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(value);
}

// The count of digit placeholders of a hex format ("0000" -> 4).
int HexWidth(const std::string& format)
{
    int width = 0;
    for (char c : format)
        if (c == '0' || c == '#')
            ++width;
    return width;
}

} // namespace

// The field's rules for typed text (typing, paste, drops of text all pass through it).
class TextNumValidator final : public QValidator {
public:
    explicit TextNumValidator(TextNum* field) : QValidator(field), field_(field) {}

    // Invalid refuses the edit, Intermediate lets it stand as unfinished, Acceptable is a complete
    // entry. The input may be rewritten in place, which is how letters become capitals as they are
    // typed. Type, format and limits are read from the field on each call, so changing them needs
    // no new validator.
    State validate(QString& input, int& /*pos*/) const override
    {
        const TextNum& f = *field_;
        if (f.maxlength_ > 0 && input.size() > f.maxlength_)
            return Invalid;
        // The text is converted to Latin-1 for parsing, which cannot hold characters above 255.
        for (QChar ch : input)
            if (ch.unicode() > 255)
                return Invalid;
        switch (f.numtype_) {
        case TextNum::TypeCharacters: {
            if (f.numformat_ == "A" || f.numformat_ == "a")
                input = input.toUpper();
            // For this type the limits are character codes: 32 and 126 would admit printable
            // ASCII. An empty text is acceptable here, unlike in the number types.
            for (QChar ch : input) {
                const double code = ch.unicode();
                if (code < f.nummin_ || code > f.nummax_)
                    return Invalid;
            }
            return Acceptable;
        }
        case TextNum::TypeUnitLetters: {
            input = input.toUpper();
            for (QChar ch : input)
                if (ch < QLatin1Char('A') || ch > QLatin1Char('P'))
                    return Invalid;
            if (input.isEmpty())
                return Intermediate;
            if (input.size() > 8)
                return Invalid;
            return RangeState(General::LettersToUnitId(input.toLatin1().toStdString()));
        }
        case TextNum::TypeIpAddress:
            return ValidateIp(input);
        case TextNum::TypeHex2:
        case TextNum::TypeHex4: {
            input = input.toUpper();
            const std::string digits = input.toLatin1().toStdString();
            for (char c : digits)
                if (!IsHexDigitChar(c))
                    return Invalid;
            if (digits.empty())
                return Intermediate;
            // Eight hex digits are the most a 32-bit value can need, leading zeros included.
            if (digits.size() > 8)
                return Invalid;
            return RangeState(HexValue(digits));
        }
        default:
            break;
        }
        // A sign needs both a signed type and a minimum below zero; with a minimum of 0 even a
        // signed type refuses "-".
        const bool signedKind = f.numtype_ == TextNum::TypeSignedWhole
                                || f.numtype_ == TextNum::TypeSignedWhole11
                                || f.numtype_ == TextNum::TypeDecimal
                                || f.numtype_ == TextNum::TypeFrequency;
        const bool fraction =
            f.numtype_ == TextNum::TypeDecimal || f.numtype_ == TextNum::TypeFrequency;
        const std::string text = input.toLatin1().toStdString();
        const auto shape = ScanNumber(text, signedKind && f.nummin_ < 0.0, fraction);
        if (!shape)
            return Invalid;
        if (!shape->hasDigits)
            return Intermediate;
        const auto value = Convert::ParseNumber(text);
        if (!value)
            return Intermediate;
        return RangeState(*value);
    }

    // QLineEdit calls this when editing ends on text that is not acceptable. A number outside the
    // limits becomes the nearer limit: "5" with a minimum of 10 turns into the text for 10. Text
    // that gives no number is left alone.
    void fixup(QString& input) const override
    {
        const auto shown = field_->ParseValue(input);
        if (!shown)
            return;
        if (*shown < field_->nummin_)
            input = field_->FormatValue(field_->nummin_);
        else if (*shown > field_->nummax_)
            input = field_->FormatValue(field_->nummax_);
    }

private:
    // Beyond a limit that more typing cannot bring back: refused; short of one: not yet.
    State RangeState(double value) const
    {
        // More digits only move a value away from zero. With limits 10 to 200, "5" may still
        // become "50" and is Intermediate, while "300" is refused. Below zero it mirrors: with
        // limits -50 to -10, "-5" may become "-50", but "-60" is refused.
        const TextNum& f = *field_;
        if (value >= 0.0 && value > f.nummax_)
            return Invalid;
        if (value < 0.0 && value < f.nummin_)
            return Invalid;
        if (value < f.nummin_ || value > f.nummax_)
            return Intermediate;
        return Acceptable;
    }

    State ValidateIp(const QString& input) const
    {
        // Empty parts are allowed while typing: "192.168." splits into three parts, the last one
        // empty, and stays Intermediate.
        const QStringList parts = input.split(QLatin1Char('.'));
        if (parts.size() > 4)
            return Invalid;
        bool complete = parts.size() == 4;
        for (const QString& part : parts) {
            if (part.size() > 3)
                return Invalid;
            // isDigit() also accepts digits of other scripts, so the code is held to ASCII as
            // well.
            for (QChar ch : part)
                if (!ch.isDigit() || ch.unicode() > 127)
                    return Invalid;
            if (part.isEmpty()) {
                complete = false;
                continue;
            }
            if (part.toInt() > 255)
                return Invalid;
        }
        if (!complete)
            return Intermediate;
        // The limits are compared with the whole address as one number, so this waits until all
        // four parts are there.
        return RangeState(General::ParseIpAddress(input.toLatin1().toStdString(), 4));
    }

    // Also the validator's QObject parent, so the field owns it.
    TextNum* field_;
};

TextNum::TextNum(QWidget* parent) : QLineEdit(parent)
{
    validator_ = new TextNumValidator(this);
    setValidator(validator_);
    setAcceptDrops(true);
    // textChanged comes for typing and for text set by code alike, so Change does too.
    connect(this, &QLineEdit::textChanged, this, [this] { emit Change(); });
}

TextNum::~TextNum() = default;

// Text already in the field is not reformatted or checked again here.
void TextNum::setNumtype(int type)
{
    numtype_ = type;
}

// A step of 0 switches that key combination off: StepByKey then leaves the key to the normal
// handling.
void TextNum::SetSteps(double upDn, double pageUpDn, double ctrlUpDn, double ctrlPageUpDn)
{
    incUpDn_ = upDn;
    incPageUpDn_ = pageUpDn;
    incCtrlUpDn_ = ctrlUpDn;
    incCtrlPageUpDn_ = ctrlPageUpDn;
}

// Takes the value in the displayed unit, so a frequency is already divided by a million. Nothing
// is held to the field's limits here; callers that need that do it first.
QString TextNum::FormatValue(double shown) const
{
    std::string text;
    switch (numtype_) {
    case TypeHex2:
    case TypeHex4: {
        const double rounded = Convert::RoundHalfEven(shown);
        // Held to the unsigned 32-bit range before converting: negatives become 0 and larger
        // values 4294967295.
        const std::uint32_t value =
            rounded <= 0.0 ? 0u : Convert::ToUInt32(std::fmin(rounded, 4294967295.0)).value_or(0);
        text = General::Hex8(value);
        // Leading zeros are cut, then as many kept as the format asks for. From "0000001F" two
        // digits remain, and the format "0000" raises that to four, giving "001F". A zero keeps
        // one digit.
        const std::size_t firstDigit = text.find_first_not_of('0');
        std::size_t keep = firstDigit == std::string::npos ? 1 : text.size() - firstDigit;
        keep = std::max<std::size_t>(keep, static_cast<std::size_t>(HexWidth(numformat_)));
        // The min() keeps a format with more places than the text has from making the start
        // position wrap around.
        text = text.substr(text.size() - std::min(keep, text.size()));
        break;
    }
    case TypeFrequency:
        text = Convert::FormatNumber(shown, numformat_.empty() ? "0.000000" : numformat_);
        break;
    case TypeUnitLetters: {
        const double rounded = Convert::RoundHalfEven(shown);
        text = General::UnitIdToLetters(rounded < 0.0 ? -1 : Convert::CLngLng(rounded).value_or(0));
        break;
    }
    case TypeIpAddress: {
        const double rounded = Convert::RoundHalfEven(shown);
        const std::uint32_t value =
            rounded <= 0.0 ? 0u : Convert::ToUInt32(std::fmin(rounded, 4294967295.0)).value_or(0);
        text = General::FormatIpAddress(value, 4, false);
        break;
    }
    case TypeDecimal:
        text = numformat_.empty() ? Convert::CStr(shown) : Convert::FormatNumber(shown, numformat_);
        break;
    case TypeCharacters:
        text = Convert::CStr(shown);
        break;
    default: // whole numbers
        text = numformat_.empty() ? Convert::CStr(Convert::RoundHalfEven(shown))
                                  : Convert::FormatNumber(shown, numformat_);
        break;
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Reads text in the displayed unit. No value means the text is not a number: Value and StepByKey
// then count it as 0, while fixup leaves the text alone.
std::optional<double> TextNum::ParseValue(const QString& shownText) const
{
    const std::string text = shownText.toLatin1().toStdString();
    switch (numtype_) {
    case TypeHex2:
    case TypeHex4: {
        if (text.empty() || text.size() > 8)
            return std::nullopt;
        for (char c : text)
            if (!IsHexDigitChar(c))
                return std::nullopt;
        return static_cast<double>(HexValue(text));
    }
    case TypeUnitLetters:
        if (text.empty())
            return std::nullopt;
        return static_cast<double>(General::LettersToUnitId(text));
    case TypeIpAddress:
        if (text.empty())
            return std::nullopt;
        return static_cast<double>(General::ParseIpAddress(text, 4));
    case TypeCharacters:
        return Convert::Val(text);
    default:
        return Convert::ParseNumber(text);
    }
}

double TextNum::Value() const
{
    const double shown = ParseValue(text()).value_or(0.0);
    // Shown in millions, returned in units: "145.5" gives 145500000. Rounding removes the small
    // binary error the multiplication can leave.
    if (numtype_ == TypeFrequency)
        return Convert::RoundHalfEven(shown * 1e6);
    return shown;
}

void TextNum::SetValue(double value)
{
    const double shown = numtype_ == TypeFrequency ? value / 1e6 : value;
    const QString newText = FormatValue(shown);
    // Setting a text moves the cursor to the end and drops the selection, so an unchanged one is
    // left alone.
    if (newText != text())
        setText(newText);
}

std::string TextNum::Text() const
{
    return text().toLatin1().toStdString();
}

void TextNum::SetText(const std::string& newText)
{
    const QString value = QString::fromLatin1(newText.data(), static_cast<qsizetype>(newText.size()));
    if (value != text())
        setText(value);
}

// Tries the insertion on a copy first, with the selected text replaced, and returns false without
// touching the field when the result would be Invalid. An Intermediate result is let through, as
// in typing.
bool TextNum::InsertText(const QString& inserted)
{
    if (isReadOnly())
        return false;
    QString candidate = text();
    int position = cursorPosition();
    if (hasSelectedText()) {
        position = selectionStart();
        candidate.remove(position, static_cast<int>(selectedText().size()));
    }
    candidate.insert(position, inserted);
    int cursor = position + static_cast<int>(inserted.size());
    if (validator_->validate(candidate, cursor) == QValidator::Invalid)
        return false;
    // Inserts the original characters, not the candidate the validator may have rewritten;
    // insert() replaces the selection and validates by itself.
    insert(inserted);
    return true;
}

// Returns true when the key is used up, even if the text does not change; false sends it on to the
// rest of keyPressEvent.
bool TextNum::StepByKey(int keyCode, int shift)
{
    const bool ctrl = (shift & KeyCodes::CtrlMask) != 0;
    double step = 0.0;
    int direction = 0;
    switch (keyCode) {
    case KeyCodes::KeyUp: direction = 1; step = ctrl ? incCtrlUpDn_ : incUpDn_; break;
    case KeyCodes::KeyDown: direction = -1; step = ctrl ? incCtrlUpDn_ : incUpDn_; break;
    case KeyCodes::KeyPageUp: direction = 1; step = ctrl ? incCtrlPageUpDn_ : incPageUpDn_; break;
    case KeyCodes::KeyPageDown: direction = -1; step = ctrl ? incCtrlPageUpDn_ : incPageUpDn_; break;
    default: return false;
    }
    if (step == 0.0 || numtype_ == TypeCharacters)
        return false;
    // A read-only field swallows its step keys without changing.
    if (isReadOnly())
        return true;
    const double current = ParseValue(text()).value_or(0.0);
    // Decimal steps (0.1 MHz) are summed on the decimal value, not the binary one.
    double next = Convert::RoundSignificant(current + direction * step, 15);
    // A step past a limit stops on it: 95 plus 10 with a maximum of 100 gives 100. Text already
    // outside the limits is brought back inside by the same line.
    next = Convert::Clamp(next, nummin_, nummax_);
    const QString newText = FormatValue(next);
    if (newText != text())
        setText(newText);
    return true;
}

// The order matters: KeyDownHandler sees the key first and can cancel it by setting the code to 0,
// then stepping gets its turn, then KeyPressHandler may cancel or replace the character, and only
// what is left reaches QLineEdit.
void TextNum::keyPressEvent(QKeyEvent* event)
{
    int keyCode = KeyCodes::KeyCodeOf(*event);
    const int shift = KeyCodes::ShiftStateOf(event->modifiers());
    if (keyCode != 0 && KeyDownHandler) {
        KeyDownHandler(keyCode, shift);
        if (keyCode == 0) {
            event->accept();
            return;
        }
    }
    // The code is read from the event again, so a handler that changes it to another non-zero code
    // does not alter the stepping.
    if (StepByKey(KeyCodes::KeyCodeOf(*event), shift)) {
        event->accept();
        return;
    }
    const int ascii = KeyCodes::KeyAsciiOf(*event);
    if (ascii >= 0 && KeyPressHandler) {
        int code = ascii;
        KeyPressHandler(code);
        if (code == 0) {
            event->accept();
            return;
        }
        // The replacement goes through InsertText and thus the validator. The event is used up
        // even when the new character is refused, so the original one is not typed in its place.
        if (code != ascii && code >= 32 && code <= 255) {
            InsertText(QString(QChar(static_cast<char16_t>(code))));
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TextNum::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    emit DblClick();
}

void TextNum::mousePressEvent(QMouseEvent* event)
{
    // Ctrl with the left button may begin a drag. The base class is not told, so the cursor and
    // selection stay as they were.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        dragStart_ = event->position().toPoint();
        dragSignalled_ = false;
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void TextNum::mouseMoveEvent(QMouseEvent* event)
{
    if (dragStart_) {
        // The distance is the sum of both directions: 6 pixels across and 5 down count as 11.
        // Smaller movements are taken as an unsteady hand.
        if (!dragSignalled_
            && (event->position().toPoint() - *dragStart_).manhattanLength()
                   >= QApplication::startDragDistance()) {
            dragSignalled_ = true;
            // The state is settled before the signal, since a receiver that calls Drag() stays in
            // the drag's own event loop until the drop.
            dragStart_.reset();
            emit BeginDrag();
        }
        event->accept();
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void TextNum::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class never saw the matching press, so the release is kept from it as well.
    if (dragStart_ || dragSignalled_) {
        dragStart_.reset();
        dragSignalled_ = false;
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TextNum::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    emit GotFocus();
}

// Accepts only drags begun by BeginControlDrag from a widget of this program; source() is null for
// a drag from another application. Ordinary dragged text is therefore refused, though a QLineEdit
// would take it.
void TextNum::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() != nullptr && event->mimeData()->hasFormat(DragCopy::MimeType)
        && qobject_cast<QWidget*>(event->source()) != nullptr)
        event->acceptProposedAction();
    else
        event->ignore();
}

// Makes the same test as dragEnterEvent, so the answer does not change while the pointer moves
// over the field.
void TextNum::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData() != nullptr && event->mimeData()->hasFormat(DragCopy::MimeType)
        && qobject_cast<QWidget*>(event->source()) != nullptr)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TextNum::dropEvent(QDropEvent* event)
{
    auto* source = qobject_cast<QWidget*>(event->source());
    if (source == nullptr || event->mimeData() == nullptr
        || !event->mimeData()->hasFormat(DragCopy::MimeType)) {
        event->ignore();
        return;
    }
    // Accepted before the signal goes out. The field's text is not changed here; that is up to
    // whoever receives DragDrop.
    event->acceptProposedAction();
    HandleDrop(source, event->position().toPoint());
}

void TextNum::HandleDrop(QWidget* source, const QPoint& position)
{
    emit DragDrop(source, position);
}

void TextNum::Drag()
{
    DragCopy::BeginControlDrag(this);
}

namespace DragCopy {

void BeginControlDrag(QWidget* source)
{
    if (source == nullptr)
        return;
    auto* drag = new QDrag(source);
    auto* data = new QMimeData;
    // The data carries only the source's object name and serves as a marker; the receiving field
    // takes the widget itself from the event.
    data->setData(MimeType, source->objectName().toUtf8());
    drag->setMimeData(data);
    // Blocks until the drop or cancel. The drag object owns the data, and Qt deletes the drag
    // afterwards. Copy is the default action, and the source's text is not removed here.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

// No value means a null control or a kind without a text, which differs from an empty text:
// DropText clears the target for an empty one and leaves it alone for none.
std::optional<QString> ControlText(const QWidget* control)
{
    if (control == nullptr)
        return std::nullopt;
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->toPlainText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(control))
        return rich->toPlainText();
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    return std::nullopt;
}

void DropText(QWidget* target, const QWidget* source)
{
    // A source without a text leaves the target's text as it is; the target takes the focus
    // all the same.
    const auto text = ControlText(source);
    if (auto* edit = qobject_cast<QLineEdit*>(target)) {
        // Skipping an equal text keeps the target's cursor where it is.
        if (text && edit->text() != *text)
            edit->setText(*text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) {
        if (text)
            plain->setPlainText(*text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(target)) {
        if (text)
            rich->setPlainText(*text);
    } else {
        // A null target or one of another kind ends here, without taking the focus.
        return;
    }
    target->setFocus(Qt::OtherFocusReason);
}

} // namespace DragCopy
