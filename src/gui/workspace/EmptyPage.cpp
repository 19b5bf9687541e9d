/*
 * Placeholder page: a centred animation with a connect button under it, whose click is forwarded
 * as connectClicked. The button text is set through I18n::bind. There is no layout; resizeEvent
 * places both children by hand.
 */
#include "workspace/EmptyPage.h"

#include "app/I18n.h"
#include "app/Paths.h"
#include "workspace/LottiePlayer.h"

#include <QPushButton>

EmptyPage::EmptyPage(QWidget *parent) : QWidget(parent)
{
    m_animation = new LottiePlayer(Paths::asset(QStringLiteral("static/img/normal_host.json")), this);
    m_connect = new QPushButton(this);
    m_connect->setFixedSize(130, 40);
    m_connect->setCursor(Qt::PointingHandCursor);
    m_connect->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #2E7D32; border: none;"
                                            " border-radius: 6px; font-size: 14pt; }"
                                            "QPushButton:hover { background: #388E3C; }"));
    connect(m_connect, &QPushButton::clicked, this, &EmptyPage::connectClicked);
    I18n::bind(this, [this] { m_connect->setText(I18n::t(QStringLiteral("连接"))); });
}

void EmptyPage::resizeEvent(QResizeEvent *)
{
    // The animation and the button share the upper three quarters.
    const int used = height() * 3 / 4;
    const int gap = 16;
    // The animation is square. For an 800×600 page: used = 450, side = min(760, 450 − 40 − 16 −
    // 20) = 374, top = (450 − 374 − 16 − 40) / 2 = 10, and the button lands at y = 400.
    const int side = std::max(0, std::min(width() - 40, used - m_connect->height() - gap - 20));
    const int top = std::max(0, (used - side - gap - m_connect->height()) / 2);
    m_animation->setGeometry((width() - side) / 2, top, side, side);
    m_connect->move((width() - m_connect->width()) / 2, top + side + gap);
}
