// Room for a control's text at the running font.
//
// Windows are designed at one font; a desktop's font may be wider. A control placed at its
// designed size keeps that size as its minimum and grows to show its whole text.
#pragma once

#include <vector>

class QTableWidget;
class QWidget;

namespace TextFit {

// The width the control needs to show its caption whole at its own font (labels, push
// buttons, check boxes, option buttons); its present width for any other control.
int WidthForText(const QWidget& control);

// One control of a row placed by pixels: its designed place and size.
struct RowSlot {
    QWidget* control;
    int left;
    int top;
    int width;
    int height;
};

// Places the controls of a row, left to right, at their designed places and sizes; a control
// whose text needs more room grows, and the controls right of it move along so that none
// runs into the next. Returns the right edge of the row.
int PlaceRow(const std::vector<RowSlot>& row, int gap);

// The column width that shows the text of a cell whole on one line, as the grid draws it (its
// font, its style's margins, its grid line); 0 for an empty cell.
int CellWidth(QTableWidget& grid, int row, int column);

// Widens a grid column, when needed, to show the text of its cell in the row whole on one
// line; the column never narrows. Returns true when it widened.
bool WidenColumnForCell(QTableWidget& grid, int row, int column);

} // namespace TextFit
