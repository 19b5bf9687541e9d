/*
 * Reads the service settings from QSettings, trims them and falls back to a built-in default when
 * the result is empty. The two base addresses also lose their trailing slashes so that paths can
 * be appended.
 */
#include "common/AppConfig.h"

#include <QSettings>

namespace {

QString read(const char *key, const QString &fallback)
{
    const QSettings settings(QStringLiteral("Velkor"), QStringLiteral("Velkor"));
    // A stored value made only of whitespace trims to empty and so counts as unset.
    const QString value = settings.value(QLatin1String(key)).toString().trimmed();
    return value.isEmpty() ? fallback : value;
}

QString withoutTrailingSlash(QString address)
{
    // Removes every trailing slash, not just one; for example "a//" becomes "a".
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace

namespace AppConfig {

QString apiBaseUrl()
{
    return withoutTrailingSlash(read(ApiBaseKey, QStringLiteral("https://api.velkor.app")));
}

QString aiBaseUrl()
{
    return withoutTrailingSlash(read(AiBaseKey, QStringLiteral("https://ai.velkor.app")));
}

QString crashReportUrl()
{
    return read(CrashReportKey, QString());
}

QString supportEmail()
{
    return read(SupportEmailKey, QStringLiteral("support@velkor.app"));
}

QString homePage()
{
    return read(HomePageKey, QStringLiteral("https://velkor.app"));
}

QString groupPictureUrl()
{
    return read(GroupPictureKey, QStringLiteral("https://velkor.app/static/group.png"));
}

} // namespace AppConfig
