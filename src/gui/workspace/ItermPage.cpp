/*
 * Shows a tab strip above a stack that holds one MyTermView per named session in the logic's
 * termViews, plus the empty page. syncViews() adds and deletes views whenever termViews changes.
 * showCurrent() raises the view of currentTab, or the empty page when there is none. When the
 * logic or store is not passed in, it is taken from the Registry.
 */
#include "workspace/ItermPage.h"

#include "app/Registry.h"
#include "settings/Appearance.h"
#include "store/HostStorage.h"
#include "terminal/TerminalDisplay.h"
#include "workspace/EmptyPage.h"
#include "workspace/ItermLogic.h"
#include "workspace/MyTermView.h"
#include "workspace/TabStrip.h"
#include "workspace/WorkspaceColors.h"

#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#ifdef VELKOR_HAVE_MENU
#include "menu/MenuLogic.h"
#endif

namespace {
ItermLogic *registryLogic()
{
    auto &r = Registry::instance();
    r.lazyPut<ItermLogic>();
    return r.find<ItermLogic>();
}
} // namespace

ItermPage::ItermPage(QWidget *parent) : ItermPage(nullptr, nullptr, parent) {}

ItermPage::ItermPage(ItermLogic *logic, HostStorage *store, QWidget *parent)
    : QWidget(parent), m_logic(logic ? logic : registryLogic()),
      m_store(store ? store : Registry::instance().find<HostStorage>())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 12, 8, 0);
    layout->setSpacing(6);
    m_strip = new TabStrip(m_logic, this);
    layout->addWidget(m_strip);
    m_stack = new QStackedWidget(this);
    // Created without a parent; adding it to the stack reparents it.
    m_empty = new EmptyPage;
    m_stack->addWidget(m_empty);
    layout->addWidget(m_stack, 1);

    connect(m_empty, &EmptyPage::connectClicked, this, &ItermPage::requestHosts);
    connect(&m_logic->state().termViews, &Observable::changed, this, &ItermPage::syncViews);
    connect(&m_logic->state().currentTab, &Observable::changed, this, &ItermPage::showCurrent);
    connect(m_logic, &ItermLogic::focusRequested, this, &ItermPage::focusView);
    connect(&Appearance::instance().terminalTheme, &Observable::changed, this, qOverload<>(&QWidget::update));
    connect(&Appearance::instance().terminalBackgroundOpacity, &Observable::changed, this,
            qOverload<>(&QWidget::update));
    // Builds views for sessions that existed before this page was created.
    syncViews();
}

QWidget *ItermPage::currentWidget() const
{
    return m_stack->currentWidget();
}

void ItermPage::syncViews()
{
    const auto &sessions = m_logic->state().termViews();
    for (auto it = m_views.begin(); it != m_views.end();) {
        // A view is dropped when its name is gone or maps to a null session.
        if (!sessions.value(it.key())) {
            m_stack->removeWidget(it.value());
            delete it.value();
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = sessions.begin(); it != sessions.end(); ++it) {
        // Skips null sessions and names that already have a view, so repeated syncs create nothing
        // twice.
        if (!it.value() || m_views.contains(it.key()))
            continue;
        auto *view = new MyTermView(it.value(), it.key(), m_logic, m_store);
        m_views.insert(it.key(), view);
        m_stack->addWidget(view);
    }
    // The current tab's view may just have been added or deleted.
    showCurrent();
}

void ItermPage::showCurrent()
{
    // An unknown or empty tab name shows the empty page.
    MyTermView *view = m_views.value(m_logic->state().currentTab());
    m_stack->setCurrentWidget(view ? static_cast<QWidget *>(view) : m_empty);
}

void ItermPage::focusView(const QString &name)
{
    // A name without a view is ignored.
    if (MyTermView *view = m_views.value(name))
        view->display()->setFocus(Qt::OtherFocusReason);
}

void ItermPage::requestHosts()
{
    m_logic->showHosts();
#ifdef VELKOR_HAVE_MENU
    // The menu is told too, only when it is built in and a MenuLogic is registered.
    if (auto *menu = Registry::instance().isRegistered<MenuLogic>() ? Registry::instance().find<MenuLogic>() : nullptr)
        menu->showHosts();
#endif
}

void ItermPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The page is refilled on theme and opacity changes, which only call update().
    p.fillRect(rect(), WorkspaceColors::translucentBackground());
}
