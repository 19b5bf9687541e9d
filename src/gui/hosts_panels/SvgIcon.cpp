/*
 * Renders an SVG from static/img/ into a transparent square pixmap sized in device pixels, so it
 * stays sharp on high-density screens; an unreadable file logs a warning and yields a null pixmap.
 */
#include "hosts_panels/SvgIcon.h"

#include "app/Log.h"
#include "app/Paths.h"

#include <QPainter>
#include <QSvgRenderer>

namespace SvgIcon {

QPixmap pixmap(const QString &relative, int size, qreal devicePixelRatio)
{
    QSvgRenderer renderer(Paths::asset(QStringLiteral("static/img/") + relative));
    if (!renderer.isValid()) {
        qCWarning(lcUi) << "icon cannot be read:" << relative;
        return {};
    }
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The target rect is in logical units; the painter maps it through the pixmap's ratio, e.g.
    // size 22 at ratio 2 fills all 44 x 44 device pixels.
    renderer.render(&p, QRectF(0, 0, size, size));
    return pm;
}

} // namespace SvgIcon
