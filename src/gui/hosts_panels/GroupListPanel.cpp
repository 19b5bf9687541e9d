/*
 * Lists the 全部 row and then the store's groups as GroupItemWidget rows in a scroll area,
 * rebuilding the whole list whenever the store's group or host list changes. A filter request
 * calls the callback and closes the panel. A recolour request goes to the logic while the panel
 * stays open. A rename or delete request closes the panel before the logic acts.
 */
#include "hosts_panels/GroupListPanel.h"

#include "hosts_panels/GroupItemWidget.h"
#include "hosts_panels/GroupPanelLogic.h"
#include "hosts_panels/PanelChrome.h"
#include "store/HostStorage.h"

#include <QScrollArea>
#include <QVBoxLayout>

GroupListPanel::GroupListPanel(FilterFn onFilter, GroupPanelLogic *logic, QWidget *parent)
    : QWidget(parent), m_filter(std::move(onFilter)), m_logic(logic ? logic : GroupPanelLogic::shared())
{
    setObjectName(QStringLiteral("groupListPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 44, 16, 16);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *inner = new QWidget(scroll);
    m_rows = new QVBoxLayout(inner);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    scroll->setWidget(inner);
    outer->addWidget(scroll);

    HostStorage *store = m_logic->store();
    connect(&store->groupList, &Observable::changed, this, &GroupListPanel::rebuild);
    connect(&store->hostList, &Observable::changed, this, &GroupListPanel::rebuild);
    // Fills the list once; later changes arrive through the two connections above.
    rebuild();
}

QList<GroupItemWidget *> GroupListPanel::rows() const
{
    // Only GroupItemWidget items are returned, so the trailing stretch is skipped.
    return PanelChrome::rowsOf<GroupItemWidget>(m_rows);
}

void GroupListPanel::closePanel()
{
    // closeRequested is emitted before the overlay is removed, while the panel still exists.
    emit closeRequested();
    PanelChrome::close(this);
}

void GroupListPanel::rebuild()
{
    // Old rows go through deleteLater, so a rebuild started while a row is still emitting does not
    // delete that row mid-call.
    PanelChrome::clearRows(m_rows);
    QList<GroupPtr> groups{m_logic->allGroupsRow()};
    groups += m_logic->store()->groupList.items();
    for (const GroupPtr &group : groups) {
        // Only the 全部 row gets editable false, which leaves out delete, recolour and rename.
        const bool stored = !GroupPanelLogic::isAllGroupsRow(group);
        auto *row = new GroupItemWidget(group, m_logic->hostCount(group), stored, this);
        connect(row, &GroupItemWidget::filterRequested, this, [this](const QString &uuid) {
            if (m_filter)
                m_filter(uuid);
            closePanel();
        });
        connect(row, &GroupItemWidget::recolorRequested, m_logic, &GroupPanelLogic::recolor);
        // The panel closes first; the logic outlives it, so the dialogs run on.
        GroupPanelLogic *logic = m_logic;
        connect(row, &GroupItemWidget::renameRequested, this, [this, logic](GroupPtr g) {
            closePanel();
            logic->rename(std::move(g));
        });
        connect(row, &GroupItemWidget::deleteRequested, this, [this, logic](GroupPtr g) {
            closePanel();
            logic->remove(std::move(g));
        });
        m_rows->addWidget(row);
    }
    // The stretch keeps the rows packed at the top.
    m_rows->addStretch(1);
}

void GroupListPanel::paintEvent(QPaintEvent *)
{
    PanelChrome::paintBackground(this);
}
