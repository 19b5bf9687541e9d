#pragma once

#include <QJsonObject>
#include <QLatin1StringView>
#include <QtGlobal>
#include <array>
#include <optional>

// The 24 ARGB colours with which terminal views paint. Field order is also the
// order of the keys of the stored JSON form.
struct TerminalTheme {
    quint32 cursor = 0xFFFFFFFF;
    quint32 selectionCursor = 0xFFFFFFFF;
    quint32 selection = 0x42000000;
    quint32 foreground = 0xFFCECECE;
    quint32 background = 0xFF141718;
    quint32 black = 0xFF000000;
    quint32 red = 0xFFF44336;
    quint32 green = 0xFF4CAF50;
    quint32 yellow = 0xFFFFEB3B;
    quint32 blue = 0xFF2196F3;
    quint32 magenta = 0xFFBC3FBC;
    quint32 cyan = 0xFF00BCD4;
    quint32 white = 0xFFFFFFFF;
    quint32 brightBlack = 0xFF9E9E9E;
    quint32 brightRed = 0xFFFF5252;
    quint32 brightGreen = 0xFF8BC34A;
    quint32 brightYellow = 0xFFFFFF00;
    quint32 brightBlue = 0xFF03A9F4;
    quint32 brightMagenta = 0xFFFF4081;
    quint32 brightCyan = 0xFF18FFFF;
    quint32 brightWhite = 0xB3FFFFFF;
    quint32 searchHitBackground = 0xFFFF9800;
    quint32 searchHitBackgroundCurrent = 0xFFFFAB40;
    quint32 searchHitForeground = 0xFFFFFFFF;

    static constexpr int Count = 24;
    struct Field {
        const char *key;
        quint32 TerminalTheme::*member;
    };
    // The fields in order with their JSON keys.
    static const std::array<Field, Count> &fields();

    // Palette colour 0..15 (the ANSI colours, then their bright forms).
    quint32 ansi(int index) const;

    QJsonObject toJson() const;
    // Nothing unless every one of the 24 keys holds an integer ARGB value.
    static std::optional<TerminalTheme> fromJson(const QJsonObject &json);

    bool operator==(const TerminalTheme &) const = default;
};
