/*
 * Exercises LocalPty on its own, with no terminal emulator: the environment it builds for a shell,
 * the output, window size and exit code a child reports, how terminate ends a child that does or
 * does not ignore hang-up, and that deleting a running pty leaves no process behind. Each test
 * starts a real /bin/sh and waits on the finished signal with QSignalSpy, so the Qt event loop
 * must run for output and the exit to arrive.
 */
#include "session/LocalPty.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <cerrno>

class TestLocalPty : public QObject {
    Q_OBJECT
private slots:
    void environment_data();
    void environment();
    void outputAndExitCode();
    void endsOnRequest_data();
    void endsOnRequest();
    void childOutlivingThePtyIsReaped();
};

void TestLocalPty::environment_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("expected");
    // Every expected list starts with these two, whatever the given environment holds.
    const QStringList base{"TERM=xterm-256color", "LANG=en_US.UTF-8"};
    QTest::newRow("empty") << QStringList{} << base;
    // The expected order differs from the given one, so shellEnvironment emits the kept variables
    // in its own sequence, not in insertion order.
    QTest::newRow("passed through in fixed order")
        << QStringList{"PATH=/usr/bin", "HOME=/home/u", "USER=u", "LOGNAME=u", "DISPLAY=:0", "LC_TYPE=x"}
        << base + QStringList{"LOGNAME=u", "USER=u", "DISPLAY=:0", "LC_TYPE=x", "HOME=/home/u", "PATH=/usr/bin"};
    QTest::newRow("others dropped, own TERM and LANG win")
        << QStringList{"TERM=dumb", "LANG=C", "SSH_AUTH_SOCK=/tmp/a", "LC_ALL=C", "SECRET=x", "HOME=/h"}
        << base + QStringList{"HOME=/h"};
    QTest::newRow("set but empty is kept") << QStringList{"DISPLAY="} << base + QStringList{"DISPLAY="};
}

void TestLocalPty::environment()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, expected);
    QProcessEnvironment env;
    // Splits at the first '=' only; for "DISPLAY=" the value is the empty string, which must still
    // count as set.
    for (const QString &e : given)
        env.insert(e.section('=', 0, 0), e.section('=', 1));
    QCOMPARE(LocalPty::shellEnvironment(env), expected);
}

void TestLocalPty::outputAndExitCode()
{
    LocalPty pty;
    QByteArray out;
    connect(&pty, &LocalPty::output, [&](const QByteArray &b) { out += b; });
    QSignalSpy finished(&pty, &LocalPty::finished);
    // stty reports rows then columns, so 91 columns by 37 rows prints "37 91"; exit 3 must come
    // back both in the finished signal and in exitCode().
    QVERIFY(pty.start("/bin/sh", {"-c", "stty size; printf 'env:%s:%s' \"$TERM\" \"$LANG\"; exit 3"},
                      {"TERM=xterm-256color", "LANG=en_US.UTF-8"}, 91, 37));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().at(0).toInt(), 3);
    QCOMPARE(pty.exitCode(), 3);
    QVERIFY2(out.contains("37 91"), out.constData());
    QVERIFY2(out.contains("env:xterm-256color:en_US.UTF-8"), out.constData());
    QVERIFY(!pty.isRunning());
}

void TestLocalPty::endsOnRequest_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("code");
    // Shell convention of 128 plus the signal number: a child ended by SIGHUP reports 128 +
    // SIGHUP.
    QTest::newRow("hang up") << "sleep 30" << 128 + SIGHUP;
    QTest::newRow("ignores hang up, killed") << "trap '' HUP; sleep 30; sleep 30" << 128 + SIGKILL;
}

void TestLocalPty::endsOnRequest()
{
    QFETCH(QString, script);
    QFETCH(int, code);
    LocalPty pty;
    QSignalSpy finished(&pty, &LocalPty::finished);
    // The inner exec replaces the outer shell, so the process the pty started is the one running
    // the script and receiving the signals.
    QVERIFY(pty.start("/bin/sh", {"-c", "exec /bin/sh -c \"" + script + "\""}, {}, 80, 24));
    QTest::qWait(200);
    QVERIFY(pty.isRunning());
    // The second row ignores HUP and expects 128 + SIGKILL, so terminate must escalate when
    // hang-up alone does not end the child.
    pty.terminate(300);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().at(0).toInt(), code);
}

void TestLocalPty::childOutlivingThePtyIsReaped()
{
    auto *pty = new LocalPty;
    QVERIFY(pty->start("/bin/sh", {"-c", "sleep 30"}, {}, 80, 24));
    // Captured before the delete, because the pid is probed after the object is gone.
    const pid_t pid = pty->pid();
    QTest::qWait(100);
    delete pty;
    // Gone entirely: not running and not left as a zombie.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0 && errno == ESRCH, 10000);
}

QTEST_GUILESS_MAIN(TestLocalPty)
#include "tst_local_pty.moc"
