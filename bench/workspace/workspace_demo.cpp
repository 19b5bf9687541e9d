// Shows the terminal workspace in a window: an empty page, a local tab and,
// when the test sshd's variables are set, an SSH tab with highlight rules and
// quick commands. With VELKOR_DEMO_SHOTS=<dir> it walks through a few steps
// and saves a picture of the window after each, then quits.
#include "app/Registry.h"
#include "app/ScriptedDialogs.h"
#include "session/MyTerm.h"
#include "settings/Appearance.h"
#include "store/HostStorage.h"
#include "terminal/TerminalDisplay.h"
#include "terminal/TerminalEmulator.h"
#include "workspace/CommandList.h"
#include "workspace/ItermLogic.h"
#include "workspace/ItermPage.h"
#include "workspace/MyTermView.h"
#include "workspace/SidePanel.h"
#include "ui/OverlayService.h"

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace {

// Runs its steps one after another on timers. Each delay counts from the end of the previous step,
// not from run(), so steps of 600, 0 and 2000 ms fire at about 600, 600 and 2600 ms. The timers
// capture this, so the object must live until the last step has fired.
struct Steps {
    QList<std::pair<int, std::function<void()>>> list;
    void add(int delayMs, std::function<void()> fn) { list.append({delayMs, std::move(fn)}); }
    void run(int i = 0)
    {
        if (i >= list.size())
            return;
        QTimer::singleShot(list[i].first, [this, i] {
            list[i].second();
            run(i + 1);
        });
    }
};

// Sends only key presses, no releases. A carriage return goes as Key_Return with text "\r". Every
// other character goes with key code 0 and the character as its text, so the receiver must act on
// the text.
void typeInto(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c == '\r' ? Qt::Key_Return : 0, Qt::NoModifier, c == '\r' ? QString("\r") : QString(c));
        QApplication::sendEvent(w, &press);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir data;
    // XDG_DATA_HOME and the host store both live in a temporary directory that is removed at exit,
    // so the rules and commands added below stay out of any existing data.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    Registry::instance().put<DialogService>(new ScriptedDialogs);
    auto *store = new HostStorage(data.filePath("store"));
    Registry::instance().put<HostStorage>(store);
    store->onInit();
    store->lightList.append(std::make_shared<HighlightItem>("1", "err", "error", "#F00"));
    store->lightList.append(std::make_shared<HighlightItem>("2", "ok", "\\bok\\b", "00FF15"));
    store->commandList.append(std::make_shared<Command>("磁盘占用", "df -h {[$path]}", 1));
    store->commandList.append(std::make_shared<Command>("List", "ls -la --color=always /usr/share | head -n 20 && echo a long statement that wraps over two lines at least", 0));
    store->commandList.append(std::make_shared<Command>("Uptime", "uptime", 0));

    ItermPage page;
    page.resize(1240, 800);
    page.setWindowTitle("Velkor workspace");
    page.show();
    ItermLogic *logic = page.logic();

    const QString shots = qEnvironmentVariable("VELKOR_DEMO_SHOTS");
    if (shots.isEmpty()) {
        // Without a shot directory, the demo opens one local tab and the window stays open for
        // use.
        logic->openTab(nullptr, true);
        return app.exec();
    }
    QDir().mkpath(shots);
    auto shot = [&page, shots](const QString &name) { page.grab().save(shots + "/" + name + ".png"); };
    // The SSH steps run only when the test sshd's port variable is set.
    const bool ssh = !qEnvironmentVariable("VELKOR_TEST_SSH_PORT").isEmpty();
    Steps steps;
    steps.add(600, [&] { shot("01-empty"); });
    steps.add(0, [&] {
        MyTerm *t = logic->openTab(nullptr, true);
        // This inner timer is outside the step chain. The command goes 800 ms after the tab opens,
        // while the next shot waits 2000 ms from the same point.
        QTimer::singleShot(800, [t] { t->terminal()->sendText("ls --color=always / ; echo 中文测试 error ok\r"); });
    });
    steps.add(2000, [&] { shot("02-local"); });
    if (ssh) {
        steps.add(0, [&] {
            auto a = std::make_shared<SSHAccount>(qEnvironmentVariable("VELKOR_TEST_SSH_HOST"),
                                                  qEnvironmentVariable("VELKOR_TEST_SSH_PORT").toInt(),
                                                  qEnvironmentVariable("VELKOR_TEST_SSH_USER"));
            a->password = qEnvironmentVariable("VELKOR_TEST_SSH_PASSWORD");
            a->name = QString("test-sshd");
            logic->openTab(a, false);
            // Seeds the session's currentDirectory with "/home", so the value printed after the cd
            // step shows whether it changed to /var/log.
            logic->state().sessionInfo.insert("test-sshd", QJsonObject{{"currentDirectory", "/home"},
                                                                       {"fileTranTaskString", "-"}});
        });
        steps.add(3000, [&] {
            MyTermView *v = page.view("test-sshd");
            v->sidePanel()->setPage(2);
            typeInto(v->display(), "echo an error line; echo ok; cd /var/log");
        });
        // Enter once the shell has echoed the line, as when a person types.
        steps.add(600, [&] { typeInto(page.view("test-sshd")->display(), "\r"); });
        steps.add(400, [&] { shot("03-ssh-before-highlight"); });
        steps.add(1800, [&] {
            shot("04-ssh-highlight-cd");
            qInfo() << "currentDirectory:"
                    << logic->state().sessionInfo.value("test-sshd").toObject().value("currentDirectory").toString();
        });
        steps.add(0, [&] {
            MyTermView *v = page.view("test-sshd");
            // Passes the first stored command only when the page contains a CommandList widget,
            // and null otherwise.
            v->openCommandSender(page.findChild<CommandList *>() ? store->commandList.at(0) : nullptr);
        });
        steps.add(800, [&] { shot("05-command-sender"); });
        steps.add(0, [&] {
            // Removes the most recent overlay, then switches the SSH view to focus mode for the
            // next shot.
            OverlayService::instance().removeLast();
            page.view("test-sshd")->toggleFocusMode();
        });
        steps.add(500, [&] { shot("06-focus-mode"); });
    }
    steps.add(0, [&] {
        // The new tab is then looked up by its title "Bash" for each command below.
        logic->addTermsTitle("Bash");
        logic->session("Bash")->terminal()->sendText("vim -u NONE -c 'set number' /etc/profile\r");
    });
    steps.add(2000, [&] { shot("07-vim"); });
    // Escape leaves insert mode and :q! quits vim without saving. htop then starts in the same
    // shell.
    steps.add(0, [&] { logic->session("Bash")->terminal()->sendText("\x1b:q!\rhtop\r"); });
    steps.add(2500, [&] { shot("08-htop"); });
    steps.add(0, [&] {
        // q leaves htop, and the app quits right after without waiting for it.
        logic->session("Bash")->terminal()->sendText("q");
        app.quit();
    });
    // Starts the first timer, so all steps run inside app.exec().
    steps.run();
    return app.exec();
}
