/*
 * Draws one group row and turns mouse input into requests. A plain click filters by the group's
 * uuid at once. On a stored group's name text, the filter waits one double-click interval on
 * m_singleClick, so a double click can cancel it and ask for a rename. m_pressed pairs a press
 * with its release, and m_hover picks the background shade.
 */
#include "hosts_panels/GroupItemWidget.h"

#include "app/I18n.h"
#include "hosts_panels/ColorDot.h"
#include "hosts_panels/SvgIcon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

GroupItemWidget::GroupItemWidget(GroupPtr group, int hostCount, bool editable, QWidget *parent)
    : QWidget(parent), m_group(std::move(group)), m_editable(editable)
{
    setObjectName(QStringLiteral("groupItem"));
    setFixedHeight(RowHeight);
    setCursor(Qt::PointingHandCursor);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 10, 6);
    row->setSpacing(12);
    m_dot = new ColorDot(m_group->color, 22, this);
    row->addWidget(m_dot);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = new QLabel(m_group->name, this);
    m_name->setStyleSheet(QStringLiteral("color: white; background: transparent; font-weight: bold;"));
    // The translated count label, a colon and hostCount: 3 hosts show the label followed by ": 3".
    m_count = new QLabel(I18n::t(QStringLiteral("主机数量")) + QStringLiteral(": ") + QString::number(hostCount), this);
    m_count->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150); background: transparent;"));
    texts->addWidget(m_name);
    texts->addWidget(m_count);
    row->addLayout(texts, 1);

    if (m_editable) {
        m_delete = new QToolButton(this);
        m_delete->setObjectName(QStringLiteral("groupDelete"));
        m_delete->setIcon(QIcon(SvgIcon::pixmap(QStringLiteral("panels/delete.svg"), 18, devicePixelRatioF())));
        m_delete->setIconSize(QSize(18, 18));
        m_delete->setAutoRaise(true);
        m_delete->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                               "QToolButton:hover { background: rgba(244,67,54,90); border-radius: 4px; }"));
        row->addWidget(m_delete);
        connect(m_delete, &QToolButton::clicked, this, [this] { emit deleteRequested(m_group); });
        connect(m_dot, &ColorDot::clicked, this, [this] { emit recolorRequested(m_group); });
    } else {
        // The "全部" row is no stored group: its circle is not a recolour control.
        m_dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // A click on the name waits for a possible second click (which renames).
    m_singleClick.setSingleShot(true);
    m_singleClick.setInterval(QApplication::doubleClickInterval());
    connect(&m_singleClick, &QTimer::timeout, this, [this] { emit filterRequested(m_group->uuid); });
}

bool GroupItemWidget::onName(const QPoint &pos) const
{
    // The text itself, not the whole width the label is given.
    return m_editable && QRect(m_name->geometry().topLeft(), m_name->sizeHint()).contains(pos);
}

void GroupItemWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_hover ? QColor(0, 0, 0, 90) : QColor(255, 255, 255, 10));
    // The 2 px inset at top and bottom keeps neighbouring rows visibly apart.
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 8, 8);
}

void GroupItemWidget::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void GroupItemWidget::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

void GroupItemWidget::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms the next release as a click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void GroupItemWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // A click needs a left press followed by a left release inside the row, so releasing outside
    // cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(pos);
    m_pressed = false;
    event->accept();
    if (!click)
        return;
    if (onName(pos))
        m_singleClick.start();
    else
        emit filterRequested(m_group->uuid);
}

void GroupItemWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // This override does not set m_pressed, so the release after a double click is not taken as
    // another click.
    event->accept();
    if (event->button() != Qt::LeftButton || !onName(event->position().toPoint()))
        return;
    // Cancels the filter queued by the first click, so a double click only renames.
    m_singleClick.stop();
    emit renameRequested(m_group);
}
