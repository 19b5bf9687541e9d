#pragma once

#include "settings/TerminalTheme.h"
#include "terminal/TermCell.h"

#include <QColor>
#include <array>

// The colours a terminal display paints with: the theme's 16 basic colours,
// the rest of the 256-colour palette, direct colours and the defaults, with
// inverse cells and reverse video resolved.
class TerminalColors {
public:
    TerminalColors() { setTheme(TerminalTheme{}); }

    void setTheme(const TerminalTheme &theme);
    const TerminalTheme &theme() const { return m_theme; }

    QRgb foreground(TermColor c) const;
    // Default background gives the theme background.
    QRgb background(TermColor c) const;

    struct CellColors {
        QRgb fg;
        QRgb bg;
        bool paintBackground; // false when the cell shows the default background
    };
    // Colours of a cell as drawn; `reverseVideo` swaps the default colours
    // of the whole screen.
    CellColors resolve(const TermCell &cell, bool reverseVideo) const;

private:
    TerminalTheme m_theme;
    std::array<QRgb, 256> m_palette{};
};
