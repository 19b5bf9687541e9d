/*
 * Drives a TerminalDisplay with real Qt events and checks the results in three places: the
 * emulator, the bytes the fixture collects in `sent`, and the pixels on screen. Each test builds
 * its own DisplayFixture, or its own window for the Tab case, so no state carries over between
 * cases. Each data-driven case pairs a `_data` slot that fills rows with the test slot that
 * fetches them. Some checks depend on the order of steps inside a test, such as scrolling before
 * new output arrives, or selecting before the emulator is deleted.
 */
#include "DisplayFixture.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

// QTest runs the private slots in declaration order, and each `_data` slot feeds the slot of the
// same name without the suffix.
class TestDisplay : public QObject {
    Q_OBJECT
private slots:
    void gridFollowsWidgetSize_data();
    void gridFollowsWidgetSize();
    void keysReachTheHost_data();
    void keysReachTheHost();
    void tabStaysInTheTerminal();
    void keyHookSeesKeysFirst();
    void inputMethodCommitIsSentAsUtf8();
    void wheelScrollsAndStaysOnText();
    void middleButtonWheelZooms();
    void pinchZoomBounds_data();
    void pinchZoomBounds();
    void changedRowsAreRepainted_data();
    void changedRowsAreRepainted();
    void emulatorGoneFirst();
};

void TestDisplay::gridFollowsWidgetSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("medium") << QSize(700, 450);
    QTest::newRow("wide") << QSize(1300, 300);
    QTest::newRow("tiny") << QSize(20, 20);
}

void TestDisplay::gridFollowsWidgetSize()
{
    QFETCH(QSize, size);
    // The fixture starts at 500 × 500 and is then resized to the row's size, so the resize hook
    // sees a real change.
    DisplayFixture f(QSize(500, 500));
    QList<QSize> hooked;
    f.term->setResizeHook([&](int cols, int rows, int, int) { hooked << QSize(cols, rows); });
    f.display->resize(size);
    const double cw = f.display->cellWidth(), lh = f.display->lineHeight();
    // The expected grid is the widget size less fixed amounts, divided by the cell size, truncated
    // and never below one. For the tiny row, 20 - 38 is negative, so the division truncates to
    // zero or below and std::max gives 1 column; the rows work the same way.
    const int cols = std::max(1, int((size.width() - 8 - 30) / cw));
    const int rows = std::max(1, int((size.height() - 15 - 30) / lh));
    QCOMPARE(f.term->columns(), cols);
    QCOMPARE(f.term->rows(), rows);
    // On an empty list, value() returns a default QSize, so this also fails if the hook never
    // fired; only the last call is checked.
    QCOMPARE(hooked.value(hooked.size() - 1), QSize(cols, rows));

    // A larger text size leaves room for fewer cells.
    f.display->resize(700, 450);
    const int before = f.term->columns();
    // The width stays at 700, so the only cause of fewer columns is the wider cells.
    f.display->setFontSize(f.display->fontSize() + 6);
    QVERIFY(f.term->columns() < before);
}

void TestDisplay::keysReachTheHost_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("enter") << int(Qt::Key_Return) << 0 << "\r" << QByteArray("\r");
    QTest::newRow("ctrl-c") << int(Qt::Key_C) << int(Qt::ControlModifier) << "\x03" << QByteArray("\x03");
    QTest::newRow("tab") << int(Qt::Key_Tab) << 0 << "\t" << QByteArray("\t");
    // Backtab carries no text, so the expected bytes come from the key code alone, as for up and
    // F5.
    QTest::newRow("backtab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "" << QByteArray("\x1b[Z");
    QTest::newRow("letter") << int(Qt::Key_A) << 0 << "a" << QByteArray("a");
    // With Alt held, the letter is sent prefixed by ESC.
    QTest::newRow("alt-x") << int(Qt::Key_X) << int(Qt::AltModifier) << "x" << QByteArray("\x1bx");
    QTest::newRow("up") << int(Qt::Key_Up) << 0 << "" << QByteArray("\x1b[A");
    QTest::newRow("f5") << int(Qt::Key_F5) << 0 << "" << QByteArray("\x1b[15~");
    // With an unknown key code, the event text itself is sent, compared against the UTF-8 bytes of
    // the literal.
    QTest::newRow("chinese key text") << int(Qt::Key_unknown) << 0 << "中" << QByteArray("中");
}

void TestDisplay::keysReachTheHost()
{
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    DisplayFixture f;
    // The event is sent directly rather than through QTest, so the row's text reaches the display
    // unchanged.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(mods), text);
    QApplication::sendEvent(f.display.get(), &press);
    QCOMPARE(f.sent, expected);
}

void TestDisplay::tabStaysInTheTerminal()
{
    // With another focusable widget beside it, Tab must not move the focus.
    TerminalEmulator term(80, 24, 100);
    // The window is declared after `term`, so the window and the display it owns are destroyed
    // before the emulator they point at.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QByteArray sent;
    term.setOutputHook([&](const QByteArray &b) { sent += b; });
    auto *display = new TerminalDisplay(&term);
    auto *edit = new QLineEdit;
    layout->addWidget(display);
    layout->addWidget(edit);
    window.resize(600, 500);
    window.show();
    window.activateWindow();
    // The test waits until the window is active, so that setFocus takes effect and focusWidget
    // reports it.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    display->setFocus();
    QCOMPARE(QApplication::focusWidget(), display);
    QTest::keyClick(display, Qt::Key_Tab);
    QTest::keyClick(display, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), display);
    QCOMPARE(sent, QByteArray("\t\x1b[Z"));
}

void TestDisplay::keyHookSeesKeysFirst()
{
    DisplayFixture f;
    f.term->write("cd /tmp");
    QStringList seen;
    // Each press records the key in hex and how many bytes had reached the host at that moment.
    // Returning true for F5 consumes it, so the terminal never sees it.
    f.display->setKeyHook([&](QKeyEvent *e) {
        if (e->type() == QEvent::KeyPress) {
            // The hook runs before the key reaches the terminal.
            seen << QString::number(e->key(), 16) + ":" + QString::number(f.sent.size());
            if (e->key() == Qt::Key_Return)
                seen << f.term->lineText(f.term->firstScreenLine());
        }
        return e->key() == Qt::Key_F5;
    });
    QTest::keyClick(f.display.get(), Qt::Key_Return);
    QTest::keyClick(f.display.get(), Qt::Key_F5);
    // Return saw 0 bytes sent and F5 saw 1 (the "\r" from Return), which shows the hook runs
    // before each key is handled.
    QCOMPARE(seen, QStringList({QString::number(Qt::Key_Return, 16) + ":0", "cd /tmp",
                                QString::number(Qt::Key_F5, 16) + ":1"}));
    QCOMPARE(f.sent, QByteArray("\r")); // F5 was swallowed
}

void TestDisplay::inputMethodCommitIsSentAsUtf8()
{
    DisplayFixture f;
    // The display must report input method support, or no composing events are delivered to it.
    QVERIFY(f.display->inputMethodQuery(Qt::ImEnabled).toBool());

    QInputMethodEvent preedit(QStringLiteral("zhong"), {});
    QApplication::sendEvent(f.display.get(), &preedit);
    // Pre-edit text is still being composed and must not reach the host.
    QVERIFY(f.sent.isEmpty());

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中文😀"));
    QApplication::sendEvent(f.display.get(), &commit);
    QCOMPARE(f.sent, QStringLiteral("中文😀").toUtf8());

    // The candidate window goes to the cursor cell.
    f.term->write("abc");
    // After "abc" on the first row the cursor sits at column 3, row 0; the query must return that
    // cell's rectangle, rounded outward.
    QCOMPARE(f.display->inputMethodQuery(Qt::ImCursorRectangle).toRect(), f.display->cellRect(3, 0).toAlignedRect());
}

namespace {

// Sends one wheel event at a fixed point. An angle of 120 is one standard step and positive means
// up; `buttons` are the buttons held, which lets the middle-button zoom be tested.
void wheel(TerminalDisplay *d, int angle, Qt::MouseButtons buttons = Qt::NoButton)
{
    const QPointF pos(100, 100);
    QWheelEvent e(pos, d->mapToGlobal(pos), QPoint(), QPoint(0, angle), buttons, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(d, &e);
}

// Returns the text of the buffer line now at the top of the view, scrollback included.
QString topText(const DisplayFixture &f)
{
    return f.term->lineText(f.display->topLine());
}

} // namespace

void TestDisplay::wheelScrollsAndStaysOnText()
{
    DisplayFixture f;
    // A hundred lines overflow the 24-row screen, which leaves scrollback to move into.
    for (int i = 0; i < 100; ++i)
        f.term->write(QStringLiteral("line %1\r\n").arg(i));
    QVERIFY(f.display->atBottom());
    const QString bottomTop = topText(f);

    wheel(f.display.get(), 120); // one step up: three lines back
    QCOMPARE(f.display->scrollOffset(), 3);
    const QString shown = topText(f);
    QVERIFY(shown != bottomTop);

    // New output does not move the text being read.
    for (int i = 100; i < 105; ++i)
        f.term->write(QStringLiteral("line %1\r\n").arg(i));
    QCOMPARE(topText(f), shown);
    // The offset grows by the five new lines (3 + 5 = 8), so the same line stays at the top.
    QCOMPARE(f.display->scrollOffset(), 8);

    wheel(f.display.get(), -120);
    // One step down removes three lines: 8 - 3 = 5.
    QCOMPARE(f.display->scrollOffset(), 5);
    wheel(f.display.get(), 120 * 1000);
    QCOMPARE(f.display->topLine(), 0);
    QCOMPARE(topText(f), QStringLiteral("line 0"));

    // Typing goes back to the bottom.
    QTest::keyClick(f.display.get(), Qt::Key_A);
    QVERIFY(f.display->atBottom());
    QCOMPARE(f.sent, QByteArray("a"));
}

void TestDisplay::middleButtonWheelZooms()
{
    DisplayFixture f;
    const double start = f.display->fontSize();
    const int lines = f.term->rows();
    // A downward step (negative angle) with the middle button held grows the text by one point
    // instead of scrolling, and the larger cells leave fewer rows.
    wheel(f.display.get(), -120, Qt::MiddleButton);
    QCOMPARE(f.display->fontSize(), start + 1);
    QVERIFY(f.term->rows() < lines);
    // Two upward steps shrink the text by two points: start + 1 - 2 = start - 1.
    wheel(f.display.get(), 240, Qt::MiddleButton);
    QCOMPARE(f.display->fontSize(), start - 1);
    QVERIFY(f.display->atBottom()); // zooming is not scrolling
}

void TestDisplay::pinchZoomBounds_data()
{
    // The rows are targets just outside and just inside the accepted range, plus one middle value.
    QTest::addColumn<double>("target");
    QTest::addColumn<bool>("applied");
    QTest::newRow("6.5 is too small") << 6.5 << false;
    QTest::newRow("17.5 is too large") << 17.5 << false;
    QTest::newRow("7.1") << 7.1 << true;
    QTest::newRow("16.9") << 16.9 << true;
    QTest::newRow("10") << 10.0 << true;
}

void TestDisplay::pinchZoomBounds()
{
    QFETCH(double, target);
    QFETCH(bool, applied);
    DisplayFixture f;
    const double start = f.display->fontSize();
    // The scale computed below is only right for this starting size.
    QCOMPARE(start, 14.0);
    // The size follows start x scale^0.3.
    const double scale = std::pow(target / start, 1 / 0.3);
    const QPointingDevice *dev = QPointingDevice::primaryPointingDevice();
    const QPointF pos(50, 50);
    // The helper sends a two-point gesture at a fixed position; for ZoomNativeGesture, `value` is
    // the change in scale for that step.
    auto gesture = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent e(type, dev, 2, pos, pos, f.display->mapToGlobal(pos), value, QPointF());
        QApplication::sendEvent(f.display.get(), &e);
    };
    gesture(Qt::BeginNativeGesture, 0);
    if (applied) {
        // In two steps: the scale is the product of the steps.
        const double half = std::sqrt(scale);
        // For target 10, half ≈ 0.571, so each step sends about -0.429; multiplying (1 + value)
        // twice gives 0.326 again.
        gesture(Qt::ZoomNativeGesture, half - 1);
        gesture(Qt::ZoomNativeGesture, half - 1);
    } else {
        // A single step goes straight past the bound. The size must stay exactly at its start, not
        // be clamped to the bound.
        gesture(Qt::ZoomNativeGesture, scale - 1);
    }
    gesture(Qt::EndNativeGesture, 0);
    if (applied)
        QVERIFY2(std::abs(f.display->fontSize() - target) < 1e-6, qPrintable(QString::number(f.display->fontSize())));
    else
        QCOMPARE(f.display->fontSize(), start);
    // The static rule must agree with what the widget did for the same start and scale.
    QCOMPARE(TerminalDisplay::pinchedSize(start, scale).has_value(), applied);
}

void TestDisplay::changedRowsAreRepainted_data()
{
    QTest::addColumn<QByteArray>("change");
    // Each row changes only some rows of the screen: a scroll region, reverse index, inserted and
    // deleted lines, one cell, attributes, plain scrolling, the alternate screen and a full clear.
    QTest::newRow("scroll region") << QByteArray("\x1b[5;20r\x1b[20;1H\n\n\n\x1b[r");
    QTest::newRow("scroll region down") << QByteArray("\x1b[3;22r\x1b[3;1H\x1bM\x1bM\x1b[r");
    QTest::newRow("insert and delete lines") << QByteArray("\x1b[4;1H\x1b[2L\x1b[12;1H\x1b[3M");
    QTest::newRow("one cell") << QByteArray("\x1b[7;5HX");
    QTest::newRow("colours") << QByteArray("\x1b[9;1H\x1b[41;97m colour \x1b[0m");
    QTest::newRow("output scrolls") << QByteArray("\x1b[24;1H\r\nnew one\r\nnew two");
    QTest::newRow("alternate screen") << QByteArray("\x1b[?1049h\x1b[2;2Halt screen");
    QTest::newRow("clear") << QByteArray("\x1b[2J");
}

void TestDisplay::changedRowsAreRepainted()
{
    // What the window shows after a partial repaint must equal a full
    // drawing of the same content.
    QFETCH(QByteArray, change);
    DisplayFixture f;
    QByteArray screen;
    for (int i = 0; i < 24; ++i)
        screen += "row " + QByteArray::number(i) + (i % 3 ? " text" : " other words") + (i < 23 ? "\r\n" : "");
    f.term->write(screen); // one write: every line has the same generation
    // The wait lets the first full paint finish before frames are counted.
    QTest::qWait(60);
    const quint64 frames = f.display->framesPainted();
    f.term->write(change);
    // The test waits until a frame after the change is painted, then lets any follow-up paints
    // settle.
    QTRY_VERIFY(f.display->framesPainted() > frames);
    QTest::qWait(60);

    QScreen *scr = f.display->screen();
    // The window system's copy shows the result of the partial repaints, while grab() draws the
    // whole widget afresh, so any stale row makes the images differ. Both images are converted to
    // one format, so only the pixels are compared.
    const QImage shown = scr->grabWindow(f.display->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage full = f.display->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), full.size());
    QVERIFY(shown == full);
}

void TestDisplay::emulatorGoneFirst()
{
    // A display whose emulator was deleted under it stays usable as a widget.
    DisplayFixture f;
    f.term->write("some text");
    // A selection exists before the emulator is deleted, so selectedText must drop it afterwards.
    f.display->select(0, 0, 0, 4);
    // Once the emulator is deleted, terminal() must return null.
    f.term.reset();
    QVERIFY(!f.display->terminal());
    // Keys, drags, clicks, the wheel, resizing and focus loss must all be ignored without
    // crashing.
    QTest::keyClick(f.display.get(), Qt::Key_A);
    f.drag(f.at(0, 0), f.at(3, 0));
    f.click(f.at(1, 1), Qt::RightButton);
    wheel(f.display.get(), 120);
    f.display->resize(300, 200);
    f.display->clearFocus();
    QCOMPARE(f.display->selectedText(), QString());
    // Painting must still produce an image.
    QVERIFY(!f.display->grab().isNull());
}

QTEST_MAIN(TestDisplay)
#include "tst_display.moc"
