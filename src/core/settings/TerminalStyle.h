#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// Text style of every terminal view; fixed for the whole run.
struct TerminalStyle {
    double fontSize = 14;
    // Line height as a multiple of the font size.
    double lineHeight = 1.2;
    QString fontFamily = QStringLiteral("monospace");
    QStringList fontFamilyFallback = defaultFallback();

    static QStringList defaultFallback();
    // A font with the family and its fallbacks, in order, at the pixel size.
    QFont font() const;
    // Height of one text line in pixels.
    double lineHeightPixels() const { return fontSize * lineHeight; }

    bool operator==(const TerminalStyle &) const = default;
};
