/*
 * Checks the mouse handling of TerminalDisplay: drag and double-click selection, the selection
 * toolbar's buttons, right-click paste and mouse reporting. Each test writes kText into a fresh
 * DisplayFixture and addresses cell boundaries through f.at, so boundary 5 on row 0 lies just
 * right of "hello". Results are read from selectedText, from the system clipboard and from the
 * bytes in f.sent. init empties the clipboard before every test, so a copy made by one case cannot
 * satisfy the next.
 */
#include "DisplayFixture.h"

#include "app/I18n.h"
#include "terminal/SelectionToolbar.h"

#include <QClipboard>
#include <QSignalSpy>
#include <QToolButton>

class TestMouse : public QObject {
    Q_OBJECT
private slots:
    void init();
    void dragSelectsAndCopies_data();
    void dragSelectsAndCopies();
    void blankSelectionOpensNoToolbar();
    void toolbarButtons();
    void rightClickPastes_data();
    void rightClickPastes();
    void pressOutsideClearsSelection();
    void doubleClickSelectsWord();
    void mouseReportingTakesTheMouse();
};

namespace {

// The third line starts with two double-width characters, which fill four columns before " wide".
const QByteArray kText = "hello world\r\nsecond line here\r\n\xe4\xb8\xad\xe6\x96\x87 wide";

} // namespace

void TestMouse::init()
{
    QGuiApplication::clipboard()->clear();
}

void TestMouse::dragSelectsAndCopies_data()
{
    QTest::addColumn<QPoint>("from"); // boundary: column, row
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QString>("expected");
    QTest::newRow("word") << QPoint(0, 0) << QPoint(5, 0) << "hello";
    // Dragging right to left selects the same span as dragging the other way.
    QTest::newRow("backwards") << QPoint(11, 0) << QPoint(6, 0) << "world";
    QTest::newRow("two lines") << QPoint(6, 0) << QPoint(6, 1) << "world\nsecond";
    // Dragging into the empty cells past the line end adds no trailing spaces.
    QTest::newRow("past the line end") << QPoint(7, 1) << QPoint(60, 1) << "line here";
    // Boundary 4 covers both wide characters, at two columns each.
    QTest::newRow("wide characters") << QPoint(0, 2) << QPoint(4, 2) << "中文";
}

void TestMouse::dragSelectsAndCopies()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QString, expected);
    DisplayFixture f;
    f.term->write(kText);
    f.drag(f.at(from.x(), from.y()), f.at(to.x(), to.y()));
    QCOMPARE(f.display->selectedText(), expected);
    SelectionToolbar *bar = f.display->selectionToolbar();
    QVERIFY(bar && bar->isVisible());
    // The toolbar must lie wholly inside the display.
    QVERIFY(f.display->rect().contains(bar->geometry()));

    bar->button("copy")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    // Copy closes the toolbar and sends nothing to the host.
    QVERIFY(!bar->isVisible());
    QVERIFY(f.sent.isEmpty());
}

void TestMouse::blankSelectionOpensNoToolbar()
{
    DisplayFixture f;
    f.term->write(kText);
    // Rows 5 and 6 are empty, so the selection holds only blank cells.
    f.drag(f.at(20, 5), f.at(40, 6));
    QVERIFY(f.display->hasSelection());
    QVERIFY(!f.display->selectionToolbar() || !f.display->selectionToolbar()->isVisible());
}

void TestMouse::toolbarButtons()
{
    DisplayFixture f;
    f.term->write(kText);
    QSignalSpy ai(f.display.get(), &TerminalDisplay::aiRequested);

    f.drag(f.at(0, 0), f.at(5, 0));
    SelectionToolbar *bar = f.display->selectionToolbar();
    // The toolbar has four buttons, each 50 × 40.
    QCOMPARE(bar->findChildren<QToolButton *>().size(), 4);
    for (QToolButton *b : bar->findChildren<QToolButton *>())
        QCOMPARE(b->size(), QSize(50, 40));
    // The tooltips follow a locale change on a toolbar that is already open. en_US is restored
    // afterwards because the locale is shared state.
    I18n::instance().setLocale("zh_CN");
    QCOMPARE(bar->button("copy")->toolTip(), QStringLiteral("复制"));
    QCOMPARE(bar->button("copyPaste")->toolTip(), QStringLiteral("复制并粘贴"));
    QCOMPARE(bar->button("ai")->toolTip(), QStringLiteral("AI"));
    QCOMPARE(bar->button("selectAll")->toolTip(), QStringLiteral("全选"));
    I18n::instance().setLocale("en_US");
    QCOMPARE(bar->button("copy")->toolTip(), QStringLiteral("Copy"));
    QCOMPARE(bar->button("selectAll")->toolTip(), QStringLiteral("Select all"));

    // Copy and paste: clipboard and host both get the text.
    bar->button("copyPaste")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
    QCOMPARE(f.sent, QByteArray("hello"));
    QVERIFY(!bar->isVisible());

    // Select all keeps the toolbar and takes the whole visible screen.
    f.drag(f.at(6, 0), f.at(11, 0));
    bar->button("selectAll")->click();
    QVERIFY(bar->isVisible());
    // Select all takes all 24 rows: three text rows and 21 empty ones, joined by 23 newlines (2
    // between the text rows and 21 after them).
    QCOMPARE(f.display->selectedText(), QStringLiteral("hello world\nsecond line here\n中文 wide")
                                            + QString(21, QLatin1Char('\n')));

    // AI: copies and hands the text over.
    f.drag(f.at(0, 1), f.at(6, 1));
    bar->button("ai")->click();
    QCOMPARE(ai.size(), 1);
    QCOMPARE(ai.first().at(0).toString(), QStringLiteral("second"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("second"));
    QVERIFY(!bar->isVisible());
}

void TestMouse::rightClickPastes_data()
{
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("bracketed");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("clipboard") << false << false << "ls -l" << QByteArray("ls -l");
    // Each newline becomes a carriage return, as Enter would send.
    QTest::newRow("clipboard, two lines") << false << false << "a\nb" << QByteArray("a\rb");
    // Nothing is put on the clipboard, so it stays empty after init and nothing is sent.
    QTest::newRow("empty clipboard") << false << false << "" << QByteArray();
    QTest::newRow("selection wins") << true << false << "ls -l" << QByteArray("world");
    // ESC [?2004h turns on bracketed paste, which wraps the text in the start and end markers.
    QTest::newRow("bracketed") << false << true << "x\ny" << QByteArray("\x1b[200~x\ry\x1b[201~");
}

void TestMouse::rightClickPastes()
{
    QFETCH(bool, select);
    QFETCH(bool, bracketed);
    QFETCH(QString, clipboard);
    QFETCH(QByteArray, expected);
    DisplayFixture f;
    f.term->write(kText);
    if (bracketed)
        f.term->write("\x1b[?2004h");
    if (!clipboard.isEmpty())
        QGuiApplication::clipboard()->setText(clipboard);
    if (select) {
        f.drag(f.at(6, 0), f.at(11, 0));
        QVERIFY(f.display->selectionToolbar()->isVisible());
    }
    // The right-click lands far from any text. It pastes, then clears any selection and hides the
    // toolbar.
    f.click(f.at(30, 10), Qt::RightButton);
    QCOMPARE(f.sent, expected);
    QVERIFY(!f.display->hasSelection());
    QVERIFY(!f.display->selectionToolbar() || !f.display->selectionToolbar()->isVisible());
}

void TestMouse::pressOutsideClearsSelection()
{
    DisplayFixture f;
    f.term->write(kText);
    f.drag(f.at(0, 0), f.at(5, 0));
    // A press inside keeps it.
    f.click(f.at(2, 0), Qt::LeftButton);
    QCOMPARE(f.display->selectedText(), QStringLiteral("hello"));
    // A click on another row clears the selection.
    f.click(f.at(3, 1), Qt::LeftButton);
    QVERIFY(!f.display->hasSelection());
    QVERIFY(f.sent.isEmpty());
}

void TestMouse::doubleClickSelectsWord()
{
    DisplayFixture f;
    f.term->write(kText);
    // Boundary 9 on row 1 falls in the "n" of "line" (columns 7 to 10), and the double click
    // widens the selection to the whole word.
    f.mouse(QEvent::MouseButtonDblClick, f.at(9, 1), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(f.display->selectedText(), QStringLiteral("line"));
}

void TestMouse::mouseReportingTakesTheMouse()
{
    DisplayFixture f;
    f.term->write(kText);
    // ESC [?1000h turns on mouse reporting.
    f.term->write("\x1b[?1000h");
    QGuiApplication::clipboard()->setText("nope");
    f.click(f.at(2, 1), Qt::LeftButton);
    // X10 encoding: button, column + 1, row + 1, each plus 32.
    QCOMPARE(f.sent.left(6), QByteArray("\x1b[M") + char(32 + 0) + char(32 + 3) + char(32 + 2));
    f.sent.clear();
    f.click(f.at(2, 1), Qt::RightButton);
    // The right button is reported as button 2, and it no longer pastes the clipboard.
    QVERIFY(f.sent.startsWith(QByteArray("\x1b[M") + char(32 + 2)));
    QVERIFY(!f.sent.contains("nope"));
    QVERIFY(!f.display->hasSelection());

    // Shift selects anyway.
    f.sent.clear();
    // With Shift held, the events bypass reporting and make a selection.
    f.mouse(QEvent::MouseButtonPress, f.at(0, 0), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    f.mouse(QEvent::MouseMove, f.at(5, 0), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    f.mouse(QEvent::MouseButtonRelease, f.at(5, 0), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    QCOMPARE(f.display->selectedText(), QStringLiteral("hello"));
    QVERIFY(f.sent.isEmpty());
}

QTEST_MAIN(TestMouse)
#include "tst_mouse.moc"
