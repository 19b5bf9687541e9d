/*
 * Lays out the hosts page and routes the requests of the form and the table. The key-list,
 * group-list and add-group requests open panels made by the HostsPanelHooks found in the Registry
 * and shown through OverlayService. The sync request is passed on as this page's own signal. The
 * search field is bound to HostsState::searchInput. The page background and the panel tint follow
 * Appearance's sidebar colour and are reapplied whenever it changes.
 */
#include "hosts/HostsPage.h"

#include "app/I18n.h"
#include "app/Log.h"
#include "app/Registry.h"
#include "hosts/HostForm.h"
#include "hosts/HostTable.h"
#include "hosts/HostsLogic.h"
#include "hosts/HostsPanelHooks.h"
#include "hosts/RxBinding.h"
#include "settings/Appearance.h"
#include "ui/OverlayService.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// create is a HostsPanelHooks member pointer, so the three open methods share one lookup; a null
// content widget means nothing is shown.
void showPanel(QWidget *context, QWidget *(HostsPanelHooks::*create)(), int height, int width)
{
    auto *hooks = Registry::instance().find<HostsPanelHooks>();
    if (!hooks) {
        qCInfo(lcHosts) << "no group and key panels registered";
        return;
    }
    if (QWidget *content = (hooks->*create)())
        OverlayService::instance().showOverlay(context, content, true, height, width);
}

} // namespace

HostsPage::HostsPage(HostsLogic *logic, QWidget *parent)
    : QWidget(parent), m_logic(logic ? logic : Registry::instance().find<HostsLogic>())
{
    Q_ASSERT(m_logic);
    HostsState &st = m_logic->state();

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 14, 0, 0);
    col->setSpacing(12);

    m_search = new QLineEdit(this);
    m_search->setFixedHeight(35);
    m_search->setMaximumWidth(420);
    m_search->setClearButtonEnabled(true);
    bindLineEdit(m_search, st.searchInput);
    col->addWidget(m_search);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("hostsPanel"));
    auto *pcol = new QVBoxLayout(m_panel);
    pcol->setContentsMargins(18, 16, 18, 0);
    pcol->setSpacing(14);
    m_title = new QLabel(m_panel);
    m_title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 16px; background: transparent;"));
    pcol->addWidget(m_title);
    m_form = new HostForm(m_logic, m_panel);
    pcol->addWidget(m_form);
    m_table = new HostTable(m_logic, m_panel);
    // Stretch 1 gives the table all the height that the title and form leave.
    pcol->addWidget(m_table, 1);
    col->addWidget(m_panel, 1);

    connect(m_form, &HostForm::keyListRequested, this, &HostsPage::openSecureList);
    connect(m_form, &HostForm::syncRequested, this, &HostsPage::syncRequested);
    connect(m_table, &HostTable::groupListRequested, this, &HostsPage::openGroupList);
    connect(m_table, &HostTable::addGroupRequested, this, &HostsPage::openAddGroup);
    // The page repaints as well as restyling, because paintEvent fills it with the same colour.
    connect(&Appearance::instance().sidebarColor, &Observable::changed, this, [this] {
        updatePanelStyle();
        update();
    });

    // The texts are set inside the I18n callback, keyed by their Chinese source strings.
    I18n::bind(this, [this] {
        m_search->setPlaceholderText(I18n::t(QStringLiteral("搜索主机")));
        m_title->setText(I18n::t(QStringLiteral("创建连接")));
    });
    updatePanelStyle();
}

// Overlay sizes are passed height first, then width: every panel is 400 high, the group list 500
// wide, the new-group form 300 and the key list 350.
void HostsPage::openGroupList() { showPanel(this, &HostsPanelHooks::createGroupList, 400, 500); }
void HostsPage::openAddGroup() { showPanel(this, &HostsPanelHooks::createAddGroupForm, 400, 300); }
void HostsPage::openSecureList() { showPanel(this, &HostsPanelHooks::createSecureList, 400, 350); }

void HostsPage::updatePanelStyle()
{
    const QColor side = QColor::fromRgba(Appearance::instance().sidebarColor());
    // A transparent window colour means a background picture: no tint then.
    const QString tint = side.alpha() == 0 ? QStringLiteral("transparent") : QStringLiteral("rgba(0,0,0,30%)");
    m_panel->setStyleSheet(QStringLiteral("QFrame#hostsPanel { background: %1; border-top-left-radius: 12px;"
                                          " border-bottom-left-radius: 12px; }")
                               .arg(tint));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(0,0,0,30%); color: white; border: none;"
                                           " border-radius: 6px; padding: 0 10px; }"));
    // The placeholder colour is set through the palette, as white at alpha 90 of 255.
    QPalette pal = m_search->palette();
    pal.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 90));
    m_search->setPalette(pal);
}

void HostsPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // fromRgba keeps the colour's alpha, so a fully transparent sidebar colour paints nothing
    // visible here.
    p.fillRect(rect(), QColor::fromRgba(Appearance::instance().sidebarColor()));
}
