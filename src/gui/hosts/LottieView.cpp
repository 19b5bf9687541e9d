/*
 * Loads a Lottie file through rlottie once and steps its frame index on a timer that runs only
 * while the widget is shown. On each paint it renders the current frame into a cached image sized
 * in device pixels. A file that fails to load leaves the widget blank and its timer idle.
 */
#include "hosts/LottieView.h"

#include "app/Log.h"

#include <QPainter>
#include <QTimer>
#include <rlottie.h>

LottieView::LottieView(const QString &path, QWidget *parent)
    : QWidget(parent), m_timer(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_animation = rlottie::Animation::loadFromFile(path.toStdString(), false);
    if (!m_animation) {
        qCWarning(lcUi) << "animation not readable:" << path;
        return;
    }
    const double rate = m_animation->frameRate();
    // One tick per frame: 30 fps gives 33 ms and 60 fps gives 16 ms; a rate of zero or less falls
    // back to 33 ms.
    m_timer->setInterval(rate > 0 ? int(1000.0 / rate) : 33);
    connect(m_timer, &QTimer::timeout, this, &LottieView::nextFrame);
}

LottieView::~LottieView() = default;

int LottieView::frameCount() const
{
    return m_animation ? int(m_animation->totalFrame()) : 0;
}

void LottieView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_animation)
        m_timer->start();
}

void LottieView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void LottieView::nextFrame()
{
    const int total = frameCount();
    if (total <= 0)
        return;
    // The frame index wraps to 0 after the last frame, so the animation loops.
    m_frame = (m_frame + 1) % total;
    update();
}

void LottieView::paintEvent(QPaintEvent *)
{
    if (!m_animation)
        return;
    const qreal dpr = devicePixelRatioF();
    const int side = qMin(width(), height());
    if (side <= 0)
        return;
    // Example: a 220 px square at ratio 2 renders 440×440 pixels. The image is reused while that
    // size holds and is cleared first because rendering draws over it.
    const QSize px(int(side * dpr), int(side * dpr));
    if (m_image.size() != px)
        m_image = QImage(px, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    rlottie::Surface surface(reinterpret_cast<uint32_t *>(m_image.bits()), size_t(px.width()), size_t(px.height()),
                             size_t(m_image.bytesPerLine()));
    m_animation->renderSync(size_t(m_frame), surface);
    m_image.setDevicePixelRatio(dpr);
    QPainter p(this);
    // The square is centred in the widget.
    p.drawImage(QPoint((width() - side) / 2, (height() - side) / 2), m_image);
}
