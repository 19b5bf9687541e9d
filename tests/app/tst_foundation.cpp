/*
 * Tests the app's foundation services: lazy construction in the Registry singleton, change signals
 * of Rx, RxList and RxMap, re-rendering of bound text on a locale switch, and the length cut of
 * toast messages. init() resets the Registry and both counters before every test function, because
 * the singleton outlives each test.
 */
#include "app/I18n.h"
#include "app/Notices.h"
#include "app/Observable.h"
#include "app/Registry.h"

#include <QSignalSpy>
#include <QTest>

namespace {
int g_constructed = 0;
int g_inits = 0;

// Counts constructions and onInit calls in the globals, so a test can see when and how often the
// Registry built an instance.
struct Counter {
    Counter() { ++g_constructed; }
    void onInit() { ++g_inits; }
    int id = 0;
};

struct Plain {
    int id = 7;
};
} // namespace

class TestFoundation : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Registry::instance().reset();
        g_constructed = g_inits = 0;
    }

    void registryIsLazyAndInitialisesOnce()
    {
        auto &r = Registry::instance();
        r.lazyPut<Counter>();
        QCOMPARE(g_constructed, 0);
        QVERIFY(!r.isConstructed<Counter>());
        Counter *a = r.find<Counter>();
        Counter *b = r.find<Counter>();
        QCOMPARE(a, b);
        QCOMPARE(g_constructed, 1);
        QCOMPARE(g_inits, 1);
    }

    void secondRegistrationKeepsFirst()
    {
        auto &r = Registry::instance();
        r.lazyPut<Plain>([] { auto p = new Plain; p->id = 1; return p; });
        r.lazyPut<Plain>([] { auto p = new Plain; p->id = 2; return p; });
        QCOMPARE(r.find<Plain>()->id, 1);
        // A type that was never registered comes back as nullptr instead of being built.
        QVERIFY(r.find<Counter>() == nullptr);
    }

    void observablesNotify()
    {
        Rx<int> value(1);
        QSignalSpy valueSpy(&value, &Observable::changed);
        value.set(1);
        value.set(2);
        value.refresh();
        // set(1) on a value that is already 1 emits nothing; set(2) and refresh() emit once each,
        // giving 2.
        QCOMPARE(valueSpy.count(), 2);

        RxList<int> list;
        QSignalSpy listSpy(&list, &Observable::changed);
        list.append(1);
        list.insert(0, 0);
        list.replace(1, 5);
        QVERIFY(!list.removeOne(9));
        list.removeAt(0);
        QCOMPARE(list.items(), QList<int>{5});
        // append, insert, replace and the successful removeAt emit one signal each; removeOne of
        // the absent 9 returns false and emits nothing, so the count is 4.
        QCOMPARE(listSpy.count(), 4);

        RxMap map;
        QSignalSpy mapSpy(&map, &Observable::changed);
        map.insert("bg", "x");
        map.remove("none");
        map.remove("bg");
        // Removing a missing key emits nothing, so only the insert and the removal of "bg" count.
        QCOMPARE(mapSpy.count(), 2);
    }

    void localeSwitchReRenders()
    {
        QObject ctx;
        auto &i18n = I18n::instance();
        i18n.setLocale("zh_CN");
        QString shown;
        I18n::bind(&ctx, [&] { shown = I18n::t("确认"); });
        QCOMPARE(shown, QString("确认"));
        i18n.setLocale("en_US");
        QCOMPARE(shown, QString("Confirm"));
        i18n.setLocale("zh_CN");
        QCOMPARE(shown, QString("确认"));
    }

    void noticeMessageCutAtFifty()
    {
        QSignalSpy spy(&Notices::instance(), &Notices::posted);
        const QString sixty(60, QChar('x'));
        showToastFail("t", sixty);
        QCOMPARE(spy.count(), 1);
        // Argument 2 of posted carries the message: the 60 characters arrive cut to 50.
        QCOMPARE(spy.at(0).at(2).toString(), QString(50, QChar('x')));
        // A surrogate pair counts as two code units.
        QCOMPARE(Notices::cut(QString::fromUtf8("😀").repeated(30)).size(), 50);
    }
};

QTEST_GUILESS_MAIN(TestFoundation)
#include "tst_foundation.moc"
