// A local shell in a terminal display, for looking at the drawing by hand.
//   term_demo [COMMAND...]
// Each COMMAND is typed into the shell (followed by Enter) one second after
// the previous one. With TERM_DEMO_SHOT=FILE the window is saved to FILE
// TERM_DEMO_SHOT_MS (default 3000) milliseconds after the last command and
// the program ends. A COMMAND "drag:C0,R0,C1,R1" drags the mouse from cell
// boundary (C0, R0) to (C1, R1) of the visible rows instead.
#include "app/Registry.h"
#include "app/ScriptedDialogs.h"
#include "session/MyTerm.h"
#include "terminal/TerminalDisplay.h"
#include "terminal/TerminalEmulator.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Registry::instance().put<DialogService>(new ScriptedDialogs);

    MyTerm term(MyTerm::localAccount(), QStringLiteral("Bash"), true);
    TerminalDisplay display(term.terminal());
    display.resize(qEnvironmentVariableIntValue("TERM_DEMO_WIDTH") ?: 1000,
                   qEnvironmentVariableIntValue("TERM_DEMO_HEIGHT") ?: 640);
    display.setWindowTitle(QStringLiteral("term_demo"));
    display.show();
    display.setFocus();

    const QStringList commands = app.arguments().mid(1);
    int delay = 1000;
    for (const QString &c : commands) {
        QTimer::singleShot(delay, &display, [&term, &display, c] {
            if (c.startsWith(QLatin1String("drag:"))) {
                const QStringList n = c.mid(5).split(QLatin1Char(','));
                auto at = [&](int i) {
                    return QPointF(TerminalDisplay::Margins.left() + n.value(i).toInt() * display.cellWidth(),
                                   TerminalDisplay::Margins.top() + (n.value(i + 1).toInt() + 0.5) * display.lineHeight());
                };
                auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButton b, Qt::MouseButtons bs) {
                    QMouseEvent e(type, pos, display.mapToGlobal(pos), b, bs, Qt::NoModifier);
                    QApplication::sendEvent(&display, &e);
                };
                send(QEvent::MouseButtonPress, at(0), Qt::LeftButton, Qt::LeftButton);
                send(QEvent::MouseMove, at(2), Qt::NoButton, Qt::LeftButton);
                send(QEvent::MouseButtonRelease, at(2), Qt::LeftButton, Qt::NoButton);
            } else if (c.startsWith(QLatin1String("key:")))
                term.terminal()->sendText(c.mid(4).replace(QLatin1String("\\e"), QStringLiteral("\x1b")).replace(QLatin1String("\\r"), QStringLiteral("\r")));
            else
                term.terminal()->sendText(c + QLatin1Char('\r'));
        });
        delay += 1000;
    }
    const QString shot = qEnvironmentVariable("TERM_DEMO_SHOT");
    if (!shot.isEmpty()) {
        const int after = qEnvironmentVariableIntValue("TERM_DEMO_SHOT_MS") ?: 3000;
        QTimer::singleShot(delay + after, &display, [&] {
            display.grab().save(shot);
            app.quit();
        });
    }
    return app.exec();
}
