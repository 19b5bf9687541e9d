#pragma once

#include <QDir>
#include <QFile>

// Whether this process still has child processes (shells of closed tabs
// that are still being reaped).
inline bool hasChildProcesses()
{
    const QStringList tasks = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &t : tasks) {
        QFile f("/proc/self/task/" + t + "/children");
        if (f.open(QIODevice::ReadOnly) && !f.readAll().trimmed().isEmpty())
            return true;
    }
    return false;
}
