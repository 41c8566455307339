/*
 * Renders a panel and a button off screen and reads single pixels back, to check that the panel's
 * flood covers its share of the width and that the button latches and fills its face with its back
 * colour.
 */
#include "foundation/ui/panel3d.h"

#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(Panel3D, FloodPercentIsLimitedAndPaintsTheShare)
{
    Panel3D panel;
    panel.resize(200, 24);
    panel.SetFloodColor(QColor(0, 0, 255));
    panel.SetFloodShowPct(false);
    for (int percent : {-5, 0, 45, 100, 130}) {
        panel.SetFloodPercent(percent);
        EXPECT_EQ(panel.FloodPercent(), std::clamp(percent, 0, 100));
    }
    panel.SetFloodPercent(50);
    // Half of 200 pixels ends the flood near x = 100, so x = 40 and x = 160 both lie well away
    // from its edge.
    const QImage image = panel.grab().toImage();
    EXPECT_EQ(image.pixelColor(40, 12), QColor(0, 0, 255));  // inside the flood
    EXPECT_NE(image.pixelColor(160, 12), QColor(0, 0, 255)); // beyond it

    panel.SetCaption("Level");
    EXPECT_EQ(panel.ShownText(), "Level");
    // While the percentage is switched on it takes the caption's place.
    panel.SetFloodShowPct(true);
    EXPECT_EQ(panel.ShownText(), "50%");
}

TEST(Ribbon, ClickLatchesAndTheFaceShowsItsColour)
{
    Ribbon ribbon;
    ribbon.resize(30, 30);
    QSignalSpy clicks(&ribbon, &QAbstractButton::clicked);
    QTest::mouseClick(&ribbon, Qt::LeftButton);
    EXPECT_TRUE(ribbon.Value());
    QTest::mouseClick(&ribbon, Qt::LeftButton);
    EXPECT_FALSE(ribbon.Value());
    EXPECT_EQ(clicks.count(), 2);

    ribbon.SetBackColor(QColor(255, 0, 0));
    EXPECT_EQ(ribbon.grab().toImage().pixelColor(15, 15), QColor(255, 0, 0));
}

} // namespace
