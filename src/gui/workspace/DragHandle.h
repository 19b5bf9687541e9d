#pragma once

#include <QWidget>

// The 15 px strip between the terminal and the side panel. A drag reports
// each horizontal pointer movement; the owner turns it into a panel width.
class DragHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 15;

    explicit DragHandle(QWidget *parent = nullptr);
    void setColor(const QColor &color);

signals:
    void dragged(double dx);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor m_color;
    bool m_dragging = false;
    double m_lastX = 0;
};
