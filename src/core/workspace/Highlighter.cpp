#include "workspace/Highlighter.h"

#include "terminal/TerminalEmulator.h"
#include "workspace/HighlightCache.h"

#include <QRegularExpression>
#include <vector>

namespace Highlighter {

namespace {

// Colours every match of the rules in one line; returns how many.
int colorLine(TerminalEmulator &terminal, int index, const QString &text, const std::vector<int> &cols,
              const std::vector<HighlightCache::Rule> &rules)
{
    const TermLine &line = terminal.line(index);
    int matches = 0;
    // Text positions to cells (wide characters take two).
    auto color = [&](qsizetype start, qsizetype end, QRgb rgb) {
        const int from = cols[size_t(start)];
        const int last = cols[size_t(end - 1)];
        terminal.setHighlight(index, from, last + std::max(1, line.cells()[last].width()), rgb);
        ++matches;
    };
    for (const HighlightCache::Rule &rule : rules) {
        if (rule.literalLength > 0) {
            qsizetype at = rule.literal.indexIn(text);
            while (at >= 0) {
                color(at, at + rule.literalLength, rule.rgb);
                at = rule.literal.indexIn(text, at + rule.literalLength);
            }
            continue;
        }
        auto it = rule.re.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedLength() > 0)
                color(m.capturedStart(), m.capturedEnd(), rule.rgb);
        }
    }
    return matches;
}

} // namespace

int apply(TerminalEmulator &terminal, const QList<HighlightItemPtr> &rules)
{
    HighlightCache *cache = HighlightCache::of(terminal);
    if (!cache->setRules(rules))
        terminal.clearHighlights(); // new rules: every screen starts over
    const bool alt = terminal.altScreen();
    const quint64 passed = cache->passedGeneration(alt);
    const std::vector<HighlightCache::Rule> &compiled = cache->rules();

    int matches = 0;
    std::vector<int> cols;
    for (int i = 0; i < terminal.lineCount(); ++i) {
        if (passed != 0 && terminal.line(i).generation() <= passed)
            continue; // untouched since the last pass: its colours still hold
        terminal.clearHighlight(i); // output may have left part of an old match
        if (compiled.empty())
            continue;
        const QString text = terminal.lineText(i, &cols);
        if (!text.isEmpty())
            matches += colorLine(terminal, i, text, cols, compiled);
    }
    cache->setPassedGeneration(alt, terminal.generation());
    return matches;
}

} // namespace Highlighter
