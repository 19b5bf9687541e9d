#pragma once

#include <QWidget>

// A filled circle in a colour; with a white ring when chosen. Clickable.
class ColorDot : public QWidget {
    Q_OBJECT
public:
    ColorDot(quint32 color, int diameter, QWidget *parent = nullptr);

    quint32 color() const { return m_color; }
    void setColor(quint32 color);
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    quint32 m_color;
    bool m_chosen = false;
};
