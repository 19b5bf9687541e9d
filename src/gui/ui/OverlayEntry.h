#pragma once

#include <QWidget>

class QToolButton;
class QVariantAnimation;

// One open overlay: covers the whole window with a dim layer and shows its
// content in a centred box of a fixed size. A click on the dim layer (or on
// the close mark, when closable) asks the OverlayService to remove it.
class OverlayEntry : public QWidget {
    Q_OBJECT
public:
    static constexpr int FadeMs = 200;
    static constexpr double DimOpacity = 0.6;
    static constexpr int BoxRadius = 10;
    static constexpr int CloseInset = 10;

    OverlayEntry(QWidget *window, QWidget *content, bool closable, int height, int width);

    QWidget *box() const { return m_box; }
    QWidget *content() const { return m_content; }
    // The close mark; nullptr when not closable.
    QToolButton *closeButton() const { return m_close; }
    double dim() const { return m_dim; }

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QWidget *m_box;
    QWidget *m_content;
    QToolButton *m_close = nullptr;
    QVariantAnimation *m_fade;
    double m_dim = 0;
};
