/*
 * Measures a terminal font at one size in four bold and italic variants: set() builds the fonts
 * and cell metrics, and advance() answers glyph widths from a precomputed printable-ASCII table or
 * a per-variant cache filled on demand. set() clears those caches, so widths from an earlier size
 * are not reused.
 */
#include "terminal/TerminalFont.h"

#include <QFontMetricsF>
#include <QString>
#include <cmath>

namespace {

float measure(const QFont &font, char32_t ch)
{
    const QFontMetricsF fm(font);
    return float(fm.horizontalAdvance(QString::fromUcs4(&ch, 1)));
}

} // namespace

void TerminalFont::set(const TerminalStyle &style, double size)
{
    m_size = size;
    TerminalStyle sized = style;
    sized.fontSize = size;
    QFont base = sized.font();
    base.setKerning(false);
    base.setStyleStrategy(QFont::StyleStrategy(QFont::PreferQuality));
    for (int v = 0; v < 4; ++v) {
        QFont f = base;
        f.setBold(v & Bold);
        f.setItalic(v & Italic);
        m_fonts[size_t(v)] = f;
        m_other[size_t(v)].clear();
    }
    const QFontMetricsF fm(m_fonts[Regular]);
    m_cellWidth = std::max(1.0, fm.horizontalAdvance(QLatin1Char('M')));
    m_lineHeight = std::max(1.0, size * style.lineHeight);
    // Centre the font's own height in the line.
    const double textHeight = fm.ascent() + fm.descent();
    // Centres ascent plus descent in the line and rounds to whole pixels: line height 20, ascent
    // 12, descent 4 gives (20 - 16) / 2 + 12 = 14.
    m_baseline = std::round((m_lineHeight - textHeight) / 2 + fm.ascent());
    // Keeps the underline at least one pixel above the line's bottom edge.
    m_underline = std::min(m_lineHeight - 1, m_baseline + std::max(1.0, fm.underlinePos()));
    m_lineWidth = std::max(1.0, std::round(fm.lineWidth()));
    for (int v = 0; v < 4; ++v)
        for (char32_t ch = 0x20; ch < 0x7f; ++ch)
            m_ascii[size_t(v)][ch] = measure(m_fonts[size_t(v)], ch);
}

double TerminalFont::advance(char32_t ch, int variant) const
{
    // Masking keeps the index within the four variants.
    variant &= 3;
    if (ch >= 0x20 && ch < 0x7f)
        return m_ascii[size_t(variant)][ch];
    auto &cache = m_other[size_t(variant)];
    auto it = cache.constFind(ch);
    if (it != cache.cend())
        return *it;
    const float a = measure(m_fonts[size_t(variant)], ch);
    cache.insert(ch, a);
    return a;
}

bool TerminalFont::fitsCell(char32_t ch, int variant) const
{
    // Allows for float rounding, since advances are stored as floats.
    return std::abs(advance(ch, variant) - m_cellWidth) < 0.01;
}
