#pragma once

class MenuLogic;

// Connects the menu to the controllers of the other parts present in this
// build: the hosts controller's tab and page requests, the workspace's page
// requests and the local terminal entry.
namespace PartLinks {
// Before the pages are built: registers the controllers this build has.
void registerControllers();
// After the pages are built: connects their requests to menu.
void connect(MenuLogic *menu);
}
