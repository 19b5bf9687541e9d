/*
 * Gives the group and key panels a common look and shared helpers: factories for a bold 15 pt
 * white title, a 34 px styled line edit and a 34 px blue button. It also fills a panel's
 * background with the appearance's sidebar colour, closes a panel through its overlay entry and
 * empties list layouts.
 */
#include "hosts_panels/PanelChrome.h"

#include "settings/Appearance.h"
#include "ui/OverlayEntry.h"
#include "ui/OverlayService.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace PanelChrome {

QLabel *title(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(15);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

QLineEdit *field(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setMinimumHeight(34);
    edit->setStyleSheet(QStringLiteral(
        "QLineEdit { color: white; background: rgba(255,255,255,20); border: 1px solid rgba(255,255,255,40);"
        " border-radius: 6px; padding: 0 8px; }"
        "QLineEdit:focus { border-color: #2196F3; }"));
    return edit;
}

QPushButton *button(QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setMinimumHeight(34);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: #2196F3; border: none; border-radius: 6px; padding: 0 14px; }"
        "QPushButton:hover { background: #42A5F5; }"));
    return b;
}

void paintBackground(QWidget *panel)
{
    QPainter p(panel);
    p.fillRect(panel->rect(), QColor::fromRgba(Appearance::instance().sidebarColor()));
}

void close(QWidget *panel)
{
    // Walks from the panel up through its parents and removes the first OverlayEntry found, so a
    // widget nested inside a panel closes that same overlay.
    for (QWidget *w = panel; w; w = w->parentWidget()) {
        if (auto *entry = qobject_cast<OverlayEntry *>(w)) {
            OverlayService::instance().removeOverlay(entry);
            return;
        }
    }
}

} // namespace PanelChrome

void PanelChrome::clearRows(QLayout *rows)
{
    // takeAt(0) returns null once the layout is empty; spacer items such as the trailing stretch
    // are deleted too.
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}
