#include "settings/AppearanceRestore.h"

#include "settings/Appearance.h"
#include "store/HostStorage.h"

void AppearanceRestore::restoreTheme(HostStorage &store)
{
    Appearance::instance().restoreTheme(store.getTheme());
}

void AppearanceRestore::restoreOpacity(HostStorage &store)
{
    Appearance &look = Appearance::instance();
    look.restoreOpacity(store.configs.object());
    // With a picture set the window colour is transparent, as it was when the
    // picture was chosen; otherwise the pages would cover the picture after a restart.
    if (!store.configs.value(QStringLiteral("bg")).toString().isEmpty())
        look.sidebarColor.set(0x00000000);
}
