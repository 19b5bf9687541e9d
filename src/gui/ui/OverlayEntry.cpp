/*
 * Covers a window with a dimming layer and centres a fixed-size, rounded box holding the given
 * content. The dim fades in through a value animation whose values are stored and repainted. An
 * event filter on the window keeps the layer and box in step with resizes, and one on the box
 * swallows mouse buttons. A press on the dim outside the box, or on the optional close button,
 * emits closeRequested; closing is left to the receiver.
 */
#include "ui/OverlayEntry.h"

#include "ui/PaintedIcon.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

OverlayEntry::OverlayEntry(QWidget *window, QWidget *content, bool closable, int height, int width)
    : QWidget(window), m_content(content)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("overlayBox"));
    m_box->setFixedSize(width, height);
    // Clicks inside the box belong to the content, never to the dim layer.
    m_box->installEventFilter(this);
    auto *layout = new QVBoxLayout(m_box);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) {
        // The content is reparented into the box, so it is deleted along with it.
        content->setParent(m_box);
        layout->addWidget(content);
    }
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width, height), BoxRadius, BoxRadius);
    // The mask clips the box and its content to the rounded shape; a polygon region has no
    // antialiasing, so the corners are stepped.
    m_box->setMask(QRegion(clip.toFillPolygon().toPolygon()));

    if (closable) {
        m_close = new QToolButton(m_box);
        m_close->setObjectName(QStringLiteral("overlayClose"));
        m_close->setAutoRaise(true);
        m_close->setCursor(Qt::PointingHandCursor);
        m_close->setFixedSize(24, 24);
        m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        auto *mark = new PaintedIcon(PaintedIcon::Close, Qt::white, 24, m_close);
        // The mark ignores the mouse so clicks reach the button beneath it.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Pins the button to the box's top-right corner, CloseInset in from both edges.
        m_close->move(width - CloseInset - m_close->width(), CloseInset);
        m_close->raise();
        connect(m_close, &QToolButton::clicked, this, &OverlayEntry::closeRequested);
    }

    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(DimOpacity);
    m_fade->setDuration(FadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_dim = v.toDouble();
        update();
    });

    window->installEventFilter(this);
    // The layer is fitted to the window before it is shown, so the first frame is already in
    // place.
    follow();
    show();
    raise();
    m_fade->start();
}

void OverlayEntry::follow()
{
    setGeometry(parentWidget()->rect());
    // Example: an 800 by 600 window and a 300 by 450 box put the box at (250, 75).
    m_box->move((width() - m_box->width()) / 2, (height() - m_box->height()) / 2);
}

bool OverlayEntry::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        follow();
    // Button events that reach the box, including ones its children ignored, are accepted here so
    // they never propagate to this layer's mousePressEvent and close it.
    if (watched == m_box && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
                             || event->type() == QEvent::MouseButtonDblClick)) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayEntry::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // Any press on the layer outside the box requests a close.
    if (!m_box->geometry().contains(event->position().toPoint()))
        emit closeRequested();
}

void OverlayEntry::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor dimColor(Qt::black);
    // m_dim runs from 0 up to DimOpacity as the fade progresses.
    dimColor.setAlphaF(float(m_dim));
    p.fillRect(rect(), dimColor);
}
