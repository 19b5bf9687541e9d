#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

// The strip across the top of the page area: a drag that starts in it moves
// the window (QWindow::startSystemMove). It is not a widget: presses still go
// to the page below, and only a press followed by a move past the drag
// distance starts the move.
class DragStrip : public QObject {
    Q_OBJECT
public:
    static constexpr int Height = 54;

    // area: the page area whose top Height pixels make the strip.
    explicit DragStrip(QWidget *area);
    ~DragStrip() override;

    // Whether a point in window coordinates lies in the strip.
    bool contains(const QPoint &windowPos) const;

signals:
    void moveStarted(bool systemMoveAccepted);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_area;
    bool m_armed = false;
    QPoint m_pressGlobal;
};
