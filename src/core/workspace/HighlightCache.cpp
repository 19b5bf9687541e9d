/*
 * Gives each terminal one HighlightCache, found among the terminal's direct children or created as
 * one. setRules compares the incoming pattern and colour pairs with the last ones. On a change it
 * recompiles them and resets both screens' passed generations to 0. A pattern without regex
 * special characters becomes a QStringMatcher; any other pattern is kept as an optimized
 * QRegularExpression.
 */
#include "workspace/HighlightCache.h"

#include "app/Log.h"
#include "terminal/TerminalEmulator.h"
#include "workspace/HighlightColor.h"

HighlightCache *HighlightCache::of(TerminalEmulator &terminal)
{
    // Searching only direct children and parenting new caches to the terminal keeps one cache per
    // terminal, freed with it.
    if (auto *cache = terminal.findChild<HighlightCache *>(QString(), Qt::FindDirectChildrenOnly))
        return cache;
    return new HighlightCache(&terminal);
}

bool HighlightCache::isLiteral(const QString &pattern)
{
    // Any of these characters can make a pattern mean more than its own text, so such patterns go
    // through the regex engine.
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}");
    for (const QChar c : pattern) {
        if (special.contains(c))
            return false;
    }
    return true;
}

bool HighlightCache::setRules(const QList<HighlightItemPtr> &rules)
{
    QList<QPair<QString, QString>> source;
    source.reserve(rules.size());
    for (const HighlightItemPtr &rule : rules) {
        if (rule)
            source.append({rule->pattern, rule->color});
    }
    // An empty list never counts as unchanged, so a call with no rules always returns false.
    if (source == m_source && !m_source.isEmpty())
        return true;
    m_source = source;
    m_rules.clear();
    // Both generations go back to 0, so the next pass over either screen rematches every line.
    m_passed[0] = m_passed[1] = 0;
    for (const auto &[raw, colorText] : std::as_const(source)) {
        const QString pattern = raw.trimmed();
        if (pattern.isEmpty())
            continue;
        QRegularExpression re(pattern);
        if (!re.isValid()) {
            qCDebug(lcWorkspace) << "highlight rule skipped, pattern:" << re.errorString();
            continue;
        }
        const std::optional<QRgb> color = HighlightColor::parse(colorText);
        if (!color) {
            qCDebug(lcWorkspace) << "highlight rule skipped, colour:" << colorText;
            continue;
        }
        Rule rule;
        // Example: "ERROR" becomes a literal of length 5, while "ERR.R" stays a regex.
        if (isLiteral(pattern)) {
            rule.literal.setPattern(pattern);
            rule.literalLength = pattern.size();
        } else {
            re.optimize();
            rule.re = std::move(re);
        }
        // Only red, green and blue are used; an opaque value also keeps a
        // zero colour from reading as "no highlight".
        rule.rgb = *color | 0xFF000000u;
        m_rules.push_back(std::move(rule));
    }
    return false;
}
