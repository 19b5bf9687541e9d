/*
 * Runs shell, exec, port forwarding and SFTP against the test sshd, all over one SshConnection
 * opened once in initTestCase. Each test opens its own channels on that connection and deletes
 * them when done, so later tests start with no open channels. Collector gathers what a channel
 * delivers and acknowledges it through consumed(), which is what lets the channel keep reading, as
 * flowControl shows. EchoServer is a local TCP peer that the forwarding tests reach through the
 * sshd. Every test is skipped when the sshd's environment variables are absent.
 */
#include "SshTestEnv.h"
#include "ssh/SftpClient.h"
#include "ssh/SshChannel.h"
#include "ssh/SshConnection.h"
#include "ssh/SshRemoteForward.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

namespace {

// Collects what a channel delivers and acknowledges it unless told not to.
struct Collector {
    // Everything delivered so far, in order of arrival.
    QByteArray data;
    // When false, data is kept but not acknowledged, so the channel stops reading after its
    // backlog fills.
    bool ack = true;
    SshChannel *ch = nullptr;
    explicit Collector(SshChannel *c, bool acknowledge = true) : ack(acknowledge), ch(c)
    {
        // The channel is the connection context, so the handler goes away with the channel; the
        // Collector must stay alive as long as the channel can deliver.
        QObject::connect(c, &SshChannel::dataReceived, c, [this](const QByteArray &d) {
            data += d;
            // Acknowledging the exact byte count frees room for the channel to read more.
            if (ack)
                ch->consumed(d.size());
        });
    }
};

// A local echo server.
struct EchoServer : QTcpServer {
    EchoServer()
    {
        // A single newConnection can stand for several pending sockets, so all of them are taken
        // in the loop.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (auto *s = nextPendingConnection()) {
                // Writes back each chunk as it arrives; the socket deletes itself once the peer
                // disconnects.
                connect(s, &QTcpSocket::readyRead, s, [s] { s->write(s->readAll()); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // Listens on a free localhost port; tests read it back with serverPort().
        listen(QHostAddress::LocalHost);
    }
};

} // namespace

// Shell, exec, forwarding and SFTP over one connection to the test sshd.
class TestSshChannels : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The one shared connection; each test relies on it still being connected.
    std::unique_ptr<SshConnection> m_conn;

private slots:
    // The known_hosts file lives in m_dir, so the first connection always meets an empty file and
    // records the host key.
    void initTestCase()
    {
        if (!SshTestEnv::available())
            QSKIP("no test sshd (run under tests/support/with-services.sh)");
        m_conn = std::make_unique<SshConnection>(SshTestEnv::passwordConfig(m_dir));
        const SshError e = QCoro::waitFor(m_conn->connectToHost());
        QVERIFY2(e.ok(), qPrintable(e.message));
    }
    // Closes the connection explicitly after every test has finished.
    void cleanupTestCase() { m_conn.reset(); }

    void shellRoundTripAndResize()
    {
        SshPtyRequest pty;
        pty.columns = 80;
        pty.rows = 24;
        auto r = QCoro::waitFor(m_conn->openShell(pty));
        QVERIFY2(r.ok(), qPrintable(r.error.message));
        Collector out(r.value);
        // The shell echoes the typed line, which contains "$((40+2))", not "42", so
        // "round-42-trip" can only come from the shell having run the command; "\r" acts as Enter.
        r.value->write("echo round-$((40+2))-trip\r");
        QTRY_VERIFY_WITH_TIMEOUT(out.data.contains("round-42-trip"), 10000);
        r.value->write("stty size\r");
        // stty size prints rows then columns, so an 80×24 pty reads back as "24 80".
        QTRY_VERIFY_WITH_TIMEOUT(out.data.contains("24 80"), 10000);
        // resizePty takes columns then rows: 132 and 43 come back as "43 132".
        r.value->resizePty(132, 43);
        r.value->write("stty size\r");
        QTRY_VERIFY_WITH_TIMEOUT(out.data.contains("43 132"), 10000);
        QSignalSpy closed(r.value, &SshChannel::closed);
        r.value->write("exit 0\r");
        QVERIFY(closed.wait(10000));
        // A clean "exit 0" closes the channel with an SshError that reports ok().
        QVERIFY(closed.first().first().value<SshError>().ok());
        // The channel returned by openShell is deleted by the caller.
        delete r.value;
    }

    // Output the consumer does not acknowledge stops being read; Ctrl-C still gets through.
    void flowControl()
    {
        auto r = QCoro::waitFor(m_conn->openShell());
        QVERIFY(r.ok());
        // Acknowledgement is off, so unread output piles up until the channel stops reading.
        Collector out(r.value, false);
        // Turning echo off keeps later commands from landing in the collected data; only READY
        // appears.
        r.value->write("stty -echo; echo READY\r");
        QTRY_VERIFY_WITH_TIMEOUT(out.data.contains("READY"), 10000);
        // The READY output is acknowledged by hand and dropped, so the count below covers only the
        // flood from yes.
        r.value->consumed(out.data.size());
        out.data.clear();
        // yes writes without end, so the channel has to stop reading once too much is left
        // unacknowledged.
        r.value->write("yes 0123456789012345678901234567890123456789\r");
        QTest::qWait(1500);
        const qint64 heldBack = out.data.size();
        QVERIFY2(heldBack > 0, "no output at all");
        // The held-back amount may pass kBacklogLimit by at most 4 MiB of data that was already in
        // flight.
        QVERIFY2(heldBack <= SshChannel::kBacklogLimit + 4 * 1024 * 1024, qPrintable(QString::number(heldBack)));
        QTest::qWait(500);
        QCOMPARE(out.data.size(), heldBack); // nothing more while unacknowledged
        // Ctrl-C is written while reading is still stopped, so sending does not depend on the
        // receive side being acknowledged.
        r.value->write("\x03");
        r.value->write("echo STOPPED-$((6*7))\r");
        // Acknowledgement resumes and everything held is acknowledged, so reading restarts and the
        // marker printed after the interrupt arrives.
        out.ack = true;
        r.value->consumed(out.data.size());
        QTRY_VERIFY_WITH_TIMEOUT(out.data.contains("STOPPED-42"), 20000);
        delete r.value;
    }

    void execSeveralAtOnce()
    {
        // All six tasks are created before any is awaited, so the execs overlap on one connection;
        // each sleeps 0.2 s.
        std::vector<QCoro::Task<SshResult<SshExecResult>>> tasks;
        for (int i = 0; i < 6; ++i)
            tasks.push_back(m_conn->exec(QStringLiteral("sleep 0.2; echo job-%1; exit %1").arg(i)));
        for (int i = 0; i < 6; ++i) {
            // The tasks are awaited in order, yet each must return only its own output and its
            // exit status i.
            auto r = QCoro::waitFor(std::move(tasks[i]));
            QVERIFY2(r.ok(), qPrintable(r.error.message));
            QCOMPARE(r.value.output, QStringLiteral("job-%1\n").arg(i).toUtf8());
            QCOMPARE(r.value.exitStatus, i);
        }
        // Large output is collected whole; standard error is not.
        auto big = QCoro::waitFor(m_conn->exec(QStringLiteral("head -c 3000000 /dev/zero; echo err >&2")));
        QVERIFY(big.ok());
        QCOMPARE(big.value.output.size(), 3000000);
    }

    void directTcpip()
    {
        EchoServer echo;
        QVERIFY(echo.isListening());
        // The sshd opens the TCP connection to the local echo server on the client's behalf.
        auto r = QCoro::waitFor(m_conn->openDirectTcpip(QStringLiteral("127.0.0.1"), echo.serverPort()));
        QVERIFY2(r.ok(), qPrintable(r.error.message));
        Collector out(r.value);
        // 300000 random bytes show that the data returns whole and in order, not merely in the
        // right amount.
        QByteArray payload(300000, '\0');
        for (auto &c : payload)
            c = char(QRandomGenerator::global()->generate());
        r.value->write(payload);
        QTRY_COMPARE_WITH_TIMEOUT(out.data.size(), payload.size(), 10000);
        QCOMPARE(out.data, payload);
        delete r.value;
        // A port nobody listens on: the server refuses the channel.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 dead = probe.serverPort();
        probe.close();
        auto refused = QCoro::waitFor(m_conn->openDirectTcpip(QStringLiteral("127.0.0.1"), dead));
        QCOMPARE(refused.error.kind, SshError::Kind::Refused);
    }

    void remoteForward()
    {
        EchoServer echo;
        // Port 0 lets the server choose; boundPort() reports the port it actually bound.
        auto r = QCoro::waitFor(m_conn->listenRemote(QStringLiteral("127.0.0.1"), 0));
        QVERIFY2(r.ok(), qPrintable(r.error.message));
        QVERIFY(r.value->boundPort() > 0);
        // Each forwarded connection is joined to a local socket to the echo server.
        connect(r.value, &SshRemoteForward::newChannel, this, [&echo](SshChannel *ch, QString, quint16) {
            // The socket is a child of the channel, so it is deleted along with it.
            auto *sock = new QTcpSocket(ch);
            // With automatic consumption no Collector is needed; otherwise the channel would stop
            // after its backlog filled.
            ch->setAutoConsume(true);
            connect(ch, &SshChannel::dataReceived, sock, [sock](const QByteArray &d) { sock->write(d); });
            connect(sock, &QTcpSocket::readyRead, ch, [sock, ch] { ch->write(sock->readAll()); });
            // End of stream is passed on in both directions, so each side sees the other one
            // finish.
            connect(ch, &SshChannel::eof, sock, [sock] { sock->disconnectFromHost(); });
            connect(sock, &QTcpSocket::disconnected, ch, [ch] { ch->sendEof(); });
            sock->connectToHost(QHostAddress::LocalHost, echo.serverPort());
        });
        // Opens file descriptor 3 to the forwarded port, sends the 14 bytes "forwarded-ping" and
        // reads 14 bytes back, so the output is exactly the echoed text.
        const QString cmd = QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; printf forwarded-ping >&3; "
                                           "head -c 14 <&3")
                                .arg(r.value->boundPort());
        // /dev/tcp is a bash feature, so the command is run under bash explicitly inside single
        // quotes.
        auto out = QCoro::waitFor(m_conn->exec(QStringLiteral("bash -c '%1'").arg(cmd)));
        QVERIFY2(out.ok(), qPrintable(out.error.message));
        QCOMPARE(out.value.output, QByteArray("forwarded-ping"));
        r.value->close();
    }

    void sftpFiles()
    {
        auto s = QCoro::waitFor(m_conn->openSftp());
        QVERIFY2(s.ok(), qPrintable(s.error.message));
        SftpClient *sftp = s.value;
        const auto home = QCoro::waitFor(sftp->realPath(QStringLiteral(".")));
        QVERIFY(home.ok());
        // The random suffix keeps the directory from clashing with earlier runs in the same home.
        const QString base = home.value + QStringLiteral("/velkor-sftp-test-") + QString::number(QRandomGenerator::global()->generate());
        QVERIFY(QCoro::waitFor(sftp->mkdir(base)).ok());

        // A local file of a size that is not a multiple of the block size.
        QTemporaryDir local;
        const QString src = local.filePath(QStringLiteral("src.bin"));
        // 5242880 + 12345 bytes, so the last block is a short one.
        QByteArray content(5 * 1024 * 1024 + 12345, '\0');
        for (auto &c : content)
            c = char(QRandomGenerator::global()->generate());
        {
            QFile f(src);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // cmp runs on the server as the login user and reads src by its local path; these bits let
        // that user read the file even if it does not own it.
        QFile::setPermissions(local.path(), QFile::permissions(local.path()) | QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(src, QFile::permissions(src) | QFile::ReadOther);
        qint64 lastUp = 0;
        const QString remote = base + QStringLiteral("/a.bin");
        SshError up = QCoro::waitFor(sftp->upload(src, remote, [&lastUp](qint64 done, qint64) { lastUp = done; }));
        QVERIFY2(up.ok(), qPrintable(up.message));
        // The last progress report must equal the full size, so the final block was counted.
        QCOMPARE(lastUp, qint64(content.size()));
        // The server's own view of the file matches byte for byte.
        auto cmp = QCoro::waitFor(m_conn->exec(QStringLiteral("cmp '%1' '%2' && echo same").arg(src, remote)));
        QCOMPARE(cmp.value.output, QByteArray("same\n"));

        auto st = QCoro::waitFor(sftp->stat(remote));
        QVERIFY(st.ok());
        QCOMPARE(qint64(st.value.size), qint64(content.size()));
        QCOMPARE(st.value.kind, SftpEntry::Kind::File);

        QVERIFY(QCoro::waitFor(sftp->mkdir(base + QStringLiteral("/sub"))).ok());
        auto ls = QCoro::waitFor(sftp->list(base));
        QVERIFY(ls.ok());
        // Exactly two entries, so the listing leaves out "." and "..".
        QCOMPARE(ls.value.size(), 2);
        QStringList names;
        for (const auto &e : ls.value) {
            names << e.name;
            if (e.name == QLatin1String("sub"))
                QCOMPARE(e.kind, SftpEntry::Kind::Directory);
            QVERIFY(e.modified.isValid());
        }
        names.sort();
        QCOMPARE(names, QStringList({QStringLiteral("a.bin"), QStringLiteral("sub")}));

        QVERIFY(QCoro::waitFor(sftp->rename(remote, base + QStringLiteral("/b.bin"))).ok());
        const QString dst = local.filePath(QStringLiteral("dst.bin"));
        qint64 lastDown = 0;
        SshError down = QCoro::waitFor(sftp->download(base + QStringLiteral("/b.bin"), dst,
                                                      [&lastDown](qint64 done, qint64) { lastDown = done; }));
        QVERIFY2(down.ok(), qPrintable(down.message));
        QCOMPARE(lastDown, qint64(content.size()));
        QCOMPARE(SshTestEnv::readText(dst).toUtf8().size() >= 0, true);
        {
            QFile f(dst);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        }
        // Streamed read and write give the same bytes.
        QByteArray streamed;
        qint64 runningCount = 0;
        // Each callback gets one block and the running total; the total must end at the full size.
        QVERIFY(QCoro::waitFor(sftp->read(base + QStringLiteral("/b.bin"), [&](const QByteArray &b, qint64 done) {
                                   streamed += b;
                                   runningCount = done;
                               })).ok());
        QCOMPARE(streamed, content);
        QCOMPARE(runningCount, qint64(content.size()));
        int pos = 0;
        // Blocks of 100000 bytes are pulled until an empty array ends the write: 5255225 bytes
        // give 52 full blocks, one of 55225, then an empty one.
        QVERIFY(QCoro::waitFor(sftp->write(base + QStringLiteral("/c.bin"), [&]() {
                                   QByteArray b = content.mid(pos, 100000);
                                   pos += b.size();
                                   return b;
                               })).ok());
        auto cmp2 = QCoro::waitFor(m_conn->exec(QStringLiteral("cmp '%1' '%2/c.bin' && echo same").arg(src, base)));
        QCOMPARE(cmp2.value.output, QByteArray("same\n"));

        // Errors: a directory that is not empty, a missing file.
        QCOMPARE(QCoro::waitFor(sftp->rmdir(base)).kind, SshError::Kind::Protocol);
        auto missing = QCoro::waitFor(sftp->download(base + QStringLiteral("/none"), local.filePath(QStringLiteral("x"))));
        // A failed download leaves no local file behind.
        QVERIFY(missing.message.contains(QLatin1String("No such file")));
        QVERIFY(!QFile::exists(local.filePath(QStringLiteral("x"))));

        QVERIFY(QCoro::waitFor(sftp->remove(base + QStringLiteral("/b.bin"))).ok());
        QVERIFY(QCoro::waitFor(sftp->remove(base + QStringLiteral("/c.bin"))).ok());
        QVERIFY(QCoro::waitFor(sftp->rmdir(base + QStringLiteral("/sub"))).ok());
        QVERIFY(QCoro::waitFor(sftp->rmdir(base)).ok());
        // Once everything is removed, stat on the directory fails with a protocol error.
        QCOMPARE(QCoro::waitFor(sftp->stat(base)).error.kind, SshError::Kind::Protocol);
    }

    // Sizes around the read size, and a server that sends less than asked in
    // the middle of a file without saying so up front. write() gets the whole
    // file as one block, larger than one write request may carry.
    void sftpTransferSizes_data()
    {
        QTest::addColumn<int>("size");
        // A cap above zero swaps in a Python SFTP server that sends at most that many bytes per
        // read reply.
        QTest::addColumn<int>("cap"); // bytes per read reply; 0: the sshd's own sftp subsystem
        QTest::newRow("empty") << 0 << 0;
        // 255 × 1024 = 261120 bytes fit in one read; one byte more needs a second read.
        QTest::newRow("one largest read") << 255 * 1024 << 0;
        QTest::newRow("one byte more") << 255 * 1024 + 1 << 0;
        // 1048699 bytes at 10000 per reply force many short replies in the middle of the file.
        QTest::newRow("server sends at most 10000 bytes") << 1024 * 1024 + 123 << 10000;
        // 30000 bytes are less than one read but still take three capped replies.
        QTest::newRow("capped, shorter than one read") << 30000 << 10000;
    }
    void sftpTransferSizes()
    {
        QFETCH(int, size);
        QFETCH(int, cap);
        auto plain = QCoro::waitFor(m_conn->openSftp());
        QVERIFY2(plain.ok(), qPrintable(plain.error.message));
        SftpClient *sftp = plain.value;
        const auto home = QCoro::waitFor(sftp->realPath(QStringLiteral(".")));
        QVERIFY(home.ok());
        const QString base = home.value + QStringLiteral("/velkor-sftp-sizes-") + QString::number(QRandomGenerator::global()->generate());
        QVERIFY(QCoro::waitFor(sftp->mkdir(base)).ok());
        // The remote directory is removed through exec however the test ends, including after a
        // failed check.
        auto cleanup = qScopeGuard([&] { QCoro::waitFor(m_conn->exec(QStringLiteral("rm -rf '%1'").arg(base))); });
        if (cap > 0) {
            const QByteArray script = SshTestEnv::readText(qEnvironmentVariable("VELKOR_SOURCE_DIR")
                                                           + QStringLiteral("/tests/ssh/sftp-capping-server.py"))
                                          .toUtf8();
            QVERIFY(!script.isEmpty());
            bool sent = false;
            // std::exchange returns the old false on the first call, so the script goes out once,
            // followed by an empty block that ends the write.
            QVERIFY(QCoro::waitFor(sftp->write(base + QStringLiteral("/capping.py"), [&] {
                                       return std::exchange(sent, true) ? QByteArray() : script;
                                   })).ok());
            auto capped = QCoro::waitFor(
                m_conn->openSftp(QStringLiteral("python3 '%1/capping.py' %2").arg(base).arg(cap)));
            QVERIFY2(capped.ok(), qPrintable(capped.error.message));
            sftp = capped.value;
        }

        QByteArray content(size, '\0');
        for (auto &c : content)
            c = char(QRandomGenerator::global()->generate());
        const QString remote = base + QStringLiteral("/file.bin");
        bool given = false;
        // The whole file is handed over as a single block, larger than one write request may
        // carry.
        const SshError up = QCoro::waitFor(sftp->write(remote, [&] {
            return std::exchange(given, true) ? QByteArray() : content;
        }));
        QVERIFY2(up.ok(), qPrintable(up.message));
        const auto sum = QCoro::waitFor(m_conn->exec(QStringLiteral("sha256sum < '%1'").arg(remote)));
        // sha256sum prints 64 hex digits before the file marker, so only those are compared.
        QCOMPARE(sum.value.output.left(64), QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());

        QTemporaryDir local;
        const QString dst = local.filePath(QStringLiteral("dst.bin"));
        // Starting at -1 means the empty file must still report progress of 0 at least once.
        qint64 last = -1;
        const SshError down = QCoro::waitFor(sftp->download(remote, dst, [&last](qint64 done, qint64) { last = done; }));
        QVERIFY2(down.ok(), qPrintable(down.message));
        QCOMPARE(last, qint64(size));
        QFile f(dst);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.size(), qint64(size));
        QVERIFY(f.readAll() == content);
    }
};

QTEST_GUILESS_MAIN(TestSshChannels)
#include "tst_channels.moc"
