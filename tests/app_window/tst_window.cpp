/*
 * Widget tests for the frameless main window Velkor. They cover its size and side areas,
 * background filling, rebuilding on activation, the drag strip and resize border, and the close
 * confirmation. init() gives every test a fresh HostStorage in a temporary directory and a
 * ScriptedDialogs that answers dialogs with a preset choice, and registers both in the Registry.
 * cleanup() empties the Registry and then deletes the directory.
 */
#include "app/DragStrip.h"
#include "app/Registry.h"
#include "app/ResizeBorder.h"
#include "app/ScriptedDialogs.h"
#include "app/Velkor.h"
#include "app/WindowButtons.h"
#include "settings/Appearance.h"
#include "store/HostStorage.h"
#include "ui/NoticeBar.h"

#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        store = new HostStorage(dir->path());
        Registry::instance().put<HostStorage>(store);
        store->onInit();
        dialogs = new ScriptedDialogs;
        Registry::instance().put<DialogService>(dialogs);
    }
    void cleanup()
    {
        Registry::instance().reset();
        dir.reset();
    }

    void frameAndAreas()
    {
        Velkor window(store);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The default window is 1300x800; the left menu column takes the first 60 px and the right
        // side the other 1240.
        QCOMPARE(window.size(), QSize(1300, 800));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(window.leftSide()->geometry(), QRect(0, 0, 60, 800));
        QCOMPARE(window.rightSide()->geometry(), QRect(60, 0, 1240, 800));
        QCOMPARE(window.noticeBar()->parentWidget(), &window);
    }

    // The window colour fills the window without a picture (a set but empty
    // path counts as none, so does an unreadable file); a picture covers it.
    void background()
    {
        Velkor window(store);
        window.show();
        // (600, 400) lies in the right side at mid height, where the window colour shows while
        // there is no picture.
        QCOMPARE(window.grab().toImage().pixelColor(600, 400), QColor(0x14, 0x17, 0x18));

        store->configs.insert(QStringLiteral("bg"), QString());
        QVERIFY(window.backgroundPicture().isNull());
        QCOMPARE(window.grab().toImage().pixelColor(600, 400), QColor(0x14, 0x17, 0x18));

        // A path to a file that does not exist yields no picture, just as the empty path does.
        store->configs.insert(QStringLiteral("bg"), dir->filePath(QStringLiteral("missing.png")));
        QVERIFY(window.backgroundPicture().isNull());

        // A wide picture, left half red and right half blue: covering a
        // 1300x800 window keeps its middle.
        QImage picture(400, 100, QImage::Format_RGB32);
        picture.fill(Qt::red);
        for (int y = 0; y < 100; ++y)
            for (int x = 200; x < 400; ++x)
                picture.setPixelColor(x, y, Qt::blue);
        const QString path = dir->filePath(QStringLiteral("wall.png"));
        QVERIFY(picture.save(path));
        store->configs.insert(QStringLiteral("bg"), path);
        QVERIFY(!window.backgroundPicture().isNull());
        // Covering scales the 400x100 picture by 8 to fill 800 px of height, which makes it 3200
        // wide. Centred, it is cropped to x 950..2250, so window x 600 maps to picture x 193.75
        // (red, below 200) and x 700 maps to 206.25 (blue).
        const QImage shot = window.grab().toImage();
        QCOMPARE(shot.pixelColor(600, 10), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(700, 790), QColor(Qt::blue));

        store->configs.insert(QStringLiteral("bg"), QString());
        // With the picture cleared, the sidebar colour set in ARGB with full alpha shows at (5, 5)
        // in the menu column.
        Appearance::instance().sidebarColor.set(0xFF203040);
        QCOMPARE(window.grab().toImage().pixelColor(5, 5), QColor(0x20, 0x30, 0x40));
    }

    void rebuildOnFocus()
    {
        Velkor window(store);
        QSignalSpy rebuilt(&window, &Velkor::rebuilt);
        window.show();
        window.activateWindow();
        // QTRY_VERIFY keeps processing events until the signal arrives or it times out, because
        // window activation is delivered through the event loop.
        QTRY_VERIFY(rebuilt.size() >= 1);
    }

    // A drag that starts in the top 54 px of the page area moves the window;
    // a click there still reaches the page; presses on the border resize.
    void dragStripAndResizeBorder()
    {
        Velkor window(store);
        auto *page = new QWidget;
        auto *button = new QPushButton(QStringLiteral("tab"), page);
        button->setGeometry(100, 10, 80, 30);
        window.setRightContent(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy moved(window.dragStrip(), &DragStrip::moveStarted);
        QSignalSpy clicked(button, &QPushButton::clicked);

        // contains() takes window coordinates. x 360 lies in the page and y 20 lies in the top 54
        // px. y 54 is already below the strip, and x 30 is in the menu column.
        QVERIFY(window.dragStrip()->contains(QPoint(60 + 300, 20)));
        QVERIFY(!window.dragStrip()->contains(QPoint(60 + 300, 54)));
        QVERIFY(!window.dragStrip()->contains(QPoint(30, 20)));

        // A plain click on a button inside the strip reaches the button and starts no move.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(moved.size(), 0);

        QTest::mousePress(page, Qt::LeftButton, {}, QPoint(300, 20));
        QTest::mouseMove(page, QPoint(340, 25));
        // The move event is sent directly with LeftButton in its buttons state, so the strip sees
        // a drag with the button held.
        QMouseEvent move(QEvent::MouseMove, QPointF(340, 25), page->mapToGlobal(QPointF(340, 25)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(page, &move);
        QCOMPARE(moved.size(), 1);
        QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(340, 25));

        // Below the strip nothing moves.
        QTest::mousePress(page, Qt::LeftButton, {}, QPoint(300, 200));
        QMouseEvent below(QEvent::MouseMove, QPointF(360, 220), page->mapToGlobal(QPointF(360, 220)), Qt::NoButton,
                          Qt::LeftButton, {});
        QApplication::sendEvent(page, &below);
        QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(360, 220));
        QCOMPARE(moved.size(), 1);

        ResizeBorder *border = window.resizeBorder();
        // Edges are tested in window coordinates: points a few pixels from the right edge or the
        // top hit that edge, a corner point hits two edges, and the middle and the menu column hit
        // none.
        QCOMPARE(border->edgesAt(QPoint(1299, 400)), Qt::Edges(Qt::RightEdge));
        QCOMPARE(border->edgesAt(QPoint(1295, 796)), Qt::Edges(Qt::RightEdge | Qt::BottomEdge));
        QCOMPARE(border->edgesAt(QPoint(600, 3)), Qt::Edges(Qt::TopEdge));
        QCOMPARE(border->edgesAt(QPoint(600, 400)), Qt::Edges());
        QCOMPARE(border->edgesAt(QPoint(20, 400)), Qt::Edges()); // the menu column
        QSignalSpy resized(border, &ResizeBorder::resizeStarted);
        // Page x 1238 is window x 1298, because the page starts at 60, so this press lies in the
        // right border and starts a right-edge resize.
        QTest::mousePress(page, Qt::LeftButton, {}, QPoint(1238, 400));
        QCOMPARE(resized.size(), 1);
        QCOMPARE(resized.at(0).at(0).value<Qt::Edges>(), Qt::Edges(Qt::RightEdge));
        QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(1238, 400));
    }

    void closeFlow_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("cancel keeps the window") << false;
        QTest::newRow("confirm flushes and exits 0") << true;
    }

    // The close button asks with the exact texts; "取消" keeps the window and
    // its content; "确认" completes the store's pending writes and exits with 0.
    void closeFlow()
    {
        QFETCH(bool, answer);
        Velkor window(store);
        auto *page = new QWidget;
        window.setRightContent(page);
        QList<int> exits;
        // The exit function only records codes, so a confirmed close never ends the test process.
        window.setExitFunction([&](int code) { exits << code; });
        window.show();

        // A pending write that only reaches the file when flushed.
        store->configs.insert(QStringLiteral("marker"), QStringLiteral("written"));
        store->storeConfig();

        dialogs->answer(answer);
        // close() is refused even when confirmed: the window ignores the close event and leaves
        // through the exit function instead.
        QVERIFY(!window.close());
        QCOMPARE(dialogs->requests().size(), 1);
        const auto request = dialogs->requests().at(0);
        QCOMPARE(request.kind, QStringLiteral("confirm"));
        QCOMPARE(request.title, QStringLiteral("确认"));
        QCOMPARE(request.text, QStringLiteral("你确定要关闭Velkor吗？"));
        QVERIFY(window.isVisible());
        // The page is still the right side's child, so answering did not tear down the content.
        QCOMPARE(window.rightSide()->findChild<QWidget *>(), page);

        QFile file(store->filePath());
        QByteArray onDisk;
        // If the file cannot be opened, onDisk stays empty and configs stays empty, so the confirm
        // branch fails and prints what was on disk.
        if (file.open(QIODevice::ReadOnly))
            onDisk = file.readAll();
        const QString configs = QJsonDocument::fromJson(onDisk).object().value(HostStorage::kConfigs).toString();
        if (answer) {
            QCOMPARE(exits, QList<int>{0});
            QVERIFY2(configs.contains(QLatin1String("written")), onDisk.constData());
        } else {
            QVERIFY(exits.isEmpty());
            // After a cancel, the window is no longer in its asking state.
            QVERIFY(!window.isAskingToClose());
        }
    }

    // The frameless window's own close button goes through the same
    // confirmation; cancelling keeps the window. The buttons follow the
    // window's top-right corner.
    void windowButtonClosesThroughConfirmation()
    {
        Velkor window(store);
        QList<int> exits;
        window.setExitFunction([&](int code) { exits << code; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WindowButtons *buttons = window.windowButtons();
        QVERIFY(buttons && buttons->isVisible());
        // A Qt rectangle's right() is x + width - 1, so the buttons end Margin pixels inside the
        // window's right border.
        QCOMPARE(buttons->geometry().right(), window.width() - WindowButtons::Margin - 1);

        // A point a third of the width right of centre lands on the close button, as buttonAt()
        // confirms.
        const QPoint closeAt = buttons->rect().center() + QPoint(buttons->width() / 3, 0);
        QCOMPARE(buttons->buttonAt(closeAt), int(WindowButtons::Close));
        dialogs->answer(false);
        QTest::mouseClick(buttons, Qt::LeftButton, {}, closeAt);
        QCOMPARE(dialogs->requests().size(), 1);
        QCOMPARE(dialogs->requests().at(0).text, QStringLiteral("你确定要关闭Velkor吗？"));
        QVERIFY(window.isVisible());
        QVERIFY(exits.isEmpty());

        window.resize(1000, 700);
        // After a resize the buttons move so that they keep the same right margin.
        QCOMPARE(buttons->geometry().right(), window.width() - WindowButtons::Margin - 1);
    }

private:
    std::unique_ptr<QTemporaryDir> dir;
    HostStorage *store = nullptr;
    ScriptedDialogs *dialogs = nullptr;
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
