/*
 * Checks over SSH whether a remote path is a directory by running a quoted test command and
 * reading its printed 0 or 1.
 */
#include "workspace/ServerPath.h"

#include "app/Log.h"
#include "ssh/SshConnection.h"
#include "workspace/ShellQuote.h"

#include <QPointer>

namespace ServerPath {

QString testDirectoryCommand(const QString &path)
{
    // Example: "/tmp" gives test -d '/tmp' && echo 0 || echo 1.
    return QStringLiteral("test -d ") + ShellQuote::quote(path) + QStringLiteral(" && echo 0 || echo 1");
}

QCoro::Task<bool> checkServerPathExist(SshConnection *connection, QString path)
{
    if (!connection)
        co_return false;
    const SshResult<SshExecResult> result = co_await connection->exec(testDirectoryCommand(path));
    if (!result.ok()) {
        qCDebug(lcWorkspace) << "directory check failed:" << result.error.message;
        co_return false;
    }
    // Trimming removes the newline that echo adds.
    co_return QString::fromUtf8(result.value.output).trimmed() == QLatin1String("0");
}

} // namespace ServerPath
