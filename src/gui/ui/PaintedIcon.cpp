/*
 * Paints one of five small line icons into a square widget. All stroke widths and coordinates are
 * fractions of the side, so one class serves any size.
 */
#include "ui/PaintedIcon.h"

#include <QPainter>
#include <QPainterPath>

PaintedIcon::PaintedIcon(Kind kind, QColor color, int size, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_color(color)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PaintedIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The smaller side is used, so the shape stays square even if the widget is stretched.
    const qreal s = qMin(width(), height());
    // The stroke scales as s/12 but never thinner than 1.5: a 24 px icon gets 2, a 12 px icon gets
    // 1.5. The box is inset by the stroke so the outline is not clipped.
    const qreal pen = qMax<qreal>(1.5, s / 12);
    const QRectF box(pen, pen, s - 2 * pen, s - 2 * pen);
    p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (m_kind) {
    case Tick: {
        p.drawEllipse(box);
        QPainterPath tick;
        tick.moveTo(s * 0.28, s * 0.52);
        tick.lineTo(s * 0.44, s * 0.68);
        tick.lineTo(s * 0.72, s * 0.36);
        p.drawPath(tick);
        break;
    }
    case Info:
        p.drawEllipse(box);
        p.drawLine(QPointF(s / 2, s * 0.45), QPointF(s / 2, s * 0.72));
        p.setBrush(m_color);
        // The dot is filled with the brush and sized from the pen, so it stays in proportion to
        // the stem.
        p.drawEllipse(QPointF(s / 2, s * 0.3), pen * 0.6, pen * 0.6);
        break;
    case Close:
        // Close draws a translucent dark disc with no outline, then the cross over it.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawEllipse(box);
        p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.34, s * 0.34), QPointF(s * 0.66, s * 0.66));
        p.drawLine(QPointF(s * 0.66, s * 0.34), QPointF(s * 0.34, s * 0.66));
        break;
    case Mail: {
        // The envelope body is 60% of the height, starting 20% down.
        const QRectF env(pen, s * 0.2, s - 2 * pen, s * 0.6);
        p.drawRoundedRect(env, pen, pen);
        QPainterPath flap;
        flap.moveTo(env.topLeft());
        flap.lineTo(env.center().x(), env.top() + env.height() * 0.55);
        flap.lineTo(env.topRight());
        p.drawPath(flap);
        break;
    }
    case Web:
        p.drawEllipse(box);
        // A narrow ellipse stands for a meridian, and the horizontal line for the equator.
        p.drawEllipse(QRectF(s * 0.32, pen, s * 0.36, s - 2 * pen));
        p.drawLine(QPointF(pen, s / 2), QPointF(s - pen, s / 2));
        break;
    }
}
