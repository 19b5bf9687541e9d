/*
 * A gutter widget that leaves its width to the editor's lineNumberAreaWidth and its painting to
 * paintLineNumbers.
 */
#include "LineNumberArea.h"

#include "CommandEditor.h"

LineNumberArea::LineNumberArea(CommandEditor *editor)
    : QWidget(editor), m_editor(editor)
{
}

QSize LineNumberArea::sizeHint() const
{
    return {m_editor->lineNumberAreaWidth(), 0};
}

void LineNumberArea::paintEvent(QPaintEvent *event)
{
    m_editor->paintLineNumbers(event);
}
