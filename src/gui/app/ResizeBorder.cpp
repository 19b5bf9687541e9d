/*
 * Treats the outer Width pixels of the page area as a resize border, through an application-wide
 * event filter. edgesAt maps a window point into the area and reports the edges within Width of
 * it. On moves with no button held, showCursor sets the matching resize cursor. A left press on an
 * edge starts a system resize and is consumed.
 */
#include "app/ResizeBorder.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

ResizeBorder::ResizeBorder(QWidget *area) : QObject(area), m_area(area)
{
    qApp->installEventFilter(this);
}

ResizeBorder::~ResizeBorder()
{
    qApp->removeEventFilter(this);
}

Qt::Edges ResizeBorder::edgesAt(const QPoint &windowPos) const
{
    Qt::Edges edges;
    // Returns no edges when the area is gone or the point lies outside it.
    if (!m_area)
        return edges;
    const QPoint p = m_area->mapFrom(m_area->window(), windowPos);
    const QRect r = m_area->rect();
    if (!r.contains(p))
        return edges;
    // The four tests are independent, so a corner yields two edges: in an 800 x 600 area, (3, 597)
    // gives LeftEdge | BottomEdge.
    if (p.x() < Width)
        edges |= Qt::LeftEdge;
    if (p.x() >= r.width() - Width)
        edges |= Qt::RightEdge;
    if (p.y() < Width)
        edges |= Qt::TopEdge;
    if (p.y() >= r.height() - Width)
        edges |= Qt::BottomEdge;
    return edges;
}

void ResizeBorder::showCursor(Qt::Edges edges)
{
    QWidget *window = m_area->window();
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Exact corner pairs are tested before single edges, because the single-edge tests use & and
    // would also match corners.
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        shape = Qt::SizeHorCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        shape = Qt::SizeVerCursor;
    // The cursor is unset only when this object set it, so moving off the border leaves other
    // cursors on the window alone.
    if (edges) {
        window->setCursor(shape);
        m_cursorSet = true;
    } else if (m_cursorSet) {
        window->unsetCursor();
        m_cursorSet = false;
    }
}

bool ResizeBorder::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !m_area || widget->window() != m_area->window())
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    QWidget *window = m_area->window();
    const Qt::Edges edges = edgesAt(window->mapFromGlobal(mouse->globalPosition().toPoint()));
    if (type == QEvent::MouseMove) {
        // During a held-button drag the cursor is left as it is.
        if (mouse->buttons() == Qt::NoButton)
            showCursor(edges);
        return false;
    }
    // A maximised or full-screen window is not resized, and the press goes on to the page.
    if (mouse->button() != Qt::LeftButton || !edges || window->isMaximized() || window->isFullScreen())
        return false;
    QWindow *handle = window->windowHandle();
    const bool accepted = handle && handle->startSystemResize(edges);
    // The signal is sent even when there is no window handle or the system refuses; the flag tells
    // which happened.
    emit resizeStarted(edges, accepted);
    // The press belongs to the border, not to the page below it.
    return true;
}
