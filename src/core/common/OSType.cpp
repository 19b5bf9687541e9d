/*
 * Gives the text form of the platform kind and keeps one process-wide value that start-up sets.
 * currentOSType chooses the kind at compile time from Qt's platform macros.
 */
#include "common/OSType.h"

namespace {
OSType g_osType = OSType::win;
}

QString osTypeText(OSType type)
{
    switch (type) {
    case OSType::win:
        return QStringLiteral("OSType.win");
    case OSType::macIntel:
        return QStringLiteral("OSType.macIntel");
    case OSType::linux:
        return QStringLiteral("OSType.linux");
    }
    // Reached only for a value outside the three members, which then falls back to the win text.
    return QStringLiteral("OSType.win");
}

OSType currentOSType()
{
#if defined(Q_OS_MACOS)
    return OSType::macIntel;
#elif defined(Q_OS_LINUX)
    return OSType::linux;
#else
    return OSType::win;
#endif
}

OSType osType()
{
    return g_osType;
}

void setOsType(OSType type)
{
    g_osType = type;
}
