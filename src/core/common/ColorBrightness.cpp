/*
 * Scales a colour's HSL lightness and converts the result back to RGB. The ARGB overload goes
 * through QColor both ways.
 */
#include "common/ColorBrightness.h"

#include <algorithm>

QColor adjustColorBrightness(const QColor &color, double factor)
{
    const QColor hsl = color.toHsl();
    float h = 0, s = 0, l = 0, a = 0;
    hsl.getHslF(&h, &s, &l, &a);
    // A factor of 0 gives black, while lightness 0.6 with factor 2 clamps to 1.0, giving white.
    const float lightness = std::clamp(static_cast<float>(l * factor), 0.0f, 1.0f);
    // Achromatic colours report hue -1; fromHslF wants it in 0..1.
    QColor out = QColor::fromHslF(h < 0 ? 0.0f : h, s, lightness, a);
    return out.toRgb();
}

quint32 adjustColorBrightness(quint32 argb, double factor)
{
    return adjustColorBrightness(QColor::fromRgba(argb), factor).rgba();
}
