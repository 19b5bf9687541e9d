#pragma once

#include "terminal/TerminalDisplay.h"
#include "terminal/TerminalEmulator.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <memory>

// A terminal emulator shown in a display of a known size; everything the
// terminal sends to the host is collected in `sent`.
struct DisplayFixture {
    explicit DisplayFixture(QSize size = QSize(700, 450))
    {
        term = std::make_unique<TerminalEmulator>(80, 24, 1000);
        term->setOutputHook([this](const QByteArray &bytes) { sent += bytes; });
        display = std::make_unique<TerminalDisplay>(term.get());
        display->resize(size);
        display->show();
        display->activateWindow();
        display->setFocus();
        QTest::qWaitForWindowExposed(display.get());
    }

    // Widget position of a cell boundary (column 0..cols) on a visible row,
    // half way down the row.
    QPointF at(int col, int row) const
    {
        return {TerminalDisplay::Margins.left() + col * display->cellWidth() + 0.2,
                TerminalDisplay::Margins.top() + (row + 0.5) * display->lineHeight()};
    }

    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = {})
    {
        QMouseEvent e(type, pos, display->mapToGlobal(pos), button, buttons, mods);
        QApplication::sendEvent(display.get(), &e);
    }
    void drag(QPointF from, QPointF to)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    void click(QPointF pos, Qt::MouseButton button)
    {
        mouse(QEvent::MouseButtonPress, pos, button, button);
        mouse(QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
    }

    std::unique_ptr<TerminalEmulator> term;
    std::unique_ptr<TerminalDisplay> display;
    QByteArray sent;
};
