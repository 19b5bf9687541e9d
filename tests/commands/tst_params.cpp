/*
 * Unit tests for the placeholder helpers and the keyword table. Placeholders are "{[$name]}" spans
 * that extractSpecialParams returns as records holding half-open UTF-16 offsets, the matched text
 * and the name. fillSpecialParams takes a statement, those records and one input string per
 * record, and returns the filled text. WordTable joins its entries into one alternation pattern
 * and reports each match as start, length and the index of the group that matched, stored as
 * style. Each data function feeds its rows to the test of the same name, which runs one call and
 * compares the result with the expected list.
 */
#include "commands/CommandTemplate.h"
#include "commands/SpecialParams.h"
#include "commands/WordTable.h"

#include <QSignalSpy>
#include <QTest>

using Params = QList<SpecialParam>;

// QCOMPARE prints a SpecialParam through this overload when two lists differ; QTest::toString
// allocates the string and the test framework frees it.
char *toString(const SpecialParam &p)
{
    return QTest::toString(QStringLiteral("%1..%2 %3 [%4]").arg(p.start).arg(p.end).arg(p.content, p.paramName));
}

// Prints a WordMatch the same way, as start+length and style.
char *toString(const WordMatch &m)
{
    return QTest::toString(QStringLiteral("%1+%2 style %3").arg(m.start).arg(m.length).arg(m.style));
}

using Matches = QList<WordMatch>;

class TestParams : public QObject {
    Q_OBJECT
private slots:
    void extract_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Params>("expected");

        // Worked offsets: "mkdir " is six units, so the first placeholder spans 6..14, eight units
        // with the end exclusive. " && cd " adds seven more, giving 21..29. A name that appears
        // twice yields two records.
        const QString dir = QStringLiteral("{[$dir]}");
        QTest::newRow("repeated name") << QStringLiteral("mkdir {[$dir]} && cd {[$dir]}")
                                       << Params{{6, 14, dir, "dir"}, {21, 29, dir, "dir"}};
        QTest::newRow("empty name") << QStringLiteral("echo {[$]}") << Params{{5, 10, "{[$]}", ""}};
        QTest::newRow("adjacent") << QStringLiteral("{[$a]}{[$b]}")
                                  << Params{{0, 6, "{[$a]}", "a"}, {6, 12, "{[$b]}", "b"}};
        QTest::newRow("stray closing pair") << QStringLiteral("{[$a]}]}") << Params{{0, 6, "{[$a]}", "a"}};
        // A placeholder must close on the line where it opens, so a "]}" after a newline yields
        // nothing.
        QTest::newRow("closed on next line") << QStringLiteral("echo {[$a\n]}") << Params{};
        QTest::newRow("unclosed") << QStringLiteral("echo {[$name") << Params{};
        // Both halves are needed: "{[name]}" lacks the dollar and "[$x]}" lacks the opening brace.
        QTest::newRow("half marker") << QStringLiteral("echo {[name]} [$x]}") << Params{};
        QTest::newRow("none") << QStringLiteral("ls -la") << Params{};
        QTest::newRow("empty text") << QString() << Params{};
        // Six units of "mkdir ", then three for "{[$", four for the name and two for "]}", which
        // gives 6..15.
        QTest::newRow("chinese name") << QStringLiteral("mkdir {[$新文件夹]}")
                                      << Params{{6, 15, QStringLiteral("{[$新文件夹]}"), QStringLiteral("新文件夹")}};
        // Offsets count UTF-16 code units: the emoji takes two.
        QTest::newRow("surrogate pair") << QStringLiteral("x{[$😀]} {[$y]}")
                                        << Params{{1, 8, QStringLiteral("{[$😀]}"), QStringLiteral("😀")},
                                                  {9, 15, "{[$y]}", "y"}};
        QTest::newRow("spaces and punctuation") << QStringLiteral("{[$my dir: (1)!]}")
                                                << Params{{0, 17, "{[$my dir: (1)!]}", "my dir: (1)!"}};
        // Scanning does not nest: the first "]}" after an opener ends the record at 10 units, and
        // the trailing "]}" is left over.
        QTest::newRow("no nesting, first close wins") << QStringLiteral("{[$a{[$b]}]}")
                                                      << Params{{0, 10, "{[$a{[$b]}", "a{[$b"}};
        // An opener met before the previous one closes starts no new record, so one 11-unit record
        // covers both.
        QTest::newRow("unclosed swallows next") << QStringLiteral("{[$a {[$b]}")
                                                << Params{{0, 11, "{[$a {[$b]}", "a {[$b"}};
        QTest::newRow("one per line") << QStringLiteral("cd {[$p]}\nls {[$q]}")
                                      << Params{{3, 9, "{[$p]}", "p"}, {13, 19, "{[$q]}", "q"}};
        // "{[S]}" has no dollar; in "{[$$]}" the second dollar becomes the name.
        QTest::newRow("case sensitive dollar") << QStringLiteral("{[S]} {[$$]}") << Params{{6, 12, "{[$$]}", "$"}};
    }

    void extract()
    {
        QFETCH(QString, text);
        QFETCH(Params, expected);
        const Params got = extractSpecialParams(text);
        QCOMPARE(got, expected);
        // Each record's content must equal the slice [start, end), which pins end as exclusive.
        for (const SpecialParam &p : got)
            QCOMPARE(text.mid(p.start, p.end - p.start), p.content);
    }

    void recordMapForm()
    {
        const SpecialParam p{6, 14, "{[$dir]}", "dir"};
        // toMap nests start and end under an "index" map and keeps content and paramName at the
        // top level; fromMap must rebuild an equal record from that form.
        const QVariantMap map = p.toMap();
        QCOMPARE(map.value("index").toMap().value("start").toInt(), 6);
        QCOMPARE(map.value("index").toMap().value("end").toInt(), 14);
        QCOMPARE(map.value("content").toString(), QStringLiteral("{[$dir]}"));
        QCOMPARE(map.value("paramName").toString(), QStringLiteral("dir"));
        QCOMPARE(SpecialParam::fromMap(map), p);
    }

    void observableFormReplacesAndNotifies()
    {
        RxList<SpecialParam> list;
        list.append({0, 6, "{[$old]}", "old"});
        QSignalSpy spy(&list, &Observable::changed);
        // The list overload replaces what the list held, so the "old" record must be gone
        // afterwards.
        extractSpecialParams(QStringLiteral("{[$a]} {[$b]} {[$c]}"), list);
        QCOMPARE(list.items(), extractSpecialParams(QStringLiteral("{[$a]} {[$b]} {[$c]}")));
        QCOMPARE(spy.count(), 4); // one per record, one at the end

        spy.clear();
        // When nothing is found the list is still emptied, and it notifies once.
        extractSpecialParams(QStringLiteral("no params"), list);
        QVERIFY(list.isEmpty());
        QCOMPARE(spy.count(), 1);
    }

    void fill_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("expected");

        // Values line up with records, duplicates included. For a repeated name only the first
        // record's value counts, so "1" fills both copies and a later value is ignored.
        QTest::newRow("repeated, first input fills all") << "{[$x]} {[$x]}" << QStringList{"1", ""} << "1 1";
        QTest::newRow("repeated, second input has no effect") << "{[$x]} {[$x]}" << QStringList{"", "1"} << " ";
        // An empty value deletes the placeholder text itself and leaves the space before it in
        // place.
        QTest::newRow("empty input removes placeholder") << "mkdir {[$a]} {[$b]}" << QStringList{"foo", ""}
                                                         << "mkdir foo ";
        // Names are filled in record order over the current text: a's value puts "{[$b]}" into the
        // text, and filling b then turns both copies into "2".
        QTest::newRow("value holding a later placeholder") << "{[$a]} {[$b]}" << QStringList{"{[$b]}", "2"}
                                                           << "2 2";
        // The value is inserted literally; regex markers such as "$&" or "\1" are not expanded.
        QTest::newRow("value is plain text, not a pattern") << "echo {[$a]}" << QStringList{"$& \\1 $(id) ]}"}
                                                            << "echo $& \\1 $(id) ]}";
        QTest::newRow("missing values count as empty") << "cp {[$src]} {[$dst]}" << QStringList{"a"} << "cp a ";
        QTest::newRow("no params") << "uptime" << QStringList{} << "uptime";
        QTest::newRow("chinese and empty name") << "mkdir {[$新文件夹]}{[$]}" << QStringList{"文档", "-x"}
                                                << "mkdir 文档-x";
    }

    void fill()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, values);
        QFETCH(QString, expected);
        QCOMPARE(fillSpecialParams(statement, extractSpecialParams(statement), values), expected);
    }

    void templatesCarryTheExampleParameters()
    {
        const QString initial = QString::fromUtf16(CommandTemplate::kInitial);
        const QString cleared = QString::fromUtf16(CommandTemplate::kCleared);
        QVERIFY(initial.endsWith(u'\n'));
        QVERIFY(initial.contains(QStringLiteral("{[$新文件夹]} \n")));
        // The cleared template is the initial one with the space before each "]} " line end
        // removed and the final newline dropped, so adding one newline makes the two equal.
        QCOMPARE(initial.count(u'\n'), 4);
        QCOMPARE(cleared + QStringLiteral("\n"), QString(initial).replace(QStringLiteral("]} \n"), QStringLiteral("]}\n")));
        for (const QString &t : {initial, cleared}) {
            // Both templates must yield the same two names in the same order.
            const Params params = extractSpecialParams(t);
            QCOMPARE(params.size(), 2);
            QCOMPARE(params[0].paramName, QStringLiteral("参数名"));
            QCOMPARE(params[1].paramName, QStringLiteral("新文件夹"));
        }
    }

    void wordTablePattern()
    {
        const WordTable table = WordTable::commandTable();
        QCOMPARE(table.entries().size(), 17);
        QVERIFY(table.isValid());
        // Each entry is wrapped as "(\bword\b)" and the groups are joined with "|"; the entry text
        // is not escaped.
        QVERIFY(table.pattern().startsWith(QStringLiteral("(\\bgrep\\b)|(\\bls\\b)|(\\bcd\\b)|")));
        QVERIFY(table.pattern().endsWith(QStringLiteral("|(\\b{[\\b)|(\\b}]\\b)|(\\b$\\b)|(\\b(ssb:)\\b)")));
        QCOMPARE(WordTable::marketTable().entries().size(), 20);
        QVERIFY(WordTable::marketTable().isValid());
    }

    void wordMatches_data()
    {
        QTest::addColumn<bool>("market");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<Matches>("expected");

        // Style is the zero-based index of the group that matched, which follows entry order: grep
        // 0, ls 1, cd 2, pwd 3, mkdir 4, rm 5.
        QTest::newRow("grep") << false << "grep foo" << Matches{{0, 4, 0}};
        QTest::newRow("ls italic entry") << false << "ls -la" << Matches{{0, 2, 1}};
        // The word boundaries keep keys from matching inside lsblk, rmdir or catalog.
        QTest::newRow("inside a longer word") << false << "lsblk rmdir catalog" << Matches{};
        QTest::newRow("several") << false << "cd /tmp && pwd; rm -rf x" << Matches{{0, 2, 2}, {11, 3, 3}, {16, 2, 5}};
        // The boundary after "mkdir" holds because the CJK characters do not count as word
        // characters in this pattern.
        QTest::newRow("word boundary at non-ASCII") << false << QStringLiteral("mkdir文件") << Matches{{0, 5, 4}};
        // Keys made only of punctuation need a word character beside them to meet \b, and the
        // "{[$" of a placeholder has none.
        QTest::newRow("placeholder is not a word") << false << "{[$dir]}" << Matches{};
        // The "{[" and "}]" keys merge into one group, so later entries
        // shift: "ssb:" takes the style of the "$" entry.
        QTest::newRow("ssb takes shifted style") << false << "ssb:x" << Matches{{0, 4, 15}};
        // The merged group reads as a character class, so "{(" matches as a two-unit run at offset
        // 1.
        QTest::newRow("bracket keys act as a class") << false << "a{(b" << Matches{{1, 2, 13}};
        QTest::newRow("market curl") << true << "curl -s x | grep y" << Matches{{0, 4, 1}, {12, 4, 0}};
        QTest::newRow("market df after vi") << true << "df -h; vi f" << Matches{{0, 2, 14}, {7, 2, 13}};
        QTest::newRow("market wget last") << true << "wget url" << Matches{{0, 4, 19}};
        QTest::newRow("market ssb") << true << "ssb:x" << Matches{{0, 4, 17}};
        // Matching is case-sensitive.
        QTest::newRow("case sensitive") << false << "LS Grep" << Matches{};
    }

    void wordMatches()
    {
        QFETCH(bool, market);
        QFETCH(QString, piece);
        QFETCH(Matches, expected);
        const WordTable table = market ? WordTable::marketTable() : WordTable::commandTable();
        QCOMPARE(table.matches(piece), expected);
    }

    void repeatedPiecesGiveTheSameMatches()
    {
        // Short pieces are remembered; a long one is scanned each time.
        const WordTable table = WordTable::commandTable();
        // Five units of "echo ", forty of 'x' and three of " | " put grep at offset 48.
        const QString longPiece = QStringLiteral("echo ") + QString(40, u'x') + QStringLiteral(" | grep y");
        // The second round is served from whatever the first round remembered, and it must give
        // identical matches.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(table.matches(QStringLiteral("ls -la")), (Matches{{0, 2, 1}}));
            QCOMPARE(table.matches(QStringLiteral("lsx")), Matches{});
            QCOMPARE(table.matches(longPiece), (Matches{{0, 4, 9}, {48, 4, 0}}));
        }
        // Copies of a table answer alike.
        const WordTable copy = table;
        QCOMPARE(copy.matches(QStringLiteral("ls -la")), (Matches{{0, 2, 1}}));
    }

    void emptyTableMatchesNothing()
    {
        QVERIFY(WordTable().matches(QStringLiteral("grep")).isEmpty());
        // A table whose joined pattern does not compile matches nothing.
        const WordTable broken({{QStringLiteral("(("), 0xFFFFFFFF, true, false}});
        QVERIFY(!broken.isValid());
        QVERIFY(broken.matches(QStringLiteral("((")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestParams)
#include "tst_params.moc"
