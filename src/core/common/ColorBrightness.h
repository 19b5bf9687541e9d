#pragma once

#include <QColor>
#include <QtGlobal>

// The colour with its HSL lightness multiplied by factor (clamped to 0..1);
// hue, saturation and alpha are kept.
QColor adjustColorBrightness(const QColor &color, double factor);
// The same on a 32-bit ARGB value.
quint32 adjustColorBrightness(quint32 argb, double factor);
