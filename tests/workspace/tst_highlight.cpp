/*
 * Tests the highlight rules. HighlightColor parses and formats the colour text of a rule, and
 * Highlighter::apply runs a list of rules over every line a TerminalEmulator holds, scrollback
 * included. It marks matched cells with a colour that the marks helper reads back cell by cell.
 * apply returns the number of matches, and each pass replaces the colours from the previous pass,
 * so the result depends only on the current text and the given rules. The stepped-versus-fresh
 * test checks this through overwrites, scrolling and the alternate screen, and a rule with a bad
 * pattern or colour is skipped while the others still apply.
 */
#include "records/HighlightItem.h"
#include "terminal/TerminalEmulator.h"
#include "workspace/HighlightColor.h"
#include "workspace/Highlighter.h"

#include <QRegularExpression>
#include <QTest>

namespace {

HighlightItemPtr rule(const QString &pattern, const QString &color)
{
    // The id and name are fixed; only the pattern and colour matter to these tests.
    return std::make_shared<HighlightItem>("id", "rule", pattern, color);
}

// The highlighted cells of a line as a string: '.' for none, else the
// first letter of the colour name in `names`.
QString marks(const TerminalEmulator &t, int line, const QHash<QRgb, QChar> &names)
{
    QString out;
    const TermLine &l = t.line(line);
    for (int c = 0; c < l.size(); ++c) {
        const QRgb h = l.highlightAt(c);
        // A highlight colour missing from names shows as '?', so an unexpected colour makes the
        // comparison fail visibly.
        out += h ? names.value(h, QLatin1Char('?')) : QLatin1Char('.');
    }
    // Trailing unmarked cells are dropped, so a line without highlights gives an empty string
    // whatever its width.
    while (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out;
}

// Fully opaque red, green and blue, which are what the short forms #F00, #0F0 and #00F parse to.
const QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
const QHash<QRgb, QChar> kNames{{kRed, 'R'}, {kGreen, 'G'}, {kBlue, 'B'}};
} // namespace

// Lets the data-driven tests keep these list types in QTest columns.
Q_DECLARE_METATYPE(QList<HighlightItemPtr>)
Q_DECLARE_METATYPE(QList<QByteArray>)

class TestHighlight : public QObject {
    Q_OBJECT
private slots:
    void colorText_data();
    void colorText();
    void colorsExactlyTheMatches();
    void rulesInOrderAndSkipped_data();
    void rulesInOrderAndSkipped();
    void widePrefixKeepsCellsAligned();
    void repeatedPassesEqualOneFreshPass_data();
    void repeatedPassesEqualOneFreshPass();
    void newRulesRecolourEveryScreen();
};

void TestHighlight::colorText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("argb");
    QTest::newRow("3 digits with #") << "#0F0" << true << 0xFF00FF00u;
    // Each of three digits is doubled, so f80 becomes FF8800 with full alpha.
    QTest::newRow("3 digits") << "f80" << true << 0xFFFF8800u;
    QTest::newRow("6 digits with #") << "#00FF15" << true << 0xFF00FF15u;
    QTest::newRow("6 digits lower") << "2196f3" << true << 0xFF2196F3u;
    QTest::newRow("8 digits") << "FF00FF00" << true << 0xFF00FF00u;
    // Eight digits are read alpha first, so 80 stays as the alpha byte instead of being forced to
    // FF.
    QTest::newRow("8 digits with #, alpha kept") << "#80123456" << true << 0x80123456u;
    QTest::newRow("empty") << "" << false << 0u;
    QTest::newRow("only #") << "#" << false << 0u;
    QTest::newRow("2 digits") << "#F0" << false << 0u;
    // Only 3, 6 or 8 hex digits are accepted, so a four-digit form is refused.
    QTest::newRow("4 digits") << "F00F" << false << 0u;
    QTest::newRow("5 digits") << "#F00F0" << false << 0u;
    QTest::newRow("7 digits") << "1234567" << false << 0u;
    QTest::newRow("9 digits") << "#123456789" << false << 0u;
    QTest::newRow("not hex") << "#GG0000" << false << 0u;
    QTest::newRow("two #") << "##F00" << false << 0u;
    // No trimming is done, so a leading space makes the text invalid.
    QTest::newRow("spaces") << " #F00" << false << 0u;
    QTest::newRow("name") << "red" << false << 0u;
}

void TestHighlight::colorText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(uint, argb);
    const auto c = HighlightColor::parse(text);
    QCOMPARE(c.has_value(), valid);
    if (valid) {
        QCOMPARE(uint(*c), argb);
        // What the settings page writes reads back the same.
        QCOMPARE(HighlightColor::parse(HighlightColor::format(*c)), c);
    }
}

void TestHighlight::colorsExactlyTheMatches()
{
    TerminalEmulator t(40, 5, 100);
    // Old output that scrolled into the scrollback, then the screen.
    t.write("error at start\r\nfine\r\nan error and error\r\n");
    for (int i = 0; i < 10; ++i)
        t.write("filler line\r\n");
    t.write("xerrorx \x1b[44mERROR error\x1b[0m");
    QVERIFY(t.firstScreenLine() > 3);

    const int n = Highlighter::apply(t, {rule("error", "#F00")});
    QCOMPARE(n, 5);
    QCOMPARE(marks(t, 0, kNames), QString("RRRRR"));
    QCOMPARE(marks(t, 1, kNames), QString());
    QCOMPARE(marks(t, 2, kNames), QString("...RRRRR.....RRRRR"));
    const int last = t.lineCount() - 1;
    QCOMPARE(t.lineText(last), QString("xerrorx ERROR error"));
    // xerrorx gives cells 1 to 5 and the final error gives cells 14 to 18, while ERROR at cells 8
    // to 12 stays unmarked.
    QCOMPARE(marks(t, last, kNames), QString(".RRRRR........RRRRR"));
    // A coloured cell draws in the rule's colour on the default background.
    const TermCell hit = t.line(last).cell(15);
    QCOMPARE(hit.fg, TermColor::fromRgb(kRed));
    QVERIFY(hit.bg.isDefault());
    // Case-sensitive: "ERROR" keeps its own colours.
    QCOMPARE(t.line(last).cell(9).bg, t.line(last).cells()[9].bg);
    QVERIFY(!t.line(last).cell(9).bg.isDefault());

    // A later pass without the rule takes its colours away.
    Highlighter::apply(t, {});
    QCOMPARE(marks(t, 2, kNames), QString());
    QCOMPARE(marks(t, last, kNames), QString());
}

void TestHighlight::rulesInOrderAndSkipped_data()
{
    QTest::addColumn<QList<HighlightItemPtr>>("rules");
    QTest::addColumn<QString>("expected");
    const QString line = "warn: disk 90% full";
    // line is unused; it records the text each row below is run against.
    Q_UNUSED(line);
    QTest::newRow("one rule") << QList{rule("disk", "#00F")} << "......BBBB";
    QTest::newRow("later rule wins the overlap")
        << QList{rule("disk \\d+%", "F00"), rule("\\d+", "#0F0")} << "......RRRRRGGR";
    QTest::newRow("invalid pattern skipped, others apply")
        << QList{rule("warn(", "#F00"), rule("full", "#00F")} << "...............BBBB";
    QTest::newRow("invalid colour skipped, others apply")
        << QList{rule("warn", "#F00F0"), rule("full", "#00F")} << "...............BBBB";
    // A pattern that is empty or only spaces colours nothing.
    QTest::newRow("empty pattern colours nothing") << QList{rule("", "#F00"), rule("   ", "#0F0")} << "";
    QTest::newRow("pattern trimmed") << QList{rule("  warn  ", "#F00")} << "RRRR";
    // x* matches only empty strings in this line, and zero-length matches colour no cells.
    QTest::newRow("pattern matching empty text") << QList{rule("x*", "#F00")} << "";
    // Anchors apply to each line's own text, so only the leading warn and the trailing full are
    // coloured.
    QTest::newRow("line anchors") << QList{rule("^warn|full$", "#0F0")} << "GGGG...........GGGG";
}

void TestHighlight::rulesInOrderAndSkipped()
{
    QFETCH(QList<HighlightItemPtr>, rules);
    QFETCH(QString, expected);
    TerminalEmulator t(40, 3, 10);
    t.write("warn: disk 90% full");
    Highlighter::apply(t, rules);
    QCOMPARE(marks(t, 0, kNames), expected);
}

void TestHighlight::widePrefixKeepsCellsAligned()
{
    // Two double-width characters before the match: the match sits at text
    // position 3 but at cell 5.
    TerminalEmulator t(40, 3, 10);
    t.write("\xe9\x94\x99\xe8\xaf\xaf error");
    Highlighter::apply(t, {rule("error", "#F00")});
    // The two wide characters take cells 0 to 3 and the space takes cell 4, so the five marks
    // start at cell 5.
    QCOMPARE(marks(t, 0, kNames), QString(".....RRRRR"));
}

void TestHighlight::repeatedPassesEqualOneFreshPass_data()
{
    // Output in steps; a pass runs after each step on one terminal and once
    // at the end on another: both must show the same colours.
    QTest::addColumn<QList<QByteArray>>("steps");
    QTest::newRow("line overwritten in place")
        << QList<QByteArray>{"ok error ok\r\nnext", "\x1b[1;1Hxxxxxxx"};
    QTest::newRow("line erased and retyped")
        << QList<QByteArray>{"error here\r\n", "\x1b[1A\x1b[2Kerr", "or again\r\n"};
    QTest::newRow("characters inserted into a match")
        << QList<QByteArray>{"an error", "\x1b[1;6H\x1b[2@"};
    // The match is split across two writes, so only a pass after the second write can see it.
    QTest::newRow("match completed by later output") << QList<QByteArray>{"aaa err", "or aaaa"};
    QTest::newRow("scrolled past the scrollback")
        << QList<QByteArray>{"error 1\r\nfine\r\n", QByteArray("aaa\r\n").repeated(12), "error 2\r\n"};
    QTest::newRow("screen cleared") << QList<QByteArray>{"error\r\naaaa\r\n", "\x1b[2J\x1b[Herror"};
    QTest::newRow("alternate screen and back")
        << QList<QByteArray>{"error main\r\n", "\x1b[?1049herror alt aaa", "\x1b[?1049l", "more error\r\n"};
    QTest::newRow("into the alternate screen")
        << QList<QByteArray>{"error main\r\n", "\x1b[?1049herror alt", "\x1b[1;1Hxx"};
}

void TestHighlight::repeatedPassesEqualOneFreshPass()
{
    QFETCH(QList<QByteArray>, steps);
    // The later aa rule overrides a+ wherever the two overlap on runs of a, which tests ordering
    // in every step.
    const QList<HighlightItemPtr> rules{rule("error", "#F00"), rule("a+", "#0F0"), rule("aa", "#00F")};
    TerminalEmulator stepped(20, 4, 6);
    TerminalEmulator fresh(20, 4, 6);
    for (const QByteArray &step : steps) {
        stepped.write(step);
        fresh.write(step);
        // Only stepped is highlighted between steps; fresh receives the same input and gets a
        // single pass at the end.
        Highlighter::apply(stepped, rules);
    }
    Highlighter::apply(fresh, rules);
    QCOMPARE(stepped.lineCount(), fresh.lineCount());
    for (int i = 0; i < fresh.lineCount(); ++i) {
        QCOMPARE(stepped.lineText(i), fresh.lineText(i));
        QCOMPARE(marks(stepped, i, kNames), marks(fresh, i, kNames));
    }
    // Another pass with nothing written changes nothing.
    Highlighter::apply(stepped, rules);
    for (int i = 0; i < fresh.lineCount(); ++i)
        QCOMPARE(marks(stepped, i, kNames), marks(fresh, i, kNames));
}

void TestHighlight::newRulesRecolourEveryScreen()
{
    TerminalEmulator t(20, 3, 5);
    t.write("error main");
    Highlighter::apply(t, {rule("error", "#F00")});
    t.write("\x1b[?1049h\x1b[Herror alt");
    Highlighter::apply(t, {rule("error", "#F00")});
    QCOMPARE(marks(t, 0, kNames), QString("RRRRR"));

    // Changed rules while the alternate screen shows; the main screen must
    // not keep the old colours when it comes back.
    Highlighter::apply(t, {rule("alt|main", "#00F")});
    // On the alternate screen only alt, at cells 6 to 8, matches the new rule.
    QCOMPARE(marks(t, 0, kNames), QString("......BBB"));
    t.write("\x1b[?1049l");
    QVERIFY(!t.altScreen());
    Highlighter::apply(t, {rule("alt|main", "#00F")});
    QCOMPARE(t.lineText(0), QString("error main"));
    // Back on the main screen, the red from the old rule is gone and main at cells 6 to 9 is blue.
    QCOMPARE(marks(t, 0, kNames), QString("......BBBB"));

    // A search colour set in between is gone after the next pass.
    t.highlightMatches(QRegularExpression("err"), kGreen);
    // The search marks err at cells 0 to 2 alongside the rule's marks from the last pass.
    QCOMPARE(marks(t, 0, kNames), QString("GGG...BBBB"));
    Highlighter::apply(t, {rule("alt|main", "#00F")});
    QCOMPARE(marks(t, 0, kNames), QString("......BBBB"));

    // No rules: nothing stays coloured.
    QCOMPARE(Highlighter::apply(t, {}), 0);
    QCOMPARE(marks(t, 0, kNames), QString());
}

QTEST_GUILESS_MAIN(TestHighlight)
#include "tst_highlight.moc"
