/*
 * Loads a Lottie animation with rlottie and loops it. A timer, started on show and stopped on
 * hide, advances the frame index, and each paint renders that frame into an image sized to the
 * widget in device pixels. Without a loaded animation the frame count and rate are 0, the timer
 * never starts and nothing is painted.
 */
#include "workspace/LottiePlayer.h"

#include "app/Log.h"

#include <QPainter>
#include <rlottie.h>

LottiePlayer::LottiePlayer(const QString &path, QWidget *parent) : QWidget(parent)
{
    m_animation = rlottie::Animation::loadFromFile(path.toStdString());
    if (!m_animation)
        qCWarning(lcUi) << "animation not readable:" << path;
    const double rate = frameRate();
    // A rate of 30 fps gives int(33.3) = 33 ms; a rate of 0, as when nothing loaded, also falls
    // back to 33 ms.
    m_timer.setInterval(rate > 0 ? int(1000.0 / rate) : 33);
    connect(&m_timer, &QTimer::timeout, this, &LottiePlayer::step);
}

LottiePlayer::~LottiePlayer() = default;

int LottiePlayer::frameCount() const
{
    return m_animation ? int(m_animation->totalFrame()) : 0;
}

double LottiePlayer::frameRate() const
{
    return m_animation ? m_animation->frameRate() : 0;
}

QImage LottiePlayer::renderFrame(int frame, QSize size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!m_animation || size.isEmpty())
        return image;
    // The surface writes straight into the image's pixel buffer, and bytesPerLine is passed as the
    // stride so any row padding is respected.
    rlottie::Surface surface(reinterpret_cast<uint32_t *>(image.bits()), size_t(size.width()), size_t(size.height()),
                             size_t(image.bytesPerLine()));
    m_animation->renderSync(size_t(frame), surface, true);
    return image;
}

void LottiePlayer::paintEvent(QPaintEvent *)
{
    if (!m_animation)
        return;
    const qreal dpr = devicePixelRatioF();
    // Rendered at physical size: a 300×300 widget at ratio 2 gives a 600×600 image, and the ratio
    // set on the image draws it back into 300×300 logical pixels.
    QImage image = renderFrame(m_frame, (QSizeF(size()) * dpr).toSize());
    image.setDevicePixelRatio(dpr);
    QPainter p(this);
    p.drawImage(QPoint(0, 0), image);
}

void LottiePlayer::showEvent(QShowEvent *)
{
    // A single-frame animation is painted once and needs no timer.
    if (m_animation && frameCount() > 1)
        m_timer.start();
}

void LottiePlayer::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

void LottiePlayer::step()
{
    const int n = frameCount();
    if (n > 0)
        m_frame = (m_frame + 1) % n;
    update();
}
