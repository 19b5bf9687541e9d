/*
 * Checks how appearance settings are restored from HostStorage at start-up, changed through
 * SettingLogic, and written back to storage. Before each test, init() creates a fresh temporary
 * directory and start() registers a new HostStorage on it in the Registry. A restart is simulated
 * with flush(), Registry::instance().reset() and start() on the same directory. The tests rely on
 * that reset putting Appearance::instance() back to its defaults, as presetSurvivesRestart checks.
 * Restoring is always an explicit AppearanceRestore call, never a side effect of start().
 */
#include "app/Registry.h"
#include "app/ScriptedDialogs.h"
#include "settings/Appearance.h"
#include "settings/AppearanceRestore.h"
#include "settings/SettingLogic.h"
#include "settings/ThemePreset.h"
#include "store/HostStorage.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Parses the configs entry of the store's document, which holds JSON as text, so a test sees what
// was persisted rather than the in-memory configs; missing or unparsable text gives an empty
// object.
QJsonObject storedConfigs(const HostStorage &store)
{
    return QJsonDocument::fromJson(store.document().value(HostStorage::kConfigs).toString().toUtf8()).object();
}
} // namespace

class TestAppearance : public QObject {
    Q_OBJECT
private slots:
    // Each test gets its own directory, so nothing stored by one test reaches the next; start()
    // must follow because the store is built on the directory path.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        start();
    }
    // Clears every registered service so the next init() starts from defaults, then removes the
    // directory with the stored files.
    void cleanup()
    {
        Registry::instance().reset();
        dir.reset();
    }

    // Only the complete theme is accepted: a missing key, a colour given as text or a non-integer
    // number makes the whole stored theme fall back to TerminalTheme{}.
    void restoreTheme_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("used");
        TerminalTheme custom;
        custom.background = 0xFF313433;
        custom.foreground = 0xFFEDF2EA;
        custom.red = 0xFF112233;
        QJsonObject lacking = custom.toJson();
        // Drops one required key from an otherwise valid theme.
        lacking.remove(QStringLiteral("searchHitForeground"));
        QJsonObject text = custom.toJson();
        text.insert(QStringLiteral("red"), QStringLiteral("0xFF112233"));
        QJsonObject fraction = custom.toJson();
        fraction.insert(QStringLiteral("red"), 1.5);
        QTest::newRow("nothing stored") << QJsonValue() << false;
        QTest::newRow("complete theme") << QJsonValue(custom.toJson()) << true;
        QTest::newRow("a key missing") << QJsonValue(lacking) << false;
        QTest::newRow("a text value") << QJsonValue(text) << false;
        QTest::newRow("a fraction") << QJsonValue(fraction) << false;
    }

    // A usable stored theme sets the single values too, so changing one
    // colour afterwards keeps the other stored colours.
    void restoreTheme()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, used);
        if (stored.isObject())
            store->storeTheme(stored.toObject());
        AppearanceRestore::restoreTheme(*store);
        Appearance &look = Appearance::instance();
        // fromJson is dereferenced only for the row known to be usable; the other rows expect the
        // plain default theme.
        const TerminalTheme expected = used ? *TerminalTheme::fromJson(stored.toObject()) : TerminalTheme{};
        QCOMPARE(look.terminalTheme(), expected);
        // redColor() is one of the single values; it must match the restored theme, not stay at
        // its default.
        QCOMPARE(look.redColor(), expected.red);

        // Changing one colour afterwards must keep every other restored colour and store the whole
        // changed theme, not just the cursor.
        SettingLogic logic(store);
        logic.setTerminalCursorColor(0xFF00FF00);
        TerminalTheme changed = expected;
        changed.cursor = 0xFF00FF00;
        QCOMPARE(look.terminalTheme(), changed);
        QCOMPARE(store->getTheme(), std::optional<QJsonObject>(changed.toJson()));
    }

    // With an empty store, restoring yields the built-in theme, opacity 1.0 and font defaults, and
    // writes no theme back (getTheme() stays empty).
    void defaultsOnFirstStart()
    {
        AppearanceRestore::restoreTheme(*store);
        AppearanceRestore::restoreOpacity(*store);
        Appearance &look = Appearance::instance();
        QCOMPARE(look.terminalTheme().foreground, 0xFFCECECEu);
        QCOMPARE(look.terminalTheme().background, 0xFF141718u);
        QCOMPARE(look.terminalTheme().cursor, 0xFFFFFFFFu);
        QCOMPARE(look.terminalTheme().brightWhite, 0xB3FFFFFFu);
        QCOMPARE(look.terminalTheme().ansi(9), 0xFFFF5252u);
        QCOMPARE(look.terminalBackgroundOpacity(), 1.0);
        QCOMPARE(look.sidebarColor(), 0xFF141718u);
        QCOMPARE(look.terminalStyle().fontSize, 14.0);
        QCOMPARE(look.terminalStyle().lineHeight, 1.2);
        QCOMPARE(look.terminalStyle().fontFamilyFallback.first(), QStringLiteral("Menlo"));
        QCOMPARE(look.terminalStyle().fontFamilyFallback.last(), QStringLiteral("sans-serif"));
        QVERIFY(!store->getTheme());
    }

    // "默认" after "白辙/韧蓝" restores background and foreground and keeps
    // the selection colour; a custom cursor colour survives presets too.
    void presets()
    {
        SettingLogic logic(store);
        Appearance &look = Appearance::instance();
        // The cursor colour is set before any preset so the test can see that presets leave it as
        // it is.
        logic.setTerminalCursorColor(0xFFABCDEF);
        logic.saveTheme5();
        QCOMPARE(look.backgroundColor(), 0xFFF5F5F5u);
        QCOMPARE(look.foregroundColor(), 0xFF364F6Bu);
        QCOMPARE(look.selectionColor(), 0x33505252u);
        logic.saveTheme0();
        QCOMPARE(look.terminalTheme().background, 0xFF141718u);
        QCOMPARE(look.terminalTheme().foreground, 0xFFCECECEu);
        QCOMPARE(look.terminalTheme().selection, 0x33505252u);
        QCOMPARE(look.terminalTheme().cursor, 0xFFABCDEFu);
        // The stored theme keeps colours as JSON integers, so the selection colour reads back via
        // toInteger().
        QCOMPARE(store->getTheme()->value(QStringLiteral("selection")).toInteger(), qint64(0x33505252));

        // The list holds seven presets; the first, second and last labels are checked by position.
        QCOMPARE(ThemePreset::all().size(), 7);
        QStringList labels;
        for (const ThemePreset &p : ThemePreset::all())
            labels << p.label;
        QCOMPARE(labels.first(), QStringLiteral("默认"));
        QCOMPARE(labels.at(1), QStringLiteral("白辙/韧蓝"));
        QCOMPARE(labels.last(), QStringLiteral("少女/白羽"));
    }

    // A preset chosen, the store flushed and the program started again.
    void presetSurvivesRestart()
    {
        // Applies preset 2 and records the theme it produces before the simulated restart.
        SettingLogic(store).saveTheme2();
        const TerminalTheme before = Appearance::instance().terminalTheme();
        store->flush();
        Registry::instance().reset();
        start();
        // Right after start() nothing is restored yet, so the theme is still the default one.
        QCOMPARE(Appearance::instance().terminalTheme(), TerminalTheme{});
        AppearanceRestore::restoreTheme(*store);
        QCOMPARE(Appearance::instance().terminalTheme(), before);
        // The restored background equals preset 2's, showing the stored theme was read back from
        // disk.
        QCOMPARE(Appearance::instance().backgroundColor(), 0xFF313433u);
        SettingLogic(store).setTerminalCursorColor(0xFF0000FF);
        // Changing the cursor after the restore keeps the preset's foreground, so the restore also
        // set the single colour values.
        QCOMPARE(Appearance::instance().terminalTheme().foreground, 0xFFEDF2EAu);
    }

    // Only numbers are taken: 0 stays 0.0 and is not treated as absent, while the text "0" or a
    // missing key both give the default 1.0.
    void restoreOpacity_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 1.0;
        QTest::newRow("zero") << QJsonValue(0) << 0.0;
        QTest::newRow("one") << QJsonValue(1) << 1.0;
        QTest::newRow("not a number") << QJsonValue(QStringLiteral("0")) << 1.0;
    }

    void restoreOpacity()
    {
        QFETCH(QJsonValue, value);
        QFETCH(double, expected);
        // The undefined row inserts nothing, so the key is really absent; other rows write
        // straight into the in-memory configs.
        if (!value.isUndefined())
            store->configs.insert(QStringLiteral("terminalBackgroundOpacity"), value);
        AppearanceRestore::restoreOpacity(*store);
        QCOMPARE(Appearance::instance().terminalBackgroundOpacity(), expected);
    }

    // The chooser offers exactly the four picture types; cancelling changes
    // nothing; choosing stores the path and opacity 0; removing undoes it.
    void backgroundPicture()
    {
        // Scripted dialogs replace the real DialogService; with no answer scripted, the first
        // chooser call acts as a cancelled dialog.
        auto *dialogs = new ScriptedDialogs;
        Registry::instance().put<DialogService>(dialogs);
        SettingLogic logic(store);
        Appearance &look = Appearance::instance();
        // Both the in-memory configs and the persisted configs text are captured, so the cancel
        // can be checked against each.
        const QJsonObject before = store->configs.object();
        const QJsonValue storedBefore = store->document().value(HostStorage::kConfigs);

        QCoro::waitFor(logic.chooseBackgroundImage());
        // Exactly one open-file request was made, limited to the four picture extensions.
        QCOMPARE(dialogs->requests().size(), 1);
        QCOMPARE(dialogs->requests().at(0).kind, QStringLiteral("openFile"));
        QCOMPARE(dialogs->requests().at(0).extensions,
                 (QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif")}));
        QCOMPARE(store->configs.object(), before);
        QCOMPARE(store->document().value(HostStorage::kConfigs), storedBefore);
        QCOMPARE(look.sidebarColor(), 0xFF141718u);
        QCOMPARE(look.terminalBackgroundOpacity(), 1.0);

        const QString picture = dir->filePath(QStringLiteral("wall.png"));
        // Only the path is scripted; the file itself is never created, and the path is stored as
        // given.
        dialogs->answer(picture);
        QCoro::waitFor(logic.chooseBackgroundImage());
        QCOMPARE(store->configs.value(QStringLiteral("bg")).toString(), picture);
        // Choosing a picture makes the sidebar fully transparent and the terminal background
        // opacity 0.
        QCOMPARE(look.sidebarColor(), 0x00000000u);
        QCOMPARE(look.terminalBackgroundOpacity(), 0.0);
        // storedConfigs shows the path and opacity 0 were persisted at once, before any flush.
        QCOMPARE(storedConfigs(*store).value(QStringLiteral("bg")).toString(), picture);
        QCOMPARE(storedConfigs(*store).value(QStringLiteral("terminalBackgroundOpacity")).toInt(-1), 0);

        // After a restart the stored values are applied again.
        store->flush();
        Registry::instance().reset();
        start();
        // Only restoreOpacity runs after the restart, and the sidebar colour follows the restored
        // opacity as well.
        AppearanceRestore::restoreOpacity(*store);
        QCOMPARE(Appearance::instance().terminalBackgroundOpacity(), 0.0);
        QCOMPARE(Appearance::instance().sidebarColor(), 0x00000000u);

        SettingLogic again(store);
        // Removing the picture clears bg, restores opacity 1 and the default sidebar colour, and
        // persists both values.
        again.removeBackgroundImage();
        QCOMPARE(store->configs.value(QStringLiteral("bg")).toString(), QString());
        QCOMPARE(Appearance::instance().sidebarColor(), 0xFF141718u);
        QCOMPARE(Appearance::instance().terminalBackgroundOpacity(), 1.0);
        QCOMPARE(storedConfigs(*store).value(QStringLiteral("terminalBackgroundOpacity")).toInt(-1), 1);
        // The "absent" default tells a missing key from an empty string; an empty result means the
        // key is kept with an empty value.
        QCOMPARE(storedConfigs(*store).value(QStringLiteral("bg")).toString(QStringLiteral("absent")), QString());
    }

private:
    // Opens a store on the current directory and registers it before onInit(); a restart calls
    // this again with the same directory.
    void start()
    {
        store = new HostStorage(dir->path());
        Registry::instance().put<HostStorage>(store);
        store->onInit();
    }

    // Owned here and replaced in each init(), so every test writes to a new, empty directory.
    std::unique_ptr<QTemporaryDir> dir;
    // Points at the store of the latest start(); after a restart the older store is no longer
    // used.
    HostStorage *store = nullptr;
};

QTEST_GUILESS_MAIN(TestAppearance)
#include "tst_appearance.moc"
