#pragma once

class HostStorage;

// Start-up restore of the look from the local store, run by the registration
// step before any view is built.
class AppearanceRestore {
public:
    // The stored theme (when every colour key holds an integer) sets the 24
    // single values and the theme in force; otherwise the defaults apply.
    static void restoreTheme(HostStorage &store);
    // "terminalBackgroundOpacity" of the configuration map, when present,
    // becomes the terminal background opacity (0 -> 0.0, 1 -> 1.0); a set
    // background picture makes the window colour transparent again.
    static void restoreOpacity(HostStorage &store);
};
