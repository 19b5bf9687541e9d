/*
 * Declares a widget that loops an rlottie animation and owns that animation through a unique
 * pointer.
 */
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

class QTimer;
namespace rlottie { class Animation; }

// Plays a Lottie JSON animation in a loop, scaled to fit the widget.
class LottieView : public QWidget {
    Q_OBJECT
public:
    explicit LottieView(const QString &path, QWidget *parent = nullptr);
    // Defined in the .cpp file, where rlottie::Animation is complete, so the unique_ptr can delete
    // it.
    ~LottieView() override;

    bool isLoaded() const { return bool(m_animation); }
    int frameCount() const;
    int currentFrame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void nextFrame();

    std::unique_ptr<rlottie::Animation> m_animation;
    QTimer *m_timer;
    int m_frame = 0;
    QImage m_image;
};
