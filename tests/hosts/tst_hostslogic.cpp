/*
 * Runs the hosts controller through Qt Test cases against a real HostStorage kept in a temporary
 * directory, and checks both what the controller asks the UI for and what it writes. Each case
 * builds a Fixture, which records the controller's open-terminal and show-terminal signals and the
 * shared Notices posts in plain lists. The case then fills HostsState form fields and calls one
 * controller action, such as addTerm, addTermExist, editModel, saveEdit or removeAccount.
 * Positions passed to those actions index the shown list, after search and group filtering, and
 * that order can differ from the store's hostList. Notice texts are compared as zh_CN strings,
 * which initTestCase selects before any case runs.
 */
#include "app/I18n.h"
#include "app/Notices.h"
#include "hosts/HostsLogic.h"
#include "store/HostStorage.h"

#include <QSignalSpy>
#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One openTermRequested emission: the account to open, the tab name the controller asked for, and
// whether it is a local shell instead of an SSH host.
struct Opened {
    SSHAccountPtr account;
    QString wantedName;
    bool isLocal = false;
};

// One Notices::posted emission as it arrived; cases compare all three fields against the zh_CN
// texts.
struct Notice {
    Notices::Kind kind;
    QString title;
    QString message;
};

// A store in a scratch folder, the controller on it, and what it asked for.
struct Fixture {
    // Declared first because members are built in declaration order and destroyed in reverse. The
    // folder therefore exists before store reads its path, and outlives the store.
    QTemporaryDir dir;
    HostStorage store{dir.path()};
    // Must follow store, whose address it keeps; st below must follow logic for the same reason.
    HostsLogic logic{&store};
    // A reference into the controller's own state, so setting a field here is what the UI would do
    // by typing into the form.
    HostsState &st = logic.state();
    QList<Opened> opened;
    // Counts showTerminalRequested emissions; each successful open is expected to raise it exactly
    // once.
    int terminalShown = 0;
    QList<Notice> notices;

    // With init false, the case adds hosts first and calls logic.onInit itself, so startup work
    // such as the first pings can be timed from that call.
    explicit Fixture(bool init = true)
    {
        // Runs before the Notices connection is made, so anything posted while the store starts is
        // not recorded in notices.
        store.onInit();
        // Every connection uses logic as its context object. Qt drops it when logic is destroyed,
        // so a lambda capturing this cannot fire after the fixture is gone.
        QObject::connect(&logic, &HostsLogic::openTermRequested, &logic,
                         [this](SSHAccountPtr a, QString n, bool local) { opened.append({a, n, local}); });
        QObject::connect(&logic, &HostsLogic::showTerminalRequested, &logic, [this] { ++terminalShown; });
        // Notices::instance() is shared by every case. Without the logic context, each earlier
        // fixture's lambda would stay connected and write into a dead fixture.
        QObject::connect(&Notices::instance(), &Notices::posted, &logic,
                         [this](Notices::Kind k, const QString &t, const QString &m) { notices.append({k, t, m}); });
        // Comes after the connections, so anything the controller requests or posts during its
        // start is captured.
        if (init)
            logic.onInit();
    }

    // Credential-store writes still under way finish before the store goes.
    ~Fixture() { QCoro::waitFor(store.settleSecrets()); }

    // Stores a port-22 account and returns the same shared object the store holds, so later field
    // changes show up in the store's list. The cases expect each call to put the new host at the
    // front of hostList, so adding 40 down to 1 gives list order 1..40. An empty name leaves name
    // unset, and shownNames then shows the address.
    SSHAccountPtr addHost(const QString &host, const QString &name = {}, const QString &user = QStringLiteral("root"))
    {
        auto h = std::make_shared<SSHAccount>(host, 22, user);
        if (!name.isEmpty())
            h->name = name;
        store.storageAccount(h);
        return h;
    }

    GroupPtr addGroup(const QString &name)
    {
        auto g = std::make_shared<Group>(name, 0xFF2196F3);
        store.storageGroup(g);
        return g;
    }

    // Stored so that editModel can find it by uuid. A host whose keyPath names a uuid not in the
    // store is edited as a password host, as editModelLoginMethod checks.
    SecureItemPtr addKey(const QString &name)
    {
        auto k = std::make_shared<SecureItem>(name, QStringLiteral("pem"), 4, QStringLiteral("KEY!"), QString());
        store.storageSecure(k);
        return k;
    }

    // The port defaults to the text "22", which is also what the form is reset to after a
    // successful add or save.
    void fillForm(const QString &address, const QString &port = QStringLiteral("22"))
    {
        st.addressInput.set(address);
        st.portInput.set(port);
    }

    // Gives names in shown order, falling back to the address for unnamed hosts, so expected lists
    // can mix names and addresses.
    QStringList shownNames() const
    {
        QStringList out;
        for (const auto &h : logic.shownHosts())
            out << h->name.value_or(h->host);
        return out;
    }
};

} // namespace

class TestHostsLogic : public QObject {
    Q_OBJECT
private slots:
    // Every expected notice string below is the zh_CN text, so the locale must be set before the
    // first case.
    void initTestCase() { I18n::instance().setLocale(QStringLiteral("zh_CN")); }

    // An empty or blank address, or an empty port, gives the empty-input title. Port text that is
    // present but is not plain digits in 1..65535 gives the bad-port title. "+22" is refused even
    // though a sign-accepting integer parse reads it as 22, and "99999999999" is past the int
    // range.
    void addTermRefusesBadInput_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("title");
        const QString empty = QStringLiteral("输入不能为空");
        const QString badPort = QStringLiteral("端口无效");
        QTest::newRow("no address") << QString() << QStringLiteral("22") << empty;
        QTest::newRow("spaces only") << QStringLiteral("   ") << QStringLiteral("22") << empty;
        QTest::newRow("no port") << QStringLiteral("127.0.0.5") << QString() << empty;
        QTest::newRow("port 0") << QStringLiteral("127.0.0.5") << QStringLiteral("0") << badPort;
        QTest::newRow("port 65536") << QStringLiteral("127.0.0.5") << QStringLiteral("65536") << badPort;
        QTest::newRow("port 22a") << QStringLiteral("127.0.0.5") << QStringLiteral("22a") << badPort;
        QTest::newRow("port -1") << QStringLiteral("127.0.0.5") << QStringLiteral("-1") << badPort;
        QTest::newRow("port +22") << QStringLiteral("127.0.0.5") << QStringLiteral("+22") << badPort;
        QTest::newRow("port 2 2") << QStringLiteral("127.0.0.5") << QStringLiteral("2 2") << badPort;
        QTest::newRow("port 99999999999") << QStringLiteral("127.0.0.5") << QStringLiteral("99999999999") << badPort;
    }
    void addTermRefusesBadInput()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, title);
        // Both buttons must refuse the same input in the same way, so each row runs once with and
        // once without saving.
        for (const bool save : {false, true}) {
            Fixture f;
            f.fillForm(address, port);
            f.st.usernameInput.set(QStringLiteral("alice"));
            f.st.formExpanded.set(true);
            f.logic.addTerm(save);
            QCOMPARE(f.notices.size(), 1);
            QCOMPARE(f.notices[0].kind, Notices::Fail);
            QCOMPARE(f.notices[0].title, title);
            QCOMPARE(f.notices[0].message, QStringLiteral("请检查您的IP和端口是否正确输入"));
            QVERIFY(f.opened.isEmpty());
            QCOMPARE(f.terminalShown, 0);
            // A refused add stores nothing, even when saving was asked for.
            QVERIFY(f.store.hostList.isEmpty());
            // Nothing else changes: the form keeps what was typed.
            QCOMPARE(f.st.usernameInput(), QStringLiteral("alice"));
            QCOMPARE(f.st.portInput(), port);
            QVERIFY(f.st.formExpanded());
            // No ping is queued for a refused address; the trimmed form is checked because
            // accepted addresses are pinged under their trimmed text.
            QVERIFY(!f.st.pings.contains(address.trimmed()));
        }
    }

    // wanted is the tab name: the trimmed name when one is given, else the trimmed address. " 2222
    // " shows that surrounding spaces in the port are accepted.
    void addTermBuildsTheHost_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("wanted");
        QTest::newRow("connect, no name") << false << QString() << QStringLiteral("22") << QStringLiteral("127.0.0.5");
        QTest::newRow("connect and save, no name") << true << QString() << QStringLiteral("22") << QStringLiteral("127.0.0.5");
        QTest::newRow("named, port padded") << true << QStringLiteral(" web ") << QStringLiteral(" 2222 ") << QStringLiteral("web");
        QTest::newRow("highest port") << false << QString() << QStringLiteral("65535") << QStringLiteral("127.0.0.5");
    }
    void addTermBuildsTheHost()
    {
        QFETCH(bool, save);
        QFETCH(QString, name);
        QFETCH(QString, port);
        QFETCH(QString, wanted);
        Fixture f;
        // A save must raise the store's sync version by exactly one; a plain connect must not
        // change the list.
        const int synBefore = f.store.getSynVersion();
        f.fillForm(QStringLiteral(" 127.0.0.5 "), port);
        f.st.usernameInput.set(QStringLiteral(" alice "));
        f.st.passwordInput.set(QStringLiteral("pw"));
        f.st.nameInput.set(name);
        f.st.formExpanded.set(true);
        f.logic.addTerm(save);

        QVERIFY(f.notices.isEmpty());
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.terminalShown, 1);
        const Opened &o = f.opened[0];
        QCOMPARE(o.wantedName, wanted);
        QVERIFY(!o.isLocal);
        QCOMPARE(o.account->host, QStringLiteral("127.0.0.5"));
        QCOMPARE(o.account->port, port.trimmed().toInt());
        QCOMPARE(o.account->username, QStringLiteral("alice"));
        QCOMPARE(o.account->password.value_or(QString()), QStringLiteral("pw"));
        QCOMPARE(o.account->name.value_or(QString()), wanted);
        // An empty remark field leaves remark unset.
        QVERIFY(!o.account->remark.has_value());
        // The group, by contrast, is set to an empty string. If it were unset, value_or would give
        // "unset" and the compare would fail.
        QCOMPARE(o.account->group.value_or(QStringLiteral("unset")), QString());
        QVERIFY(o.account->lastTime.has_value());
        QVERIFY(o.account->timestamp > 0);
        QCOMPARE(o.account->loginMethod(), SSHAccount::LoginMethod::Password);

        // Saved only by "连接并保存" / Enter, at the front of the list.
        QCOMPARE(f.store.hostList.size(), save ? 1 : 0);
        if (save) {
            QCOMPARE(f.store.hostList.at(0), o.account);
            QCOMPARE(f.store.getSynVersion(), synBefore + 1);
        }
        // The address is pinged shortly after.
        QCOMPARE(f.st.pings.value(QStringLiteral("127.0.0.5")).toInt(), -1);
        QTRY_VERIFY_WITH_TIMEOUT(f.st.pingOf(QStringLiteral("127.0.0.5")) >= 0, 4000);
    }

    // After addTerm every text field is cleared, the port returns to "22" and the form collapses.
    // The login method and the chosen key are kept.
    void addTermResetsTheForm()
    {
        Fixture f;
        const auto key = f.addKey(QStringLiteral("deploy"));
        f.fillForm(QStringLiteral("127.0.0.5"), QStringLiteral("2200"));
        f.st.usernameInput.set(QStringLiteral("u"));
        f.st.passwordInput.set(QStringLiteral("p"));
        f.st.nameInput.set(QStringLiteral("n"));
        f.st.remarkInput.set(QStringLiteral("r"));
        f.st.groupNameInput.set(QStringLiteral("g"));
        f.st.formExpanded.set(true);
        f.st.authMethod.set(HostsState::PublicKeyAuth);
        f.st.authMethodInput.set(HostsState::kPublicKey);
        f.st.selectedKeyUuid.set(key->uuid);
        f.logic.addTerm(false);

        for (auto *input : {&f.st.addressInput, &f.st.usernameInput, &f.st.passwordInput, &f.st.nameInput,
                            &f.st.remarkInput, &f.st.groupNameInput})
            QCOMPARE(input->value(), QString());
        QCOMPARE(f.st.portInput(), QStringLiteral("22"));
        QVERIFY(!f.st.formExpanded());
        // The login method and the chosen key stay for the next host.
        QCOMPARE(f.st.authMethod(), int(HostsState::PublicKeyAuth));
        QCOMPARE(f.st.authMethodInput(), HostsState::kPublicKey);
        QCOMPARE(f.st.selectedKeyUuid(), key->uuid);
        // The remark reached the opened account before the form was cleared, so the reset happens
        // after the account is built.
        QCOMPARE(f.opened[0].account->remark.value_or(QString()), QStringLiteral("r"));
    }

    // Method codes: 0 password, 1 public key, 2 keyboard-interactive. Public key with no chosen
    // key, or a blank one, falls back to Password. "k-1" is never added to the store, so addTerm
    // does not check that the key exists, unlike editModel.
    void addTermLoginMethod_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("login");
        QTest::addColumn<bool>("hasKeyPath");
        QTest::newRow("password") << 0 << QString() << int(SSHAccount::LoginMethod::Password) << false;
        QTest::newRow("public key, none chosen") << 1 << QString() << int(SSHAccount::LoginMethod::Password) << false;
        QTest::newRow("public key, blank chosen") << 1 << QStringLiteral("  ") << int(SSHAccount::LoginMethod::Password) << false;
        QTest::newRow("public key") << 1 << QStringLiteral("k-1") << int(SSHAccount::LoginMethod::PublicKey) << true;
        QTest::newRow("password ignores a chosen key") << 0 << QStringLiteral("k-1") << int(SSHAccount::LoginMethod::Password) << false;
        QTest::newRow("keyboard") << 2 << QString() << int(SSHAccount::LoginMethod::KeyboardInteractive) << false;
    }
    void addTermLoginMethod()
    {
        QFETCH(int, method);
        QFETCH(QString, key);
        QFETCH(int, login);
        QFETCH(bool, hasKeyPath);
        Fixture f;
        f.fillForm(QStringLiteral("127.0.0.5"));
        f.st.authMethod.set(method);
        f.st.selectedKeyUuid.set(key);
        f.logic.addTerm(true);
        // value(0) gives an empty Opened when nothing was emitted, so QVERIFY(h) fails the case
        // cleanly instead of indexing past the list.
        const SSHAccountPtr h = f.opened.value(0).account;
        QVERIFY(h);
        QCOMPARE(int(h->loginMethod()), login);
        QCOMPARE(h->keyPath.has_value(), hasKeyPath);
        if (hasKeyPath)
            QCOMPARE(*h->keyPath, key.trimmed());
    }

    // The group field is matched by its trimmed name against stored groups and saved as that
    // group's uuid. A name with no match gives an empty group string.
    void addTermGroupByName()
    {
        Fixture f;
        const auto g = f.addGroup(QStringLiteral("prod"));
        f.fillForm(QStringLiteral("127.0.0.5"));
        f.st.groupNameInput.set(QStringLiteral(" prod "));
        f.logic.addTerm(true);
        QCOMPARE(f.opened[0].account->group.value_or(QString()), g->uuid);
        f.fillForm(QStringLiteral("127.0.0.6"));
        f.st.groupNameInput.set(QStringLiteral("nothing like it"));
        f.logic.addTerm(true);
        QCOMPARE(f.opened[1].account->group.value_or(QStringLiteral("unset")), QString());
    }

    // addTerm during an edit adds a new host at the front and leaves the edited one alone. Editing
    // mode stays on, while the address field is still cleared.
    void addTermWhileEditingKeepsEditing()
    {
        Fixture f;
        f.addHost(QStringLiteral("127.0.0.9"), QStringLiteral("old"));
        f.logic.editModel(0);
        f.st.addressInput.set(QStringLiteral("127.0.0.10"));
        f.logic.addTerm(true);
        QCOMPARE(f.store.hostList.size(), 2);
        QCOMPARE(f.store.hostList.at(0)->host, QStringLiteral("127.0.0.10"));
        QVERIFY(f.st.editing());
        QCOMPARE(f.st.addressInput(), QString());
    }

    // wanted is the tab name: the host's name, or its address when it has none.
    void openSavedHost_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("wanted");
        QTest::newRow("named") << QStringLiteral("db") << QStringLiteral("db");
        QTest::newRow("unnamed") << QString() << QStringLiteral("127.0.0.7");
    }
    // The hosts are added as 8, 7, 6, so the list is 6, 7, 8. With no search or filter, position 1
    // is 127.0.0.7.
    void openSavedHost()
    {
        QFETCH(QString, name);
        QFETCH(QString, wanted);
        Fixture f;
        f.addHost(QStringLiteral("127.0.0.8"), QStringLiteral("other"));
        const auto h = f.addHost(QStringLiteral("127.0.0.7"), name);
        f.addHost(QStringLiteral("127.0.0.6"), QStringLiteral("third"));
        const int syn = f.store.getSynVersion();
        f.logic.addTermExist(1);
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0].account, h);
        QCOMPARE(f.opened[0].wantedName, wanted);
        QCOMPARE(f.terminalShown, 1);
        QVERIFY(h->lastTime.has_value());
        // Opening a saved host stamps lastTime, raises the sync version once and writes the time
        // into the stored document. The host does not move to the front.
        QCOMPARE(f.store.getSynVersion(), syn + 1);
        QCOMPARE(f.store.hostList.at(1), h); // keeps its place
        QVERIFY(f.store.document().value(HostStorage::kHosts).toString().contains(RecordJson::formatTime(*h->lastTime)));
        // Three hosts give positions 0..2, so 3 must be ignored with no emission.
        f.logic.addTermExist(3);           // out of range: nothing
        QCOMPARE(f.opened.size(), 1);
    }

    // A local shell gets a placeholder account (host "host", port 0, user "username") named
    // "Bash". It is never stored but still shows the terminal.
    void openLocalTerminal()
    {
        Fixture f;
        f.logic.addLocalTerm();
        QCOMPARE(f.opened.size(), 1);
        QVERIFY(f.opened[0].isLocal);
        QCOMPARE(f.opened[0].wantedName, QStringLiteral("Bash"));
        QCOMPARE(f.opened[0].account->host, QStringLiteral("host"));
        QCOMPARE(f.opened[0].account->port, 0);
        QCOMPARE(f.opened[0].account->username, QStringLiteral("username"));
        QVERIFY(f.store.hostList.isEmpty());
        QCOMPARE(f.terminalShown, 1);
    }

    // kind chooses how the edited host authenticates. A keyPath naming a key missing from the
    // store is shown as the password method with no key selected.
    void editModelLoginMethod_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<bool>("keySelected");
        QTest::newRow("password") << QStringLiteral("password") << 0 << HostsState::kPassword << false;
        QTest::newRow("public key") << QStringLiteral("key") << 1 << HostsState::kPublicKey << true;
        QTest::newRow("deleted key") << QStringLiteral("deletedKey") << 0 << HostsState::kPassword << false;
        QTest::newRow("keyboard") << QStringLiteral("keyboard") << 2 << HostsState::kKeyboard << false;
    }
    void editModelLoginMethod()
    {
        QFETCH(QString, kind);
        QFETCH(int, method);
        QFETCH(QString, selector);
        QFETCH(bool, keySelected);
        Fixture f;
        const auto key = f.addKey(QStringLiteral("deploy"));
        const auto keyHost = f.addHost(QStringLiteral("127.0.0.2"), QStringLiteral("k"));
        keyHost->keyPath = key->uuid;

        // Built by hand so password, remark, group and login fields are set before storeAccount
        // puts it at the front.
        auto h = std::make_shared<SSHAccount>(QStringLiteral("127.0.0.3"), 2022, QStringLiteral("bob"));
        h->password = QStringLiteral("secret");
        h->remark = QStringLiteral("rack 4");
        h->group = QStringLiteral("none");
        if (kind == u"key")
            h->keyPath = key->uuid;
        else if (kind == u"deletedKey")
            h->keyPath = QStringLiteral("gone-uuid");
        else if (kind == u"keyboard")
            h->keyBoard = true;
        f.store.storageAccount(h); // front: position 0
        // Set before editing to check that editModel does not overwrite the group name field, as
        // the "kept" compare below shows.
        f.st.groupNameInput.set(QStringLiteral("kept"));

        // A key host edited just before must not leak its method into this one.
        f.logic.editModel(1);
        // Editing the key host sets method 1. The next edit must replace it, or a password host
        // would appear as a key host.
        QCOMPARE(f.st.authMethod(), 1);
        f.logic.editModel(0);

        QVERIFY(f.st.editing());
        QVERIFY(f.st.formExpanded());
        QCOMPARE(f.st.editIndex(), 0);
        QCOMPARE(f.logic.editedHost(), h);
        QCOMPARE(f.st.addressInput(), QStringLiteral("127.0.0.3"));
        QCOMPARE(f.st.portInput(), QStringLiteral("2022"));
        QCOMPARE(f.st.usernameInput(), QStringLiteral("bob"));
        QCOMPARE(f.st.passwordInput(), QStringLiteral("secret"));
        // The host has no name, so the name field stays empty instead of showing the address.
        QCOMPARE(f.st.nameInput(), QString());
        QCOMPARE(f.st.remarkInput(), QStringLiteral("rack 4"));
        QCOMPARE(f.st.groupNameInput(), QStringLiteral("kept"));
        QCOMPARE(f.st.authMethod(), method);
        QCOMPARE(f.st.authMethodInput(), selector);
        // The chosen key is left unchecked for keyboard hosts.
        if (method != 2)
            QCOMPARE(f.st.selectedKeyUuid(), keySelected ? key->uuid : QString());
    }

    // After saveEdit the key field is stored trimmed for public key, and as an empty string (not
    // unset) for the other methods or when no key is chosen. Keyboard sets keyBoard true. The
    // "password" row shows a chosen key is ignored.
    void saveEditStoresTheForm_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("keyPath");
        QTest::addColumn<bool>("keyBoard");
        QTest::newRow("password") << 0 << QStringLiteral("k-1") << QString() << false;
        QTest::newRow("public key") << 1 << QStringLiteral(" k-1 ") << QStringLiteral("k-1") << false;
        QTest::newRow("public key without key") << 1 << QString() << QString() << false;
        QTest::newRow("keyboard") << 2 << QString() << QString() << true;
    }
    void saveEditStoresTheForm()
    {
        QFETCH(int, method);
        QFETCH(QString, key);
        QFETCH(QString, keyPath);
        QFETCH(bool, keyBoard);
        Fixture f;
        const auto g = f.addGroup(QStringLiteral("ops"));
        auto h = f.addHost(QStringLiteral("127.0.0.3"), QStringLiteral("old"));
        h->keyPath = QStringLiteral("gone-uuid");
        h->group = QStringLiteral("before");
        h->syncStatus = 1;
        h->version = 4;
        // Stored after h, so it takes the front and h moves to position 1, which is the position
        // passed to editModel below.
        f.addHost(QStringLiteral("127.0.0.4"), QStringLiteral("first")); // h moves to position 1
        const int syn = f.store.getSynVersion();

        f.logic.editModel(1);
        QCOMPARE(f.st.authMethod(), 0); // the key no longer exists
        // A search started while editing changes the shown list, not the edited host.
        f.st.searchInput.set(QStringLiteral("first"));
        f.st.addressInput.set(QStringLiteral(" 127.0.0.30 "));
        f.st.portInput.set(QStringLiteral("2200"));
        // Clearing the name makes saveEdit use the address as the name. Clearing the remark stores
        // an empty remark, not an unset one.
        f.st.nameInput.set(QString());
        f.st.remarkInput.set(QString());
        f.st.passwordInput.set(QStringLiteral("new"));
        f.st.groupNameInput.set(QStringLiteral("ops"));
        f.st.authMethod.set(method);
        f.st.selectedKeyUuid.set(key);
        // The host edited is the one picked at editModel time, even though the search now shows
        // only "first".
        f.logic.saveEdit();

        QCOMPARE(f.store.hostList.size(), 2);
        QCOMPARE(f.store.hostList.at(1), h);
        QCOMPARE(h->host, QStringLiteral("127.0.0.30"));
        QCOMPARE(h->port, 2200);
        QCOMPARE(h->name.value_or(QString()), QStringLiteral("127.0.0.30"));
        QCOMPARE(h->remark.value_or(QStringLiteral("unset")), QString());
        QCOMPARE(h->password.value_or(QString()), QStringLiteral("new"));
        QCOMPARE(h->keyPath.value_or(QStringLiteral("unset")), keyPath);
        QCOMPARE(h->keyBoard, keyBoard);
        QCOMPARE(h->group.value_or(QString()), g->uuid);
        // Each save raises the host's version by one (4 to 5) and resets syncStatus to 0; the
        // store's sync version also rises by one.
        QCOMPARE(h->version, 5);
        QCOMPARE(h->syncStatus, 0);
        QCOMPARE(f.store.getSynVersion(), syn + 1);
        QCOMPARE(f.notices.size(), 1);
        QCOMPARE(f.notices[0].kind, Notices::Success);
        QCOMPARE(f.notices[0].title, QStringLiteral("修改成功"));
        QCOMPARE(f.notices[0].message, QStringLiteral("主机信息已被修改并更新"));
        // Back to the collapsed form.
        QVERIFY(!f.st.editing());
        QVERIFY(!f.st.formExpanded());
        QCOMPARE(f.st.editIndex(), -1);
        QCOMPARE(f.st.portInput(), QStringLiteral("22"));
        // Unlike addTerm, a finished edit resets the login method, its selector and the chosen
        // key.
        QCOMPARE(f.st.authMethod(), 0);
        QCOMPARE(f.st.authMethodInput(), QString());
        QCOMPARE(f.st.selectedKeyUuid(), QString());
        QVERIFY(!f.logic.editedHost());
    }

    // An edit with an unknown group name keeps the host's previous group uuid, while addTerm
    // stores an empty group in the same case.
    void saveEditUnknownGroupKeepsGroup()
    {
        Fixture f;
        auto h = f.addHost(QStringLiteral("127.0.0.3"), QStringLiteral("a"));
        h->group = QStringLiteral("g-uuid");
        f.logic.editModel(0);
        f.st.groupNameInput.set(QStringLiteral("no such group"));
        f.logic.saveEdit();
        QCOMPARE(h->group.value_or(QString()), QStringLiteral("g-uuid"));
    }

    void saveEditRefusesBadInput_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::newRow("empty address") << QString() << QStringLiteral("22");
        QTest::newRow("empty port") << QStringLiteral("127.0.0.3") << QString();
        QTest::newRow("port 0") << QStringLiteral("127.0.0.3") << QStringLiteral("0");
        QTest::newRow("port 70000") << QStringLiteral("127.0.0.3") << QStringLiteral("70000");
        QTest::newRow("port x") << QStringLiteral("127.0.0.3") << QStringLiteral("x");
    }
    // The host's JSON is taken before the edit. An identical result afterwards shows a refused
    // save changes no field, not even the name typed with the bad address. Editing mode stays on.
    void saveEditRefusesBadInput()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        Fixture f;
        auto h = f.addHost(QStringLiteral("127.0.0.3"), QStringLiteral("a"));
        h->version = 2;
        const QByteArray before = h->toJsonText();
        f.logic.editModel(0);
        f.st.addressInput.set(address);
        f.st.portInput.set(port);
        f.st.nameInput.set(QStringLiteral("changed"));
        f.logic.saveEdit();
        QCOMPARE(f.notices.size(), 1);
        QCOMPARE(f.notices[0].kind, Notices::Fail);
        QCOMPARE(h->toJsonText(), before);
        QVERIFY(f.st.editing());
    }

    // Quitting an edit clears every field, including the chosen key and the method selector, which
    // addTerm would keep. The host itself is left as it was.
    void quitEditResetsTheForm()
    {
        Fixture f;
        const auto key = f.addKey(QStringLiteral("k"));
        auto h = f.addHost(QStringLiteral("127.0.0.3"), QStringLiteral("a"));
        h->keyPath = key->uuid;
        f.st.groupNameInput.set(QStringLiteral("g"));
        f.logic.editModel(0);
        f.logic.quitEditModel();
        QVERIFY(!f.st.editing());
        QVERIFY(!f.st.formExpanded());
        QCOMPARE(f.st.editIndex(), -1);
        for (auto *input : {&f.st.addressInput, &f.st.usernameInput, &f.st.passwordInput, &f.st.nameInput,
                            &f.st.remarkInput, &f.st.groupNameInput, &f.st.selectedKeyUuid, &f.st.authMethodInput})
            QCOMPARE(input->value(), QString());
        QCOMPARE(f.st.portInput(), QStringLiteral("22"));
        QCOMPARE(f.st.authMethod(), 0);
        QCOMPARE(h->name.value_or(QString()), QStringLiteral("a"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{QStringLiteral("prod-db"), QStringLiteral("web"), QStringLiteral("127.0.0.11")};
        QTest::newRow("empty shows all") << QString() << all;
        QTest::newRow("upper case matches name") << QStringLiteral("PROD") << QStringList{QStringLiteral("prod-db")};
        QTest::newRow("address") << QStringLiteral("127.0.0.1") << all;
        QTest::newRow("address, one") << QStringLiteral(".12") << QStringList{QStringLiteral("web")};
        QTest::newRow("remark") << QStringLiteral("Rack") << QStringList{QStringLiteral("web")};
        QTest::newRow("user name") << QStringLiteral("deploy") << QStringList{QStringLiteral("127.0.0.11")};
        QTest::newRow("no match shows all") << QStringLiteral("zzz") << all;
        QTest::newRow("not trimmed") << QStringLiteral(" web") << all;
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        Fixture f;
        f.addHost(QStringLiteral("127.0.0.11"), {}, QStringLiteral("Deployer"));
        auto web = f.addHost(QStringLiteral("127.0.0.12"), QStringLiteral("web"));
        web->remark = QStringLiteral("rack 7");
        f.addHost(QStringLiteral("127.0.0.13"), QStringLiteral("prod-db"));
        f.st.searchInput.set(text);
        QCOMPARE(f.shownNames(), shown);
        // A change of the host list applies the search text again.
        f.addHost(QStringLiteral("127.0.0.14"), QStringLiteral("prod-cache"));
        if (text == u"PROD")
            QCOMPARE(f.shownNames(), (QStringList{QStringLiteral("prod-cache"), QStringLiteral("prod-db")}));
    }

    // The hosts a, b, c, d are added in that order, so the list is d, c, b, a. A group uuid that
    // matches no host shows the whole list, as "g3" does.
    void filterGroup_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")};
        QTest::newRow("all groups") << QString() << all;
        QTest::newRow("group g1") << QStringLiteral("g1") << QStringList{QStringLiteral("c"), QStringLiteral("a")};
        QTest::newRow("group g2") << QStringLiteral("g2") << QStringList{QStringLiteral("b")};
        QTest::newRow("group without hosts shows all") << QStringLiteral("g3") << all;
    }
    void filterGroup()
    {
        QFETCH(QString, uuid);
        QFETCH(QStringList, shown);
        Fixture f;
        f.addHost(QStringLiteral("127.0.0.1"), QStringLiteral("a"))->group = QStringLiteral("g1");
        f.addHost(QStringLiteral("127.0.0.2"), QStringLiteral("b"))->group = QStringLiteral("g2");
        f.addHost(QStringLiteral("127.0.0.3"), QStringLiteral("c"))->group = QStringLiteral("g1");
        f.addHost(QStringLiteral("127.0.0.4"), QStringLiteral("d")); // no group
        f.logic.filterGroup(uuid);
        // The ungrouped host d appears only in the unfiltered list, so it is added to the expected
        // names only for the three-name rows.
        QStringList expected = shown;
        if (expected.size() == 3)
            expected.prepend(QStringLiteral("d"));
        QCOMPARE(f.shownNames(), expected);
    }

    // beta is added last, so hostList is beta, alpha. The search leaves only alpha shown, so
    // position 0 means alpha for opening, editing and removal alike.
    void positionsFollowTheShownList()
    {
        Fixture f;
        auto a = f.addHost(QStringLiteral("127.0.0.1"), QStringLiteral("alpha"));
        f.addHost(QStringLiteral("127.0.0.2"), QStringLiteral("beta"));
        f.st.searchInput.set(QStringLiteral("alpha"));
        f.logic.addTermExist(0);
        QCOMPARE(f.opened.value(0).account, a);
        f.logic.editModel(0);
        QCOMPARE(f.st.nameInput(), QStringLiteral("alpha"));
        f.logic.quitEditModel();
        f.logic.removeAccount(0);
        QCOMPARE(f.store.hostList.size(), 1);
        QCOMPARE(f.store.hostList.at(0)->name.value_or(QString()), QStringLiteral("beta"));
    }

    // Removal marks the host isSyn with a fresh timestamp, takes it out of the list and requests a
    // remote removal by uuid once.
    void removeAccountMarksAndRemoves()
    {
        Fixture f;
        auto h = f.addHost(QStringLiteral("127.0.0.1"), QStringLiteral("only"));
        QSignalSpy remote(&f.store, &HostStorage::remoteRemoveRequested);
        f.logic.removeAccount(0);
        QVERIFY(h->isSyn);
        QVERIFY(h->timestamp > 0);
        QVERIFY(f.store.hostList.isEmpty());
        QCOMPARE(remote.size(), 1);
        QCOMPARE(remote[0][0].toString(), h->uuid);
        QVERIFY(f.logic.shownHosts().isEmpty());
    }

    void removingTheEditedHostEndsTheEdit()
    {
        // Saving after the delete must not bring the host back.
        Fixture f;
        f.addHost(QStringLiteral("127.0.0.1"), QStringLiteral("gone"));
        f.logic.editModel(0);
        // Removing the edited host ends the edit, so the saveEdit that follows finds no host to
        // write back.
        f.logic.removeAccount(0);
        QVERIFY(!f.st.editing());
        f.st.addressInput.set(QStringLiteral("127.0.0.1"));
        f.logic.saveEdit();
        QVERIFY(f.store.hostList.isEmpty());
    }

    // Hosts are added 40 down to 1 before onInit, so list order is 1..40. Every address gets -1 at
    // once. None is answered within 400 ms or before 550 ms from the start of onInit. Exactly 29
    // are answered within 5 s: the first 29 in list order.
    void startupPingsTheFirst29()
    {
        Fixture f(false);
        for (int i = 40; i >= 1; --i)
            f.addHost(QStringLiteral("127.0.0.%1").arg(i)); // list order 1..40
        QElapsedTimer clock;
        clock.start();
        f.logic.onInit();
        QCOMPARE(f.st.pings.size(), 40);
        for (int i = 1; i <= 40; ++i)
            QCOMPARE(f.st.pingOf(QStringLiteral("127.0.0.%1").arg(i)), -1);
        auto answered = [&] {
            int n = 0;
            for (int i = 1; i <= 40; ++i)
                n += f.st.pingOf(QStringLiteral("127.0.0.%1").arg(i)) >= 0;
            return n;
        };
        QTest::qWait(400);
        QCOMPARE(answered(), 0); // nothing before 550 ms
        QTRY_COMPARE_WITH_TIMEOUT(answered(), 29, 5000);
        QVERIFY(clock.elapsed() >= 550);
        // The extra wait checks that 30..40 are still not answered after the first batch.
        QTest::qWait(300);
        QCOMPARE(answered(), 29);
        for (int i = 1; i <= 29; ++i)
            QVERIFY(f.st.pingOf(QStringLiteral("127.0.0.%1").arg(i)) >= 0);
    }

    // Surrounding spaces and leading zeros are accepted. Signs, decimals, letters and non-ASCII
    // digits are refused, as are values outside 1..65535 and empty text.
    void portRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("22") << QStringLiteral("22") << true;
        QTest::newRow(" 22 ") << QStringLiteral(" 22 ") << true;
        QTest::newRow("1") << QStringLiteral("1") << true;
        QTest::newRow("65535") << QStringLiteral("65535") << true;
        QTest::newRow("022") << QStringLiteral("022") << true;
        QTest::newRow("0") << QStringLiteral("0") << false;
        QTest::newRow("65536") << QStringLiteral("65536") << false;
        QTest::newRow("22a") << QStringLiteral("22a") << false;
        QTest::newRow("-1") << QStringLiteral("-1") << false;
        QTest::newRow("2.5") << QStringLiteral("2.5") << false;
        QTest::newRow("arabic-indic digits") << QStringLiteral("\u0662\u0662") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void portRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // isValidPort is static, so it is tested with no fixture or store.
        QCOMPARE(HostsLogic::isValidPort(text), valid);
    }
};

// Builds a QCoreApplication main, so no display is needed, while the event loop that timers and
// QTRY waits use is still there. The moc include after it is needed because the Q_OBJECT test
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestHostsLogic)
#include "tst_hostslogic.moc"
