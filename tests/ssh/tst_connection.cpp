/*
 * Checks login methods, refused credentials, host key checks, connect failures and teardown
 * against the test sshd. Each test builds its own SshConnection from passwordConfig with a
 * known_hosts file in a new temporary directory, so no host key is remembered unless the test
 * writes one. ExtraSshd supplies a separate server for tests that must read its log or kill its
 * processes. Failures are checked through the SshError kind returned by connectToHost or carried
 * by the closed signal.
 */
#include "SshTestEnv.h"
#include "ssh/SshChannel.h"
#include "ssh/SshConnection.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>
#include <memory>

// Login, host keys and connect failures against the test sshd.
class TestSshConnection : public QObject {
    Q_OBJECT
private slots:
    // Skips every test when the sshd's environment variables are absent.
    void initTestCase()
    {
        if (!SshTestEnv::available())
            QSKIP("no test sshd (run under tests/support/with-services.sh)");
    }

    void login_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("password") << "password";
        QTest::newRow("ed25519 key") << "ed25519";
        QTest::newRow("rsa key with passphrase, CRLF text") << "rsa";
        QTest::newRow("keyboard-interactive") << "keyboard";
    }

    void login()
    {
        QFETCH(QString, method);
        QTemporaryDir dir;
        SshConfig c = SshTestEnv::passwordConfig(dir);
        auto prompts = std::make_shared<QList<SshKeyboardPrompt>>();
        // Key logins use the key user with no password, so only the key can authenticate.
        if (method == QLatin1String("ed25519") || method == QLatin1String("rsa")) {
            c.user = SshTestEnv::var("VELKOR_TEST_SSH_KEY_USER");
            c.password.reset();
            SshPrivateKey k;
            if (method == QLatin1String("ed25519")) {
                k.text = SshTestEnv::readText(SshTestEnv::var("VELKOR_TEST_SSH_ED25519_KEY"));
            } else {
                k.text = SshTestEnv::readText(SshTestEnv::var("VELKOR_TEST_SSH_RSA_KEY"));
                // Converting the key text to CRLF line ends shows that the key is still read
                // correctly.
                k.text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
                k.passphrase = SshTestEnv::var("VELKOR_TEST_SSH_RSA_PASSPHRASE");
            }
            QVERIFY(!k.text.isEmpty());
            c.keys = {k};
        } else if (method == QLatin1String("keyboard")) {
            const QString password = *c.password;
            c.password.reset();
            // Records every prompt and answers those mentioning "Password" with the real password
            // and all others with an empty string; the shared list outlives the copy held by the
            // configuration.
            c.keyboardInteractive = [prompts, password](QString, QString, QList<SshKeyboardPrompt> ps)
                -> QCoro::Task<std::optional<QStringList>> {
                QStringList answers;
                for (const auto &p : ps) {
                    prompts->append(p);
                    answers << (p.text.contains(QLatin1String("Password")) ? password : QString());
                }
                co_return answers;
            };
        }
        SshConnection conn(c);
        const SshError e = QCoro::waitFor(conn.connectToHost());
        QVERIFY2(e.ok(), qPrintable(e.message));
        QVERIFY(conn.isConnected());
        const auto who = QCoro::waitFor(conn.exec(QStringLiteral("whoami")));
        QVERIFY2(who.ok(), qPrintable(who.error.message));
        // whoami proves the session runs as the configured user, whichever method logged in.
        QCOMPARE(QString::fromUtf8(who.value.output).trimmed(), c.user);
        QCOMPARE(who.value.exitStatus, 0);
        if (method == QLatin1String("keyboard")) {
            QVERIFY(!prompts->isEmpty());
            QVERIFY(prompts->first().text.contains(QLatin1String("Password")));
        }
        // The first key of the host is remembered as "[host]:port".
        const QString known = SshTestEnv::readText(c.knownHostsPath);
        QVERIFY2(known.startsWith(QStringLiteral("[%1]:%2 ").arg(c.host).arg(c.port)), qPrintable(known));
    }

    void refusedCredentials_data()
    {
        QTest::addColumn<bool>("keyboardCancelled");
        QTest::newRow("wrong password") << false;
        QTest::newRow("keyboard-interactive cancelled, then wrong password") << true;
    }

    void refusedCredentials()
    {
        QFETCH(bool, keyboardCancelled);
        QTemporaryDir dir;
        SshConfig c = SshTestEnv::passwordConfig(dir);
        c.password = QStringLiteral("not-the-password");
        // Shared so the count survives inside the callback held by the configuration.
        auto asked = std::make_shared<int>(0);
        if (keyboardCancelled)
            c.keyboardInteractive = [asked](QString, QString, QList<SshKeyboardPrompt>)
                -> QCoro::Task<std::optional<QStringList>> {
                // Returning nullopt cancels the keyboard-interactive step; the wrong password is
                // tried after it and fails too.
                ++*asked;
                co_return std::nullopt;
            };
        SshConnection conn(c);
        QSignalSpy closed(&conn, &SshConnection::closed);
        const SshError e = QCoro::waitFor(conn.connectToHost());
        QCOMPARE(e.kind, SshError::Kind::Auth);
        QVERIFY(!conn.isConnected());
        if (keyboardCancelled)
            QCOMPARE(*asked, 1);
        // The spy is attached before connecting, so closed may already have fired; wait() then
        // times out and the count of 1 decides.
        QVERIFY(closed.wait(5000) || closed.count() == 1);
    }

    // A changed host key stops the connection before any credential is sent.
    void changedHostKey()
    {
        QTemporaryDir dir;
        ExtraSshd sshd;
        QVERIFY(sshd.start(dir.filePath(QStringLiteral("sshd"))));
        // Remember another server's key for this address.
        const QString otherKey = dir.filePath(QStringLiteral("other"));
        // Makes a fresh ed25519 key pair without a passphrase, different from the server's key.
        QCOMPARE(QProcess::execute(QStringLiteral("ssh-keygen"),
                                   {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                                    QString(), QStringLiteral("-f"), otherKey}),
                 0);
        // Keeps only the key type and key text, dropping the comment.
        const QString pub = SshTestEnv::readText(otherKey + QStringLiteral(".pub")).section(QLatin1Char(' '), 0, 1);
        SshConfig c = SshTestEnv::passwordConfig(dir);
        c.port = sshd.port;
        QFile kh(c.knownHostsPath);
        QVERIFY(kh.open(QIODevice::WriteOnly));
        // Records the other key under the bracketed address and port of the extra sshd, so the
        // server's real key no longer matches.
        kh.write(QStringLiteral("[127.0.0.1]:%1 %2\n").arg(sshd.port).arg(pub).toUtf8());
        kh.close();

        SshConnection conn(c);
        const SshError e = QCoro::waitFor(conn.connectToHost());
        QCOMPARE(e.kind, SshError::Kind::HostKeyChanged);
        QVERIFY2(e.message.contains(QLatin1String("SHA256:")), qPrintable(e.message));
        QVERIFY(e.message.contains(QLatin1String("changed")));
        // Gives the sshd time to write its log before it is read.
        QTest::qWait(300);
        const QString log = sshd.log();
        QVERIFY2(log.contains(QLatin1String("Connection from 127.0.0.1")), qPrintable(log));
        // The log shows the connection arrived, but no authentication request, so no credential
        // was sent.
        QVERIFY2(!log.contains(QLatin1String("userauth-request")), qPrintable(log));
        // The remembered key is left alone.
        QVERIFY(SshTestEnv::readText(c.knownHostsPath).contains(pub));
    }

    // A refused port fails at once, a peer that never speaks within the limit.
    void connectFailures()
    {
        QTemporaryDir dir;
        QTcpServer closedPort;
        QVERIFY(closedPort.listen(QHostAddress::LocalHost));
        const quint16 refused = closedPort.serverPort();
        closedPort.close();
        QTcpServer silent; // accepts and never sends a banner
        QVERIFY(silent.listen(QHostAddress::LocalHost));

        // Both connections start before either is awaited, so both timings run from the same
        // start.
        SshConfig a = SshTestEnv::passwordConfig(dir);
        a.port = refused;
        SshConfig b = a;
        b.port = silent.serverPort();
        SshConnection ca(a), cb(b);
        QElapsedTimer t;
        t.start();
        auto ta = ca.connectToHost();
        auto tb = cb.connectToHost();
        const SshError ea = QCoro::waitFor(std::move(ta));
        QCOMPARE(ea.kind, SshError::Kind::Network);
        // A refused port fails as a network error within 3 s.
        QVERIFY(t.elapsed() < 3000);
        const SshError eb = QCoro::waitFor(std::move(tb));
        QCOMPARE(eb.kind, SshError::Kind::Timeout);
        // The silent peer ends as a timeout no sooner than 9 s and before 13 s after the start.
        QVERIFY2(t.elapsed() >= 9000 && t.elapsed() < 13000, qPrintable(QString::number(t.elapsed())));
    }

    // The server's processes die mid-session: closed() carries an error, nothing crashes.
    void serverKilled()
    {
        QTemporaryDir dir;
        ExtraSshd sshd;
        QVERIFY(sshd.start(dir.filePath(QStringLiteral("sshd"))));
        SshConfig c = SshTestEnv::passwordConfig(dir);
        c.port = sshd.port;
        auto conn = std::make_unique<SshConnection>(c);
        QVERIFY(QCoro::waitFor(conn->connectToHost()).ok());
        auto shell = QCoro::waitFor(conn->openShell());
        QVERIFY(shell.ok());
        QSignalSpy connClosed(conn.get(), &SshConnection::closed);
        QSignalSpy chanClosed(shell.value, &SshChannel::closed);
        // Kills only the processes serving this connection, so the client sees its peer vanish.
        sshd.killSessions();
        QVERIFY(connClosed.wait(10000));
        // The closed signal carries a failing SshError with a message.
        const auto err = connClosed.first().first().value<SshError>();
        QVERIFY(!err.ok());
        QVERIFY(!err.message.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(chanClosed.count(), 1, 5000);
        // Work asked for after the end fails instead of hanging.
        const auto late = QCoro::waitFor(conn->exec(QStringLiteral("true")));
        QVERIFY(!late.ok());
        conn.reset();
    }

    // Destroying a connection in the middle of its handshake stops cleanly.
    void destroyWhileConnecting()
    {
        QTemporaryDir dir;
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        SshConfig c = SshTestEnv::passwordConfig(dir);
        c.port = silent.serverPort();
        auto conn = std::make_unique<SshConnection>(c);
        // The handshake cannot finish because the peer never sends a banner; after 200 ms the
        // connection is destroyed while the task is still pending.
        auto pending = conn->connectToHost();
        QTest::qWait(200);
        conn.reset();
        // The pending task must still finish, with an error, after its connection is gone.
        const SshError e = QCoro::waitFor(std::move(pending));
        QVERIFY(!e.ok());
    }
};

QTEST_GUILESS_MAIN(TestSshConnection)
#include "tst_connection.moc"
