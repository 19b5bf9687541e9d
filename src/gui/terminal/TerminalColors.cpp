/*
 * Resolves terminal cell colours to RGB. setTheme caches a 256-entry palette, the first 16 entries
 * from the theme and the rest from the xterm table; foreground and background map palette, direct
 * and default colours; resolve then applies screen-wide reverse video and per-cell inverse.
 */
#include "terminal/TerminalColors.h"

void TerminalColors::setTheme(const TerminalTheme &theme)
{
    m_theme = theme;
    for (int i = 0; i < 256; ++i)
        m_palette[size_t(i)] = i < 16 ? QRgb(theme.ansi(i)) : TermColor::xtermColor(i);
}

QRgb TerminalColors::foreground(TermColor c) const
{
    switch (c.kind()) {
    case TermColor::Palette: return m_palette[size_t(c.index())];
    case TermColor::Rgb: return c.toRgb();
    default: return m_theme.foreground;
    }
}

QRgb TerminalColors::background(TermColor c) const
{
    switch (c.kind()) {
    case TermColor::Palette: return m_palette[size_t(c.index())];
    case TermColor::Rgb: return c.toRgb();
    default: return m_theme.background;
    }
}

TerminalColors::CellColors TerminalColors::resolve(const TermCell &cell, bool reverseVideo) const
{
    bool inverse = cell.has(TermCell::Inverse);
    QRgb fg = foreground(cell.fg);
    QRgb bg = background(cell.bg);
    // Only a cell with its own background is filled; default cells leave the themed, possibly
    // translucent background showing.
    bool paintBg = !cell.bg.isDefault();
    if (reverseVideo) {
        // Reverse video changes only default colours; explicit palette or RGB colours keep their
        // values.
        if (cell.fg.isDefault())
            fg = m_theme.background;
        if (cell.bg.isDefault()) {
            bg = m_theme.foreground;
            paintBg = true;
        }
    }
    // Inverse is applied after reverse video, so an inverse cell on a reversed screen swaps the
    // already reversed colours.
    if (inverse) {
        std::swap(fg, bg);
        paintBg = true;
        // An inverse cell must stand out even when the default background
        // is see-through.
        fg |= 0xFF000000u;
        bg |= 0xFF000000u;
    }
    return {fg, bg, paintBg};
}
