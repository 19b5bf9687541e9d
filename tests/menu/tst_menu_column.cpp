/*
 * Exercises the menu column and the page area together in a real window. Each test's init builds a
 * fresh registry: a host store over the temporary directory, lazily registered menu and home
 * controllers, the part controllers and the installed home pages. It then lays a MenuPage beside a
 * HomePage in one row. Tests drive the widgets with mouse clicks and hand-sent enter/leave events.
 * They read the results back through the controllers' state, the page area's fade, the entries'
 * highlight and tooltips, and the overlay service. cleanup undoes all of this in a fixed order, so
 * the next init starts with no overlay, no window and an empty registry.
 */
#include "app/Registry.h"
#include "common/ColorBrightness.h"
#include "hosts/HostsLogic.h"
#include "menu/HomeLogic.h"
#include "menu/HomePage.h"
#include "menu/HomePages.h"
#include "menu/MenuItem.h"
#include "menu/MenuLogic.h"
#include "menu/MenuPage.h"
#include "menu/PageKeys.h"
#include "menu/PartLinks.h"
#include "menu/VelkorLogo.h"
#include "settings/Appearance.h"
#include "store/HostStorage.h"
#include "ui/OverlayEntry.h"
#include "ui/OverlayService.h"
#include "workspace/ItermLogic.h"

#include <QEnterEvent>
#include <QToolButton>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QtTest>

// The menu column and the page area, offscreen, over the real controllers.
class TestMenuColumn : public QObject {
    Q_OBJECT
private:
    // One directory lives as long as the test object, so every init's store opens the same path
    // and sees what earlier tests saved there.
    QTemporaryDir m_dir;
    QWidget *m_window = nullptr;
    MenuPage *m_column = nullptr;
    HomePage *m_pages = nullptr;

    void build()
    {
        auto &registry = Registry::instance();
        // The store is created and initialised before it is handed to the registry, so controllers
        // that look it up find it ready.
        auto *store = new HostStorage(m_dir.path());
        store->onInit();
        registry.put<HostStorage>(store);
        // lazyPut registers the controllers without building them; the page-construction test in
        // tst_menu_logic shows that the first look-up builds them.
        registry.lazyPut<MenuLogic>();
        registry.lazyPut<HomeLogic>();
        // Part controllers are registered and the pages installed before any widget of this window
        // is created.
        PartLinks::registerControllers();
        HomePages::install();
        m_window = new QWidget;
        m_window->resize(1000, 700);
        auto *row = new QHBoxLayout(m_window);
        row->setContentsMargins(0, 0, 0, 0);
        m_column = new MenuPage(nullptr, m_window);
        // Wires the column's menu controller to the part controllers; partRequestsSwitchPages
        // depends on this link.
        PartLinks::connect(m_column->menu());
        m_pages = new HomePage(nullptr, m_window);
        row->addWidget(m_column);
        // Stretch factor 1 gives the page area all the width left after the column, which
        // hoverTexts checks stays at 60 pixels.
        row->addWidget(m_pages, 1);
        m_window->show();
        // A failing QVERIFY here records the failure and returns from build only, not from the
        // slot that called it.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    MenuLogic *menu() const { return m_column->menu(); }

    // Sends enter or leave straight to the widget instead of moving a real pointer; the point (5,
    // 5) lies inside any entry.
    static void hover(QWidget *w, bool in)
    {
        if (in) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(w, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(w, &leave);
        }
    }

private slots:
    void init() { build(); }
    void cleanup()
    {
        // Removes every overlay still open, such as the one the about entry opens, before the
        // window goes away.
        for (OverlayEntry *e : OverlayService::instance().entries())
            OverlayService::instance().removeOverlay(e);
        delete m_window;
        m_window = nullptr;
        // Runs pending deleteLater deletions now, so those objects are gone before the registry is
        // reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Registry::instance().reset();
        // Clears any page factory a test installed, so the next build does not use it.
        HomeLogic::setPageFactory({});
    }

    void hoverTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("hosts") << "hosts" << "主机列表";
        QTest::newRow("iterm") << "iterm" << "终端";
        QTest::newRow("localhost") << "localhost" << "本地终端";
        QTest::newRow("forward") << "forward" << "代理";
        QTest::newRow("codes") << "codes" << "快捷命令";
        QTest::newRow("code_store") << "code_store" << "命令市场";
        // The settings and about entries are expected to carry an empty tooltip.
        QTest::newRow("setting") << "setting" << "";
        QTest::newRow("about") << "about" << "";
    }
    void hoverTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        MenuItem *item = m_column->item(key);
        QVERIFY(item);
        QCOMPARE(item->toolTip(), text);
        QCOMPARE(m_column->width(), 60);
    }

    void clickShowsPage_data()
    {
        QTest::addColumn<QString>("key");
        for (const char *k : {"hosts", "iterm", "forward", "codes", "code_store", "setting"})
            QTest::newRow(k) << QString::fromLatin1(k);
    }
    // A click on an entry puts its page on top, highlights it alone, and the page fades in.
    void clickShowsPage()
    {
        QFETCH(QString, key);
        // Starts from a page other than the target: iterm starts from hosts, every other key
        // starts from iterm. The click therefore always changes the page and starts a fade.
        const QString other = key == PageKeys::Iterm ? PageKeys::Hosts : PageKeys::Iterm;
        menu()->home()->pageItemToTop(other);
        // Waits out the fade of that first switch, so the fade checked below is the one the click
        // started.
        QTest::qWait(HomePage::FadeMs + 100);

        QTest::mouseClick(m_column->item(key), Qt::LeftButton);
        QCOMPARE(menu()->home()->state.currentPage(), key);
        QCOMPARE(m_pages->currentPageWidget(), m_pages->pageWidget(key));
        // Right after the click, the fade is running and the opacity is below 1. Once the fade
        // ends, the opacity is exactly 1 and the page widget no longer carries a graphics effect.
        QVERIFY(m_pages->isFading());
        QVERIFY(m_pages->fadeOpacity() < 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_pages->isFading(), 2000);
        QCOMPARE(m_pages->fadeOpacity(), 1.0);
        QVERIFY(!m_pages->currentPageWidget()->graphicsEffect());
        // Exactly one entry, the clicked one, is highlighted.
        for (MenuItem *item : m_column->items())
            QCOMPARE(item->highlighted(), item->menuKey() == key);
    }

    // The pointer lights an entry up; leaving it restores the current highlight only.
    void hoverHighlight()
    {
        // Makes forward the current entry. Hovering codes lights it up only while the pointer is
        // inside it. Leaving forward keeps its highlight, because it is current.
        menu()->showForward();
        MenuItem *codes = m_column->item(PageKeys::Codes);
        MenuItem *forward = m_column->item(PageKeys::Forward);
        QVERIFY(!codes->highlighted());
        hover(codes, true);
        QVERIFY(codes->highlighted());
        hover(codes, false);
        QVERIFY(!codes->highlighted());
        hover(forward, true);
        hover(forward, false);
        QVERIFY(forward->highlighted());
    }

    // The gradient and the column follow the terminal theme on the terminal page only.
    void colorsFollowPage()
    {
        auto &look = Appearance::instance();
        TerminalTheme theme = look.terminalTheme();
        // Sets a known terminal background and half opacity, so the expected colours below can be
        // derived from them.
        theme.background = 0xFF336699;
        look.terminalTheme.set(theme);
        look.terminalBackgroundOpacity.set(0.5);
        MenuItem *item = m_column->item(PageKeys::Iterm);

        menu()->showTerminal();
        auto [from, to] = item->highlightColors();
        // On the terminal page, the highlight gradient runs from the background
        // brightness-adjusted by 0.8 to the same background adjusted by 1.2.
        QCOMPARE(from.rgba(), adjustColorBrightness(0xFF336699u, 0.8));
        QCOMPARE(to.rgba(), adjustColorBrightness(0xFF336699u, 1.2));
        // The column takes the background's RGB and the terminal opacity as its alpha; 0.01 allows
        // for 8-bit alpha rounding.
        QCOMPARE(m_column->background().rgb(), QColor::fromRgba(0xFF336699).rgb());
        QVERIFY(qAbs(m_column->background().alphaF() - 0.5) < 0.01);

        menu()->showHosts();
        std::tie(from, to) = item->highlightColors();
        // On the hosts page, the gradient uses fixed colours and the column uses the appearance's
        // sidebar colour, whatever the terminal theme is.
        QCOMPARE(from.rgba(), 0xFF232832u);
        QCOMPARE(to.rgba(), 0xFF323337u);
        QCOMPARE(m_column->background().rgba(), look.sidebarColor());

        // Puts back the default theme and full opacity, so later tests do not inherit this test's
        // values.
        look.terminalTheme.set(TerminalTheme{});
        look.terminalBackgroundOpacity.set(1.0);
    }

    // "本地终端" opens a local tab through the hosts controller and shows the terminal page; twice gives two tabs.
    void localTerminalOpensTab()
    {
        menu()->showHosts();
        ItermLogic *iterm = Registry::instance().find<ItermLogic>();
        QVERIFY(iterm);
        QTest::mouseClick(m_column->item(PageKeys::Localhost), Qt::LeftButton);
        // The first local tab is named "Bash". Both the page and the menu highlight move to the
        // terminal, even though the click started on hosts.
        QCOMPARE(iterm->state().tabNames.items(), QStringList{QStringLiteral("Bash")});
        QCOMPARE(menu()->home()->state.currentPage(), PageKeys::Iterm);
        QCOMPARE(menu()->state.currentMenu(), PageKeys::Iterm);
        QVERIFY(iterm->session(QStringLiteral("Bash")));

        menu()->showHosts();
        QTest::mouseClick(m_column->item(PageKeys::Localhost), Qt::LeftButton);
        QCOMPARE(iterm->state().tabNames.size(), 2);
        // A second local tab with the same base name gets the suffix "(1)", giving two tabs.
        QVERIFY(iterm->state().tabNames.items().contains(QStringLiteral("Bash(1)")));
        QCOMPARE(menu()->home()->state.currentPage(), PageKeys::Iterm);
        // Going to another page and back keeps the tabs.
        menu()->showHosts();
        menu()->showTerminal();
        QCOMPARE(iterm->state().tabNames.size(), 2);
    }

    // The hosts and workspace controllers' page requests reach the menu.
    void partRequestsSwitchPages()
    {
        ItermLogic *iterm = Registry::instance().find<ItermLogic>();
        menu()->showTerminal();
        // A page request from the workspace controller switches the menu to hosts. Emitting the
        // hosts controller's signal directly switches it back to the terminal.
        iterm->showHosts();
        QCOMPARE(menu()->home()->state.currentPage(), PageKeys::Hosts);
        emit Registry::instance().find<HostsLogic>()->showTerminalRequested();
        QCOMPARE(menu()->home()->state.currentPage(), PageKeys::Iterm);
    }

    void aboutOpensClosableOverlay()
    {
        // About is an action, not a page: the current page is remembered here and compared after
        // the overlay opens.
        const QString page = menu()->home()->state.currentPage();
        QTest::mouseClick(m_column->item(PageKeys::About), Qt::LeftButton);
        OverlayEntry *entry = OverlayService::instance().last();
        QVERIFY(entry);
        // The about overlay's box is 300 by 450 and has a close button; clicking it leaves the
        // overlay service with no entries.
        QCOMPARE(entry->box()->size(), QSize(300, 450));
        QVERIFY(entry->closeButton());
        QCOMPARE(menu()->home()->state.currentPage(), page);
        QTest::mouseClick(entry->closeButton(), Qt::LeftButton);
        QVERIFY(OverlayService::instance().entries().isEmpty());
    }

    void logoTurnsOnce()
    {
        VelkorLogo *logo = m_column->logo();
        // The logo has already started its turn once the window is shown. It reaches 90 degrees
        // within TurnMs plus a second.
        QVERIFY(logo->hasTurned());
        QTRY_COMPARE_WITH_TIMEOUT(logo->angle(), 90.0, VelkorLogo::TurnMs + 1000);
        // Hiding and showing the logo does not restart the turn: after 50 ms the angle is still
        // 90.
        logo->hide();
        logo->show();
        QTest::qWait(50);
        QCOMPARE(logo->angle(), 90.0);
    }
};

QTEST_MAIN(TestMenuColumn)
#include "tst_menu_column.moc"
