#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

// A child process under a new pseudo-terminal.
//
// The master side is read through a QSocketNotifier (no polling) and written
// without blocking. The child is reaped without blocking once it has exited:
// its pidfd reports the exit, or, where pidfds are not available, waitpid
// with WNOHANG is retried after the terminal reports end of file.
class LocalPty : public QObject {
    Q_OBJECT
public:
    explicit LocalPty(QObject *parent = nullptr);
    // Ends a child that is still running (SIGHUP, then SIGKILL after a grace time).
    ~LocalPty() override;

    // program: an absolute path; env: "NAME=value" entries, exactly the child's environment.
    bool start(const QString &program, const QStringList &args, const QStringList &env, int cols, int rows);
    QString errorString() const { return m_error; }

    bool isRunning() const { return m_pid > 0 && !m_reaped; }
    pid_t pid() const { return m_pid; }
    // The exit status once finished: the exit code, or 128 + signal number when killed.
    int exitCode() const { return m_exitCode; }

    void write(const QByteArray &data);
    void resize(int rows, int cols);

    // Stops and restarts reading the master side (the reader is behind).
    void pauseReading();
    void resumeReading();

    // Asks the child to end: SIGHUP now, SIGKILL if it is still there after graceMs.
    void terminate(int graceMs = 2000);

    // The shell for a local terminal: zsh when installed, else the user's login
    // shell (passwd entry, then $SHELL), else /bin/sh.
    static QString defaultShell();
    // TERM and LANG, plus LOGNAME, USER, DISPLAY, LC_TYPE, HOME and PATH when set in from.
    static QStringList shellEnvironment(const QProcessEnvironment &from);

signals:
    void output(const QByteArray &data);
    // Once, after the last output, when the child has been reaped.
    void finished(int exitCode);

private:
    void onReadable();
    void onWritable();
    void onChildExited();
    void readAvailable();
    bool tryReap();
    void maybeFinish();
    void closeMaster();

    int m_master = -1;
    int m_pidfd = -1;
    pid_t m_pid = -1;
    bool m_reaped = false;
    bool m_eof = false;
    bool m_paused = false;
    bool m_finishedSent = false;
    int m_exitCode = -1;
    int m_reapDelayMs = 0;
    QByteArray m_pendingWrite;
    QString m_error;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QSocketNotifier *m_exitNotifier = nullptr;
    QTimer *m_killTimer = nullptr;
};
