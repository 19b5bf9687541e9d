/*
 * Gives the 24 colour fields a fixed table of JSON keys and member pointers. JSON conversion,
 * palette lookup and Appearance's index-by-index copying all run off this table. toJson writes
 * each colour as an integer; fromJson accepts a theme only when every key holds a 32-bit integer.
 */
#include "settings/TerminalTheme.h"

#include <QJsonValue>
#include <cmath>

const std::array<TerminalTheme::Field, TerminalTheme::Count> &TerminalTheme::fields()
{
    // The order here must match the declaration order: ansi() counts palette entries from position
    // 5, and Appearance pairs its singles with these entries by index.
    static const std::array<Field, Count> table = {{
        {"cursor", &TerminalTheme::cursor},
        {"selectionCursor", &TerminalTheme::selectionCursor},
        {"selection", &TerminalTheme::selection},
        {"foreground", &TerminalTheme::foreground},
        {"background", &TerminalTheme::background},
        {"black", &TerminalTheme::black},
        {"red", &TerminalTheme::red},
        {"green", &TerminalTheme::green},
        {"yellow", &TerminalTheme::yellow},
        {"blue", &TerminalTheme::blue},
        {"magenta", &TerminalTheme::magenta},
        {"cyan", &TerminalTheme::cyan},
        {"white", &TerminalTheme::white},
        {"brightBlack", &TerminalTheme::brightBlack},
        {"brightRed", &TerminalTheme::brightRed},
        {"brightGreen", &TerminalTheme::brightGreen},
        {"brightYellow", &TerminalTheme::brightYellow},
        {"brightBlue", &TerminalTheme::brightBlue},
        {"brightMagenta", &TerminalTheme::brightMagenta},
        {"brightCyan", &TerminalTheme::brightCyan},
        {"brightWhite", &TerminalTheme::brightWhite},
        {"searchHitBackground", &TerminalTheme::searchHitBackground},
        {"searchHitBackgroundCurrent", &TerminalTheme::searchHitBackgroundCurrent},
        {"searchHitForeground", &TerminalTheme::searchHitForeground},
    }};
    return table;
}

quint32 TerminalTheme::ansi(int index) const
{
    // Palette entries follow the five non-palette fields in declaration order.
    constexpr int firstPaletteField = 5;
    // ansi(9) reads table entry 14, brightRed; an index outside 0..15, such as 16, gives the
    // foreground colour.
    if (index < 0 || index > 15)
        return foreground;
    return this->*(fields()[firstPaletteField + index].member);
}

QJsonObject TerminalTheme::toJson() const
{
    QJsonObject json;
    for (const Field &f : fields())
        json.insert(QLatin1String(f.key), static_cast<qint64>(this->*(f.member)));
    return json;
}

namespace {

// An integer that fits 32 bits (negative values are the signed form of the same bits).
std::optional<quint32> colourValue(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // Accepts whole numbers from -2^31 to 2^32-1; 1.5, NaN and 5e9 are rejected.
    if (!std::isfinite(d) || std::floor(d) != d || d < -2147483648.0 || d > 4294967295.0)
        return std::nullopt;
    // Converting to qint64 first keeps negative values defined: -1 becomes 0xFFFFFFFF.
    return static_cast<quint32>(static_cast<qint64>(d));
}

} // namespace

std::optional<TerminalTheme> TerminalTheme::fromJson(const QJsonObject &json)
{
    TerminalTheme theme;
    for (const Field &f : fields()) {
        const auto value = colourValue(json.value(QLatin1String(f.key)));
        // One missing or bad key discards the whole object; no partial theme is returned.
        if (!value)
            return std::nullopt;
        theme.*(f.member) = *value;
    }
    return theme;
}
