/*
 * Tests the pieces that track a shell's working directory. DirectoryPath resolves a cd argument
 * against the current directory and a home directory, and extracts that argument from a typed
 * line. ServerPath builds the quoted test command sent to the server, and DirectoryTracker reads
 * the cursor line from a TerminalEmulator. trackingOverSsh ties these together against a live SSH
 * server, where the tracker updates the currentDirectory field of a session's entry in an RxMap
 * only after the server confirms that the directory exists. That test is skipped unless the test
 * server's environment variables are set.
 */
#include "app/Observable.h"
#include "app/Registry.h"
#include "app/ScriptedDialogs.h"
#include "session/MyTerm.h"
#include "ssh/SshConnection.h"
#include "store/HostStorage.h"
#include "terminal/TerminalEmulator.h"
#include "workspace/DirectoryPath.h"
#include "workspace/DirectoryTracker.h"
#include "workspace/ServerPath.h"
#include "workspace/ShellQuote.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>

namespace {
// Milliseconds to wait for the SSH connection and for asynchronous directory updates.
const int kWait = 20000;
// Yields an empty string for an unset variable, which is how the SSH test detects that no server
// is configured.
QString env(const char *name) { return qEnvironmentVariable(name); }
} // namespace

class TestDirectory : public QObject {
    Q_OBJECT
private slots:
    void resolve_data();
    void resolve();
    void cdArgument_data();
    void cdArgument();
    void quoting_data();
    void quoting();
    void currentLine();
    void trackingOverSsh();

private:
    // Holds the data directory and host store for the SSH test; it is removed when the test object
    // is destroyed.
    QTemporaryDir m_data;
};

void TestDirectory::resolve_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");
    QTest::newRow("absolute") << "/home" << "/var/log" << "/home/alice" << "/var/log";
    // Absolute arguments come back as typed, without collapsing doubled or trailing slashes.
    QTest::newRow("absolute kept as typed") << "/home" << "/var//log/" << "/home/alice" << "/var//log/";
    // With an empty home, ~ falls back to /root.
    QTest::newRow("tilde, home unknown") << "/home/u" << "~" << "" << "/root";
    QTest::newRow("tilde, user home") << "/var" << "~" << "/home/alice" << "/home/alice";
    // A home of / must not produce a doubled slash: ~ gives / and ~/a gives /a.
    QTest::newRow("tilde, home at root") << "/var" << "~" << "/" << "/";
    QTest::newRow("tilde path, home unknown") << "/home/u" << "~/a/b" << "" << "/root/a/b";
    QTest::newRow("tilde path, user home") << "/" << "~/a/b" << "/home/alice" << "/home/alice/a/b";
    QTest::newRow("tilde path, home at root") << "/var" << "~/a" << "/" << "/a";
    // ~ followed by a name is not expanded; it is joined to the current directory like any other
    // relative name.
    QTest::newRow("tilde user is relative") << "/home" << "~u" << "/home/alice" << "/home/~u";
    QTest::newRow("up to root") << "/usr" << ".." << "/home/alice" << "/";
    QTest::newRow("up at root") << "/" << ".." << "/home/alice" << "/";
    // .. never climbs above /, so two steps up from /usr still give /.
    QTest::newRow("up twice past root") << "/usr" << "../.." << "/home/alice" << "/";
    QTest::newRow("up and down") << "/usr/lib" << "../etc" << "/home/alice" << "/usr/etc";
    QTest::newRow("dot") << "/usr" << "." << "/home/alice" << "/usr";
    QTest::newRow("down") << "/usr" << "lib/x86" << "/home/alice" << "/usr/lib/x86";
    QTest::newRow("down from root") << "/" << "etc" << "/home/alice" << "/etc";
    // Empty pieces and . are dropped: /usr with lib//x/./ becomes /usr/lib/x.
    QTest::newRow("empty pieces") << "/usr" << "lib//x/./" << "/home/alice" << "/usr/lib/x";
    QTest::newRow("empty argument") << "/usr" << "" << "/home/alice" << "/usr";
    QTest::newRow("trailing slash on current") << "/usr/" << "lib" << "/home/alice" << "/usr/lib";
}

void TestDirectory::resolve()
{
    QFETCH(QString, current);
    QFETCH(QString, arg);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    QCOMPARE(DirectoryPath::resolve(current, arg, home), expected);
}

void TestDirectory::cdArgument_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("arg");
    QTest::newRow("plain") << "user@host:~$ cd /var/log" << true << "/var/log";
    // cd needs no following space, so cd.. yields the argument ..
    QTest::newRow("no space") << "$ cd.." << true << "..";
    // A bare cd still counts as found, with an empty argument.
    QTest::newRow("bare cd") << "$ cd" << true << "";
    // Only the first cd counts, and its argument ends at the next space.
    QTest::newRow("first only") << "$ cd a && cd b" << true << "a";
    // Matching is by substring, so the cd inside abcdhost is taken and the rest of that word,
    // host:/#, becomes the argument.
    QTest::newRow("cd inside a host name") << "root@abcdhost:/# ls" << true << "host:/#";
    QTest::newRow("no cd") << "$ ls -la" << false << "";
    // Matching is case-sensitive, so CD is not treated as a cd command.
    QTest::newRow("upper case") << "$ CD /tmp" << false << "";
}

void TestDirectory::cdArgument()
{
    QFETCH(QString, line);
    QFETCH(bool, found);
    QFETCH(QString, arg);
    const auto got = DirectoryPath::cdArgument(line);
    QCOMPARE(got.has_value(), found);
    if (found)
        QCOMPARE(*got, arg);
}

void TestDirectory::quoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("command");
    // The path goes inside single quotes, and the command prints 0 when the directory exists and 1
    // otherwise.
    QTest::newRow("plain") << "/var/log" << "test -d '/var/log' && echo 0 || echo 1";
    QTest::newRow("spaces and dollars") << "/a b/$HOME" << "test -d '/a b/$HOME' && echo 0 || echo 1";
    // Each single quote becomes close quote, escaped quote, reopen quote, so the shell still reads
    // the whole path as one word.
    QTest::newRow("single quote") << "/it's" << "test -d '/it'\\''s' && echo 0 || echo 1";
    // Quotes inside the path cannot end the quoted word early, so the embedded command stays part
    // of the path the shell tests.
    QTest::newRow("breaking out") << "x'; rm -rf ~; echo '"
                                  << "test -d 'x'\\''; rm -rf ~; echo '\\''' && echo 0 || echo 1";
}

void TestDirectory::quoting()
{
    QFETCH(QString, path);
    QFETCH(QString, command);
    QCOMPARE(ServerPath::testDirectoryCommand(path), command);
}

void TestDirectory::currentLine()
{
    TerminalEmulator t(40, 6, 10);
    t.write("old output\r\n$ ls\r\na b\r\n$ cd /tmp");
    // Only the line holding the cursor is returned, not the earlier output above it.
    QCOMPARE(DirectoryTracker::currentLine(t), QString("$ cd /tmp"));
    TerminalEmulator empty(40, 6, 10);
    // A terminal with nothing written gives an empty string.
    QCOMPARE(DirectoryTracker::currentLine(empty), QString());
}

void TestDirectory::trackingOverSsh()
{
    if (env("VELKOR_TEST_SSH_PORT").isEmpty())
        QSKIP("needs the test sshd (run under tests/support/with-services.sh)");
    QVERIFY(m_data.isValid());
    // Points the data location at the temporary directory, so the host store writes only there.
    qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
    Registry::instance().put<DialogService>(new ScriptedDialogs);
    auto *storage = new HostStorage(m_data.filePath("store"));
    Registry::instance().put<HostStorage>(storage);
    storage->onInit();

    auto account = std::make_shared<SSHAccount>(env("VELKOR_TEST_SSH_HOST"), env("VELKOR_TEST_SSH_PORT").toInt(),
                                                env("VELKOR_TEST_SSH_USER"));
    account->password = env("VELKOR_TEST_SSH_PASSWORD");
    RxMap info;
    MyTerm term(account, "web", false);
    term.setSessionInfo(&info);
    QSignalSpy finished(&term, &MyTerm::connectFinished);
    // The connection runs asynchronously; the first argument of connectFinished reports whether it
    // succeeded.
    QVERIFY(finished.wait(kWait));
    QVERIFY(finished.first().at(0).toBool());

    // Directories on the server: one with a quote and a space in its name.
    QTemporaryDir remote; // the test sshd runs on this machine
    QVERIFY(remote.isValid());
    QVERIFY(QDir(remote.path()).mkpath("it's here"));
    // QTemporaryDir creates an owner-only directory; granting read and search to group and others
    // lets the SSH login user, who may differ from the test runner, reach the subdirectory.
    QFile::setPermissions(remote.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                             | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);

    QVERIFY(QCoro::waitFor(ServerPath::checkServerPathExist(term.sshClient(), "/var")));
    QVERIFY(!QCoro::waitFor(ServerPath::checkServerPathExist(term.sshClient(), "/no/such/dir")));
    // An existing regular file counts as missing, because the check uses test -d.
    QVERIFY(!QCoro::waitFor(ServerPath::checkServerPathExist(term.sshClient(), "/etc/passwd")));
    QVERIFY(QCoro::waitFor(ServerPath::checkServerPathExist(term.sshClient(), remote.filePath("it's here"))));
    // Without a client the check completes with false.
    QVERIFY(!QCoro::waitFor(ServerPath::checkServerPathExist(nullptr, "/var")));

    DirectoryTracker tracker(&term, "web", &info);
    QSignalSpy moved(&tracker, &DirectoryTracker::directoryChanged);
    // Reads the tracked directory from the web entry; it is empty when the entry or the field is
    // missing.
    auto dir = [&] { return info.value("web").toObject().value("currentDirectory").toString(); };

    // No entry yet: nothing is tracked.
    QCoro::waitFor(tracker.updateCurrentDirectory("/var"));
    QVERIFY(!info.contains("web"));

    // The entry carries another field, tapIndex, which an update must leave intact, as checked
    // below.
    info.insert("web", QJsonObject{{"currentDirectory", "/home"}, {"tapIndex", 2}});
    QSignalSpy infoChanged(&info, &Observable::changed);
    QCoro::waitFor(tracker.updateCurrentDirectory("/var/log"));
    QCOMPARE(dir(), QString("/var/log"));
    QCOMPARE(info.value("web").toObject().value("tapIndex").toInt(), 2);
    // One update emits exactly one changed signal on the map and one directoryChanged signal on
    // the tracker.
    QCOMPARE(infoChanged.size(), 1);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.last().at(0).toString(), QString("/var/log"));

    // Relative arguments resolve against the tracked directory: /var/log with .. gives /var.
    QCoro::waitFor(tracker.updateCurrentDirectory(".."));
    QCOMPARE(dir(), QString("/var"));

    // A directory the server denies leaves the map as it was.
    const QJsonObject before = info.object();
    const QString marker = remote.filePath("injected");
    for (const QString &arg : {QString("nosuchdir"), QString("/etc/passwd"),
                               QString("x'; touch '%1'; echo '").arg(marker)}) {
        QCoro::waitFor(tracker.updateCurrentDirectory(arg));
        QCOMPARE(info.object(), before);
    }
    QVERIFY(!QFile::exists(marker));
    // Still two signals: the three rejected arguments emitted no directoryChanged.
    QCOMPARE(moved.size(), 2);

    // A quoted name goes to the server as one word.
    QCoro::waitFor(tracker.updateCurrentDirectory(remote.filePath("it's here")));
    QCOMPARE(dir(), remote.filePath("it's here"));

    // Typed into the terminal: the line under the cursor is looked at.
    term.terminal()->write("\r\n$ cd /usr/share");
    // processCommand finds the cd argument in the line and checks it on the server, so the result
    // arrives later and is polled for.
    tracker.processCommand(DirectoryTracker::currentLine(*term.terminal()));
    QTRY_COMPARE_WITH_TIMEOUT(dir(), QString("/usr/share"), kWait);

    // "~" is the login user's home directory on the server, not "/root".
    const passwd *user = getpwnam(env("VELKOR_TEST_SSH_USER").toLocal8Bit().constData());
    QVERIFY(user);
    // canonicalPath resolves links in the home path before it is compared with what homeDirectory
    // returns.
    const QString home = QDir(QString::fromLocal8Bit(user->pw_dir)).canonicalPath();
    QVERIFY(home != "/root");
    QCOMPARE(QCoro::waitFor(tracker.homeDirectory()), home);
    QCoro::waitFor(tracker.updateCurrentDirectory("~"));
    QCOMPARE(dir(), home);
    QCoro::waitFor(tracker.updateCurrentDirectory("/usr/share"));
    QCOMPARE(dir(), QString("/usr/share"));

    // After the connection is gone the check fails and nothing changes.
    term.close();
    QCoro::waitFor(tracker.updateCurrentDirectory("/var"));
    QCOMPARE(dir(), QString("/usr/share"));
}

QTEST_GUILESS_MAIN(TestDirectory)
#include "tst_directory.moc"
