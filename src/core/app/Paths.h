#pragma once

#include <QString>

namespace Paths {
// Folder holding "lib/i18n" and "static/img": VELKOR_ASSET_DIR when set, else the
// program's folder when the assets lie beside it, else the source tree of the build.
QString assetDir();
QString asset(const QString &relative);
// The application's data folder (follows XDG_DATA_HOME on Linux); created on demand.
QString dataDir();
}
