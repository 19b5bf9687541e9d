/*
 * Links the menu to the hosts and workspace controllers when the build includes them, in two
 * phases. registerControllers only puts lazy registrations into the Registry; connect later looks
 * each one up, routes its page requests to MenuLogic's showTerminal and showHosts, hands the menu
 * a local terminal opener, and forwards the hosts controller's open-tab requests to the workspace.
 */
#include "menu/PartLinks.h"

#include "app/Registry.h"
#include "menu/MenuLogic.h"

#include <QObject>

#ifdef VELKOR_MENU_WITH_HOSTS_LOGIC
#include "hosts/HostsLogic.h"
#endif
#ifdef VELKOR_MENU_WITH_WORKSPACE_LOGIC
#include "workspace/ItermLogic.h"
#endif

namespace PartLinks {

void registerControllers()
{
    // maybe_unused because with neither flag defined the reference is never used.
    [[maybe_unused]] auto &registry = Registry::instance();
#ifdef VELKOR_MENU_WITH_HOSTS_LOGIC
    registry.lazyPut<HostsLogic>();
#endif
#ifdef VELKOR_MENU_WITH_WORKSPACE_LOGIC
    registry.lazyPut<ItermLogic>();
#endif
}

void connect(MenuLogic *menu)
{
    [[maybe_unused]] auto &registry = Registry::instance();
#ifdef VELKOR_MENU_WITH_HOSTS_LOGIC
    if (HostsLogic *hosts = registry.find<HostsLogic>()) {
        QObject::connect(hosts, &HostsLogic::showTerminalRequested, menu, &MenuLogic::showTerminal);
        // "本地终端" opens through the hosts controller, which then asks for the terminal page.
        menu->setLocalTerminalOpener([hosts] { hosts->addLocalTerm(); });
#ifdef VELKOR_MENU_WITH_WORKSPACE_LOGIC
        // The tab forwarding is wired only when both parts are built and both controllers are
        // found.
        if (ItermLogic *iterm = registry.find<ItermLogic>())
            QObject::connect(hosts, &HostsLogic::openTermRequested, iterm,
                             [iterm](SSHAccountPtr account, QString wantedName, bool isLocal) {
                                 iterm->openTab(std::move(account), wantedName, isLocal);
                             });
#endif
    }
#endif
#ifdef VELKOR_MENU_WITH_WORKSPACE_LOGIC
    if (ItermLogic *iterm = registry.find<ItermLogic>()) {
        QObject::connect(iterm, &ItermLogic::showHostsRequested, menu, &MenuLogic::showHosts);
        QObject::connect(iterm, &ItermLogic::showTerminalRequested, menu, &MenuLogic::showTerminal);
    }
#endif
    // With neither flag defined, menu has no other use in this function.
    Q_UNUSED(menu);
}

} // namespace PartLinks
