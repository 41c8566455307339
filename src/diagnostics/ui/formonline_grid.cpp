// The online diagnostics window's report store, grid, ID filter and log.
#include "diagnostics/ui/formonline.h"

#include "diagnostics/stationfilter.h"
#include "foundation/reportfile.h"
#include "diagnostics/ui/diagwidgets.h"
#include "diagnostics/ui/onlinegridmodel.h"
#include "foundation/convert.h"
#include "foundation/modes.h"
#include "foundation/ui/panel3d.h"
#include "modem/ui/shortidcombo.h"
#include "platform/busypointer.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScopedValueRollback>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// Column widths in twips, column 14 (the engineering display count) last.
constexpr std::array<int, Diagnostics::kGridColumnsEngineer> ColumnTwips = {
    525, 540, 160, 450, 160, 570, 160, 430, 160, 610, 570, 160, 675, 1980, 1150};
// Only the scrolled display is held to this many rows; once they are filled, each further report
// pushes out the oldest row. The slotted display grows by one row per new unit ID instead.
constexpr std::int16_t MaxScrolledRows = 4096;
// The display count restarts at 0 on reaching this value, so 3999999999 is the highest number
// shown.
constexpr double DisplayCountWrap = 4000000000.0;
constexpr double SecondsPerDay = 86400.0;

} // namespace

Diagnostics::IdFilterMode formOnLine::FilterMode() const
{
    if (optionIdOff->isChecked())
        return Diagnostics::IdFilterMode::Off;
    if (optionIdList->isChecked())
        return Diagnostics::IdFilterMode::IdList;
    // The "selected" button is not tested: this is also the answer if none of the three buttons is
    // checked.
    return Diagnostics::IdFilterMode::SelectedId;
}

bool formOnLine::PassesIdFilter(std::int32_t unitId) const
{
    return Diagnostics::PassesIdFilter(FilterMode(), Diagnostics::StationFilter,
                                       DiagWidgets::ComboText(*comboFilterIDs), unitId);
}

// The report is stored whatever the filter says, so a later change of filter or display can bring
// it back through RedisplayAll. Only the grid is filtered.
void formOnLine::StoreRecord(const OnlineDiagRecord& record)
{
    store.StoreRecord(record);
    if (FilterMode() == Diagnostics::IdFilterMode::Off || PassesIdFilter(record.UnitId))
        DisplayRecord(record);
}

std::string formOnLine::CellText(int row, int column) const
{
    return gridModel->Cell(row, column);
}

int formOnLine::GridRowCount() const
{
    return gridModel->Rows();
}

void formOnLine::SetCell(int row, int column, const std::string& text)
{
    // DisplayRecord writes the engineering column according to EngineerMode at that moment, while
    // the grid has the columns SetupGrid gave it. A write to a column the grid lacks is dropped
    // here.
    if (column >= gridModel->Columns())
        return;
    gridModel->SetCell(row, column, text);
}

void formOnLine::AppendGridRow()
{
    gridModel->AppendRow();
}

void formOnLine::ScheduleRefresh()
{
    // A refresh already due will publish this report too. Restarting the timer for each report
    // would keep pushing the refresh back under steady traffic.
    if (timerRefresh->isActive())
        return;
    int waitMs = 0;
    // With the last refresh 100 ms ago, 150 ms remain to wait; after 250 ms or more, or with no
    // earlier refresh, the wait is 0. Across midnight, 86399.9 to 0.05 gives a negative
    // difference, which adding a day turns into 0.15 s. The lower clamp keeps a remainder that
    // rounds to 0 at 1 ms.
    if (lastRefresh_) {
        double since = Platform::SecondsSinceMidnight() - *lastRefresh_;
        if (since < 0.0)
            since += SecondsPerDay; // past midnight
        const double left = RefreshIntervalMs / 1000.0 - since;
        if (left > 0.0)
            waitMs = std::clamp(static_cast<int>(std::lround(left * 1000.0)), 1, RefreshIntervalMs);
    }
    timerRefresh->start(waitMs);
}

void formOnLine::timerRefresh_Timer()
{
    // Only timed refreshes set this. A direct RefreshGrid call leaves it alone and so does not
    // delay the next report.
    lastRefresh_ = Platform::SecondsSinceMidnight();
    RefreshGrid();
}

// A value wider than its column's design widens the column, and the grid with it; a column
// never narrows.
void formOnLine::WidenColumnsForText()
{
    // Space a cell needs besides its text: the margin on both sides and one pixel for the grid
    // line, if drawn.
    const int room = 2 * OnlineGridDelegate::TextMargin(gridRxData) + (gridRxData->showGrid() ? 1 : 0);
    bool widened = false;
    for (int column = 0; column < gridModel->Columns(); ++column) {
        const int widest = gridModel->WidestText(column);
        if (widest > 0 && widest + room > gridRxData->columnWidth(column)) {
            gridRxData->setColumnWidth(column, widest + room);
            widened = true;
        }
    }
    if (!widened)
        return;
    int width = 0;
    for (int column = 0; column < gridModel->Columns(); ++column)
        width += gridRxData->columnWidth(column);
    gridRxData->setMinimumWidth(std::max(gridRxData->minimumWidth(), width + 24));
}

void formOnLine::RefreshGrid()
{
    // This call publishes everything written so far, so a pending timer run has nothing left to
    // do.
    timerRefresh->stop();
    // What the view does with the rows it is given is no scrolling of the operator's.
    const QScopedValueRollback own(scrollingGrid_, true);
    const int dropped = std::exchange(droppedSinceRefresh_, 0);
    const bool scroll = !optionDisplaySlot->isChecked();
    if (gridModel->Publish())
        WidenColumnsForText();
    // Clamped to the rows the view really has; -1 in the slotted display, where there is no newest
    // row to follow.
    shownNewestRow_ = scroll ? std::min<int>(nextRow, gridModel->ShownRows()) - 1 : -1;
    QScrollBar& bar = *gridRxData->verticalScrollBar();
    // A requested top row wins over following and is used once. Otherwise the scrolled display
    // either follows its newest row or holds the operator's place.
    if (pendingTopRow_) {
        bar.setValue(*pendingTopRow_);
        pendingTopRow_.reset();
    } else if (scroll && followNewest_) {
        FollowNewestRow();
    } else if (scroll && dropped > 0) {
        // The operator reads older reports: they stay where they were as the oldest rows go.
        bar.setValue(bar.value() - dropped);
    }
}

// Puts the newest row at the bottom of the view (the top row 0 while the rows fit). The view
// lays out rows just published later, from the event loop: the scroll bar's new range then
// brings the newest row into view again (GridRangeChanged).
void formOnLine::FollowNewestRow()
{
    if (shownNewestRow_ < 0)
        return;
    // GridRangeChanged calls this outside RefreshGrid, so the flag is set here as well. When
    // called from RefreshGrid, the rollback restores true, not false, and the outer guard stays in
    // force.
    const QScopedValueRollback own(scrollingGrid_, true);
    gridRxData->scrollTo(gridModel->index(shownNewestRow_, 0), QAbstractItemView::PositionAtBottom);
}

void formOnLine::GridRangeChanged()
{
    if (followNewest_ && !optionDisplaySlot->isChecked())
        FollowNewestRow();
}

void formOnLine::GridScrolled()
{
    // Scrolling by the window itself must not decide whether to follow, or a refresh could switch
    // following off. The slotted display does not follow at all.
    if (scrollingGrid_ || optionDisplaySlot->isChecked())
        return;
    followNewest_ = ShownNewestRowInView();
}

// The scroll bar's value is taken as the index of the top row. With that row at pixel 200, the
// newest at 500 and a viewport 320 high, the distance of 300 counts as in view, even if the row's
// lower part is cut off. With no newest row the answer is true, so an empty grid keeps following.
bool formOnLine::ShownNewestRowInView() const
{
    if (shownNewestRow_ < 0)
        return true;
    const QHeaderView& rows = *gridRxData->verticalHeader();
    const int top = gridRxData->verticalScrollBar()->value();
    if (shownNewestRow_ < top)
        return false;
    return rows.sectionPosition(shownNewestRow_) - rows.sectionPosition(top) <
           gridRxData->viewport()->height();
}

// Searches the unit IDs in column 0 of the rows as written, not as shown, so a unit's second
// report finds its row even before a refresh. For an unknown unit it returns nextRow, the first
// free row, which DisplayRecord takes as a new slot.
std::int16_t formOnLine::FindSlotRow(std::int32_t unitId) const
{
    for (int row = 0; row < nextRow; ++row) {
        if (Convert::Val(CellText(row, 0)) == unitId)
            return static_cast<std::int16_t>(row);
    }
    return nextRow;
}

void formOnLine::DisplayRecord(const OnlineDiagRecord& record)
{
    const bool scroll = !optionDisplaySlot->isChecked();
    int row = 0;
    // The grid starts with initialRows empty rows, which are filled first; a row is appended only
    // when the target lies beyond them. With 17 initial rows, the 18th report goes to row 17 and
    // needs one.
    if (scroll) {
        if (nextRow >= initialRows)
            AppendGridRow();
        row = nextRow;
    } else {
        row = FindSlotRow(record.UnitId);
        if (row >= initialRows && row >= nextRow)
            AppendGridRow();
    }

    const auto cells = Diagnostics::FormatReportCells(record);
    for (int column = 0; column < Diagnostics::kGridColumns; ++column)
        SetCell(row, column, cells[static_cast<std::size_t>(column)]);
    if (EngineerMode)
        SetCell(row, Diagnostics::kGridColumns, Convert::FormatNumber(displayCount, "0"));
    displayCount += 1.0;
    if (displayCount >= DisplayCountWrap)
        displayCount = 0.0;

    if (scroll) {
        // At the limit the new report was written to an extra row at index 4096. Removing the
        // first row moves it to 4095, so nextRow stays at 4096 and remains the next free row.
        if (nextRow >= MaxScrolledRows) {
            gridModel->RemoveFirstRow();
            ++droppedSinceRefresh_;
        } else {
            ++nextRow;
        }
        // The view, once refreshed, shows the newest row at its bottom unless the operator
        // scrolled away from it (RefreshGrid).
    } else if (row >= nextRow) {
        ++nextRow;
    }
    ScheduleRefresh();
}

void formOnLine::SetupGrid()
{
    const int columns = EngineerMode ? Diagnostics::kGridColumnsEngineer : Diagnostics::kGridColumns;
    gridModel->SetColumnCount(columns);
    gridModel->SetFont(gridRxData->font());
    RefreshGrid();
    int width = 0;
    for (int column = 0; column < columns; ++column) {
        // The design width, widened where this desktop's font needs more for the header text.
        const int pixels = std::max(TwipsToPixels(ColumnTwips[static_cast<std::size_t>(column)]),
                                    gridRxData->horizontalHeader()->sectionSizeHint(column));
        gridRxData->setColumnWidth(column, pixels);
        width += pixels;
    }
    gridRxData->setMinimumWidth(width + 24);
    // The loop above has set the columns back to their header widths, so cell texts already
    // present are measured again.
    WidenColumnsForText();
    gridRxData->setCurrentIndex(gridModel->index(0, 0));
}

// Empties the grid but not the store, which RedisplayAll relies on to refill it. The scroll and
// row state is reset before RefreshGrid, which would otherwise act on rows that no longer exist.
void formOnLine::ClearGrid()
{
    gridModel->ResetRows(initialRows);
    pendingTopRow_.reset();
    followNewest_ = true;
    droppedSinceRefresh_ = 0;
    nextRow = 0;
    // Without an earlier refresh time, the first report after clearing shows at once.
    lastRefresh_.reset();
    RefreshGrid();
    const QScopedValueRollback own(scrollingGrid_, true);
    gridRxData->setCurrentIndex(gridModel->index(0, 0));
    displayCount = 0.0;
}

void formOnLine::RedisplayAll()
{
    {
        const Platform::ScopedBusyPointer busy(*this);
        ClearGrid();
        const int count = store.ringCount;
        // Reports are replayed from oldest to newest, so in the slotted display each unit's row
        // ends up with its latest report. The display count starts again from 0. The loop ends
        // early if the window is unloaded.
        for (int i = 0; i < count && loaded; ++i) {
            const OnlineDiagRecord* record = store.Oldest(i);
            if (record == nullptr)
                break;
            if (FilterMode() == Diagnostics::IdFilterMode::Off || PassesIdFilter(record->UnitId))
                DisplayRecord(*record);
            // A single report would divide by zero here; with more, the last one gives exactly
            // 100.
            if (count > 1)
                panelProgress->SetFloodPercent(i * 100 / (count - 1));
        }
        panelProgress->SetFloodPercent(0);
        // The slotted display starts at its first row; the scrolled one at its newest.
        if (optionDisplaySlot->isChecked())
            pendingTopRow_ = 0;
        followNewest_ = true;
        RefreshGrid();
    }
}

void formOnLine::FillFilterCombo()
{
    const std::string textBefore = DiagWidgets::ComboText(*comboFilterIDs);
    int remembered = comboFilterIDs->currentIndex();
    {
        // The list is rebuilt quietly; the filter follows the box once it is complete.
        const QSignalBlocker quiet(comboFilterIDs);
        comboFilterIDs->clear();
        const int count = std::clamp<int>(Diagnostics::StationFilter.Count, 0,
                                          static_cast<int>(kStationFilterEntries));
        for (int i = 0; i < count; ++i)
            GlobalX::ValidateShortIdCombo(
                *comboFilterIDs, Diagnostics::StationFilter.Entries[static_cast<std::size_t>(i)].StationId,
                false);
        // The position is kept, not the ID: position 5 in a list now 3 long becomes 2. An empty
        // list gives -1, and the edit text is then cleared.
        if (remembered < 0)
            remembered = 0;
        if (remembered >= comboFilterIDs->count())
            remembered = comboFilterIDs->count() - 1;
        comboFilterIDs->setCurrentIndex(remembered);
        if (remembered < 0)
            comboFilterIDs->setEditText("");
    }
    // The combo's signals were blocked during the rebuild, so the handler is called directly, and
    // only if the chosen ID's text really changed.
    if (DiagWidgets::ComboText(*comboFilterIDs) != textBefore)
        comboFilterIDs_Click();
}

// ---------------------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------------------

void formOnLine::buttonClear_Click()
{
    ClearGrid();
    store.Clear();
    labelTestCount->setText("0");
}

// The display and filter handlers pass nothing on, because RedisplayAll reads the buttons' current
// state itself.
void formOnLine::optionDisplayScroll_Click()
{
    RedisplayAll();
}

void formOnLine::optionDisplaySlot_Click()
{
    RedisplayAll();
}

void formOnLine::optionIdOff_Click()
{
    RedisplayAll();
}

void formOnLine::optionIdSelected_Click()
{
    RedisplayAll();
}

void formOnLine::optionIdList_Click()
{
    RedisplayAll();
}

void formOnLine::comboFilterIDs_Click()
{
    if (optionIdSelected->isChecked())
        RedisplayAll();
}

void formOnLine::buttonSave_Click()
{
    WriteLog();
}

// Saves the grid's rows, not the store, so the filter and the display mode decide what is logged:
// in the slotted display, one line per unit. Rows are read as written, including those the view
// has yet to show.
void formOnLine::WriteLog()
{
    const QModelIndex saved = gridRxData->currentIndex();
    const int savedRow = saved.row();
    const int savedColumn = saved.column();
    const auto finish = [&] {
        gridRxData->setCurrentIndex(gridModel->index(savedRow, savedColumn));
        panelProgress->SetFloodPercent(0);
    };
    const std::optional<std::string> chosen = ReportFile::ChooseFile(SaveTitle, logFileName);
    if (!chosen) {
        finish();
        return;
    }
    // Kept even if nothing gets written, so the next save offers this name again.
    logFileName = *chosen;
    if (nextRow == 0) {
        Platform::MsgBox("There is no Online Diagnostics to save yet!", Platform::MsgButtons::OK);
        finish();
        return;
    }
    const auto mode = ReportFile::AskMode(logFileName, SaveTitle,
                                           "Click Yes to Over-Write.\r\n"
                                           "Click No to Append data to end of file.\r\n"
                                           "Click Cancel to do nothing.");
    if (!mode)
        return;
    ReportFile::Writer log(logFileName, *mode);
    {
        const Platform::ScopedBusyPointer busy(*this);
        log.WriteLine(Diagnostics::kOnlineLogHeader);
        for (int row = 0; row < nextRow; ++row) {
            std::array<std::string, Diagnostics::kGridColumns> cells;
            for (int column = 0; column < Diagnostics::kGridColumns; ++column)
                cells[static_cast<std::size_t>(column)] = CellText(row, column);
            log.WriteLine(Diagnostics::FormatLogLine(cells));
            if (nextRow > 1)
                panelProgress->SetFloodPercent(row * 100 / (nextRow - 1));
            if (!loaded)
                break;
        }
        // A blank line closes each saved block and separates it from one appended later.
        log.WriteLine("");
        log.Close();
    }
    finish();
}
