#pragma once

#include <QList>
#include <QWidget>

class HostItem;
class HostsLogic;
class LottieView;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The host table: a header with the eight column titles, then one row per
// host of the shown list (scrolling), or, while the store holds no host at
// all, the empty-list animation and text. Rows are rebuilt, once per turn of
// the event loop, whenever the shown list, the pings, the store's host or
// group lists or the window colour change.
class HostTable : public QWidget {
    Q_OBJECT
public:
    static inline const QString kEmptyAnimation = QStringLiteral("static/img/not_host.json");

    explicit HostTable(HostsLogic *logic, QWidget *parent = nullptr);

    const QList<HostItem *> &rows() const { return m_rows; }
    bool showsEmptyView() const;
    QWidget *emptyView() const { return m_empty; }
    LottieView *emptyAnimation() const { return m_animation; }
    QLabel *groupTitle() const { return m_groupTitle; }
    QWidget *addGroupMark() const { return m_addGroup; }
    QList<QLabel *> headerLabels() const { return m_headers; }

    // Rebuilds now (a pending deferred rebuild is dropped).
    void rebuildNow();

signals:
    void groupListRequested();
    void addGroupRequested();

private:
    void scheduleRebuild();

    HostsLogic *m_logic;
    QList<QLabel *> m_headers;
    QLabel *m_groupTitle = nullptr;
    QWidget *m_addGroup = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QWidget *m_empty = nullptr;
    LottieView *m_animation = nullptr;
    QList<HostItem *> m_rows;
    bool m_pending = false;
};
