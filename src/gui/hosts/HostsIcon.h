#pragma once

#include <QColor>
#include <QWidget>

// The small painted marks of the hosts page: edit, delete, add (a plus in a
// circle), and the cloud states (crossed out, in step, a spinning ring).
// Emits clicked() on a left click.
class HostsIcon : public QWidget {
    Q_OBJECT
public:
    enum Kind { Edit, Delete, Add, CloudOff, CloudOk, Spinner };

    HostsIcon(Kind kind, QColor color, int size, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QColor color() const { return m_color; }
    // Rotation of the spinner, in degrees.
    int angle() const { return m_angle; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void paintCloud(class QPainter &p, const QRectF &r);

    Kind m_kind;
    QColor m_color;
    int m_angle = 0;
    int m_timer = 0;
};
