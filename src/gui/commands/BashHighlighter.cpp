/*
 * Colours bash text line by line. highlightBlock tokenizes each block from the state the previous
 * block ended in, formats each span by its kind, and then lays the word table's styles over the
 * spans and the plain gaps between them. Non-normal tokenizer states are interned in m_states and
 * stored as a 1-based block state id, with 0 for normal. Qt can then compare the ids to decide
 * when following blocks need highlighting again.
 */
#include "BashHighlighter.h"

#include "MonokaiTheme.h"
#include "commands/BashTokenizer.h"

#include <QTextDocument>

BashHighlighter::BashHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
}

void BashHighlighter::setWordTable(const WordTable &table)
{
    // rehighlight applies the new table to the whole document.
    m_table = table;
    rehighlight();
}

QTextCharFormat BashHighlighter::formatFor(BashKind kind)
{
    QTextCharFormat f;
    switch (kind) {
    case BashKind::Keyword: f.setForeground(MonokaiTheme::keyword()); break;
    // Kinds share colours: built-ins and variables use the string colour, literals the number
    // colour, meta the comment colour.
    case BashKind::BuiltIn:
    case BashKind::String:
    case BashKind::Variable: f.setForeground(MonokaiTheme::string()); break;
    case BashKind::Literal:
    case BashKind::Number: f.setForeground(MonokaiTheme::number()); break;
    case BashKind::Title: f.setForeground(MonokaiTheme::title()); break;
    case BashKind::Comment:
    case BashKind::Meta: f.setForeground(MonokaiTheme::comment()); break;
    }
    return f;
}

BashState BashHighlighter::stateOf(int blockState) const
{
    // previousBlockState is -1 for the first block, and 0 means normal; both give a default
    // BashState. Id n maps to m_states[n - 1].
    return blockState > 0 && blockState <= m_states.size() ? m_states.at(blockState - 1) : BashState{};
}

int BashHighlighter::idOf(const BashState &state)
{
    if (state.isNormal())
        return 0;
    // Equal states share one id, so the list grows only with distinct states. For example, the
    // first non-normal state gets 1, a different one gets 2, and the first one again gets 1.
    const qsizetype at = m_states.indexOf(state);
    if (at >= 0)
        return int(at) + 1;
    m_states.append(state);
    return int(m_states.size());
}

void BashHighlighter::highlightBlock(const QString &text)
{
    const bool first = currentBlock().blockNumber() == 0;
    // The tokenizer is told whether this is the document's first block.
    BashTokenizer::Result r = BashTokenizer::tokenizeLine(text, stateOf(previousBlockState()), first);
    setCurrentBlockState(idOf(r.state));

    const QTextCharFormat plain;
    int pos = 0;
    for (const BashSpan &span : std::as_const(r.spans)) {
        const QTextCharFormat f = formatFor(span.kind);
        setFormat(span.start, span.length, f);
        // The gap before the span gets word styles over the plain format, and the span's own text
        // gets them over its kind's format.
        applyWords(text, pos, span.start, plain);
        applyWords(text, span.start, span.start + span.length, f);
        pos = span.start + span.length;
    }
    // Covers the text after the last span, or the whole line when there are no spans.
    applyWords(text, pos, int(text.size()), plain);
}

void BashHighlighter::applyWords(const QString &text, int start, int end, const QTextCharFormat &base)
{
    if (end <= start || m_table.isEmpty())
        return;
    const QList<WordStyle> &styles = m_table.entries();
    // Match offsets are relative to the slice, which is why start is added in setFormat.
    for (const WordMatch &m : m_table.matches(QStringView(text).sliced(start, end - start))) {
        const WordStyle &style = styles.at(m.style);
        // Starting from base keeps the span's format, with only the foreground replaced and bold
        // or italic added.
        QTextCharFormat f = base;
        f.setForeground(QColor::fromRgba(style.argb));
        if (style.bold)
            f.setFontWeight(QFont::Bold);
        if (style.italic)
            f.setFontItalic(true);
        setFormat(start + m.start, m.length, f);
    }
}
