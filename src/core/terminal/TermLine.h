#pragma once

#include "terminal/TermCell.h"

#include <vector>

// One line of the terminal buffer (screen or scrollback).
class TermLine {
public:
    int size() const { return int(m_cells.size()); }
    const TermCell *cells() const { return m_cells.data(); }

    // The cell as drawn: with a highlight colour applied when one is set
    // (foreground replaced by the direct colour, background default).
    TermCell cell(int col) const
    {
        TermCell c = m_cells[size_t(col)];
        if (!m_highlight.empty() && m_highlight[size_t(col)]) {
            c.fg = TermColor::fromRgb(m_highlight[size_t(col)]);
            c.bg = TermColor();
        }
        return c;
    }
    // 0 when the cell has no highlight, else 0xFFrrggbb.
    QRgb highlightAt(int col) const { return m_highlight.empty() || col >= int(m_highlight.size()) ? 0 : m_highlight[size_t(col)]; }
    bool hasHighlight() const { return !m_highlight.empty(); }

    // True when this line continues the previous one (the text was wrapped at
    // the right margin rather than ended by a line break).
    bool wrapped() const { return m_wrapped; }

    // Raised to the emulator's generation number whenever the line changes.
    quint64 generation() const { return m_generation; }

    // Number of cells up to the last non-blank one.
    int usedLength() const;

    // Mutators used by the emulator.
    std::vector<TermCell> &mutableCells() { return m_cells; }
    void reset(int cols, const TermCell &blank, quint64 gen);
    void setWrapped(bool w) { m_wrapped = w; }
    void touch(quint64 gen) { m_generation = gen; }
    void setHighlight(int from, int to, QRgb rgb);
    void clearHighlight(int col)
    {
        if (!m_highlight.empty() && col < int(m_highlight.size()))
            m_highlight[size_t(col)] = 0;
    }
    void clearHighlight(int from, int to);
    void clearAllHighlight() { std::vector<QRgb>().swap(m_highlight); }
    void resizeCells(int cols, const TermCell &blank);

private:
    std::vector<TermCell> m_cells;
    std::vector<QRgb> m_highlight; // empty, or one entry per cell
    quint64 m_generation = 0;
    bool m_wrapped = false;
};
