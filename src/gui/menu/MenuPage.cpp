/*
 * Builds the fixed-width menu column top to bottom: the logo, the top entries, a stretch that
 * pushes the last entry down, then the about entry. It paints only its background, which depends
 * on the current page and three appearance settings, so it subscribes to each and repaints when
 * any changes. MenuLogic's aboutRequested signal opens the About overlay on the top-level window.
 */
#include "menu/MenuPage.h"

#include "app/Registry.h"
#include "menu/HomeLogic.h"
#include "menu/MenuEntry.h"
#include "menu/MenuItem.h"
#include "menu/MenuLogic.h"
#include "menu/PageKeys.h"
#include "menu/VelkorLogo.h"
#include "settings/Appearance.h"
#include "ui/About.h"
#include "ui/OverlayService.h"

#include <QPainter>
#include <QVBoxLayout>

MenuPage::MenuPage(MenuLogic *menu, QWidget *parent)
    : QWidget(parent), m_menu(menu ? menu : Registry::instance().find<MenuLogic>())
{
    Q_ASSERT(m_menu);
    setObjectName(QStringLiteral("menuPage"));
    setFixedWidth(ColumnWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 12);
    column->setSpacing(4);
    m_logo = new VelkorLogo(this);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    // Each item is appended to m_items in layout order, so items() lists them top to bottom with
    // the about entry last.
    auto add = [&](const MenuEntry &entry) {
        auto *item = new MenuItem(m_menu, entry.key, entry.hoverText, entry.icon, this);
        m_items.append(item);
        column->addWidget(item);
    };
    for (const MenuEntry &entry : MenuEntry::topEntries())
        add(entry);
    column->addStretch(1);
    add(MenuEntry::aboutEntry());

    connect(m_menu, &MenuLogic::aboutRequested, this, &MenuPage::showAbout);
    if (HomeLogic *home = m_menu->home())
        connect(&home->state.currentPage, &Observable::changed, this, qOverload<>(&QWidget::update));
    auto &look = Appearance::instance();
    for (Observable *o : std::initializer_list<Observable *>{&look.terminalTheme, &look.terminalBackgroundOpacity,
                                                             &look.sidebarColor})
        connect(o, &Observable::changed, this, qOverload<>(&QWidget::update));
}

// Linear search by menu key; returns the first match, or null when no item has the key.
MenuItem *MenuPage::item(const QString &key) const
{
    for (MenuItem *i : m_items)
        if (i->menuKey() == key)
            return i;
    return nullptr;
}

QColor MenuPage::background() const
{
    auto &look = Appearance::instance();
    HomeLogic *home = m_menu->home();
    if (home && home->state.currentPage() == PageKeys::Iterm) {
        QColor c = QColor::fromRgba(look.terminalTheme().background);
        // The saved opacity is clamped to 0..1 and multiplies the theme's own alpha, e.g. a theme
        // alpha of 1.0 with opacity 0.7 gives 0.7.
        c.setAlphaF(c.alphaF() * qBound(0.0, look.terminalBackgroundOpacity(), 1.0));
        return c;
    }
    return QColor::fromRgba(look.sidebarColor());
}

void MenuPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), background());
}

void MenuPage::showAbout()
{
    // The overlay is given the top-level window, not this column, as its host; the fixed height
    // and width come from the class constants.
    OverlayService::instance().showOverlay(window(), new About, true, AboutHeight, AboutWidth);
}
