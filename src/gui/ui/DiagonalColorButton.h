#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>

// The two-colour button of the theme presets, 200 x 50: the first colour as the
// triangle between the top-left corner, the top middle and the bottom middle,
// the second colour over the right half, the label centred in white. While the
// pointer is over it both colours are drawn at 80 % and the label is bold.
class DiagonalColorButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int Width = 200;
    static constexpr int Height = 50;

    DiagonalColorButton(const QColor &first, const QColor &second, const QString &label,
                        std::function<void()> action = {}, QWidget *parent = nullptr);

    QColor firstColor() const { return m_first; }
    QColor secondColor() const { return m_second; }
    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override { return {Width, Height}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor m_first;
    QColor m_second;
    bool m_hovered = false;
};
