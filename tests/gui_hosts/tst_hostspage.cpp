/*
 * Widget tests for the hosts page: the quick-connect form, the host table rows, the delete
 * confirmation, hover and panel styling, the panel info cells and the empty-list animation. Each
 * test builds a Page fixture that owns a temporary store and the logic on top of it, plus the page
 * widget once show is called. Tests then drive the logic's state or send real key and mouse
 * events, and call settle so that deferred row rebuilds run before the rows are inspected. A
 * ScriptedDialogs instance, registered once for the whole run, answers confirmation dialogs and
 * records what was asked.
 */
#include "app/I18n.h"
#include "app/Registry.h"
#include "app/ScriptedDialogs.h"
#include "hosts/HostForm.h"
#include "hosts/HostItem.h"
#include "hosts/HostTable.h"
#include "hosts/HostsIcon.h"
#include "hosts/HostsLogic.h"
#include "hosts/HostsPage.h"
#include "hosts/LottieView.h"
#include "hosts/PanelInfo.h"
#include "app/Paths.h"
#include "settings/Appearance.h"
#include "store/HostStorage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Members are built in declaration order, so the directory exists before the store opens it and
// the store exists before the logic. The page, declared last, is destroyed first.
struct Page {
    QTemporaryDir dir;
    HostStorage store{dir.path()};
    HostsLogic logic{&store};
    HostsState &st = logic.state();
    std::unique_ptr<HostsPage> page;
    // Counts openTermRequested signals, that is, the terminals the page asked to open.
    int opened = 0;

    Page()
    {
        store.onInit();
        logic.onInit();
        // The logic itself is the context object, so the connection ends with it.
        QObject::connect(&logic, &HostsLogic::openTermRequested, &logic, [this] { ++opened; });
    }
    // Credential-store writes still under way finish before the store goes.
    ~Page() { QCoro::waitFor(store.settleSecrets()); }

    void show()
    {
        page = std::make_unique<HostsPage>(&logic);
        page->resize(1200, 760);
        page->show();
        // A QVERIFY failure inside this helper returns only from show, not from the calling test.
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }
    HostForm *form() const { return page->form(); }
    HostTable *table() const { return page->table(); }
    // Runs the deferred rebuild of the rows.
    void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }

    // Uses port 22 and user root. The name is set only when one is given, so an unnamed host shows
    // its address.
    SSHAccountPtr addHost(const QString &host, const QString &name = {})
    {
        auto h = std::make_shared<SSHAccount>(host, 22, QStringLiteral("root"));
        if (!name.isEmpty())
            h->name = name;
        store.storageAccount(h);
        return h;
    }
};

// Which of the fourteen controls show, as a string of 0/1 in form order.
QString shown(HostForm *form)
{
    QString s;
    // Order and count come from HostForm::controls.
    for (QWidget *w : form->controls())
        s += w->isVisible() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

} // namespace

class TestHostsPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        I18n::instance().setLocale(QStringLiteral("zh_CN"));
        Registry::instance().put<DialogService>(new ScriptedDialogs);
    }

    void formVisibility_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("visible");
        //                                                   addr user pwd key name meth grp port rem conn cs sync save quit
        QTest::newRow("collapsed") << QStringLiteral("collapsed") << QStringLiteral("10000000011100");
        QTest::newRow("expanded") << QStringLiteral("expanded") << QStringLiteral("11101101111100");
        QTest::newRow("expanded with groups") << QStringLiteral("groups") << QStringLiteral("11101111111100");
        QTest::newRow("public key") << QStringLiteral("publickey") << QStringLiteral("11011101111100");
        // With no address the form stays collapsed, even when key authentication is chosen.
        QTest::newRow("public key, no address") << QStringLiteral("publickey-empty") << QStringLiteral("10000000011100");
        QTest::newRow("keyboard") << QStringLiteral("keyboard") << QStringLiteral("11001101111100");
        // Editing swaps conn, cs and sync for save and quit; the group control shows only when a
        // group exists.
        QTest::newRow("editing") << QStringLiteral("editing") << QStringLiteral("11101101100011");
    }
    void formVisibility()
    {
        QFETCH(QString, scene);
        QFETCH(QString, visible);
        Page p;
        p.show();
        // The group is stored after the page is shown, so the form must react to the change in the
        // store.
        if (scene == u"groups")
            p.store.storageGroup(std::make_shared<Group>(QStringLiteral("g"), 0xFF2196F3));
        if (scene == u"editing") {
            p.addHost(QStringLiteral("127.0.0.1"), QStringLiteral("a"));
            p.logic.editModel(0);
        } else if (scene != u"collapsed" && scene != u"publickey-empty") {
            p.st.addressInput.set(QStringLiteral("127.0.0.1"));
        }
        if (scene.startsWith(u"publickey"))
            p.st.authMethod.set(HostsState::PublicKeyAuth);
        if (scene == u"keyboard")
            p.st.authMethod.set(HostsState::KeyboardAuth);
        QCOMPARE(shown(p.form()), visible);
    }

    void typingExpandsAndCollapses()
    {
        Page p;
        p.show();
        QLineEdit *address = p.form()->addressField();
        address->setFocus();
        // A single key is enough to expand the form.
        QTest::keyClick(address, Qt::Key_1);
        QVERIFY(p.st.formExpanded());
        QVERIFY(p.form()->usernameField()->isVisible());
        // The focus stays in the address field while typing it.
        QTest::keyClicks(address, QStringLiteral("27.0.0.1"));
        QCOMPARE(p.st.addressInput(), QStringLiteral("127.0.0.1"));
        QCOMPARE(p.st.usernameInput(), QString());
        // Nine backspaces erase the nine characters typed.
        for (int i = 0; i < 9; ++i)
            QTest::keyClick(address, Qt::Key_Backspace);
        QCOMPARE(address->text(), QString());
        // Emptying the address collapses the form again.
        QVERIFY(!p.st.formExpanded());
        QVERIFY(!p.form()->usernameField()->isVisible());
        // Hidden controls keep what they hold.
        p.st.addressInput.set(QStringLiteral("x"));
        p.form()->usernameField()->setText(QStringLiteral("kept"));
        // setText alone does not emit textEdited, so the signal is emitted by hand to pass the
        // value on as if it had been typed.
        emit p.form()->usernameField()->textEdited(QStringLiteral("kept"));
        p.st.addressInput.set(QString());
        QCOMPARE(p.form()->usernameField()->text(), QStringLiteral("kept"));

        // While editing, emptying the address keeps the form open.
        p.addHost(QStringLiteral("127.0.0.1"), QStringLiteral("a"));
        p.logic.editModel(0);
        address->selectAll();
        QTest::keyClick(address, Qt::Key_Backspace);
        QVERIFY(p.st.formExpanded());
        QVERIFY(p.form()->saveButton()->isVisible());
    }

    void enterConnectsAndSaves()
    {
        Page p;
        p.show();
        QTest::keyClicks(p.form()->addressField(), QStringLiteral("127.0.0.1"));
        // Return both saves the host and opens it, then resets the form and restores the default
        // port.
        QTest::keyClick(p.form()->addressField(), Qt::Key_Return);
        QCOMPARE(p.store.hostList.size(), 1);
        QCOMPARE(p.opened, 1);
        QVERIFY(!p.st.formExpanded());
        QCOMPARE(p.form()->addressField()->text(), QString());
        QCOMPARE(p.form()->portField()->text(), QStringLiteral("22"));
        // "连接" opens without saving.
        QTest::keyClicks(p.form()->addressField(), QStringLiteral("127.0.0.2"));
        QTest::mouseClick(p.form()->connectButton(), Qt::LeftButton);
        QCOMPARE(p.store.hostList.size(), 1);
        QCOMPARE(p.opened, 2);
    }

    void methodSelectorSetsTheMethod()
    {
        Page p;
        p.show();
        p.st.addressInput.set(QStringLiteral("127.0.0.1"));
        QComboBox *method = p.form()->methodSelector();
        QCOMPARE(method->currentIndex(), -1); // shows its hint
        method->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, so the test emits it as a user's choice would.
        emit method->activated(2);
        QCOMPARE(p.st.authMethod(), 2);
        QCOMPARE(p.st.authMethodInput(), HostsState::kKeyboard);
        // Leaving edit mode resets the selector to no choice.
        p.logic.quitEditModel();
        QCOMPARE(method->currentIndex(), -1);
    }

    void keyButtonText()
    {
        Page p;
        p.show();
        QPushButton *key = p.form()->keyButton();
        QCOMPARE(key->text(), QStringLiteral("选择密钥"));
        auto item = std::make_shared<SecureItem>(QStringLiteral("deploy-key"), QStringLiteral("pem"), 1,
                                                 QStringLiteral("k"), QString());
        p.store.storageSecure(item);
        p.st.selectedKeyUuid.set(item->uuid);
        // The button shows the selected key's name and falls back to its prompt text once that key
        // leaves the store.
        QCOMPARE(key->text(), QStringLiteral("deploy-key"));
        p.store.removeSecure(item);
        QCOMPARE(key->text(), QStringLiteral("选择密钥"));
    }

    void pingColours_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        // Thresholds traced by the rows: 0 or less is dim, with -1 shown as "-"; 1 to 49 is green,
        // 50 to 149 yellow, and 150 or more red.
        const QColor green(0x4C, 0xAF, 0x50), yellow(0xFF, 0xEB, 0x3B), red(0xF4, 0x43, 0x36), dim(255, 255, 255, 77);
        QTest::newRow("unmeasured") << -1 << QStringLiteral("-") << dim;
        QTest::newRow("0 ms") << 0 << QStringLiteral("0 ms") << dim;
        QTest::newRow("1 ms") << 1 << QStringLiteral("1 ms") << green;
        QTest::newRow("49 ms") << 49 << QStringLiteral("49 ms") << green;
        QTest::newRow("50 ms") << 50 << QStringLiteral("50 ms") << yellow;
        QTest::newRow("149 ms") << 149 << QStringLiteral("149 ms") << yellow;
        QTest::newRow("150 ms") << 150 << QStringLiteral("150 ms") << red;
        QTest::newRow("2000 ms") << 2000 << QStringLiteral("2000 ms") << red;
    }
    void pingColours()
    {
        QFETCH(int, ms);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        Page p;
        p.addHost(QStringLiteral("127.0.0.1"));
        p.show();
        // The ping is set after showing, so the row has to pick it up on the next rebuild.
        p.st.pings.insert(QStringLiteral("127.0.0.1"), ms);
        p.settle();
        QCOMPARE(p.table()->rows().size(), 1);
        QLabel *label = p.table()->rows().at(0)->pingLabel();
        QCOMPARE(label->text(), text);
        // The colour is checked both as the label property and in the label's palette.
        QCOMPARE(label->property("pingColor").value<QColor>(), colour);
        QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    }

    void rowsFollowTheShownList()
    {
        Page p;
        p.show();
        // With no hosts the table shows the empty view, whose animation must have loaded.
        QVERIFY(p.table()->showsEmptyView());
        QVERIFY(p.table()->emptyAnimation()->isLoaded());
        QCOMPARE(p.table()->emptyView()->findChild<QLabel *>(QStringLiteral("emptyText"))->text(),
                 QStringLiteral("没有主机，请在左上角输入IP快速连接或创建主机"));

        auto g = std::make_shared<Group>(QStringLiteral("ops"), 0xFFF44336);
        p.store.storageGroup(g);
        auto a = p.addHost(QStringLiteral("127.0.0.1"), QStringLiteral("alpha"));
        // Fields are changed on the shared records after storing; the settle below rebuilds the
        // rows from them.
        a->group = g->uuid;
        a->lastTime = RecordJson::parseTime(QStringLiteral("2024-08-05T09:07:41.5"));
        auto b = p.addHost(QStringLiteral("127.0.0.2"));
        b->remark = QStringLiteral("rack");
        b->group = QStringLiteral("missing");
        p.st.pings.insert(QStringLiteral("127.0.0.1"), 20);
        p.st.pings.insert(QStringLiteral("127.0.0.2"), 90);
        p.settle();
        QVERIFY(!p.table()->showsEmptyView());
        QCOMPARE(p.table()->rows().size(), 2);
        // The store puts each new host in front (see deleteAsksFirst), so the host added later is
        // the first row.
        HostItem *first = p.table()->rows().at(0);
        QCOMPARE(first->nameLabel()->text(), QStringLiteral("127.0.0.2"));
        QCOMPARE(first->remarkLabel()->text(), QStringLiteral("rack"));
        // A group uuid that matches no stored group shows as ungrouped, with a fully transparent
        // dot.
        QCOMPARE(first->groupLabel()->text(), QStringLiteral("未分组"));
        QCOMPARE(first->groupDot()->property("dotColor").value<QColor>().alpha(), 0);
        QCOMPARE(first->lastTimeLabel()->text(), QStringLiteral("-"));
        HostItem *second = p.table()->rows().at(1);
        QCOMPARE(second->remarkLabel()->text(), QStringLiteral("-"));
        QCOMPARE(second->groupLabel()->text(), QStringLiteral("ops"));
        QCOMPARE(second->groupDot()->property("dotColor").value<QColor>(), QColor::fromRgba(0xFFF44336));
        // The last time is shown to the minute; fractional seconds are dropped.
        QCOMPARE(second->lastTimeLabel()->text(), QStringLiteral("2024-08-05 09:07"));

        // A search: the one row shows the matching host with its own ping and group.
        p.page->searchField()->setText(QString());
        // The search matches names regardless of case.
        QTest::keyClicks(p.page->searchField(), QStringLiteral("ALPHA"));
        p.settle();
        QCOMPARE(p.table()->rows().size(), 1);
        HostItem *row = p.table()->rows().at(0);
        QCOMPARE(row->nameLabel()->text(), QStringLiteral("alpha"));
        QCOMPARE(row->pingLabel()->text(), QStringLiteral("20 ms"));
        QCOMPARE(row->groupLabel()->text(), QStringLiteral("ops"));
        QTest::mouseDClick(row, Qt::LeftButton);
        QCOMPARE(p.opened, 1);
        p.settle();
        // The row is fetched again after settling instead of reusing row, since the rebuild may
        // have replaced it.
        QTest::mouseClick(p.table()->rows().at(0)->editMark(), Qt::LeftButton);
        QVERIFY(p.st.editing());
        QCOMPARE(p.st.nameInput(), QStringLiteral("alpha"));
    }

    void cloudStates_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("kind");
        QTest::newRow("not in step") << 0 << int(HostsIcon::CloudOff);
        QTest::newRow("in step") << 1 << int(HostsIcon::CloudOk);
        QTest::newRow("under way") << 2 << int(HostsIcon::Spinner);
    }
    void cloudStates()
    {
        QFETCH(int, status);
        QFETCH(int, kind);
        Page p;
        // The status is set before show, so the first build of the rows reads it.
        p.addHost(QStringLiteral("127.0.0.1"))->syncStatus = status;
        p.show();
        HostsIcon *icon = p.table()->rows().at(0)->cloudIcon();
        QCOMPARE(int(icon->kind()), kind);
        if (kind == HostsIcon::Spinner) {
            QCOMPARE(icon->width(), 18);
            const int before = icon->angle();
            // QTRY_VERIFY polls until the spinner has turned.
            QTRY_VERIFY(icon->angle() != before);
        }
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("不删除") << false;
        QTest::newRow("OK") << true;
    }
    void deleteAsksFirst()
    {
        QFETCH(bool, answer);
        auto *dialogs = static_cast<ScriptedDialogs *>(DialogService::get());
        // The dialog service is shared across the run, so requests left by earlier rows are
        // cleared first.
        dialogs->clear();
        Page p;
        p.addHost(QStringLiteral("127.0.0.2"), QStringLiteral("keep"));
        p.addHost(QStringLiteral("127.0.0.1"), QStringLiteral("db"));
        p.show();
        dialogs->answer(answer);
        // Row 0 is db, the host added last.
        QTest::mouseClick(p.table()->rows().at(0)->deleteMark(), Qt::LeftButton);
        QTRY_COMPARE(dialogs->requests().size(), 1);
        const auto &req = dialogs->requests().at(0);
        QCOMPARE(req.kind, QStringLiteral("confirm"));
        QCOMPARE(req.title, QStringLiteral("删除主机"));
        QCOMPARE(req.text, QStringLiteral("确定要删除主机吗 [db] ？\n该操作无法恢复"));
        QCOMPARE(p.store.hostList.size(), answer ? 1 : 2);
        // Declining keeps db at the front of the list; accepting leaves only keep.
        QCOMPARE(p.store.hostList.at(0)->name.value_or(QString()), answer ? QStringLiteral("keep") : QStringLiteral("db"));
        p.settle();
        if (answer)
            QCOMPARE(p.table()->rows().size(), 1);
    }

    void deletingTheLastHostShowsTheEmptyList()
    {
        auto *dialogs = static_cast<ScriptedDialogs *>(DialogService::get());
        dialogs->clear();
        Page p;
        p.addHost(QStringLiteral("127.0.0.1"), QStringLiteral("only"));
        p.show();
        QVERIFY(!p.table()->showsEmptyView());
        dialogs->answer(true);
        QTest::mouseClick(p.table()->rows().at(0)->deleteMark(), Qt::LeftButton);
        // QTRY_VERIFY waits for the confirmed deletion to take effect.
        QTRY_VERIFY(p.store.hostList.isEmpty());
        p.settle();
        QVERIFY(p.table()->showsEmptyView());
        QVERIFY(p.table()->rows().isEmpty());
    }

    void hoverDarkensTheRow()
    {
        Page p;
        p.addHost(QStringLiteral("127.0.0.1"));
        p.show();
        HostItem *row = p.table()->rows().at(0);
        QCOMPARE(row->background(), QColor::fromRgba(Appearance::instance().sidebarColor()));
        // The Qt 6 QEnterEvent constructor takes local, scene and global positions.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(row, &enter);
        // Hovering replaces the sidebar colour with translucent black.
        QCOMPARE(row->background(), QColor(0, 0, 0, 77));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
        QVERIFY(!row->isHovered());
    }

    void panelTintFollowsTheWindowColour()
    {
        Page p;
        p.show();
        QVERIFY(p.page->panel()->styleSheet().contains(QStringLiteral("rgba(0,0,0,30%)")));
        auto &side = Appearance::instance().sidebarColor;
        const quint32 before = side();
        // A fully transparent sidebar colour turns the panel background transparent. The old value
        // is restored afterwards because later tests share Appearance.
        side.set(0x00000000);
        QVERIFY(p.page->panel()->styleSheet().contains(QStringLiteral("background: transparent")));
        side.set(before);
    }

    void panelInfoCells()
    {
        // An entry with no title (nullopt) gets an empty title label.
        PanelInfo info({{QStringLiteral("42%"), QStringLiteral("CPU")}, {std::nullopt, QStringLiteral("内存")}});
        QCOMPARE(info.entries().size(), 2);
        QCOMPARE(info.titleLabel(0)->text(), QStringLiteral("42%"));
        QCOMPARE(info.subTitleLabel(0)->text(), QStringLiteral("CPU"));
        QCOMPARE(info.titleLabel(1)->text(), QString());
        QCOMPARE(info.subTitleLabel(1)->text(), QStringLiteral("内存"));
        QVERIFY(info.titleLabel(0)->font().bold());
        QCOMPARE(info.titleLabel(0)->font().pointSize(), 20);
        QCOMPARE(info.subTitleLabel(0)->font().pointSize(), 12);
        info.resize(400, 80);
        info.show();
        QVERIFY(QTest::qWaitForWindowExposed(&info));
        // The cells share the width equally.
        QCOMPARE(info.titleLabel(0)->parentWidget()->width(), info.titleLabel(1)->parentWidget()->width());
        // Clearing the entries removes the labels, so the lookup returns null.
        info.setEntries({});
        QVERIFY(!info.titleLabel(0));
    }

    void emptyAnimationRenders()
    {
        LottieView view(Paths::asset(HostTable::kEmptyAnimation));
        QVERIFY(view.isLoaded());
        QVERIFY(view.frameCount() > 1);
        view.resize(200, 200);
        const QImage image = view.grab().toImage();
        int drawn = 0;
        // Every second pixel in each direction is sampled, about 10000 points on a 200×200 image;
        // more than 100 of them must be non-transparent.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        QVERIFY(drawn > 100);
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need, unlike the GUI-less runners used
// elsewhere.
QTEST_MAIN(TestHostsPage)
#include "tst_hostspage.moc"
