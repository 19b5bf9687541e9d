#pragma once

#include <QList>
#include <QWidget>
#include <functional>

class GroupItemWidget;
class GroupPanelLogic;
class QVBoxLayout;

// The group panel: "全部" first, then one row per stored group in store
// order; rebuilt when the groups or hosts change. A click on a row filters
// by its group and closes the panel; the circle recolours over the panel; a
// double click on the name closes the panel and renames; the delete icon
// closes the panel and asks before deleting.
class GroupListPanel : public QWidget {
    Q_OBJECT
public:
    using FilterFn = std::function<void(const QString &uuid)>;

    // logic must outlive the panel's dialogs; the shared one when null.
    explicit GroupListPanel(FilterFn onFilter, GroupPanelLogic *logic = nullptr, QWidget *parent = nullptr);

    GroupPanelLogic *logic() const { return m_logic; }
    QList<GroupItemWidget *> rows() const;

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void closePanel();

    FilterFn m_filter;
    GroupPanelLogic *m_logic;
    QVBoxLayout *m_rows;
};
