/*
 * Paints each HostsIcon kind with a QPainter pen alone, scaled to the widget's fixed square size,
 * and turns a left release inside the square into clicked(). The edit, delete and add kinds get a
 * pointing-hand cursor. Only the Spinner kind runs a timer, which advances m_angle and repaints.
 * Every shape is drawn in a square inset by a tenth of the side on each edge, with the pen width
 * tied to the side.
 */
#include "hosts/HostsIcon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

HostsIcon::HostsIcon(Kind kind, QColor color, int size, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_color(color)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    if (kind == Edit || kind == Delete || kind == Add)
        setCursor(Qt::PointingHandCursor);
    // Other kinds never start a timer, which leaves m_timer at 0.
    if (kind == Spinner)
        m_timer = startTimer(30);
}

void HostsIcon::mouseReleaseEvent(QMouseEvent *event)
{
    // Pressing and then dragging off the icon before release emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    // The release is accepted either way, so it is not passed on to the parent widget.
    event->accept();
}

void HostsIcon::timerEvent(QTimerEvent *event)
{
    // Timers that are not the spinner's go to the base class.
    if (event->timerId() != m_timer)
        return QWidget::timerEvent(event);
    // At 12 degrees per 30 ms tick, one full turn takes 30 ticks, about 900 ms.
    m_angle = (m_angle + 12) % 360;
    update();
}

void HostsIcon::paintCloud(QPainter &p, const QRectF &r)
{
    // Two bumps over a flat base.
    QPainterPath path;
    const qreal w = r.width(), h = r.height();
    // The flat base sits at 78% of the height; the first and last arcs both end exactly on it,
    // since 0.42+0.36 and 0.40+0.38 both give 0.78.
    const qreal base = r.top() + h * 0.78;
    path.moveTo(r.left() + w * 0.22, base);
    // Each arc sweeps -180 degrees, clockwise: the left bump runs bottom to top, the middle bump
    // left to right over the top, and the right bump top to bottom. moveTo already sits at the
    // first arc's start, whose centre x is 0.04+0.18 = 0.22 of the width.
    path.arcTo(QRectF(r.left() + w * 0.04, r.top() + h * 0.42, w * 0.36, h * 0.36), 270, -180);
    path.arcTo(QRectF(r.left() + w * 0.24, r.top() + h * 0.20, w * 0.46, h * 0.46), 180, -180);
    path.arcTo(QRectF(r.left() + w * 0.60, r.top() + h * 0.40, w * 0.36, h * 0.38), 90, -180);
    // Closing the path draws the straight base back to the start.
    path.closeSubpath();
    p.drawPath(path);
}

void HostsIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = qMin(width(), height());
    const QRectF r(s * 0.1, s * 0.1, s * 0.8, s * 0.8);
    // The pen width grows with size but never drops below 1.2: a 16 px icon gets 16/12 ≈ 1.33, a
    // 12 px one gets 1.2.
    QPen pen(m_color, qMax(1.2, s / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (m_kind) {
    case Edit: {
        // A pencil across the square and a base line.
        p.drawLine(QPointF(r.left() + r.width() * 0.2, r.bottom() - r.height() * 0.2),
                   QPointF(r.right() - r.width() * 0.15, r.top() + r.height() * 0.15));
        p.drawLine(QPointF(r.left() + r.width() * 0.12, r.bottom() - r.height() * 0.05),
                   QPointF(r.left() + r.width() * 0.32, r.bottom() - r.height() * 0.1));
        p.drawLine(QPointF(r.left() + r.width() * 0.12, r.bottom() - r.height() * 0.05),
                   QPointF(r.left() + r.width() * 0.17, r.bottom() - r.height() * 0.27));
        // The base line lies 5% of the side below r, inside the 10% margin.
        p.drawLine(QPointF(r.left(), r.bottom() + s * 0.05), QPointF(r.right(), r.bottom() + s * 0.05));
        break;
    }
    case Delete: {
        // A bin: lid, handle and a body with two lines.
        const qreal l = r.left() + r.width() * 0.2, rr = r.right() - r.width() * 0.2;
        p.drawLine(QPointF(r.left() + r.width() * 0.08, r.top() + r.height() * 0.2),
                   QPointF(r.right() - r.width() * 0.08, r.top() + r.height() * 0.2));
        p.drawLine(QPointF(r.center().x() - r.width() * 0.12, r.top() + r.height() * 0.05),
                   QPointF(r.center().x() + r.width() * 0.12, r.top() + r.height() * 0.05));
        QPainterPath body;
        body.moveTo(l, r.top() + r.height() * 0.3);
        body.lineTo(l + r.width() * 0.05, r.bottom());
        body.lineTo(rr - r.width() * 0.05, r.bottom());
        body.lineTo(rr, r.top() + r.height() * 0.3);
        p.drawPath(body);
        p.drawLine(QPointF(r.center().x() - r.width() * 0.1, r.top() + r.height() * 0.45),
                   QPointF(r.center().x() - r.width() * 0.1, r.bottom() - r.height() * 0.15));
        p.drawLine(QPointF(r.center().x() + r.width() * 0.1, r.top() + r.height() * 0.45),
                   QPointF(r.center().x() + r.width() * 0.1, r.bottom() - r.height() * 0.15));
        break;
    }
    case Add:
        p.drawEllipse(r);
        p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.25),
                   QPointF(r.center().x(), r.bottom() - r.height() * 0.25));
        p.drawLine(QPointF(r.left() + r.width() * 0.25, r.center().y()),
                   QPointF(r.right() - r.width() * 0.25, r.center().y()));
        break;
    case CloudOff:
        paintCloud(p, r);
        p.drawLine(QPointF(r.left(), r.top() + r.height() * 0.1), QPointF(r.right(), r.bottom()));
        break;
    case CloudOk:
        paintCloud(p, r);
        p.drawLine(QPointF(r.left() + r.width() * 0.36, r.top() + r.height() * 0.56),
                   QPointF(r.left() + r.width() * 0.47, r.top() + r.height() * 0.66));
        p.drawLine(QPointF(r.left() + r.width() * 0.47, r.top() + r.height() * 0.66),
                   QPointF(r.left() + r.width() * 0.66, r.top() + r.height() * 0.44));
        break;
    case Spinner: {
        QColor faint = m_color;
        faint.setAlphaF(0.25);
        // The full ring is drawn at a quarter of the colour's alpha, then a 100-degree arc in the
        // full pen goes on top.
        p.setPen(QPen(faint, pen.widthF()));
        p.drawEllipse(r);
        p.setPen(pen);
        // Qt arc angles are in sixteenths of a degree; the start is negated so a growing m_angle
        // moves the arc clockwise.
        p.drawArc(r, -m_angle * 16, 100 * 16);
        break;
    }
    }
}
