#pragma once

#include <QCoroTask>
#include <QString>

class SshConnection;

namespace ServerPath {

// The remote command that prints "0" when path is an existing directory and
// "1" otherwise (the path is passed as one quoted word).
QString testDirectoryCommand(const QString &path);

// Runs that command over the connection. True exactly when its output,
// trimmed, is "0"; false when the connection is missing or the command fails.
QCoro::Task<bool> checkServerPathExist(SshConnection *connection, QString path);

} // namespace ServerPath
