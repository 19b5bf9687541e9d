/*
 * Keeps one tab's remote working directory up to date from the cd commands typed into it.
 * processCommand pulls the cd argument out of a line and starts updateCurrentDirectory. That
 * coroutine reads the stored directory from the shared session information map and resolves the
 * argument against it; for "~" forms it first gets the home directory over SFTP and caches it. It
 * then asks the server whether the result is a directory, and only then writes it back and emits
 * directoryChanged. After each suspension a QPointer check stops the work if the tracker was
 * deleted while the server answered.
 */
#include "workspace/DirectoryTracker.h"

#include "app/Log.h"
#include "app/Observable.h"
#include "session/MyTerm.h"
#include "ssh/SftpClient.h"
#include "terminal/TerminalEmulator.h"
#include "workspace/DirectoryPath.h"
#include "workspace/ServerPath.h"

#include <QJsonObject>

namespace {
const QString kCurrentDirectory = QStringLiteral("currentDirectory");
}

DirectoryTracker::DirectoryTracker(MyTerm *term, QString tabName, RxMap *sessionInfo, QObject *parent)
    : QObject(parent), m_term(term), m_tabName(std::move(tabName)), m_sessionInfo(sessionInfo)
{
}

QString DirectoryTracker::currentLine(const TerminalEmulator &terminal)
{
    // Trailing blank rows are dropped by the trim, so with rows "a", "$ cd x", "" the text becomes
    // "a\n$ cd x" and the last piece, "$ cd x", is returned.
    QString all;
    for (int i = 0; i < terminal.lineCount(); ++i) {
        all += terminal.lineText(i);
        all += QLatin1Char('\n');
    }
    const QString trimmed = all.trimmed();
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('\n')) + 1);
}

void DirectoryTracker::processCommand(const QString &line)
{
    const std::optional<QString> arg = DirectoryPath::cdArgument(line);
    if (arg)
        updateCurrentDirectory(*arg);
}

QCoro::Task<void> DirectoryTracker::updateCurrentDirectory(QString arg)
{
    if (!m_sessionInfo || !m_term)
        co_return;
    const QJsonValue info = m_sessionInfo->value(m_tabName);
    // An entry without a string directory means nothing is tracked yet, so the argument is
    // ignored.
    if (!info.isObject() || !info.toObject().value(kCurrentDirectory).isString())
        co_return;
    const QString current = info.toObject().value(kCurrentDirectory).toString();

    QPointer<DirectoryTracker> self(this);
    QString home;
    // The home directory is fetched only for "~" and "~/..."; for other arguments home stays
    // empty.
    if (arg == QLatin1String("~") || arg.startsWith(QLatin1String("~/"))) {
        home = co_await homeDirectory();
        if (!self)
            co_return;
    }
    const QString path = DirectoryPath::resolve(current, arg, home);

    // The directory is stored only when the server confirms it, so a cd to a missing path leaves
    // the stored value as it was.
    const bool exists = co_await ServerPath::checkServerPathExist(m_term->sshClient(), path);
    if (!self || !exists || !m_sessionInfo)
        co_return;
    // The entry may have gone while the server answered (tab closed).
    const QJsonValue now = m_sessionInfo->value(m_tabName);
    if (!now.isObject())
        co_return;
    // The map holds whole JSON objects, so the object is copied, changed and inserted again,
    // keeping its other fields.
    QJsonObject copy = now.toObject();
    copy.insert(kCurrentDirectory, path);
    m_sessionInfo->insert(m_tabName, copy);
    qCDebug(lcWorkspace) << "directory of" << m_tabName << "is now" << path;
    emit directoryChanged(path);
}

QCoro::Task<QString> DirectoryTracker::homeDirectory()
{
    // A cached home is returned without asking again; with no session the empty string comes back.
    if (!m_home.isEmpty() || !m_term)
        co_return m_home;
    QPointer<SftpClient> sftp = m_term->sshFtp();
    if (!sftp)
        co_return QString();
    QPointer<DirectoryTracker> self(this);
    const SshResult<QString> home = co_await sftp->realPath(QStringLiteral("."));
    if (!self)
        co_return QString();
    // Only an absolute path is accepted; on failure nothing is cached, so the next "~" asks again.
    if (!home.ok() || !home.value.startsWith(QLatin1Char('/'))) {
        qCDebug(lcWorkspace) << "home directory of" << m_tabName << "not known:" << home.error.message;
        co_return QString(); // asked again at the next need
    }
    m_home = home.value;
    co_return m_home;
}
