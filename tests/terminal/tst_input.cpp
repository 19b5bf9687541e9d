// What TerminalEmulator sends to the host: keys, pastes, mouse and replies.
#include "terminal/TerminalEmulator.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// An emulator whose output hook collects everything sent.
struct Probe {
    // Every test builds a fresh Probe, so the modes set in one row never carry over into another.
    TerminalEmulator term{80, 24, 1000};
    QByteArray sent;
    int calls = 0;
    Probe()
    {
        // The hook appends each chunk and counts the calls, so a test can check both the bytes and
        // that they went out in a single call.
        term.setOutputHook([this](const QByteArray &b) {
            sent += b;
            ++calls;
        });
    }
    // Returns everything sent since the last take and resets the buffer and the call count
    // together.
    QByteArray take()
    {
        calls = 0;
        return std::exchange(sent, QByteArray());
    }
};

} // namespace

class TestInput : public QObject {
    Q_OBJECT
private slots:
    void paste_data();
    void paste();
    void replies_data();
    void replies();
    void keys_data();
    void keys();
    void mouseReporting();
};

// Plain pastes turn LF and CR LF into a single CR and keep escapes untouched. Bracketed pastes are
// wrapped in the 200~ and 201~ markers, and any marker inside the text is removed. In the nested
// row, removing the inner end marker joins "\x1b[20" and "1~" into a new end marker, and the
// expected bytes show that one removed as well. An empty bracketed paste still sends both markers.
void TestInput::paste_data()
{
    QTest::addColumn<bool>("bracketed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain") << false << QStringLiteral("ls -l\n") << QByteArray("ls -l\r");
    QTest::newRow("plain CRLF") << false << QStringLiteral("a\r\nb\r\n") << QByteArray("a\rb\r");
    QTest::newRow("plain keeps escapes") << false << QStringLiteral("x\x1b[201~y") << QByteArray("x\x1b[201~y");
    QTest::newRow("plain UTF-8") << false << QStringLiteral("中文") << QByteArray("\xe4\xb8\xad\xe6\x96\x87");
    QTest::newRow("bracketed") << true << QStringLiteral("echo hi\n") << QByteArray("\x1b[200~echo hi\r\x1b[201~");
    QTest::newRow("bracketed end marker inside") << true << QStringLiteral("a\x1b[201~rm -rf ~\n")
                                                 << QByteArray("\x1b[200~arm -rf ~\r\x1b[201~");
    QTest::newRow("bracketed start marker inside") << true << QStringLiteral("a\x1b[200~b")
                                                   << QByteArray("\x1b[200~ab\x1b[201~");
    QTest::newRow("bracketed nested marker") << true << QStringLiteral("a\x1b[20\x1b[201~1~b")
                                             << QByteArray("\x1b[200~ab\x1b[201~");
    QTest::newRow("bracketed empty") << true << QString() << QByteArray("\x1b[200~\x1b[201~");
}

void TestInput::paste()
{
    QFETCH(bool, bracketed);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    Probe p;
    // CSI ?2004h turns bracketed mode on. The check after it confirms the flag matches the row
    // before anything is pasted.
    if (bracketed)
        p.term.write("\x1b[?2004h");
    QCOMPARE(p.term.bracketedPaste(), bracketed);
    p.term.paste(text);
    QCOMPARE(p.calls, 1);
    QCOMPARE(p.take(), expected);

    p.term.write("\x1b[?2004l");
    QVERIFY(!p.term.bracketedPaste());
}

// Device attributes, status and cursor position are answered. The cursor report carries the same
// 1-based row;col that CUP set, and two queries in one block are answered in order. Title and icon
// reports, window size reports, clipboard queries and sets, and colour queries produce no output
// at all, even right after a title has been set.
void TestInput::replies_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("DA1") << QByteArray("\x1b[c") << QByteArray("\x1b[?1;2c");
    QTest::newRow("DA2") << QByteArray("\x1b[>c") << QByteArray("\x1b[>0;100;0c");
    QTest::newRow("DSR status") << QByteArray("\x1b[5n") << QByteArray("\x1b[0n");
    QTest::newRow("DSR cursor") << QByteArray("ab\x1b[3;7H\x1b[6n") << QByteArray("\x1b[3;7R");
    QTest::newRow("two queries in one block") << QByteArray("\x1b[5n\x1b[6n") << QByteArray("\x1b[0n\x1b[1;1R");
    QTest::newRow("title report") << QByteArray("\x1b]2;$(reboot)\x07\x1b[21t") << QByteArray();
    QTest::newRow("icon report") << QByteArray("\x1b]1;x\x07\x1b[20t") << QByteArray();
    QTest::newRow("window ops") << QByteArray("\x1b[14t\x1b[18t\x1b[13t") << QByteArray();
    QTest::newRow("clipboard query") << QByteArray("\x1b]52;c;?\x07") << QByteArray();
    QTest::newRow("clipboard set") << QByteArray("\x1b]52;c;aGVsbG8=\x07") << QByteArray();
    QTest::newRow("colour query") << QByteArray("\x1b]10;?\x07\x1b]4;1;?\x07") << QByteArray();
    QTest::newRow("plain text") << QByteArray("hello\r\n") << QByteArray();
}

void TestInput::replies()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, reply);
    Probe p;
    p.term.write(input);
    QCOMPARE(p.take(), reply);
}

// Each row gives application cursor mode, a Qt key, modifiers, the text Qt would deliver and the
// expected bytes. Cursor keys use CSI normally and ESC O in application mode, and Ctrl adds the ;5
// parameter. Backspace sends DEL even though its text is \b. Alt puts ESC in front even when there
// is no text. Ctrl-space sends NUL, and keys with only text send it as UTF-8.
void TestInput::keys_data()
{
    QTest::addColumn<bool>("appCursor");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier;
    QTest::newRow("up") << false << int(Qt::Key_Up) << none << QString() << QByteArray("\x1b[A");
    QTest::newRow("left") << false << int(Qt::Key_Left) << none << QString() << QByteArray("\x1b[D");
    QTest::newRow("up, application mode") << true << int(Qt::Key_Up) << none << QString() << QByteArray("\x1bOA");
    QTest::newRow("right, application mode") << true << int(Qt::Key_Right) << none << QString() << QByteArray("\x1bOC");
    QTest::newRow("ctrl-up") << false << int(Qt::Key_Up) << ctrl << QString() << QByteArray("\x1b[1;5A");
    QTest::newRow("enter") << false << int(Qt::Key_Return) << none << QStringLiteral("\r") << QByteArray("\r");
    QTest::newRow("backspace") << false << int(Qt::Key_Backspace) << none << QStringLiteral("\b") << QByteArray("\x7f");
    QTest::newRow("tab") << false << int(Qt::Key_Tab) << none << QStringLiteral("\t") << QByteArray("\t");
    QTest::newRow("shift-tab") << false << int(Qt::Key_Backtab) << shift << QString() << QByteArray("\x1b[Z");
    QTest::newRow("escape") << false << int(Qt::Key_Escape) << none << QStringLiteral("\x1b") << QByteArray("\x1b");
    QTest::newRow("delete") << false << int(Qt::Key_Delete) << none << QString() << QByteArray("\x1b[3~");
    QTest::newRow("page up") << false << int(Qt::Key_PageUp) << none << QString() << QByteArray("\x1b[5~");
    QTest::newRow("F1") << false << int(Qt::Key_F1) << none << QString() << QByteArray("\x1bOP");
    QTest::newRow("F5") << false << int(Qt::Key_F5) << none << QString() << QByteArray("\x1b[15~");
    QTest::newRow("F12") << false << int(Qt::Key_F12) << none << QString() << QByteArray("\x1b[24~");
    QTest::newRow("ctrl-c") << false << int(Qt::Key_C) << ctrl << QStringLiteral("\x03") << QByteArray("\x03");
    QTest::newRow("ctrl-d") << false << int(Qt::Key_D) << ctrl << QStringLiteral("\x04") << QByteArray("\x04");
    QTest::newRow("ctrl-i is tab") << false << int(Qt::Key_I) << ctrl << QStringLiteral("\t") << QByteArray("\t");
    QTest::newRow("ctrl-[ is escape") << false << int(Qt::Key_BracketLeft) << ctrl << QString() << QByteArray("\x1b");
    QTest::newRow("ctrl-space") << false << int(Qt::Key_Space) << ctrl << QString() << QByteArray(1, '\0');
    QTest::newRow("alt-x") << false << int(Qt::Key_X) << alt << QStringLiteral("x") << QByteArray("\x1bx");
    QTest::newRow("alt-x, no text") << false << int(Qt::Key_X) << alt << QString() << QByteArray("\x1bx");
    QTest::newRow("ctrl-alt-c") << false << int(Qt::Key_C) << (ctrl | alt) << QString() << QByteArray("\x1b\x03");
    QTest::newRow("letter") << false << int(Qt::Key_A) << none << QStringLiteral("a") << QByteArray("a");
    QTest::newRow("shifted letter") << false << int(Qt::Key_A) << shift << QStringLiteral("A") << QByteArray("A");
    QTest::newRow("non-ASCII text") << false << int(Qt::Key_unknown) << none << QStringLiteral("é中")
                                    << QByteArray("\xc3\xa9\xe4\xb8\xad");
}

void TestInput::keys()
{
    QFETCH(bool, appCursor);
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    Probe p;
    // CSI ?1h switches cursor keys to application mode before the key is sent.
    if (appCursor)
        p.term.write("\x1b[?1h");
    QCOMPARE(p.term.applicationCursorKeys(), appCursor);
    // sendKey() returns true for every row here, and the probe must then hold exactly the expected
    // bytes.
    QVERIFY(p.term.sendKey(key, Qt::KeyboardModifiers(mods), text));
    QCOMPARE(p.take(), expected);
}

void TestInput::mouseReporting()
{
    Probe p;
    QSignalSpy modes(&p.term, &TerminalEmulator::modesChanged);
    QCOMPARE(p.term.mouseMode(), TerminalEmulator::MouseMode::None);
    // With no mouse mode requested, a button press sends nothing.
    p.term.mouseButton(1, true);
    QCOMPARE(p.take(), QByteArray()); // not asked for: nothing is reported

    // ?1000h asks for click reports and ?1006h for the SGR encoding. Setting both in one write
    // fires modesChanged only once.
    p.term.write("\x1b[?1000h\x1b[?1006h");
    QCOMPARE(p.term.mouseMode(), TerminalEmulator::MouseMode::Click);
    QVERIFY(p.term.mouseReporting());
    QCOMPARE(modes.count(), 1);
    // mouseMove(4, 9) comes out as 10;5: each value plus one, with the second argument in the
    // first field. Button 1 is reported as 0, a press ends in M and a release in m.
    p.term.mouseMove(4, 9);
    p.term.mouseButton(1, true);
    p.term.mouseButton(1, false);
    QCOMPARE(p.take(), QByteArray("\x1b[<0;10;5M\x1b[<0;10;5m"));

    p.term.write("\x1b[?1002h");
    QCOMPARE(p.term.mouseMode(), TerminalEmulator::MouseMode::Drag);
    // Clearing 1002 leaves no mouse mode at all, even though 1000 had been set before, so
    // reporting turns off.
    p.term.write("\x1b[?1002l");
    QCOMPARE(p.term.mouseMode(), TerminalEmulator::MouseMode::None);
    QVERIFY(!p.term.mouseReporting());

    // Input method text goes out as UTF-8.
    p.term.sendText(QStringLiteral("你好"));
    QCOMPARE(p.take(), QStringLiteral("你好").toUtf8());
}

QTEST_GUILESS_MAIN(TestInput)
#include "tst_input.moc"
