#pragma once

#include "terminal/TermLine.h"

#include <vector>

// The lines of one screen buffer: scrollback followed by the screen, kept in a
// ring so that scrolling a line off the top costs one slot, not a copy of the
// screen. Index 0 is the oldest line kept; the screen is the last `rows` lines.
// When the ring is full the oldest line is dropped and its storage reused.
class LineRing {
public:
    LineRing() = default;
    LineRing(int cols, int rows, int scrollback);

    int count() const { return m_count; }
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    int scrollbackLimit() const { return m_scrollback; }
    int firstScreenLine() const { return m_count - m_rows; }
    quint64 dropped() const { return m_dropped; }

    TermLine &at(int index)
    {
        int p = m_head + index;
        if (p >= m_capacity)
            p -= m_capacity;
        return m_lines[size_t(p)];
    }
    const TermLine &at(int index) const { return const_cast<LineRing *>(this)->at(index); }
    TermLine &screen(int row) { return at(m_count - m_rows + row); }

    // Appends a line reset to `blank` at the bottom; the top screen line
    // becomes scrollback (or is dropped when the ring is full).
    TermLine &pushBlank(const TermCell &blank, quint64 gen);

    // Rotates the lines of screen rows [top, bottom) by n: n > 0 moves lines
    // up (row top+n goes to top), n < 0 down. The n lines that wrap round are
    // reset to `blank`.
    void scrollRows(int top, int bottom, int n, const TermCell &blank, quint64 gen);

    // Rotates screen rows [top, bottom) by n without resetting any line.
    void rotateRows(int top, int bottom, int n);

    // Removes the last line (a blank line below the cursor when rows shrink).
    void popBack() { --m_count; }

    // New geometry; keeps the lines, screen lines get exactly `cols` cells.
    // The caller first pops the lines it wants dropped from the bottom.
    void resize(int cols, int rows, const TermCell &blank, quint64 gen);

    // Back to one screen of blank lines, no scrollback.
    void clear(const TermCell &blank, quint64 gen);

private:

    std::vector<TermLine> m_lines;
    int m_capacity = 0;
    int m_head = 0;
    int m_count = 0;
    int m_cols = 0;
    int m_rows = 0;
    int m_scrollback = 0;
    quint64 m_dropped = 0;
};
