/*
 * Maps a page key to a newly built page object, choosing among the pages the build flags compile
 * in and falling back to a PlaceholderPage for any other key.
 */
#include "menu/HomePages.h"

#include "menu/PlaceholderPage.h"
#include "menu/HomeLogic.h"
#include "menu/PageKeys.h"

#ifdef VELKOR_MENU_WITH_HOSTS_PAGE
#include "hosts/HostsPage.h"
#endif
#ifdef VELKOR_MENU_WITH_WORKSPACE_PAGE
#include "workspace/ItermPage.h"
#endif

namespace HomePages {

QObject *create(const QString &key)
{
#ifdef VELKOR_MENU_WITH_HOSTS_PAGE
    if (key == PageKeys::Hosts)
        return new HostsPage();
#endif
#ifdef VELKOR_MENU_WITH_WORKSPACE_PAGE
    if (key == PageKeys::Iterm)
        return new ItermPage();
#endif
    return new PlaceholderPage(key);
}

void install()
{
    if (!HomeLogic::hasPageFactory())
        HomeLogic::setPageFactory(&HomePages::create);
}

} // namespace HomePages
