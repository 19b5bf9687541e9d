#include "menu/VelkorLogo.h"

#include "settings/Appearance.h"

#include <QPainter>
#include <QVariantAnimation>

VelkorLogo::VelkorLogo(QWidget *parent) : QWidget(parent), m_turn(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("velkorLogo"));
    // Room for the bar in any orientation, plus the line's ends.
    setFixedSize(44, 44);
    setAttribute(Qt::WA_TranslucentBackground);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(90.0);
    m_turn->setDuration(TurnMs);
    m_turn->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toReal();
        update();
    });
    connect(&Appearance::instance().sidebarColor, &Observable::changed, this, qOverload<>(&QWidget::update));
}

void VelkorLogo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_turn->start();
    }
}

void VelkorLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(m_angle);

    const QRectF bar(-BarWidth / 2.0, -BarHeight / 2.0, BarWidth, BarHeight);
    p.fillRect(bar, Qt::white);

    // From beyond the right edge at 35 % of the height to beyond the left edge
    // at 65 %, each end pushed out by 30 % of the bar's width both ways.
    const qreal out = 0.3 * BarWidth;
    const QPointF from(bar.right() + out, bar.top() + 0.35 * BarHeight - out);
    const QPointF to(bar.left() - out, bar.top() + 0.65 * BarHeight + out);
    QPen pen(QColor::fromRgba(Appearance::instance().sidebarColor()), 3);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(from, to);
}
