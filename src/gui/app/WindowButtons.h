#pragma once

#include <QWidget>

// Minimise, maximise/restore and close for the frameless window, in its
// top-right corner. Close goes through the window's close event, so the
// close confirmation still asks first.
class WindowButtons : public QWidget {
    Q_OBJECT
public:
    static constexpr int ButtonSize = 28;
    static constexpr int Margin = 8;

    explicit WindowButtons(QWidget *window);

    enum Button { Minimise, Maximise, Close };
    // The button under a point in this widget's coordinates, or -1.
    int buttonAt(const QPoint &pos) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void place();
    QRect buttonRect(int button) const;
    int m_hover = -1;
};
