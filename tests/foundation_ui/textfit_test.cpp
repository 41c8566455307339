// Controls placed at a designed size grow to their text at the running font.
#include "foundation/ui/textfit.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(TextFit, ARowGrowsToItsCaptionsAndNoControlRunsIntoTheNext)
{
    QWidget window;
    auto* send = new QPushButton("&Send", &window);
    auto* pause = new QCheckBox("P&ause", &window);
    auto* numbers = new QCheckBox("Packet #'s", &window);
    // Designed too narrow for the check boxes' captions at any usual font.
    const int right = TextFit::PlaceRow({{send, 4, 3, 60, 23}, {pause, 70, 4, 20, 20}, {numbers, 95, 4, 20, 20}}, 4);

    EXPECT_EQ(send->geometry(), QRect(4, 3, 60, 23)); // wide enough: keeps its design
    EXPECT_GE(pause->width(), TextFit::WidthForText(*pause));
    EXPECT_GT(pause->width(), 20);
    EXPECT_GE(numbers->x(), pause->geometry().right() + 1 + 4);
    EXPECT_GE(numbers->width(), TextFit::WidthForText(*numbers));
    EXPECT_EQ(right, numbers->geometry().right() + 1);
}

TEST(TextFit, AGridColumnWidensToItsValueAndNeverNarrows)
{
    QTableWidget grid(2, 2);
    grid.setColumnWidth(0, 30);
    grid.setColumnWidth(1, 200);
    grid.setItem(0, 0, new QTableWidgetItem("13.8"));
    grid.setItem(0, 1, new QTableWidgetItem("1"));
    grid.setItem(1, 0, new QTableWidgetItem("12:34:56.78"));

    EXPECT_FALSE(TextFit::WidenColumnForCell(grid, 0, 1));
    EXPECT_EQ(grid.columnWidth(1), 200);
    EXPECT_TRUE(TextFit::WidenColumnForCell(grid, 1, 0));
    const int wide = grid.columnWidth(0);
    EXPECT_GT(wide, grid.fontMetrics().horizontalAdvance("12:34:56.78"));
    EXPECT_FALSE(TextFit::WidenColumnForCell(grid, 0, 0)); // the shorter value leaves it
    EXPECT_EQ(grid.columnWidth(0), wide);
    EXPECT_FALSE(TextFit::WidenColumnForCell(grid, 1, 1)); // no cell
}

// The view draws its cells at its own font, inside the style's text margins and left of the
// grid line: a grid whose font is larger than the application's widens to that.
TEST(TextFit, AGridColumnWidensToItsValueAsTheGridDrawsIt)
{
    QTableWidget grid(1, 1);
    QFont large = grid.font();
    large.setPointSizeF(large.pointSizeF() * 2);
    grid.setFont(large);
    grid.setColumnWidth(0, 10);
    grid.setItem(0, 0, new QTableWidgetItem("13.8"));

    EXPECT_TRUE(TextFit::WidenColumnForCell(grid, 0, 0));
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    const double drawn = QFontMetricsF(large, &grid).horizontalAdvance("13.8");
    EXPECT_GE(grid.columnWidth(0) - 1 - 2 * margin, drawn);
    EXPECT_EQ(TextFit::CellWidth(grid, 0, 0), grid.columnWidth(0));
}

} // namespace
