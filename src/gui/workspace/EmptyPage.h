#pragma once

#include <QWidget>

class LottiePlayer;
class QPushButton;

// Shown while no tab is selected: an animation above the "连接" button,
// which asks for the hosts page.
class EmptyPage : public QWidget {
    Q_OBJECT
public:
    explicit EmptyPage(QWidget *parent = nullptr);

    LottiePlayer *animation() const { return m_animation; }
    QPushButton *connectButton() const { return m_connect; }

signals:
    void connectClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    LottiePlayer *m_animation;
    QPushButton *m_connect;
};
