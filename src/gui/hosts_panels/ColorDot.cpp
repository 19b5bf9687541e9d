/*
 * Draws a fixed-size clickable colour circle that can show a ring when chosen, and emits clicked
 * on a completed left click.
 */
#include "hosts_panels/ColorDot.h"

#include <QMouseEvent>
#include <QPainter>

ColorDot::ColorDot(quint32 color, int diameter, QWidget *parent) : QWidget(parent), m_color(color)
{
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
}

void ColorDot::setColor(quint32 color)
{
    m_color = color;
    update();
}

void ColorDot::setChosen(bool chosen)
{
    m_chosen = chosen;
    update();
}

void ColorDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(m_color));
    // A chosen dot shrinks its fill by 3 px per side inside the ring: with diameter 32 the ring
    // spans 28 px and the fill 22 px, which leaves a gap between them.
    p.drawEllipse(m_chosen ? r.adjusted(3, 3, -3, -3) : r);
    if (m_chosen) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 2));
        p.drawEllipse(r);
    }
}

void ColorDot::mousePressEvent(QMouseEvent *event)
{
    // Taken here so the release comes here too, not to a parent row.
    event->accept();
}

void ColorDot::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the dot, after dragging off it, emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    event->accept();
}
