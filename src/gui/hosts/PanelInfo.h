#pragma once

#include "hosts/PanInfoModel.h"

#include <QList>
#include <QWidget>

class QLabel;

// A row of equal-width cells, one per entry: the title (white, bold, 20 pt)
// over the subtitle (white at 54 %, 12 pt), left-aligned with 8 px around.
class PanelInfo : public QWidget {
    Q_OBJECT
public:
    explicit PanelInfo(QList<PanInfoModel> entries = {}, QWidget *parent = nullptr);

    void setEntries(QList<PanInfoModel> entries);
    const QList<PanInfoModel> &entries() const { return m_entries; }

    // The title and subtitle labels of cell i (tests and styling).
    QLabel *titleLabel(int i) const;
    QLabel *subTitleLabel(int i) const;

private:
    void rebuild();

    QList<PanInfoModel> m_entries;
    QList<QLabel *> m_titles;
    QList<QLabel *> m_subTitles;
};
