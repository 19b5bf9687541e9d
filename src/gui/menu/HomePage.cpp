/*
 * Holds one widget per page key in a stacked layout, in PageKeys::pageOrder, taking each from
 * HomeLogic's state or a PlaceholderPage when that entry is not a widget. It follows the
 * currentPage observable: showCurrent raises the matching widget and starts one shared animation
 * that drives a QGraphicsOpacityEffect on it from 0 to 1. m_fading remembers that widget, so each
 * animation tick and the finished handler reach its effect.
 */
#include "menu/HomePage.h"

#include "app/Registry.h"
#include "menu/PlaceholderPage.h"
#include "menu/HomeLogic.h"
#include "menu/PageKeys.h"

#include <QGraphicsOpacityEffect>
#include <QStackedLayout>
#include <QVariantAnimation>

HomePage::HomePage(HomeLogic *home, QWidget *parent)
    : QWidget(parent), m_home(home ? home : Registry::instance().find<HomeLogic>()),
      m_stack(new QStackedLayout(this)), m_fade(new QVariantAnimation(this))
{
    Q_ASSERT(m_home);
    setObjectName(QStringLiteral("homePage"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    for (const QString &key : PageKeys::pageOrder()) {
        QWidget *page = qobject_cast<QWidget *>(m_home->state.page(key));
        if (!page)
            page = new PlaceholderPage(key);
        m_pages.insert(key, page);
        m_stack->addWidget(page);
    }

    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(FadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // m_fading is a QPointer, so a page deleted mid-fade reads as null and the tick is
        // skipped.
        if (m_fading)
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_fading->graphicsEffect()))
                effect->setOpacity(v.toReal());
    });
    // The effect costs on every repaint of the page: drop it once the page is opaque.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_fading)
            m_fading->setGraphicsEffect(nullptr);
        m_fading = nullptr;
    });

    connect(&m_home->state.currentPage, &Observable::changed, this, &HomePage::showCurrent);
    // The first page is raised directly, with no fade, since the connection above only reacts to
    // later changes.
    m_stack->setCurrentWidget(pageWidget(m_home->state.currentPage()));
}

QWidget *HomePage::pageWidget(const QString &key) const
{
    return m_pages.value(key);
}

QWidget *HomePage::currentPageWidget() const
{
    return m_stack->currentWidget();
}

qreal HomePage::fadeOpacity() const
{
    if (m_fading)
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_fading->graphicsEffect()))
            return effect->opacity();
    return 1.0;
}

bool HomePage::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void HomePage::showCurrent()
{
    QWidget *page = pageWidget(m_home->state.currentPage());
    // Unknown keys and the page already on top are ignored, so setting the same key again does not
    // restart the fade.
    if (!page || page == m_stack->currentWidget())
        return;
    m_fade->stop();
    // A fade cut short leaves its page partly transparent; dropping that effect keeps the page
    // opaque when it is shown again later.
    if (m_fading && m_fading != page)
        m_fading->setGraphicsEffect(nullptr);
    // The effect is parented to the page and starts fully transparent, so the page never flashes
    // opaque before the first tick.
    auto *effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0.0);
    page->setGraphicsEffect(effect);
    m_fading = page;
    m_stack->setCurrentWidget(page);
    m_fade->start();
}
