#include "hosts/Ping.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

int pingNow(const QString &address, Ping::Method method = Ping::Method::Auto, int timeoutMs = 2000)
{
    return QCoro::waitFor(Ping::ping(address, timeoutMs, method));
}

// A stand-in "ping" program first in PATH that records its arguments.
struct FakePingProgram {
    QTemporaryDir dir;
    QByteArray oldPath = qgetenv("PATH");

    FakePingProgram()
    {
        QFile script(dir.filePath(QStringLiteral("ping")));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n"
                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
                     "echo '64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=7.83 ms'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir.path().toLocal8Bit() + ':' + oldPath);
    }
    ~FakePingProgram() { qputenv("PATH", oldPath); }

    QString argsPath() const { return dir.filePath(QStringLiteral("args")); }
    QStringList args() const
    {
        QFile f(argsPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

} // namespace

class TestPing : public QObject {
    Q_OBJECT
private slots:
    void loopbackAnswers_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("address");
        QTest::newRow("auto v4") << int(Ping::Method::Auto) << QStringLiteral("127.0.0.1");
        QTest::newRow("auto by name") << int(Ping::Method::Auto) << QStringLiteral("localhost");
        QTest::newRow("datagram socket") << int(Ping::Method::DatagramSocket) << QStringLiteral("127.0.0.1");
        QTest::newRow("raw socket") << int(Ping::Method::RawSocket) << QStringLiteral("127.0.0.1");
        QTest::newRow("ping program") << int(Ping::Method::Program) << QStringLiteral("127.0.0.1");
        QTest::newRow("raw socket v6") << int(Ping::Method::RawSocket) << QStringLiteral("::1");
        QTest::newRow("datagram socket v6") << int(Ping::Method::DatagramSocket) << QStringLiteral("::1");
    }
    void loopbackAnswers()
    {
        QFETCH(int, method);
        QFETCH(QString, address);
        const auto m = Ping::Method(method);
        const bool v6 = address.contains(QLatin1Char(':'));
        if (!Ping::socketAvailable(m, v6))
            QSKIP("this way of pinging is not allowed on this machine");
        const int ms = pingNow(address, m);
        QVERIFY2(ms >= 0, qPrintable(QStringLiteral("no reply from %1").arg(address)));
        QVERIFY(ms < 1000);
    }

    void concurrentPingsEachGetTheirReply()
    {
        // Raw sockets see every reply on the machine: each request must only
        // take its own. 127.0.0.0/8 answers on every address.
        QList<int> results(10, -2);
        auto one = [&results](int i) -> QCoro::Task<void> {
            results[i] = co_await Ping::ping(QStringLiteral("127.0.0.%1").arg(i + 1), 2000);
        };
        for (int i = 0; i < 10; ++i)
            one(i);
        QTRY_VERIFY_WITH_TIMEOUT(!results.contains(-2), 5000);
        for (int r : results)
            QVERIFY(r >= 0);
    }

    void failuresGiveMinusOne_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("unresolvable") << QStringLiteral("no-such-host.invalid");
        QTest::newRow("empty") << QString();
        QTest::newRow("not an address") << QStringLiteral("a b;c");
    }
    void failuresGiveMinusOne()
    {
        QFETCH(QString, address);
        QCOMPARE(pingNow(address), -1);
    }

    void optionLikeAddressRunsNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("-c") << QStringLiteral("-c");
        QTest::newRow("-f 127.0.0.1") << QStringLiteral("-f 127.0.0.1");
        QTest::newRow("--help") << QStringLiteral("--help");
    }
    void optionLikeAddressRunsNothing()
    {
        QFETCH(QString, address);
        FakePingProgram fake;
        QCOMPARE(pingNow(address, Ping::Method::Program), -1);
        QVERIFY(!QFile::exists(fake.argsPath()));
        QCOMPARE(pingNow(address, Ping::Method::Auto), -1);
        QVERIFY(!QFile::exists(fake.argsPath()));
    }

    void programGetsTheAddressAsOneArgument()
    {
        FakePingProgram fake;
        QCOMPARE(pingNow(QStringLiteral("localhost"), Ping::Method::Program), 7);
        const QStringList args = fake.args();
        QVERIFY(!args.isEmpty());
        // The resolved numeric address, last and alone.
        QCOMPARE(args.last(), QStringLiteral("127.0.0.1"));
        QCOMPARE(args.count(QStringLiteral("127.0.0.1")), 1);
    }

    void programOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("ms");
        QTest::newRow("iputils") << QByteArray("64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.045 ms\n") << 0;
        QTest::newRow("whole") << QByteArray("icmp_seq=1 ttl=64 time=12 ms") << 12;
        QTest::newRow("fraction floors") << QByteArray("time=149.99 ms") << 149;
        QTest::newRow("less-than form") << QByteArray("time<1 ms") << 1;
        QTest::newRow("no reply") << QByteArray("1 packets transmitted, 0 received, 100% packet loss") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void programOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(int, ms);
        QCOMPARE(Ping::parseProgramOutput(output), ms);
    }
};

QTEST_GUILESS_MAIN(TestPing)
#include "tst_ping.moc"
