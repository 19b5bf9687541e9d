#pragma once

#include "app/Observable.h"
#include "settings/TerminalStyle.h"
#include "settings/TerminalTheme.h"

#include <QJsonObject>
#include <QObject>
#include <array>
#include <optional>

// The look of the terminals and the window, process-wide: the 24 single colour
// values from which the terminal theme is built, the theme in force, the text
// style, the terminal background opacity and the window colour. Views read
// these and follow their changed() signals. Lives in the Registry.
class Appearance : public QObject {
    Q_OBJECT
public:
    Appearance();

    // The application's instance (registered on first use).
    static Appearance &instance();

    static constexpr quint32 DefaultSidebarColor = 0xFF141718;

    Rx<quint32> cursorColor{TerminalTheme{}.cursor};
    Rx<quint32> selectionCursorColor{TerminalTheme{}.selectionCursor};
    Rx<quint32> selectionColor{TerminalTheme{}.selection};
    Rx<quint32> foregroundColor{TerminalTheme{}.foreground};
    Rx<quint32> backgroundColor{TerminalTheme{}.background};
    Rx<quint32> blackColor{TerminalTheme{}.black};
    Rx<quint32> redColor{TerminalTheme{}.red};
    Rx<quint32> greenColor{TerminalTheme{}.green};
    Rx<quint32> yellowColor{TerminalTheme{}.yellow};
    Rx<quint32> blueColor{TerminalTheme{}.blue};
    Rx<quint32> magentaColor{TerminalTheme{}.magenta};
    Rx<quint32> cyanColor{TerminalTheme{}.cyan};
    Rx<quint32> whiteColor{TerminalTheme{}.white};
    Rx<quint32> brightBlackColor{TerminalTheme{}.brightBlack};
    Rx<quint32> brightRedColor{TerminalTheme{}.brightRed};
    Rx<quint32> brightGreenColor{TerminalTheme{}.brightGreen};
    Rx<quint32> brightYellowColor{TerminalTheme{}.brightYellow};
    Rx<quint32> brightBlueColor{TerminalTheme{}.brightBlue};
    Rx<quint32> brightMagentaColor{TerminalTheme{}.brightMagenta};
    Rx<quint32> brightCyanColor{TerminalTheme{}.brightCyan};
    Rx<quint32> brightWhiteColor{TerminalTheme{}.brightWhite};
    Rx<quint32> searchHitBackgroundColor{TerminalTheme{}.searchHitBackground};
    Rx<quint32> searchHitBackgroundCurrentColor{TerminalTheme{}.searchHitBackgroundCurrent};
    Rx<quint32> searchHitForegroundColor{TerminalTheme{}.searchHitForeground};

    Rx<TerminalTheme> terminalTheme;
    Rx<TerminalStyle> terminalStyle;
    Rx<double> terminalBackgroundOpacity{1.0};
    Rx<quint32> sidebarColor{DefaultSidebarColor};

    // The single colour value behind each theme field, in theme order.
    Rx<quint32> &single(int index);
    // A theme made from the 24 single values, field by field.
    TerminalTheme themeFromSingles();
    // Sets the 24 single values and the theme in force.
    void applyTheme(const TerminalTheme &theme);

    // Start-up: a usable stored theme sets the single values and the theme;
    // anything else (absent, a key missing, a non-integer) leaves the defaults.
    // Returns whether the stored theme was used.
    bool restoreTheme(const std::optional<QJsonObject> &stored);
    // Start-up: "terminalBackgroundOpacity" of the configuration map, when it
    // holds a number, becomes the opacity; otherwise it stays as it is.
    void restoreOpacity(const QJsonObject &configs);

private:
    std::array<Rx<quint32> *, TerminalTheme::Count> m_singles;
};
