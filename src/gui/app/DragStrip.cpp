/*
 * Watches the mouse events of every object through an application-wide event filter. A left press
 * inside the strip followed by enough movement becomes a system window move: the press arms it, a
 * move past the drag distance starts the move, and a release disarms it. The filter always returns
 * false, so widgets under the strip still get their clicks.
 */
#include "app/DragStrip.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

DragStrip::DragStrip(QWidget *area) : QObject(area), m_area(area)
{
    // The filter is installed on qApp so that it sees presses on whichever child widget lies under
    // the strip; the destructor removes it.
    qApp->installEventFilter(this);
}

DragStrip::~DragStrip()
{
    qApp->removeEventFilter(this);
}

bool DragStrip::contains(const QPoint &windowPos) const
{
    if (!m_area)
        return false;
    const QPoint local = m_area->mapFrom(m_area->window(), windowPos);
    // The strip is the top Height rows of the area at its full width: with Height 54, area y 53 is
    // inside and 54 is not.
    return local.x() >= 0 && local.x() < m_area->width() && local.y() >= 0 && local.y() < Height;
}

bool DragStrip::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !m_area || widget->window() != m_area->window() || !widget->isWidgetType())
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    QWidget *window = m_area->window();
    switch (type) {
    case QEvent::MouseButtonPress:
        m_armed = mouse->button() == Qt::LeftButton
                  && contains(window->mapFromGlobal(mouse->globalPosition().toPoint()));
        // The press position is recorded even when the strip is not armed; only an armed move
        // reads it.
        m_pressGlobal = mouse->globalPosition().toPoint();
        break;
    case QEvent::MouseMove:
        if (m_armed && (mouse->buttons() & Qt::LeftButton)
            && (mouse->globalPosition().toPoint() - m_pressGlobal).manhattanLength()
                   >= QApplication::startDragDistance()) {
            // Disarming first keeps further moves in the same drag from starting a second system
            // move.
            m_armed = false;
            QWindow *handle = window->windowHandle();
            const bool accepted = handle && handle->startSystemMove();
            emit moveStarted(accepted);
        }
        break;
    default:
        // A release, or any other handled event type, ends the gesture.
        m_armed = false;
        break;
    }
    return false;
}
