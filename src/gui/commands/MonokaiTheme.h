#pragma once

#include <QColor>

// Monokai Sublime colours of the command editor.
namespace MonokaiTheme {
inline QColor background() { return QColor(0x23, 0x24, 0x1F); }
inline QColor foreground() { return QColor(0xF8, 0xF8, 0xF2); }
inline QColor keyword() { return QColor(0xF9, 0x26, 0x72); }
inline QColor string() { return QColor(0xE6, 0xDB, 0x74); } // strings, built-ins, variables
inline QColor number() { return QColor(0xAE, 0x81, 0xFF); } // numbers and literals
inline QColor title() { return QColor(0xA6, 0xE2, 0x2E); }
inline QColor comment() { return QColor(0x75, 0x71, 0x5E); }
inline QColor gutter() { return QColor(0x1C, 0x1D, 0x19); }
inline QColor lineNumber() { return QColor(0x90, 0x90, 0x8A); }
inline QColor currentLine() { return QColor(0x2E, 0x2F, 0x29); }
} // namespace MonokaiTheme
