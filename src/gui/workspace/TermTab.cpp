/*
 * Draws three rounded boxes side by side as the side panel's page selector and turns a left click
 * on one into a page change. The selected page is read from "tapIndex" in this tab's entry of the
 * logic's session information, so every change to that map repaints the selector. A click writes
 * the index there and then calls the callback. The labels go through I18n and are repainted when
 * the language changes.
 */
#include "workspace/TermTab.h"

#include "app/I18n.h"
#include "settings/Appearance.h"
#include "workspace/ItermLogic.h"
#include "workspace/WorkspaceColors.h"

#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
const QString kTapIndex = QStringLiteral("tapIndex");
}

TermTab::TermTab(ItermLogic *logic, QString tabName, Callback callback, QWidget *parent)
    : QWidget(parent), m_logic(logic), m_tabName(std::move(tabName)), m_callback(std::move(callback))
{
    setCursor(Qt::PointingHandCursor);
    // An existing entry gets tapIndex 0 if it lacks one; a tab without an entry gets none created
    // here.
    RxMap &info = m_logic->state().sessionInfo;
    if (info.contains(m_tabName)) {
        QJsonObject entry = info.value(m_tabName).toObject();
        if (!entry.contains(kTapIndex)) {
            entry.insert(kTapIndex, 0);
            info.insert(m_tabName, entry);
        }
    }
    connect(&info, &Observable::changed, this, qOverload<>(&QWidget::update));
    connect(&Appearance::instance().terminalTheme, &Observable::changed, this, qOverload<>(&QWidget::update));
    I18n::bind(this, [this] { update(); });
}

int TermTab::selectedPage() const
{
    const QJsonValue entry = m_logic->state().sessionInfo.value(m_tabName);
    // With no entry, m_page is used: the last page clicked on this selector.
    if (!entry.isObject())
        return m_page;
    // An entry lacking the key reads as page 0.
    return entry.toObject().value(kTapIndex).toInt(0);
}

QRect TermTab::boxRect(int page) const
{
    // The last box takes the remainder: at width 301 the boxes are 100, 100 and 101 wide.
    const int w = width() / 3;
    return QRect(page * w, 0, page == 2 ? width() - 2 * w : w, height());
}

void TermTab::paintEvent(QPaintEvent *)
{
    const QStringList labels{I18n::t(QStringLiteral("文件")), QStringLiteral("AI"), I18n::t(QStringLiteral("命令"))};
    const QColor bg = WorkspaceColors::background(), fg = WorkspaceColors::foreground();
    const int selected = selectedPage();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPointSizeF(13);
    p.setFont(f);
    for (int i = 0; i < 3; ++i) {
        // A 1 px inset on every side leaves a 2 px gap between neighbouring boxes.
        const QRectF r = QRectF(boxRect(i)).adjusted(1, 1, -1, -1);
        QPainterPath path;
        path.addRoundedRect(r, 5, 5);
        p.fillPath(path, i == selected ? fg : bg);
        p.setPen(i == selected ? bg : fg);
        p.drawText(r, Qt::AlignCenter, labels.at(i));
    }
}

void TermTab::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A release that falls in no box, for example one below the widget after a drag, does nothing.
    for (int k = 0; k < 3; ++k) {
        if (!boxRect(k).contains(event->position().toPoint()))
            continue;
        m_page = k;
        RxMap &info = m_logic->state().sessionInfo;
        if (info.contains(m_tabName)) {
            QJsonObject entry = info.value(m_tabName).toObject();
            // The index is written even when the same box is clicked again.
            entry.insert(kTapIndex, k);
            info.insert(m_tabName, entry);
        }
        // The callback runs after the entry is updated, so SidePanel::setPage finds the index
        // already stored.
        if (m_callback)
            m_callback(k);
        update();
        return;
    }
}
