#pragma once

#include <QWidget>

class QVariantAnimation;

// The logo at the top of the menu column: a white upright bar crossed by a
// slanted line in the window colour. The first time it is shown it turns
// clockwise by a quarter turn over 3 seconds, once.
class VelkorLogo : public QWidget {
    Q_OBJECT
public:
    static constexpr int BarWidth = 10;
    static constexpr int BarHeight = 30;
    static constexpr int TurnMs = 3000;

    explicit VelkorLogo(QWidget *parent = nullptr);

    // Current turn in degrees (0 before, 90 after the animation).
    qreal angle() const { return m_angle; }
    bool hasTurned() const { return m_started; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_turn;
    qreal m_angle = 0;
    bool m_started = false;
};
