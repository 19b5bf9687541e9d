/*
 * Holds the crash-reporting switch. start clears the flag and returns false on both paths, so
 * isEnabled is false in every case.
 */
#include "common/CrashReporting.h"

#include "app/Log.h"

namespace {
bool g_enabled = false;
}

bool CrashReporting::start(const QString &address)
{
    g_enabled = false;
    if (address.trimmed().isEmpty()) {
        qCInfo(lcApp) << "crash reporting off (no crash-report address set)";
        return false;
    }
    qCWarning(lcApp) << "a crash-report address is set, but this build has no crash-report client; nothing is sent";
    return false;
}

bool CrashReporting::isEnabled()
{
    return g_enabled;
}
