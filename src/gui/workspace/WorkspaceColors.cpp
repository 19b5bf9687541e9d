/*
 * Each function reads the terminal theme or opacity from the Appearance singleton on every call,
 * so every result follows the current settings and nothing is cached.
 */
#include "workspace/WorkspaceColors.h"

#include "common/ColorBrightness.h"
#include "settings/Appearance.h"

namespace WorkspaceColors {

QColor background()
{
    return QColor::fromRgba(Appearance::instance().terminalTheme().background);
}

QColor foreground()
{
    return QColor::fromRgba(Appearance::instance().terminalTheme().foreground);
}

QColor translucentBackground()
{
    QColor c = background();
    // qBound keeps the saved opacity within 0..1, so 1.4 gives a fully opaque colour and -0.2 a
    // fully clear one.
    c.setAlphaF(float(qBound(0.0, Appearance::instance().terminalBackgroundOpacity(), 1.0)));
    return c;
}

QColor unselectedTitle()
{
    return adjustColorBrightness(background(), 0.8);
}

} // namespace WorkspaceColors
