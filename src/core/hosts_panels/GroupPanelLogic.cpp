/*
 * Applies the group panels' edits to HostStorage and shows the matching success or failure
 * notices. rename(), recolor() and remove() ask through DialogService, then hand the answer to
 * applyRename(), applyColor() or a deletion by name. The apply methods can also be called directly
 * with an answer. A group with an empty uuid is the synthetic "全部" row, which is never stored and
 * is refused by every editing path. Renames and recolours stamp the group's timestamp and raise
 * its version before writing it back.
 */
#include "hosts_panels/GroupPanelLogic.h"

#include "app/DialogService.h"
#include "app/I18n.h"
#include "app/Log.h"
#include "app/Notices.h"
#include "app/Registry.h"
#include "store/HostStorage.h"

#include <QDateTime>
#include <QPointer>

namespace {
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void refuseEmpty()
{
    showToastFail(I18n::t(QStringLiteral("输入不能为空")), I18n::t(QStringLiteral("请检查您分组名称是否输入")));
}

void refuseDuplicate()
{
    showToastFail(I18n::t(QStringLiteral("名称重复")), I18n::t(QStringLiteral("该分组名称已存在，请更换")));
}
} // namespace

QList<quint32> GroupPanelLogic::colors()
{
    return {0xFF2196F3, 0xFFF44336, 0xFF4CAF50, 0xFFFFEB3B, 0xFFFF9800};
}

GroupPanelLogic *GroupPanelLogic::shared()
{
    // The panels share the one instance held by the Registry rather than each making their own.
    Registry::instance().lazyPut<GroupPanelLogic>();
    return Registry::instance().find<GroupPanelLogic>();
}

GroupPanelLogic::GroupPanelLogic(HostStorage *store, QObject *parent)
    : QObject(parent), m_store(store ? store : Registry::instance().find<HostStorage>())
{
    Q_ASSERT(m_store);
}

GroupPtr GroupPanelLogic::allGroupsRow() const
{
    // Built fresh on each call, so its count is the number of stored hosts at that moment. The
    // empty uuid is what marks it as this row.
    return std::make_shared<Group>(I18n::t(QStringLiteral("全部")), AllGroupsColor, int(m_store->hostList.size()),
                                   RecordJson::LocalTime::now(), QString());
}

int GroupPanelLogic::hostCount(const GroupPtr &group) const
{
    if (!group)
        return 0;
    // The "全部" row carries its count in the record, while a stored group asks the store for its
    // count each time.
    return group->uuid.isEmpty() ? group->hostCount : m_store->getGroupsHostCount(group->uuid);
}

bool GroupPanelLogic::addGroup(const QString &name, quint32 color)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        refuseEmpty();
        return false;
    }
    // The duplicate check uses the trimmed name: "  Work " is stored as "Work" and is refused if
    // "Work" already exists.
    if (m_store->getGroupOne(trimmed)) {
        refuseDuplicate();
        return false;
    }
    auto group = std::make_shared<Group>(trimmed, color, 0, RecordJson::LocalTime::now(), RecordJson::newUuid(),
                                         nowMs(), false);
    // A new group starts at version 0; each rename or recolour raises it by one.
    group->version = 0;
    m_store->storageGroup(group);
    qCInfo(lcHosts) << "group added" << group->uuid;
    showToastSuccess(I18n::t(QStringLiteral("添加成功")),
                     I18n::t(QStringLiteral("新的分组")) + QStringLiteral(":") + trimmed + I18n::t(QStringLiteral("已被添加")));
    return true;
}

bool GroupPanelLogic::applyRename(const GroupPtr &group, const std::optional<QString> &answer)
{
    // An empty optional means the dialog was cancelled, so this returns false without a notice.
    if (!answer || isAllGroupsRow(group))
        return false;
    // Not trimmed: a name of spaces is a name.
    const QString name = *answer;
    if (name.isEmpty()) {
        refuseEmpty();
        return false;
    }
    // The group's own current name is found here too, so renaming a group to the name it already
    // has is refused as a duplicate.
    if (m_store->getGroupOne(name)) {
        refuseDuplicate();
        return false;
    }
    // The old name is kept for the notice before the record is overwritten.
    const QString old = group->name;
    group->name = name;
    group->timestamp = nowMs();
    group->version += 1;
    // The record is the listed object, so the store finds it under its new name in place.
    m_store->storageGroup(group);
    showToastSuccess(I18n::t(QStringLiteral("修改成功")),
                     I18n::t(QStringLiteral("分组")) + QStringLiteral(": ") + old + QStringLiteral(" ")
                         + I18n::t(QStringLiteral("已被更名为")) + QStringLiteral(": ") + name);
    return true;
}

bool GroupPanelLogic::applyColor(const GroupPtr &group, const std::optional<quint32> &color)
{
    // Colours have no uniqueness rule; only a cancel and the "全部" row are refused.
    if (!color || isAllGroupsRow(group))
        return false;
    group->color = *color;
    group->timestamp = nowMs();
    group->version += 1;
    m_store->storageGroup(group);
    return true;
}

QCoro::Task<bool> GroupPanelLogic::rename(GroupPtr group)
{
    DialogService *dialogs = DialogService::get();
    if (!dialogs || isAllGroupsRow(group))
        co_return false;
    // This object may be deleted while the dialog is open, and self becomes null if it is. The
    // group stays alive through the shared pointer passed by value.
    QPointer<GroupPanelLogic> self(this);
    const auto answer = co_await dialogs->askText(I18n::t(QStringLiteral("分组修改")),
                                                  I18n::t(QStringLiteral("请输入新的分组名称")),
                                                  I18n::t(QStringLiteral("新的分组名称")), false, group->name);
    co_return self && self->applyRename(group, answer);
}

QCoro::Task<bool> GroupPanelLogic::recolor(GroupPtr group)
{
    DialogService *dialogs = DialogService::get();
    if (!dialogs || isAllGroupsRow(group))
        co_return false;
    QPointer<GroupPanelLogic> self(this);
    const auto color = co_await dialogs->pickColor(I18n::t(QStringLiteral("重设分组颜色")), group->color);
    co_return self && self->applyColor(group, color);
}

QCoro::Task<bool> GroupPanelLogic::remove(GroupPtr group)
{
    DialogService *dialogs = DialogService::get();
    if (!dialogs || isAllGroupsRow(group))
        co_return false;
    QPointer<GroupPanelLogic> self(this);
    const QString text = I18n::t(QStringLiteral("确定要删除分组吗")) + QStringLiteral(" [") + group->name
        + QStringLiteral("] ？") + I18n::t(QStringLiteral("删除后该分组下主机将移至默认分组")) + QStringLiteral("\n")
        + I18n::t(QStringLiteral("该操作无法恢复")) + QStringLiteral("！");
    const bool ok = co_await dialogs->confirm(I18n::t(QStringLiteral("删除分组")), text, I18n::t(QStringLiteral("确定")),
                                              I18n::t(QStringLiteral("不删除")));
    if (!ok || !self)
        co_return false;
    // Marked only once the deletion is certain: a cancelled question leaves
    // the listed record as it was, so a later write of the list cannot carry
    // a deletion mark for a group that stays.
    group->isSyn = true;
    group->timestamp = nowMs();
    // The store finds the group by its current name.
    self->m_store->deleteGroupByName(group->name);
    qCInfo(lcHosts) << "group deleted" << group->uuid;
    co_return true;
}
