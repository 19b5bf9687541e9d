#pragma once

#include "terminal/TermColor.h"

// One character cell of the terminal grid (16 bytes). A zero-initialised cell
// is a blank in default colours.
//
// `ch` is the code point shown in the cell (0 for a blank). When the cell holds
// a cluster (a base character with combining characters) the Cluster flag is
// set and `ch` is a key for TerminalEmulator::cellText().
// A double-width character (CJK, emoji) occupies two cells: the left one has
// the Wide flag, the right one the WideTail flag and ch 0.
struct TermCell {
    enum Attr : quint16 {
        Bold = 1 << 0,
        Italic = 1 << 1,
        Underline = 1 << 2,       // single
        DoubleUnderline = 1 << 3, // double or curly
        Inverse = 1 << 4,
        Strike = 1 << 5,
        Blink = 1 << 6,
        Wide = 1 << 8,
        WideTail = 1 << 9,
        Cluster = 1 << 10,
    };

    char32_t ch = 0;
    TermColor fg;
    TermColor bg;
    quint16 attrs = 0;
    quint16 reserved = 0;

    bool has(Attr a) const { return attrs & a; }
    bool isBlank() const { return ch == 0 && !(attrs & (Inverse | Underline | DoubleUnderline | Strike)) && bg.isDefault(); }
    int width() const { return (attrs & Wide) ? 2 : (attrs & WideTail) ? 0 : 1; }
};
static_assert(sizeof(TermCell) == 16, "TermCell should stay small");
