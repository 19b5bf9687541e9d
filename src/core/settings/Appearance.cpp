/*
 * Holds the process-wide look. m_singles lists the 24 colour observables in
 * TerminalTheme::fields() order; themeFromSingles() builds a theme from them, and applyTheme()
 * copies a theme back into them. The restore methods apply stored settings at start-up.
 */
#include "settings/Appearance.h"

#include "app/Log.h"
#include "app/Registry.h"

#include <algorithm>

// This order must match TerminalTheme::fields(): both loops pair m_singles[i] with fields[i], so
// reordering either one puts colours into the wrong theme fields.
Appearance::Appearance()
    : m_singles{&cursorColor,
                &selectionCursorColor,
                &selectionColor,
                &foregroundColor,
                &backgroundColor,
                &blackColor,
                &redColor,
                &greenColor,
                &yellowColor,
                &blueColor,
                &magentaColor,
                &cyanColor,
                &whiteColor,
                &brightBlackColor,
                &brightRedColor,
                &brightGreenColor,
                &brightYellowColor,
                &brightBlueColor,
                &brightMagentaColor,
                &brightCyanColor,
                &brightWhiteColor,
                &searchHitBackgroundColor,
                &searchHitBackgroundCurrentColor,
                &searchHitForegroundColor}
{
    terminalTheme.set(themeFromSingles());
}

Appearance &Appearance::instance()
{
    auto &registry = Registry::instance();
    // The first call registers the instance; later calls find that same one.
    registry.lazyPut<Appearance>();
    return *registry.find<Appearance>();
}

Rx<quint32> &Appearance::single(int index)
{
    // std::array::at throws on an index outside 0..23.
    return *m_singles.at(index);
}

TerminalTheme Appearance::themeFromSingles()
{
    TerminalTheme theme;
    const auto &fields = TerminalTheme::fields();
    for (int i = 0; i < TerminalTheme::Count; ++i)
        theme.*(fields[i].member) = m_singles[i]->value();
    return theme;
}

void Appearance::applyTheme(const TerminalTheme &theme)
{
    const auto &fields = TerminalTheme::fields();
    for (int i = 0; i < TerminalTheme::Count; ++i)
        m_singles[i]->set(theme.*(fields[i].member));
    terminalTheme.set(theme);
}

bool Appearance::restoreTheme(const std::optional<QJsonObject> &stored)
{
    if (stored) {
        if (const auto theme = TerminalTheme::fromJson(*stored)) {
            applyTheme(*theme);
            return true;
        }
        // A stored object with a missing key or a non-integer value falls through to the default
        // path below.
        qCInfo(lcSettings) << "stored terminal theme is incomplete; using the default colours";
    }
    // The theme is built from the current single values, not from TerminalTheme{}, so colours
    // already set are kept.
    terminalTheme.set(themeFromSingles());
    return false;
}

void Appearance::restoreOpacity(const QJsonObject &configs)
{
    const QJsonValue v = configs.value(QStringLiteral("terminalBackgroundOpacity"));
    if (!v.isDouble())
        return;
    // Clamped to 0..1: 1.5 becomes 1.0 and -0.2 becomes 0.0.
    terminalBackgroundOpacity.set(std::clamp(v.toDouble(), 0.0, 1.0));
}
