#pragma once

#include "records/SSHAccount.h"

#include <QCoroTask>
#include <QColor>
#include <QWidget>

class HostsIcon;
class HostsLogic;
class QLabel;

// One row of the host table: the host at a position of the shown list, in
// the table's eight columns. Hover darkens it; a double click opens the host
// in a new tab; the edit mark opens it in the form; the delete mark asks
// first and then deletes it.
class HostItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int RowHeight = 50;

    HostItem(HostsLogic *logic, int index, QWidget *parent = nullptr);

    int index() const { return m_index; }
    SSHAccountPtr host() const { return m_host; }
    bool isHovered() const { return m_hover; }
    QColor background() const;

    // The ping cell: "-" for no measurement (-1), else "<n> ms"; green for
    // 1..49 ms, yellow for 50..149, red from 150, dim white otherwise.
    static QString pingText(int ms);
    static QColor pingColor(int ms);
    // "yyyy-MM-dd HH:mm" in local time, "-" when absent.
    static QString lastTimeText(const SSHAccount &host);

    QLabel *nameLabel() const { return m_name; }
    QLabel *addressLabel() const { return m_address; }
    QLabel *remarkLabel() const { return m_remark; }
    QLabel *groupLabel() const { return m_group; }
    QWidget *groupDot() const { return m_dot; }
    QLabel *pingLabel() const { return m_ping; }
    QLabel *lastTimeLabel() const { return m_lastTime; }
    HostsIcon *cloudIcon() const { return m_cloud; }
    HostsIcon *editMark() const { return m_edit; }
    HostsIcon *deleteMark() const { return m_delete; }

    // The delete question; deletes the host (wherever it is in the shown list
    // by then) only when OK was chosen.
    QCoro::Task<void> askDelete();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    HostsLogic *m_logic;
    int m_index;
    SSHAccountPtr m_host;
    bool m_hover = false;
    QLabel *m_name = nullptr;
    QLabel *m_address = nullptr;
    QLabel *m_remark = nullptr;
    QLabel *m_group = nullptr;
    QWidget *m_dot = nullptr;
    QLabel *m_ping = nullptr;
    QLabel *m_lastTime = nullptr;
    HostsIcon *m_cloud = nullptr;
    HostsIcon *m_edit = nullptr;
    HostsIcon *m_delete = nullptr;
};
