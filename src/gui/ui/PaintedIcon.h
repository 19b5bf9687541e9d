#pragma once

#include <QColor>
#include <QWidget>

// Small icons drawn with the painter, so the shared views need no picture files.
class PaintedIcon : public QWidget {
    Q_OBJECT
public:
    enum Kind { Tick, Info, Close, Mail, Web };

    PaintedIcon(Kind kind, QColor color, int size, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    QColor m_color;
};
