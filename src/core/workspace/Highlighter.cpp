#include "workspace/Highlighter.h"

#include "app/Log.h"
#include "terminal/TerminalEmulator.h"
#include "workspace/HighlightColor.h"

#include <QRegularExpression>

namespace Highlighter {

int apply(TerminalEmulator &terminal, const QList<HighlightItemPtr> &rules)
{
    terminal.clearHighlights();
    int matches = 0;
    for (const HighlightItemPtr &rule : rules) {
        if (!rule)
            continue;
        const QString pattern = rule->pattern.trimmed();
        if (pattern.isEmpty())
            continue;
        const QRegularExpression re(pattern);
        if (!re.isValid()) {
            qCDebug(lcWorkspace) << "highlight rule skipped, pattern:" << re.errorString();
            continue;
        }
        const std::optional<QRgb> color = HighlightColor::parse(rule->color);
        if (!color) {
            qCDebug(lcWorkspace) << "highlight rule skipped, colour:" << rule->color;
            continue;
        }
        // Only red, green and blue are used; an opaque value also keeps a
        // zero colour from reading as "no highlight".
        matches += terminal.highlightMatches(re, *color | 0xFF000000u);
    }
    return matches;
}

} // namespace Highlighter
