// Measures a terminal session against the test sshd.
//   bench_session shell-output FILE BYTES   -> prints seconds for `cat FILE` to reach the screen
//   bench_session ctrl-c TRIES              -> prints the median milliseconds from Ctrl-C to the prompt
// Login from VELKOR_TEST_SSH_HOST/PORT/USER/PASSWORD.
#include "app/Registry.h"
#include "app/ScriptedDialogs.h"
#include "session/MyTerm.h"
#include "terminal/TerminalEmulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Set as the shell's PS1 below, so a visible prompt can be found by scanning the screen text for
// this string.
const QString kPrompt = QStringLiteral("VK-BENCH-PROMPT>");

// Scans only the rows of the current screen, starting at firstScreenLine(), so text that has
// scrolled into the history no longer counts as shown.
bool screenHas(const TerminalEmulator *t, const QString &marker)
{
    for (int r = 0; r < t->rows(); ++r)
        if (t->lineText(t->firstScreenLine() + r).contains(marker))
            return true;
    return false;
}

// Resumes when the marker shows on the screen (checked after each batch of output).
QCoro::Task<bool> waitForScreen(MyTerm *term, QString marker, int timeoutMs)
{
    // The timeout covers the whole wait, because each pass recomputes what is left: with 10000 ms
    // and 9990 ms already spent, the next wait lasts at most 10 ms. The screen is checked before
    // any wait, so a marker that is already shown returns true at once.
    QElapsedTimer clock;
    clock.start();
    while (!screenHas(term->terminal(), marker)) {
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0)
            co_return false;
        // Resumes on the next changed signal or when the remaining time runs out, and the loop
        // then checks the screen again.
        co_await qCoro(term, &MyTerm::changed, std::chrono::milliseconds(left));
    }
    co_return true;
}

QCoro::Task<int> run(QStringList args)
{
    auto account = std::make_shared<SSHAccount>(qEnvironmentVariable("VELKOR_TEST_SSH_HOST", "127.0.0.1"),
                                                 qEnvironmentVariableIntValue("VELKOR_TEST_SSH_PORT"),
                                                 qEnvironmentVariable("VELKOR_TEST_SSH_USER"));
    account->password = qEnvironmentVariable("VELKOR_TEST_SSH_PASSWORD");
    MyTerm term(account, QStringLiteral("bench"), false);
    // ok is empty when 20 s pass without connectFinished and holds false when the signal reports
    // failure; in both cases the run ends with code 1.
    const auto ok = co_await qCoro(&term, &MyTerm::connectFinished, std::chrono::seconds(20));
    if (!ok || !*ok) {
        std::fprintf(stderr, "connect failed\n");
        co_return 1;
    }
    TerminalEmulator *t = term.terminal();
    // stty -echo stops the terminal from echoing the commands typed later, so the markers looked
    // for below come from command output.
    t->sendText(QStringLiteral("PS1='%1 '; stty -echo\r").arg(kPrompt));
    if (!co_await waitForScreen(&term, kPrompt, 10000))
        co_return 1;

    if (args.value(0) == QLatin1String("shell-output")) {
        const QString file = args.value(1);
        QElapsedTimer clock;
        clock.start();
        // The marker is built by shell arithmetic. The typed text contains DONE-$((3*5))-MARK, and
        // only the echo prints DONE-15-MARK, so the measured time includes the whole cat.
        t->sendText(QStringLiteral("cat '%1'; echo DONE-$((3*5))-MARK\r").arg(file));
        if (!co_await waitForScreen(&term, QStringLiteral("DONE-15-MARK"), 600000))
            co_return 1;
        std::printf("%.3f\n", clock.nsecsElapsed() / 1e9);
        co_return 0;
    }
    if (args.value(0) == QLatin1String("ctrl-c")) {
        // A missing, zero or negative count still gives one try.
        const int tries = qMax(1, args.value(1).toInt());
        QList<double> times;
        for (int i = 0; i < tries; ++i) {
            t->sendText(QStringLiteral("clear; cat /dev/urandom | base64\r"));
            // The pause lets the flood cover the screen. If the prompt were still visible, the
            // wait after Ctrl-C would end at once, so the run fails here instead.
            co_await QCoro::sleepFor(std::chrono::milliseconds(1500));
            if (screenHas(t, kPrompt)) {
                std::fprintf(stderr, "prompt still visible during the flood\n");
                co_return 1;
            }
            QElapsedTimer clock;
            clock.start();
            // Character 3 is what Ctrl-C sends, and the time runs until the new prompt is shown.
            t->sendText(QString(QChar(3)));
            if (!co_await waitForScreen(&term, kPrompt, 60000))
                co_return 1;
            times << clock.nsecsElapsed() / 1e6;
            co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        }
        // The median comes from sorting and taking index size/2. With 4 tries that is the third
        // smallest, the upper of the two middle values.
        std::sort(times.begin(), times.end());
        std::printf("%.1f\n", times.at(times.size() / 2));
        co_return 0;
    }
    // Any other mode ends with code 2.
    co_return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // XDG_DATA_HOME points into a temporary directory that is removed when main returns, so the
    // run leaves no data behind.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    Registry::instance().put<DialogService>(new ScriptedDialogs);
    int code = 1;
    // The zero timer starts the coroutine once app.exec() runs the event loop. The coroutine
    // stores run's result in code and ends the loop with it, and main then returns that value.
    QTimer::singleShot(0, [&] {
        [](int &code) -> QCoro::Task<void> {
            code = co_await run(QCoreApplication::arguments().mid(1));
            QCoreApplication::exit(code);
        }(code);
    });
    app.exec();
    return code;
}
