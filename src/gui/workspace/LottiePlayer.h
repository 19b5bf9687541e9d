#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace rlottie {
class Animation;
}

// Plays a Lottie (JSON) animation in a loop, scaled into the widget with its
// aspect ratio kept. Plays only while visible; an unreadable file shows
// nothing.
class LottiePlayer : public QWidget {
    Q_OBJECT
public:
    explicit LottiePlayer(const QString &path, QWidget *parent = nullptr);
    ~LottiePlayer() override;

    bool isLoaded() const { return bool(m_animation); }
    int frameCount() const;
    double frameRate() const;
    int currentFrame() const { return m_frame; }
    bool isPlaying() const { return m_timer.isActive(); }
    // One frame rendered at the given size (transparent outside the drawing).
    QImage renderFrame(int frame, QSize size) const;

    QSize sizeHint() const override { return {300, 300}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void step();

    std::unique_ptr<rlottie::Animation> m_animation;
    QTimer m_timer;
    int m_frame = 0;
};
