#include "workspace/Highlighter.h"

#include "app/Log.h"
#include "terminal/TerminalEmulator.h"
#include "workspace/HighlightColor.h"

#include <QRegularExpression>
#include <vector>

namespace Highlighter {

namespace {

struct CompiledRule {
    QRegularExpression re;
    QRgb rgb;
};

std::vector<CompiledRule> compile(const QList<HighlightItemPtr> &rules)
{
    std::vector<CompiledRule> out;
    for (const HighlightItemPtr &rule : rules) {
        if (!rule)
            continue;
        const QString pattern = rule->pattern.trimmed();
        if (pattern.isEmpty())
            continue;
        QRegularExpression re(pattern);
        if (!re.isValid()) {
            qCDebug(lcWorkspace) << "highlight rule skipped, pattern:" << re.errorString();
            continue;
        }
        const std::optional<QRgb> color = HighlightColor::parse(rule->color);
        if (!color) {
            qCDebug(lcWorkspace) << "highlight rule skipped, colour:" << rule->color;
            continue;
        }
        re.optimize();
        // Only red, green and blue are used; an opaque value also keeps a
        // zero colour from reading as "no highlight".
        out.push_back({std::move(re), *color | 0xFF000000u});
    }
    return out;
}

} // namespace

int apply(TerminalEmulator &terminal, const QList<HighlightItemPtr> &rules)
{
    terminal.clearHighlights();
    const std::vector<CompiledRule> compiled = compile(rules);
    if (compiled.empty())
        return 0;
    int matches = 0;
    std::vector<int> cols;
    // Line by line, all rules in order: each line's text is made once.
    for (int i = 0; i < terminal.lineCount(); ++i) {
        const QString text = terminal.lineText(i, &cols);
        if (text.isEmpty())
            continue;
        const TermLine &line = terminal.line(i);
        for (const CompiledRule &rule : compiled) {
            auto it = rule.re.globalMatch(text);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                if (m.capturedLength() == 0)
                    continue;
                // Text positions to cells (wide characters take two).
                const int from = cols[size_t(m.capturedStart())];
                const int last = cols[size_t(m.capturedEnd() - 1)];
                terminal.setHighlight(i, from, last + std::max(1, line.cells()[last].width()), rule.rgb);
                ++matches;
            }
        }
    }
    return matches;
}

} // namespace Highlighter
