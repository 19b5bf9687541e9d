#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// A colour preset of the settings screen: its label, the background and
// foreground it sets and, for one of them, the selection colour.
struct ThemePreset {
    int operation;   // n of saveTheme<n>
    QString label;   // shown through the translation lookup
    quint32 background;
    quint32 foreground;
    std::optional<quint32> selection;

    // The seven presets in the order the settings screen shows them.
    static const QList<ThemePreset> &all();
    // The preset applied by saveTheme<n>; nullptr for an unknown n.
    static const ThemePreset *byOperation(int n);
};
