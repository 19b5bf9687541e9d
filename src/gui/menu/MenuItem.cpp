/*
 * Draws one entry of the menu column and turns a left click into a menu activation. The
 * constructor loads the icon once and subscribes to the current menu key, the current page and two
 * appearance settings, each of which only triggers a repaint; paintEvent reads them afresh, fills
 * the gradient when highlighted and centres the icon. Press and release are paired through
 * m_pressed, so only a release inside the item after a left press counts as a click.
 */
#include "menu/MenuItem.h"

#include "common/ColorBrightness.h"
#include "menu/HomeLogic.h"
#include "menu/MenuLogic.h"
#include "menu/PageKeys.h"
#include "hosts_panels/SvgIcon.h"
#include "settings/Appearance.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

MenuItem::MenuItem(MenuLogic *menu, const QString &menuKey, const QString &hoverText, const QString &icon,
                   QWidget *parent)
    : QWidget(parent), m_menu(menu), m_key(menuKey)
{
    setObjectName(QStringLiteral("menuItem_") + menuKey);
    setFixedHeight(ItemHeight);
    setCursor(Qt::PointingHandCursor);
    // Hover texts are shown as they are.
    setToolTip(hoverText);
    // The icon is loaded only here, at the device pixel ratio the widget has at construction.
    m_icon = SvgIcon::pixmap(QStringLiteral("menu/") + icon + QStringLiteral(".svg"), IconSize, devicePixelRatioF());

    connect(&m_menu->state.currentMenu, &Observable::changed, this, qOverload<>(&QWidget::update));
    if (HomeLogic *home = m_menu->home())
        connect(&home->state.currentPage, &Observable::changed, this, qOverload<>(&QWidget::update));
    auto &look = Appearance::instance();
    connect(&look.terminalTheme, &Observable::changed, this, qOverload<>(&QWidget::update));
    connect(&look.sidebarColor, &Observable::changed, this, qOverload<>(&QWidget::update));
}

bool MenuItem::highlighted() const
{
    return m_hover || m_menu->state.currentMenu().contains(m_key);
}

QPair<QColor, QColor> MenuItem::highlightColors() const
{
    HomeLogic *home = m_menu->home();
    // On the terminal page the gradient is derived from the terminal background through
    // adjustColorBrightness, factor 0.8 at the left end and 1.2 at the right; on other pages two
    // fixed colours are used.
    if (home && home->state.currentPage() == PageKeys::Iterm) {
        const quint32 base = Appearance::instance().terminalTheme().background;
        return {QColor::fromRgba(adjustColorBrightness(base, 0.8)), QColor::fromRgba(adjustColorBrightness(base, 1.2))};
    }
    return {QColor::fromRgba(0xFF232832), QColor::fromRgba(0xFF323337)};
}

void MenuItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (highlighted()) {
        const auto [from, to] = highlightColors();
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        p.fillRect(rect(), gradient);
    }
    if (!m_icon.isNull()) {
        // The pixmap is sized in device pixels, so dividing by its ratio gives the logical size
        // for centring; e.g. a 44 px pixmap at ratio 2 is 22 logical px, drawn at (width - 22) /
        // 2.
        const QSizeF logical = QSizeF(m_icon.size()) / m_icon.devicePixelRatio();
        p.drawPixmap(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), m_icon);
    }
}

void MenuItem::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void MenuItem::leaveEvent(QEvent *event)
{
    m_hover = false;
    // Leaving also cancels a press, so dragging out and back in before releasing does not click.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void MenuItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    event->accept();
}

void MenuItem::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press seen by this item and a left release still inside its rect.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (!click)
        return;
    // The signal goes out before activate runs, so its receivers act before the menu state
    // changes.
    emit clicked(m_key);
    m_menu->activate(m_key);
}
