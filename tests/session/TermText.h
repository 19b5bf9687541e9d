#pragma once

#include "terminal/TerminalEmulator.h"

#include <QString>

// The whole buffer of an emulator (scrollback and screen) as text: one line
// per row, rows continued by wrapping joined to the row before.
inline QString termText(const TerminalEmulator *t)
{
    QString out;
    for (int i = 0; i < t->lineCount(); ++i) {
        if (i && !t->line(i).wrapped())
            out += QLatin1Char('\n');
        out += t->lineText(i);
    }
    return out;
}
