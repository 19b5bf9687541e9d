/*
 * Unit tests for the debouncer, colour brightness scaling, OS type text and settings-backed
 * configuration. The debouncer is driven through the event loop with QTest waits, and each run
 * call replaces the action still pending. The brightness rows compare a packed ARGB result channel
 * by channel. The settings test writes keys, syncs them, and then reads them back through
 * AppConfig.
 */
#include "common/AppConfig.h"
#include "common/ColorBrightness.h"
#include "common/Debouncer.h"
#include "common/OSType.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    // Test mode points QStandardPaths at test locations, which keeps the settings written below
    // away from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A burst of calls 300 ms apart: only the last action runs, one second after it.
    void debouncerRunsOnlyTheLastOfABurst()
    {
        Debouncer debouncer;
        QStringList ran;
        qint64 ranAt = -1;
        QElapsedTimer clock;
        clock.start();
        qint64 lastCall = 0;
        for (const QString &name : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}) {
            // If the action already fired during a wait, the burst stops here and the checks below
            // fail rather than more calls piling on.
            if (!ran.isEmpty())
                break;
            // The delay is measured from this last call, the one the debouncer must honour.
            lastCall = clock.elapsed();
            debouncer.run([&, name] {
                ran << name;
                ranAt = clock.elapsed();
            });
            if (name != QLatin1String("third"))
                QTest::qWait(300);
        }
        QVERIFY(ran.isEmpty());
        // QTRY_COMPARE_WITH_TIMEOUT keeps the event loop running while it polls, for up to three
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(ran.size(), 1, 3000);
        QCOMPARE(ran, QStringList{QStringLiteral("third")});
        const qint64 delay = ranAt - lastCall;
        // The action must run one second after the last call, with 600 ms of slack for timer
        // jitter.
        QVERIFY2(delay >= 1000 && delay < 1600, qPrintable(QString::number(delay)));
        // A further wait shows that no second action was queued.
        QTest::qWait(300);
        QCOMPARE(ran.size(), 1);
        QVERIFY(!debouncer.isPending());
    }

    // An action may schedule the next one from inside itself.
    void debouncerActionCanRescheduleItself()
    {
        // A 20 ms delay keeps the test short.
        Debouncer debouncer(nullptr, 20);
        int runs = 0;
        // The lambda captures action by reference, so it can hand itself back to run; it
        // reschedules itself until runs reaches 3.
        std::function<void()> action = [&] {
            if (++runs < 3)
                debouncer.run(action);
        };
        debouncer.run(action);
        QTRY_COMPARE(runs, 3);
        debouncer.run([&] { runs = 100; });
        // cancel drops the pending action, so after three delays' worth of waiting runs is still
        // 3.
        debouncer.cancel();
        QTest::qWait(60);
        QCOMPARE(runs, 3);
    }

    void brightness_data()
    {
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<double>("factor");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("window colour darker") << 0xFF141718u << 0.8 << 0xFF101213u;
        QTest::newRow("window colour lighter") << 0xFF141718u << 1.2 << 0xFF181C1Du;
        QTest::newRow("grey halved") << 0xFF808080u << 0.5 << 0xFF404040u;
        QTest::newRow("white clamps at 1") << 0xFFFFFFFFu << 1.2 << 0xFFFFFFFFu;
        QTest::newRow("black stays black") << 0xFF000000u << 1.2 << 0xFF000000u;
        // The alpha byte passes through untouched while each colour channel scales: 0xFF halved
        // gives 0x80.
        QTest::newRow("alpha kept") << 0x80FF0000u << 0.5 << 0x80800000u;
        QTest::newRow("factor 0 gives black, alpha kept") << 0x80FF0000u << 0.0 << 0x80000000u;
        QTest::newRow("blue lighter keeps hue") << 0xFF2196F3u << 1.2 << 0xFF55AFF6u;
        QTest::newRow("large factor clamps to white") << 0xFF2196F3u << 5.0 << 0xFFFFFFFFu;
    }

    void brightness()
    {
        QFETCH(quint32, colour);
        QFETCH(double, factor);
        QFETCH(quint32, expected);
        const quint32 got = adjustColorBrightness(colour, factor);
        // Allow one step of rounding per channel between HSL implementations.
        for (int shift : {24, 16, 8, 0}) {
            const int a = int((got >> shift) & 0xFF);
            const int b = int((expected >> shift) & 0xFF);
            // Alpha, in bits 24..31, must match exactly; the colour channels may differ by one.
            QVERIFY2(qAbs(a - b) <= (shift == 24 ? 0 : 1),
                     qPrintable(QStringLiteral("got %1").arg(got, 8, 16, QLatin1Char('0'))));
        }
    }

    void osTypeText()
    {
        QCOMPARE(::osTypeText(OSType::win), QStringLiteral("OSType.win"));
        QCOMPARE(::osTypeText(OSType::macIntel), QStringLiteral("OSType.macIntel"));
        QCOMPARE(::osTypeText(OSType::linux), QStringLiteral("OSType.linux"));
        QCOMPARE(osType(), OSType::win);
#ifdef Q_OS_LINUX
        // currentOSType is checked only on Linux builds.
        QCOMPARE(currentOSType(), OSType::linux);
#endif
    }

    // Settings override the defaults; the crash-report address is off unless set.
    void appConfigReadsSettings()
    {
        QSettings settings(QStringLiteral("Velkor"), QStringLiteral("Velkor"));
        // Clearing first makes the defaults visible.
        settings.clear();
        QVERIFY(AppConfig::crashReportUrl().isEmpty());
        QVERIFY(AppConfig::apiBaseUrl().startsWith(QLatin1String("https://")));
        settings.setValue(QLatin1String(AppConfig::ApiBaseKey), QStringLiteral("http://127.0.0.1:9/api//"));
        settings.setValue(QLatin1String(AppConfig::SupportEmailKey), QStringLiteral("help@example.org"));
        // sync writes the values out before AppConfig reads them.
        settings.sync();
        // Trailing slashes are trimmed from the stored base.
        QCOMPARE(AppConfig::apiBaseUrl(), QStringLiteral("http://127.0.0.1:9/api"));
        QCOMPARE(AppConfig::supportEmail(), QStringLiteral("help@example.org"));
        // Clearing again leaves no values behind for later runs.
        settings.clear();
    }
};

QTEST_GUILESS_MAIN(TestHelpers)
#include "tst_helpers.moc"
