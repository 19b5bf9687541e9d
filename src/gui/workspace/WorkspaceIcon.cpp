/*
 * Draws toolbar icons as strokes sized by a square side, then packs them into a QIcon. make() sets
 * one pen and renders the same drawing into a 1x and a 2x device-pixel-ratio pixmap, so the icon
 * stays sharp on high-density screens. draw() only issues strokes, so every shape of an icon
 * shares the colour and width make() chose.
 */
#include "workspace/WorkspaceIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace WorkspaceIcon {

namespace {

// Every coordinate is a fraction of s, so a shape keeps its proportions at any size; at s = 20 the
// Copy front sheet is 10 x 11, starting at (6, 6).
void draw(QPainter &p, Kind kind, double s)
{
    switch (kind) {
    case Copy:
        p.drawRoundedRect(QRectF(s * 0.30, s * 0.30, s * 0.50, s * 0.55), s * 0.08, s * 0.08);
        p.drawPolyline(QPolygonF{{s * 0.20, s * 0.70}, {s * 0.15, s * 0.70}, {s * 0.15, s * 0.15},
                                 {s * 0.62, s * 0.15}, {s * 0.62, s * 0.22}});
        break;
    case Paste:
        p.drawRoundedRect(QRectF(s * 0.20, s * 0.20, s * 0.60, s * 0.68), s * 0.08, s * 0.08);
        p.drawRoundedRect(QRectF(s * 0.36, s * 0.12, s * 0.28, s * 0.16), s * 0.04, s * 0.04);
        p.drawLine(QPointF(s * 0.33, s * 0.50), QPointF(s * 0.67, s * 0.50));
        p.drawLine(QPointF(s * 0.33, s * 0.66), QPointF(s * 0.58, s * 0.66));
        break;
    case Reconnect: {
        const QRectF arc(s * 0.18, s * 0.18, s * 0.64, s * 0.64);
        // Qt arc angles are in sixteenths of a degree: the arc starts at 60° and sweeps 280°
        // counter-clockwise, ending at 340°, which leaves an 80° gap at the upper right.
        p.drawArc(arc, 60 * 16, 280 * 16);
        // Arrow head at the arc's start.
        const QPointF tip(s * 0.66, s * 0.22);
        p.drawLine(tip, tip + QPointF(-s * 0.16, -s * 0.02));
        p.drawLine(tip, tip + QPointF(s * 0.02, s * 0.16));
        break;
    }
    case Focus: {
        const double a = s * 0.15, b = s * 0.85, l = s * 0.22;
        p.drawPolyline(QPolygonF{{a, a + l}, {a, a}, {a + l, a}});
        p.drawPolyline(QPolygonF{{b - l, a}, {b, a}, {b, a + l}});
        p.drawPolyline(QPolygonF{{b, b - l}, {b, b}, {b - l, b}});
        p.drawPolyline(QPolygonF{{a + l, b}, {a, b}, {a, b - l}});
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.08, s * 0.08);
        break;
    }
    }
}

} // namespace

QIcon make(Kind kind, QColor color, int size)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pm(size * scale, size * scale);
        // With the ratio set, logical units fill the 2x pixmap too, which is why draw() gets size
        // and not size * scale.
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen grows with the icon but never falls below 1.2: size 24 gives 2.0, while size 12
        // would give 1.0 and is raised to 1.2.
        p.setPen(QPen(color, std::max(1.2, size / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        draw(p, kind, size);
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace WorkspaceIcon
