/*
 * A fixed-width strip, painted in a settable colour, that emits the horizontal pointer movement
 * since the last event while the left button is held. Global coordinates keep the delta correct
 * even when the handle itself moves as the owner resizes the panel.
 */
#include "workspace/DragHandle.h"

#include <QMouseEvent>
#include <QPainter>

DragHandle::DragHandle(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(Width);
    setCursor(Qt::SizeHorCursor);
}

void DragHandle::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void DragHandle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_color);
}

void DragHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_lastX = event->globalPosition().x();
}

void DragHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const double x = event->globalPosition().x();
    const double dx = x - m_lastX;
    m_lastX = x;
    // Moves with no horizontal change, such as purely vertical ones, are not reported.
    if (dx != 0)
        emit dragged(dx);
}

void DragHandle::mouseReleaseEvent(QMouseEvent *)
{
    // A release of any button ends the drag.
    m_dragging = false;
}
