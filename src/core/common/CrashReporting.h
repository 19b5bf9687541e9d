#pragma once

#include <QString>

// Crash reporting is a setting: with no crash-report address (the default) it
// is off and nothing leaves the machine. This build carries no crash-report
// client, so a configured address is only noted in the log.
class CrashReporting {
public:
    // Starts crash reporting for the address; true when reports would be sent.
    static bool start(const QString &address);
    static bool isEnabled();
};
