/*
 * Tests the workspace widgets built on ItermLogic and ItermPage: the tab strip, the empty page and
 * its animation, the terminal toolbar, the side panel's drag handle and focus mode, and the
 * command sender. Local tabs start real shells, so Recorder waits for their first output before
 * recording the bytes sent to the host. cleanup waits for those shells to exit before it resets
 * the Registry. initTestCase points XDG_DATA_HOME and HOME at a temporary directory and selects
 * the zh_CN locale that the tooltip checks expect.
 */
#include "../workspace/ChildProcesses.h"
#include "app/I18n.h"
#include "app/Registry.h"
#include "app/ScriptedDialogs.h"
#include "commands/CommandEditor.h"
#include "commands/CommandSender.h"
#include "session/MyTerm.h"
#include "settings/Appearance.h"
#include "store/HostStorage.h"
#include "terminal/TerminalDisplay.h"
#include "terminal/TerminalEmulator.h"
#include "ui/OverlayService.h"
#include "workspace/CommandList.h"
#include "workspace/DragHandle.h"
#include "workspace/EmptyPage.h"
#include "workspace/ItermLogic.h"
#include "workspace/ItermPage.h"
#include "workspace/LottiePlayer.h"
#include "workspace/MyTermView.h"
#include "workspace/SidePanel.h"
#include "workspace/TabStrip.h"
#include "workspace/TermToolbar.h"
#include "workspace/TermsTitle.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Scans every line the emulator holds, scrollback included, and returns true once any line has
// text, which here means the shell has printed something.
bool hasOutput(const TerminalEmulator *t)
{
    for (int i = 0; i < t->lineCount(); ++i)
        if (!t->lineText(i).isEmpty())
            return true;
    return false;
}

// A session whose output hook records what would go to the host.
struct Recorder {
    QByteArray bytes;
    // Waits up to 10 s for that first output, then replaces the output hook, so only bytes sent
    // afterwards are recorded.
    void attach(MyTerm *t)
    {
        QVERIFY(QTest::qWaitFor([t] { return hasOutput(t->terminal()); }, 10000));
        t->terminal()->setOutputHook([this](const QByteArray &b) { bytes += b; });
        // bash turns bracketed paste on at its prompt; these checks want plain input.
        t->terminal()->write("\x1b[?2004l");
    }
};

// An SSH account on a port nobody listens on: the session fails to connect
// at once and stays an SSH tab with a side panel.
SSHAccountPtr deadSshAccount()
{
    return std::make_shared<SSHAccount>("127.0.0.1", 9, "nobody");
}

QColor pixelAt(QWidget *w, QPoint p)
{
    // grab() returns a pixmap in device pixels, so the logical point is scaled by the device pixel
    // ratio.
    return w->grab().toImage().pixelColor(p * w->devicePixelRatioF());
}

} // namespace

class TestWorkspaceWidgets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void tabStripDrawsSelectedReversed();
    void emptyPageAndAnimation();
    void toolbarButtons();
    void dragHandleBounds_data();
    void dragHandleBounds();
    void focusModeAndLocalTab();
    void commandSenderSendsToOneOrAll_data();
    void commandSenderSendsToOneOrAll();

private:
    // Holds the data and home directory for the whole run; QTemporaryDir removes it when the test
    // object is destroyed.
    QTemporaryDir m_data;
    // Only commandSenderSendsToOneOrAll sets this, and cleanup clears it.
    HostStorage *m_store = nullptr;
};

void TestWorkspaceWidgets::initTestCase()
{
    QVERIFY(m_data.isValid());
    qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
    // Shells start without the machine's own start-up files.
    qputenv("HOME", m_data.path().toUtf8());
    I18n::instance().setLocale("zh_CN");
}

void TestWorkspaceWidgets::cleanup()
{
    // Let the shells of closed tabs be reaped before the next case.
    QTRY_VERIFY_WITH_TIMEOUT(!hasChildProcesses(), 10000);
    // Services put into the Registry by one case are dropped, so the next case starts without
    // them.
    Registry::instance().reset();
    m_store = nullptr;
}

void TestWorkspaceWidgets::tabStripDrawsSelectedReversed()
{
    ItermLogic logic;
    ItermPage page(&logic, nullptr);
    page.resize(900, 600);
    page.show();
    logic.openTab(nullptr, "one", true);
    logic.openTab(nullptr, "two", true);
    QCOMPARE(page.tabStrip()->titles().size(), 2);
    TermsTitle *one = page.tabStrip()->title("one");
    TermsTitle *two = page.tabStrip()->title("two");
    QVERIFY(two->isSelected() && !one->isSelected());
    QVERIFY(two->x() < one->x()); // the new tab is first

    const QColor bg = QColor::fromRgba(Appearance::instance().terminalTheme().background);
    const QColor fg = QColor::fromRgba(Appearance::instance().terminalTheme().foreground);
    // The selected title swaps the theme colours: the fill is the foreground and the text is the
    // background.
    QCOMPARE(two->fillColor(), fg);
    QCOMPARE(two->textColor(), bg);
    QCOMPARE(one->textColor(), fg);
    // The unselected fill is the background at 80 % of its lightness, within one 8-bit step.
    QVERIFY(std::abs(one->fillColor().lightnessF() - bg.lightnessF() * 0.8f) < 1.0f / 255);
    // As painted: the middle of the left padding shows the fill.
    QCOMPARE(pixelAt(two, QPoint(4, two->height() / 2)).rgb(), fg.rgb());
    QCOMPARE(pixelAt(one, QPoint(4, one->height() / 2)).rgb(), one->fillColor().rgb());

    // A click selects; a click on the close mark closes.
    QTest::mouseClick(one, Qt::LeftButton, {}, QPoint(6, one->height() / 2));
    QCOMPARE(logic.state().currentTab(), QString("one"));
    QTRY_VERIFY(page.tabStrip()->title("one")->isSelected());
    QCOMPARE(page.currentWidget(), page.view("one"));
    TermsTitle *t = page.tabStrip()->title("two");
    // Clicking the centre of the close rectangle removes the tab from the state and then removes
    // its view.
    QTest::mouseClick(t, Qt::LeftButton, {}, t->closeRect().center());
    QTRY_COMPARE(logic.state().tabNames.items(), QList<QString>{"one"});
    QTRY_VERIFY(page.view("two") == nullptr);

    // Many tabs wrap onto a second line, keeping 100 px free on the right.
    for (int i = 0; i < 12; ++i)
        logic.openTab(nullptr, "a rather long tab name", true);
    const auto titles = page.tabStrip()->titles();
    int lines = 0, lastY = -1;
    for (TermsTitle *title : titles) {
        // Every title must end left of the strip reserved on the right.
        QVERIFY(title->geometry().right() < page.tabStrip()->width() - TabStrip::RightReserve);
        // Each new y value marks a new line of titles.
        if (title->y() != lastY)
            ++lines, lastY = title->y();
    }
    QVERIFY(lines >= 2);
}

void TestWorkspaceWidgets::emptyPageAndAnimation()
{
    ItermLogic logic;
    ItermPage page(&logic, nullptr);
    page.resize(900, 600);
    page.show();
    // With no tabs open, the page shows the empty page.
    QCOMPARE(page.currentWidget(), page.emptyPage());
    LottiePlayer *player = page.emptyPage()->animation();
    QVERIFY(player->isLoaded());
    QVERIFY(player->frameCount() > 1);
    QVERIFY(player->isPlaying());
    // Two frames differ (it moves) and draw something.
    const QImage a = player->renderFrame(0, {120, 120}), b = player->renderFrame(player->frameCount() / 3, {120, 120});
    QVERIFY(a != b);
    QVERIFY(a.pixelColor(60, 60).alpha() > 0);

    QSignalSpy hosts(&logic, &ItermLogic::showHostsRequested);
    // The connect button asks the logic to show the hosts, exactly once.
    QTest::mouseClick(page.emptyPage()->connectButton(), Qt::LeftButton);
    QCOMPARE(hosts.size(), 1);

    logic.openTab(nullptr, true);
    QVERIFY(page.currentWidget() != page.emptyPage());
    // Once a tab covers the empty page, the animation stops. Closing "Bash", the name the local
    // tab gets here, brings the empty page back.
    QVERIFY(!player->isPlaying());
    logic.closeTerm("Bash");
    QCOMPARE(page.currentWidget(), page.emptyPage());
}

void TestWorkspaceWidgets::toolbarButtons()
{
    ItermLogic logic;
    ItermPage page(&logic, nullptr);
    page.resize(900, 600);
    page.show();
    MyTerm *term = logic.openTab(nullptr, true);
    MyTermView *view = page.view("Bash");
    Recorder rec;
    rec.attach(term);
    TermToolbar *bar = view->toolbar();
    QCOMPARE(bar->copyButton()->toolTip(), QString("复制"));
    QCOMPARE(bar->pasteButton()->toolTip(), QString("粘贴"));
    QCOMPARE(bar->reconnectButton()->toolTip(), QString("重新连接"));
    QCOMPARE(bar->focusButton()->toolTip(), QString("专注模式"));

    // Copy takes the selection.
    term->terminal()->write("\r\nhello clipboard\r\n");
    // The written text ends with a newline, so it sits one row above the cursor; adding
    // firstScreenLine turns that screen row into a buffer line index.
    const int line = term->terminal()->firstScreenLine() + term->terminal()->cursorPosition().y() - 1;
    QTRY_COMPARE(term->terminal()->lineText(line), QString("hello clipboard"));
    // Selects columns 0 to 5 of that line, which is the word "hello".
    view->display()->select(line, 0, line, 5);
    QTest::mouseClick(bar->copyButton(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("hello"));

    // Paste sends the clipboard; an empty clipboard sends nothing.
    QGuiApplication::clipboard()->setText("echo pasted\n");
    QTest::mouseClick(bar->pasteButton(), Qt::LeftButton);
    // The trailing newline is sent as a carriage return.
    QCOMPARE(rec.bytes, QByteArray("echo pasted\r"));
    rec.bytes.clear();
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(bar->pasteButton(), Qt::LeftButton);
    QCOMPARE(rec.bytes, QByteArray());

    // Reconnect: an SSH tab runs its connect sequence again.
    MyTerm *ssh = logic.openTab(deadSshAccount(), false);
    // connectFinished is emitted after the first failed attempt and again after the reconnect, two
    // times in all.
    QSignalSpy finished(ssh, &MyTerm::connectFinished);
    QVERIFY(finished.wait(10000));
    QTest::mouseClick(page.view(ssh->tabName())->toolbar()->reconnectButton(), Qt::LeftButton);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.size(), 2);

    // Focus mode toggles the side panel of the SSH tab.
    MyTermView *sshView = page.view(ssh->tabName());
    QVERIFY(sshView->sidePanel());
    QTest::mouseClick(sshView->toolbar()->focusButton(), Qt::LeftButton);
    // Focus mode is kept in the view state, and it removes the side panel.
    QVERIFY(sshView->state().focusMode());
    QVERIFY(!sshView->sidePanel());
}

void TestWorkspaceWidgets::dragHandleBounds_data()
{
    QTest::addColumn<int>("dragX");
    QTest::addColumn<double>("width");
    // The panel starts at 315 px. Moving the handle left widens it by the same amount (315 + 60 =
    // 375), moving it right narrows it (315 - 100 = 215), and the width is held between 100 and
    // 500.
    QTest::newRow("left widens") << -60 << 375.0;
    QTest::newRow("right narrows") << 100 << 215.0;
    QTest::newRow("far left stops at 500") << -400 << 500.0;
    QTest::newRow("far right stops at 100") << 600 << 100.0;
}

void TestWorkspaceWidgets::dragHandleBounds()
{
    QFETCH(int, dragX);
    QFETCH(double, width);
    ItermLogic logic;
    ItermPage page(&logic, nullptr);
    page.resize(1300, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    MyTerm *term = logic.openTab(deadSshAccount(), false);
    MyTermView *view = page.view(term->tabName());
    // The side panel has this width before any drag.
    QCOMPARE(view->state().sidePanelWidth(), 315.0);
    DragHandle *handle = view->dragHandle();
    QVERIFY(handle->isVisible());
    const QPoint start(7, 100);
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    // In steps, as a pointer moves.
    const int steps = 4;
    for (int i = 1; i <= steps; ++i) {
        // The moves use integer positions at one quarter, one half, three quarters and all of
        // dragX; for -60 the x values are -8, -23, -38 and -53.
        QMouseEvent move(QEvent::MouseMove, QPointF(start.x() + dragX * i / steps, 100),
                         handle->mapToGlobal(QPointF(start.x() + dragX * i / steps, 100)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
    }
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(dragX, 0));
    // Both the stored width and the panel widget's width must match the expected value.
    QCOMPARE(view->state().sidePanelWidth(), width);
    QCOMPARE(view->sidePanel()->width(), int(width));
}

void TestWorkspaceWidgets::focusModeAndLocalTab()
{
    ItermLogic logic;
    ItermPage page(&logic, nullptr);
    page.resize(1100, 600);
    page.show();
    MyTerm *local = logic.openTab(nullptr, true);
    // A local tab has no side panel, and its drag handle is hidden.
    QVERIFY(!page.view(local->tabName())->sidePanel());
    QVERIFY(!page.view(local->tabName())->dragHandle()->isVisible());

    MyTerm *ssh = logic.openTab(deadSshAccount(), false);
    MyTermView *view = page.view(ssh->tabName());
    // The page choice lives in the information entry and survives focus mode.
    logic.state().sessionInfo.insert(ssh->tabName(), QJsonObject{{"fileTranTaskString", "up 3/5"}});
    // The inserted object holds only the transfer text, and the -1 default would reveal a missing
    // key. Reading 0 therefore means tapIndex was added to the entry after the insert.
    QCOMPARE(logic.state().sessionInfo.value(ssh->tabName()).toObject().value("tapIndex").toInt(-1), 0);
    // The side panel's status line shows the transfer text from that entry.
    QCOMPARE(view->sidePanel()->statusLine()->text(), QString("up 3/5"));
    view->sidePanel()->setPage(2);
    // Changing the page writes the new index back into the entry.
    QCOMPARE(logic.state().sessionInfo.value(ssh->tabName()).toObject().value("tapIndex").toInt(), 2);
    view->toggleFocusMode();
    QVERIFY(!view->sidePanel());
    view->toggleFocusMode();
    QVERIFY(view->sidePanel());
    // Focus mode drops the panel; leaving it builds a new panel that opens on the stored page 2.
    QCOMPARE(view->sidePanel()->currentPage(), 2);
    QVERIFY(view->dragHandle()->isVisible());
}

void TestWorkspaceWidgets::commandSenderSendsToOneOrAll_data()
{
    QTest::addColumn<bool>("toAll");
    QTest::newRow("this terminal") << false;
    QTest::newRow("all terminals") << true;
}

void TestWorkspaceWidgets::commandSenderSendsToOneOrAll()
{
    QFETCH(bool, toAll);
    // ScriptedDialogs is installed as the DialogService, and HostStorage keeps its files inside
    // the temporary directory.
    Registry::instance().put<DialogService>(new ScriptedDialogs);
    m_store = new HostStorage(m_data.filePath("store"));
    Registry::instance().put<HostStorage>(m_store);
    m_store->onInit();
    // Of the two commands, "disk" holds one {[$path]} placeholder, which gives the sender one
    // input.
    m_store->commandList.append(std::make_shared<Command>("disk", "df -h {[$path]}", 1));
    m_store->commandList.append(std::make_shared<Command>("up", "uptime", 0));

    ItermLogic logic;
    ItermPage page(&logic, m_store);
    page.resize(1300, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    MyTerm *local = logic.openTab(nullptr, true);
    MyTerm *ssh = logic.openTab(deadSshAccount(), false);
    Recorder localRec, sshRec;
    localRec.attach(local);
    // The SSH tab has no connection: record what it would send.
    ssh->terminal()->setOutputHook([&sshRec](const QByteArray &b) { sshRec.bytes += b; });

    MyTermView *view = page.view(ssh->tabName());
    // Page 2 of the side panel holds the command list. The list must have both rows laid out
    // before a row can be clicked.
    view->sidePanel()->setPage(2);
    CommandList *list = view->sidePanel()->commandList();
    QTRY_COMPARE(list->rowCount(), 2);
    QTRY_VERIFY(list->rowRect(0).height() > 0);
    // Hover marks the row under the pointer.
    QMouseEvent move(QEvent::MouseMove, QPointF(list->rowRect(1).center()),
                     list->mapToGlobal(QPointF(list->rowRect(1).center())), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list, &move);
    QCOMPARE(list->hoverIndex(), 1);

    // Clicking row 0, "disk", opens the sender as a single overlay entry.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(0).center());
    QTRY_COMPARE(OverlayService::instance().entries().size(), 1);
    auto *sender = page.findChild<CommandSender *>();
    QVERIFY(sender);
    QCOMPARE(sender->size(), QSize(320, 450));
    QCOMPARE(sender->paramInputs().size(), 1);
    QTest::keyClicks(sender->paramInputs().first(), "/var");
    // Typing /var fills the placeholder and completes the command.
    QCOMPARE(sender->command(), QString("df -h /var"));

    // Send current reaches only the SSH tab; send all also reaches the local shell. In both cases
    // the overlay closes afterwards.
    QTest::mouseClick(toAll ? sender->sendAllButton() : sender->sendCurrentButton(), Qt::LeftButton);
    QCOMPARE(sshRec.bytes, QByteArray("df -h /var\r"));
    QCOMPARE(localRec.bytes, toAll ? QByteArray("df -h /var\r") : QByteArray());
    QTRY_COMPARE(OverlayService::instance().entries().size(), 0);
}

QTEST_MAIN(TestWorkspaceWidgets)
#include "tst_workspace_widgets.moc"
