// The online diagnostics window's report grid as a table model, and its cell delegate.
#include "diagnostics/ui/onlinegridmodel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The headings above the columns.
constexpr std::array<const char*, OnlineGridModel::kMaxColumns> Headings = {
    "Short ID", "Temp\n(C)", "", "Batt\n(V)", "", "Local\nRSSI", "", "FwdP\n(W)", "", "RevP",
    "Remote\nRSSI", "", "Rx Quality", "Time", ""};

// Texts measured are kept for their width, and texts drawn for their layout; the values
// repeat, but the times do not, so each store starts again once it holds this many.
constexpr std::size_t MaxMeasuredTexts = 4096;
// A store at its limit is emptied whole, not trimmed: the next new text clears it and goes in
// alone, and texts still on screen are measured or laid out again when they next come up.
constexpr std::size_t MaxLaidOutTexts = 2048;

// Cell and ShownCell return references, so the empty answer for a position outside the grid has to
// be an object that outlives the call.
const std::string& NoText()
{
    static const std::string empty;
    return empty;
}

} // namespace

OnlineGridModel::OnlineGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Clamps the count to 1..kMaxColumns and tells the view at once, without waiting for Publish.
// Going from 15 to 10 columns removes 10 to 14; going back inserts 10 to 14. Qt needs columns_ to
// change between the begin and end calls, because views ask columnCount from the signals those
// calls send.
void OnlineGridModel::SetColumnCount(int columns)
{
    columns = std::clamp(columns, 1, kMaxColumns);
    if (columns < columns_) {
        beginRemoveColumns(QModelIndex(), columns, columns_ - 1);
        // The cells of the columns removed go with them.
        for (RowCells& row : rows_)
            std::fill(row.begin() + columns, row.end(), std::string());
        // Both grids are emptied in these columns, so they still agree there and no row has to be
        // marked dirty. Widening again does not bring the old texts back.
        for (RowCells& row : shown_)
            std::fill(row.begin() + columns, row.end(), std::string());
        // Widths only grow while texts are measured, so a removed column has to restart at 0 or it
        // would come back as wide as its old texts.
        for (int column = columns; column < kMaxColumns; ++column)
            widest_[static_cast<std::size_t>(column)] = 0;
        columns_ = columns;
        endRemoveColumns();
    } else if (columns > columns_) {
        beginInsertColumns(QModelIndex(), columns_, columns - 1);
        columns_ = columns;
        endInsertColumns();
    }
}

// Touches only the written grid; the view keeps its old rows until Publish sees reset_. Marks for
// drops and writes made earlier are discarded because a reset copies every row anyway. A negative
// count gives an empty grid.
void OnlineGridModel::ResetRows(int rows)
{
    rows_.assign(static_cast<std::size_t>(std::max(rows, 0)), RowCells{});
    reset_ = true;
    droppedTop_ = 0;
    dirtyFirst_ = 0;
    dirtyLast_ = -1;
}

// Needs no mark: Publish finds added rows by comparing the lengths of rows_ and shown_.
void OnlineGridModel::AppendRow()
{
    rows_.emplace_back();
}

// Counts each drop in droppedTop_, including rows that were added and dropped between two
// publishes and so never reached the view. Does nothing on an empty grid.
void OnlineGridModel::RemoveFirstRow()
{
    if (rows_.empty())
        return;
    rows_.pop_front();
    ++droppedTop_;
    // The rows written since the last publish moved up with the others.
    if (dirtyLast_ >= 0) {
        // Dirty rows 3..5 become 2..4, and 0..2 become 0..1. If only row 0 was dirty, the last row
        // falls to -1, which is the mark for nothing dirty.
        dirtyFirst_ = std::max(dirtyFirst_ - 1, 0);
        --dirtyLast_;
    }
}

// Keeps one span, not a list: writing rows 2 and 9 marks 2..9. The rows between cost only a
// comparison, since Publish reports just the cells whose text differs.
void OnlineGridModel::MarkDirty(int row)
{
    if (dirtyLast_ < 0) {
        dirtyFirst_ = row;
        dirtyLast_ = row;
        return;
    }
    dirtyFirst_ = std::min(dirtyFirst_, row);
    dirtyLast_ = std::max(dirtyLast_, row);
}

// Accepts columns up to kMaxColumns even when fewer are shown, whereas Cell reads only the shown
// ones. Writing the text a cell already holds leaves no mark, so repeated values cause no publish.
void OnlineGridModel::SetCell(int row, int column, const std::string& text)
{
    if (row < 0 || row >= Rows() || column < 0 || column >= kMaxColumns)
        return;
    std::string& cell = rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    if (cell == text)
        return;
    cell = text;
    MarkDirty(row);
}

const std::string& OnlineGridModel::Cell(int row, int column) const
{
    if (row < 0 || row >= Rows() || column < 0 || column >= columns_)
        return NoText();
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// The size comparison catches added rows. One row added and one dropped leave the sizes equal, and
// then droppedTop_ gives the answer.
bool OnlineGridModel::Unpublished() const
{
    return reset_ || droppedTop_ > 0 || dirtyLast_ >= 0 || shown_.size() != rows_.size();
}

void OnlineGridModel::ClearMarks()
{
    reset_ = false;
    droppedTop_ = 0;
    dirtyFirst_ = 0;
    dirtyLast_ = -1;
}

// Raises the column's widest text if this one is wider. The width is rounded up, so 41.2 pixels
// count as 42 and the text is not cut by a fraction. Nothing here lowers widest_; a text that has
// left the grid still counts until SetFont or the removal of its column.
void OnlineGridModel::Measure(const std::string& text, int column)
{
    if (text.empty())
        return;
    auto width = widths_.find(text);
    if (width == widths_.end()) {
        // Clearing has to come before the insert, or the iterator used below would point to an
        // erased entry. The widths already folded into widest_ are unaffected.
        if (widths_.size() >= MaxMeasuredTexts)
            widths_.clear();
        const QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        width = widths_.emplace(text, static_cast<int>(std::ceil(QFontMetricsF(font_).horizontalAdvance(shown))))
                    .first;
    }
    int& widest = widest_[static_cast<std::size_t>(column)];
    widest = std::max(widest, width->second);
}

// Brings shown_ level with rows_ in a fixed order: rows dropped at the top, changed texts, then
// rows added at the bottom. With A B C D E shown, two drops and one append leave C D E F written:
// rows 0 and 1 are removed, C D E are compared where dirty, and F is inserted as row 3. Dropping
// first is what makes the same row number mean the same row in both grids.
bool OnlineGridModel::Publish()
{
    if (!Unpublished())
        return false;
    ++publishes_;
    if (reset_) {
        // Every row anew; the columns and their widths stay.
        if (!shown_.empty()) {
            beginRemoveRows(QModelIndex(), 0, ShownRows() - 1);
            shown_.clear();
            endRemoveRows();
        }
        if (!rows_.empty()) {
            beginInsertRows(QModelIndex(), 0, Rows() - 1);
            for (const RowCells& row : rows_) {
                shown_.push_back(row);
                for (int column = 0; column < columns_; ++column)
                    Measure(row[static_cast<std::size_t>(column)], column);
            }
            endInsertRows();
        }
        ClearMarks();
        return true;
    }

    // The rows dropped at the top. When more were dropped than were shown, every row now
    // written is new to the view.
    const int dropped = std::min(droppedTop_, static_cast<int>(shown_.size()));
    if (dropped > 0) {
        beginRemoveRows(QModelIndex(), 0, dropped - 1);
        shown_.erase(shown_.begin(), shown_.begin() + dropped);
        endRemoveRows();
    }
    const int kept = droppedTop_ > dropped ? 0 : static_cast<int>(shown_.size());
    if (kept < static_cast<int>(shown_.size())) {
        beginRemoveRows(QModelIndex(), kept, static_cast<int>(shown_.size()) - 1);
        shown_.erase(shown_.begin() + kept, shown_.end());
        endRemoveRows();
    }
    if (Rows() < kept) {
        beginRemoveRows(QModelIndex(), Rows(), kept - 1);
        shown_.erase(shown_.begin() + Rows(), shown_.end());
        endRemoveRows();
    }

    // The cells written in the rows the view already has, where their text changed: each told
    // on its own, so that the view redraws those cells and nothing else.
    std::vector<QModelIndex> changed;
    // Dirty rows beyond the shown ones are new and get copied whole further down. With 3 rows
    // shown and rows 1..4 dirty, only 1 and 2 are compared here.
    const int last = std::min(dirtyLast_, static_cast<int>(shown_.size()) - 1);
    for (int row = std::max(dirtyFirst_, 0); row <= last; ++row) {
        const RowCells& written = rows_[static_cast<std::size_t>(row)];
        RowCells& shown = shown_[static_cast<std::size_t>(row)];
        for (int column = 0; column < columns_; ++column) {
            const std::string& text = written[static_cast<std::size_t>(column)];
            std::string& cell = shown[static_cast<std::size_t>(column)];
            if (cell == text)
                continue;
            cell = text;
            Measure(cell, column);
            changed.push_back(index(row, column));
        }
    }

    // The rows added at the bottom.
    const int shownBefore = static_cast<int>(shown_.size());
    if (Rows() > shownBefore) {
        // The new rows are stored and measured before endInsertRows sends its signal, so a view
        // that reacts to it finds the texts and WidestText up to date.
        beginInsertRows(QModelIndex(), shownBefore, Rows() - 1);
        for (int row = shownBefore; row < Rows(); ++row) {
            const RowCells& written = rows_[static_cast<std::size_t>(row)];
            shown_.push_back(written);
            for (int column = 0; column < columns_; ++column)
                Measure(written[static_cast<std::size_t>(column)], column);
        }
        endInsertRows();
    }
    // Sent once both grids agree, so a view reading back sees the finished state. The collected
    // indexes still fit, because the rows inserted since then all lie below them.
    for (const QModelIndex& cell : changed)
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    ClearMarks();
    return true;
}

const std::string& OnlineGridModel::ShownCell(int row, int column) const
{
    if (row < 0 || row >= ShownRows() || column < 0 || column >= columns_)
        return NoText();
    return shown_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// Stored widths belong to the old font, so they are dropped and the shown rows are measured again.
// Texts that have left the grid no longer count towards the widest ones afterwards. The same font
// again costs nothing.
void OnlineGridModel::SetFont(const QFont& font)
{
    if (font == font_)
        return;
    font_ = font;
    widths_.clear();
    widest_.fill(0);
    for (const RowCells& row : shown_)
        for (int column = 0; column < columns_; ++column)
            Measure(row[static_cast<std::size_t>(column)], column);
}

// A hidden column gives 0: its width is zeroed on removal, and only shown columns are measured.
int OnlineGridModel::WidestText(int column) const
{
    if (column < 0 || column >= kMaxColumns)
        return 0;
    return widest_[static_cast<std::size_t>(column)];
}

// A table's cells have no children, so a valid parent has to report no rows; columnCount does
// likewise.
int OnlineGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ShownRows();
}

int OnlineGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

// Reads shown_ and not rows_, so the view never sees a text before it is published. The bytes are
// taken as Latin-1, the same way Measure and the delegate read them, which keeps the measured and
// drawn widths in step.
QVariant OnlineGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= ShownRows() || index.column() >= columns_)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const std::string& text = shown_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

// Whatever is not a shown column's heading text goes to the base class, which numbers sections
// from 1; row headers get their numbers that way.
QVariant OnlineGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columns_)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(Headings[static_cast<std::size_t>(section)]);
}

Qt::ItemFlags OnlineGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---------------------------------------------------------------------------------------
// The delegate
// ---------------------------------------------------------------------------------------

int OnlineGridDelegate::TextMargin(const QWidget* widget)
{
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // Applied on both sides: with a style margin of 2 the text starts 3 pixels in, and a 40 pixel
    // text needs a cell 46 wide.
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}

// The reference holds only until a later call clears the full store, so it is to be used at once,
// as paint does. The key is the text alone; when the painter's font differs from the one laid out
// for, Qt lays the text out again by itself.
const QStaticText& OnlineGridDelegate::Layout(const std::string& text) const
{
    auto found = layouts_.find(text);
    if (found != layouts_.end())
        return found->second;
    if (layouts_.size() >= MaxLaidOutTexts)
        layouts_.clear();
    QStaticText layout(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    // Left to detect the format itself, Qt could take a text with angle brackets for rich text.
    layout.setTextFormat(Qt::PlainText);
    return layouts_.emplace(text, std::move(layout)).first->second;
}

void OnlineGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    const auto* model = qobject_cast<const OnlineGridModel*>(index.model());
    // An index from another model, such as a proxy placed in between, has no ShownCell to read, so
    // the standard drawing takes over.
    if (model == nullptr) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = option.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    QPalette::ColorGroup group = QPalette::Normal;
    if (!(option.state & QStyle::State_Enabled))
        group = QPalette::Disabled;
    else if (!(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));

    const std::string& text = model->ShownCell(index.row(), index.column());
    if (!text.empty()) {
        const int margin = TextMargin(widget);
        const QRect room = option.rect.adjusted(margin, 0, -margin, 0);
        painter->save();
        // Intersecting keeps the clip the view has set. A text wider than the cell is cut at the
        // margin, without an ellipsis. The clip, font and pen are undone by restore, so they do
        // not carry over to the next cell.
        painter->setClipRect(room, Qt::IntersectClip);
        painter->setFont(option.font);
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // A static text is placed by its top left corner, not its baseline: a 14 pixel font in a
        // 20 pixel cell starts 3 pixels down.
        const int top = room.top() + (room.height() - option.fontMetrics.height()) / 2;
        painter->drawStaticText(QPointF(room.left(), top), Layout(text));
        painter->restore();
    }

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies just the part that all style options share; the background colour belongs to the
        // focus option alone and is set separately.
        focus.QStyleOption::operator=(option);
        focus.rect = option.rect;
        // Some styles leave the focus frame out unless the keyboard state is set.
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}
