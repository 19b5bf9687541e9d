/*
 * Tests the command editing widgets. It covers BashHighlighter's word-table layer over the bash
 * grammar colours and rehighlighting after edits. It also covers CommandEditor's height following
 * its line count, and CommandSender filling {[$name]} placeholders from its inputs and sending the
 * result. Colours are read from the formats the highlighter stored in each block's layout and
 * reported as upper-case hex, plus bold or italic.
 */
#include "commands/BashHighlighter.h"
#include "commands/CommandEditor.h"
#include "commands/CommandSender.h"
#include "commands/WordTable.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace {
// Format at a position of a block, as the highlighter laid it out.
QTextCharFormat formatAt(const QTextDocument &doc, int line, int col)
{
    const QTextBlock block = doc.findBlockByNumber(line);
    QTextCharFormat found;
    // If several ranges cover col, the last one listed is returned.
    for (const QTextLayout::FormatRange &r : block.layout()->formats()) {
        if (col >= r.start && col < r.start + r.length)
            found = r.format;
    }
    return found;
}

QString colourAt(const QTextDocument &doc, int line, int col)
{
    const QTextCharFormat f = formatAt(doc, line, col);
    // No foreground brush means the column was left unformatted, which is reported as none.
    if (!f.hasProperty(QTextFormat::ForegroundBrush))
        return QStringLiteral("none");
    QString s = f.foreground().color().name().toUpper();
    if (f.fontWeight() == QFont::Bold)
        s += QStringLiteral(" bold");
    if (f.fontItalic())
        s += QStringLiteral(" italic");
    return s;
}
} // namespace

class TestEditor : public QObject {
    Q_OBJECT
private slots:
    void wordLayerOverGrammar_data()
    {
        // Each row gives a line and column of the five-line text set in wordLayerOverGrammar and
        // the format expected there.
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("expected");

        // ls -la
        QTest::newRow("ls in plain text") << 0 << 0 << "#6897BB italic";
        QTest::newRow("option stays plain") << 0 << 3 << "none";
        // echo "cd x" $dir
        QTest::newRow("word over built-in") << 1 << 0 << "#6897BB bold";
        // Column 6 is the c of cd inside the quoted string, where the word format wins; column 9
        // is back in plain string colour.
        QTest::newRow("word inside a string") << 1 << 6 << "#4E9A06 bold";
        QTest::newRow("string around it") << 1 << 9 << "#E6DB74";
        QTest::newRow("variable") << 1 << 12 << "#E6DB74";
        // # grep here
        QTest::newRow("comment") << 2 << 0 << "#75715E";
        // In the comment, grep at column 2 takes the word format, and the comment colour resumes
        // at 7.
        QTest::newRow("word inside a comment") << 2 << 2 << "#CC7832 bold";
        QTest::newRow("comment after word") << 2 << 7 << "#75715E";
        // if mkdir {[$d]}; then ssb:x; fi
        QTest::newRow("keyword") << 3 << 0 << "#F92672";
        QTest::newRow("mkdir") << 3 << 3 << "#4E9A06 bold";
        // Column 11 is the $ of the {[$d]} placeholder, and column 22 starts ssb:x.
        QTest::newRow("placeholder dollar is a variable") << 3 << 11 << "#E6DB74";
        QTest::newRow("ssb: with shifted style") << 3 << 22 << "#EEA84D bold";
        QTest::newRow("number") << 4 << 6 << "#AE81FF";
        // rmdir at column 9 gets no format at all, so the table matches whole words only.
        QTest::newRow("rmdir is not rm") << 4 << 9 << "none";
    }

    void wordLayerOverGrammar()
    {
        QFETCH(int, line);
        QFETCH(int, col);
        QFETCH(QString, expected);
        QTextDocument doc;
        doc.documentLayout(); // a document reports edits once it has a layout
        BashHighlighter h(&doc);
        h.setWordTable(WordTable::commandTable());
        doc.setPlainText(QStringLiteral("ls -la\n"
                                        "echo \"cd x\" $dir\n"
                                        "# grep here\n"
                                        "if mkdir {[$d]}; then ssb:x; fi\n"
                                        "sleep 5; rmdir y"));
        QCOMPARE(colourAt(doc, line, col), expected);
    }

    void editRehighlightsFollowingLines()
    {
        QTextDocument doc;
        doc.documentLayout(); // a document reports edits once it has a layout
        BashHighlighter h(&doc);
        doc.setPlainText(QStringLiteral("cat <<EOF\nbody\nEOF\nif true"));
        QCOMPARE(colourAt(doc, 3, 0), QStringLiteral("#F92672"));

        // Removing the end marker turns the rest into the here-document body.
        QTextCursor c(doc.findBlockByNumber(2));
        c.select(QTextCursor::BlockUnderCursor);
        // Removing the EOF block leaves 3 blocks. The following block changes colour only because
        // the highlighter reprocesses blocks whose starting state changed.
        c.removeSelectedText();
        QCOMPARE(doc.blockCount(), 3);
        QCOMPARE(colourAt(doc, 2, 0), QStringLiteral("#E6DB74"));

        // Opening a quote on the first line carries through the others.
        QTextCursor q(doc.findBlockByNumber(0));
        q.insertText(QStringLiteral("\""));
        QCOMPARE(colourAt(doc, 1, 0), QStringLiteral("#E6DB74"));
    }

    void largeTextHighlights()
    {
        QString text;
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("if [ -d \"$dir%1\" ]; then cd {[$p]} && ls -la | grep x # note %1\n").arg(i);
        CommandEditor editor;
        editor.setWordTable(WordTable::commandTable());
        editor.setPlainText(text);
        // 3000 lines plus the empty block after the final newline give 3001 blocks.
        QCOMPARE(editor.document()->blockCount(), 3001);
        QCOMPARE(colourAt(*editor.document(), 2999, 0), QStringLiteral("#F92672"));
    }

    void editorHeightFollowsLines()
    {
        CommandEditor editor;
        editor.resize(300, 400);
        // With a range of 5 to 10 lines, the empty editor is 5 lines high. Seven lines add 2 line
        // spacings, and 41 lines stop at 10, which is 5 more than the minimum.
        editor.setVisibleLineRange(5, 10);
        const int five = editor.height();
        editor.setPlainText(QStringLiteral("a\nb\nc\nd\ne\nf\ng"));
        const int seven = editor.height();
        editor.setPlainText(QString(QStringLiteral("x\n")).repeated(40));
        const int many = editor.height();
        const int line = editor.fontMetrics().lineSpacing();
        QCOMPARE(seven - five, 2 * line);
        QCOMPARE(many - five, 5 * line);
    }

    void senderFillsTheCommand_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("typed"); // per input, typed in order
        QTest::addColumn<QString>("expected");

        QTest::newRow("no params") << "uptime" << QStringList{} << "uptime";
        // Until anything is typed, the command shows the statement unchanged.
        QTest::newRow("nothing typed yet") << "mkdir {[$a]}" << QStringList{""} << "mkdir {[$a]}";
        // Once anything is typed, every placeholder takes its input's text, so the empty second
        // input leaves a trailing space.
        QTest::newRow("first of two") << "cp {[$src]} {[$dst]}" << QStringList{"a", ""} << "cp a ";
        QTest::newRow("both") << "cp {[$src]} {[$dst]}" << QStringList{"a", "b"} << "cp a b";
        QTest::newRow("repeated name, first input") << "{[$x]} {[$x]}" << QStringList{"1", ""} << "1 1";
        // Both occurrences of a repeated name take the first input's text, so typing only into the
        // second leaves each empty and gives a single space.
        QTest::newRow("repeated name, second input") << "{[$x]} {[$x]}" << QStringList{"", "1"} << " ";
        QTest::newRow("chinese") << "mkdir {[$新文件夹]}" << QStringList{"文档"} << "mkdir 文档";
    }

    void senderFillsTheCommand()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, typed);
        QFETCH(QString, expected);
        CommandSender sender(statement);
        sender.show();
        // There is one input per placeholder occurrence, even for a repeated name; each starts
        // empty and shows the parameter name as its placeholder text.
        QCOMPARE(sender.paramInputs().size(), typed.size());
        QCOMPARE(sender.command(), statement);
        for (int i = 0; i < typed.size(); ++i) {
            QCOMPARE(sender.paramInputs()[i]->placeholderText(), sender.params()[i].paramName);
            QVERIFY(sender.paramInputs()[i]->text().isEmpty());
            // keyClicks only types ASCII; insert() stands in for an input method.
            if (typed[i] == QLatin1String(typed[i].toLatin1()))
                QTest::keyClicks(sender.paramInputs()[i], typed[i]);
            else
                sender.paramInputs()[i]->insert(typed[i]);
        }
        QCOMPARE(sender.command(), expected);
    }

    void senderRebuildsFromStatement()
    {
        CommandSender sender(QStringLiteral("ls {[$d]}"));
        sender.show();
        // The hand edit is discarded: typing into an input rebuilds the command from the original
        // statement.
        sender.editor()->setPlainText(QStringLiteral("hand edited"));
        QTest::keyClicks(sender.paramInputs()[0], QStringLiteral("/tmp"));
        QCOMPARE(sender.command(), QStringLiteral("ls /tmp"));
    }

    void senderButtons_data()
    {
        QTest::addColumn<bool>("toAll");
        QTest::newRow("this window") << false;
        QTest::newRow("all windows") << true;
    }

    void senderButtons()
    {
        QFETCH(bool, toAll);
        CommandSender sender(QStringLiteral("cd {[$dir]} && ls"));
        sender.show();
        QSignalSpy sent(&sender, &CommandSender::sendRequested);
        QSignalSpy closed(&sender, &CommandSender::closeRequested);
        QTest::keyClicks(sender.paramInputs()[0], QStringLiteral("/var/log"));
        // A manual edit after filling is what gets sent.
        sender.editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(sender.editor(), QStringLiteral(" -la"));
        QTest::mouseClick(toAll ? sender.sendAllButton() : sender.sendCurrentButton(), Qt::LeftButton);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent[0][0].toString(), QStringLiteral("cd /var/log && ls -la"));
        // The second argument tells whether to send to all windows, and either button also asks to
        // close.
        QCOMPARE(sent[0][1].toBool(), toAll);
        QCOMPARE(closed.count(), 1);
    }
};

QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
