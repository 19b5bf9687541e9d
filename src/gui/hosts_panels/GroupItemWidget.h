#pragma once

#include "records/Group.h"

#include <QTimer>
#include <QWidget>

class ColorDot;
class QLabel;
class QToolButton;

// One row of the group panel: the colour circle, the name, the number of
// hosts under it and, for stored groups, a delete icon. It only reports what
// was asked; the panel decides what happens.
class GroupItemWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int RowHeight = 56;

    // hostCount: the number shown; editable: a stored group (delete icon,
    // recolour and rename offered), false for the "全部" row.
    GroupItemWidget(GroupPtr group, int hostCount, bool editable, QWidget *parent = nullptr);

    GroupPtr group() const { return m_group; }
    ColorDot *dot() const { return m_dot; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *countLabel() const { return m_count; }
    // nullptr on the "全部" row.
    QToolButton *deleteButton() const { return m_delete; }
    bool hovered() const { return m_hover; }

signals:
    void filterRequested(const QString &uuid);
    void recolorRequested(GroupPtr group);
    void renameRequested(GroupPtr group);
    void deleteRequested(GroupPtr group);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool onName(const QPoint &pos) const;

    GroupPtr m_group;
    bool m_editable;
    ColorDot *m_dot;
    QLabel *m_name;
    QLabel *m_count;
    QToolButton *m_delete = nullptr;
    QTimer m_singleClick;
    bool m_hover = false;
    bool m_pressed = false;
};
