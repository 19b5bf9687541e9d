#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The 8-pixel border around the page area: a press on it resizes the window
// from that edge (QWindow::startSystemResize); hovering shows the resize cursor.
class ResizeBorder : public QObject {
    Q_OBJECT
public:
    static constexpr int Width = 8;

    explicit ResizeBorder(QWidget *area);
    ~ResizeBorder() override;

    // The window edges a press at this point (window coordinates) would resize.
    Qt::Edges edgesAt(const QPoint &windowPos) const;

signals:
    void resizeStarted(Qt::Edges edges, bool systemResizeAccepted);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCursor(Qt::Edges edges);
    QPointer<QWidget> m_area;
    bool m_cursorSet = false;
};
