// Secrets against a real Secret Service (started by tests/support/services.d/20-keyring.sh).
#include "app/I18n.h"
#include "app/Notices.h"
#include "store/HostStorage.h"
#include "store/SecretStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <qcorotask.h>

#include <cstdio>

namespace {

// Global because captureLog is a plain function; verifyNowhere searches it for secrets.
QStringList g_log;

void captureLog(QtMsgType, const QMessageLogContext &ctx, const QString &msg)
{
    // The category is prefixed to each message and may be null, which yields an empty prefix.
    g_log << QStringLiteral("%1: %2").arg(QString::fromUtf8(ctx.category ? ctx.category : ""), msg);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A missing file reads as empty, which verifyNowhere rejects for the main file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString unique(const char *what)
{
    // A fresh uuid is appended, for example "host-pw-<uuid>", so values from different tests or
    // runs never collide in the shared keyring.
    return QStringLiteral("%1-%2").arg(QString::fromLatin1(what), RecordJson::newUuid());
}

SecretStore::Result lookup(const QString &account)
{
    // A separate SecretStore reads the entry directly, independent of any HostStorage; waitFor
    // runs the event loop until the read is done.
    SecretStore probe;
    return QCoro::waitFor(probe.read(account));
}

// None of the secrets appears in the store file, its backup or the log.
void verifyNowhere(HostStorage &s, const QStringList &secrets)
{
    // Flushed first so that the files hold everything saved so far.
    s.flush();
    const QByteArray main = fileBytes(s.filePath()), backup = fileBytes(s.backupPath());
    // A non-empty main file keeps the absence checks below meaningful.
    QVERIFY(!main.isEmpty());
    const QString log = g_log.join(u'\n');
    for (const QString &secret : secrets) {
        QVERIFY2(!main.contains(secret.toUtf8()), "secret in the store file");
        QVERIFY2(!backup.contains(secret.toUtf8()), "secret in the backup file");
        QVERIFY2(!log.contains(secret), "secret in the log");
    }
}

// Child mode: runs against an unreachable credential store and reports on stdout.
int runWithoutKeychain(const QString &dir)
{
    HostStorage s(dir);
    s.onInit();
    int notices = 0;
    // Only notices of kind Fail are counted.
    QObject::connect(&Notices::instance(), &Notices::posted, [&](Notices::Kind kind) { notices += kind == Notices::Fail; });
    QCoro::waitFor(s.loadSecrets());
    const QString pw = qEnvironmentVariable("CHILD_PASSWORD"), token = qEnvironmentVariable("CHILD_TOKEN");
    // No uuid is given, so the save assigns one.
    auto h = std::make_shared<SSHAccount>(QStringLiteral("10.9.9.9"), 22, QStringLiteral("u"));
    h->password = pw;
    s.storageAccount(h);
    s.saveLoginToken(token);
    s.saveSynPwd(pw + QStringLiteral("-sync"));
    auto key = std::make_shared<SecureItem>(QStringLiteral("child key"), QStringLiteral("pem"), 3, pw + QStringLiteral("-key"), QString());
    s.storageSecure(key);
    s.saveAllHosts();
    // Waits for the pending secret writes before reporting.
    QCoro::waitFor(s.settleSecrets());
    s.flush();
    // Values stay usable in memory for this run.
    const bool kept = s.getSSHOne(h->uuid)->password == pw && s.loginToken() == token
                      && s.synPwd() == pw + QStringLiteral("-sync") && key->privateKey == pw + QStringLiteral("-key");
    // One JSON line on stdout, which the parent parses as its report.
    std::printf("{\"notices\":%d,\"kept\":%s,\"available\":%s,\"hosts\":%d}\n", notices, kept ? "true" : "false",
                s.secrets().available() ? "true" : "false", int(s.hostList.size()));
    return 0;
}

} // namespace

class TestSecrets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fails at once when the Secret Service was not started for this run.
        QVERIFY2(qEnvironmentVariable("VELKOR_TEST_KEYRING") == u"1",
                 "needs the Secret Service: run under tests/support/with-services.sh");
        QLoggingCategory::setFilterRules(QStringLiteral("velkor.*=true"));
        // Installed for the whole run, so every test's log goes into g_log.
        qInstallMessageHandler(captureLog);
    }

    void survivesRestartOutsideFiles()
    {
        QTemporaryDir dir;
        const QString pw = unique("host-pw"), pem = unique("-----BEGIN KEY-----"), pass = unique("key-pass"),
                      token = unique("token"), sync = unique("sync-pw");
        QString hostUuid, keyUuid;
        {
            HostStorage s(dir.path());
            s.onInit();
            QCoro::waitFor(s.loadSecrets());
            // The length argument is the size of the key text.
            auto key = std::make_shared<SecureItem>(QStringLiteral("laptop"), QStringLiteral("pem"), pem.size(), pem, pass);
            s.storageSecure(key);
            auto h = std::make_shared<SSHAccount>(QStringLiteral("10.0.0.1"), 22, QStringLiteral("root"));
            h->password = pw;
            // The host refers to the key by its uuid.
            h->keyPath = key->uuid;
            s.storageAccount(h);
            s.saveLoginToken(token);
            s.saveSynPwd(sync);
            hostUuid = h->uuid;
            keyUuid = key->uuid;
            // Secret writes finish before the files and the log are searched.
            QCoro::waitFor(s.settleSecrets());
            verifyNowhere(s, {pw, pem, pass, token, sync});
            // The file carries the secret fields blank.
            const auto doc = QJsonDocument::fromJson(fileBytes(s.filePath())).object();
            // The keys are written but left blank.
            QCOMPARE(doc.value(HostStorage::kLoginToken).toString(), QString());
            QCOMPARE(doc.value(HostStorage::kSynPwd).toString(), QString());
        }
        HostStorage s(dir.path());
        s.onInit();
        // Before loadSecrets the password is empty, since the file carries none.
        QCOMPARE(s.getSSHOne(hostUuid)->password.value_or(QString()), QString());
        QCoro::waitFor(s.loadSecrets());
        QCOMPARE(s.getSSHOne(hostUuid)->password.value_or(QString()), pw);
        QCOMPARE(s.getSecureOneByUID(keyUuid)->privateKey, pem);
        QCOMPARE(s.getSecureOneByUID(keyUuid)->privateKeyPassword, pass);
        QCOMPARE(s.loginToken(), token);
        QCOMPARE(s.synPwd(), sync);
        QVERIFY(s.secrets().available());
        // Filed in the Secret Service itself, as another client sees it.
        QProcess tool;
        // secret-tool looks the entry up by its server and user attributes, the user being the
        // account name hosts/<uuid>/password.
        tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                                   QStringLiteral("Velkor"), QStringLiteral("user"),
                                                   QStringLiteral("hosts/%1/password").arg(hostUuid)});
        QVERIFY(tool.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()).trimmed(), pw);

        // Clearing a password deletes its entry; the next start loads it empty.
        s.getSSHOne(hostUuid)->password = QString();
        s.storageAccount(s.getSSHOne(hostUuid));
        QCoro::waitFor(s.settleSecrets());
        // The entry is gone from the keyring, not just emptied.
        QCOMPARE(lookup(QStringLiteral("hosts/%1/password").arg(hostUuid)).status, SecretStore::Status::NotFound);
        verifyNowhere(s, {pw, pem, pass, token, sync});
    }

    void plainSecretsMigrate()
    {
        QTemporaryDir dir;
        const QString pw = unique("old-pw"), pem = unique("old-pem"), token = unique("old-token"), sync = unique("old-sync");
        const QString hostUuid = RecordJson::newUuid(), keyUuid = RecordJson::newUuid();
        // A store file in the older layout, with every secret in plain text.
        const QJsonObject old{
            {HostStorage::kHosts, QStringLiteral("[{\"uuid\":\"%1\",\"host\":\"h\",\"port\":22,\"username\":\"u\","
                                                 "\"password\":\"%2\"}]").arg(hostUuid, pw)},
            {HostStorage::kSecures, QStringLiteral("[{\"uuid\":\"%1\",\"name\":\"k\",\"type\":\"pem\",\"length\":1,"
                                                   "\"privateKey\":\"%2\",\"privateKeyPassword\":\"\"}]").arg(keyUuid, pem)},
            {HostStorage::kLoginToken, token},
            {HostStorage::kSynPwd, sync}};
        {
            // Written straight to velkor-store.json, the file name HostStorage reads in this
            // directory.
            QFile f(dir.filePath(QStringLiteral("velkor-store.json")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(old).toJson());
        }
        {
            HostStorage s(dir.path());
            s.onInit();
            QCoro::waitFor(s.loadSecrets());
            // The plain values can be used as soon as secrets are loaded.
            QCOMPARE(s.getSSHOne(hostUuid)->password.value_or(QString()), pw);
            QCOMPARE(s.loginToken(), token);
            QCoro::waitFor(s.settleSecrets());
            // After settling, the rewritten files no longer hold any of the old values.
            verifyNowhere(s, {pw, pem, token, sync});
        }
        // The migrated password now lives in the keyring.
        QCOMPARE(lookup(QStringLiteral("hosts/%1/password").arg(hostUuid)).value, pw);
        HostStorage s(dir.path());
        s.onInit();
        QCoro::waitFor(s.loadSecrets());
        QCOMPARE(s.getSSHOne(hostUuid)->password.value_or(QString()), pw);
        QCOMPARE(s.getSecureOneByUID(keyUuid)->privateKey, pem);
        QCOMPARE(s.loginToken(), token);
        QCOMPARE(s.synPwd(), sync);
    }

    void removalDeletesSecrets()
    {
        QTemporaryDir dir;
        HostStorage s(dir.path());
        s.onInit();
        QCoro::waitFor(s.loadSecrets());
        auto h = std::make_shared<SSHAccount>(QStringLiteral("h"), 22, QStringLiteral("u"));
        h->password = unique("gone-pw");
        auto key = std::make_shared<SecureItem>(QStringLiteral("k"), QStringLiteral("pem"), 1, unique("gone-pem"), unique("gone-pass"));
        s.storageAccount(h);
        s.storageSecure(key);
        QCoro::waitFor(s.settleSecrets());
        // Confirms the entry exists, so the NotFound checks after removal mean something.
        QCOMPARE(lookup(QStringLiteral("secures/%1/privateKey").arg(key->uuid)).status, SecretStore::Status::Found);
        s.removeAccount(h);
        s.removeSecure(key);
        QCoro::waitFor(s.settleSecrets());
        for (const QString &a : {QStringLiteral("hosts/%1/password").arg(h->uuid),
                                 QStringLiteral("secures/%1/privateKey").arg(key->uuid),
                                 QStringLiteral("secures/%1/privateKeyPassword").arg(key->uuid)})
            QCOMPARE(lookup(a).status, SecretStore::Status::NotFound);
    }

    void deleteAllLocalData()
    {
        QTemporaryDir dir;
        HostStorage s(dir.path());
        s.onInit();
        QCoro::waitFor(s.loadSecrets());
        auto h = std::make_shared<SSHAccount>(QStringLiteral("h"), 22, QStringLiteral("u"));
        h->password = unique("erase-pw");
        s.storageAccount(h);
        s.saveLoginToken(unique("erase-token"));
        // An empty uuid on a rule that points at the host.
        auto fw = std::make_shared<Forward>(QString(), QStringLiteral("f"), h->uuid, QStringLiteral("local"),
                                            QStringLiteral("127.0.0.1"), QStringLiteral("1"), QStringLiteral("r"),
                                            QStringLiteral("2"));
        s.storageForward(fw);
        s.configs.insert(QStringLiteral("bg"), QStringLiteral("/x.png"));
        s.storeConfig();
        QCoro::waitFor(s.settleSecrets());
        // Spy created after setup so that only the notice from the delete is counted.
        QSignalSpy notices(&Notices::instance(), &Notices::posted);

        // The task is kept and not awaited yet; its synchronous part runs first.
        auto task = s.deleteAllLocalData();
        // Lists are empty at once; forwarding rules stay until restart.
        QCOMPARE(s.hostList.size(), 0);
        QCOMPARE(s.configs.size(), 0);
        QCOMPARE(s.loginToken(), QString());
        QCOMPARE(s.forwardList.size(), 1);
        // The file is emptied to a bare object before the task finishes.
        QCOMPARE(QJsonDocument::fromJson(fileBytes(s.filePath())).object(), QJsonObject());
        QCoro::waitFor(std::move(task));
        QCOMPARE(lookup(QStringLiteral("hosts/%1/password").arg(h->uuid)).status, SecretStore::Status::NotFound);
        // The login token is stored under the kLoginToken name itself.
        QCOMPARE(lookup(HostStorage::kLoginToken).status, SecretStore::Status::NotFound);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).value<Notices::Kind>(), Notices::Fail);
        // Both texts are compared after I18n::t, so the check holds in any language.
        QCOMPARE(notices.at(0).at(1).toString(), I18n::t(QStringLiteral("所有数据已被删除")));
        QCOMPARE(notices.at(0).at(2).toString(), I18n::t(QStringLiteral("所有本地数据已被删除")));
    }

    void withoutCredentialStore()
    {
        QTemporaryDir dir;
        const QString parentPw = unique("parent-pw");
        QString parentUuid;
        {
            HostStorage s(dir.path());
            s.onInit();
            QCoro::waitFor(s.loadSecrets());
            auto h = std::make_shared<SSHAccount>(QStringLiteral("10.0.0.8"), 22, QStringLiteral("u"));
            h->password = parentPw;
            s.storageAccount(h);
            parentUuid = h->uuid;
            QCoro::waitFor(s.settleSecrets());
        }
        const QString childPw = unique("child-pw"), childToken = unique("child-token");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the session bus at a socket that does not exist, so the child cannot reach the
        // Secret Service.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=%1/no-bus").arg(dir.path()));
        // This variable makes main run runWithoutKeychain on this directory.
        env.insert(QStringLiteral("VELKOR_STORE_CHILD"), dir.path());
        env.insert(QStringLiteral("CHILD_PASSWORD"), childPw);
        env.insert(QStringLiteral("CHILD_TOKEN"), childToken);
        child.setProcessEnvironment(env);
        // The child is this same test binary.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        QCOMPARE(child.exitCode(), 0);
        const QJsonObject report = QJsonDocument::fromJson(out.trimmed()).object();
        QVERIFY2(!report.isEmpty(), out.constData());
        QCOMPARE(report.value(QStringLiteral("available")).toBool(), false);
        // One Fail notice, and the values kept in memory, even though the credential store is
        // unavailable.
        QCOMPARE(report.value(QStringLiteral("notices")).toInt(), 1);
        QCOMPARE(report.value(QStringLiteral("kept")).toBool(), true);
        // The parent's host plus the one the child saved.
        QCOMPARE(report.value(QStringLiteral("hosts")).toInt(), 2);
        for (const QString &secret : {childPw, childToken}) {
            // Neither secret shows up in the child's output.
            QVERIFY(!err.contains(secret.toUtf8()));
            QVERIFY(!out.contains(secret.toUtf8()));
        }

        // Back with the credential store: the entry the child could not read was left alone,
        // and nothing the child typed was remembered or written in clear.
        HostStorage s(dir.path());
        s.onInit();
        QCoro::waitFor(s.loadSecrets());
        // The parent's keyring entry survived the child's run.
        QCOMPARE(s.getSSHOne(parentUuid)->password.value_or(QString()), parentPw);
        QCOMPARE(s.hostList.size(), 2);
        // The child's host is at the front and comes back with no password.
        QCOMPARE(s.hostList[0]->password.value_or(QString()), QString());
        QCOMPARE(s.loginToken(), QString());
        verifyNowhere(s, {childPw, childToken, parentPw});
    }
};

int main(int argc, char **argv)
{
    // Checked before QTest starts, so the child only prints its report and runs no tests.
    if (qEnvironmentVariableIsSet("VELKOR_STORE_CHILD")) {
        QCoreApplication app(argc, argv);
        return runWithoutKeychain(qEnvironmentVariable("VELKOR_STORE_CHILD"));
    }
    QCoreApplication app(argc, argv);
    TestSecrets t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_secrets.moc"
