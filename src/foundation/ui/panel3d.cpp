/*
 * Two widgets drawn by hand on one shared helper. The setters only store a value and ask for a
 * repaint with update(), so the look is worked out afresh in the paint methods from the stored
 * fields. DrawBevel hands back the rectangle left inside the ring, which lets calls be nested and
 * tells each painter where its face begins. ShownText feeds both the size hint and the painting,
 * so the room asked for matches the text drawn.
 */
#include "foundation/ui/panel3d.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Draws one bevel ring of the given width inside rect and returns the rect inside it.
QRect DrawBevel(QPainter& painter, QRect rect, Panel3D::Bevel bevel, int width,
                const QPalette& palette)
{
    // Handing the rectangle back untouched lets a caller chain bevels without testing which of
    // them are switched on.
    if (bevel == Panel3D::Bevel::None || width <= 0)
        return rect;
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor topLeft = bevel == Panel3D::Bevel::Raised ? light : dark;
    const QColor bottomRight = bevel == Panel3D::Bevel::Raised ? dark : light;
    // One pixel ring per pass; the size test ends the loop early when a thick bevel meets a small
    // widget. A 100 x 40 rectangle with width 2 comes back as 96 x 36.
    for (int i = 0; i < width && rect.width() > 1 && rect.height() > 1; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
        rect.adjust(1, 1, -1, -1);
    }
    return rect;
}

} // namespace

Panel3D::Panel3D(QWidget* parent) : QFrame(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void Panel3D::SetCaption(const QString& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    update();
}

void Panel3D::SetFloodPercent(int percent)
{
    // Limited before the comparison, so 150 on a panel already at 100 causes no repaint.
    percent = std::clamp(percent, 0, 100);
    if (percent == floodPercent_)
        return;
    floodPercent_ = percent;
    update();
}

void Panel3D::SetFloodColor(const QColor& color)
{
    floodColor_ = color;
    update();
}

void Panel3D::SetFloodShowPct(bool on)
{
    floodShowPct_ = on;
    update();
}

void Panel3D::SetFloodEnabled(bool on)
{
    floodEnabled_ = on;
    update();
}

void Panel3D::SetBevelOuter(Bevel bevel)
{
    bevelOuter_ = bevel;
    update();
}

void Panel3D::SetBevelInner(Bevel bevel)
{
    bevelInner_ = bevel;
    update();
}

void Panel3D::SetBevelWidth(int width)
{
    bevelWidth_ = std::clamp(width, 0, 30);
    update();
}

QString Panel3D::ShownText() const
{
    // At 0 percent this still gives "0%"; the caption appears only once one of the two flags is
    // off.
    if (floodEnabled_ && floodShowPct_)
        return QString::number(floodPercent_) + QLatin1Char('%');
    return caption_;
}

QSize Panel3D::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The comparisons count as 0 or 1. With both bevels on and width 3 this is 2 * (3 * 2 + 1) =
    // 14 pixels; the extra 1 is the gap paintEvent leaves between the rings.
    const int bevels = 2 * (bevelWidth_ * ((bevelOuter_ != Bevel::None) + (bevelInner_ != Bevel::None)) + 1);
    return {std::max(80, metrics.horizontalAdvance(ShownText()) + bevels + 8),
            metrics.height() + bevels + 4};
}

void Panel3D::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    QRect inner = rect();
    painter.fillRect(inner, palette().color(QPalette::Window));
    inner = DrawBevel(painter, inner, bevelOuter_, bevelWidth_, palette());
    // The one-pixel gap is taken even when the outer bevel is None, as sizeHint reckons.
    inner = DrawBevel(painter, inner.adjusted(1, 1, -1, -1), bevelInner_, bevelWidth_, palette());

    const QString text = ShownText();
    if (floodEnabled_ && floodPercent_ > 0 && inner.width() > 0) {
        QRect filled = inner;
        // Whole-pixel division rounds down: 45 percent of 97 pixels is 43. Only 100 percent is
        // sure to reach the right edge.
        filled.setWidth(inner.width() * floodPercent_ / 100);
        painter.fillRect(filled, floodColor_);
        // The text shows in the window colour over the flood and in the text colour beside it.
        painter.save();
        // Both passes lay the text out in the same rectangle and differ only in clip and pen, so a
        // letter cut by the flood's edge changes colour in the middle without shifting.
        painter.setClipRect(filled);
        painter.setPen(palette().color(QPalette::Window));
        painter.drawText(inner, Qt::AlignCenter, text);
        painter.restore();
        painter.save();
        // The left edge moves by the flood's width, so the two clips meet without overlapping.
        painter.setClipRect(inner.adjusted(filled.width(), 0, 0, 0));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(inner, Qt::AlignCenter, text);
        painter.restore();
    } else {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(inner, Qt::AlignCenter, text);
    }
}

void Panel3D::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // A release outside the panel, as after pressing and dragging off it, gives no Click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
}

Ribbon::Ribbon(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
}

void Ribbon::SetBackColor(const QColor& color)
{
    if (color == backColor_)
        return;
    backColor_ = color;
    update();
}

QSize Ribbon::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {std::max(24, metrics.horizontalAdvance(text()) + 12), std::max(24, metrics.height() + 8)};
}

void Ribbon::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    QRect face = rect();
    // isDown() makes the face sink while the mouse is held, before the click has toggled the
    // latch.
    const bool down = isChecked() || isDown();
    face = DrawBevel(painter, face, down ? Panel3D::Bevel::Inset : Panel3D::Bevel::Raised, 2,
                     palette());
    painter.fillRect(face, backColor_);
    if (!text().isEmpty()) {
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(face.translated(down ? 1 : 0, down ? 1 : 0), Qt::AlignCenter, text());
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
        // height, hence -2 on the far sides to leave an even margin of 1.
        painter.drawRect(face.adjusted(1, 1, -2, -2));
    }
}
