/*
 * Gives the fixed construction order of the seven page keys; isPage is true only for these, so
 * "localhost" and "about" are not pages.
 */
#include "menu/PageKeys.h"

namespace PageKeys {

QStringList pageOrder()
{
    return {Iterm, Hosts, Codes, Login, Setting, CodeStore, Forward};
}

bool isPage(const QString &key)
{
    return pageOrder().contains(key);
}

} // namespace PageKeys
