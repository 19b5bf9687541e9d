// bench_sftp download|upload REMOTE LOCAL: one SFTP transfer over a fresh
// connection to the test sshd as its key user; prints the seconds it took and
// the cipher and MAC that carried the data from the server ("2.5 aes128-ctr hmac-sha1").
#include "ssh/SftpClient.h"
#include "ssh/SshConnection.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

static QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

static QCoro::Task<int> run(QString mode, QString remote, QString local)
{
    QTemporaryDir dir;
    SshConfig c;
    c.host = qEnvironmentVariable("VELKOR_TEST_SSH_HOST");
    c.port = quint16(qEnvironmentVariableIntValue("VELKOR_TEST_SSH_PORT"));
    c.user = qEnvironmentVariable("VELKOR_TEST_SSH_KEY_USER");
    c.keys = {SshPrivateKey{readText(qEnvironmentVariable("VELKOR_TEST_SSH_ED25519_KEY")), {}}};
    c.knownHostsPath = dir.filePath(QStringLiteral("known_hosts"));
    SshConnection conn(c);
    SshError e = co_await conn.connectToHost();
    if (!e.ok()) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(e.message));
        co_return 1;
    }
    auto s = co_await conn.openSftp();
    if (!s.ok()) {
        std::fprintf(stderr, "sftp: %s\n", qPrintable(s.error.message));
        co_return 1;
    }
    QElapsedTimer t;
    t.start();
    // Not a conditional expression: GCC 12 evaluates both co_await operands of ?:.
    if (mode == QLatin1String("download"))
        e = co_await s.value->download(remote, local);
    else
        e = co_await s.value->upload(local, remote);
    const double secs = t.nsecsElapsed() / 1e9;
    if (!e.ok()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(mode), qPrintable(e.message));
        co_return 1;
    }
    const QString algorithms = co_await conn.inboundAlgorithms();
    std::printf("%.3f %s\n", secs, qPrintable(algorithms));
    co_return 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_sftp download|upload REMOTE LOCAL\n");
        return 2;
    }
    int rc = 1;
    auto task = [&]() -> QCoro::Task<> {
        rc = co_await run(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        QCoreApplication::exit(0);
    };
    QMetaObject::invokeMethod(&app, [&] { task(); }, Qt::QueuedConnection);
    app.exec();
    return rc;
}
