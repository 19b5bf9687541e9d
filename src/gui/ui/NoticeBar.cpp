/*
 * Shows queued notices one at a time in a bar that slides up from below the window's bottom edge.
 * post() queues an item, and showNext() starts it only when no notice is busy. When the slide-in
 * finishes, the stay timer starts; its timeout calls slideOut(). When the slide-out finishes, the
 * bar hides, emits dismissed and calls showNext() again. m_busy and m_leaving record which leg the
 * one shared animation is on, and an event filter on the window refits the bar while a notice is
 * up.
 */
#include "ui/NoticeBar.h"

#include "ui/PaintedIcon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {
constexpr int SideMargin = 20;
constexpr int BottomMargin = 30;
constexpr int Padding = 16;
constexpr int Radius = 15;
} // namespace

NoticeBar::NoticeBar(QWidget *window) : QWidget(window)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Mouse events pass through the bar to the window below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Padding, Padding, Padding, Padding);
    row->setSpacing(12);
    m_tick = new PaintedIcon(PaintedIcon::Tick, QColor(0x4C, 0xAF, 0x50), 28, this);
    m_info = new PaintedIcon(PaintedIcon::Info, QColor(0xF4, 0x43, 0x36), 28, this);
    row->addWidget(m_tick, 0, Qt::AlignVCenter);
    row->addWidget(m_info, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(this);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(16);
    titleFont.setWeight(QFont::ExtraBold);
    m_title->setFont(titleFont);
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    QFont messageFont = m_message->font();
    messageFont.setPointSize(14);
    messageFont.setWeight(QFont::Light);
    m_message->setFont(messageFont);
    for (QLabel *label : {m_title, m_message})
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    row->addLayout(texts, 1);

    m_anim = new QPropertyAnimation(this, "pos", this);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QPropertyAnimation::finished, this, [this] {
        // One animation serves both directions, so m_leaving decides whether finishing means
        // starting the stay or tearing down.
        if (!m_leaving) {
            m_stay.start();
            return;
        }
        // State is cleared before dismissed is emitted and before the next item starts, so
        // showNext() finds the bar free.
        hide();
        m_busy = false;
        m_leaving = false;
        // The title is copied first because m_current is reset before the signal is emitted.
        const QString title = m_current.title;
        m_current = {};
        emit dismissed(title);
        showNext();
    });
    m_stay.setSingleShot(true);
    m_stay.setInterval(StayMs);
    connect(&m_stay, &QTimer::timeout, this, &NoticeBar::slideOut);

    window->installEventFilter(this);
    connect(&Notices::instance(), &Notices::posted, this, &NoticeBar::post);
}

// The new stay interval applies from the timer's next start, and the slide time from the next
// animation.
void NoticeBar::setTimings(int slideMs, int stayMs)
{
    m_slideMs = slideMs;
    m_stay.setInterval(stayMs);
}

QString NoticeBar::currentTitle() const
{
    return m_title->text();
}

QString NoticeBar::currentMessage() const
{
    return m_message->text();
}

void NoticeBar::post(Notices::Kind kind, const QString &title, const QString &message)
{
    // Messages go through Notices::cut before they are queued.
    m_queue.append({kind, title, Notices::cut(message)});
    showNext();
}

void NoticeBar::showNext()
{
    // Only one notice runs at a time; the others wait in posting order.
    if (m_busy || m_queue.isEmpty())
        return;
    m_busy = true;
    m_current = m_queue.takeFirst();
    m_title->setText(m_current.title);
    m_message->setText(m_current.message);
    // An empty message hides its label, so the bar shrinks to the title.
    m_message->setVisible(!m_current.message.isEmpty());
    m_tick->setVisible(m_current.kind == Notices::Success);
    m_info->setVisible(m_current.kind == Notices::Fail);
    // The size is set before moving, because both positions depend on the bar's height.
    place();
    move(hiddenPos());
    show();
    raise();
    m_anim->stop();
    m_anim->setDuration(m_slideMs);
    m_anim->setStartValue(hiddenPos());
    m_anim->setEndValue(shownPos());
    m_anim->start();
    emit shown(m_current.title);
}

void NoticeBar::slideOut()
{
    // The slide-out starts from the current position rather than the shown one, which may have
    // changed after a resize.
    m_leaving = true;
    m_anim->stop();
    m_anim->setDuration(m_slideMs);
    m_anim->setStartValue(pos());
    m_anim->setEndValue(hiddenPos());
    m_anim->start();
}

void NoticeBar::place()
{
    // Width is the window's width less both side margins, never below zero. Height comes from
    // height-for-width so wrapped message lines fit. Example: a window 500 wide gives a bar 460
    // wide.
    const int w = qMax(0, parentWidget()->width() - 2 * SideMargin);
    const int h = layout()->hasHeightForWidth() ? layout()->heightForWidth(w) : sizeHint().height();
    resize(w, h);
}

QPoint NoticeBar::shownPos() const
{
    // Example: a window 400 high and a bar 80 high give y = 400 - 30 - 80 = 290.
    return {SideMargin, parentWidget()->height() - BottomMargin - height()};
}

QPoint NoticeBar::hiddenPos() const
{
    // Just below the window's bottom edge, out of view.
    return {SideMargin, parentWidget()->height()};
}

bool NoticeBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_busy) {
        place();
        // At rest the bar jumps straight to its shown position; mid-slide only the end point
        // moves, toward hidden if it is leaving.
        if (m_anim->state() != QAbstractAnimation::Running)
            move(shownPos());
        else
            m_anim->setEndValue(m_leaving ? hiddenPos() : shownPos());
    }
    return QWidget::eventFilter(watched, event);
}

void NoticeBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 77));
    // Translucent black rounded background, alpha 77 of 255 or about 30 %, behind the white text.
    p.drawRoundedRect(rect(), Radius, Radius);
}
