/*
 * A plain-text editor with a Bash highlighter attached to its document, a line-number gutter as a
 * child widget, and optional height fitting to its content. The gutter's width follows the block
 * count through the left viewport margin. The editor's updateRequest signal scrolls or repaints
 * the gutter, and resizeEvent lays the gutter over that margin. The gutter's own paintEvent calls
 * back into paintLineNumbers, which walks the visible blocks. fitHeight runs on every text change
 * and whenever the line range is set.
 */
#include "CommandEditor.h"

#include "BashHighlighter.h"
#include "LineNumberArea.h"
#include "MonokaiTheme.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>

// The highlighter is built on this editor's document(), so it re-highlights blocks as the text
// changes.
CommandEditor::CommandEditor(QWidget *parent)
    : QPlainTextEdit(parent),
      m_highlighter(new BashHighlighter(document())),
      m_gutter(new LineNumberArea(this))
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(14);
    setFont(font);
    // Tab stops are four space widths of the fixed-pitch font set just above, so this must follow
    // setFont.
    setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);

    QPalette p = palette();
    p.setColor(QPalette::Base, MonokaiTheme::background());
    p.setColor(QPalette::Text, MonokaiTheme::foreground());
    p.setColor(QPalette::Highlight, QColor(0x49, 0x48, 0x3E));
    p.setColor(QPalette::HighlightedText, MonokaiTheme::foreground());
    setPalette(p);
    // Without auto-fill the viewport would not paint the Base colour set in the palette.
    viewport()->setAutoFillBackground(true);

    connect(this, &QPlainTextEdit::blockCountChanged, this, &CommandEditor::updateGutterWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &CommandEditor::updateGutter);
    connect(this, &QPlainTextEdit::textChanged, this, &CommandEditor::fitHeight);
    // Repainting the gutter on every cursor move keeps the current line's number in the foreground
    // colour.
    connect(this, &QPlainTextEdit::cursorPositionChanged, m_gutter, qOverload<>(&QWidget::update));
    // Sets the initial left margin, since blockCountChanged has not fired yet for the first block.
    updateGutterWidth();
}

void CommandEditor::setWordTable(const WordTable &table)
{
    m_highlighter->setWordTable(table);
}

void CommandEditor::setVisibleLineRange(int minLines, int maxLines)
{
    m_minLines = minLines;
    m_maxLines = maxLines;
    fitHeight();
}

// Example: 123 blocks gives digits 3 (123, 12, 1), so the width is 14 plus 3 widths of '9'. Below
// 10 blocks there is still room for two digits.
int CommandEditor::lineNumberAreaWidth() const
{
    int digits = 1;
    for (int max = qMax(1, blockCount()); max >= 10; max /= 10)
        ++digits;
    return 14 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * qMax(2, digits);
}

void CommandEditor::updateGutterWidth()
{
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
}

void CommandEditor::updateGutter(const QRect &rect, int dy)
{
    // A nonzero dy means the viewport scrolled, so the gutter pixels shift by the same amount.
    // Otherwise only the changed strip is repainted.
    if (dy)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    // A whole-viewport update is the point where a width change is picked up.
    if (rect.contains(viewport()->rect()))
        updateGutterWidth();
}

void CommandEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect cr = contentsRect();
    // The gutter fills the left margin left free by setViewportMargins, over the full contents
    // height.
    m_gutter->setGeometry(QRect(cr.left(), cr.top(), lineNumberAreaWidth(), cr.height()));
}

// Blocks are walked from the first visible one, adding each block's height to top, until top
// passes the bottom of the damaged rect. Numbers are right-aligned 8 px from the gutter's edge.
void CommandEditor::paintLineNumbers(QPaintEvent *event)
{
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), MonokaiTheme::gutter());
    painter.setFont(font());
    const int right = m_gutter->width() - 8;
    const int current = textCursor().blockNumber();

    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid() && top <= event->rect().bottom()) {
        const qreal height = blockBoundingRect(block).height();
        // Blocks without laid-out lines are skipped, since lineAt(0) would have nothing to give.
        if (block.isVisible() && top + height >= event->rect().top() && block.layout()->lineCount() > 0) {
            // Numbers sit on the baseline of the block's first line, which
            // may be taller than the editor font (fallback glyphs).
            const QTextLine first = block.layout()->lineAt(0);
            const QString number = QString::number(block.blockNumber() + 1);
            const qreal baseline = top + first.y() + first.ascent();
            painter.setPen(block.blockNumber() == current ? MonokaiTheme::foreground() : MonokaiTheme::lineNumber());
            painter.drawText(QPointF(right - fontMetrics().horizontalAdvance(number), baseline), number);
        }
        top += height;
        block = block.next();
    }
}

// Counts visual (wrapped) lines and stops early once maxLines is reached. A block without a layout
// counts as one line. Example: with the range 5..10 and blocks of 1, 4 and 8 lines, the running
// sums are 1, 5 and 13, and the result is clamped to 10 lines.
void CommandEditor::fitHeight()
{
    if (m_minLines <= 0 && m_maxLines <= 0)
        return;
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid() && (m_maxLines <= 0 || lines < m_maxLines); b = b.next())
        lines += qMax(1, b.layout() ? b.layout()->lineCount() : 1);
    if (m_minLines > 0)
        lines = qMax(lines, m_minLines);
    if (m_maxLines > 0)
        lines = qMin(lines, m_maxLines);
    // The document margin applies above and below the text, hence the factor of two.
    const int margins = int(document()->documentMargin() * 2) + contentsMargins().top() + contentsMargins().bottom();
    setFixedHeight(lines * fontMetrics().lineSpacing() + margins);
}
