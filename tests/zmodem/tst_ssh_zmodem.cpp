// ZMODEM through a real SSH session: sz and rz run in the shell of the test
// sshd, the session's multiplexer and handlers on this side, the pickers
// answered by ScriptedDialogs.
#include "ZmodemRig.h"

#include "app/Registry.h"
#include "session/MyTerm.h"
#include "terminal/TerminalEmulator.h"
#include "zmodem/ZmodemMultiplexer.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using Files = QList<QPair<QString, QByteArray>>;

namespace {

const int kWait = 60000;
// The shell's prompt as the emulator shows it (trailing blanks are not text).
const QString kPrompt = QStringLiteral("ZPROMPT>");

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// The emulator's whole buffer as text, wrapped rows joined.
QString termText(const TerminalEmulator *t)
{
    QString out;
    for (int i = 0; i < t->lineCount(); ++i) {
        if (i && !t->line(i).wrapped())
            out += QLatin1Char('\n');
        out += t->lineText(i);
    }
    return out;
}

// A folder under /tmp that the test user can read (and, with writable, write).
std::unique_ptr<QTemporaryDir> sharedDir(bool writable)
{
    auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/velkor-zmodem-XXXXXX"));
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    if (writable)
        p |= QFileDevice::WriteGroup | QFileDevice::WriteOther;
    QFile::setPermissions(dir->path(), p);
    return dir;
}

bool writeShared(const QString &path, const QByteArray &data)
{
    return writeFile(path, data)
        && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                           | QFileDevice::ReadOther);
}

QString shellQuote(const QString &s)
{
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// Printable lines: what is still in flight after a cancel shows as text.
QByteArray textLines(qsizetype n)
{
    const QByteArray line = "the quick brown fox jumps over the lazy dog 0123456789\r\n";
    QByteArray out;
    out.reserve(n + line.size());
    while (out.size() < n)
        out += line;
    out.truncate(n);
    return out;
}

} // namespace

class TestZmodemSsh : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void receive_data();
    void receive();
    void send_data();
    void send();
    void rejectedSend();
    void keysDuringTransferAreDropped();
    void ctrlCCancels();

private:
    // An SSH session to the test sshd with a shell prompt we can recognise.
    void openSession();
    void type(const QString &text) { m_term->terminal()->sendText(text); }
    QString text() const { return termText(m_term->terminal()); }
    // Text after the last occurrence of marker ("" when absent).
    QString after(const QString &marker) const
    {
        const QString t = text();
        const qsizetype at = t.lastIndexOf(marker);
        return at < 0 ? QString() : t.mid(at + marker.size());
    }

    QTemporaryDir m_data;
    ScriptedDialogs *m_dialogs = nullptr;
    std::unique_ptr<MyTerm> m_term;
};

void TestZmodemSsh::initTestCase()
{
    if (env("VELKOR_TEST_SSH_PORT").isEmpty())
        QSKIP("needs the test sshd (run under tests/support/with-services.sh)");
    QVERIFY(m_data.isValid());
    qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
    m_dialogs = scriptedDialogs();
}

void TestZmodemSsh::init()
{
    m_dialogs->clear();
    openSession();
}

void TestZmodemSsh::cleanup()
{
    m_term.reset();
}

void TestZmodemSsh::openSession()
{
    auto account = std::make_shared<SSHAccount>(env("VELKOR_TEST_SSH_HOST"), env("VELKOR_TEST_SSH_PORT").toInt(),
                                                env("VELKOR_TEST_SSH_USER"));
    account->password = env("VELKOR_TEST_SSH_PASSWORD");
    m_term = std::make_unique<MyTerm>(account, QStringLiteral("zmodem"), false);
    QSignalSpy finished(m_term.get(), &MyTerm::connectFinished);
    QVERIFY(finished.wait(kWait));
    QCOMPARE(finished.first().at(0).toBool(), true);
    // Wide enough that no line of interest wraps.
    m_term->terminal()->resize(200, 40);
    // Quoted in two pieces so that the command's echo does not show the prompt.
    type(QStringLiteral("PS1='ZPROM''PT> '\r"));
    QTRY_VERIFY_WITH_TIMEOUT(text().contains(kPrompt), kWait);
}

void TestZmodemSsh::receive_data()
{
    QTest::addColumn<Files>("files");
    QTest::newRow("empty file") << Files{{"empty.bin", {}}};
    QTest::newRow("all byte values, five CAN") << Files{{"tricky.bin", trickyBytes()}};
    QTest::newRow("10 MiB random") << Files{{"big.bin", randomBytes(10 << 20, 21)}};
    QTest::newRow("batch of three")
        << Files{{"one.txt", "first\n"}, {"two.bin", trickyBytes()}, {"three.bin", randomBytes(300000, 22)}};
}

void TestZmodemSsh::receive()
{
    QFETCH(Files, files);
    auto src = sharedDir(false);
    QTemporaryDir dst;
    QStringList names;
    for (const auto &[name, data] : files) {
        QVERIFY(writeShared(src->filePath(name), data));
        names << name;
        m_dialogs->answer(dst.path());
    }
    type(QStringLiteral("cd %1 && sz %2\r").arg(shellQuote(src->path()), names.join(' ')));
    const QString last = QStringLiteral("Received ") + names.last();
    QTRY_VERIFY_WITH_TIMEOUT(after(last).contains(kPrompt), kWait);
    QVERIFY(!m_term->zmodem()->transferActive());

    for (const auto &[name, data] : files) {
        QCOMPARE(readFile(dst.filePath(name)), data);
        // The progress line ends at 100.0% and "Received " follows on its own line.
        const QString done = data.isEmpty() ? QString() : name + QStringLiteral(": 100.0%\n");
        QVERIFY2(text().contains(done + QStringLiteral("Received ") + name), qPrintable(text().right(600)));
    }
    QCOMPARE(QDir(dst.path()).entryList(QDir::Files).size(), files.size());
    QCOMPARE(m_dialogs->requests().size(), files.size());
    QCOMPARE(m_dialogs->requests().first().kind, QStringLiteral("pickDirectory"));

    // The prompt printed right after the transfer is plain terminal output
    // (straight after the "Received " line, which has no line end), and the
    // shell takes keystrokes again.
    QVERIFY2(after(last).startsWith(kPrompt), qPrintable(after(last).left(200)));
    type(QStringLiteral("echo end$((40+2))\r"));
    QTRY_VERIFY_WITH_TIMEOUT(after(QStringLiteral("end42")).contains(kPrompt), kWait);
}

void TestZmodemSsh::send_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty file") << "empty.bin" << QByteArray();
    QTest::newRow("all byte values, five CAN") << "tricky.bin" << trickyBytes();
    QTest::newRow("10 MiB random") << "big.bin" << randomBytes(10 << 20, 23);
}

void TestZmodemSsh::send()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QTemporaryDir src;
    auto dst = sharedDir(true);
    QVERIFY(writeFile(src.filePath(name), data));
    m_dialogs->answer(src.filePath(name));
    type(QStringLiteral("cd %1 && rz -y; echo rz=$?\r").arg(shellQuote(dst->path())));
    QTRY_VERIFY_WITH_TIMEOUT(after(QStringLiteral("rz=")).contains(kPrompt), kWait);
    QVERIFY2(after(QStringLiteral("rz=")).startsWith(QStringLiteral("0\n")), qPrintable(text().right(600)));
    QVERIFY(!m_term->zmodem()->transferActive());
    QCOMPARE(readFile(dst->filePath(name)), data);
    QCOMPARE(m_dialogs->requests().size(), 1);
    QCOMPARE(m_dialogs->requests().first().kind, QStringLiteral("openFile"));
    if (!data.isEmpty())
        QVERIFY2(text().contains(name + QStringLiteral(": 100.0%")), qPrintable(text().right(600)));
}

void TestZmodemSsh::rejectedSend()
{
    QTemporaryDir src;
    auto dst = sharedDir(true);
    QVERIFY(writeFile(src.filePath("keep.txt"), "new content"));
    QVERIFY(writeShared(dst->filePath("keep.txt"), "old"));
    m_dialogs->answer(src.filePath("keep.txt"));
    // rz -p protects existing files: it skips ours.
    type(QStringLiteral("cd %1 && rz -p\r").arg(shellQuote(dst->path())));
    QTRY_VERIFY_WITH_TIMEOUT(after(QStringLiteral("Rejected keep.txt")).contains(kPrompt), kWait);
    QVERIFY(!m_term->zmodem()->transferActive());
    QCOMPARE(readFile(dst->filePath("keep.txt")), QByteArray("old"));
    QVERIFY(text().contains(QStringLiteral("\nRejected keep.txt")));
}

void TestZmodemSsh::keysDuringTransferAreDropped()
{
    const QByteArray data = randomBytes(4 << 20, 24);
    auto src = sharedDir(false);
    QTemporaryDir dst;
    QVERIFY(writeShared(src->filePath("keys.bin"), data));
    m_dialogs->answer(dst.path());
    int typed = 0;
    connect(m_term->zmodem(), &ZmodemMultiplexer::transferActiveChanged, this, [&](bool active) {
        if (active && typed++ == 0)
            type(QStringLiteral("echo typed$((3+4))\r"));
    });
    type(QStringLiteral("cd %1 && sz keys.bin\r").arg(shellQuote(src->path())));
    QTRY_VERIFY_WITH_TIMEOUT(after(QStringLiteral("Received keys.bin")).contains(kPrompt), kWait);
    QCOMPARE(typed, 1);
    QCOMPARE(readFile(dst.filePath("keys.bin")), data);
    // Had the keys reached the server, sz or then the shell would have read them.
    type(QStringLiteral("echo end$((40+2))\r"));
    QTRY_VERIFY_WITH_TIMEOUT(after(QStringLiteral("end42")).contains(kPrompt), kWait);
    QVERIFY(!text().contains(QStringLiteral("typed7")));
}

void TestZmodemSsh::ctrlCCancels()
{
    auto src = sharedDir(false);
    QTemporaryDir dst;
    QVERIFY(writeShared(src->filePath("long.txt"), textLines(qsizetype(48) << 20)));
    m_dialogs->answer(dst.path());
    type(QStringLiteral("cd %1 && sz long.txt; echo sz=$?\r").arg(shellQuote(src->path())));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dst.filePath("long.txt")).size() > (1 << 20), kWait);
    QVERIFY(m_term->zmodem()->transferActive());
    type(QStringLiteral("\x03"));
    QVERIFY(!m_term->zmodem()->transferActive());
    // sz saw the abort and the shell is back.
    QTRY_VERIFY_WITH_TIMEOUT(after(QStringLiteral("sz=")).contains(kPrompt), kWait);
    QVERIFY2(!after(QStringLiteral("sz=")).startsWith(QStringLiteral("0\n")), qPrintable(text().right(300)));
    QVERIFY(!QFileInfo::exists(dst.filePath("long.txt"))); // the partial file is removed
    QVERIFY(!text().contains(QStringLiteral("Received ")));
    type(QStringLiteral("echo end$((40+2))\r"));
    QTRY_VERIFY_WITH_TIMEOUT(after(QStringLiteral("end42")).contains(kPrompt), kWait);
}

QTEST_GUILESS_MAIN(TestZmodemSsh)
#include "tst_ssh_zmodem.moc"
