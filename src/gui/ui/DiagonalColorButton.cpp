/*
 * Paints a fixed-size two-colour button: a parallelogram in the first colour, overlapped by a
 * rectangle of the second colour, with the label drawn on top. Enter and leave events set a hover
 * flag that paintEvent reads to dim both colours and make the label bold.
 */
#include "ui/DiagonalColorButton.h"

#include <QPainter>
#include <QPolygonF>

DiagonalColorButton::DiagonalColorButton(const QColor &first, const QColor &second, const QString &label,
                                         std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_first(first), m_second(second)
{
    setText(label);
    setFixedSize(Width, Height);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The action is optional; an empty function connects nothing, so clicks then only emit
    // clicked.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

void DiagonalColorButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal w = width();
    const qreal h = height();
    p.setPen(Qt::NoPen);
    p.setOpacity(m_hovered ? 0.8 : 1.0);
    // The second colour covers the right half of this shape, leaving the
    // first as the top-left triangle.
    p.setBrush(m_first);
    // Only the part of this shape left of w/2 stays visible once the rectangle below covers the
    // right half.
    p.drawPolygon(QPolygonF{QPointF(0, 0), QPointF(w / 2, 0), QPointF(w, h), QPointF(w / 2, h)});
    p.setBrush(m_second);
    p.drawRect(QRectF(w / 2, 0, w / 2, h));

    // Opacity is reset so the label stays fully opaque while hovered.
    p.setOpacity(1.0);
    QFont f = font();
    f.setPointSize(16);
    f.setBold(m_hovered);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, text());
}

void DiagonalColorButton::enterEvent(QEnterEvent *event)
{
    // The hover flag drives the painting, so a repaint is requested at once.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DiagonalColorButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
