#pragma once

#include "records/HighlightItem.h"

#include <QList>

class TerminalEmulator;

namespace Highlighter {

// Applies the rules, in order, to every line of the terminal's current screen
// (scrollback and screen): each match of a rule's trimmed pattern
// (case-sensitive) gets the rule's colour as foreground and the default
// background. Later rules win where matches overlap. A rule whose pattern
// does not compile, or whose colour does not read, is skipped; an empty
// pattern colours nothing. A changed rule list removes all earlier colours
// first, so a deleted or changed rule stops showing.
//
// Passes are incremental: with the same rules, only lines written to (or
// recoloured by anyone else) since the previous pass over this screen are
// cleared and matched again; the others keep the colours they already have.
// Call it between writes to the terminal, never from inside one. Returns the
// number of matches coloured by this pass.
int apply(TerminalEmulator &terminal, const QList<HighlightItemPtr> &rules);

} // namespace Highlighter
