/*
 * Tests how the record types read and write JSON. fromJson accepts or rejects an object by which
 * members are present and their JSON types, and fills defaults and fresh version-4 UUIDs for
 * members that are missing. toJson and toJsonText write the members in a fixed order, which the
 * tests read back from the text, since a parsed object does not keep order. The lastTime text
 * format with its microsecond part, the unsigned group colour, the SSH login-method choice, the
 * toString forms and the uniqueness of generated UUIDs are covered too. The helpers at the top
 * turn fixture text into objects, send a kind name to the matching fromJson, and list member names
 * in written order.
 */
#include "records/Command.h"
#include "records/CommandFolder.h"
#include "records/Forward.h"
#include "records/Group.h"
#include "records/HighlightItem.h"
#include "records/SSHAccount.h"
#include "records/SecureItem.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

namespace {

// A malformed fixture aborts the whole run with qFatal, so a typo stops the run instead of passing
// in readingRules as an expected rejection.
QJsonObject obj(const char *json)
{
    QJsonParseError err{};
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray(json), &err);
    if (err.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", json);
    return d.object();
}

// Maps a kind name to that record's fromJson and reports whether it returned a record; an unknown
// kind aborts the run.
bool readable(const QString &kind, const QJsonObject &o)
{
    if (kind == u"host") return SSHAccount::fromJson(o) != nullptr;
    if (kind == u"group") return Group::fromJson(o) != nullptr;
    if (kind == u"secure") return SecureItem::fromJson(o) != nullptr;
    if (kind == u"forward") return Forward::fromJson(o) != nullptr;
    if (kind == u"command") return Command::fromJson(o) != nullptr;
    if (kind == u"folder") return CommandFolder::fromJson(o) != nullptr;
    if (kind == u"light") return HighlightItem::fromJson(o) != nullptr;
    qFatal("unknown kind");
}

// QJsonObject iterates its keys in sorted order, so the written order can only be read from the
// raw text.
QStringList topLevelKeys(const QByteArray &text)
{
    // Fixture values hold no quotes or colons, so every "key": is a member name.
    QStringList keys;
    // Matches letters-only names directly followed by a quote and a colon. In
    // {"host":"h","port":22} it yields host and port; the value "h" is followed by a comma, so it
    // is not matched.
    static const QRegularExpression re(QStringLiteral("\"([A-Za-z]+)\":"));
    for (auto it = re.globalMatch(QString::fromUtf8(text)); it.hasNext();)
        keys << it.next().captured(1);
    return keys;
}

// Lower-case hex in the 8-4-4-4-12 layout, with 4 as the version digit and 8, 9, a or b as the
// first digit of the fourth group.
const QRegularExpression uuidV4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void readingRules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        auto row = [](const char *name, const char *kind, const char *json, bool ok) {
            QTest::newRow(name) << QString::fromLatin1(kind) << QByteArray(json) << ok;
        };
        // For a host, host, port and username are required. The port must be a whole JSON number,
        // so "22" and 22.5 are rejected.
        row("host minimal", "host", R"({"host":"h","port":22,"username":"u"})", true);
        row("host port as string", "host", R"({"host":"h","port":"22","username":"u"})", false);
        row("host port with fraction", "host", R"({"host":"h","port":22.5,"username":"u"})", false);
        row("host missing host", "host", R"({"port":22,"username":"u"})", false);
        row("host username number", "host", R"({"host":"h","port":22,"username":5})", false);
        // Optional host members may be null. When present, they must have their proper type: a
        // numeric password, a numeric isSyn or a text keyBoard is rejected.
        row("host null optionals", "host",
            R"({"host":"h","port":22,"username":"u","password":null,"name":null,"lastTime":null,"version":null})", true);
        row("host password number", "host", R"({"host":"h","port":22,"username":"u","password":1})", false);
        row("host isSyn as number", "host", R"({"host":"h","port":22,"username":"u","isSyn":1})", false);
        row("host keyBoard as text", "host", R"({"host":"h","port":22,"username":"u","keyBoard":"true"})", false);
        // The group colour must be a number. 4294967296 is 2 to the power of 32, one past the
        // largest unsigned 32-bit value, so it is rejected. hostCount is required.
        row("group minimal", "group", R"({"name":"g","color":4280391411,"hostCount":0})", true);
        row("group colour as text", "group", "{\"name\":\"g\",\"color\":\"#FF2196F3\",\"hostCount\":0}", false);
        row("group colour too large", "group", R"({"name":"g","color":4294967296,"hostCount":0})", false);
        row("group missing hostCount", "group", R"({"name":"g","color":1})", false);
        row("secure minimal", "secure",
            R"({"name":"k","type":"pem","length":3,"privateKey":"abc","privateKeyPassword":""})", true);
        // privateKeyPassword must be present even when empty, and length must be a number.
        row("secure missing passphrase", "secure", R"({"name":"k","type":"pem","length":3,"privateKey":"abc"})", false);
        row("secure length as text", "secure",
            R"({"name":"k","type":"pem","length":"3","privateKey":"abc","privateKeyPassword":""})", false);
        // For a forward, the ports are strings, so a numeric localPort is rejected; uuid is
        // required.
        row("forward full", "forward",
            R"({"uuid":"x","name":"n","hostUUID":"h","type":"L","localIP":"127.0.0.1","localPort":"80","remoteHost":"r","remotePort":"81"})",
            true);
        row("forward missing uuid", "forward",
            R"({"name":"n","hostUUID":"h","type":"L","localIP":"127.0.0.1","localPort":"80","remoteHost":"r","remotePort":"81"})",
            false);
        row("forward port as number", "forward",
            R"({"uuid":"x","name":"n","hostUUID":"h","type":"L","localIP":"127.0.0.1","localPort":80,"remoteHost":"r","remotePort":"81"})",
            false);
        // A command needs name, statement and parameterCount; folderId, when present, must not be
        // a number.
        row("command minimal", "command", R"({"name":"n","statement":"ls","parameterCount":0})", true);
        row("command missing statement", "command", R"({"name":"n","parameterCount":0})", false);
        row("command folderId number", "command", R"({"name":"n","statement":"ls","parameterCount":0,"folderId":3})",
            false);
        row("folder minimal", "folder", R"({"name":"f"})", true);
        // A folder needs only a name, and that name may not be null.
        row("folder name null", "folder", R"({"name":null})", false);
        // A highlight needs pattern as well as uuid, name and color.
        row("light full", "light", "{\"uuid\":\"x\",\"name\":\"n\",\"pattern\":\"err\",\"color\":\"#00FF15\"}", true);
        row("light missing pattern", "light", "{\"uuid\":\"x\",\"name\":\"n\",\"color\":\"#00FF15\"}", false);
    }
    void readingRules()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QCOMPARE(readable(kind, obj(json.constData())), ok);
    }

    void hostDefaultsAndFreshUuid()
    {
        // The input has no uuid, so each read generates its own: two reads of the same object give
        // two different valid UUIDs.
        const QJsonObject o = obj(R"({"host":"h","port":2222,"username":"u"})");
        const auto a = SSHAccount::fromJson(o);
        const auto b = SSHAccount::fromJson(o);
        QVERIFY(a && b);
        // Members not given read as 0, false or absent.
        QCOMPARE(a->port, 2222);
        QCOMPARE(a->syncStatus, 0);
        QCOMPARE(a->timestamp, 0);
        QCOMPARE(a->isSyn, false);
        QCOMPARE(a->keyBoard, false);
        QCOMPARE(a->version, 0);
        QVERIFY(!a->password && !a->keyPath && !a->name && !a->remark && !a->group && !a->lastTime);
        QVERIFY(uuidV4.match(a->uuid).hasMatch());
        QVERIFY(a->uuid != b->uuid);
    }

    void otherDefaults()
    {
        // A type of 5 in the input still reads as 0. A missing or null folderId becomes the string
        // "0".
        const auto c = Command::fromJson(obj(R"({"name":"n","statement":"ls","parameterCount":1,"type":5})"));
        QVERIFY(c);
        QCOMPARE(c->folderId, QStringLiteral("0"));
        QCOMPARE(c->type, 0);
        const auto cn = Command::fromJson(obj(R"({"name":"n","statement":"ls","parameterCount":1,"folderId":null})"));
        QCOMPARE(cn->folderId, QStringLiteral("0"));

        const auto g = Group::fromJson(obj(R"({"name":"g","color":1,"hostCount":0})"));
        QVERIFY(g);
        // A group without lastTime gets the current time, which the test accepts within 5 seconds.
        QVERIFY(qAbs(g->lastTime.time.msecsTo(QDateTime::currentDateTime())) < 5000);
        QVERIFY(uuidV4.match(g->uuid).hasMatch());

        const auto f = Forward::fromJson(
            obj(R"({"uuid":"x","name":"n","hostUUID":"h","type":"L","localIP":"i","localPort":"1","remoteHost":"r","remotePort":"2"})"));
        // A forward read without isRunning is not running.
        QCOMPARE(f->isRunning, false);
    }

    void folderRoundTrip()
    {
        // The folder's type is not written to JSON, yet reading it back gives type 1. Name, uuid,
        // timestamp, isSyn and version survive the round trip.
        CommandFolder f(QStringLiteral("ops"), 1722860000123, true, QStringLiteral("abc"), 7);
        QVERIFY(!f.toJson().contains(QStringLiteral("type")));
        const auto back = CommandFolder::fromJson(QJsonDocument::fromJson(f.toJsonText()).object());
        QVERIFY(back);
        QCOMPARE(back->name, f.name);
        QCOMPARE(back->uuid, f.uuid);
        QCOMPARE(back->timestamp, f.timestamp);
        QCOMPARE(back->isSyn, true);
        QCOMPARE(back->version, 7);
        QCOMPARE(back->type, 1);
    }

    void keyOrder_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("keys");
        // Every member is written even when empty, and written as null. Command puts name,
        // statement and parameterCount before uuid, while the other kinds lead with uuid or name.
        SSHAccount h(QStringLiteral("h"), 22, QStringLiteral("u"));
        QTest::newRow("host") << h.toJsonText()
                              << QStringList{"uuid", "host", "port", "username", "password", "keyPath", "name",
                                             "remark", "group", "lastTime", "syncStatus", "timestamp", "isSyn",
                                             "keyBoard", "version"};
        Group g(QStringLiteral("g"), 0xFF2196F3);
        QTest::newRow("group") << g.toJsonText()
                               << QStringList{"uuid", "name", "color", "lastTime", "hostCount", "timestamp", "isSyn",
                                              "version"};
        SecureItem s(QStringLiteral("k"), QStringLiteral("pem"), 1, QStringLiteral("x"), QString());
        QTest::newRow("secure") << s.toJsonText()
                                << QStringList{"uuid", "name", "type", "length", "privateKey", "privateKeyPassword",
                                               "timestamp", "isSyn", "version"};
        Forward f(QStringLiteral("u"), QStringLiteral("n"), QStringLiteral("h"), QStringLiteral("L"),
                  QStringLiteral("i"), QStringLiteral("1"), QStringLiteral("r"), QStringLiteral("2"));
        QTest::newRow("forward") << f.toJsonText()
                                 << QStringList{"uuid", "name", "hostUUID", "type", "localIP", "localPort",
                                                "remoteHost", "remotePort", "isRunning"};
        Command c(QStringLiteral("n"), QStringLiteral("ls"), 0);
        QTest::newRow("command") << c.toJsonText()
                                 << QStringList{"name", "statement", "parameterCount", "uuid", "timestamp", "isSyn",
                                                "version", "type", "folderId"};
        CommandFolder cf(QStringLiteral("n"));
        QTest::newRow("folder") << cf.toJsonText() << QStringList{"name", "uuid", "timestamp", "isSyn", "version"};
        HighlightItem li(QStringLiteral("u"), QStringLiteral("n"), QString(), QStringLiteral("#00FF15"));
        QTest::newRow("light") << li.toJsonText() << QStringList{"uuid", "name", "pattern", "color"};
    }
    void keyOrder()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, keys);
        QCOMPARE(topLevelKeys(text), keys);
        QJsonParseError err{};
        // Besides the order, the written text must parse as a JSON object.
        QVERIFY(QJsonDocument::fromJson(text, &err).isObject());
    }

    void writtenValuesMatchObject()
    {
        // Quotes, a backslash and a non-ASCII letter in the host name check that toJsonText
        // escapes text, so that parsing it gives exactly the toJson object.
        SSHAccount h(QStringLiteral("srv \"quoted\" \\ é"), 22, QStringLiteral("root"));
        h.password = QStringLiteral("p");
        // The LocalTime's second field holds the microseconds after the millisecond part; the
        // round trip keeps it.
        h.lastTime = RecordJson::LocalTime{QDateTime(QDate(2024, 8, 5), QTime(13, 45, 10, 123)), 456};
        h.timestamp = 1722860000123;
        QCOMPARE(QJsonDocument::fromJson(h.toJsonText()).object(), h.toJson());
        const auto back = SSHAccount::fromJson(h.toJson());
        QCOMPARE(back->host, h.host);
        QCOMPARE(back->uuid, h.uuid);
        QCOMPARE(back->timestamp, h.timestamp);
        QVERIFY(back->lastTime && *back->lastTime == *h.lastTime);
    }

    void colourUnsigned()
    {
        Group g(QStringLiteral("g"), 0xFF2196F3);
        // 0xFF2196F3 is written as the unsigned decimal 4280391411, not as a negative 32-bit
        // value, and reads back unchanged.
        QVERIFY(g.toJsonText().contains("\"color\":4280391411"));
        QCOMPARE(g.toJson().value(QStringLiteral("color")).toInteger(), 4280391411LL);
        const auto back = Group::fromJson(QJsonDocument::fromJson(g.toJsonText()).object());
        QCOMPARE(back->color, 0xFF2196F3u);
    }

    void lastTimeWritten_data()
    {
        QTest::addColumn<int>("micro");
        QTest::addColumn<QString>("text");
        // lastTime is written as local ISO time without a zone, with three millisecond digits.
        // Microseconds are appended only when non-zero, padded to three digits, so 7 gives
        // .123007.
        QTest::newRow("milliseconds only") << 0 << QStringLiteral("2024-08-05T13:45:10.123");
        QTest::newRow("with microseconds") << 456 << QStringLiteral("2024-08-05T13:45:10.123456");
        QTest::newRow("microseconds padded") << 7 << QStringLiteral("2024-08-05T13:45:10.123007");
    }
    void lastTimeWritten()
    {
        QFETCH(int, micro);
        QFETCH(QString, text);
        SSHAccount h(QStringLiteral("h"), 22, QStringLiteral("u"));
        h.lastTime = RecordJson::LocalTime{QDateTime(QDate(2024, 8, 5), QTime(13, 45, 10, 123)), micro};
        QCOMPARE(h.toJson().value(QStringLiteral("lastTime")).toString(), text);
        const auto back = SSHAccount::fromJson(h.toJson());
        QVERIFY(back->lastTime);
        QCOMPARE(back->lastTime->micro, micro);
        QCOMPARE(back->lastTime->time, h.lastTime->time);
    }

    void lastTimeAbsent()
    {
        SSHAccount h(QStringLiteral("h"), 22, QStringLiteral("u"));
        // A missing lastTime is written as null and reads back as absent.
        QVERIFY(h.toJsonText().contains("\"lastTime\":null"));
        QVERIFY(!SSHAccount::fromJson(h.toJson())->lastTime);
    }

    void lastTimeParsed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QDateTime>("local");
        QTest::addColumn<int>("micro");
        const QDate day(2024, 8, 5);
        // Without a fraction, milliseconds are 0, and ".5" means 500 ms. From .123456789 the first
        // three digits give 123 ms and the next three give 456 µs; the rest is dropped.
        QTest::newRow("seconds") << "2024-08-05T13:45:10" << true << QDateTime(day, QTime(13, 45, 10)) << 0;
        QTest::newRow("one digit") << "2024-08-05T13:45:10.5" << true << QDateTime(day, QTime(13, 45, 10, 500)) << 0;
        QTest::newRow("nanoseconds cut") << "2024-08-05T13:45:10.123456789" << true
                                         << QDateTime(day, QTime(13, 45, 10, 123)) << 456;
        // Times with Z or an offset are converted to local time: 13:45:10+02:00 is 11:45:10 UTC,
        // then shown in the local zone.
        QTest::newRow("utc") << "2024-08-05T13:45:10.123Z" << true
                             << QDateTime(day, QTime(13, 45, 10, 123), Qt::UTC).toLocalTime() << 0;
        QTest::newRow("offset") << "2024-08-05T13:45:10+02:00" << true
                                << QDateTime(day, QTime(11, 45, 10), Qt::UTC).toLocalTime() << 0;
        // Text that is not a date, or a month of 13, gives no value.
        QTest::newRow("garbage") << "yesterday" << false << QDateTime() << 0;
        QTest::newRow("bad month") << "2024-13-05T13:45:10" << false << QDateTime() << 0;
    }
    void lastTimeParsed()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QDateTime, local);
        QFETCH(int, micro);
        const auto t = RecordJson::parseTime(text);
        QCOMPARE(bool(t), ok);
        if (!ok)
            return;
        QCOMPARE(t->time, local);
        QCOMPARE(t->micro, micro);
    }

    void loginMethod_data()
    {
        QTest::addColumn<bool>("keyBoard");
        QTest::addColumn<QString>("keyPath");
        QTest::addColumn<int>("method");
        // keyboard-interactive wins even when a key path is set. Otherwise a non-empty key path
        // means public key, and an empty one means password.
        QTest::newRow("keyboard wins") << true << "k" << int(SSHAccount::LoginMethod::KeyboardInteractive);
        QTest::newRow("key") << false << "k" << int(SSHAccount::LoginMethod::PublicKey);
        QTest::newRow("empty key is password") << false << "" << int(SSHAccount::LoginMethod::Password);
    }
    void loginMethod()
    {
        QFETCH(bool, keyBoard);
        QFETCH(QString, keyPath);
        QFETCH(int, method);
        SSHAccount h(QStringLiteral("h"), 22, QStringLiteral("u"));
        h.keyBoard = keyBoard;
        h.keyPath = keyPath;
        QCOMPARE(int(h.loginMethod()), method);
    }

    void textForms()
    {
        Forward f(QStringLiteral("u1"), QStringLiteral("web"), QStringLiteral("h1"), QStringLiteral("local"),
                  QStringLiteral("127.0.0.1"), QStringLiteral("8080"), QStringLiteral("10.0.0.2"), QStringLiteral("80"),
                  true);
        // toString writes the type name, then each member as name: value in written order, with
        // booleans spelled true or false and non-ASCII text kept as is.
        QCOMPARE(f.toString(), QStringLiteral("Forward{uuid: u1, name: web, hostUUID: h1, type: local, localIP: "
                                              "127.0.0.1, localPort: 8080, remoteHost: 10.0.0.2, remotePort: 80, "
                                              "isRunning: true}"));
        HighlightItem li(QStringLiteral("u2"), QStringLiteral("新建高亮"), QStringLiteral("err.*"),
                         QStringLiteral("#00FF15"));
        QCOMPARE(li.toString(),
                 QStringLiteral("HighlightItem{uuid: u2, name: 新建高亮, pattern: err.*, color: #00FF15}"));
    }

    void uuidForm()
    {
        QSet<QString> seen;
        // Each of 100 generated UUIDs must match the version-4 form, and the set must end up with
        // 100 distinct values.
        for (int i = 0; i < 100; ++i) {
            const QString u = RecordJson::newUuid();
            QVERIFY2(uuidV4.match(u).hasMatch(), qPrintable(u));
            seen.insert(u);
        }
        QCOMPARE(seen.size(), 100);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
