#pragma once

#include <QtGlobal>
#include <algorithm>
#include <compare>

// A character-wise selection on the terminal buffer. Positions are cell
// boundaries: `line` is an absolute line number (lines dropped from the
// scrollback plus the buffer index), so a selection stays on its text while
// new output scrolls the buffer; `col` runs from 0 to the column count, and
// the range [start, end) covers the cells between the two boundaries.
class TerminalSelection {
public:
    struct Pos {
        qint64 line = 0;
        int col = 0;
        auto operator<=>(const Pos &) const = default;
    };

    // A drag starts at the anchor; extend() moves the other end.
    void begin(Pos anchor)
    {
        m_anchor = m_head = anchor;
        m_active = true;
    }
    void extend(Pos head) { m_head = head; }
    void set(Pos start, Pos end)
    {
        m_anchor = start;
        m_head = end;
        m_active = true;
    }
    void clear() { m_active = false; }

    bool isActive() const { return m_active; }
    bool isEmpty() const { return !m_active || m_anchor == m_head; }
    Pos start() const { return std::min(m_anchor, m_head); }
    Pos end() const { return std::max(m_anchor, m_head); }
    Pos anchor() const { return m_anchor; }

    // Whether the cell at (line, col) is selected.
    bool contains(qint64 line, int col) const
    {
        if (isEmpty())
            return false;
        const Pos p{line, col};
        return start() <= p && p < end();
    }
    // The selected columns [from, to) of one line of `cols` cells; false when
    // none are.
    bool columnsOn(qint64 line, int cols, int *from, int *to) const
    {
        if (isEmpty())
            return false;
        const Pos s = start(), e = end();
        if (line < s.line || line > e.line)
            return false;
        *from = line == s.line ? s.col : 0;
        *to = line == e.line ? e.col : cols;
        return *to > *from;
    }

private:
    Pos m_anchor;
    Pos m_head;
    bool m_active = false;
};
