/*
 * Paints one terminal line in three passes over its cells. First come the backgrounds, one
 * rectangle per run of equal resolved colour, then the selection fill over them, then the text.
 * Cells whose glyph advances exactly one cell and that share colour, font variant and decorations
 * are gathered into a Run, which flush() draws with one drawText call and its decoration lines.
 * Wide cells, clusters and glyphs that don't fit the grid close the open run and are drawn alone
 * by paintSingle(), centred in their cells. paintCellText() reuses paintSingle() to redraw one
 * character in another colour, such as under a block cursor.
 */
#include "terminal/TerminalRowPainter.h"

#include "terminal/TermLine.h"
#include "terminal/TerminalColors.h"
#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalFont.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

// Maps the cell's bold and italic attributes onto the font variant index; both set gives 1 | 2 =
// 3, which is BoldItalic.
int variantOf(const TermCell &c)
{
    return (c.has(TermCell::Bold) ? TerminalFont::Bold : 0) | (c.has(TermCell::Italic) ? TerminalFont::Italic : 0);
}

// Attributes that draw lines under or through text; a blank cell carrying any of them still has to
// be visited so its line shows.
constexpr quint16 kDecorations = TermCell::Underline | TermCell::DoubleUnderline | TermCell::Strike;

} // namespace

// A pending stretch of grid-fitting cells with one pen colour, variant and decoration set;
// startCol of -1 marks it closed.
struct TerminalRowPainter::Run {
    int startCol = -1;
    int endCol = 0; // after the last cell
    QString text;
    QRgb fg = 0;
    int variant = 0;
    quint16 decorations = 0;
    bool open() const { return startCol >= 0; }
};

TerminalRowPainter::TerminalRowPainter(QPainter &painter, const TerminalFont &font, const TerminalColors &colors,
                                       const TerminalEmulator &terminal, bool reverseVideo)
    : m_p(painter), m_font(font), m_colors(colors), m_term(terminal), m_reverse(reverseVideo)
{
}

void TerminalRowPainter::paintLine(const TermLine &line, QPointF origin, int cols, const Selection &selection)
{
    const double cw = m_font.cellWidth();
    const double lh = m_font.lineHeight();
    // Cells past the line's stored length or past the visible column count are not painted.
    const int n = std::min(line.size(), cols);

    // Backgrounds, one rectangle per run of equal colour.
    int runStart = -1;
    QRgb runColor = 0;
    // Closes the open background run at column end; with no run open it does nothing, so it can be
    // called at every break.
    auto fillRun = [&](int end) {
        if (runStart >= 0)
            m_p.fillRect(QRectF(origin.x() + runStart * cw, origin.y(), (end - runStart) * cw, lh),
                         QColor::fromRgba(runColor));
        runStart = -1;
    };
    for (int col = 0; col < n; ++col) {
        const auto colors = m_colors.resolve(line.cell(col), m_reverse);
        // A cell whose resolved colours ask for no background ends the run, leaving whatever is
        // beneath showing through.
        if (!colors.paintBackground) {
            fillRun(col);
            continue;
        }
        // Example: backgrounds A, A, B give fillRun(2) for columns 0 and 1, then a new run
        // starting at column 2 in colour B.
        if (runStart >= 0 && colors.bg != runColor)
            fillRun(col);
        if (runStart < 0) {
            runStart = col;
            runColor = colors.bg;
        }
    }
    fillRun(n);

    // Drawn after the backgrounds so it covers them and before the text so the text stays on top;
    // its right edge is clipped at cols.
    if (selection.to > selection.from)
        m_p.fillRect(QRectF(origin.x() + selection.from * cw, origin.y(), (std::min(selection.to, cols) - selection.from) * cw, lh),
                     QColor::fromRgba(selection.color));

    // Text.
    Run run;
    // Only columns up to the line's used length can hold text, so the cells after it are never
    // visited here.
    const int used = std::min(line.usedLength(), n);
    for (int col = 0; col < used; ++col) {
        const TermCell cell = line.cell(col);
        // The tail half of a wide character is covered by the glyph drawn from its head cell.
        if (cell.has(TermCell::WideTail))
            continue;
        const quint16 deco = cell.attrs & kDecorations;
        const bool blank = cell.ch == 0 || cell.ch == U' ';
        // A plain blank only extends an open run, so text such as "a b" stays one drawText call;
        // blanks before any run starts are skipped.
        if (blank && !deco) {
            // Spaces join whatever run is open; nothing to draw otherwise.
            if (run.open()) {
                run.text.append(QLatin1Char(' '));
                run.endCol = col + 1;
            }
            continue;
        }
        const auto colors = m_colors.resolve(cell, m_reverse);
        const int variant = variantOf(cell);
        const bool cluster = cell.has(TermCell::Cluster);
        // A decorated blank is tested as a space. Clusters and cells wider than one never fit.
        const bool fits = !cluster && cell.width() == 1 && m_font.fitsCell(blank ? U' ' : cell.ch, variant);
        if (!fits) {
            // The open run is flushed first so output goes left to right. The lone cell's
            // decoration lines come from a one-off Run with no text, flushed at once.
            flush(run, origin);
            const QString text = m_term.cellText(cell);
            paintSingle(text, cluster ? 0 : cell.ch, variant, colors.fg, origin.x() + col * cw, origin.y(), cell.width());
            if (deco) {
                Run single;
                single.startCol = col;
                single.endCol = col + cell.width();
                single.fg = colors.fg;
                single.decorations = deco;
                flush(single, origin);
            }
            continue;
        }
        // A change of colour, variant or decoration ends the run, because one drawText call uses
        // one font and one pen.
        if (run.open() && (run.fg != colors.fg || run.variant != variant || run.decorations != deco))
            flush(run, origin);
        if (!run.open()) {
            run.startCol = col;
            run.fg = colors.fg;
            run.variant = variant;
            run.decorations = deco;
        }
        // Characters above U+FFFF need a surrogate pair, hence the UCS-4 conversion; the rest
        // append as one UTF-16 unit.
        if (blank)
            run.text.append(QLatin1Char(' '));
        else if (cell.ch < 0x10000)
            run.text.append(QChar(char16_t(cell.ch)));
        else
            run.text.append(QString::fromUcs4(&cell.ch, 1));
        run.endCol = col + 1;
    }
    // Draws the last run left open at the end of the line.
    flush(run, origin);
}

// Draws the run's text at the baseline from its start column, then its decoration lines, and
// finally resets the run to closed so the caller can reuse it.
void TerminalRowPainter::flush(Run &run, QPointF origin)
{
    if (!run.open())
        return;
    const double cw = m_font.cellWidth();
    const QColor fg = QColor::fromRgba(run.fg);
    // Trailing spaces draw nothing.
    qsizetype len = run.text.size();
    while (len > 0 && run.text.at(len - 1) == QLatin1Char(' '))
        --len;
    if (len > 0) {
        m_p.setFont(m_font.font(run.variant));
        m_p.setPen(fg);
        m_p.drawText(QPointF(origin.x() + run.startCol * cw, origin.y() + m_font.baseline()),
                     len == run.text.size() ? run.text : run.text.left(len));
    }
    // Decoration lines span startCol to endCol, so an underline also covers trailing blanks that
    // drew no text.
    if (run.decorations) {
        const double x0 = origin.x() + run.startCol * cw;
        const double x1 = origin.x() + run.endCol * cw;
        const double lw = m_font.lineWidth();
        auto hline = [&](double y) { m_p.fillRect(QRectF(x0, origin.y() + y, x1 - x0, lw), fg); };
        if (run.decorations & TermCell::Underline)
            hline(m_font.underlinePos());
        if (run.decorations & TermCell::DoubleUnderline) {
            hline(m_font.underlinePos());
            // The second underline sits two line widths above the first, clamped so it never
            // starts above the top of the line.
            hline(std::max(0.0, m_font.underlinePos() - 2 * lw));
        }
        // Strike-through sits a quarter of the line height above the baseline.
        if (run.decorations & TermCell::Strike)
            hline(m_font.baseline() - m_font.lineHeight() * 0.25);
    }
    run = Run{};
}

// Draws one glyph or cluster in a box of `cells` cell widths. A non-zero ch uses the font's cached
// advance, while 0, used for clusters, measures the whole text with font metrics. Example: cell
// width 8 and two cells give a box of 16; an advance of 12 gives an offset of 2.
void TerminalRowPainter::paintSingle(const QString &text, char32_t ch, int variant, QRgb fg, double x, double y, int cells)
{
    const double box = cells * m_font.cellWidth();
    const double adv = ch ? m_font.advance(ch, variant) : QFontMetricsF(m_font.font(variant)).horizontalAdvance(text);
    // Centre the glyph in its cells; a glyph wider than its cells starts at
    // the cell's left edge.
    const double dx = adv < box ? (box - adv) / 2 : 0;
    m_p.setFont(m_font.font(variant));
    m_p.setPen(QColor::fromRgba(fg));
    m_p.drawText(QPointF(x + dx, y + m_font.baseline()), text);
}

// Out-of-range columns, blanks and wide tails draw nothing, as in paintLine, so the caller need
// not test for them.
void TerminalRowPainter::paintCellText(const TermLine &line, int col, QPointF origin, QRgb color)
{
    if (col < 0 || col >= line.size())
        return;
    const TermCell cell = line.cell(col);
    if (cell.ch == 0 || cell.ch == U' ' || cell.has(TermCell::WideTail))
        return;
    paintSingle(m_term.cellText(cell), cell.has(TermCell::Cluster) ? 0 : cell.ch, variantOf(cell), color,
                origin.x() + col * m_font.cellWidth(), origin.y(), cell.width());
}
