/*
 * Draws three buttons in a row in a small child of the window and keeps them in its top-right
 * corner through a filter on the window's resize events. Mouse tracking lets mouseMoveEvent record
 * the hovered button, which paintEvent highlights. mouseReleaseEvent acts on the button under the
 * release point, so a press dragged off the buttons does nothing. Close calls the window's
 * close(), which goes through its closeEvent.
 */
#include "app/WindowButtons.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

WindowButtons::WindowButtons(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("windowButtons"));
    setMouseTracking(true);
    // Three buttons and two 4-pixel gaps: 3 * 28 + 8 = 92 wide and 28 high.
    setFixedSize(3 * ButtonSize + 2 * 4, ButtonSize);
    // The filter on the window catches its Resize events; place() also runs now for the current
    // size.
    window->installEventFilter(this);
    place();
    // Puts the buttons above the window's children that already exist.
    raise();
}

QRect WindowButtons::buttonRect(int button) const
{
    // Button b starts at b * 32: Minimise covers 0–27, Maximise 32–59 and Close 64–91. Points in
    // the gaps give -1 from buttonAt.
    return QRect(button * (ButtonSize + 4), 0, ButtonSize, ButtonSize);
}

int WindowButtons::buttonAt(const QPoint &pos) const
{
    for (int b = Minimise; b <= Close; ++b) {
        if (buttonRect(b).contains(pos))
            return b;
    }
    return -1;
}

void WindowButtons::place()
{
    if (QWidget *w = parentWidget())
        move(w->width() - width() - Margin, Margin);
}

bool WindowButtons::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void WindowButtons::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int b = Minimise; b <= Close; ++b) {
        const QRectF r = buttonRect(b);
        if (b == m_hover) {
            p.setPen(Qt::NoPen);
            // A hovered Close gets a red fill; the other buttons get a translucent white one.
            p.setBrush(b == Close ? QColor(0xE8, 0x11, 0x23) : QColor(255, 255, 255, 40));
            p.drawRoundedRect(r, 6, 6);
        }
        p.setPen(QPen(QColor(255, 255, 255, 200), 1.4));
        p.setBrush(Qt::NoBrush);
        const QPointF c = r.center();
        const qreal s = 5;
        if (b == Minimise) {
            p.drawLine(QPointF(c.x() - s, c.y()), QPointF(c.x() + s, c.y()));
        } else if (b == Maximise) {
            p.drawRect(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s));
            // When the window is maximised, a line above the square, 2 px up and to the right,
            // marks the restore state.
            if (parentWidget() && parentWidget()->isMaximized())
                p.drawLine(QPointF(c.x() - s + 2, c.y() - s - 2), QPointF(c.x() + s + 2, c.y() - s - 2));
        } else {
            p.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
            p.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s, c.y() - s));
        }
    }
}

void WindowButtons::mouseMoveEvent(QMouseEvent *event)
{
    const int hover = buttonAt(event->position().toPoint());
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
}

void WindowButtons::leaveEvent(QEvent *)
{
    // Clears the highlight once the pointer leaves the widget.
    m_hover = -1;
    update();
}

void WindowButtons::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget *w = parentWidget();
    if (!w || event->button() != Qt::LeftButton)
        return;
    switch (buttonAt(event->position().toPoint())) {
    case Minimise:
        w->showMinimized();
        break;
    case Maximise:
        // The middle button toggles between maximised and normal.
        if (w->isMaximized())
            w->showNormal();
        else
            w->showMaximized();
        break;
    case Close:
        w->close();
        break;
    default:
        break;
    }
}
