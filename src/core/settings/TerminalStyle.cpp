/*
 * Builds the terminal font from the style: the chosen family, then its fallbacks, with monospace
 * hints, at a whole-pixel size.
 */
#include "settings/TerminalStyle.h"

QStringList TerminalStyle::defaultFallback()
{
    return {QStringLiteral("Menlo"),
            QStringLiteral("Monaco"),
            QStringLiteral("Consolas"),
            QStringLiteral("Liberation Mono"),
            QStringLiteral("Courier New"),
            QStringLiteral("Noto Sans Mono CJK SC"),
            QStringLiteral("Noto Sans Mono CJK TC"),
            QStringLiteral("Noto Sans Mono CJK KR"),
            QStringLiteral("Noto Sans Mono CJK JP"),
            QStringLiteral("Noto Sans Mono CJK HK"),
            QStringLiteral("Noto Color Emoji"),
            QStringLiteral("Noto Sans Symbols"),
            QStringLiteral("monospace"),
            QStringLiteral("sans-serif")};
}

QFont TerminalStyle::font() const
{
    QFont f;
    // The fallbacks come after fontFamily, so Qt tries the chosen family first and then each
    // fallback in turn.
    QStringList families{fontFamily};
    families += fontFamilyFallback;
    f.setFamilies(families);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    // Fractional sizes round to whole pixels: 13.5 gives 14 and 14.4 gives 14.
    f.setPixelSize(qRound(fontSize));
    return f;
}
