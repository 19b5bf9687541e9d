#pragma once

#include <QColor>
#include <QIcon>

// The icons of the terminal view's toolbar, drawn with the painter.
namespace WorkspaceIcon {

enum Kind { Copy, Paste, Reconnect, Focus };

QIcon make(Kind kind, QColor color, int size);

} // namespace WorkspaceIcon
