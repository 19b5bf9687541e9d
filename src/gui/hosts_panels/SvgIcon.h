#pragma once

#include <QPixmap>
#include <QString>

// Pictures drawn from the SVG files under static/img/.
namespace SvgIcon {
// The file static/img/<relative> drawn into a size x size pixmap (empty when unreadable).
QPixmap pixmap(const QString &relative, int size, qreal devicePixelRatio = 1.0);
}
