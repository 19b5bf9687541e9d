/*
 * Runs MyTerm over SSH against a test server whose address, users, keys and passwords come from
 * environment variables; initTestCase skips the whole class when the port is unset. It covers
 * password, key and keyboard-interactive logins, the prompts and credential dialogs a failure
 * raises, unreachable targets, large output with an interrupt, reconnect on one object and a
 * server killed mid-session. Dialog answers are queued in ScriptedDialogs, cleared by init before
 * each test, and its recorded requests show which dialogs appeared. Helpers read the terminal as
 * text, count the session's running status timers and walk /proc for a process tree.
 */
#include "TermText.h"
#include "app/I18n.h"
#include "app/Registry.h"
#include "app/ScriptedDialogs.h"
#include "session/MyTerm.h"
#include "ssh/SftpClient.h"
#include "ssh/SshConnection.h"
#include "store/HostStorage.h"
#include "terminal/TerminalEmulator.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

// Shared timeout in milliseconds for connects and for shell echoes to appear.
const int kWait = 20000;

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// An empty QString still sets the optional password, which is why callers wanting no password at
// all reset it afterwards.
SSHAccountPtr passwordAccount(const QString &password)
{
    auto a = std::make_shared<SSHAccount>(env("VELKOR_TEST_SSH_HOST"), env("VELKOR_TEST_SSH_PORT").toInt(),
                                          env("VELKOR_TEST_SSH_USER"));
    a->password = password;
    return a;
}

// Counts the session's running child timers with a 2000 ms interval; the tests expect exactly one
// while connected and none after close or a lost connection.
int activeStatusTimers(const MyTerm &term)
{
    int n = 0;
    for (QTimer *t : term.findChildren<QTimer *>())
        n += (t->isActive() && t->interval() == 2000) ? 1 : 0;
    return n;
}

// Children (and their children) of a process we started, from /proc.
QList<pid_t> descendants(pid_t parent)
{
    QList<pid_t> out;
    // Each numeric directory under /proc is a process id; the other entries fail toInt and are
    // skipped.
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs);
    for (const QString &e : entries) {
        bool ok = false;
        const pid_t pid = e.toInt(&ok);
        if (!ok)
            continue;
        QFile stat("/proc/" + e + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        // The command name in stat sits in parentheses and may hold spaces, so parsing starts two
        // characters after the last ')': field 0 is then the state and field 1 the parent pid.
        const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toInt() == parent)
            out << pid << descendants(pid);
    }
    return out;
}

} // namespace

class TestSshSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void passwordLoginShellAndReconnect();
    void keyLogin_data();
    void keyLogin();
    void keyboardInteractiveLogin();
    void keyboardInteractiveCancelled();
    void keyboardInteractiveAnswers_data();
    void keyboardInteractiveAnswers();
    void wrongPasswordThenCredentialDialog();
    void missingStoredKey();
    void unreachable_data();
    void unreachable();
    void largeOutputAndInterrupt();
    void serverKilledMidSession();

private:
    QTemporaryDir m_data;
    ScriptedDialogs *m_dialogs = nullptr;
    HostStorage *m_storage = nullptr;
};

void TestSshSession::initTestCase()
{
    // Without the server's port every test in the class is skipped instead of failing.
    if (env("VELKOR_TEST_SSH_PORT").isEmpty())
        QSKIP("needs the test sshd (run under tests/support/with-services.sh)");
    QVERIFY(m_data.isValid());
    qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
    m_dialogs = new ScriptedDialogs;
    // The same object is kept in m_dialogs so tests can queue answers and read the recorded
    // requests.
    Registry::instance().put<DialogService>(m_dialogs);
    m_storage = new HostStorage(m_data.filePath("store"));
    Registry::instance().put<HostStorage>(m_storage);
    // Storage is registered and initialised before any session, since key logins look up stored
    // items.
    m_storage->onInit();
}

void TestSshSession::init()
{
    // Makes requests() count only the current test's dialogs.
    m_dialogs->clear();
}

void TestSshSession::passwordLoginShellAndReconnect()
{
    MyTerm term(passwordAccount(env("VELKOR_TEST_SSH_PASSWORD")), "host", false);
    QVERIFY(!term.isLocal());
    QSignalSpy finished(&term, &MyTerm::connectFinished);
    QSignalSpy changed(&term, &MyTerm::changed);
    // Checked right after construction, before any event loop turn, so the first line is written
    // while the connect is still pending.
    QVERIFY(termText(term.terminal()).startsWith("Connecting....\n"));
    QVERIFY(finished.wait(kWait));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QVERIFY(term.ready());
    QVERIFY(term.sshClient() && term.sshSession() && term.sshFtp() && term.zmodem());
    QCOMPARE(activeStatusTimers(term), 1);
    QVERIFY(m_dialogs->requests().isEmpty());

    term.terminal()->sendText("echo mark$((6*7))er\r");
    QTRY_VERIFY_WITH_TIMEOUT(termText(term.terminal()).contains("mark42er"), kWait);
    // The connect lines were cleared away when the shell opened.
    QVERIFY(!termText(term.terminal()).contains("Connecting...."));
    QVERIFY(changed.size() > 0);

    term.terminal()->resize(97, 33);
    term.terminal()->sendText("stty size\r");
    QTRY_VERIFY_WITH_TIMEOUT(termText(term.terminal()).contains("33 97"), kWait);

    // The SFTP channel works on the same connection.
    const auto home = QCoro::waitFor(term.sshFtp()->realPath("."));
    QVERIFY2(home.ok(), qPrintable(home.error.message));
    // realPath of "." must resolve to an absolute path over the SFTP channel of the same
    // connection.
    QVERIFY(home.value.startsWith('/'));

    // Reconnect on the same object: the previous connection goes away, one timer runs.
    QPointer<SshConnection> first = term.sshClient();
    // initTerm reconnects: ready drops at once and a new connectFinished follows.
    term.initTerm();
    QVERIFY(!term.ready());
    QVERIFY(finished.wait(kWait));
    QCOMPARE(finished.last().at(0).toBool(), true);
    // The QPointer turns null only when the first connection object is destroyed, which may happen
    // after the reconnect finishes, hence the polling check.
    QTRY_VERIFY(first.isNull());
    // Still one timer, so the old one did not keep running beside the new one.
    QCOMPARE(activeStatusTimers(term), 1);
    term.terminal()->sendText("echo again$((2+2))\r");
    QTRY_VERIFY_WITH_TIMEOUT(termText(term.terminal()).contains("again4"), kWait);
    // The first connection's output stays in the scrollback, above the new screen.
    QVERIFY(termText(term.terminal()).contains("mark42er"));

    // The tab's information entry goes, the others stay.
    RxMap info;
    // closeTermInfo must remove only the entry keyed by the name given to the constructor and emit
    // changed once.
    info.insert("host", QJsonObject{{"tapIndex", 0}});
    info.insert("other", QJsonObject{{"tapIndex", 1}});
    term.setSessionInfo(&info);
    QSignalSpy infoChanged(&info, &RxMap::changed);
    term.closeTermInfo();
    QVERIFY(!info.contains("host"));
    QVERIFY(info.contains("other"));
    QCOMPARE(infoChanged.size(), 1);

    term.close();
    QVERIFY(!term.ready());
    QVERIFY(!term.sshClient());
    // close drops the client and stops the status timer.
    QCOMPARE(activeStatusTimers(term), 0);
}

void TestSshSession::keyLogin_data()
{
    QTest::addColumn<QString>("keyFile");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<bool>("windowsLineEnds");
    // An empty QString means the key has no passphrase.
    QTest::newRow("ed25519") << env("VELKOR_TEST_SSH_ED25519_KEY") << QString() << false;
    QTest::newRow("rsa with passphrase, CRLF") << env("VELKOR_TEST_SSH_RSA_KEY")
                                                << env("VELKOR_TEST_SSH_RSA_PASSPHRASE") << true;
}

void TestSshSession::keyLogin()
{
    QFETCH(QString, keyFile);
    QFETCH(QString, passphrase);
    QFETCH(bool, windowsLineEnds);
    QFile f(keyFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QString pem = QString::fromLatin1(f.readAll());
    if (windowsLineEnds)
        pem.replace("\n", "\r\n");
    // The login must still succeed with CRLF line ends and whitespace around the PEM text.
    pem = "\r\n  " + pem + "  \r\n";
    // The data tag names the stored item; the account refers to it by its uuid.
    auto item = std::make_shared<SecureItem>(QTest::currentDataTag(), "key", pem.size(), pem, passphrase);
    m_storage->storageSecure(item);

    auto account = std::make_shared<SSHAccount>(env("VELKOR_TEST_SSH_HOST"), env("VELKOR_TEST_SSH_PORT").toInt(),
                                                env("VELKOR_TEST_SSH_KEY_USER"));
    // Padded with spaces, which the key lookup must ignore.
    account->keyPath = " " + item->uuid + " ";
    // A wrong password is set, so a successful login with no dialog shows the key was used.
    account->password = "not offered";
    MyTerm term(account, "key", false);
    QSignalSpy finished(&term, &MyTerm::connectFinished);
    QVERIFY(finished.wait(kWait));
    QVERIFY2(finished.first().at(0).toBool(), qPrintable(termText(term.terminal())));
    term.terminal()->sendText("echo key-$((5*5))\r");
    QTRY_VERIFY_WITH_TIMEOUT(termText(term.terminal()).contains("key-25"), kWait);
    QVERIFY(m_dialogs->requests().isEmpty());
}

void TestSshSession::keyboardInteractiveLogin()
{
    auto account = passwordAccount(QString());
    // Resets the optional so the account has no password at all rather than an empty one.
    account->password.reset();
    account->keyBoard = true;
    // One queued answer for the single keyboard-interactive password prompt.
    m_dialogs->answer(env("VELKOR_TEST_SSH_PASSWORD"));
    MyTerm term(account, "kbd", false);
    QSignalSpy finished(&term, &MyTerm::connectFinished);
    QVERIFY(finished.wait(kWait));
    QVERIFY2(finished.first().at(0).toBool(), qPrintable(termText(term.terminal())));
    QCOMPARE(m_dialogs->requests().size(), 1);
    const auto &r = m_dialogs->requests().first();
    QCOMPARE(r.kind, QString("askText"));
    QCOMPARE(r.title, I18n::t("Authentication"));
    QCOMPARE(r.text, I18n::t("请输入密码"));
    QCOMPARE(r.hint, QString("Password"));
    QVERIFY(r.hidden);
}

// A cancelled dialog gives no answers: with nothing else to try the login
// fails as an authentication failure and the credential dialog follows.
void TestSshSession::keyboardInteractiveCancelled()
{
    auto account = passwordAccount(QString());
    account->password.reset();
    account->keyBoard = true;
    // No answer is queued here, so the keyboard-interactive dialog counts as cancelled.
    MyTerm term(account, "kbd", false);
    QSignalSpy finished(&term, &MyTerm::connectFinished);
    QVERIFY(finished.wait(kWait));
    QCOMPARE(finished.first().at(0).toBool(), false);
    // Polled, since the credential dialog may be raised after connectFinished has been emitted.
    QTRY_COMPARE(m_dialogs->requests().size(), 2);
    QCOMPARE(m_dialogs->requests().at(0).kind, QString("askText"));
    QCOMPARE(m_dialogs->requests().at(1).kind, QString("askCredentials"));
    QVERIFY(termText(term.terminal()).contains("Connect fail: "));
}

void TestSshSession::keyboardInteractiveAnswers_data()
{
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QVariantList>("dialogAnswers");
    QTest::addColumn<QVariant>("expected"); // QStringList, or invalid for no answers
    QTest::addColumn<int>("dialogs");
    // In these rows only a prompt spelled "Password" with a capital P raises the dialog; other
    // prompts get an empty answer without one.
    QTest::newRow("password") << QStringList{"Password: "} << QVariantList{"s3"} << QVariant(QStringList{"s3"}) << 1;
    QTest::newRow("one-time code, no dialog")
        << QStringList{"Verification code: "} << QVariantList{} << QVariant(QStringList{""}) << 0;
    QTest::newRow("lower case is not the word")
        << QStringList{"password: "} << QVariantList{} << QVariant(QStringList{""}) << 0;
    QTest::newRow("mixed, in prompt order") << QStringList{"Verification code: ", "Password: ", "PIN"}
                                            << QVariantList{"s3"} << QVariant(QStringList{"", "s3", ""}) << 1;
    // Cancelling the one dialog yields no answers at all, not even for the other prompt.
    QTest::newRow("cancelled") << QStringList{"Password: ", "Other"} << QVariantList{} << QVariant() << 1;
    QTest::newRow("no prompts") << QStringList{} << QVariantList{} << QVariant(QStringList{}) << 0;
}

void TestSshSession::keyboardInteractiveAnswers()
{
    QFETCH(QStringList, prompts);
    QFETCH(QVariantList, dialogAnswers);
    QFETCH(QVariant, expected);
    QFETCH(int, dialogs);
    for (const QVariant &a : dialogAnswers)
        m_dialogs->answer(a);
    QList<SshKeyboardPrompt> list;
    for (const QString &p : prompts)
        list << SshKeyboardPrompt{p, false};
    const std::optional<QStringList> answers =
        QCoro::waitFor(MyTerm::answerKeyboardInteractive("name", "instruction", list));
    // An invalid expected QVariant stands for a result with no value.
    QCOMPARE(answers.has_value(), expected.isValid());
    if (answers)
        QCOMPARE(*answers, expected.toStringList());
    QCOMPARE(m_dialogs->requests().size(), dialogs);
}

void TestSshSession::wrongPasswordThenCredentialDialog()
{
    const QString user = env("VELKOR_TEST_SSH_USER");
    auto account = passwordAccount("wrong-1");
    // The first queued credentials are still wrong and the second correct, so three attempts end
    // fail, fail, success with two dialogs.
    m_dialogs->answer(QStringList{user, "wrong-2"});
    m_dialogs->answer(QStringList{user, env("VELKOR_TEST_SSH_PASSWORD")});
    QString textAtSecondDialog;
    MyTerm *term = nullptr;
    connect(m_dialogs, &ScriptedDialogs::asked, this, [&](const QString &kind) {
        if (kind == "askCredentials" && m_dialogs->requests().size() == 2)
            textAtSecondDialog = termText(term->terminal());
    });
    term = new MyTerm(account, "pw", false);
    QSignalSpy finished(term, &MyTerm::connectFinished);
    // Three attempts, each allowed the full wait.
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 3, 3 * kWait);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(1).at(0).toBool(), false);
    QCOMPARE(finished.at(2).at(0).toBool(), true);
    disconnect(m_dialogs, &ScriptedDialogs::asked, this, nullptr);

    QCOMPARE(m_dialogs->requests().size(), 2);
    const auto &r = m_dialogs->requests().first();
    QCOMPARE(r.kind, QString("askCredentials"));
    QCOMPARE(r.title, I18n::t("验证失败"));
    QCOMPARE(r.text, I18n::t("请检查凭证后重新输入"));
    QCOMPARE(r.hint, user);
    // The failure stays and the next attempt starts below it.
    QVERIFY2(textAtSecondDialog.startsWith("Connecting....\nConnect fail: "), qPrintable(textAtSecondDialog));
    // A new "Connecting...." line follows the failure instead of replacing it.
    QVERIFY(textAtSecondDialog.lastIndexOf("Connecting....") > textAtSecondDialog.indexOf("Connect fail: "));
    // The record object itself took the new credentials.
    QCOMPARE(account->password.value_or(QString()), env("VELKOR_TEST_SSH_PASSWORD"));
    term->terminal()->sendText("echo in-$((9*9))\r");
    QTRY_VERIFY_WITH_TIMEOUT(termText(term->terminal()).contains("in-81"), kWait);
    delete term;
}

void TestSshSession::missingStoredKey()
{
    auto account = passwordAccount(env("VELKOR_TEST_SSH_PASSWORD"));
    // A key id with nothing stored under it fails before any client exists, with no dialog even
    // though a valid password is set.
    account->keyPath = "no-such-key";
    MyTerm term(account, "nokey", false);
    QTRY_VERIFY(termText(term.terminal()).startsWith("Connecting....\nConnect fail: "));
    QVERIFY(!term.sshClient());
    // A short wait so a late dialog would still show up in the requests.
    QTest::qWait(100);
    QVERIFY(m_dialogs->requests().isEmpty());
}

void TestSshSession::unreachable_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // Binds a free local port and closes it again, so nothing listens there when the test
    // connects.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const int closedPort = probe.serverPort();
    probe.close();
    QTest::newRow("closed port") << "127.0.0.1" << closedPort;
    QTest::newRow("unreachable address") << "192.0.2.1" << 22;
    QTest::newRow("no such host") << "no-such-host.invalid" << 22;
}

void TestSshSession::unreachable()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    auto account = std::make_shared<SSHAccount>(host, port, "nobody");
    account->password = "x";
    MyTerm term(account, "down", false);
    QSignalSpy finished(&term, &MyTerm::connectFinished);
    // The connect limit is 10 seconds.
    QVERIFY(finished.wait(14000));
    QCOMPARE(finished.first().at(0).toBool(), false);
    QVERIFY2(termText(term.terminal()).startsWith("Connecting....\nConnect fail: "), qPrintable(termText(term.terminal())));
    QVERIFY(!term.ready());
    QVERIFY(m_dialogs->requests().isEmpty());
}

// More output than the channel may hold unacknowledged arrives complete, and a
// flood can be interrupted.
void TestSshSession::largeOutputAndInterrupt()
{
    MyTerm term(passwordAccount(env("VELKOR_TEST_SSH_PASSWORD")), "flood", false);
    QSignalSpy finished(&term, &MyTerm::connectFinished);
    QVERIFY(finished.wait(kWait));
    QVERIFY(finished.first().at(0).toBool());
    // seq writes about 2.7 MB; "400000" directly followed by "end-16" shows the tail arrived whole
    // and in order.
    term.terminal()->sendText("seq 1 400000; echo end-$((4*4))\r");
    QTRY_VERIFY_WITH_TIMEOUT(termText(term.terminal()).contains("400000\nend-16"), 60000);

    term.terminal()->sendText("while :; do echo flood-flood-flood-flood; done\r");
    QTRY_VERIFY_WITH_TIMEOUT(termText(term.terminal()).contains("flood-flood"), kWait);
    // A longer wait than the local test, so plenty of output is in flight ahead of the Ctrl-C.
    QTest::qWait(500);
    term.terminal()->sendText(QString(QChar(3)));
    term.terminal()->sendText("echo calm$((6*7))\r");
    QTRY_VERIFY_WITH_TIMEOUT(termText(term.terminal()).contains("calm42"), kWait);
}

void TestSshSession::serverKilledMidSession()
{
    // A second server, started by the script named in the environment, is the one killed here,
    // leaving the shared test server running.
    const QString dir = QDir(env("VELKOR_TEST_RUNDIR").isEmpty() ? m_data.path() : env("VELKOR_TEST_RUNDIR"))
                            .filePath("session-throwaway-sshd");
    QProcess start;
    start.start("bash", {env("VELKOR_TEST_SSHD_START"), dir});
    QVERIFY(start.waitForFinished(20000));
    // The script prints port and pid separated by spaces; trimmed() drops the trailing newline
    // from the pid.
    const QStringList out = QString::fromLatin1(start.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    QCOMPARE(out.size(), 2);
    const int port = out.at(0).toInt();
    const pid_t sshd = out.at(1).trimmed().toInt();
    QVERIFY(port > 0 && sshd > 0);

    auto account = passwordAccount(env("VELKOR_TEST_SSH_PASSWORD"));
    account->port = port;
    MyTerm term(account, "doomed", false);
    QSignalSpy finished(&term, &MyTerm::connectFinished);
    QVERIFY(finished.wait(kWait));
    QVERIFY2(finished.first().at(0).toBool(), qPrintable(termText(term.terminal())));
    term.terminal()->sendText("echo alive-$((1+1))\r");
    QTRY_VERIFY_WITH_TIMEOUT(termText(term.terminal()).contains("alive-2"), kWait);

    // Listed before the kill: once the server dies its children are reparented and no longer found
    // under its pid.
    const QList<pid_t> children = descendants(sshd);
    ::kill(sshd, SIGKILL);
    // The per-connection server processes are killed as well, since the session's connection is
    // served by them, not by the listener.
    for (pid_t p : children)
        ::kill(p, SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(termText(term.terminal()).contains("Connection closed"), kWait);
    const QString text = termText(term.terminal());
    // The error message must be the last text in the buffer and end with "Connection closed".
    QVERIFY2(QRegularExpression("Connection closed with error: [^\n]*Connection closed$").match(text.trimmed()).hasMatch(),
             qPrintable(text));
    QVERIFY(!term.ready());
    // Losing the connection stops the status timer just as close does.
    QCOMPARE(activeStatusTimers(term), 0);
}

QTEST_GUILESS_MAIN(TestSshSession)
#include "tst_ssh_session.moc"
