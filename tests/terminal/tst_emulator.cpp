// Screen, scrollback and cell contents of TerminalEmulator.
#include "terminal/TerminalEmulator.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Adds firstScreenLine() so that row 0 is always the top visible row, however much scrollback sits
// above it. For example, with 1000 scrollback lines and 24 rows, screenText(t, 23) reads
// lineText(1023).
QString screenText(const TerminalEmulator &t, int row)
{
    return t.lineText(t.firstScreenLine() + row);
}

// Each line ends in CR LF, so the cursor goes back to column 0 before it moves down.
// numberedLines(0, 2) leaves the cursor on an empty line below L2, and that line counts in
// lineCount().
QByteArray numberedLines(int from, int to) // "L<from>\r\n" ... "L<to>\r\n"
{
    QByteArray b;
    for (int i = from; i <= to; ++i)
        b += "L" + QByteArray::number(i) + "\r\n";
    return b;
}

} // namespace

class TestEmulator : public QObject {
    Q_OBJECT
private slots:
    void utf8SplitAcrossWrites_data();
    void utf8SplitAcrossWrites();
    void malformedUtf8_data();
    void malformedUtf8();
    void scrollbackKeepsNewestLines();
    void altScreenHasNoScrollback();
    void sgrColours_data();
    void sgrColours();
    void wideCharacters();
    void combiningCharacters();
    void wrappedLinesAndText();
    void scrollRegionKeepsRowsBelow();
    void insertAndDeleteCharacters();
    void resizeKeepsContent();
    void clearBufferAndCursor();
    void highlightColours();
    void changeSignalOncePerWrite();
    void randomInputKeepsGridConsistent_data();
    void randomInputKeepsGridConsistent();
};

// Adds one row for every split point inside each character's UTF-8 encoding. The 2-byte é gives
// one cut, the 3-byte € and 中 give two each, and the 4-byte emoji gives three, so there are eight
// rows.
void TestEmulator::utf8SplitAcrossWrites_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("expected");
    const QList<QString> chars = {QStringLiteral("é"), QStringLiteral("€"), QStringLiteral("中"),
                                  QString::fromUcs4(U"\U0001F600")};
    for (const QString &c : chars) {
        const QByteArray bytes = c.toUtf8();
        // cut runs from 1 to size-1, so each write always carries part of the character. The ASCII
        // a before it and b after it show that the neighbouring text is not disturbed.
        for (int cut = 1; cut < bytes.size(); ++cut) {
            QTest::addRow("%d-byte cut at %d", int(bytes.size()), cut)
                << ("a" + bytes.left(cut)) << (bytes.mid(cut) + "b") << (QStringLiteral("a") + c + QStringLiteral("b"));
        }
    }
}

// Passes only if the emulator keeps an incomplete sequence across write() calls and finishes it
// with the next one, instead of decoding each half on its own.
void TestEmulator::utf8SplitAcrossWrites()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QString, expected);
    TerminalEmulator t;
    t.write(first);
    t.write(second);
    QCOMPARE(screenText(t, 0), expected);
}

// Every row expects one U+FFFD per bad sequence, with no good byte swallowed. The two-write row
// checks that a pending partial sequence ends when the next write starts with a non-continuation
// byte. The escape row checks that ESC both ends a partial sequence and is still parsed as SGR, so
// nothing from it reaches the screen. The last row shows that C3 followed by '(' gives U+FFFD and
// then '(', and decoding picks up again with é.
void TestEmulator::malformedUtf8_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QString>("expected");
    const QString r = QString(QChar(0xFFFD));
    QTest::newRow("lone continuation byte") << QList<QByteArray>{"a\x80z"} << ("a" + r + "z");
    QTest::newRow("invalid byte FF") << QList<QByteArray>{"a\xFFz"} << ("a" + r + "z");
    QTest::newRow("truncated 2-byte") << QList<QByteArray>{"a\xC3z"} << ("a" + r + "z");
    QTest::newRow("truncated 3-byte over two writes") << QList<QByteArray>{"a\xE4\xB8", "z"} << ("a" + r + "z");
    QTest::newRow("truncated 4-byte before escape") << QList<QByteArray>{"a\xF0\x9F\x98\x1b[1mz"} << ("a" + r + "z");
    QTest::newRow("utf-16 surrogate") << QList<QByteArray>{"a\xED\xA0\x80z"} << ("a" + r + "z");
    QTest::newRow("valid after invalid") << QList<QByteArray>{"\xC3(\xC3\xA9"} << (r + "(" + QStringLiteral("é"));
}

void TestEmulator::malformedUtf8()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QString, expected);
    TerminalEmulator t;
    for (const QByteArray &w : writes)
        t.write(w);
    QCOMPARE(screenText(t, 0), expected);
}

void TestEmulator::scrollbackKeepsNewestLines()
{
    // The arguments are columns, rows and scrollback limit. A fresh emulator already counts its 24
    // blank screen rows as lines.
    TerminalEmulator t(80, 24, 1000);
    QCOMPARE(t.lineCount(), 24);
    // 1000 lines of scrollback plus a full screen, the cursor on the last row.
    t.write(numberedLines(0, 1022));
    // The 1023 terminated lines plus the unterminated L1023 make exactly 1024 lines, which is 24
    // rows plus 1000 of scrollback, so nothing is dropped yet.
    t.write("L1023");
    QCOMPARE(t.lineCount(), 1024);
    QCOMPARE(t.droppedLines(), quint64(0));
    QCOMPARE(t.lineText(0), QStringLiteral("L0"));

    // One more line pushes out the oldest.
    t.write("\r\nL1024");
    // The extra line goes past the 1024 limit by one. L0 is dropped, droppedLines() counts it, and
    // every index shifts down by one, so line i now holds L(i+1).
    QCOMPARE(t.lineCount(), 1024);
    QCOMPARE(t.droppedLines(), quint64(1));
    QCOMPARE(t.firstScreenLine(), 1000);
    for (int i = 0; i < t.lineCount(); ++i)
        QCOMPARE(t.lineText(i), QStringLiteral("L%1").arg(i + 1));
    QCOMPARE(screenText(t, 23), QStringLiteral("L1024"));

    // Many more: still the newest 1024, in order.
    t.write("\r\n" + numberedLines(1025, 5000));
    // The block ends in CR LF, so the last line is the empty cursor line. The 1023 lines before it
    // are L3978 to L5000, since 5000 - 3978 + 1 = 1023.
    QCOMPARE(t.lineCount(), 1024);
    QCOMPARE(t.lineText(0), QStringLiteral("L3978"));
    QCOMPARE(t.lineText(1022), QStringLiteral("L5000"));
    QCOMPARE(t.lineText(1023), QString());
}

void TestEmulator::altScreenHasNoScrollback()
{
    TerminalEmulator t(80, 24, 1000);
    t.write(numberedLines(0, 29)); // 7 lines into the scrollback
    // 30 terminated lines plus the cursor line make 31 lines, which is 7 more than the 24 rows.
    QCOMPARE(t.lineCount(), 31);
    QSignalSpy modes(&t, &TerminalEmulator::modesChanged);

    // CSI ?1049h switches to a blank alternate screen. That screen keeps no scrollback, so
    // lineCount() falls to the row count, and modesChanged fires exactly once.
    t.write("\x1b[?1049h");
    QVERIFY(t.altScreen());
    QCOMPARE(modes.count(), 1);
    QCOMPARE(t.lineCount(), 24);
    QCOMPARE(screenText(t, 0), QString()); // a fresh, blank screen
    // 100 terminated lines on 24 rows leave the empty cursor line at the bottom and L177 (199 -
    // 22) at the top. The lines that scroll off are thrown away, so firstScreenLine() stays 0.
    t.write(numberedLines(100, 199));
    QCOMPARE(t.lineCount(), 24);
    QCOMPARE(t.firstScreenLine(), 0);
    QCOMPARE(screenText(t, 0), QStringLiteral("L177"));

    // Leaving the alternate screen brings back the main screen with all 31 lines and its
    // scrollback as they were.
    t.write("\x1b[?1049l");
    QVERIFY(!t.altScreen());
    QCOMPARE(t.lineCount(), 31);
    QCOMPARE(t.lineText(0), QStringLiteral("L0"));
    QCOMPARE(t.lineText(29), QStringLiteral("L29"));
}

// Each row gives an SGR parameter list and the fg, bg and attribute bits expected on the character
// drawn after it. Colours are compared by raw(), so the default colour and palette entries must
// encode differently. From the rows: 91 maps to palette 9, 103 to background palette 11, 38;5 and
// 48;5 pick a palette index, 38;2 and 48;2 give direct RGB, 39 and 49 reset to the default, and a
// trailing 0 clears everything set before it.
void TestEmulator::sgrColours_data()
{
    QTest::addColumn<QByteArray>("sequence");
    QTest::addColumn<quint32>("fg");
    QTest::addColumn<quint32>("bg");
    QTest::addColumn<int>("attrs");
    QTest::newRow("default") << QByteArray() << TermColor().raw() << TermColor().raw() << 0;
    QTest::newRow("red") << QByteArray("31") << TermColor::palette(1).raw() << TermColor().raw() << 0;
    QTest::newRow("bright red") << QByteArray("91") << TermColor::palette(9).raw() << TermColor().raw() << 0;
    QTest::newRow("blue background") << QByteArray("44") << TermColor().raw() << TermColor::palette(4).raw() << 0;
    QTest::newRow("bright background") << QByteArray("103") << TermColor().raw() << TermColor::palette(11).raw() << 0;
    QTest::newRow("256 colours") << QByteArray("38;5;200;48;5;17") << TermColor::palette(200).raw()
                                 << TermColor::palette(17).raw() << 0;
    QTest::newRow("direct colour") << QByteArray("38;2;1;2;3;48;2;250;128;0") << TermColor::rgb(1, 2, 3).raw()
                                   << TermColor::rgb(250, 128, 0).raw() << 0;
    QTest::newRow("reset to default") << QByteArray("31;42;39;49") << TermColor().raw() << TermColor().raw() << 0;
    QTest::newRow("attributes") << QByteArray("1;3;4;7;9") << TermColor().raw() << TermColor().raw()
                                << int(TermCell::Bold | TermCell::Italic | TermCell::Underline | TermCell::Inverse
                                       | TermCell::Strike);
    QTest::newRow("SGR 0 clears all") << QByteArray("1;4;31;44;0") << TermColor().raw() << TermColor().raw() << 0;
}

void TestEmulator::sgrColours()
{
    QFETCH(QByteArray, sequence);
    QFETCH(quint32, fg);
    QFETCH(quint32, bg);
    QFETCH(int, attrs);
    TerminalEmulator t;
    // The "default" row sends CSI m with no parameters, which must act like SGR 0. The SGR 0 after
    // X lets the test check that the pen is reset for Y.
    t.write("\x1b[" + sequence + "mX\x1b[0mY");
    const TermCell x = t.screenLine(0).cell(0);
    QCOMPARE(x.ch, U'X');
    QCOMPARE(x.fg.raw(), fg);
    QCOMPARE(x.bg.raw(), bg);
    QCOMPARE(int(x.attrs), attrs);
    const TermCell y = t.screenLine(0).cell(1); // the pen was reset after X
    QCOMPARE(y.fg.raw(), TermColor().raw());
    QCOMPARE(int(y.attrs), 0);
}

void TestEmulator::wideCharacters()
{
    // On 10 columns, 中 takes cells 0-1 (Wide, then WideTail), a takes cell 2 and the emoji takes
    // cells 3-4, which leaves the cursor at column 5.
    TerminalEmulator t(10, 3, 10);
    t.write(QStringLiteral("中a😀"));
    const TermLine &l = t.screenLine(0);
    QVERIFY(l.cell(0).has(TermCell::Wide));
    QCOMPARE(l.cell(0).ch, U'中');
    QVERIFY(l.cell(1).has(TermCell::WideTail));
    QCOMPARE(l.cell(2).ch, U'a');
    QCOMPARE(l.cell(3).ch, U'\U0001F600');
    QCOMPARE(l.cell(3).width(), 2);
    QCOMPARE(t.cursorPosition(), QPoint(5, 0));
    std::vector<int> cols;
    // cols receives one cell column for each UTF-16 unit of the returned text. Both surrogates of
    // the emoji map to cell 3, and the tail cells get no entry.
    QCOMPARE(t.lineText(t.firstScreenLine(), &cols), QStringLiteral("中a😀"));
    QCOMPARE(cols, (std::vector<int>{0, 2, 3, 3})); // the emoji is two UTF-16 units

    // Overwriting the right half of a wide character blanks its left half.
    t.write("\x1b[1;2Hx");
    QCOMPARE(l.cell(0).ch, U'\0');
    QVERIFY(!l.cell(0).has(TermCell::Wide));
    QCOMPARE(screenText(t, 0), QStringLiteral(" xa😀"));

    // A wide character that does not fit in the last column goes to the next line.
    t.write("\x1b[2;1H123456789中");
    QCOMPARE(screenText(t, 1), QStringLiteral("123456789"));
    QCOMPARE(screenText(t, 2), QStringLiteral("中"));
    QVERIFY(t.screenLine(2).wrapped());
}

void TestEmulator::combiningCharacters()
{
    TerminalEmulator t;
    const QString decomposed = QStringLiteral("e\u0301");
    t.write(decomposed + QStringLiteral("x"));
    const TermCell c = t.screenLine(0).cell(0);
    QVERIFY(c.has(TermCell::Cluster));
    QCOMPARE(t.cellText(c), decomposed);
    QCOMPARE(t.screenLine(0).cell(1).ch, U'x');
    QCOMPARE(screenText(t, 0), decomposed + QStringLiteral("x"));
}

void TestEmulator::wrappedLinesAndText()
{
    // With 10 columns, row 0 holds the digits, row 1 holds "abc" plus the red "defghij", and row 2
    // starts with "KLM". Rows 1 and 2 are flagged as continuations.
    TerminalEmulator t(10, 5, 100);
    // Two wraps, then a real line break; the wrap happens in a second run of
    // text after a colour change.
    t.write("0123456789abc\x1b[31mdefghij\x1b[0mKLM\r\nnext");
    QCOMPARE(screenText(t, 0), QStringLiteral("0123456789"));
    QVERIFY(!t.screenLine(0).wrapped());
    QVERIFY(t.screenLine(1).wrapped());
    QVERIFY(t.screenLine(2).wrapped());
    QVERIFY(!t.screenLine(3).wrapped());
    // text() joins wrapped rows with no separator and puts \n only at real line breaks. In the
    // second call both end columns are inclusive, so it takes columns 5-9 of row 0 and 0-2 of row
    // 1.
    QCOMPARE(t.text(0, 0, 3, 9), QStringLiteral("0123456789abcdefghijKLM\nnext"));
    QCOMPARE(t.text(0, 5, 1, 2), QStringLiteral("56789abc"));

    // A line ended exactly at the margin and followed by CR LF is not a wrap.
    TerminalEmulator u(10, 5, 100);
    // After the tenth character the cursor waits at the margin. CR LF then starts a new line
    // instead of a continuation, so text() puts \n between them.
    u.write("0123456789\r\nx");
    QVERIFY(!u.screenLine(1).wrapped());
    QCOMPARE(u.text(0, 0, 1, 9), QStringLiteral("0123456789\nx"));

    // The flag survives the line scrolling into the scrollback.
    t.write("\r\n1\r\n2\r\n3\r\n4");
    QVERIFY(t.line(1).wrapped());
    QCOMPARE(t.text(0, 0, 2, 9), QStringLiteral("0123456789abcdefghijKLM"));
}

void TestEmulator::scrollRegionKeepsRowsBelow()
{
    TerminalEmulator t(20, 6, 100);
    // With the region on rows 1-5, each CR LF on row 5 scrolls only the region. L0-L4 go into
    // scrollback, giving 11 lines, and row 6 keeps "status".
    t.write("\x1b[6;1Hstatus\x1b[1;5r\x1b[1;1H"); // region rows 1-5, status on row 6
    t.write(numberedLines(0, 8));
    QCOMPARE(screenText(t, 5), QStringLiteral("status"));
    // Lines scrolled off the top of a top-anchored region go to the scrollback.
    QCOMPARE(t.lineCount(), 6 + 5);
    QCOMPARE(t.lineText(0), QStringLiteral("L0"));
    QCOMPARE(screenText(t, 0), QStringLiteral("L5"));
    QCOMPARE(screenText(t, 3), QStringLiteral("L8"));
    QCOMPARE(screenText(t, 4), QString());

    // A region not at the top scrolls within itself only.
    TerminalEmulator u(20, 6, 100);
    // The region is rows 2-4. Of the six lines, the ones that scroll out are thrown away, so
    // lineCount() stays 6. L4 and L5 remain, with the empty cursor line on row 4.
    u.write("top\x1b[2;4r\x1b[2;1H");
    u.write(numberedLines(0, 5));
    QCOMPARE(u.lineCount(), 6);
    QCOMPARE(screenText(u, 0), QStringLiteral("top"));
    QCOMPARE(screenText(u, 1), QStringLiteral("L4"));
    QCOMPARE(screenText(u, 2), QStringLiteral("L5"));
    // Reverse index at the top of the region scrolls it down.
    u.write("\x1b[2;1H\x1bM\x1bM");
    QCOMPARE(screenText(u, 1), QString());
    QCOMPARE(screenText(u, 2), QString());
    QCOMPARE(screenText(u, 3), QStringLiteral("L4"));
    QCOMPARE(screenText(u, 0), QStringLiteral("top"));
}

void TestEmulator::insertAndDeleteCharacters()
{
    TerminalEmulator t(10, 2, 10);
    // Inserting at column index 2 shifts "cdef" two cells right. Deleting three cells at column 0
    // then removes "ab " and pulls the rest left. Erase-in-line at index 2 clears from the cursor
    // to the end of the row.
    t.write("abcdef\x1b[1;3H\x1b[2@"); // insert two blanks at column 3
    QCOMPARE(screenText(t, 0), QStringLiteral("ab  cdef"));
    t.write("\x1b[1;1H\x1b[3P"); // delete three characters
    QCOMPARE(screenText(t, 0), QStringLiteral(" cdef"));
    t.write("\x1b[1;3H\x1b[K");
    QCOMPARE(screenText(t, 0), QStringLiteral(" c"));
}

void TestEmulator::resizeKeepsContent()
{
    TerminalEmulator t(20, 10, 100);
    int hookCols = 0, hookRows = 0;
    // The hook receives the new column and row counts first. The two trailing arguments are
    // ignored here.
    t.setResizeHook([&](int c, int r, int, int) { hookCols = c, hookRows = r; });
    t.write(numberedLines(0, 14) + "prompt$ ");
    // QPoint holds column as x and row as y. The 15 terminated lines plus the prompt need 16 rows,
    // so on 10 rows the prompt sits on the last row, with the cursor after "prompt$ ".
    QCOMPARE(t.cursorPosition(), QPoint(8, 9));

    // Fewer rows: the top lines move into the scrollback, the cursor line stays.
    t.resize(20, 4);
    QCOMPARE(hookCols, 20);
    QCOMPARE(hookRows, 4);
    QCOMPARE(t.rows(), 4);
    QCOMPARE(screenText(t, 3), QStringLiteral("prompt$"));
    QCOMPARE(t.cursorPosition(), QPoint(8, 3));
    QCOMPARE(t.lineText(0), QStringLiteral("L0"));

    // More rows: lines come back from the scrollback.
    t.resize(20, 8);
    QCOMPARE(screenText(t, 7), QStringLiteral("prompt$"));
    QCOMPARE(screenText(t, 0), QStringLiteral("L8"));
    QCOMPARE(t.cursorPosition(), QPoint(8, 7));
    // x goes at column 8 of the prompt row. CR LF at the bottom then scrolls, so the prompt row
    // ends up on row 6 and y on row 7.
    t.write("x\r\ny");
    QCOMPARE(screenText(t, 6), QStringLiteral("prompt$ x"));
    QCOMPARE(screenText(t, 7), QStringLiteral("y"));

    // Narrower: lines are cut; wider: padded.
    t.resize(5, 8);
    QCOMPARE(screenText(t, 6), QStringLiteral("promp"));
    t.resize(30, 8);
    QCOMPARE(t.screenLine(0).size(), 30);
    // The row was widened to 30 cells. "end" at columns 24-26 makes a text of 27 characters,
    // counting the blanks before it.
    t.write("\x1b[1;25Hend");
    QCOMPARE(screenText(t, 0).size(), 27);

    // Blank lines below the cursor go first when shrinking.
    TerminalEmulator u(20, 10, 100);
    u.write("one\r\ntwo");
    u.resize(20, 5);
    QCOMPARE(u.lineCount(), 5);
    QCOMPARE(screenText(u, 0), QStringLiteral("one"));
    QCOMPARE(u.cursorPosition(), QPoint(3, 1));
}

void TestEmulator::clearBufferAndCursor()
{
    TerminalEmulator t(20, 5, 100);
    t.write("Connecting....\r\n" + numberedLines(0, 10));
    QVERIFY(t.lineCount() > 5);
    // clearBuffer() leaves only the 5 blank screen lines. The cursor is reset by
    // setCursorPosition(), which the test calls separately.
    t.clearBuffer();
    t.setCursorPosition(0, 0);
    QCOMPARE(t.lineCount(), 5);
    QCOMPARE(t.cursorPosition(), QPoint(0, 0));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(t.lineText(i), QString());
    t.write("$ ");
    QCOMPARE(screenText(t, 0), QStringLiteral("$"));
}

void TestEmulator::highlightColours()
{
    TerminalEmulator t(40, 5, 100);
    // "error" sits at columns 3-7 of row 0 and twice on row 2. On row 2, 中 takes two cells, so
    // those matches land one cell further right than their text positions. That makes three
    // matches, and highlightMatches() returns the count.
    t.write("an error here\r\n\x1b[44mno\x1b[0m problem\r\n中error again error");
    const QRgb red = qRgb(255, 0, 0);
    QCOMPARE(t.highlightMatches(QRegularExpression(QStringLiteral("error")), red), 3);

    const TermLine &first = t.screenLine(0);
    // cell() returns the colours as shown, with any highlight applied. highlightAt() returns 0
    // where a cell has no highlight.
    QCOMPARE(first.cell(2).fg.raw(), TermColor().raw());
    for (int col = 3; col < 8; ++col)
        QCOMPARE(first.cell(col).fg.toRgb(), red);
    QCOMPARE(first.cell(8).fg.raw(), TermColor().raw());
    // After a wide character the match starts at cell 2, not at text position 1.
    const TermLine &third = t.screenLine(2);
    QCOMPARE(third.highlightAt(1), QRgb(0));
    QCOMPARE(third.cell(2).fg.toRgb(), red);
    QCOMPARE(third.cell(6).fg.toRgb(), red);
    QCOMPARE(third.highlightAt(7), QRgb(0));

    // A direct colour replaces the background with the default.
    t.setHighlight(t.firstScreenLine() + 1, 0, 2, qRgb(0, 255, 0));
    QCOMPARE(t.screenLine(1).cell(0).bg.raw(), TermColor().raw());
    QCOMPARE(t.screenLine(1).cells()[0].bg.raw(), TermColor::palette(4).raw());

    // New output over a highlighted cell shows in its own colour.
    t.write("\x1b[1;4HE");
    QCOMPARE(first.highlightAt(3), QRgb(0));
    QCOMPARE(first.cell(4).fg.toRgb(), red);

    // An empty pattern colours nothing; clearing removes every colour.
    QCOMPARE(t.highlightMatches(QRegularExpression(), red), 0);
    t.clearHighlights();
    for (int row = 0; row < 3; ++row)
        QVERIFY(!t.screenLine(row).hasHighlight());
}

void TestEmulator::changeSignalOncePerWrite()
{
    TerminalEmulator t(80, 24, 1000);
    QSignalSpy changed(&t, &TerminalEmulator::contentChanged);
    // generation() goes up with each change. Each line also carries its own generation, which the
    // end of the test compares.
    const quint64 g0 = t.generation();
    // One long write with many lines, a colour change and an erase-display still gives exactly one
    // contentChanged. A write that only moves the cursor counts as a change, and an empty write
    // emits nothing.
    t.write(numberedLines(0, 500) + "\x1b[31mred\x1b[2J");
    QCOMPARE(changed.count(), 1);
    QVERIFY(t.generation() > g0);
    const quint64 g1 = t.generation();
    t.write("\x1b[5;5H");
    QCOMPARE(changed.count(), 2);
    t.write(QByteArray());
    QCOMPARE(changed.count(), 2);
    // Only the lines written to carry the new generation.
    t.write("x");
    QVERIFY(t.screenLine(4).generation() > g1);
    QVERIFY(t.screenLine(10).generation() <= g1);
}

// Random mixes of text, wide characters, control sequences and resizes: the
// grid must stay consistent (run under the sanitizers in CI).
void TestEmulator::randomInputKeepsGridConsistent_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 7u, 99u, 4242u, 31337u, 12345u})
        QTest::addRow("seed %u", seed) << seed;
}

void TestEmulator::randomInputKeepsGridConsistent()
{
    QFETCH(quint32, seed);
    // The pieces mix printable text, wide and combining characters, line controls, erase, insert,
    // delete and scroll sequences, region and margin settings, screen switches, cursor save and
    // restore, a cursor report query, and deliberately incomplete or invalid UTF-8 bytes.
    static const char *const pieces[] = {
        "hello ", "中文字符", "\xF0\x9F\x98\x80", "e\xCC\x81", "\r\n", "\n", "\r", "\t", "\b", "\x1b[2J", "\x1b[K",
        "\x1b[1K", "\x1b[J", "\x1b[3@", "\x1b[5P", "\x1b[2L", "\x1b[3M", "\x1b[4X", "\x1b[2S", "\x1b[3T", "\x1bM",
        "\x1b" "D", "\x1b[3;7r", "\x1b[r", "\x1b[?1049h", "\x1b[?1049l", "\x1b[?47h", "\x1b[?47l", "\x1b[?6h",
        "\x1b[?6l", "\x1b[?69h\x1b[3;9s", "\x1b[?69l", "\x1b[10;70H", "\x1b[999;999H", "\x1b[H", "\x1b[41m",
        "\x1b[0m", "\x1b[38;2;1;2;3m", "\x1b[?7l", "\x1b[?7h", "\x1b#8", "\x1b[6n", "\xC3", "\xE4\xB8", "\xFF",
        "\x1b[4h", "\x1b[4l", "\x1b" "7", "\x1b" "8",
    };
    const int piecesCount = int(sizeof(pieces) / sizeof(pieces[0]));
    // Each call runs one linear congruential step on seed, then maps the result, shifted down 8
    // bits, into 0..n-1. Because seed is the fetched value, every row replays the same choices.
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    TerminalEmulator t(30, 10, 50);
    // The pieces include a cursor-position query, so replies are produced. This hook swallows
    // them.
    t.setOutputHook([](const QByteArray &) {});
    for (int round = 0; round < 4000; ++round) {
        QByteArray block;
        const int n = 1 + next(12);
        for (int i = 0; i < n; ++i)
            block += pieces[next(piecesCount)];
        // Each block is written in two overlapping parts: a random prefix, then the second half.
        // This cuts sequences and UTF-8 at arbitrary points and feeds some bytes twice. For
        // example, with a 10-byte block the prefix is 0-10 bytes long, and bytes 5-9 follow.
        t.write(block.left(next(int(block.size()) + 1)));
        t.write(block.mid(block.size() / 2));
        // About one round in 40 resizes to 1-60 columns by 1-30 rows. Resizes happen mid-stream,
        // with partial sequences still pending.
        if (next(40) == 0)
            t.resize(1 + next(60), 1 + next(30));
        if (next(200) == 0)
            t.highlightMatches(QRegularExpression(QStringLiteral("l+")), qRgb(1, 2, 3));
        if (next(500) == 0)
            t.clearBuffer();

        // These checks run after every round. The line count must lie between the row count and
        // rows plus the scrollback limit, with exactly the row count on the alternate screen. The
        // screen must be the last rows lines, the cursor must be inside the grid, and every row
        // must be exactly as wide as the screen.
        QVERIFY(t.lineCount() >= t.rows());
        QVERIFY(t.lineCount() <= t.rows() + (t.altScreen() ? 0 : t.scrollbackLimit()));
        QCOMPARE(t.firstScreenLine(), t.lineCount() - t.rows());
        const QPoint cur = t.cursorPosition();
        QVERIFY2(cur.x() >= 0 && cur.x() < t.columns() && cur.y() >= 0 && cur.y() < t.rows(),
                 qPrintable(QStringLiteral("round %1: %2,%3").arg(round).arg(cur.x()).arg(cur.y())));
        for (int r = 0; r < t.rows(); ++r) {
            const TermLine &l = t.screenLine(r);
            QCOMPARE(l.size(), t.columns());
            for (int c = 0; c < l.size(); ++c) {
                // Every right half has its left half, and the other way round.
                if (l.cells()[c].has(TermCell::WideTail))
                    QVERIFY2(c > 0 && l.cells()[c - 1].has(TermCell::Wide), qPrintable(QStringLiteral("round %1").arg(round)));
                if (l.cells()[c].has(TermCell::Wide))
                    QVERIFY2(c + 1 < l.size() && l.cells()[c + 1].has(TermCell::WideTail),
                             qPrintable(QStringLiteral("round %1").arg(round)));
            }
        }
    }
    // Because text() puts \n only between lines that are not continuations, the whole buffer can
    // hold at most lineCount() - 1 line breaks.
    const QString all = t.text(0, 0, t.lineCount() - 1, t.columns());
    QVERIFY(all.count(QLatin1Char('\n')) < t.lineCount());
}

QTEST_GUILESS_MAIN(TestEmulator)
#include "tst_emulator.moc"
