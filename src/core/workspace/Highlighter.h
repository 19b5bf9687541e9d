#pragma once

#include "records/HighlightItem.h"

#include <QList>

class TerminalEmulator;

namespace Highlighter {

// Applies the rules, in order, to every line of the terminal (scrollback and
// screen): each match of a rule's trimmed pattern (case-sensitive) gets the
// rule's colour as foreground and the default background. Later rules win
// where matches overlap. A rule whose pattern does not compile, or whose
// colour does not read, is skipped; an empty pattern colours nothing.
// Colours of an earlier pass are removed first, so a deleted or changed rule
// stops showing. Returns the number of matches coloured.
int apply(TerminalEmulator &terminal, const QList<HighlightItemPtr> &rules);

} // namespace Highlighter
