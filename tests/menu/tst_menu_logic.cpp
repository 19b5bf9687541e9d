/*
 * Checks MenuLogic and HomeLogic without widgets. It covers which page and highlight each menu key
 * produces, which keys are actions, how the first page depends on the number of saved hosts, and
 * how the lazily registered controllers build their pages. freshStore gives each test an empty
 * registry and store with a chosen number of accounts, and clears the page factory first. The
 * controllers are therefore built later, at the test's first find, over that store and whatever
 * factory the test installs.
 */
#include "app/Registry.h"
#include "menu/HomeLogic.h"
#include "menu/MenuLogic.h"
#include "menu/PageKeys.h"
#include "store/HostStorage.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Page switching, the first page and the page construction.
class TestMenuLogic : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    HostStorage *freshStore(int hosts)
    {
        // Resets the registry and empties the directory before creating the store, so no accounts
        // saved by an earlier test are read back.
        Registry::instance().reset();
        HomeLogic::setPageFactory({});
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        auto *store = new HostStorage(m_dir.path());
        store->onInit();
        for (int i = 0; i < hosts; ++i)
            store->storageAccount(std::make_shared<SSHAccount>(QStringLiteral("10.0.0.%1").arg(i), 22,
                                                               QStringLiteral("root")));
        // Only the store is built here; the menu and home controllers are registered to be built
        // on first look-up.
        Registry::instance().put<HostStorage>(store);
        Registry::instance().lazyPut<MenuLogic>();
        Registry::instance().lazyPut<HomeLogic>();
        return store;
    }

private slots:
    void cleanup()
    {
        Registry::instance().reset();
        HomeLogic::setPageFactory({});
    }

    void entrySwitchesPage_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("userInfoReloads");
        QTest::newRow("hosts") << "hosts" << "hosts" << 0;
        QTest::newRow("iterm") << "iterm" << "iterm" << 0;
        QTest::newRow("forward") << "forward" << "forward" << 0;
        // The codes, code_store and setting entries call the user-info reloader once per
        // activation; the other page keys never call it.
        QTest::newRow("codes") << "codes" << "codes" << 1;
        QTest::newRow("code_store") << "code_store" << "code_store" << 1;
        QTest::newRow("setting") << "setting" << "setting" << 1;
        // login is switched to like any page, although the column in tst_menu_column has no login
        // entry.
        QTest::newRow("login") << "login" << "login" << 0;
    }
    // Each entry brings its page to the top and highlights the same key.
    void entrySwitchesPage()
    {
        QFETCH(QString, key);
        QFETCH(QString, page);
        QFETCH(int, userInfoReloads);
        freshStore(1);
        MenuLogic *menu = Registry::instance().find<MenuLogic>();
        QVERIFY(menu->home());
        int reloads = 0;
        menu->setUserInfoReloader([&] { ++reloads; });
        // Start away from the target so the switch is visible.
        menu->home()->pageItemToTop(key == PageKeys::Iterm ? PageKeys::Hosts : PageKeys::Iterm);
        menu->state.currentMenu.set(QStringLiteral("none"));

        QVERIFY(menu->activate(key));
        QCOMPARE(menu->home()->state.currentPage(), page);
        QCOMPARE(menu->state.currentMenu(), page);
        QCOMPARE(reloads, userInfoReloads);
        // Each opening refreshes again.
        QVERIFY(menu->activate(key));
        // Activating the same key again reloads again, so codes ends with 2 reloads while hosts
        // stays at 0.
        QCOMPARE(reloads, 2 * userInfoReloads);
    }

    void actionEntries()
    {
        freshStore(0);
        MenuLogic *menu = Registry::instance().find<MenuLogic>();
        int opened = 0;
        // Replaces the local-terminal action with a counter, so each activation of localhost can
        // be counted without opening a terminal.
        menu->setLocalTerminalOpener([&] { ++opened; });
        QSignalSpy about(menu, &MenuLogic::aboutRequested);
        const QString pageBefore = menu->home()->state.currentPage();

        QVERIFY(menu->activate(PageKeys::Localhost));
        QVERIFY(menu->activate(PageKeys::Localhost));
        QCOMPARE(opened, 2);
        QVERIFY(menu->activate(PageKeys::About));
        // The about entry emits aboutRequested once per activation instead of changing pages.
        QCOMPARE(about.count(), 1);
        // Actions are not pages: neither the page nor the highlight moves to them.
        QCOMPARE(menu->home()->state.currentPage(), pageBefore);
        // The highlight stays on hosts, the key the menu starts with, as firstPage shows.
        QCOMPARE(menu->state.currentMenu(), PageKeys::Hosts);

        // An unknown key makes activate return false, and asking for an unknown page leaves the
        // current page where it was.
        QVERIFY(!menu->activate(QStringLiteral("nowhere")));
        menu->home()->pageItemToTop(QStringLiteral("nowhere"));
        QCOMPARE(menu->home()->state.currentPage(), pageBefore);
    }

    void firstPage_data()
    {
        QTest::addColumn<int>("hosts");
        QTest::addColumn<QString>("page");
        // With no saved host the first page is the terminal; with one or more it is the host list.
        QTest::newRow("no saved host") << 0 << "iterm";
        QTest::newRow("one saved host") << 1 << "hosts";
        QTest::newRow("many saved hosts") << 5 << "hosts";
    }
    void firstPage()
    {
        QFETCH(int, hosts);
        QFETCH(QString, page);
        freshStore(hosts);
        MenuLogic *menu = Registry::instance().find<MenuLogic>();
        QCOMPARE(menu->home()->state.currentPage(), page);
        // The menu highlights the hosts entry either way.
        QCOMPARE(menu->state.currentMenu(), PageKeys::Hosts);
    }

    // Looking up the menu builds every page once, in construction order; a page
    // that looks up the controllers while it is built gets the same instances.
    void pagesBuiltOnceThroughTheMenu()
    {
        freshStore(0);
        QStringList built;
        QList<void *> seenMenus, seenHomes;
        // The factory records each key it is asked for and which controllers the registry returns
        // while that page is being built. Each page is a bare QObject named after its key.
        HomeLogic::setPageFactory([&](const QString &key) -> QObject * {
            built << key;
            seenMenus << Registry::instance().find<MenuLogic>();
            seenHomes << Registry::instance().find<HomeLogic>();
            auto *page = new QObject;
            page->setObjectName(key);
            return page;
        });
        // This first look-up of the menu triggers the building of every page.
        MenuLogic *menu = Registry::instance().find<MenuLogic>();
        HomeLogic *home = Registry::instance().find<HomeLogic>();
        // Seven pages are built in this fixed order, and about is not among them.
        QCOMPARE(built, (QStringList{"iterm", "hosts", "codes", "login", "setting", "code_store", "forward"}));
        for (void *m : seenMenus)
            QCOMPARE(m, static_cast<void *>(menu));
        for (void *h : seenHomes)
            QCOMPARE(h, static_cast<void *>(home));
        QCOMPARE(menu->home(), home);
        // HomeLogic's state keeps each page in its own field, and page(key) returns the same
        // object as that field; a key with no page gives null.
        QCOMPARE(home->state.hostsPage->objectName(), QStringLiteral("hosts"));
        QCOMPARE(home->state.commandStorePage->objectName(), QStringLiteral("code_store"));
        QCOMPARE(home->state.page(PageKeys::Forward), home->state.forwardPage.data());
        QVERIFY(!home->state.page(PageKeys::About));
        // A second look-up builds nothing more.
        Registry::instance().find<MenuLogic>();
        // The count stays at 7, so the second look-up built no new pages.
        QCOMPARE(built.size(), 7);
    }
};

QTEST_GUILESS_MAIN(TestMenuLogic)
#include "tst_menu_logic.moc"
