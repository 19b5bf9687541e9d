/*
 * Runs the startup steps in order: lazy registrations and the page factory must exist before
 * MenuPage resolves MenuLogic.
 */
#include "menu/MainView.h"

#include "app/Registry.h"
#include "app/Velkor.h"
#include "menu/HomeLogic.h"
#include "menu/HomePage.h"
#include "menu/HomePages.h"
#include "menu/MenuLogic.h"
#include "menu/MenuPage.h"

#include "menu/PartLinks.h"
#include "hosts_panels/HostsPanels.h"

namespace MainView {

void attach(Velkor *window)
{
    auto &registry = Registry::instance();
    registry.lazyPut<MenuLogic>();
    registry.lazyPut<HomeLogic>();
    PartLinks::registerControllers();
    HostsPanels::install();
    HomePages::install();

    // The column's lookup of MenuLogic builds HomeLogic and every page.
    auto *column = new MenuPage();
    MenuLogic *menu = column->menu();
    PartLinks::connect(menu);
    window->setLeftContent(column);
    // The page area gets the column's HomeLogic, so column and pages follow the same current page.
    window->setRightContent(new HomePage(menu->home()));
}

} // namespace MainView
