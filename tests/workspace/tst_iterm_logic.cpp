/*
 * Qt test cases for ItermLogic's tab handling: unique tab names through TabNames::unique, the
 * wanted name taken from an SSH account, the order of tabs on the strip, what closing a tab
 * selects and removes, and sending one command to every open tab. Cases that open tabs start real
 * local shells with openAll or openTab, and wait until each shell has printed output before they
 * inspect the state. Between cases, cleanup waits for every child process to be reaped and then
 * resets the Registry singleton, so no shells or registered services leak from one case into the
 * next. HOME points at a temporary directory for the whole run. Beside the tabs, each ItermLogic
 * here holds a view named "normal" that termViews counts but tabNames does not.
 */
#include "ChildProcesses.h"
#include "app/Registry.h"
#include "session/LocalPty.h"
#include "session/MyTerm.h"
#include "terminal/TerminalEmulator.h"
#include "workspace/ItermLogic.h"
#include "workspace/TabNames.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Returns true once any line of the emulator holds text, which these tests take as the sign that a
// shell printed its prompt; with zero lines it returns false.
bool hasOutput(const TerminalEmulator *t)
{
    for (int i = 0; i < t->lineCount(); ++i)
        if (!t->lineText(i).isEmpty())
            return true;
    return false;
}

// Opens local tabs (real shells) named by wanted names, in order, and waits
// until every shell has started (printed its prompt).
QStringList openAll(ItermLogic &logic, const QStringList &wanted)
{
    QStringList got;
    QList<MyTerm *> terms;
    for (const QString &w : wanted) {
        // openTab may give a name other than the wanted one (a second "Bash" becomes "Bash(1)"),
        // so the real name is read back from the new term.
        terms << logic.openTab(nullptr, w, true);
        got << terms.last()->tabName();
    }
    // The wait runs only after every tab is open, so the shells start side by side. A shell that
    // prints nothing within 10 s only raises a warning, and the caller's own checks then fail.
    for (MyTerm *t : terms) {
        if (!QTest::qWaitFor([t] { return hasOutput(t->terminal()); }, 10000))
            qWarning() << "no prompt from" << t->tabName();
    }
    return got;
}

// Gathers every byte the emulator passes to its output hook. The hook keeps a pointer to this
// object, so a Capture must outlive its term's use of the hook; in sendCommandToAll both live in
// the same scope.
struct Capture {
    QByteArray bytes;
    void attach(MyTerm *term)
    {
        term->terminal()->setOutputHook([this](const QByteArray &b) { bytes += b; });
    }
};

} // namespace

class TestItermLogic : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Shells start without the machine's own start-up files.
        QVERIFY(m_home.isValid());
        // This is set before any shell starts, so every child shell inherits the temporary HOME.
        qputenv("HOME", m_home.path().toUtf8());
    }
    void cleanup()
    {
        // Let the shells of closed tabs be reaped before the next case.
        QTRY_VERIFY_WITH_TIMEOUT(!hasChildProcesses(), 10000);
        // The reset runs only after the wait above, once no shell of the finished case is left.
        Registry::instance().reset();
    }

    void uniqueNames_data();
    void uniqueNames();
    void wantedNames();
    void openingOrder();
    void closing_data();
    void closing();
    void closingEndsShellAndInfo();
    void sendCommandToAll_data();
    void sendCommandToAll();
    void sendCommandToAllWithoutTabs();

private:
    QTemporaryDir m_home;
};

void TestItermLogic::uniqueNames_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("expected");
    // Rule shown by these rows: a free name is kept; otherwise the smallest n from 1 up with
    // "name(n)" free is used. For example, with web and web(2) taken, the result is web(1).
    QTest::newRow("free") << QStringList{"normal"} << "web" << "web";
    QTest::newRow("second") << QStringList{"normal", "web"} << "web" << "web(1)";
    QTest::newRow("third") << QStringList{"normal", "web", "web(1)"} << "web" << "web(2)";
    QTest::newRow("gap is filled") << QStringList{"normal", "web", "web(2)"} << "web" << "web(1)";
    QTest::newRow("(1) taken, name free") << QStringList{"normal", "web(1)"} << "web" << "web";
    // "normal" counts as taken even though the caller's predicate does not list it.
    QTest::newRow("placeholder reserved") << QStringList{"normal"} << "normal" << "normal(1)";
    // A wanted name that already ends in "(1)" is not parsed: the suffix is appended after it.
    QTest::newRow("numbered wanted") << QStringList{"normal", "a(1)"} << "a(1)" << "a(1)(1)";
}

void TestItermLogic::uniqueNames()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, wanted);
    QFETCH(QString, expected);
    // The lambda is the only way TabNames::unique learns which names are taken.
    QCOMPARE(TabNames::unique(wanted, [&](const QString &n) { return taken.contains(n); }), expected);
}

// wantedName returns the account's name when it is set and not empty, and the host otherwise.
// Passing true yields "Bash" whatever the account holds.
void TestItermLogic::wantedNames()
{
    auto named = std::make_shared<SSHAccount>("10.0.0.5", 22, "root");
    QCOMPARE(ItermLogic::wantedName(named, false), QString("10.0.0.5"));
    named->name = QString("web");
    QCOMPARE(ItermLogic::wantedName(named, false), QString("web"));
    named->name = QString();
    QCOMPARE(ItermLogic::wantedName(named, false), QString("10.0.0.5"));
    QCOMPARE(ItermLogic::wantedName(named, true), QString("Bash"));
}

void TestItermLogic::openingOrder()
{
    ItermLogic logic;
    QSignalSpy focus(&logic, &ItermLogic::focusRequested);
    QSignalSpy terminalPage(&logic, &ItermLogic::showTerminalRequested);
    // Three of the four wanted names are the same, so the names come back numbered in the order
    // the tabs were opened.
    const QStringList names = openAll(logic, {"Bash", "Bash", "Bash", "host"});
    QCOMPARE(names, (QStringList{"Bash", "Bash(1)", "Bash(2)", "host"}));
    // A new tab goes to the front and is selected.
    QCOMPARE(logic.state().tabNames.items(), (QList<QString>{"host", "Bash(2)", "Bash(1)", "Bash"}));
    // The tab opened last is current.
    QCOMPARE(logic.state().currentTab(), QString("host"));
    // focusRequested is emitted once per opened tab, and its first argument is the tab's name.
    QCOMPARE(focus.size(), 4);
    QCOMPARE(focus.last().at(0).toString(), QString("host"));
    QCOMPARE(terminalPage.size(), 4);
    // Five views for four tabs: the extra one is the "normal" view, which has no session.
    QCOMPARE(logic.state().termViews().size(), 5);
    QVERIFY(logic.state().termViews().contains("normal"));
    QVERIFY(logic.session("normal") == nullptr);
    QCOMPARE(logic.session("Bash(1)")->tabName(), QString("Bash(1)"));
    // Every session points at the one sessionInfo owned by the state; the check compares pointers.
    QCOMPARE(logic.session("Bash(1)")->sessionInfo(), &logic.state().sessionInfo);

    // Selecting an existing tab keeps the strip order.
    logic.addTermsTitle("Bash(1)");
    // addTermsTitle on a name that is already open only selects that tab, without moving it.
    QCOMPARE(logic.state().tabNames.items(), (QList<QString>{"host", "Bash(2)", "Bash(1)", "Bash"}));
    QCOMPARE(logic.state().currentTab(), QString("Bash(1)"));
}

void TestItermLogic::closing_data()
{
    // Tabs are opened as a, b, c, d, e: the strip reads e d c b a.
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QStringList>("tabsAfter");
    QTest::addColumn<QString>("currentAfter");
    // Closing the front tab makes the new front tab current, even when another tab (b in the next
    // row) was selected.
    QTest::newRow("first, selected") << "e" << "e" << QStringList{"d", "c", "b", "a"} << "d";
    QTest::newRow("first, unselected") << "b" << "e" << QStringList{"d", "c", "b", "a"} << "d";
    // Closing the tab at index i otherwise selects the tab before it on the strip, whatever was
    // selected: closing a at index 4 gives b, and closing b at index 3 gives c.
    QTest::newRow("last") << "e" << "a" << QStringList{"e", "d", "c", "b"} << "b";
    QTest::newRow("unselected at position 3") << "e" << "b" << QStringList{"e", "d", "c", "a"} << "c";
    // A name with no tab, and the "normal" view itself, change nothing, and the selection stays.
    QTest::newRow("unknown name") << "c" << "zz" << QStringList{"e", "d", "c", "b", "a"} << "c";
    QTest::newRow("placeholder") << "c" << "normal" << QStringList{"e", "d", "c", "b", "a"} << "c";
}

void TestItermLogic::closing()
{
    QFETCH(QString, selected);
    QFETCH(QString, close);
    QFETCH(QStringList, tabsAfter);
    QFETCH(QString, currentAfter);
    ItermLogic logic;
    openAll(logic, {"a", "b", "c", "d", "e"});
    logic.addTermsTitle(selected);
    logic.closeTerm(close);
    QCOMPARE(logic.state().tabNames.items(), QList<QString>(tabsAfter));
    QCOMPARE(logic.state().currentTab(), currentAfter);
    // The +1 is the "normal" view, which is never removed.
    QCOMPARE(logic.state().termViews().size(), tabsAfter.size() + 1);
    // The session exists after the call exactly when the name was not removed.
    QCOMPARE(logic.session(close) != nullptr, tabsAfter.contains(close));
}

void TestItermLogic::closingEndsShellAndInfo()
{
    ItermLogic logic;
    MyTerm *term = logic.openTab(nullptr, "Bash", true);
    // The pid is read only after the pty runs and the shell has printed something, so it belongs
    // to a started shell.
    QTRY_VERIFY(term->pty() && term->pty()->isRunning() && hasOutput(term->terminal()));
    const pid_t pid = term->pty()->pid();
    // A side-panel feature made an entry for this tab.
    logic.state().sessionInfo.insert("Bash", QJsonObject{{"tapIndex", 2}});
    // The spy is created after the tab is open, so it counts only what the close does.
    QSignalSpy tabs(&logic.state().tabNames, &Observable::changed);

    logic.closeTerm("Bash");
    QVERIFY(logic.state().tabNames.isEmpty());
    QCOMPARE(logic.state().currentTab(), QString("normal"));
    // With no tab left, the current tab falls back to "normal", the only view remaining.
    QCOMPARE(logic.state().termViews().keys(), QList<QString>{"normal"});
    QVERIFY(!logic.state().sessionInfo.contains("Bash"));
    // Removing the tab and changing the selection emit changed only once.
    QCOMPARE(tabs.size(), 1);
    // The shell process ends with its tab.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 10000);

    // A new tab may take the name again and starts without the old entry.
    MyTerm *again = logic.openTab(nullptr, true);
    // This two-argument openTab call yields "Bash", the name the close freed.
    QCOMPARE(again->tabName(), QString("Bash"));
    QTRY_VERIFY(hasOutput(again->terminal()));
    // The sessionInfo entry that closing removed is not brought back.
    QVERIFY(!logic.state().sessionInfo.contains("Bash"));
}

void TestItermLogic::sendCommandToAll_data()
{
    QTest::addColumn<bool>("bracketed");
    QTest::addColumn<QByteArray>("expected");
    // Plain mode sends the command and a carriage return. With bracketed paste on, the same bytes
    // are wrapped in the paste start and end markers, with the CR inside them.
    QTest::newRow("plain") << false << QByteArray("ls -la\r");
    QTest::newRow("bracketed paste") << true << QByteArray("\x1b[200~ls -la\r\x1b[201~");
}

void TestItermLogic::sendCommandToAll()
{
    QFETCH(bool, bracketed);
    QFETCH(QByteArray, expected);
    ItermLogic logic;
    // The hooks are attached only after openAll returns, so nothing the emulators sent while the
    // shells started ends up in the compared bytes.
    openAll(logic, {"one", "two"});
    Capture one, two;
    one.attach(logic.session("one"));
    two.attach(logic.session("two"));
    for (const char *name : {"one", "two"}) {
        TerminalEmulator *t = logic.session(name)->terminal();
        // bash's line editor switches bracketed paste on at its prompt; a
        // program that does not use it switches it off.
        QTRY_VERIFY(t->bracketedPaste());
        // Writing this into the emulator acts as if the running program had printed it.
        if (!bracketed)
            t->write("\x1b[?2004l");
        QCOMPARE(t->bracketedPaste(), bracketed);
    }
    // One call reaches both tabs. Exact equality also proves nothing else was sent.
    logic.sendCommandToAll("ls -la");
    QCOMPARE(one.bytes, expected);
    QCOMPARE(two.bytes, expected);
}

// With no tab open, sendCommandToAll creates no tab and emits no changed signal.
void TestItermLogic::sendCommandToAllWithoutTabs()
{
    ItermLogic logic;
    QSignalSpy any(&logic.state().tabNames, &Observable::changed);
    logic.sendCommandToAll("ls");
    QVERIFY(logic.state().tabNames.isEmpty());
    QCOMPARE(any.size(), 0);
}

QTEST_GUILESS_MAIN(TestItermLogic)
#include "tst_iterm_logic.moc"
