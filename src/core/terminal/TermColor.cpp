/*
 * Maps a palette index to a colour: 0..15 from the fixed table, 16..231 through a 6x6x6 cube, and
 * 232..255 as a grey ramp.
 */
#include "terminal/TermColor.h"

QRgb TermColor::xtermColor(int index)
{
    static const QRgb basic[16] = {
        0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd, 0x00cdcd, 0xe5e5e5,
        0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00, 0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff,
    };
    index &= 0xFF;
    if (index < 16)
        return 0xFF000000u | basic[index];
    if (index < 232) {
        static const int level[6] = {0, 95, 135, 175, 215, 255};
        const int i = index - 16;
        return qRgb(level[i / 36], level[(i / 6) % 6], level[i % 6]);
    }
    // Grey steps of 10: index 232 gives 8 and index 255 gives 238.
    const int g = 8 + 10 * (index - 232);
    return qRgb(g, g, g);
}
