/*
 * Supplies the hosts page with new panels wired to static callbacks, which look up the Registry's
 * HostsLogic on each call.
 */
#include "hosts_panels/PanelHooks.h"

#include "app/Registry.h"
#include "hosts/HostsLogic.h"
#include "hosts_panels/AddGroupWidget.h"
#include "hosts_panels/GroupListPanel.h"
#include "hosts_panels/SecureListPage.h"

QWidget *PanelHooks::createGroupList()
{
    return new GroupListPanel(&PanelHooks::filterGroup);
}

QWidget *PanelHooks::createAddGroupForm()
{
    return new AddGroupWidget;
}

QWidget *PanelHooks::createSecureList()
{
    return new SecureListPage(&PanelHooks::selectKey);
}

void PanelHooks::filterGroup(const QString &uuid)
{
    // Does nothing when no HostsLogic is registered.
    if (auto *hosts = Registry::instance().find<HostsLogic>())
        hosts->filterGroup(uuid);
}

void PanelHooks::selectKey(const QString &uuid)
{
    // The chosen key goes into the hosts state's selectedKeyUuid value.
    if (auto *hosts = Registry::instance().find<HostsLogic>())
        hosts->state().selectedKeyUuid.set(uuid);
}
