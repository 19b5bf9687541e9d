#pragma once

#include "records/Group.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

class HostStorage;

// What the group panels do with the store: add, rename, recolour and delete
// groups, and the "全部" row. Refusals are reported as failure notices and
// leave the store unchanged.
class GroupPanelLogic : public QObject {
    Q_OBJECT
public:
    // The colours offered for a new group, blue first (chosen when the panel opens).
    static QList<quint32> colors();
    static constexpr quint32 AllGroupsColor = 0x61FFFFFF; // white at 38 %

    // Uses the Registry's HostStorage when store is null.
    explicit GroupPanelLogic(HostStorage *store = nullptr, QObject *parent = nullptr);

    // The process-wide instance (in the Registry) the panels use.
    static GroupPanelLogic *shared();

    HostStorage *store() const { return m_store; }

    // The "全部" row: not stored, empty uuid, counting every saved host.
    GroupPtr allGroupsRow() const;
    static bool isAllGroupsRow(const GroupPtr &group) { return group && group->uuid.isEmpty(); }
    // Hosts shown on a row: all hosts for "全部", else the hosts of the group.
    int hostCount(const GroupPtr &group) const;

    // Adds a group with the trimmed name; false (with a notice) when the
    // name is empty or taken.
    bool addGroup(const QString &name, quint32 color);
    // Applies a rename answer (nothing: cancelled). The empty answer and any
    // stored group's name, the group's own included, are refused.
    bool applyRename(const GroupPtr &group, const std::optional<QString> &answer);
    // Applies a picked colour (nothing: cancelled).
    bool applyColor(const GroupPtr &group, const std::optional<quint32> &color);

    // The dialogs around them (through DialogService). "全部" is refused.
    QCoro::Task<bool> rename(GroupPtr group);
    QCoro::Task<bool> recolor(GroupPtr group);
    // Asks, then deletes the group and moves its hosts to the default group.
    QCoro::Task<bool> remove(GroupPtr group);

private:
    HostStorage *m_store;
};
