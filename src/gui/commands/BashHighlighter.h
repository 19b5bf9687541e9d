#pragma once

#include "commands/BashSpan.h"
#include "commands/BashState.h"
#include "commands/WordTable.h"

#include <QList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

// Bash grammar in Monokai Sublime colours, with the word table laid over
// every piece of text the grammar produced (a grammar span, or the plain text
// between two spans). Works block by block, so an edit re-highlights only the
// lines whose carried-over state changes.
class BashHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit BashHighlighter(QTextDocument *document);

    void setWordTable(const WordTable &table);
    const WordTable &wordTable() const { return m_table; }

    static QTextCharFormat formatFor(BashKind kind);

protected:
    void highlightBlock(const QString &text) override;

private:
    BashState stateOf(int blockState) const;
    int idOf(const BashState &state);
    void applyWords(const QString &text, int start, int end, const QTextCharFormat &base);

    WordTable m_table;
    QList<BashState> m_states; // block state n > 0 is m_states[n - 1]
};
