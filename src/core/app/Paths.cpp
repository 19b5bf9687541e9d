/*
 * Resolves the read-only asset folder and the per-user data folder; assetDir tries the environment
 * override, then the program's folder, then the build's source tree.
 */
#include "app/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Paths {

QString assetDir()
{
    const QByteArray env = qgetenv("VELKOR_ASSET_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    // applicationDirPath needs an application object, so before one exists this step is skipped.
    if (QCoreApplication::instance()) {
        const QString besideProgram = QCoreApplication::applicationDirPath();
        if (QFileInfo::exists(besideProgram + "/lib/i18n"))
            return besideProgram;
    }
    return QStringLiteral(VELKOR_SOURCE_DIR);
}

QString asset(const QString &relative)
{
    return assetDir() + '/' + relative;
}

QString dataDir()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + "/.local/share";
    const QString dir = base + "/velkor";
    QDir().mkpath(dir);
    // Owner-only permissions are reapplied on every call, even to a folder that already existed.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

} // namespace Paths
