/*
 * Opens each panel as a new widget in the overlay of context, at that panel's fixed height and
 * width. install puts a PanelHooks into the Registry as the HostsPanelHooks that the hosts page
 * asks for.
 */
#include "hosts_panels/HostsPanels.h"

#include "app/Registry.h"
#include "hosts_panels/AddGroupWidget.h"
#include "hosts_panels/GroupListPanel.h"
#include "hosts_panels/PanelHooks.h"
#include "hosts_panels/SecureListPage.h"
#include "ui/OverlayService.h"

namespace HostsPanels {

void openGroupList(QWidget *context, std::function<void(const QString &)> onFilter)
{
    // The panel is given no logic, so it falls back to the shared GroupPanelLogic.
    OverlayService::instance().showOverlay(context, new GroupListPanel(std::move(onFilter)), true, GroupListHeight,
                                           GroupListWidth);
}

void openAddGroup(QWidget *context)
{
    OverlayService::instance().showOverlay(context, new AddGroupWidget, true, AddGroupHeight, AddGroupWidth);
}

void openKeyList(QWidget *context, std::function<void(const QString &)> onSelect)
{
    OverlayService::instance().showOverlay(context, new SecureListPage(std::move(onSelect)), true, KeyListHeight,
                                           KeyListWidth);
}

void install()
{
    Registry::instance().put<HostsPanelHooks>(new PanelHooks);
}

} // namespace HostsPanels
