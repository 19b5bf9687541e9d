/*
 * Drives a local MyTerm session end to end: text typed through the terminal emulator reaches a
 * real shell via the pty, and the shell's output is read back with termText. Tests cover the round
 * trip and exit message, replacement of invalid UTF-8 next to a character split across writes,
 * resizing, interrupting a flood with Ctrl-C, and that both close and delete end the shell
 * process. initTestCase points data and home at temporary directories and registers scripted
 * dialogs before any session is made.
 */
#include "TermText.h"
#include "app/Registry.h"
#include "app/ScriptedDialogs.h"
#include "session/LocalPty.h"
#include "session/MyTerm.h"
#include "terminal/TerminalEmulator.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>

class TestLocalSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void roundTripAndExitMessage();
    void malformedUtf8IsReplacedAndOutputGoesOn();
    void resizeReachesTheShell();
    void interruptAFlood();
    void closingEndsTheShell_data();
    void closingEndsTheShell();

private:
    // Members, so both directories live for the whole run while the environment variables point at
    // them.
    QTemporaryDir m_data;
    QTemporaryDir m_home;
};

static const int kWait = 15000;

void TestLocalSession::initTestCase()
{
    QVERIFY(m_data.isValid());
    // Whatever the session writes under the data directory lands in the temporary one, not the
    // user's.
    qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
    // Shells start without this machine's own start-up files (a slow or
    // locking .bashrc would only measure the machine).
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    // Registered before any MyTerm is built, so a session looking up the dialog service finds the
    // scripted one.
    Registry::instance().put<DialogService>(new ScriptedDialogs);
}

void TestLocalSession::roundTripAndExitMessage()
{
    // Besides the fixed host, port and user fields, the local session starts at 80 by 24 with 1000
    // lines of scrollback.
    MyTerm term(MyTerm::localAccount(), "Bash", true);
    QCOMPARE(term.account()->host, QString("host"));
    QCOMPARE(term.account()->port, 0);
    QCOMPARE(term.account()->username, QString("username"));
    QVERIFY(term.pty());
    QCOMPARE(term.terminal()->columns(), 80);
    QCOMPARE(term.terminal()->rows(), 24);
    QCOMPARE(term.terminal()->scrollbackLimit(), 1000);

    QSignalSpy exited(&term, &MyTerm::processExited);
    // The arithmetic makes "round23trip" appear only in the shell's output, never in the echoed
    // command line, so the check cannot pass on the echo alone.
    term.terminal()->sendText("echo round$((20+3))trip\r");
    QTRY_VERIFY_WITH_TIMEOUT(termText(term.terminal()).contains("round23trip"), kWait);
    term.terminal()->sendText("printf last-words; exit 3\r");
    QVERIFY(exited.wait(kWait));
    QCOMPARE(exited.first().at(0).toInt(), 3);
    const QString text = termText(term.terminal());
    // The message comes after everything the shell wrote.
    QVERIFY2(text.trimmed().endsWith("the process exited with exit code 3"), qPrintable(text));
    QVERIFY(text.lastIndexOf("last-words") < text.indexOf("the process exited"));
    QVERIFY(!term.ready());
}

void TestLocalSession::malformedUtf8IsReplacedAndOutputGoesOn()
{
    MyTerm term(MyTerm::localAccount(), "Bash", true);
    // A lone bad byte, then a character split across two writes of the shell.
    term.terminal()->sendText("printf 'A\\377B\\n'; printf '\\344'; sleep 0.2; printf '\\270\\255C\\n'; echo after$((40+2))\r");
    QTRY_VERIFY_WITH_TIMEOUT(termText(term.terminal()).contains("after42"), kWait);
    const QString text = termText(term.terminal());
    QVERIFY2(text.contains(QString("A") + QChar(0xFFFD) + "B"), qPrintable(text));
    QVERIFY2(text.contains(QString::fromUtf8("中C")), qPrintable(text));
}

void TestLocalSession::resizeReachesTheShell()
{
    MyTerm term(MyTerm::localAccount(), "Bash", true);
    // 101 columns by 31 rows; stty size answers rows first, hence "31 101".
    term.terminal()->resize(101, 31);
    term.terminal()->sendText("stty size\r");
    QTRY_VERIFY_WITH_TIMEOUT(termText(term.terminal()).contains("31 101"), kWait);
}

// The shell keeps printing as fast as it can; Ctrl-C still gets through and
// the prompt comes back.
void TestLocalSession::interruptAFlood()
{
    MyTerm term(MyTerm::localAccount(), "Bash", true);
    term.terminal()->sendText("while :; do echo flood-flood-flood-flood; done\r");
    QTRY_VERIFY_WITH_TIMEOUT(termText(term.terminal()).contains("flood-flood"), kWait);
    // Lets the loop run long enough that plenty of output is queued ahead of the Ctrl-C.
    QTest::qWait(300);
    // QChar(3) is Ctrl-C, which the pty's line discipline turns into SIGINT for the loop.
    term.terminal()->sendText(QString(QChar(3)));
    term.terminal()->sendText("echo calm$((6*7))\r");
    QTRY_VERIFY_WITH_TIMEOUT(termText(term.terminal()).contains("calm42"), kWait);
}

void TestLocalSession::closingEndsTheShell_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("close") << false;
    QTest::newRow("destroy") << true;
}

void TestLocalSession::closingEndsTheShell()
{
    QFETCH(bool, destroy);
    auto *term = new MyTerm(MyTerm::localAccount(), "Bash", true);
    term->terminal()->sendText("echo u$((1))p\r");
    QTRY_VERIFY_WITH_TIMEOUT(termText(term->terminal()).contains("u1p"), kWait);
    // Read while the session still exists; the pid is probed after it may be deleted.
    const pid_t pid = term->pty()->pid();
    if (destroy) {
        delete term;
        term = nullptr;
    } else {
        QSignalSpy exited(term, &MyTerm::processExited);
        term->close();
        QVERIFY(exited.wait(kWait));
    }
    // Both rows must leave neither a running process nor a zombie: kill with signal 0 fails with
    // ESRCH only once the pid is gone.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0 && errno == ESRCH, kWait);
    // In the destroy row term is already null, and deleting null does nothing.
    delete term;
}

QTEST_GUILESS_MAIN(TestLocalSession)
#include "tst_local_session.moc"
