// Services of the foundation that write into windows: the edit commands on a window's
// active control, appending received text to a terminal's receive box, the modem identity
// shown in the main window, and centring a window over the main window.
#pragma once

#include <QLabel>
#include <QPointer>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QWidget;
class RichTextBox;
struct ModemIdentity;
struct CalibrationTables;

namespace General {

// The tag that marks a terminal's rich text boxes: the edit commands leave such a control
// alone. A control's tag is its dynamic property "tag" (a string).
inline constexpr const char* RichTextBoxTag = "RichTextBox";
inline constexpr const char* TagProperty = "tag";

// The edit commands on the window's active control (its focus widget). A control tagged
// "RichTextBox", or no active control, leaves everything as it is.
// Copy: clears the clipboard, then puts the control's selected text on it (a control
// without selected text leaves it empty).
void EditCopy(QWidget* window);
// Cut: as Copy; then, unless the control is locked (read-only), removes the selection.
void EditCut(QWidget* window);
// Paste: unless the control is locked, replaces its selection with the clipboard's text.
void EditPaste(QWidget* window);

// Appends text at the end of the receive box. With limitFlag set the box first drops its
// oldest text when it is about to fill: when text + new text reaches 0.8 x MaxLength (or,
// without a maximum, when the text reaches 16777216 characters) the first n x 64
// characters go, n being the characters per line ((width in twips - 250) \ 120) rounded
// down to a multiple of 4 (nothing when n x 64 passes 32767 or n is not positive). Should
// the box still pass its MaxLength with the new text, its oldest characters beyond it go.
void AppendRxText(RichTextBox& box, std::string_view text, bool limitFlag);
// The same with three differences: with lineEndFlag set the text first goes through
// NormalizeLineEnds; the length test uses the text as passed in; the trim drops n x 32
// characters with n not rounded to a multiple of 4.
void AppendRxTextAt(RichTextBox& box, std::string_view text, bool lineEndFlag, bool limitFlag);

// The main window's identity labels (its frame "frameVersion"); the main window registers
// them, ShowModemIdentity writes them. A label that is gone is skipped.
struct IdentityLabels {
    QPointer<QLabel> labelVersion;
    QPointer<QLabel> labelShortID;
    QPointer<QLabel> labelSerNum;
    QPointer<QLabel> labelBoardRev;
    QPointer<QLabel> labelTableInfo;
};
void RegisterIdentityLabels(const IdentityLabels& labels);
// Writes the identity into the registered labels. The table information shows only with
// showTables set in production mode; otherwise it is emptied.
void ShowModemIdentity(const ModemIdentity& identity, const CalibrationTables& tables,
                       bool showTables);
// The texts ShowModemIdentity writes (the table line break is "\n").
std::string ModemVersionText(const ModemIdentity& identity);
std::string SerialNumberText(const ModemIdentity& identity);
// The refusal of a unit found on the cable that is not the one a set was read from, naming
// both: "The Modem on the cable (Serial Number <found>) is not the Modem the Parameters were
// read from (Serial Number <expected>)!". Where the serials cannot tell the units apart (one is
// 0) and the line says the unit may have changed, it says "may not be" and why.
std::string OtherUnitText(const ModemIdentity& found, std::uint32_t expectedSerial, bool serialsDiffer = true);
// The one question a job that writes a unit's set back asks where the serial numbers cannot
// tell the unit on the cable from the one the set was read from: the reason (a line event
// since the read, eventSince, or one of the two without a serial number), both serial
// numbers, and "Is it the same Modem?". Yes writes, No writes nothing. givenSerial: the set
// was read from a Modem without a serial number, and since then this program gave the Modem
// on the link that serial number; the question names it, and whether the Modem on the cable
// has it.
std::string SameUnitQuestion(const ModemIdentity& found, std::uint32_t expectedSerial, bool eventSince,
                             std::optional<std::uint32_t> givenSerial = std::nullopt);
// Its title.
inline constexpr const char* SameUnitTitle = "Same Modem?";
std::string TableInfoText(const CalibrationTables& tables, bool showTables);

// Places child over parent. A window hosted in the MDI area (a tool window or its
// sub-window): left = (parent width - child width) \ 2, top = ((parent height - child
// height) \ 2) x 0.75 rounded, relative to the area. Any other window: parent's left and top
// plus the halved differences. Computed in twips; a negative result becomes 0, one beyond
// 16 bits leaves the window where it is.
void CenterForm(QWidget* parent, QWidget* child);
// The same with the MDI area's top-level window (the main window) as parent.
void CenterForm(QWidget* child);

} // namespace General
