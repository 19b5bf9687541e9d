/*
 * Tests BashTokenizer line by line. Each line is tokenized with the state the previous line left,
 * and probes of the form "line:col=kind" check which span covers a column. The tests also check
 * that spans stay ordered, non-empty and inside the line on broken input. They check the keyword
 * and built-in tables, and that the carried state returns to normal once quotes and here-documents
 * close.
 */
#include "commands/BashTokenizer.h"

#include <QElapsedTimer>
#include <QTest>

namespace {
// "line:col=kind" probes; kind "plain" means outside every span.
QString kindAt(const QList<QList<BashSpan>> &lines, int line, int col)
{
    // names is indexed by int(s.kind), so its order must match the span kind enumeration.
    static const char *names[] = {"keyword", "builtin", "literal", "number", "string",
                                  "variable", "comment", "meta", "title"};
    // lines.value() gives an empty list for a line past the end, so such a probe reports plain;
    // otherwise the first span covering col decides.
    for (const BashSpan &s : lines.value(line)) {
        if (col >= s.start && col < s.start + s.length)
            return QString::fromLatin1(names[int(s.kind)]);
    }
    return QStringLiteral("plain");
}

QList<QList<BashSpan>> tokenize(const QString &text, BashState *endState = nullptr)
{
    QList<QList<BashSpan>> out;
    BashState state;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only the first line may hold a shebang, hence i == 0. The returned state feeds the next
        // line, which is how quotes and here-documents carry across lines.
        BashTokenizer::Result r = BashTokenizer::tokenizeLine(lines[i], state, i == 0);
        out.append(r.spans);
        state = r.state;
    }
    if (endState)
        *endState = state;
    return out;
}
} // namespace

class TestBash : public QObject {
    Q_OBJECT
private slots:
    void kinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("probes");

        // Columns 0 "if", 6 "-f" (plain), 13 "then", 18 "echo", 23 "hi" (plain) and 27 "fi".
        QTest::newRow("keywords and built-ins") << "if [ -f x ]; then echo hi; fi"
                                                << QStringList{"0:0=keyword", "0:6=plain", "0:13=keyword",
                                                               "0:18=builtin", "0:23=plain", "0:27=keyword"};
        // $HOME covers columns 8..12 inside the string; the string resumes at 13 and includes the
        // closing quote at 15.
        QTest::newRow("variables inside double quotes") << "echo \"a $HOME b\""
                                                        << QStringList{"0:5=string", "0:8=variable", "0:12=variable",
                                                                       "0:13=string", "0:15=string"};
        QTest::newRow("single quotes are literal") << "echo 'a $HOME' x"
                                                   << QStringList{"0:8=string", "0:13=string", "0:15=plain"};
        // In the $'...' form, \' does not close the quote: column 12 is still string and the quote
        // ends at 14.
        QTest::newRow("ansi-c quote with escaped quote") << "printf $'it\\'s' ok"
                                                         << QStringList{"0:7=string", "0:12=string", "0:16=plain"};
        // The backslash escapes the quote, so no string opens and x and y stay plain.
        QTest::newRow("escaped quote starts nothing") << "echo \\\"x y" << QStringList{"0:7=plain", "0:9=plain"};
        QTest::newRow("double quote over lines") << "echo \"abc\ndef\" if"
                                                 << QStringList{"0:5=string", "1:0=string", "1:3=string",
                                                                "1:5=keyword"};
        QTest::newRow("single quote over lines") << "x='a\n\"b\nc' fi"
                                                 << QStringList{"0:2=string", "1:0=string", "2:1=string",
                                                                "2:3=keyword"};
        QTest::newRow("heredoc") << "cat <<EOF\nif $x \"\nEOF\nif true"
                                 << QStringList{"0:6=string", "1:0=string", "1:4=string", "2:0=string",
                                                "3:0=keyword", "3:3=literal"};
        // With <<- the tab-indented "\tEND" still closes the body. The quoted delimiter starts at
        // 7, and the pipe after it at 13 is plain.
        QTest::newRow("heredoc quoted, tab-stripped") << "cat <<-'END' | wc\n\tdone\n\tEND\ndone"
                                                      << QStringList{"0:7=string", "0:13=plain", "1:1=string",
                                                                     "2:1=string", "3:0=keyword"};
        QTest::newRow("end marker must be whole line") << "cat <<EOF\nEOF x\nEOF\nfi"
                                                       << QStringList{"1:0=string", "3:0=keyword"};
        QTest::newRow("two heredocs on one line") << "cmd <<A <<B\na\nA\nb\nB\nfi"
                                                  << QStringList{"1:0=string", "3:0=string", "4:0=string",
                                                                 "5:0=keyword"};
        QTest::newRow("here-string is not a heredoc") << "cat <<<word\nif"
                                                      << QStringList{"1:0=keyword"};
        // The # inside the word at 4 starts nothing; the # after a space at 7 does, and the
        // comment then runs to the line end, past the quote.
        QTest::newRow("comments") << "ls a#b # note \"x" << QStringList{"0:4=plain", "0:7=comment", "0:15=comment"};
        QTest::newRow("shebang on first line only") << "#!/bin/bash\n#!x"
                                                    << QStringList{"0:0=meta", "1:0=comment"};
        // Only whole words are numbers: 10 and 1.5 count, while x10 and 1.2.3 do not.
        QTest::newRow("numbers") << "sleep 10 x10 1.5 1.2.3" << QStringList{"0:6=number", "0:9=plain",
                                                                             "0:13=number", "0:17=plain"};
        // The name after function and a name followed by () are titles; ":" in the body at 1:9 is
        // plain.
        QTest::newRow("function titles") << "function foo {\nbar () { :; }"
                                         << QStringList{"0:0=keyword", "0:9=title", "1:0=title", "1:9=plain"};
        // ${HOME} is a variable through its closing brace at 11, and 12 is plain. $( is a variable
        // at 21, but the command from 23 on is plain, and so is a lone $ at the end.
        QTest::newRow("expansions") << "echo ${HOME}/x $1 $? $(date) $"
                                    << QStringList{"0:5=variable", "0:11=variable", "0:12=plain", "0:15=variable",
                                                   "0:18=variable", "0:21=variable", "0:23=plain", "0:29=plain"};
        // Columns count UTF-16 units, and each of these characters is one unit, so the quote opens
        // at 8.
        QTest::newRow("non-ASCII text is plain") << "echo 你好 \"世界\""
                                                 << QStringList{"0:5=plain", "0:9=string"};
    }

    void kinds()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, probes);
        const auto lines = tokenize(text);
        for (const QString &probe : probes) {
            const int colon = int(probe.indexOf(u':')), eq = int(probe.indexOf(u'='));
            const int line = probe.left(colon).toInt(), col = probe.mid(colon + 1, eq - colon - 1).toInt();
            QVERIFY2(kindAt(lines, line, col) == probe.mid(eq + 1),
                     qPrintable(probe + " got " + kindAt(lines, line, col)));
        }
    }

    void spansStayInsideTheLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("trailing backslash") << "echo \\";
        QTest::newRow("trailing backslash in quotes") << "\"abc\\";
        QTest::newRow("ansi trailing backslash") << "$'a\\";
        QTest::newRow("open brace expansion") << "${a{b";
        QTest::newRow("bare heredoc operator") << "cat <<";
        QTest::newRow("heredoc open quote") << "cat <<'EO";
        QTest::newRow("lone dollar") << "$";
    }

    void spansStayInsideTheLine()
    {
        QFETCH(QString, line);
        const auto r = BashTokenizer::tokenizeLine(line, BashState{}, false);
        int pos = 0;
        // Each broken line is tokenized alone from a default state, and its spans must be
        // non-empty, ordered without overlap and end within the line.
        for (const BashSpan &s : r.spans) {
            QVERIFY(s.start >= pos);
            QVERIFY(s.length > 0);
            QVERIFY(s.start + s.length <= line.size());
            pos = s.start + s.length;
        }
    }

    void wordTables()
    {
        const QStringList keywords{"case", "coproc", "do", "done", "elif", "else", "esac", "fi", "for",
                                   "function", "if", "in", "select", "then", "time", "until", "while"};
        for (const QString &w : keywords)
            QVERIFY2(BashTokenizer::isKeyword(w), qPrintable(w));
        for (const char *w : {"alias", "cd", "echo", "export", "local", "pwd", "readarray", "source", "wait"})
            QVERIFY2(BashTokenizer::isBuiltIn(QString::fromLatin1(w)), w);
        // Matching is exact and case-sensitive: "Echo", "iff" and the empty word match neither
        // table, and true is in neither although it is coloured as a literal.
        for (const char *w : {"ls", "grep", "Echo", "iff", "", "true"}) {
            QVERIFY2(!BashTokenizer::isKeyword(QString::fromLatin1(w)), w);
            QVERIFY2(!BashTokenizer::isBuiltIn(QString::fromLatin1(w)), w);
        }
    }

    void stateReturnsToNormal()
    {
        BashState end;
        // A closed here-document followed by a closed two-line string leaves the state normal.
        tokenize(QStringLiteral("cat <<EOF\nx\nEOF\necho \"a\nb\""), &end);
        QVERIFY(end.isNormal());
        // An unfinished body leaves exactly one pending here-document, whose delimiter is EOF.
        tokenize(QStringLiteral("cat <<EOF\nx"), &end);
        QCOMPARE(end.heredocs.size(), 1);
        QCOMPARE(end.heredocs.first().delimiter, QStringLiteral("EOF"));
    }
};

QTEST_GUILESS_MAIN(TestBash)
#include "tst_bash.moc"
