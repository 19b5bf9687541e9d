/*
 * Implements TermLine's edits: measuring the used length, resetting, per-cell highlight colours in
 * an array that is allocated only when needed, and width changes that keep cells and highlights
 * the same length.
 */
#include "terminal/TermLine.h"

#include <algorithm>

int TermLine::usedLength() const
{
    int n = size();
    while (n > 0) {
        const TermCell &c = m_cells[size_t(n - 1)];
        // A WideTail cell has ch 0 but belongs to the character before it, so it stops the trim.
        // Cells with ch 0 but other attributes count as unused.
        if (c.ch != 0 || (c.attrs & TermCell::WideTail))
            break;
        --n;
    }
    return n;
}

void TermLine::reset(int cols, const TermCell &blank, quint64 gen)
{
    m_cells.assign(size_t(cols), blank);
    if (!m_highlight.empty())
        clearAllHighlight();
    m_wrapped = false;
    m_generation = gen;
}

void TermLine::setHighlight(int from, int to, QRgb rgb)
{
    from = std::max(from, 0);
    to = std::min(to, size());
    if (from >= to)
        return;
    // The highlight array is sized on first use; zero entries mean the cell has no highlight.
    if (m_highlight.size() != m_cells.size())
        m_highlight.resize(m_cells.size(), 0);
    // The alpha byte is forced to 0xFF, so even a black highlight is non-zero and cannot be read
    // as no highlight.
    std::fill(m_highlight.begin() + from, m_highlight.begin() + to, 0xFF000000u | rgb);
}

void TermLine::clearHighlight(int from, int to)
{
    if (m_highlight.empty())
        return;
    from = std::max(from, 0);
    to = std::min(to, int(m_highlight.size()));
    if (from < to)
        std::fill(m_highlight.begin() + from, m_highlight.begin() + to, 0);
}

void TermLine::resizeCells(int cols, const TermCell &blank)
{
    if (cols == size())
        return;
    // A Wide cell in the new last column would lose its tail, so that cell is blanked before
    // truncating.
    if (cols < size() && cols > 0 && (m_cells[size_t(cols - 1)].attrs & TermCell::Wide))
        m_cells[size_t(cols - 1)] = blank; // the right half would be cut off
    m_cells.resize(size_t(cols), blank);
    if (!m_highlight.empty())
        m_highlight.resize(size_t(cols), 0);
}
