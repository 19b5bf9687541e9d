#include "app/I18n.h"
#include "app/Registry.h"
#include "app/ScriptedDialogs.h"
#include "hosts_panels/AddGroupWidget.h"
#include "hosts_panels/AddSecureWidget.h"
#include "hosts_panels/ColorDot.h"
#include "hosts_panels/GroupItemWidget.h"
#include "hosts_panels/GroupListPanel.h"
#include "hosts_panels/HostsPanels.h"
#include "hosts_panels/SecureItemRow.h"
#include "hosts_panels/SecureListPage.h"
#include "store/HostStorage.h"
#include "ui/OverlayEntry.h"
#include "ui/OverlayService.h"

#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// The group and key panels offscreen, in the overlay of a window.
class TestPanelsWidgets : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    HostStorage *m_store = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    QWidget *m_window = nullptr;

    template <class T>
    T *openedContent()
    {
        OverlayEntry *entry = OverlayService::instance().last();
        return entry ? qobject_cast<T *>(entry->content()) : nullptr;
    }

    SSHAccountPtr addHost(const QString &group)
    {
        auto h = std::make_shared<SSHAccount>(QStringLiteral("10.0.0.1"), 22, QStringLiteral("root"));
        h->group = group;
        m_store->storageAccount(h);
        return h;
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
        m_window = new QWidget;
        m_window->resize(900, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanup()
    {
        for (OverlayEntry *e : OverlayService::instance().entries())
            OverlayService::instance().removeOverlay(e);
        delete m_window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Let the credential store finish the writes of stored keys first.
        QCoro::waitFor(m_store->settleSecrets());
        Registry::instance().reset();
    }

    // Blue is chosen at first; a click on another circle moves the ring; "新增"
    // stores the group in that colour and closes the form 2 seconds later.
    void addGroupPanel()
    {
        HostsPanels::openAddGroup(m_window);
        OverlayEntry *entry = OverlayService::instance().last();
        QCOMPARE(entry->box()->size(), QSize(300, 400));
        auto *panel = openedContent<AddGroupWidget>();
        QVERIFY(panel);
        QCOMPARE(panel->nameField()->placeholderText(), QStringLiteral("分组名称"));
        QCOMPARE(panel->dots().size(), 5);
        QCOMPARE(panel->chosenColor(), 0xFF2196F3u);
        QVERIFY(panel->dots()[0]->isChosen());

        QTest::mouseClick(panel->dots()[4], Qt::LeftButton);
        QCOMPARE(panel->chosenColor(), 0xFFFF9800u);
        QVERIFY(panel->dots()[4]->isChosen());
        QVERIFY(!panel->dots()[0]->isChosen());

        // Refused: nothing stored, the form stays open.
        QTest::mouseClick(panel->addButton(), Qt::LeftButton);
        QVERIFY(m_store->groupList.isEmpty());

        QTest::keyClicks(panel->nameField(), QStringLiteral(" web "));
        QTest::mouseClick(panel->addButton(), Qt::LeftButton);
        QCOMPARE(m_store->groupList.size(), 1);
        QCOMPARE(m_store->groupList[0]->name, QStringLiteral("web"));
        QCOMPARE(m_store->groupList[0]->color, 0xFFFF9800u);
        QTest::qWait(AddGroupWidget::CloseDelayMs - 500);
        QCOMPARE(OverlayService::instance().entries().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(OverlayService::instance().entries().isEmpty(), 1500);
    }

    // The form closes its own overlay, not one opened over it later.
    void addGroupClosesOnlyItself()
    {
        HostsPanels::openAddGroup(m_window);
        auto *panel = openedContent<AddGroupWidget>();
        QTest::keyClicks(panel->nameField(), QStringLiteral("web"));
        QTest::mouseClick(panel->addButton(), Qt::LeftButton);
        OverlayEntry *later = OverlayService::instance().showOverlay(m_window, new QWidget, true, 100, 100);
        QTRY_COMPARE_WITH_TIMEOUT(OverlayService::instance().entries().size(), 1, AddGroupWidget::CloseDelayMs + 1000);
        QCOMPARE(OverlayService::instance().last(), later);
    }

    void groupList()
    {
        auto dev = std::make_shared<Group>(QStringLiteral("dev"), 0xFF4CAF50);
        auto prod = std::make_shared<Group>(QStringLiteral("prod"), 0xFFF44336);
        m_store->storageGroup(dev);
        m_store->storageGroup(prod);
        addHost(dev->uuid);
        addHost(dev->uuid);
        addHost(QString());
        QString filtered = QStringLiteral("untouched");
        HostsPanels::openGroupList(m_window, [&](const QString &uuid) { filtered = uuid; });
        QCOMPARE(OverlayService::instance().last()->box()->size(), QSize(500, 400));
        auto *panel = openedContent<GroupListPanel>();
        QVERIFY(panel);

        QList<GroupItemWidget *> rows = panel->rows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0]->nameLabel()->text(), QStringLiteral("全部"));
        QCOMPARE(rows[0]->countLabel()->text(), QStringLiteral("主机数量: 3"));
        QVERIFY(!rows[0]->deleteButton());
        QCOMPARE(rows[1]->nameLabel()->text(), QStringLiteral("prod"));
        QCOMPARE(rows[1]->countLabel()->text(), QStringLiteral("主机数量: 0"));
        QCOMPARE(rows[2]->countLabel()->text(), QStringLiteral("主机数量: 2"));
        QVERIFY(rows[2]->deleteButton());

        // The list follows the store.
        m_store->storageGroup(std::make_shared<Group>(QStringLiteral("qa"), 0xFF2196F3));
        QCOMPARE(panel->rows().size(), 4);

        // A click on a row filters by its group and closes the panel.
        QTest::qWait(10); // lay the new rows out
        rows = panel->rows();
        QTest::mouseClick(rows[3], Qt::LeftButton, {}, QPoint(rows[3]->width() - 60, 10));
        QCOMPARE(filtered, dev->uuid);
        QVERIFY(OverlayService::instance().entries().isEmpty());
    }

    void groupRowActions()
    {
        auto dev = std::make_shared<Group>(QStringLiteral("dev"), 0xFF4CAF50);
        m_store->storageGroup(dev);
        HostsPanels::openGroupList(m_window, {});
        auto *panel = openedContent<GroupListPanel>();
        GroupItemWidget *all = panel->rows()[0];
        GroupItemWidget *row = panel->rows()[1];

        // The circle recolours over the panel, which stays open; not on "全部".
        m_dialogs->answer(QVariant(uint(0xFF123456)));
        QTest::mouseClick(all->dot(), Qt::LeftButton);
        QVERIFY(m_dialogs->requests().isEmpty());
        QTest::mouseClick(row->dot(), Qt::LeftButton);
        QCOMPARE(m_dialogs->requests().size(), 1);
        QCOMPARE(dev->color, 0xFF123456u);
        QCOMPARE(OverlayService::instance().entries().size(), 1);

        // A double click on the name closes the panel and renames.
        QTest::qWait(10); // lay the rebuilt rows out
        row = panel->rows()[1];
        m_dialogs->answer(QStringLiteral("staging"));
        const QPoint onName = row->nameLabel()->geometry().topLeft() + QPoint(5, 5);
        QTest::mouseDClick(row, Qt::LeftButton, {}, onName);
        QCOMPARE(m_dialogs->requests().last().kind, QStringLiteral("askText"));
        QCOMPARE(dev->name, QStringLiteral("staging"));
        QTRY_VERIFY(OverlayService::instance().entries().isEmpty());

        // The delete icon closes the panel and asks; a cancel keeps the group.
        HostsPanels::openGroupList(m_window, {});
        panel = openedContent<GroupListPanel>();
        m_dialogs->answer(false);
        QTest::mouseClick(panel->rows()[1]->deleteButton(), Qt::LeftButton);
        QCOMPARE(m_dialogs->requests().last().kind, QStringLiteral("confirm"));
        QVERIFY(OverlayService::instance().entries().isEmpty());
        QCOMPARE(m_store->groupList.size(), 1);
    }

    void keyList()
    {
        auto a = std::make_shared<SecureItem>(QStringLiteral("deploy"), QStringLiteral("pem"), 3, QStringLiteral("abc"),
                                              QString());
        auto b = std::make_shared<SecureItem>(QStringLiteral("laptop"), QStringLiteral("id_rsa"), 3,
                                              QStringLiteral("def"), QString());
        m_store->storageSecure(a);
        m_store->storageSecure(b);
        QString chosen;
        HostsPanels::openKeyList(m_window, [&](const QString &uuid) { chosen = uuid; });
        QCOMPARE(OverlayService::instance().last()->box()->size(), QSize(350, 400));
        auto *page = openedContent<SecureListPage>();
        QVERIFY(page);
        QCOMPARE(page->rows().size(), 2);
        QCOMPARE(page->rows()[0]->key(), b); // newest first
        QVERIFY(page->rows()[0]->findChild<QLabel *>() != nullptr);
        bool typeShown = false;
        for (QLabel *l : page->rows()[0]->findChildren<QLabel *>())
            typeShown |= l->text() == QStringLiteral("Type: id_rsa");
        QVERIFY(typeShown);

        // "导入" opens the add-key panel over the list.
        QTest::mouseClick(page->importButton(), Qt::LeftButton);
        QCOMPARE(OverlayService::instance().entries().size(), 2);
        auto *add = openedContent<AddSecureWidget>();
        QVERIFY(add);
        QVERIFY(add->fileField()->isReadOnly());
        QCOMPARE(add->passphraseField()->echoMode(), QLineEdit::Password);
        // "新增" without a file: refused, nothing stored, the panel stays.
        QTest::keyClicks(add->nameField(), QStringLiteral("ci"));
        QTest::mouseClick(add->addButton(), Qt::LeftButton);
        QCOMPARE(m_store->secureList.size(), 2);
        OverlayService::instance().removeLast();

        // Selecting hands the uuid over and closes the list.
        QTest::mouseClick(page->rows()[1]->selectButton(), Qt::LeftButton);
        QCOMPARE(chosen, a->uuid);
        QTRY_VERIFY(OverlayService::instance().entries().isEmpty());
    }

    // Import through the chooser fills the file field; "新增" stores the key.
    void addKeyPanel()
    {
        const QString path = m_dir->filePath(QStringLiteral("key.pem"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("-----BEGIN KEY-----\nAAAA\n-----END KEY-----\n");
        }
        OverlayService::instance().showOverlay(m_window, new AddSecureWidget, true, 400, 350);
        auto *add = openedContent<AddSecureWidget>();
        m_dialogs->answer(path);
        QTest::mouseClick(add->importButton(), Qt::LeftButton);
        QTRY_COMPARE(add->fileField()->text(), QStringLiteral("key.pem"));
        QTest::keyClicks(add->nameField(), QStringLiteral("ci"));
        QTest::mouseClick(add->addButton(), Qt::LeftButton);
        QCOMPARE(m_store->secureList.size(), 1);
        QCOMPARE(m_store->secureList[0]->type, QStringLiteral("pem"));
        QTRY_VERIFY_WITH_TIMEOUT(OverlayService::instance().entries().isEmpty(), AddSecureWidget::CloseDelayMs + 1000);
    }
};

QTEST_MAIN(TestPanelsWidgets)
#include "tst_panels_widgets.moc"
