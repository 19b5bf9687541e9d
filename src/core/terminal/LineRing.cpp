/*
 * Implements the line ring as a fixed-capacity vector read through at(). m_head is the slot of the
 * oldest line, and m_count lines are live after it. pushBlank grows the count up to capacity;
 * after that it advances the head and counts each overwritten line in m_dropped. Screen scrolling
 * swaps TermLine objects within the ring, while resize and clear rebuild the layout with m_head
 * back at 0.
 */
#include "terminal/LineRing.h"

#include <algorithm>
#include <utility>

LineRing::LineRing(int cols, int rows, int scrollback)
    : m_capacity(rows + scrollback), m_count(rows), m_cols(cols), m_rows(rows), m_scrollback(scrollback)
{
    // Capacity is rows plus scrollback slots. Only the first rows slots become screen lines; the
    // rest stay empty until pushBlank reaches them.
    m_lines.resize(size_t(m_capacity));
    for (int i = 0; i < rows; ++i)
        m_lines[size_t(i)].reset(cols, TermCell(), 0);
}

TermLine &LineRing::pushBlank(const TermCell &blank, quint64 gen)
{
    if (m_count < m_capacity) {
        ++m_count;
    } else {
        // The oldest line's slot becomes the newest line.
        if (++m_head == m_capacity)
            m_head = 0;
        ++m_dropped;
    }
    // In both branches index m_count - 1 is the newest line; when the ring is full, this is the
    // slot that held the oldest line.
    TermLine &l = at(m_count - 1);
    l.reset(m_cols, blank, gen);
    return l;
}

void LineRing::rotateRows(int top, int bottom, int n)
{
    const int h = bottom - top;
    if (h <= 1)
        return;
    // Normalises n into [0, h): for h = 5 and n = -2, n % h is -2 and adding 5 gives 3, and moving
    // up by 3 is the same as moving down by 2.
    n %= h;
    if (n < 0)
        n += h;
    if (n == 0)
        return;
    const int base = firstScreenLine() + top;
    auto reverse = [&](int a, int b) { // [a, b)
        for (--b; a < b; ++a, --b)
            std::swap(at(base + a), at(base + b));
    };
    // Three reversals rotate the rows left by n in place: [a b c d e] with n = 2 becomes [b a c d
    // e], then [b a e d c], then [c d e a b], so row top+2 ends up at top.
    reverse(0, n);
    reverse(n, h);
    reverse(0, h);
}

void LineRing::scrollRows(int top, int bottom, int n, const TermCell &blank, quint64 gen)
{
    const int h = bottom - top;
    if (h <= 0 || n == 0)
        return;
    // When |n| is at least the region height, every line leaves the region, so all rows are simply
    // reset.
    if (n >= h || -n >= h) {
        for (int r = top; r < bottom; ++r)
            screen(r).reset(m_cols, blank, gen);
        return;
    }
    rotateRows(top, bottom, n);
    // After an upward rotation the n lines that wrapped round sit at the bottom of the region;
    // after a downward one, at the top.
    if (n > 0) {
        for (int r = bottom - n; r < bottom; ++r)
            screen(r).reset(m_cols, blank, gen);
    } else {
        for (int r = top; r < top - n; ++r)
            screen(r).reset(m_cols, blank, gen);
    }
}

void LineRing::resize(int cols, int rows, const TermCell &blank, quint64 gen)
{
    const int capacity = rows + m_scrollback;
    // Keeps the newest lines that fit the new capacity. For example, 120 lines with new rows 20
    // and scrollback 50 give capacity 70, so the 50 oldest lines are skipped and added to
    // m_dropped.
    const int keep = std::min(m_count, capacity);
    std::vector<TermLine> lines(static_cast<size_t>(capacity));
    const int skip = m_count - keep;
    for (int i = 0; i < keep; ++i)
        lines[size_t(i)] = std::move(at(skip + i));
    m_dropped += quint64(skip);
    m_lines = std::move(lines);
    m_capacity = capacity;
    m_head = 0;
    m_count = keep;
    m_cols = cols;
    m_rows = rows;
    // When fewer lines than rows remain, blank lines are appended below to fill the screen.
    while (m_count < rows)
        m_lines[size_t(m_count++)].reset(cols, blank, gen);
    // Only screen lines are forced to the new width; scrollback lines keep the width they had.
    for (int r = 0; r < rows; ++r) {
        TermLine &l = screen(r);
        if (l.size() != cols) {
            l.resizeCells(cols, blank);
            l.touch(gen);
        }
    }
}

void LineRing::clear(const TermCell &blank, quint64 gen)
{
    // Every previous line counts as dropped. The m_rows lines from slot 0 onward are reset to form
    // the new screen.
    m_dropped += quint64(m_count);
    m_head = 0;
    m_count = m_rows;
    for (int r = 0; r < m_rows; ++r)
        m_lines[size_t(r)].reset(m_cols, blank, gen);
}
