/*
 * Exercises the application's widgets through Qt Test: stacked overlays from the OverlayService
 * singleton, the pixels and hover state of the two-colour DiagonalColorButton, the NoticeBar queue
 * fed by showToastFail and showToastSuccess, LinkText opening an address, and the About panel.
 * OverlayService and Registry are process-wide singletons. For that reason, cleanup removes every
 * remaining overlay and resets the registry after each test, so the entry counts checked in one
 * test start from empty in the next. Link opening is observed by routing a private URL scheme to a
 * UrlCatcher through QDesktopServices.
 */
#include "app/Notices.h"
#include "app/Registry.h"
#include "ui/About.h"
#include "ui/DiagonalColorButton.h"
#include "ui/LinkText.h"
#include "ui/NoticeBar.h"
#include "ui/OverlayEntry.h"
#include "ui/OverlayService.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>

// Receives the addresses opened through QDesktopServices for the test scheme.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Each URL handed to open, in arrival order; QDesktopServices calls the slot named when the
    // handler was registered.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class TestViews : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Loops over a local copy, because removeOverlay shrinks the service's own list.
        const auto entries = OverlayService::instance().entries();
        for (OverlayEntry *e : entries)
            OverlayService::instance().removeOverlay(e);
        Registry::instance().reset();
    }

    // The second overlay is the one that "close the last entry" removes; a
    // click inside a box never closes, a click on the dim layer does.
    void overlayStacking()
    {
        QWidget window;
        window.resize(1300, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto &overlays = OverlayService::instance();

        auto *firstContent = new QWidget;
        auto *secondContent = new QWidget;
        // showOverlay takes the height before the width: asking for 450 and 300 gives a box 300
        // wide and 450 high, as checked below.
        OverlayEntry *first = overlays.showOverlay(&window, firstContent, true, 450, 300);
        // The second overlay is opened on the first one's content widget, yet it attaches to the
        // top-level window and covers all of it.
        OverlayEntry *second = overlays.showOverlay(firstContent, secondContent, true, 400, 500);
        QCOMPARE(overlays.entries(), (QList<OverlayEntry *>{first, second}));
        QCOMPARE(second->parentWidget(), &window);
        QCOMPARE(second->geometry(), window.rect());
        // The box is centred: a 500 by 400 box in a 1300 by 800 window lands at x = (1300-500)/2 =
        // 400 and y = (800-400)/2 = 200.
        QCOMPARE(second->box()->geometry(), QRect((1300 - 500) / 2, (800 - 400) / 2, 500, 400));
        QCOMPARE(first->box()->size(), QSize(300, 450));
        QVERIFY(second->closeButton());
        // The close mark sits CloseInset in from the box's top-right corner; QRect::topRight
        // reports x as width - 1, hence the extra 1.
        QCOMPARE(second->closeButton()->geometry().topRight(),
                 QPoint(500 - OverlayEntry::CloseInset - 1, OverlayEntry::CloseInset));
        // The dim level is animated, so QTRY polls until it reaches DimOpacity.
        QTRY_COMPARE(second->dim(), OverlayEntry::DimOpacity);

        // What a form inside the second overlay does when it is done.
        QPointer<OverlayEntry> secondGuard(second);
        // removeLast drops the newest entry from the list at once, but the widget disappears only
        // after events are processed, so the guard is polled.
        overlays.removeLast();
        QCOMPARE(overlays.entries(), QList<OverlayEntry *>{first});
        QTRY_VERIFY(secondGuard.isNull());

        // An empty spot inside the box.
        QTest::mouseClick(first, Qt::LeftButton, {}, first->box()->geometry().bottomLeft() + QPoint(5, -5));
        QTest::mouseClick(firstContent, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(overlays.entries(), QList<OverlayEntry *>{first});
        // The dim layer outside the box.
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(overlays.entries().isEmpty());
    }

    void overlayCloseMarkAndNotClosable()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto &overlays = OverlayService::instance();
        // false asks for no close mark, so closeButton returns null.
        OverlayEntry *fixed = overlays.showOverlay(&window, new QWidget, false, 200, 200);
        QVERIFY(!fixed->closeButton());
        OverlayEntry *closable = overlays.showOverlay(&window, new QWidget, true, 200, 200);
        QTest::mouseClick(closable->closeButton(), Qt::LeftButton);
        QCOMPARE(overlays.entries(), QList<OverlayEntry *>{fixed});
        // A window that goes away takes its overlays with it.
        {
            QWidget other;
            other.show();
            overlays.showOverlay(&other, new QWidget, true, 100, 100);
            QCOMPARE(overlays.entries().size(), 2);
        }
        QCOMPARE(overlays.entries(), QList<OverlayEntry *>{fixed});
    }

    // Sample pixels of the painted button: the first colour is only the
    // top-left triangle, the second covers the right half, the rest of the
    // left half stays unpainted; hovering draws both at 80 %.
    void diagonalButtonPainting()
    {
        QWidget holder;
        // A translucent holder that does not fill its background keeps unpainted button pixels at
        // alpha 0 in the render.
        holder.setAttribute(Qt::WA_TranslucentBackground);
        holder.setAutoFillBackground(false);
        int clicks = 0;
        auto *button = new DiagonalColorButton(QColor(0xFF, 0, 0), QColor(0, 0, 0xFF), QString(), [&] { ++clicks; },
                                               &holder);
        // With no text the button is 200 by 50, so the left half's diagonal runs from (0,0) to
        // (100,50), that is, y = x/2.
        QCOMPARE(button->size(), QSize(200, 50));
        QImage image(button->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        auto at = [&](int x, int y) { return image.pixelColor(x, y); };
        // Left half: painted only above the line from (0,0) to (100,50).
        QCOMPARE(at(20, 2), QColor(0xFF, 0, 0));
        QCOMPARE(at(60, 25), QColor(0xFF, 0, 0));
        QCOMPARE(at(95, 45), QColor(0xFF, 0, 0));
        // At x=40 the line is at y=20, so (40,25) lies under it and stays transparent, as do
        // (60,40) and (5,45).
        QCOMPARE(at(40, 25).alpha(), 0);
        QCOMPARE(at(60, 40).alpha(), 0);
        QCOMPARE(at(5, 45).alpha(), 0);
        // Right half: the second colour everywhere.
        QCOMPARE(at(105, 2), QColor(0, 0, 0xFF));
        QCOMPARE(at(110, 48), QColor(0, 0, 0xFF));
        QCOMPARE(at(195, 45), QColor(0, 0, 0xFF));

        // A synthetic enter event sets the hover state without moving the real cursor.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(button, &enter);
        QVERIFY(button->isHovered());
        image.fill(Qt::transparent);
        button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // 80 % of 255 is 204; one unit is allowed for rounding in the painter.
        QVERIFY(qAbs(at(20, 2).alpha() - 204) <= 1);
        QVERIFY(qAbs(at(150, 5).alpha() - 204) <= 1);
        // The blue channel stays at 255 in the right half, so only alpha carries the 80 %.
        QCOMPARE(at(150, 5).blue(), 255);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        QVERIFY(!button->isHovered());

        // The callback given to the constructor runs once per click.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    // Notices queue: the second waits until the first has slid out.
    void noticeBarQueue()
    {
        QWidget window;
        window.resize(1300, 800);
        window.show();
        NoticeBar bar(&window);
        // Shortened timings keep the slide-in, stay and slide-out phases within QTRY's default
        // timeout.
        bar.setTimings(50, 150);
        QSignalSpy shown(&bar, &NoticeBar::shown);
        QSignalSpy dismissed(&bar, &NoticeBar::dismissed);

        const QString sixty = QString(60, QLatin1Char('x'));
        // The first message is sixty characters long; the bar keeps only 50 of them.
        showToastFail(QStringLiteral("first"), sixty);
        // Shown while the first notice is still up, the second is queued instead of replacing it.
        showToastSuccess(QStringLiteral("second"), QStringLiteral("ok"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(bar.currentTitle(), QStringLiteral("first"));
        QCOMPARE(bar.currentKind(), Notices::Fail);
        QCOMPARE(bar.currentMessage().size(), 50);
        QCOMPARE(bar.queued(), 1);
        // The bar spans the window minus 20 pixels on each side: 1300 - 40 = 1260.
        QCOMPARE(bar.width(), 1300 - 40);

        // The slid-in resting place is 20 pixels from the left and 30 pixels above the window's
        // bottom edge.
        QTRY_COMPARE(bar.pos(), QPoint(20, 800 - 30 - bar.height()));
        QTest::qWait(60);
        QCOMPARE(shown.size(), 1); // still staying
        QTRY_COMPARE(dismissed.size(), 1);
        QCOMPARE(dismissed.at(0).at(0).toString(), QStringLiteral("first"));
        // The second notice starts in the same step as the first one's dismissal, so shown is
        // already 2 once dismissed reaches 1.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(bar.currentTitle(), QStringLiteral("second"));
        QCOMPARE(bar.currentKind(), Notices::Success);
        QTRY_COMPARE(dismissed.size(), 2);
        QVERIFY(!bar.isBusy());
        // Once the second notice is dismissed the queue is empty, so the bar goes idle and hidden.
        QVERIFY(bar.isHidden());
    }

    void linkTextOpensOrReportsFailure()
    {
        UrlCatcher catcher;
        // Requests for this scheme go to catcher.open instead of the desktop, so the click can be
        // observed without launching anything.
        QDesktopServices::setUrlHandler(QStringLiteral("velkortest"), &catcher, "open");
        LinkText ok(QStringLiteral("home"), QStringLiteral("velkortest://home"));
        QTest::mouseClick(&ok, Qt::LeftButton);
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("velkortest://home"))});
        QDesktopServices::unsetUrlHandler(QStringLiteral("velkortest"));

        LinkText broken(QStringLiteral("nowhere"), QStringLiteral("not an address"));
        QSignalSpy failed(&broken, &LinkText::launchFailed);
        // Declares the exact warning launch must log; QTest reports a failure if it is never
        // emitted.
        QTest::ignoreMessage(QtWarningMsg, "Could not launch not an address");
        // For an address that cannot be opened, launch returns false and emits launchFailed with
        // the same text as the warning.
        QVERIFY(!broken.launch());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Could not launch not an address"));
        QVERIFY(broken.font().bold());
        QCOMPARE(broken.alignment(), Qt::AlignCenter);
    }

    void aboutShowsSettingsAddresses()
    {
        About about;
        about.resize(About::PanelWidth, About::PanelHeight);
        QVERIFY(about.homeLink());
        QCOMPARE(about.homeLink()->text(), about.homeLink()->address());
        QVERIFY(!about.findChildren<QLabel *>().isEmpty());
        bool hasVersion = false;
        for (QLabel *l : about.findChildren<QLabel *>())
            hasVersion |= l->text() == QLatin1String("1.0.5");
        QVERIFY(hasVersion);
    }
};

QTEST_MAIN(TestViews)
#include "tst_views.moc"
