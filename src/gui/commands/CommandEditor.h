#pragma once

#include "commands/WordTable.h"

#include <QPlainTextEdit>

class BashHighlighter;
class LineNumberArea;

// Code editor for command texts: line numbers, Bash highlighting in Monokai
// Sublime colours and an optional word table laid over the grammar.
class CommandEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CommandEditor(QWidget *parent = nullptr);

    void setWordTable(const WordTable &table);
    BashHighlighter *highlighter() const { return m_highlighter; }

    // Keeps the editor between minLines and maxLines text lines high,
    // following its content; 0 for either bound leaves the height free.
    void setVisibleLineRange(int minLines, int maxLines);

    int lineNumberAreaWidth() const;
    void paintLineNumbers(QPaintEvent *event);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateGutterWidth();
    void updateGutter(const QRect &rect, int dy);
    void fitHeight();

    BashHighlighter *m_highlighter;
    LineNumberArea *m_gutter;
    int m_minLines = 0;
    int m_maxLines = 0;
};
