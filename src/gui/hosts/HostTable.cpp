/*
 * Builds the host table as a fixed header over either a scrolling column of HostItem rows or the
 * empty-store animation, and keeps the rows in step with HostsLogic. Five observables feed
 * scheduleRebuild: the filtered hosts, the pings, the store's host and group lists, and the
 * sidebar colour. scheduleRebuild folds any number of changes in one event-loop turn into a single
 * rebuildNow call. rebuildNow throws away every row and makes one per entry of shownHosts, so a
 * row's index is its position in that list when it was built. Header texts are kept as Chinese
 * keys and passed through I18n::t inside the callback given to I18n::bind.
 */
#include "hosts/HostTable.h"

#include "app/I18n.h"
#include "app/Paths.h"
#include "hosts/HostItem.h"
#include "hosts/HostsIcon.h"
#include "hosts/HostsLogic.h"
#include "hosts/LottieView.h"
#include "settings/Appearance.h"
#include "store/HostStorage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *headerLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("color: white; font-weight: bold; background: transparent;"));
    // An Ignored width makes each header column's width come from its layout stretch alone, so a
    // long translated title never widens its column.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Emits clicked on a left-button release over the watched widget.
class ClickFilter : public QObject {
public:
    // Parented to the target, so it is deleted along with it; it also installs itself as the
    // target's event filter and gives the target a pointing-hand cursor.
    ClickFilter(QWidget *target, std::function<void()> onClick) : QObject(target), m_onClick(std::move(onClick))
    {
        target->installEventFilter(this);
        target->setCursor(Qt::PointingHandCursor);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease)
            m_onClick();
        // Returning false passes the release on, so the watched widget still handles it too.
        return false;
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

HostTable::HostTable(HostsLogic *logic, QWidget *parent) : QWidget(parent), m_logic(logic)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Header.
    auto *header = new QWidget(this);
    header->setFixedHeight(40);
    auto *hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(12, 0, 12, 0);
    hrow->setSpacing(6);
    // Stretch factors per column, 17 in all: the last-connection column gets 3/17 of the width and
    // every other column 2/17. A null title marks the group column, which gets a title label plus
    // an add mark instead of a plain label.
    const struct { const char *zh; int stretch; } titles[] = {
        {"主机名称", 2}, {"IP地址", 2}, {"备注", 2}, {nullptr, 2}, {"Ping", 2}, {"最后连接时间", 3}, {"云同步", 2}, {"操作", 2}};
    for (const auto &t : titles) {
        if (!t.zh) {
            auto *groupHead = new QWidget(header);
            auto *grow = new QHBoxLayout(groupHead);
            grow->setContentsMargins(0, 0, 0, 0);
            grow->setSpacing(4);
            m_groupTitle = headerLabel(groupHead);
            // Set back to Preferred so the group title keeps its text width and the add mark sits
            // right after it, with the stretch taking the rest.
            m_groupTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            auto *add = new HostsIcon(HostsIcon::Add, Qt::white, 16, groupHead);
            m_addGroup = add;
            grow->addWidget(m_groupTitle);
            grow->addWidget(add);
            grow->addStretch(1);
            hrow->addWidget(groupHead, t.stretch);
            m_headers.append(m_groupTitle);
            // Clicking the group title asks for the group list and the add mark asks to add a
            // group; both only re-emit as HostTable signals.
            new ClickFilter(m_groupTitle, [this] { emit groupListRequested(); });
            connect(add, &HostsIcon::clicked, this, &HostTable::addGroupRequested);
            continue;
        }
        QLabel *label = headerLabel(header);
        // The Chinese key is kept on the label so the I18n callback below can look up its
        // translation each time it runs.
        label->setProperty("zh", QString::fromUtf8(t.zh));
        hrow->addWidget(label, t.stretch);
        m_headers.append(label);
    }
    I18n::bind(this, [this] {
        for (QLabel *label : m_headers) {
            // The group title has no stored key, so it is matched by pointer.
            if (label == m_groupTitle)
                label->setText(I18n::t(QStringLiteral("隶属分组")));
            else
                label->setText(I18n::t(label->property("zh").toString()));
        }
    });
    col->addWidget(header);

    // Rows.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A transparent scroll area, viewport and row container (matched by the object name set below)
    // let the page background show through the rows.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#hostRows { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent; setWidget below makes the scroll area its owner.
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("hostRows"));
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    // The trailing stretch keeps rows packed at the top; rebuildNow inserts rows ahead of it.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    col->addWidget(m_scroll, 1);

    // The empty list.
    m_empty = new QWidget(this);
    auto *ecol = new QVBoxLayout(m_empty);
    ecol->addStretch(1);
    m_animation = new LottieView(Paths::asset(kEmptyAnimation), m_empty);
    m_animation->setFixedSize(220, 220);
    ecol->addWidget(m_animation, 0, Qt::AlignHCenter);
    // Shown as it is.
    auto *text = new QLabel(QStringLiteral("没有主机，请在左上角输入IP快速连接或创建主机"), m_empty);
    text->setStyleSheet(QStringLiteral("color: rgba(255,255,255,70%); background: transparent;"));
    text->setAlignment(Qt::AlignCenter);
    text->setObjectName(QStringLiteral("emptyText"));
    ecol->addWidget(text, 0, Qt::AlignHCenter);
    ecol->addStretch(2);
    col->addWidget(m_empty, 1);

    HostsState &st = logic->state();
    HostStorage *store = logic->store();
    // A change in any of these five schedules one deferred rebuild.
    for (Observable *o : std::initializer_list<Observable *>{&st.filteredHosts, &st.pings, &store->hostList,
                                                            &store->groupList, &Appearance::instance().sidebarColor})
        connect(o, &Observable::changed, this, &HostTable::scheduleRebuild);
    // Builds the first rows at once rather than waiting for the event loop.
    rebuildNow();
}

// Uses isHidden rather than isVisible, so the answer holds even before the table itself is shown.
bool HostTable::showsEmptyView() const { return !m_empty->isHidden(); }

void HostTable::scheduleRebuild()
{
    // Deferred: a row may be the sender (a double click saves its host).
    if (m_pending)
        return;
    // Example: the filter and the pings change in one turn; the first call queues the timer, the
    // second returns early, and one rebuild follows.
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // A rebuildNow in between clears m_pending, so the queued call then does nothing.
        if (m_pending)
            rebuildNow();
    });
}

void HostTable::rebuildNow()
{
    m_pending = false;
    for (HostItem *row : std::as_const(m_rows)) {
        // Each row is hidden at once and deleted later, because the row whose action caused this
        // rebuild may still be running its handler; deleting it now would destroy it under that
        // call.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();

    // The empty view depends on the whole store, not the filtered list: a search with no match
    // shows the scroll area with no rows.
    const bool empty = m_logic->store()->hostList.isEmpty();
    m_empty->setVisible(empty);
    m_scroll->setVisible(!empty);
    if (empty)
        return;
    const int n = int(m_logic->shownHosts().size());
    for (int i = 0; i < n; ++i) {
        auto *row = new HostItem(m_logic, i, m_list);
        // Row i goes at layout position i, ahead of the trailing stretch.
        m_listLayout->insertWidget(i, row);
        m_rows.append(row);
    }
}
