// The online diagnostics window's report grid as a table model, and the delegate that draws
// its cells.
//
// The grid has two states. What the window writes (rows added at the bottom, the top row
// dropped, cells set) takes effect at once: the window finds its slot rows, counts its rows
// and writes its log from it. What the view shows follows it only when the window publishes:
// then the rows dropped, the rows added and the cells whose text changed are told to the view
// in one go, so a batch of reports costs one redraw of the rows it changed, however many
// reports it holds. The delegate keeps the texts it drew laid out (static texts), so a redraw
// does not lay out a text again that it drew before.
#pragma once

#include "diagnostics/reportstore.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QStaticText>
#include <QString>
#include <QStyledItemDelegate>

#include <array>
#include <deque>
#include <string>
#include <unordered_map>

class OnlineGridModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kMaxColumns = Diagnostics::kGridColumnsEngineer;

    explicit OnlineGridModel(QObject* parent = nullptr);

    // ---- The grid as the window writes it ------------------------------------------------
    int Rows() const { return static_cast<int>(rows_.size()); }
    int Columns() const { return columns_; }
    // The column count (1..15); cells right of it are kept but not shown.
    void SetColumnCount(int columns);
    // Every cell empty, the given number of rows.
    void ResetRows(int rows);
    void AppendRow();
    void RemoveFirstRow();
    // Sets a cell's text; a cell outside the grid is left alone.
    void SetCell(int row, int column, const std::string& text);
    // A cell's text; empty outside the grid.
    const std::string& Cell(int row, int column) const;

    // ---- What the view shows ---------------------------------------------------------------
    // Whether something written is not shown yet.
    bool Unpublished() const;
    // Shows what was written: the top rows dropped, the rows added, and the cells whose text
    // changed, each as one notification to the view. Returns whether the view was told
    // anything.
    bool Publish();
    int ShownRows() const { return static_cast<int>(shown_.size()); }
    // The publishes that told the view something, since the model was made.
    int Publishes() const { return publishes_; }
    // The shown cell's text; empty outside the shown grid.
    const std::string& ShownCell(int row, int column) const;

    // The font the cells are drawn with, for the widths below.
    void SetFont(const QFont& font);
    // The widest text shown in the column so far, in pixels at that font (texts measured once
    // each; 0 for a column that showed nothing).
    int WidestText(int column) const;

    // ---- QAbstractTableModel -------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    using RowCells = std::array<std::string, kMaxColumns>;

    void Measure(const std::string& text, int column);
    void MarkDirty(int row);
    void ClearMarks();

    int columns_ = kMaxColumns;
    std::deque<RowCells> rows_;
    std::deque<RowCells> shown_;
    // Since the last publish: everything to be shown anew, rows dropped at the top, and the
    // first and last row (as they stand now) whose cells were written.
    bool reset_ = false;
    int publishes_ = 0;
    int droppedTop_ = 0;
    int dirtyFirst_ = 0;
    int dirtyLast_ = -1;

    QFont font_;
    std::unordered_map<std::string, int> widths_;
    std::array<int, kMaxColumns> widest_{};
};

// Draws a cell of the grid: the selection's background where the cell is selected, its text
// left-aligned and vertically centred inside the style's text margins, from its layout kept
// since it was last drawn (the grid's values repeat: units, levels, marks; the times change
// once a second), and the focus frame of the current cell. The view draws the grid's
// background and lines.
class OnlineGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The text margin on either side of a cell's text.
    static int TextMargin(const QWidget* widget);

private:
    const QStaticText& Layout(const std::string& text) const;
    mutable std::unordered_map<std::string, QStaticText> layouts_;
};
