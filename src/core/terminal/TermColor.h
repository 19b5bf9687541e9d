#pragma once

#include <QtGlobal>
#include <QRgb>

// A cell colour: the terminal default, an index into the 256-colour palette,
// or a direct 24-bit colour. Packed in 32 bits; the all-zero value is the default.
class TermColor {
public:
    enum Kind : quint8 { Default = 0, Palette = 1, Rgb = 2 };

    constexpr TermColor() = default;
    static constexpr TermColor palette(int index) { return TermColor((quint32(Palette) << 24) | (quint32(index) & 0xFF)); }
    static constexpr TermColor rgb(quint8 r, quint8 g, quint8 b)
    {
        return TermColor((quint32(Rgb) << 24) | (quint32(r) << 16) | (quint32(g) << 8) | b);
    }
    static constexpr TermColor fromRgb(QRgb c) { return TermColor((quint32(Rgb) << 24) | (c & 0xFFFFFF)); }

    constexpr Kind kind() const { return Kind(m_v >> 24); }
    constexpr bool isDefault() const { return kind() == Default; }
    constexpr int index() const { return int(m_v & 0xFF); }              // Palette only
    constexpr QRgb toRgb() const { return 0xFF000000u | (m_v & 0xFFFFFF); } // Rgb only
    constexpr quint32 raw() const { return m_v; }

    // The standard xterm colour for palette entries 16..255 (6x6x6 cube and
    // grey ramp); entries 0..15 come from the colour theme, this gives the
    // usual xterm values for them.
    static QRgb xtermColor(int index);

    constexpr bool operator==(const TermColor &) const = default;

private:
    constexpr explicit TermColor(quint32 v) : m_v(v) {}
    quint32 m_v = 0;
};
