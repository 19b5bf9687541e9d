#pragma once

#include <QRgb>
#include <QString>
#include <optional>

namespace HighlightColor {

// Reads a highlight rule's colour text: an optional "#", then 3 (RGB, each
// digit doubled), 6 (RGB, opaque) or 8 (ARGB) hexadecimal digits. Anything
// else gives no colour. The result is 0xAARRGGBB.
std::optional<QRgb> parse(const QString &text);

// The text the settings page writes: eight upper-case digits AARRGGBB.
QString format(QRgb argb);

} // namespace HighlightColor
