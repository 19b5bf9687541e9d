#include "app/InitialBinding.h"

#include "app/Registry.h"
#include "hosts/HostsLogic.h"
#include "settings/AppearanceRestore.h"
#include "store/HostStorage.h"

QCoro::Task<HostStorage *> InitialBinding::openStore()
{
    auto &registry = Registry::instance();
    registry.lazyPut<HostStorage>();
    HostStorage *store = registry.find<HostStorage>();
    co_await store->loadSecrets();
    co_return store;
}

void InitialBinding::dependencies()
{
    auto &registry = Registry::instance();
    // 1. The store (constructed and loaded at its first lookup).
    registry.lazyPut<HostStorage>();
    HostStorage *store = registry.find<HostStorage>();

    // 2. The terminal theme.
    AppearanceRestore::restoreTheme(*store);

    // 3. Controllers, registered lazily in this order and constructed at their
    //    first lookup while the first frame is built:
    //      registry.lazyPut<HostsLogic>();
    //      registry.lazyPut<MenuLogic>();
    //      registry.lazyPut<ItermLogic>();
    //      registry.lazyPut<HomeLogic>();
    //    CONTROLLERS: add each here when its library exists.
    registry.lazyPut<HostsLogic>();

    // 4. The terminal background opacity.
    AppearanceRestore::restoreOpacity(*store);
}
