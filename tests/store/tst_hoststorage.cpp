/*
 * Tests HostStorage against real files in a temporary directory, reopening a second HostStorage on
 * the same directory whenever persistence is checked. Each save call is expected to update its
 * observable list at once, raise the sync counter by one and reach the file only on a later
 * event-loop turn or on flush(). Other cases cover record matching per list kind, a group delete
 * that rewrites its member hosts, owner-only permissions, recovery from a damaged main file
 * through the backup, and per-element skipping of bad JSON. The crash case starts the
 * STORE_CRASH_WRITER process repeatedly and kills it during saves, then checks that every reopened
 * store holds one whole generation.
 */
#include "store/HostStorage.h"
#include "store/StoreFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A file that cannot be opened yields an empty array, so a missing file compares equal to an empty
// one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY here only returns from this helper on failure; the calling test goes on and fails later
// on the bytes it expected.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The default uuid is drawn anew on each call; passing an existing uuid builds an edited copy that
// a save should match to the stored record.
SSHAccountPtr host(const QString &name, const QString &uuid = RecordJson::newUuid())
{
    auto h = std::make_shared<SSHAccount>(QStringLiteral("10.1.1.1"), 22, QStringLiteral("root"), uuid);
    h->name = name;
    return h;
}

// Runs save(a), save(b), save(a2) and checks front insertion and in-place replacement.
template <class T, class Save>
void checkInsertReplace(HostStorage &s, RxList<std::shared_ptr<T>> &list, Save save, std::shared_ptr<T> a,
                        std::shared_ptr<T> b, std::shared_ptr<T> a2)
{
    // Any list type that offers the Observable changed signal can be spied on here.
    QSignalSpy changed(&list, &Observable::changed);
    // Three successful saves, the replacement included, must raise the counter by exactly three:
    // one per save.
    const int counter = s.getSynVersion();
    QVERIFY(save(a));
    QVERIFY(save(b));
    QCOMPARE(list.size(), 2);
    // A new record goes to the front, so saving a then b gives [b, a].
    QCOMPARE(list[0], b);
    QCOMPARE(list[1], a);
    // a2 matches a, so it replaces a at index 1 instead of moving to the front.
    QVERIFY(save(a2));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0], b);
    QCOMPARE(list[1], a2);
    // At least three, because a single save may emit changed more than once.
    QVERIFY(changed.count() >= 3);
    QCOMPARE(s.getSynVersion(), counter + 3);
}

} // namespace

class TestHostStorage : public QObject {
    Q_OBJECT
private slots:
    void insertVersusReplace_data()
    {
        QTest::addColumn<QString>("kind");
        // Each row is named after its kind, which insertVersusReplace dispatches on.
        for (const char *k : {"host", "group", "secure", "forward", "command", "folder"})
            QTest::newRow(k) << QString::fromLatin1(k);
    }
    void insertVersusReplace()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        HostStorage s(dir.path());
        s.onInit();
        if (kind == u"host") {
            auto a = host(QStringLiteral("a"));
            auto a2 = host(QStringLiteral("a edited"), a->uuid);
            // The generic lambda lets the same helper drive every storage method whatever its
            // record type.
            checkInsertReplace(s, s.hostList, [&](auto r) { return s.storageAccount(r); }, a, host("b"), a2);
        } else if (kind == u"group") {
            // Groups are matched by name: the new record, with its own uuid, takes the old one's place.
            auto a = std::make_shared<Group>(QStringLiteral("dev"), 0xFF000000);
            // Same name as a but a different colour and its own uuid.
            auto a2 = std::make_shared<Group>(QStringLiteral("dev"), 0xFFFF0000);
            // Checks that any replacement can only come from the name, not from a shared uuid.
            QVERIFY(a->uuid != a2->uuid);
            checkInsertReplace(s, s.groupList, [&](auto r) { return s.storageGroup(r); }, a,
                               std::make_shared<Group>(QStringLiteral("ops"), 0u), a2);
        } else if (kind == u"secure") {
            auto mk = [](const char *name) {
                // Both items built from "id" share every constructor argument, so the third save
                // has to replace the first in place.
                return std::make_shared<SecureItem>(QString::fromLatin1(name), QStringLiteral("pem"), 0, QString(),
                                                    QString());
            };
            checkInsertReplace(s, s.secureList, [&](auto r) { return s.storageSecure(r); }, mk("id"), mk("other"),
                               mk("id"));
        } else if (kind == u"forward") {
            auto mk = [](const QString &uuid, const char *name) {
                // Forward takes its uuid as the first argument, which lets the test pass the uuid
                // of a or an empty one.
                return std::make_shared<Forward>(uuid, QString::fromLatin1(name), QStringLiteral("h"),
                                                 QStringLiteral("local"), QStringLiteral("127.0.0.1"),
                                                 QStringLiteral("8080"), QStringLiteral("10.0.0.1"),
                                                 QStringLiteral("80"));
            };
            auto a = mk(RecordJson::newUuid(), "a");
            // The third record reuses the uuid of a, so it is the replacement.
            checkInsertReplace(s, s.forwardList, [&](auto r) { return s.storageForward(r); }, a,
                               mk(RecordJson::newUuid(), "b"), mk(a->uuid, "a2"));
            // An empty uuid is replaced before the search, so the rule is always inserted.
            auto e1 = mk(QString(), "e1"), e2 = mk(QString(), "e2");
            // Both rules start with empty uuids, so they do not match each other.
            s.storageForward(e1);
            s.storageForward(e2);
            // Two rules from the helper plus the two just inserted.
            QCOMPARE(s.forwardList.size(), 4);
            // e2 was saved last, so it is at the front.
            QCOMPARE(s.forwardList[0], e2);
            // The generated uuid is written back into the record object that was passed in.
            QVERIFY(!e1->uuid.isEmpty() && e1->uuid != e2->uuid);
        } else if (kind == u"command") {
            auto a = std::make_shared<Command>(QStringLiteral("a"), QStringLiteral("ls"), 0);
            // Command's trailing argument is the uuid; reusing a's makes a2 its replacement.
            auto a2 = std::make_shared<Command>(QStringLiteral("a2"), QStringLiteral("ls -l"), 0, 0, false, a->uuid);
            checkInsertReplace(s, s.commandList, [&](auto r) { return s.storageCommand(r); }, a,
                               std::make_shared<Command>(QStringLiteral("b"), QStringLiteral("pwd"), 0), a2);
        } else {
            auto a = std::make_shared<CommandFolder>(QStringLiteral("a"));
            // CommandFolder's trailing argument is the uuid, as with Command.
            auto a2 = std::make_shared<CommandFolder>(QStringLiteral("a2"), 0, false, a->uuid);
            checkInsertReplace(s, s.commandFolderList, [&](auto r) { return s.storageCommandFolder(r); }, a,
                               std::make_shared<CommandFolder>(QStringLiteral("b")), a2);
        }
    }

    void reopenKeepsListsInOrder()
    {
        QTemporaryDir dir;
        QStringList hosts, commands;
        {
            HostStorage s(dir.path());
            s.onInit();
            for (int i = 0; i < 5; ++i) {
                auto h = host(QStringLiteral("h%1").arg(i));
                // Hosts are saved with a time set, so the reopened file must carry it through.
                h->lastTime = RecordJson::LocalTime::now();
                s.storageAccount(h);
                auto c = std::make_shared<Command>(QStringLiteral("c%1").arg(i), QStringLiteral("echo {[$x]}"), 1);
                s.storageCommand(c);
            }
            // Appended directly to lightList without a storage call, so saveAllLights is needed to
            // persist it.
            s.lightList.append(std::make_shared<HighlightItem>(RecordJson::newUuid(), QStringLiteral("新建高亮"),
                                                               QString(), QStringLiteral("#00FF15")));
            s.saveAllLights();
            // configs is edited directly; only storeConfig writes it into the document.
            s.configs.insert(QStringLiteral("bg"), QStringLiteral("/tmp/p.png"));
            s.storeConfig();
            for (const auto &h : s.hostList)
                hosts << h->uuid;
            for (const auto &c : s.commandList)
                commands << c->uuid;
            // Before any storeTheme the theme is absent rather than an empty object.
            QCOMPARE(s.getTheme(), std::nullopt);
            // The value does not fit a 32-bit int, so the reopened check with toInteger shows it
            // kept its full 64-bit value.
            s.storeTheme(QJsonObject{{QStringLiteral("foreground"), 4294967295LL}});
        } // destruction completes the pending write
        // A second instance on the same directory reads only what the first one wrote.
        HostStorage s(dir.path());
        s.onInit();
        QStringList hosts2, commands2;
        for (const auto &h : s.hostList)
            hosts2 << h->uuid;
        for (const auto &c : s.commandList)
            commands2 << c->uuid;
        // Same uuids in the same order, so reload keeps list order and does not sort.
        QCOMPARE(hosts2, hosts);
        QCOMPARE(commands2, commands);
        QCOMPARE(s.lightList.size(), 1);
        QCOMPARE(s.configs.value(QStringLiteral("bg")).toString(), QStringLiteral("/tmp/p.png"));
        QCOMPARE(s.getTheme()->value(QStringLiteral("foreground")).toInteger(), 4294967295LL);
        // Ten saves of hosts and commands account for the whole rise, so saveAllLights,
        // storeConfig and storeTheme add nothing to the counter.
        QCOMPARE(s.getSynVersion(), 9);   // ten raises from the absent value -1
        // Lists are JSON text inside the document, written in the record key order.
        const QJsonObject doc = QJsonDocument::fromJson(fileBytes(s.filePath())).object();
        // Each list is stored as one string value, not as a JSON array.
        QVERIFY(doc.value(HostStorage::kHosts).isString());
        // The first record key is uuid for hosts but name for commands, so key order comes from
        // each record type.
        QVERIFY(doc.value(HostStorage::kHosts).toString().startsWith(QStringLiteral("[{\"uuid\":")));
        QVERIFY(doc.value(HostStorage::kCommand).toString().startsWith(QStringLiteral("[{\"name\":")));
    }

    void writesAreCoalescedAndFlushed()
    {
        QTemporaryDir dir;
        HostStorage s(dir.path());
        s.onInit();
        // Snapshot taken after onInit, so any file written at startup is already included.
        const QByteArray before = fileBytes(s.filePath());
        auto h = host(QStringLiteral("x"));
        s.storageAccount(h);
        // The document changes at once, the file on the next turn of the event loop.
        QVERIFY(s.document().value(HostStorage::kHosts).toString().contains(h->uuid));
        // Right after the save the file still holds the old bytes.
        QCOMPARE(fileBytes(s.filePath()), before);
        // QTRY_VERIFY spins the event loop until the condition holds or its default timeout runs
        // out.
        QTRY_VERIFY(fileBytes(s.filePath()).contains(h->uuid.toUtf8()));
        // Once the file has been written, the backup holds the new host too.
        QVERIFY(fileBytes(s.backupPath()).contains(h->uuid.toUtf8()));
        // flush() writes without the event loop.
        s.storeSkipAppVersion(42);
        s.flush();
        // Checking without QTRY proves that flush wrote synchronously.
        QCOMPARE(QJsonDocument::fromJson(fileBytes(s.filePath())).object().value(HostStorage::kSkipUpdate).toInt(), 42);
    }

    void filesAreOwnerOnly()
    {
        QTemporaryDir dir;
        HostStorage s(dir.path());
        s.onInit();
        // Saves and flushes something so that both files exist before they are checked.
        s.storeSkipAppVersion(1);
        s.flush();
        for (const QString &p : {s.filePath(), s.backupPath()}) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(p).constData(), &st), 0);
            // Only the permission bits are compared: read and write for the owner, nothing for
            // group or others.
            QCOMPARE(int(st.st_mode & 0777), 0600);
        }
    }

    void deleteGroupWithThreeHosts()
    {
        QTemporaryDir dir;
        HostStorage s(dir.path());
        s.onInit();
        auto g = std::make_shared<Group>(QStringLiteral("dev"), 0xFF2196F3);
        s.storageGroup(g);
        QList<SSHAccountPtr> members;
        for (int i = 0; i < 3; ++i) {
            auto h = host(QStringLiteral("m%1").arg(i));
            h->group = g->uuid;
            // Each member should end up one version higher, 5 to 6, while the outsider stays at 0.
            h->version = 5;
            s.storageAccount(h);
            members << h;
        }
        auto outsider = host(QStringLiteral("o"));
        // An empty group keeps the outsider out of the count below.
        outsider->group = QString();
        s.storageAccount(outsider);
        QCOMPARE(s.getGroupsHostCount(g->uuid), 3);

        // listSaved carries the list key as its first argument; counting keys shows how many times
        // each list was written.
        QSignalSpy saved(&s, &HostStorage::listSaved);
        QSignalSpy remote(&s, &HostStorage::remoteRemoveRequested);
        const int counter = s.getSynVersion();
        s.deleteGroupByUUID(g->uuid);

        QStringList keys;
        for (const auto &args : saved)
            keys << args.at(0).toString();
        // Three host saves plus one group save, which matches the counter rising by four.
        QCOMPARE(keys.count(HostStorage::kHosts), 3);
        QCOMPARE(keys.count(HostStorage::kGroups), 1);
        QCOMPARE(s.getSynVersion(), counter + 4);
        for (const auto &h : members) {
            QCOMPARE(h->group, QString());
            QCOMPARE(h->version, 6);
        }
        QCOMPARE(outsider->version, 0);
        QCOMPARE(s.groupList.size(), 0);
        // Only the group asks for a remote removal; the member hosts are cleared, not removed.
        QCOMPARE(remote.count(), 1);
        QCOMPARE(remote.at(0).at(0).toString(), g->uuid);
        // Once the hosts have no group, the group's host count drops to zero.
        QCOMPARE(s.getGroupsHostCount(g->uuid), 0);

        // An unknown group changes nothing and raises no counter.
        saved.clear();
        // Both the uuid and the name path must leave lists and counter alone on an unknown key.
        s.deleteGroupByUUID(QStringLiteral("no-such-group"));
        s.deleteGroupByName(QStringLiteral("no-such-name"));
        QCOMPARE(saved.count(), 0);
        QCOMPARE(s.getSynVersion(), counter + 4);
    }

    void groupsSortedByCreation()
    {
        QTemporaryDir dir;
        HostStorage s(dir.path());
        s.onInit();
        const QDateTime t0(QDate(2024, 1, 1), QTime(10, 0));
        // Both groups share t0 and differ only in LocalTime's second field, so that field alone
        // decides the order expected below.
        auto newer = std::make_shared<Group>(QStringLiteral("b"), 0u, 0, RecordJson::LocalTime{t0, 2});
        auto older = std::make_shared<Group>(QStringLiteral("a"), 0u, 0, RecordJson::LocalTime{t0, 1});
        s.storageGroup(older);
        s.storageGroup(newer);
        // groupList keeps save order, with the last save at the front.
        QCOMPARE(s.groupList[0], newer);
        // allGroups returns a copy sorted oldest first; groupList is unchanged afterwards.
        const auto sorted = s.allGroups();
        QCOMPARE(sorted.at(0), older);
        QCOMPARE(sorted.at(1), newer);
        QCOMPARE(s.groupList[0], newer);
        QCOMPARE(s.getGroupOne(QStringLiteral("a")), older);
        QCOMPARE(s.getGroupOneByUUID(newer->uuid), newer);
        // An unknown name yields nullptr instead of throwing.
        QCOMPARE(s.getGroupOne(QStringLiteral("zz")), nullptr);
    }

    void removals()
    {
        QTemporaryDir dir;
        HostStorage s(dir.path());
        s.onInit();
        auto h = host(QStringLiteral("h"));
        s.storageAccount(h);
        auto c = std::make_shared<Command>(QStringLiteral("c"), QStringLiteral("ls"), 0);
        s.storageCommand(c);
        auto f = std::make_shared<CommandFolder>(QStringLiteral("f"));
        s.storageCommandFolder(f);
        QSignalSpy remote(&s, &HostStorage::remoteRemoveRequested);
        QSignalSpy market(&s, &HostStorage::marketRemoveRequested);
        const int counter = s.getSynVersion();

        // A copy with the same uuid removes the listed record too.
        auto copy = std::make_shared<SSHAccount>(*h);
        // removeAccount succeeds with a different object, so matching is by value rather than by
        // pointer.
        QVERIFY(s.removeAccount(copy));
        QVERIFY(s.removeCommand(c));
        QVERIFY(s.removeCommandFolder(f));
        QCOMPARE(s.hostList.size(), 0);
        QCOMPARE(s.commandList.size(), 0);
        QCOMPARE(s.commandFolderList.size(), 0);
        // One remote removal per removed record.
        QCOMPARE(remote.count(), 3);
        // Only the command asks for a market removal, with its uuid.
        QCOMPARE(market.count(), 1);
        QCOMPARE(market.at(0).at(0).toString(), c->uuid);
        QCOMPARE(s.getSynVersion(), counter + 3);
        QCOMPARE(s.getSSHOne(h->uuid), nullptr);
    }

    void countersAbsentOnNewStore()
    {
        QTemporaryDir dir;
        {
            HostStorage s(dir.path());
            s.onInit();
            // A new store reports -1 for each counter, not 0.
            QCOMPARE(s.getSkipAppVersion(), -1);
            QCOMPARE(s.getSynVersion(), -1);
            QCOMPARE(s.configs.size(), 0);
            s.storeSkipAppVersion(105);
            s.storeSynVersion(12);
        }
        HostStorage s(dir.path());
        s.onInit();
        QCOMPARE(s.getSkipAppVersion(), 105);
        QCOMPARE(s.getSynVersion(), 12);
    }

    void recoversFromDamagedMainFile_data()
    {
        QTest::addColumn<QByteArray>("damage");
        // Bytes that are not JSON.
        QTest::newRow("garbage") << QByteArray("\x00\x01garbage", 9);
        // JSON cut off in the middle of the hosts string.
        QTest::newRow("truncated") << QByteArray("{\"hosts\":\"[{\\\"uuid\\\"");
        QTest::newRow("empty file") << QByteArray();
        // Valid JSON whose top level is an array, not an object.
        QTest::newRow("array document") << QByteArray("[1,2]");
    }
    void recoversFromDamagedMainFile()
    {
        QFETCH(QByteArray, damage);
        QTemporaryDir dir;
        QString uuid, path, backup;
        {
            HostStorage s(dir.path());
            s.onInit();
            auto h = host(QStringLiteral("kept"));
            uuid = h->uuid;
            s.storageAccount(h);
            // Flushed so that both the main file and the backup hold the host before the main file
            // is damaged.
            s.flush();
            path = s.filePath();
            backup = s.backupPath();
        }
        // Only the main file is overwritten; the backup stays intact.
        writeBytes(path, damage);
        {
            HostStorage s(dir.path());
            s.onInit();
            QCOMPARE(s.hostList.size(), 1);
            // The host comes back through the backup.
            QCOMPARE(s.hostList[0]->uuid, uuid);
        }
        // Both copies damaged: the store opens empty and the main file is kept aside.
        writeBytes(path, damage);
        writeBytes(backup, damage);
        HostStorage s(dir.path());
        s.onInit();
        QCOMPARE(s.hostList.size(), 0);
        // The damaged main file is kept byte for byte under a .damaged name.
        QCOMPARE(fileBytes(path + QStringLiteral(".damaged")), damage);
        // A fresh main file is written as a valid object in its place.
        QVERIFY(QJsonDocument::fromJson(fileBytes(path)).isObject());
        s.storageAccount(host(QStringLiteral("new")));
        s.flush();
        HostStorage reopened(dir.path());
        reopened.onInit();
        // The store stays usable after recovery: a new save reaches the file and reloads.
        QCOMPARE(reopened.hostList.size(), 1);
    }

    void damagedElementSkipped()
    {
        QTemporaryDir dir;
        const QString good1 = RecordJson::newUuid(), good2 = RecordJson::newUuid();
        // Four elements: a good host, one with the port as a string, a bare number, and a second
        // good host; the password value is a marker that must not reach the log.
        const QString hosts = QStringLiteral(
                                  "[{\"uuid\":\"%1\",\"host\":\"a\",\"port\":22,\"username\":\"u\"},"
                                  "{\"uuid\":\"bad\",\"host\":\"b\",\"port\":\"22\",\"username\":\"u\","
                                  "\"password\":\"damaged-secret-7731\"},"
                                  "5,"
                                  "{\"uuid\":\"%2\",\"host\":\"c\",\"port\":2200,\"username\":\"u\"}]")
                                  .arg(good1, good2);
        // Every other key has the wrong shape: text that is not JSON, an object instead of an
        // array, a number, and a cut-off array.
        const QJsonObject doc{{HostStorage::kHosts, hosts},
                              {HostStorage::kGroups, QStringLiteral("not json")},
                              {HostStorage::kCommand, QStringLiteral("{\"an\":\"object\"}")},
                              {HostStorage::kForward, 17},
                              {HostStorage::kConfigs, QStringLiteral("[")}};
        {
            // StoreFile writes the document as given, without going through HostStorage.
            StoreFile f(dir.path());
            QVERIFY(f.write(doc));
        }
        // Static, since qInstallMessageHandler takes a plain function pointer and the lambda below
        // therefore cannot capture.
        static QStringList captured;
        captured.clear();
        // Turns on the velkor categories so that messages about skipped elements reach the
        // handler.
        QLoggingCategory::setFilterRules(QStringLiteral("velkor.*=true"));
        const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
            captured << m;
        });
        HostStorage s(dir.path());
        s.onInit();
        // The previous handler is restored before the checks, so failures print as usual.
        qInstallMessageHandler(previous);
        QCOMPARE(s.hostList.size(), 2);
        QCOMPARE(s.hostList[0]->uuid, good1);
        // The bad entries drop out and the good ones keep their relative order.
        QCOMPARE(s.hostList[1]->uuid, good2);
        QCOMPARE(s.groupList.size(), 0);
        QCOMPARE(s.commandList.size(), 0);
        QCOMPARE(s.forwardList.size(), 0);
        QCOMPARE(s.configs.size(), 0);
        QVERIFY(!captured.isEmpty());
        QVERIFY(!captured.join(u'\n').contains(QStringLiteral("damaged-secret-7731")));
    }

    void crashSafety()
    {
        QTemporaryDir dir;
        {
            // Generation 0: the content every later run starts from.
            HostStorage s(dir.path());
            s.onInit();
            // Appended directly, then saved with saveAllHosts, like the writer does.
            s.hostList.append(host(QStringLiteral("seed")));
            s.saveAllHosts();
            // The writer resumes from this skip-update number, so each generation it saves is
            // higher than the one before.
            s.storeSkipAppVersion(0);
        }
        int lastGeneration = 0;
        int advanced = 0;
        auto *rng = QRandomGenerator::global();
        for (int round = 0; round < 50; ++round) {
            QProcess writer;
            // STORE_CRASH_WRITER is a macro holding the path of the writer program.
            writer.start(QStringLiteral(STORE_CRASH_WRITER), {dir.path()});
            QVERIFY(writer.waitForStarted());
            // Kill at a random moment once the writer has completed at least
            // one save, so that on a slow machine every round still lands
            // while saves are under way.
            QByteArray said;
            while (!said.contains("saved")) {
                // Each read waits up to 20 seconds for more output.
                QVERIFY(writer.waitForReadyRead(20000));
                said += writer.readAllStandardOutput();
            }
            // The upper bound is exclusive, so the sleep is 1 to 24999 microseconds.
            QThread::usleep(rng->bounded(1, 25000));
            writer.kill();   // SIGKILL
            QVERIFY(writer.waitForFinished());

            // Empty would mean that neither the main file nor the backup could be loaded.
            StoreFile::Source source{};
            const QJsonObject doc = StoreFile(dir.path()).load(&source);
            QVERIFY2(source != StoreFile::Source::Empty, qPrintable(QStringLiteral("round %1").arg(round)));
            HostStorage s(dir.path());
            s.onInit();
            const int generation = s.getSkipAppVersion();
            // A kill never sends the store back to an earlier generation.
            QVERIFY(generation >= lastGeneration);
            if (generation > 0) {
                // All 40 hosts carrying the generation held in the skip-update number shows the
                // hosts and the counter come from the same round.
                QCOMPARE(s.hostList.size(), 40);
                for (const auto &h : s.hostList)
                    QCOMPARE(h->remark.value_or(QString()), QString::number(generation));
            } else {
                // Generation 0 is still the seed written before the first round.
                QCOMPARE(s.hostList.size(), 1);
            }
            // The comparison counts as 1 when the generation moved forward.
            advanced += generation > lastGeneration;
            lastGeneration = generation;
            // No kill ever left the store needing to set its main file aside as damaged.
            QVERIFY(!QFile::exists(s.filePath() + QStringLiteral(".damaged")));
        }
        // Needs more than 10 of the 50 rounds to have advanced, so the kills did hit the writer
        // while it was saving.
        QVERIFY2(advanced > 10, "the writer was killed before it saved in most rounds");
    }
};

// No GUI is created, so the test runs without a display.
QTEST_GUILESS_MAIN(TestHostStorage)
#include "tst_hoststorage.moc"
