#include "foundation/ui/textfit.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTableWidget>

#include <algorithm>

namespace TextFit {

namespace {

// The caption as drawn: an "&" before a letter marks the access key and takes no room.
QString DrawnText(const QString& caption)
{
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text;
}

int WidestLine(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

int WidthForText(const QWidget& control)
{
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        if (label->wordWrap() || label->textFormat() == Qt::RichText)
            return label->width();
        const QString text = label->buddy() != nullptr ? DrawnText(label->text()) : label->text();
        const int frame = label->width() - label->contentsRect().width();
        return WidestLine(label->fontMetrics(), text) + frame + 2 * label->margin();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(button) != nullptr)
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton*>(button) != nullptr)
            contents = QStyle::SE_RadioButtonContents;
        const QRect room = button->style()->subElementRect(contents, &option, button);
        return WidestLine(button->fontMetrics(), DrawnText(button->text()))
               + (button->width() - room.width());
    }
    return control.width();
}

int PlaceRow(const std::vector<RowSlot>& row, int gap)
{
    int right = 0;
    bool first = true;
    for (const RowSlot& slot : row) {
        if (slot.control == nullptr)
            continue;
        // The width the text needs depends on the control's width only through its frame and
        // indicator, which the designed size already gives.
        slot.control->resize(std::max(slot.width, 1), std::max(slot.height, 1));
        const int width = std::max(slot.width, WidthForText(*slot.control));
        const int left = first ? slot.left : std::max(slot.left, right + gap);
        slot.control->setGeometry(left, slot.top, std::max(width, 1), std::max(slot.height, 1));
        right = left + width;
        first = false;
    }
    return right;
}

int CellWidth(QTableWidget& grid, int row, int column)
{
    const QTableWidgetItem* item = grid.item(row, column);
    if (item == nullptr || item->text().isEmpty())
        return 0;
    // As the view draws the cell: the view's font (or the cell's own), the style's margins
    // around the text and its item metrics, measured by the view's own delegate; the grid
    // line takes the last pixel of every column.
    grid.ensurePolished();
    const QModelIndex index = grid.model()->index(row, column);
    QAbstractItemDelegate* delegate = grid.itemDelegateForIndex(index);
    if (delegate == nullptr)
        return 0;
    QStyleOptionViewItem option;
    option.initFrom(&grid);
    option.widget = &grid;
    option.font = grid.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.textElideMode = grid.textElideMode();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.decorationSize = grid.iconSize().isValid() ? grid.iconSize() : option.decorationSize;
    const int gridLine = grid.showGrid() ? 1 : 0;
    return delegate->sizeHint(option, index).width() + gridLine;
}

bool WidenColumnForCell(QTableWidget& grid, int row, int column)
{
    const int needed = CellWidth(grid, row, column);
    if (needed <= grid.columnWidth(column))
        return false;
    grid.setColumnWidth(column, needed);
    return true;
}

} // namespace TextFit
