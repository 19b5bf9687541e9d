#include "app/Notices.h"
#include "app/I18n.h"
#include "app/Registry.h"
#include "app/ScriptedDialogs.h"
#include "hosts_panels/GroupPanelLogic.h"
#include "hosts_panels/KeyFile.h"
#include "hosts_panels/KeyPanelLogic.h"
#include "store/HostStorage.h"

#include <QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The last notice posted: kind, title and message.
struct NoticeLog : QObject {
    QList<std::tuple<Notices::Kind, QString, QString>> posted;
    NoticeLog()
    {
        connect(&Notices::instance(), &Notices::posted, this,
                [this](Notices::Kind k, const QString &t, const QString &m) { posted.append({k, t, m}); });
    }
    QString lastTitle() const { return posted.isEmpty() ? QString() : std::get<1>(posted.last()); }
    bool lastFailed() const { return !posted.isEmpty() && std::get<0>(posted.last()) == Notices::Fail; }
};

// The list as written under its store key (the text of a JSON array).
QByteArray storedList(HostStorage &s, const QString &key)
{
    return s.document().value(key).toString().toUtf8();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

// Groups and keys against a real store and scripted dialogs.
class TestPanelsLogic : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    HostStorage *m_store = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    NoticeLog *m_notices = nullptr;

    GroupPtr addStoredGroup(const QString &name, quint32 color = 0xFF2196F3)
    {
        auto g = std::make_shared<Group>(name, color);
        m_store->storageGroup(g);
        return g;
    }

    SSHAccountPtr addHost(const QString &group, const QString &keyPath = {})
    {
        auto h = std::make_shared<SSHAccount>(QStringLiteral("10.0.0.1"), 22, QStringLiteral("root"));
        h->group = group;
        if (!keyPath.isEmpty())
            h->keyPath = keyPath;
        m_store->storageAccount(h);
        return h;
    }

    template <class T>
    static T run(QCoro::Task<T> task)
    {
        return QCoro::waitFor(std::move(task));
    }

private slots:
    // Notices and dialogs are checked by their Chinese texts.
    void initTestCase() { I18n::instance().setLocale(QStringLiteral("zh_CN")); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = new HostStorage(m_dir->path());
        m_store->onInit();
        Registry::instance().put<HostStorage>(m_store);
        m_dialogs = new ScriptedDialogs;
        Registry::instance().put<DialogService>(m_dialogs);
        m_notices = new NoticeLog;
    }
    void cleanup()
    {
        delete m_notices;
        // Let the credential store finish the writes of stored keys first.
        QCoro::waitFor(m_store->settleSecrets());
        Registry::instance().reset();
        m_store = nullptr;
        m_dialogs = nullptr;
    }

    void addGroup_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("noticeTitle");
        QTest::newRow("new name") << "prod" << true << "添加成功";
        QTest::newRow("new name, trimmed") << "  prod  " << true << "添加成功";
        QTest::newRow("existing name") << "dev" << false << "名称重复";
        QTest::newRow("existing name after trimming") << " dev\t" << false << "名称重复";
        QTest::newRow("empty") << "" << false << "输入不能为空";
        QTest::newRow("spaces only") << "   " << false << "输入不能为空";
    }
    void addGroup()
    {
        QFETCH(QString, typed);
        QFETCH(bool, added);
        QFETCH(QString, noticeTitle);
        addStoredGroup(QStringLiteral("dev"));
        const QByteArray before = storedList(*m_store, HostStorage::kGroups);
        GroupPanelLogic logic;

        QCOMPARE(logic.addGroup(typed, 0xFF4CAF50), added);
        QCOMPARE(m_notices->lastTitle(), noticeTitle);
        QCOMPARE(m_notices->lastFailed(), !added);
        if (!added) {
            QCOMPARE(m_store->groupList.size(), 1);
            QCOMPARE(storedList(*m_store, HostStorage::kGroups), before);
            return;
        }
        QCOMPARE(m_store->groupList.size(), 2);
        const GroupPtr g = m_store->groupList[0];
        QCOMPARE(g->name, typed.trimmed());
        QCOMPARE(g->color, 0xFF4CAF50u);
        QCOMPARE(g->version, 0);
        QVERIFY(!g->isSyn);
        QVERIFY(g->timestamp > 0);
        QVERIFY(!QUuid::fromString(g->uuid).isNull());
        QCOMPARE(QUuid::fromString(g->uuid).version(), QUuid::Random);
    }

    void rename_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<QString>("noticeTitle");
        QTest::newRow("new name") << QVariant(QStringLiteral("staging")) << true << "修改成功";
        QTest::newRow("spaces are a name") << QVariant(QStringLiteral("  ")) << true << "修改成功";
        QTest::newRow("own name") << QVariant(QStringLiteral("dev")) << false << "名称重复";
        QTest::newRow("another group's name") << QVariant(QStringLiteral("prod")) << false << "名称重复";
        QTest::newRow("empty") << QVariant(QStringLiteral("")) << false << "输入不能为空";
        QTest::newRow("cancelled") << QVariant() << false << "";
    }
    void rename()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, renamed);
        QFETCH(QString, noticeTitle);
        const GroupPtr dev = addStoredGroup(QStringLiteral("dev"));
        addStoredGroup(QStringLiteral("prod"));
        const SSHAccountPtr host = addHost(dev->uuid);
        const QByteArray before = storedList(*m_store, HostStorage::kGroups);
        const QString uuid = dev->uuid;
        GroupPanelLogic logic;

        m_dialogs->answer(answer);
        QCOMPARE(run(logic.rename(dev)), renamed);
        QCOMPARE(m_dialogs->requests().size(), 1);
        QCOMPARE(m_dialogs->requests()[0].kind, QStringLiteral("askText"));
        QCOMPARE(m_dialogs->requests()[0].title, QStringLiteral("分组修改"));
        QCOMPARE(m_notices->lastTitle(), noticeTitle);
        QCOMPARE(m_store->groupList.size(), 2);
        if (!renamed) {
            QCOMPARE(dev->name, QStringLiteral("dev"));
            QCOMPARE(dev->version, 0);
            QCOMPARE(storedList(*m_store, HostStorage::kGroups), before);
            return;
        }
        // Renamed in place: same record, same position, hosts still in it.
        QCOMPARE(m_store->groupList[1], dev);
        QCOMPARE(dev->name, answer.toString());
        QCOMPARE(dev->uuid, uuid);
        QCOMPARE(dev->version, 1);
        QCOMPARE(*host->group, uuid);
        QCOMPARE(m_store->getGroupsHostCount(uuid), 1);
    }

    void recolor()
    {
        const GroupPtr dev = addStoredGroup(QStringLiteral("dev"), 0xFF2196F3);
        GroupPanelLogic logic;
        m_dialogs->answer(QVariant()); // cancelled
        QVERIFY(!run(logic.recolor(dev)));
        QCOMPARE(dev->color, 0xFF2196F3u);
        QCOMPARE(dev->version, 0);

        m_dialogs->answer(QVariant(uint(0x80FF9800)));
        QVERIFY(run(logic.recolor(dev)));
        QCOMPARE(m_dialogs->requests().last().kind, QStringLiteral("pickColor"));
        QCOMPARE(dev->color, 0x80FF9800u);
        QCOMPARE(dev->version, 1);
        QCOMPARE(m_store->groupList.size(), 1);
        QVERIFY(storedList(*m_store, HostStorage::kGroups).contains(QByteArray::number(0x80FF9800u)));
    }

    // "全部" is no stored group: counts every host, and is never renamed, recoloured or deleted.
    void allGroupsRow()
    {
        const GroupPtr dev = addStoredGroup(QStringLiteral("dev"));
        addHost(dev->uuid);
        addHost(QString());
        addHost(QString());
        GroupPanelLogic logic;
        const GroupPtr all = logic.allGroupsRow();
        QCOMPARE(all->name, QStringLiteral("全部"));
        QVERIFY(all->uuid.isEmpty());
        QCOMPARE(all->color, 0x61FFFFFFu);
        QCOMPARE(logic.hostCount(all), 3);
        QCOMPARE(logic.hostCount(dev), 1);

        m_dialogs->answer(QStringLiteral("new"));
        QVERIFY(!run(logic.rename(all)));
        QVERIFY(!run(logic.recolor(all)));
        m_dialogs->answer(true);
        QVERIFY(!run(logic.remove(all)));
        QVERIFY(m_dialogs->requests().isEmpty());
        QCOMPARE(m_store->groupList.size(), 1);
    }

    void deleteGroupMovesHosts()
    {
        const GroupPtr dev = addStoredGroup(QStringLiteral("dev"));
        const GroupPtr prod = addStoredGroup(QStringLiteral("prod"));
        QList<SSHAccountPtr> members{addHost(dev->uuid), addHost(dev->uuid), addHost(dev->uuid)};
        const SSHAccountPtr other = addHost(prod->uuid);
        QSignalSpy remote(m_store, &HostStorage::remoteRemoveRequested);
        GroupPanelLogic logic;

        m_dialogs->answer(true);
        QVERIFY(run(logic.remove(dev)));
        const auto &asked = m_dialogs->requests().last();
        QCOMPARE(asked.kind, QStringLiteral("confirm"));
        QCOMPARE(asked.title, QStringLiteral("删除分组"));
        QCOMPARE(asked.text, QStringLiteral("确定要删除分组吗 [dev] ？删除后该分组下主机将移至默认分组\n该操作无法恢复！"));
        QCOMPARE(m_store->groupList.items(), QList<GroupPtr>{prod});
        for (const SSHAccountPtr &h : members) {
            QCOMPARE(*h->group, QString());
            QCOMPARE(h->version, 1);
        }
        QCOMPARE(*other->group, prod->uuid);
        QCOMPARE(other->version, 0);
        QCOMPARE(remote.count(), 1);
        QCOMPARE(remote[0][0].toString(), dev->uuid);
    }

    // A cancelled question leaves the store, and the listed record, as they were.
    void deleteGroupCancelled()
    {
        const GroupPtr dev = addStoredGroup(QStringLiteral("dev"));
        const SSHAccountPtr host = addHost(dev->uuid);
        const qint64 stamp = dev->timestamp;
        const QByteArray groups = storedList(*m_store, HostStorage::kGroups);
        const QByteArray hosts = storedList(*m_store, HostStorage::kHosts);
        GroupPanelLogic logic;

        m_dialogs->answer(false);
        QVERIFY(!run(logic.remove(dev)));
        QCOMPARE(m_store->groupList.size(), 1);
        QVERIFY(!dev->isSyn);
        QCOMPARE(dev->timestamp, stamp);
        QCOMPARE(*host->group, dev->uuid);
        // A later write of the list carries no deletion mark.
        addStoredGroup(QStringLiteral("prod"));
        QVERIFY(!storedList(*m_store, HostStorage::kGroups).contains("\"isSyn\":true"));
        QCOMPARE(storedList(*m_store, HostStorage::kHosts), hosts);
        QVERIFY(storedList(*m_store, HostStorage::kGroups).endsWith(groups.mid(1)));
    }

    void keyType_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("type");
        QTest::newRow("no dot") << "id_rsa" << "id_rsa";
        QTest::newRow("extension") << "key.pem" << "pem";
        QTest::newRow("last dot wins") << "server.key.ppk" << "ppk";
        QTest::newRow("dot last") << "key." << "";
    }
    void keyType()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, type);
        QCOMPARE(KeyFile::typeFromFileName(fileName), type);
    }

    // Importing reads the chosen file as it is; unreadable or non-UTF-8 files change nothing.
    void importFile()
    {
        const QString good = m_dir->filePath(QStringLiteral("id_ed25519"));
        const QByteArray text = "-----BEGIN OPENSSH PRIVATE KEY-----\r\nb3BlbnNzaC1rZXktdjE=\r\n-----END OPENSSH PRIVATE "
                                "KEY-----\r\n  ";
        writeFile(good, text);
        const QString binary = m_dir->filePath(QStringLiteral("blob.der"));
        writeFile(binary, QByteArray("\x30\x82\xff\xfe\x00", 5));
        KeyPanelLogic logic;
        QSignalSpy changed(&logic, &KeyPanelLogic::importedChanged);

        m_dialogs->answer(good);
        QVERIFY(run(logic.importFile()));
        QCOMPARE(m_dialogs->requests().last().kind, QStringLiteral("openFile"));
        QVERIFY(m_dialogs->requests().last().extensions.isEmpty());
        QCOMPARE(logic.imported()->fileName, QStringLiteral("id_ed25519"));
        QCOMPARE(logic.imported()->type, QStringLiteral("id_ed25519"));
        QCOMPARE(logic.imported()->text, QString::fromUtf8(text));
        QCOMPARE(changed.count(), 1);

        for (const QString &bad : {binary, m_dir->filePath(QStringLiteral("missing.pem"))}) {
            m_dialogs->answer(bad);
            QVERIFY(!run(logic.importFile()));
            QCOMPARE(logic.imported()->fileName, QStringLiteral("id_ed25519"));
        }
        m_dialogs->answer(QVariant()); // chooser cancelled
        QVERIFY(!run(logic.importFile()));
        QCOMPARE(changed.count(), 1);
    }

    void addKey_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("noticeTitle");
        QTest::newRow("new name") << " build key " << true << true << "添加成功";
        QTest::newRow("name in use") << "deploy" << true << false << "该名称已被占用";
        QTest::newRow("empty name") << "  " << true << false << "输入不能为空";
        QTest::newRow("no file imported") << "build key" << false << false << "未导入证书";
    }
    void addKey()
    {
        QFETCH(QString, name);
        QFETCH(bool, withFile);
        QFETCH(bool, added);
        QFETCH(QString, noticeTitle);
        m_store->storageSecure(std::make_shared<SecureItem>(QStringLiteral("deploy"), QStringLiteral("pem"), 3,
                                                            QStringLiteral("abc"), QString()));
        KeyPanelLogic logic;
        const QString keyText = QStringLiteral("-----BEGIN KEY-----\r\nAAAA\r\n-----END KEY-----\r\n");
        if (withFile)
            logic.setImported(KeyFile{QStringLiteral("key.pem"), QStringLiteral("pem"), keyText});

        QCOMPARE(logic.addKey(name, QStringLiteral("  s3cret  ")), added);
        QCOMPARE(m_notices->lastTitle(), noticeTitle);
        QCOMPARE(m_notices->lastFailed(), !added);
        if (!added) {
            QCOMPARE(m_store->secureList.size(), 1);
            return;
        }
        QCOMPARE(m_store->secureList.size(), 2);
        const SecureItemPtr k = m_store->secureList[0];
        QCOMPARE(k->name, name.trimmed());
        QCOMPARE(k->type, QStringLiteral("pem"));
        QCOMPARE(k->privateKey, keyText); // as read: line ends and spaces kept
        QCOMPARE(k->length, int(keyText.size()));
        QCOMPARE(k->privateKeyPassword, QStringLiteral("s3cret"));
        QCOMPARE(k->version, 0);
        QVERIFY(!k->isSyn);
        // The notice names the key, never its text or passphrase.
        const QString message = std::get<2>(m_notices->posted.last());
        QVERIFY(message.contains(QStringLiteral("build key")));
        QVERIFY(!message.contains(QStringLiteral("s3cret")) && !message.contains(QStringLiteral("AAAA")));
    }

    void deleteKeyInUse()
    {
        auto key = std::make_shared<SecureItem>(QStringLiteral("deploy"), QStringLiteral("pem"), 3,
                                                QStringLiteral("abc"), QString());
        m_store->storageSecure(key);
        const SSHAccountPtr host = addHost(QString(), key->uuid);
        const qint64 stamp = key->timestamp;
        KeyPanelLogic logic;

        m_dialogs->answer(false);
        QVERIFY(!run(logic.remove(key)));
        QCOMPARE(m_dialogs->requests().last().title, QStringLiteral("删除证书"));
        QCOMPARE(m_dialogs->requests().last().text,
                 QStringLiteral("确定要删除证书吗 [deploy] ？删除后将影响到使用该证书登录的主机，此操作无法恢复！"));
        QCOMPARE(m_store->secureList.size(), 1);
        QVERIFY(!key->isSyn);
        QCOMPARE(key->timestamp, stamp);

        m_dialogs->answer(true);
        QVERIFY(run(logic.remove(key)));
        QVERIFY(m_store->secureList.isEmpty());
        QVERIFY(key->isSyn);
        QCOMPARE(*host->keyPath, key->uuid);
        QCOMPARE(m_store->getSSHOne(host->uuid)->keyPath, std::optional<QString>(key->uuid));
    }
};

QTEST_GUILESS_MAIN(TestPanelsLogic)
#include "tst_panels_logic.moc"
