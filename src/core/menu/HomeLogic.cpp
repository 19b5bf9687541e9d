#include "menu/HomeLogic.h"

#include "app/Log.h"
#include "app/Registry.h"
#include "menu/PageKeys.h"
#include "store/HostStorage.h"

namespace {
HomeState::PageFactory &installedFactory()
{
    static HomeState::PageFactory factory;
    return factory;
}
} // namespace

HomeLogic::HomeLogic(HostStorage *store) : m_store(store ? store : Registry::instance().find<HostStorage>()) {}

void HomeLogic::setPageFactory(HomeState::PageFactory factory)
{
    installedFactory() = std::move(factory);
}

bool HomeLogic::hasPageFactory()
{
    return bool(installedFactory());
}

void HomeLogic::onInit()
{
    // Built here rather than in the constructor: a page may look up this
    // controller, which the Registry hands out once it is constructed.
    state.buildPages(installedFactory());
    if (m_store && !m_store->hostList.isEmpty())
        state.currentPage.set(PageKeys::Hosts);
}

void HomeLogic::pageItemToTop(const QString &key)
{
    if (!PageKeys::isPage(key)) {
        qCWarning(lcUi) << "no page named" << key;
        return;
    }
    state.currentPage.set(key);
}
