#pragma once

#include "ssh/SshTypes.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

// Reads the test sshd's settings (exported by tests/support/services.d/10-sshd.sh).
struct SshTestEnv {
    static QString var(const char *name) { return qEnvironmentVariable(name); }
    static bool available() { return !var("VELKOR_TEST_SSH_PORT").isEmpty(); }
    static quint16 port() { return quint16(var("VELKOR_TEST_SSH_PORT").toUInt()); }

    static QString readText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // A configuration for the password user with a known_hosts file in dir.
    static SshConfig passwordConfig(const QTemporaryDir &dir)
    {
        SshConfig c;
        c.host = var("VELKOR_TEST_SSH_HOST");
        c.port = port();
        c.user = var("VELKOR_TEST_SSH_USER");
        c.password = var("VELKOR_TEST_SSH_PASSWORD");
        c.knownHostsPath = dir.filePath(QStringLiteral("known_hosts"));
        return c;
    }
};

// A throwaway sshd for tests that break or inspect it; stopped when destroyed.
struct ExtraSshd {
    QString dir;
    quint16 port = 0;
    qint64 pid = 0;

    bool start(const QString &stateDir)
    {
        dir = stateDir;
        QProcess p;
        p.start(QStringLiteral("bash"), {SshTestEnv::var("VELKOR_TEST_SSHD_START"), dir});
        if (!p.waitForFinished(20000) || p.exitCode() != 0)
            return false;
        const auto parts = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (parts.size() != 2)
            return false;
        port = quint16(parts[0].toUInt());
        pid = parts[1].toLongLong();
        return port != 0 && pid != 0;
    }
    QString log() const { return SshTestEnv::readText(dir + QStringLiteral("/sshd.log")); }
    // Kills the per-connection server processes: the client sees its peer vanish.
    void killSessions() const
    {
        const QString script = QStringLiteral("for c in $(pgrep -P %1); do pkill -KILL -P $c; kill -KILL $c; done").arg(pid);
        QProcess::execute(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    }
    ~ExtraSshd()
    {
        if (pid > 0) {
            killSessions();
            QProcess::execute(QStringLiteral("kill"), {QString::number(pid)});
        }
    }
};
