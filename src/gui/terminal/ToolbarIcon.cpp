/*
 * Builds single-colour toolbar icons by painting vector shapes onto transparent pixmaps. make()
 * renders the same drawing at device pixel ratios 1 and 2 and adds both pixmaps to one QIcon,
 * which gives it a sharper image for high-density screens. draw() works in a 24 by 24 coordinate
 * space that make() scales to the requested size.
 */
#include "terminal/ToolbarIcon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Draws on a 24 x 24 canvas, scaled to the icon size.
void draw(QPainter &p, ToolbarIcon::Kind kind, const QColor &color)
{
    // Stroke width 2 is in the 24-unit space, so it scales with the icon; round caps and joins
    // soften the line ends.
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case ToolbarIcon::Copy:
        // Two overlapping sheets.
        p.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(5, 16), QPointF(5, 4), QPointF(15, 4)}));
        break;
    case ToolbarIcon::CopyPaste: {
        // A clipboard with an arrow going into it.
        p.drawRoundedRect(QRectF(5, 5, 14, 16), 2, 2);
        // The clip on top of the board is filled, then the brush is cleared so the later outlines
        // stay hollow.
        p.setBrush(color);
        p.drawRoundedRect(QRectF(9, 3, 6, 4), 1, 1);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(12, 10), QPointF(12, 17));
        p.drawPolyline(QPolygonF({QPointF(9, 14), QPointF(12, 17), QPointF(15, 14)}));
        break;
    }
    case ToolbarIcon::Ai: {
        // A four-pointed spark with a small one beside it.
        auto spark = [&](QPointF c, double r) {
            QPainterPath path;
            path.moveTo(c.x(), c.y() - r);
            path.quadTo(c, QPointF(c.x() + r, c.y()));
            path.quadTo(c, QPointF(c.x(), c.y() + r));
            path.quadTo(c, QPointF(c.x() - r, c.y()));
            path.quadTo(c, QPointF(c.x(), c.y() - r));
            p.fillPath(path, color);
        };
        spark(QPointF(10, 13), 8);
        spark(QPointF(18.5, 5.5), 3.5);
        break;
    }
    case ToolbarIcon::SelectAll: {
        // A dashed frame with a filled block inside.
        QPen dashed = pen;
        dashed.setStyle(Qt::DashLine);
        // Dash pattern lengths are in units of pen width, so 1.5 at width 2 gives dashes and gaps
        // of 3 units.
        dashed.setDashPattern({1.5, 1.5});
        p.setPen(dashed);
        p.drawRect(QRectF(4, 4, 16, 16));
        p.fillRect(QRectF(8, 8, 8, 8), color);
        break;
    }
    }
}

} // namespace

QIcon ToolbarIcon::make(Kind kind, QColor color, int size)
{
    QIcon icon;
    // Example: size 16 gives a 16 by 16 pixmap at ratio 1 and a 32 by 32 one at ratio 2, both 16
    // logical pixels.
    for (const qreal dpr : {1.0, 2.0}) {
        QPixmap pm(int(size * dpr), int(size * dpr));
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The scale is in logical pixels; the device pixel ratio supplies the doubling for the
        // second pixmap.
        p.scale(size / 24.0, size / 24.0);
        draw(p, kind, color);
        // The painter must be ended before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
