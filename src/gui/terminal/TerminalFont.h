#pragma once

#include "settings/TerminalStyle.h"

#include <QFont>
#include <QHash>
#include <array>

// The fonts of a terminal display and its fixed cell grid: the cell width is
// the primary font's advance of "M", the line height the style's multiple of
// the font size. Remembers the advance of every character drawn so that runs
// of characters whose glyphs fit the grid can be drawn with one call and the
// others placed cell by cell.
class TerminalFont {
public:
    enum Variant { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

    TerminalFont() = default;
    TerminalFont(const TerminalStyle &style, double size) { set(style, size); }

    void set(const TerminalStyle &style, double size);

    double size() const { return m_size; }
    const QFont &font(int variant = Regular) const { return m_fonts[size_t(variant & 3)]; }
    double cellWidth() const { return m_cellWidth; }
    double lineHeight() const { return m_lineHeight; }
    // Distance from the top of a line to the text baseline.
    double baseline() const { return m_baseline; }
    double underlinePos() const { return m_underline; }
    double lineWidth() const { return m_lineWidth; }

    // Advance of a character in one variant (cached).
    double advance(char32_t ch, int variant) const;
    // True when the character advances exactly one cell, so it can share a
    // drawText() call with its neighbours.
    bool fitsCell(char32_t ch, int variant) const;

private:
    double m_size = 0;
    std::array<QFont, 4> m_fonts;
    double m_cellWidth = 1;
    double m_lineHeight = 1;
    double m_baseline = 1;
    double m_underline = 1;
    double m_lineWidth = 1;
    // ASCII advances per variant, filled at set(); other characters on demand.
    std::array<std::array<float, 128>, 4> m_ascii{};
    mutable std::array<QHash<char32_t, float>, 4> m_other;
};
