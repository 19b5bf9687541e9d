/*
 * One row of the hosts list for the host at a given shown index. It shows the name, address,
 * remark, group name with a coloured dot, ping, last connection time, a cloud sync icon and
 * edit/delete icons, sized by layout stretch factors. The row paints its own background, darker
 * while hovered. Edit, double-click and delete all go to HostsLogic. Delete first asks through
 * DialogService in a coroutine, and both the edit handler and that coroutine check a QPointer to
 * the logic before using it.
 */
#include "hosts/HostItem.h"

#include "app/DialogService.h"
#include "app/I18n.h"
#include "hosts/HostsIcon.h"
#include "hosts/HostsLogic.h"
#include "settings/Appearance.h"
#include "store/HostStorage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

const QString kCellStyle = QStringLiteral("color: rgba(255,255,255,70%); background: transparent;");

// An ignored horizontal size policy makes columns take their width from the stretch factors, not
// from text length. Labels do not select text.
QLabel *cell(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(kCellStyle);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setMinimumWidth(10);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QString displayName(const SSHAccount &h)
{
    // Falls back to the host address when the name is absent or empty.
    return h.name && !h.name->isEmpty() ? *h.name : h.host;
}

} // namespace

HostItem::HostItem(HostsLogic *logic, int index, QWidget *parent)
    : QWidget(parent), m_logic(logic), m_index(index), m_host(logic->shownHost(index))
{
    setFixedHeight(RowHeight);
    setAttribute(Qt::WA_Hover);
    // With no host at this index the row stays empty, though it keeps its height and hover
    // painting.
    if (!m_host)
        return;
    const SSHAccount &h = *m_host;
    HostStorage *store = logic->store();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);

    m_name = cell(displayName(h), this);
    m_address = cell(h.host, this);
    m_remark = cell(h.remark ? *h.remark : QStringLiteral("-"), this);
    row->addWidget(m_name, 2);
    row->addWidget(m_address, 2);
    row->addWidget(m_remark, 2);

    // Group: the name cut with an ellipsis, then a dot in the group's colour.
    auto *groupCell = new QWidget(this);
    auto *groupRow = new QHBoxLayout(groupCell);
    groupRow->setContentsMargins(0, 0, 0, 0);
    groupRow->setSpacing(6);
    // A group is looked up only for a non-empty UUID. With none found, the translated "ungrouped"
    // label and a transparent dot are shown.
    const GroupPtr group = h.group && !h.group->isEmpty() ? store->getGroupOneByUUID(*h.group) : nullptr;
    const QString groupName = group ? group->name : I18n::t(QStringLiteral("未分组"));
    m_group = cell(QString(), groupCell);
    m_group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The name is cut to 100 px and the label width kept within 50..100 px. Example: a 30 px name
    // gives 32, raised to 50; a long name elides to at most 100.
    const QString shownName = m_group->fontMetrics().elidedText(groupName, Qt::ElideRight, 100);
    m_group->setText(shownName);
    m_group->setFixedWidth(qBound(50, m_group->fontMetrics().horizontalAdvance(shownName) + 2, 100));
    m_group->setToolTip(groupName);
    m_dot = new QWidget(groupCell);
    m_dot->setFixedSize(10, 10);
    const QColor dotColor = group ? QColor::fromRgba(group->color) : QColor(Qt::transparent);
    // A 10 px square with a 5 px radius draws as a circle. The colour is also kept as a property,
    // like the ping colour below.
    m_dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(dotColor.name(QColor::HexArgb)));
    m_dot->setProperty("dotColor", dotColor);
    groupRow->addWidget(m_group);
    groupRow->addWidget(m_dot);
    groupRow->addStretch(1);
    groupCell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(groupCell, 2);

    const int ms = logic->state().pingOf(h.host);
    m_ping = cell(pingText(ms), this);
    m_ping->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(pingColor(ms).name(QColor::HexArgb)));
    m_ping->setProperty("pingColor", pingColor(ms));
    row->addWidget(m_ping, 2);

    m_lastTime = cell(lastTimeText(h), this);
    row->addWidget(m_lastTime, 3);

    auto *cloudCell = new QWidget(this);
    auto *cloudRow = new QHBoxLayout(cloudCell);
    cloudRow->setContentsMargins(0, 0, 0, 0);
    const QColor dim(255, 255, 255, 178);
    // syncStatus 1 shows CloudOk, 2 a smaller Spinner, and any other value CloudOff.
    switch (h.syncStatus) {
    case 1:
        m_cloud = new HostsIcon(HostsIcon::CloudOk, dim, 20, cloudCell);
        break;
    case 2:
        m_cloud = new HostsIcon(HostsIcon::Spinner, dim, 18, cloudCell);
        break;
    default:
        m_cloud = new HostsIcon(HostsIcon::CloudOff, dim, 20, cloudCell);
        break;
    }
    cloudRow->addWidget(m_cloud);
    cloudRow->addStretch(1);
    row->addWidget(cloudCell, 2);

    auto *actions = new QWidget(this);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(10);
    m_edit = new HostsIcon(HostsIcon::Edit, dim, 18, actions);
    m_edit->setToolTip(I18n::t(QStringLiteral("编辑")));
    m_delete = new HostsIcon(HostsIcon::Delete, dim, 18, actions);
    m_delete->setToolTip(I18n::t(QStringLiteral("删除")));
    actionRow->addWidget(m_edit);
    actionRow->addWidget(m_delete);
    actionRow->addStretch(1);
    row->addWidget(actions, 2);

    QPointer<HostsLogic> guard(logic);
    // m_index is read when the click happens; the call is skipped once the logic is destroyed.
    connect(m_edit, &HostsIcon::clicked, this, [this, guard] {
        if (guard)
            guard->editModel(m_index);
    });
    connect(m_delete, &HostsIcon::clicked, this, [this] { askDelete(); });
}

QString HostItem::pingText(int ms)
{
    // A negative value shows "-"; 42 shows "42 ms".
    return ms < 0 ? QStringLiteral("-") : QString::number(ms) + QStringLiteral(" ms");
}

QColor HostItem::pingColor(int ms)
{
    // 1 to 49 ms is green, 50 to 149 yellow, and 150 or more red. Zero and negative values get
    // translucent white.
    if (ms >= 1 && ms < 50)
        return QColor(0x4C, 0xAF, 0x50);
    if (ms >= 50 && ms < 150)
        return QColor(0xFF, 0xEB, 0x3B);
    if (ms >= 150)
        return QColor(0xF4, 0x43, 0x36);
    return QColor(255, 255, 255, 77);
}

QString HostItem::lastTimeText(const SSHAccount &host)
{
    if (!host.lastTime)
        return QStringLiteral("-");
    const QDateTime t = host.lastTime->time.toLocalTime();
    // The year is formatted on its own, then the rest of the local time as "-MM-dd HH:mm".
    return QString::number(t.date().year()) + t.toString(QStringLiteral("-MM-dd HH:mm"));
}

QColor HostItem::background() const
{
    if (m_hover)
        return QColor(0, 0, 0, 77);
    return QColor::fromRgba(Appearance::instance().sidebarColor());
}

QCoro::Task<void> HostItem::askDelete()
{
    if (!m_host)
        co_return;
    // After the await only these locals are used, not members of this row.
    QPointer<HostsLogic> logic(m_logic);
    const SSHAccountPtr host = m_host;
    const QString text = I18n::t(QStringLiteral("确定要删除主机吗")) + QStringLiteral(" [") + displayName(*host)
        + QStringLiteral("] ？") + QLatin1Char('\n') + I18n::t(QStringLiteral("该操作无法恢复"));
    DialogService *dialogs = DialogService::get();
    // Without a dialog service nothing is deleted.
    if (!dialogs)
        co_return;
    // The title is shown as it is.
    const bool ok = co_await dialogs->confirm(QStringLiteral("删除主机"), text, I18n::t(QStringLiteral("确定")),
                                              I18n::t(QStringLiteral("不删除")));
    if (!ok || !logic)
        co_return;
    // The list may have changed while the question was open: delete this
    // host by its current position, or nothing when it is gone.
    const int at = int(logic->shownHosts().indexOf(host));
    if (at >= 0)
        logic->removeAccount(at);
}

void HostItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), background());
}

void HostItem::enterEvent(QEnterEvent *event)
{
    // Hover is tracked through the WA_Hover attribute set in the constructor; update repaints with
    // the darker fill.
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void HostItem::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

void HostItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A left double-click opens a terminal for this host's index. The event is accepted whatever
    // the button.
    if (event->button() == Qt::LeftButton && m_logic)
        m_logic->addTermExist(m_index);
    event->accept();
}
