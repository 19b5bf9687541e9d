/*
 * Shows a header with a title and an import button, then one SecureItemRow per key in the store's
 * secureList inside a scroll area, rebuilt whenever that list changes. Import opens an
 * AddSecureWidget as a further overlay over the window. Select passes the key's uuid to the
 * callback and closes the page. Delete closes the page and then asks the logic to remove the key.
 */
#include "hosts_panels/SecureListPage.h"

#include "app/I18n.h"
#include "hosts_panels/AddSecureWidget.h"
#include "hosts_panels/KeyPanelLogic.h"
#include "hosts_panels/PanelChrome.h"
#include "hosts_panels/SecureItemRow.h"
#include "store/HostStorage.h"
#include "ui/OverlayService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SecureListPage::SecureListPage(SelectFn onSelect, KeyPanelLogic *logic, QWidget *parent)
    : QWidget(parent), m_select(std::move(onSelect)), m_logic(logic ? logic : new KeyPanelLogic(nullptr, this))
{
    setObjectName(QStringLiteral("secureListPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(12);
    auto *bar = new QHBoxLayout;
    QLabel *title = PanelChrome::title(QString(), this);
    bar->addWidget(title, 1);
    m_import = PanelChrome::button(this);
    bar->addWidget(m_import);
    // Room for the overlay's close mark in the top right corner.
    bar->addSpacing(36);
    outer->addLayout(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *inner = new QWidget(scroll);
    m_rows = new QVBoxLayout(inner);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    scroll->setWidget(inner);
    outer->addWidget(scroll, 1);

    connect(m_import, &QPushButton::clicked, this, [this] {
        // The add form is built with no logic, so it makes its own KeyPanelLogic; this list sees
        // the result only through the store's secureList.
        OverlayService::instance().showOverlay(window(), new AddSecureWidget, true, AddHeight, AddWidth);
    });
    connect(&m_logic->store()->secureList, &Observable::changed, this, &SecureListPage::rebuild);
    I18n::bind(this, [this, title] {
        title->setText(I18n::t(QStringLiteral("请选择证书")));
        m_import->setText(I18n::t(QStringLiteral("导入")));
    });
    rebuild();
}

QList<SecureItemRow *> SecureListPage::rows() const
{
    return PanelChrome::rowsOf<SecureItemRow>(m_rows);
}

void SecureListPage::rebuild()
{
    PanelChrome::clearRows(m_rows);
    // Rows follow store order, and the stretch added below keeps them packed at the top.
    for (const SecureItemPtr &key : m_logic->store()->secureList) {
        auto *row = new SecureItemRow(key, this);
        connect(row, &SecureItemRow::selectRequested, this, [this](SecureItemPtr k) {
            if (m_select)
                m_select(k->uuid);
            PanelChrome::close(this);
        });
        connect(row, &SecureItemRow::deleteRequested, this, [this](SecureItemPtr k) {
            // m_logic is read before closing, so the call below does not read a member of the
            // closed page.
            KeyPanelLogic *logic = m_logic;
            PanelChrome::close(this);
            // The logic only needs the store once it has asked.
            logic->remove(std::move(k));
        });
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
}

void SecureListPage::paintEvent(QPaintEvent *)
{
    PanelChrome::paintBackground(this);
}
