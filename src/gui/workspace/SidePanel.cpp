/*
 * Builds an SSH tab's side panel: a TermTab selector on top, a stack of three pages (two empty
 * widgets that setPageWidget can replace, then the scrolling CommandList) and a grey status label.
 * The selected page is kept as "tapIndex" in this tab's entry of the logic's session information.
 * The selector and setPage write it, and followInfo, run on every change of that map, reads it
 * back into the stack and shows the entry's transfer text. The panel repaints when the terminal
 * theme or background opacity changes.
 */
#include "workspace/SidePanel.h"

#include "settings/Appearance.h"
#include "workspace/CommandList.h"
#include "workspace/ItermLogic.h"
#include "workspace/TermTab.h"
#include "workspace/WorkspaceColors.h"

#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
const QString kTapIndex = QStringLiteral("tapIndex");
const QString kTransfer = QStringLiteral("fileTranTaskString");
} // namespace

SidePanel::SidePanel(ItermLogic *logic, QString tabName, HostStorage *store, QWidget *parent)
    : QWidget(parent), m_logic(logic), m_tabName(std::move(tabName))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 8, 6, 6);
    layout->setSpacing(6);

    // The selector calls setPage for a clicked box; TermTab has already written tapIndex by then,
    // so setPage normally finds it equal and skips a second insert.
    m_selector = new TermTab(logic, m_tabName, [this](int page) { setPage(page); }, this);
    m_selector->setFixedHeight(36);
    layout->addWidget(m_selector);

    m_pages = new QStackedWidget(this);
    auto *files = new QWidget;
    files->setObjectName(QStringLiteral("filePage"));
    auto *ai = new QWidget;
    ai->setObjectName(QStringLiteral("aiPage"));
    m_commands = new CommandList(store);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("commandPage"));
    scroll->setWidget(m_commands);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Making the scroll area and its viewport's widget transparent lets the panel's translucent
    // fill show behind the command list.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_pages->addWidget(files);
    m_pages->addWidget(ai);
    m_pages->addWidget(scroll);
    layout->addWidget(m_pages, 1);

    m_status = new QLabel(this);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = m_status->font();
    f.setPointSizeF(12);
    m_status->setFont(f);
    m_status->setStyleSheet(QStringLiteral("color: grey;"));
    layout->addWidget(m_status);

    connect(&logic->state().sessionInfo, &Observable::changed, this, &SidePanel::followInfo);
    connect(&Appearance::instance().terminalTheme, &Observable::changed, this, qOverload<>(&QWidget::update));
    connect(&Appearance::instance().terminalBackgroundOpacity, &Observable::changed, this,
            qOverload<>(&QWidget::update));
    // Run once so the page and status match the entry before any change arrives.
    followInfo();
}

int SidePanel::currentPage() const
{
    return m_pages->currentIndex();
}

void SidePanel::setPage(int page)
{
    // Only 0..2 are accepted; anything else leaves both the page and the entry unchanged.
    if (page < 0 || page > 2)
        return;
    m_pages->setCurrentIndex(page);
    RxMap &info = m_logic->state().sessionInfo;
    if (info.contains(m_tabName)) {
        QJsonObject entry = info.value(m_tabName).toObject();
        // Writing only on a real change avoids another notification of the map, which would run
        // followInfo again.
        if (entry.value(kTapIndex).toInt(-1) != page) {
            entry.insert(kTapIndex, page);
            info.insert(m_tabName, entry);
        }
    }
    m_selector->update();
}

void SidePanel::setPageWidget(int page, QWidget *widget)
{
    // Page 2, the command list, cannot be replaced, nor can an out-of-range page.
    if (page < 0 || page > 1 || !widget)
        return;
    QWidget *old = m_pages->widget(page);
    // Inserting at the same index pushes the old widget one place up, so removing it leaves the
    // new widget at that index.
    m_pages->insertWidget(page, widget);
    m_pages->removeWidget(old);
    // deleteLater destroys the old widget once control returns to the event loop, not in this
    // call.
    old->deleteLater();
}

QWidget *SidePanel::pageWidget(int page) const
{
    return m_pages->widget(page);
}

void SidePanel::followInfo()
{
    RxMap &info = m_logic->state().sessionInfo;
    const QJsonValue value = info.value(m_tabName);
    // With no entry for this tab, or one that is not an object, the status is cleared and the page
    // stays as it is.
    if (!value.isObject()) {
        m_status->clear();
        return;
    }
    QJsonObject entry = value.toObject();
    // An entry without tapIndex gets 0 and this call stops; the insert triggers followInfo again,
    // and that call applies the index.
    if (!entry.contains(kTapIndex)) {
        entry.insert(kTapIndex, 0);
        info.insert(m_tabName, entry); // notifies again, with the index present
        return;
    }
    // Out-of-range values are clamped: 7 shows page 2 and -1 shows page 0.
    m_pages->setCurrentIndex(qBound(0, entry.value(kTapIndex).toInt(0), 2));
    // A missing transfer text leaves the label empty.
    m_status->setText(entry.value(kTransfer).toString());
    m_selector->update();
}

void SidePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), WorkspaceColors::translucentBackground());
}
