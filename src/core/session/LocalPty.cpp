/*
 * Runs a child process on a fresh pseudo-terminal and moves its bytes to and from Qt signals.
 * start forks through forkpty and then watches the non-blocking master descriptor with socket
 * notifiers. Reads are emitted as output, and writes are queued in m_pendingWrite and flushed
 * whenever the descriptor is writable. The child's exit is found either through a pidfd notifier
 * or, without one, by retrying waitpid after end of file. finished goes out only once the child is
 * reaped and the master has reached end of file. A child still alive when its LocalPty is
 * destroyed is handed to an OrphanReaper, which kills it and reaps it later.
 */
#include "session/LocalPty.h"

#include "app/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// Returns a descriptor that becomes readable when pid exits, or -1 with errno set (ENOSYS where
// the headers lack the syscall). Callers treat -1 as having no exit events.
int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    errno = ENOSYS;
    return -1;
#endif
}

// Maps a waitpid status to a shell-style code. A normal exit gives its own code, and a signal
// gives 128 plus its number, so SIGKILL (9) gives 137. Anything else, such as a stopped child,
// gives -1.
int statusToCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Waits for a child that outlived its LocalPty and reaps it, so no zombie stays.
class OrphanReaper : public QObject {
public:
    // Has no parent and owns pidfd from here on, closing it in the destructor. It lives until reap
    // sees the child gone and calls deleteLater. After graceMs the child gets SIGKILL. With a
    // pidfd, the exit notifier wakes reap, and the 1000 ms timer only backs it up.
    OrphanReaper(pid_t pid, int pidfd, int graceMs) : m_pid(pid), m_pidfd(pidfd)
    {
        if (m_pidfd >= 0) {
            auto *n = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
            connect(n, &QSocketNotifier::activated, this, [this] { reap(); });
        }
        m_kill.setSingleShot(true);
        connect(&m_kill, &QTimer::timeout, this, [this] {
            ::kill(m_pid, SIGKILL);
            // Without a pidfd there is no exit event: a killed child is gone promptly.
            QTimer::singleShot(m_pidfd >= 0 ? 1000 : 50, this, [this] { reap(); });
        });
        m_kill.start(graceMs);
    }
    ~OrphanReaper() override
    {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }

private:
    // WNOHANG keeps the event loop from blocking. ECHILD means the pid is no longer our child,
    // which also ends the watch. An early wake-up while the kill timer is pending is left to that
    // timer. After the timer has fired, the check repeats every 100 ms until the child is gone.
    void reap()
    {
        int status = 0;
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid || (r < 0 && errno == ECHILD))
            deleteLater();
        else if (!m_kill.isActive())
            QTimer::singleShot(100, this, [this] { reap(); });
    }
    pid_t m_pid;
    int m_pidfd;
    QTimer m_kill;
};

} // namespace

LocalPty::LocalPty(QObject *parent) : QObject(parent) {}

// A child that cannot be reaped right now gets SIGHUP, and its pidfd moves to an OrphanReaper.
// m_pidfd is set to -1 so the close below leaves that descriptor alone. The exit notifier on it is
// deleted first, so this object watches nothing it no longer owns. The second closeMaster is a
// no-op once the master is closed.
LocalPty::~LocalPty()
{
    if (m_pid > 0 && !m_reaped && !tryReap()) {
        ::kill(m_pid, SIGHUP);
        closeMaster();
        int pidfd = m_pidfd;
        m_pidfd = -1;
        delete m_exitNotifier;
        m_exitNotifier = nullptr;
        new OrphanReaper(m_pid, pidfd, 2000);
    }
    closeMaster();
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

// zsh is taken from PATH. The passwd entry and $SHELL must name absolute, executable files, so an
// empty or relative value is skipped. /bin/sh is returned without any check.
QString LocalPty::defaultShell()
{
    const QString zsh = QStandardPaths::findExecutable(QStringLiteral("zsh"));
    if (!zsh.isEmpty())
        return zsh;
    auto usable = [](const QString &path) {
        const QFileInfo fi(path);
        return !path.isEmpty() && fi.isAbsolute() && fi.isFile() && fi.isExecutable();
    };
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_shell) {
        const QString shell = QString::fromLocal8Bit(pw->pw_shell);
        if (usable(shell))
            return shell;
    }
    const QString envShell = qEnvironmentVariable("SHELL");
    if (usable(envShell))
        return envShell;
    return QStringLiteral("/bin/sh");
}

QStringList LocalPty::shellEnvironment(const QProcessEnvironment &from)
{
    // Anything else in from, including its own TERM and LANG, is left out. start passes this list
    // to execve as the child's whole environment.
    QStringList env{QStringLiteral("TERM=xterm-256color"), QStringLiteral("LANG=en_US.UTF-8")};
    static const char *const passed[] = {"LOGNAME", "USER", "DISPLAY", "LC_TYPE", "HOME", "PATH"};
    for (const char *name : passed) {
        const QString key = QString::fromLatin1(name);
        if (from.contains(key))
            env << key + QLatin1Char('=') + from.value(key);
    }
    return env;
}

bool LocalPty::start(const QString &program, const QStringList &args, const QStringList &env, int cols, int rows)
{
    // A LocalPty runs at most one child. m_pid stays set after that child exits, so a second start
    // always fails.
    if (m_pid > 0) {
        m_error = QStringLiteral("already started");
        return false;
    }
    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls are made.
    const QByteArray path = QFile::encodeName(program);
    // argv[0] is the program's file name, not its path. argStore and envStore own the bytes that
    // argv and envp point into, so they must outlive execve. The pointers are taken only after all
    // push_backs, so no reallocation moves them.
    std::vector<QByteArray> argStore;
    argStore.push_back(QFile::encodeName(QFileInfo(program).fileName()));
    for (const QString &a : args)
        argStore.push_back(a.toLocal8Bit());
    std::vector<QByteArray> envStore;
    for (const QString &e : env)
        envStore.push_back(e.toLocal8Bit());
    std::vector<char *> argv, envp;
    for (auto &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    winsize ws{};
    // Clamped to 1..65535 because the winsize fields are unsigned short. For example, cols 0
    // becomes 1 and 70000 becomes 65535.
    ws.ws_col = static_cast<unsigned short>(qBound(1, cols, 0xffff));
    ws.ws_row = static_cast<unsigned short>(qBound(1, rows, 0xffff));

    // Signals stay blocked across the fork: one arriving before the child has
    // reset its handlers would otherwise run this process's handlers there.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    // errno is saved at once because pthread_sigmask below may change it.
    const int forkErrno = errno;
    if (pid != 0)
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (pid < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(forkErrno));
        return false;
    }
    if (pid == 0) {
        // In the child, every handler returns to its default and the mask is cleared, so the
        // program starts with ordinary signal behaviour. Descriptors from 3 upward are then
        // closed, so only the slave's stdin, stdout and stderr are inherited. Exit code 127
        // reports a failed execve.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int s = 1; s < NSIG; ++s)
            sigaction(s, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        ::close_range(3, ~0U, 0);
        ::execve(path.constData(), argv.data(), envp.data());
        ::_exit(127);
    }

    // The non-blocking master lets the read and write loops stop at EAGAIN instead of stalling the
    // event loop. FD_CLOEXEC keeps the master out of later children of this process.
    m_pid = pid;
    m_master = master;
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &LocalPty::onReadable);
    // Enabled only while m_pendingWrite holds bytes. Otherwise it would fire continually on an
    // idle, writable descriptor.
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &LocalPty::onWritable);

    // Without a pidfd, m_exitNotifier stays null and the exit is found in onReadable after end of
    // file.
    m_pidfd = openPidfd(pid);
    if (m_pidfd >= 0) {
        ::fcntl(m_pidfd, F_SETFD, FD_CLOEXEC);
        m_exitNotifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
        connect(m_exitNotifier, &QSocketNotifier::activated, this, &LocalPty::onChildExited);
    } else {
        qCInfo(lcTerm) << "pidfd not available, reaping after end of file";
    }
    qCInfo(lcTerm) << "local shell started" << program << "pid" << pid;
    return true;
}

// Reads 64 KiB at a time until the descriptor would block, reading is paused, or end of file. A
// receiver of output may delete this object, so the QPointer check returns before any member is
// touched again. Once m_eof is set, the read notifier stays off for good.
void LocalPty::readAvailable()
{
    char buf[65536];
    while (m_master >= 0 && !m_eof && !m_paused) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            QPointer<LocalPty> self(this);
            emit output(QByteArray(buf, n));
            if (!self)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // 0 or EIO: every slave side is closed.
        m_eof = true;
        if (m_readNotifier)
            m_readNotifier->setEnabled(false);
    }
}

// Called by the read notifier and by its own retry timers. After end of file without a pidfd,
// waitpid is retried after 5, 10, 20 … ms, capped at 500, until the child is reaped. The timer
// checks m_reaped because terminate's path may reap first.
void LocalPty::onReadable()
{
    readAvailable();
    if (m_eof) {
        if (m_pidfd < 0 && !tryReap()) {
            // No exit event: retry with growing delays until the child is gone.
            m_reapDelayMs = m_reapDelayMs ? qMin(m_reapDelayMs * 2, 500) : 5;
            QTimer::singleShot(m_reapDelayMs, this, [this] {
                if (!m_reaped)
                    onReadable();
            });
        }
        maybeFinish();
    }
}

// A pidfd stays readable after exit, so its notifier is turned off to keep it from firing again.
void LocalPty::onChildExited()
{
    if (m_exitNotifier)
        m_exitNotifier->setEnabled(false);
    if (!tryReap())
        return;
    // Take what the child left behind. Background processes may still hold the
    // terminal open; the session ends with the shell anyway.
    m_paused = false;
    // Clearing the pause lets this final read drain everything still buffered. Forcing m_eof means
    // finished goes out even while other processes keep the slave open.
    readAvailable();
    m_eof = true;
    maybeFinish();
}

// Idempotent: once reaped it returns true without calling waitpid again. EINTR is retried. A
// result of 0 means the child is still running and leaves m_reaped false. Reaping also stops a
// pending SIGKILL timer set by terminate.
bool LocalPty::tryReap()
{
    if (m_reaped)
        return true;
    if (m_pid <= 0)
        return false;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == m_pid) {
        m_reaped = true;
        m_exitCode = statusToCode(status);
    } else if (r < 0) {
        // Someone else reaped it (a global SIGCHLD handler): the code is lost.
        m_reaped = true;
        m_exitCode = -1;
    }
    if (m_reaped && m_killTimer)
        m_killTimer->stop();
    return m_reaped;
}

void LocalPty::maybeFinish()
{
    // Either end of file or reaping may come last, and whichever does triggers finished.
    // m_finishedSent limits it to once.
    if (m_finishedSent || !m_reaped || !m_eof)
        return;
    m_finishedSent = true;
    closeMaster();
    qCInfo(lcTerm) << "local shell exited with" << m_exitCode;
    emit finished(m_exitCode);
}

// The notifiers are deleted before the descriptor is closed, so none is left watching a closed or
// reused descriptor number. Unwritten input is discarded.
void LocalPty::closeMaster()
{
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    m_pendingWrite.clear();
}

// Bytes are appended and flushed at once. Whatever the descriptor does not take now waits for the
// write notifier. Calls are ignored once the master is closed.
void LocalPty::write(const QByteArray &data)
{
    if (m_master < 0 || data.isEmpty())
        return;
    m_pendingWrite += data;
    onWritable();
}

// Partial writes remove only the bytes taken: with 10 pending and 4 written, 6 remain. Any error
// other than EINTR or EAGAIN discards everything pending, which ends the loop.
void LocalPty::onWritable()
{
    while (m_master >= 0 && !m_pendingWrite.isEmpty()) {
        const ssize_t n = ::write(m_master, m_pendingWrite.constData(), size_t(m_pendingWrite.size()));
        if (n > 0) {
            m_pendingWrite.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        qCWarning(lcTerm) << "write to local terminal failed:" << std::strerror(errno);
        m_pendingWrite.clear();
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_pendingWrite.isEmpty());
}

void LocalPty::resize(int rows, int cols)
{
    if (m_master < 0)
        return;
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(qBound(1, cols, 0xffff));
    ws.ws_row = static_cast<unsigned short>(qBound(1, rows, 0xffff));
    // TIOCSWINSZ also makes the kernel send SIGWINCH to the terminal's foreground process group.
    if (::ioctl(m_master, TIOCSWINSZ, &ws) != 0)
        qCWarning(lcTerm) << "resize of local terminal failed:" << std::strerror(errno);
}

void LocalPty::pauseReading()
{
    // Only the notifier is turned off. Unread output stays in the kernel's buffer until reading
    // resumes.
    m_paused = true;
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
}

void LocalPty::resumeReading()
{
    if (!m_paused)
        return;
    m_paused = false;
    // After end of file the notifier stays off, even when resuming.
    if (m_readNotifier && !m_eof)
        m_readNotifier->setEnabled(true);
}

// Does nothing before start, after reaping, or if the child has just exited. A second call
// restarts the same single-shot timer rather than adding another. When the timer fires with the
// child still there, the child gets SIGKILL. Without a pidfd, end of file is assumed 50 ms later,
// and finished follows if the child is reaped by then.
void LocalPty::terminate(int graceMs)
{
    if (!isRunning() || tryReap())
        return;
    ::kill(m_pid, SIGHUP);
    if (!m_killTimer) {
        m_killTimer = new QTimer(this);
        m_killTimer->setSingleShot(true);
        connect(m_killTimer, &QTimer::timeout, this, [this] {
            if (!tryReap()) {
                ::kill(m_pid, SIGKILL);
                if (m_pidfd < 0)
                    QTimer::singleShot(50, this, [this] {
                        m_eof = true;
                        if (tryReap())
                            maybeFinish();
                    });
            }
        });
    }
    m_killTimer->start(graceMs);
}
