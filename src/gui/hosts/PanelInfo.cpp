/*
 * Builds one cell per PanInfoModel entry in a horizontal layout and rebuilds every cell whenever
 * the entries are replaced. The title and subtitle labels are kept in lists indexed by cell.
 */
#include "hosts/PanelInfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PanelInfo::PanelInfo(QList<PanInfoModel> entries, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    setEntries(std::move(entries));
}

void PanelInfo::setEntries(QList<PanInfoModel> entries)
{
    m_entries = std::move(entries);
    rebuild();
}

// QList::value returns nullptr for an index outside the cells.
QLabel *PanelInfo::titleLabel(int i) const { return m_titles.value(i); }
QLabel *PanelInfo::subTitleLabel(int i) const { return m_subTitles.value(i); }

void PanelInfo::rebuild()
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    // Takes every layout item in turn; deleting its widget removes the old cell with its labels,
    // and an item without a widget yields null, which delete ignores.
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_titles.clear();
    m_subTitles.clear();
    for (const PanInfoModel &e : m_entries) {
        auto *cell = new QWidget(this);
        auto *col = new QVBoxLayout(cell);
        col->setContentsMargins(8, 8, 8, 8);
        col->setSpacing(2);
        // A missing title still gets a label with empty text, so cell i always has both labels.
        auto *title = new QLabel(e.title.value_or(QString()), cell);
        QFont tf = title->font();
        tf.setPointSize(20);
        tf.setBold(true);
        title->setFont(tf);
        title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        auto *sub = new QLabel(e.subTitle, cell);
        QFont sf = sub->font();
        sf.setPointSize(12);
        sub->setFont(sf);
        sub->setStyleSheet(QStringLiteral("color: rgba(255,255,255,54%); background: transparent;"));
        col->addWidget(title, 0, Qt::AlignLeft);
        col->addWidget(sub, 0, Qt::AlignLeft);
        col->addStretch(1);
        // Stretch 1 for every cell makes the cells equal in width.
        row->addWidget(cell, 1);
        m_titles.append(title);
        m_subTitles.append(sub);
    }
}
