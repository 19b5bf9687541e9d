#pragma once

#include <QPointF>
#include <QRgb>

class QPainter;
class TermLine;
class TerminalColors;
class TerminalEmulator;
class TerminalFont;

// Draws lines of the terminal buffer on the cell grid: backgrounds, the
// selection fill, text (runs of cells in one style with one drawText call,
// wide and fallback glyphs centred in their cells) and text decorations.
class TerminalRowPainter {
public:
    TerminalRowPainter(QPainter &painter, const TerminalFont &font, const TerminalColors &colors,
                       const TerminalEmulator &terminal, bool reverseVideo);

    struct Selection {
        int from = 0; // selected columns [from, to)
        int to = 0;
        QRgb color = 0;
    };

    // Draws `line` with its top-left corner at `origin`, at most `cols` cells.
    void paintLine(const TermLine &line, QPointF origin, int cols, const Selection &selection);

    // Draws one cell's character in a given colour (the character under the
    // block cursor).
    void paintCellText(const TermLine &line, int col, QPointF origin, QRgb color);

private:
    struct Run;
    void flush(Run &run, QPointF origin);
    void paintSingle(const QString &text, char32_t ch, int variant, QRgb fg, double x, double y, int cells);

    QPainter &m_p;
    const TerminalFont &m_font;
    const TerminalColors &m_colors;
    const TerminalEmulator &m_term;
    bool m_reverse;
};
