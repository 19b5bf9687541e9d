#pragma once

#include <QColor>
#include <QIcon>

// The icons of the selection toolbar, drawn with the painter.
namespace ToolbarIcon {

enum Kind { Copy, CopyPaste, Ai, SelectAll };

// An icon of `size` logical pixels in one colour.
QIcon make(Kind kind, QColor color, int size);

} // namespace ToolbarIcon
